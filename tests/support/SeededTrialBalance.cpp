/*
 * Sums a ledger's finalised lines into the rows a trial-balance procedure must return, and reads a
 * procedure's recordset into rows of the same text. ExpectedRows marks each entry by the span its
 * date falls in and adds each line to its account and sub-account. It then rolls the account sums
 * up to every code prefix and builds, filters and sorts the rows. RowsOf writes each recordset row
 * field by field in the same order, so the two lists compare element by element.
 */
#include "tests/support/SeededTrialBalance.h"
#include "platform/dates/Dates.h"

#include <QHash>
#include <QVector>
#include <algorithm>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/Money.h"
#include "platform/ado/Connection.h"

namespace seeded {
namespace {

// Period debits and credits (d, c) and those accumulated from the year's start (dac, cac).
struct Sums {
    qint64 d = 0, c = 0, dac = 0, cac = 0;
    Sums& operator+=(const Sums& o) {
        d += o.d, c += o.c, dac += o.dac, cac += o.cac;
        return *this;
    }
};

QString money(qint64 units) { return util::Money::fromUnits(units).toString(QLatin1Char('.')); }

// The decimal the value stands for, as the viewers show it: a balance must come back as
// the double nearest to its exact amount, not one a subtraction left beside it.
QString amount(const QVariant& v) {
    const auto d = util::Decimal::fromVariant(v);
    return d ? d->toPlain(QLatin1Char('.')) : QStringLiteral("null");
}

}  // namespace

QStringList ExpectedRows(const ledger::Ledger& l, const TrialBalanceCall& k) {
    const QDateTime from = dates::At(k.from);
    const QDateTime to = dates::At(k.to, QTime(23, 59, 59));
    const QDateTime yearStart = dates::At(QDate(k.from.year(), 1, 1));
    QHash<int, QString> journalName;
    for (const auto& j : l.journals) journalName[j.id] = j.name;
    // Per entry: 1 when its lines fall in the period, 2 in the accumulated span, 0 when
    // they do not count.
    QVector<char> where(l.entries.size(), 0);
    // With a period of March, an entry from February of that year gets 2 and one in March gets 3,
    // since the accumulated span starts on the first of January of k.from's year; one after k.to
    // gets 0.
    for (int i = 0; i < l.entries.size(); ++i) {
        const ledger::Entry& e = l.entries[i];
        if (e.finalised == 0) continue;
        const QString name = journalName.value(e.journal);
        // An entry whose journal id names no journal gets an empty name, so it counts for the
        // normal balance and for any other procedure, but not for the regularisations.
        const bool counts =
            k.procedure == QLatin1String("spGET_BALANCETE_NORMAL")
                ? name.compare(QStringLiteral("Encerramento"), Qt::CaseInsensitive) != 0
            : k.procedure == QLatin1String("spGET_BALANCETE_REGULARIZACOES")
                ? name.startsWith(QStringLiteral("Regulariza"), Qt::CaseInsensitive)
                : true;
        if (!counts) continue;
        where[i] = char((e.date >= from && e.date <= to ? 1 : 0) | (e.date >= yearStart && e.date <= to ? 2 : 0));
    }
    QVector<Sums> byAccount(l.accounts.size()), bySub(l.subAccounts.size());
    for (const ledger::Line& line : l.lines) {
        const int w = where[line.entry];
        if (w == 0) continue;
        Sums s;
        if (w & 1) s.d = line.debit, s.c = line.credit;
        if (w & 2) s.dac = line.debit, s.cac = line.credit;
        byAccount[line.account] += s;
        if (line.subAccount >= 0) bySub[line.subAccount] += s;
    }
    QHash<QString, Sums> byPrefix;  // every prefix of every account code
    for (int i = 0; i < l.accounts.size(); ++i) {
        const QString& code = l.accounts[i].code;
        // Account 2111 adds its sums to 2, 21, 211 and 2111, so an account's row covers every code
        // that begins with its own.
        for (int n = 1; n <= code.size(); ++n) byPrefix[code.left(n)] += byAccount[i];
    }

    QHash<QString, const ledger::Account*> listed;
    for (const auto& a : l.accounts)
        if (a.code.size() <= k.level && a.code >= k.first && a.code <= k.last) listed[a.code] = &a;
    struct Row {
        QString key;
        int order;
        QString text;
    };
    QVector<Row> rows;
    auto push = [&](const QString& key, int order, const QString& code, int indent, const QString& name, const Sums& s) {
        // A row is dropped only when all four sums are zero; equal debits and credits, which leave
        // a zero balance, still keep it.
        if (k.onlyValues == 1 && !s.d && !s.c && !s.dac && !s.cac) return;
        const QString text = (order ? QStringLiteral("*") : QString()) + code + QLatin1Char('|') +
                             QString(indent, QLatin1Char(' ')) + code + QStringLiteral(" - ") + name + QLatin1Char('|') +
                             QStringList{money(s.d), money(s.c), money(s.d - s.c), money(s.dac), money(s.cac),
                                         money(s.dac - s.cac)}.join(QLatin1Char('|'));
        rows.push_back({key, order, text});
    };
    for (const auto* a : listed) push(a->code, 0, a->code, 2 * int(a->code.size() - 1), a->name, byPrefix.value(a->code));
    if (k.subAccounts == 1) {
        for (int i = 0; i < l.subAccounts.size(); ++i) {
            const auto& s = l.subAccounts[i];
            const QString account = l.accounts[s.account].code;
            QString host;
            for (int n = 1; n <= account.size(); ++n)
                if (listed.contains(account.left(n))) host = account.left(n);
            if (host.isEmpty()) continue;
            // Account 2111 and subcode 0001 give the code 21110001, indented two spaces past the
            // host's depth.
            push(host, 1, account + s.subcode, 2 * int(host.size()), s.name, bySub[i]);
        }
    }
    // Sorting by host key and then by order puts each account row before the sub-account rows it
    // hosts, with codes in text order: 1, 11, 111, 12.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.order != b.order) return a.order < b.order;
        return a.text < b.text;
    });
    QStringList out;
    for (const Row& r : rows) out << r.text;
    return out;
}

QStringList RowsOf(ado::Recordset r) {
    QStringList out;
    for (r.moveFirst(); !r.eof(); r.moveNext()) {
        QStringList f;
        // A classe value that is not a valid QVariant marks the row as a sub-account's with the
        // asterisk.
        f << (r.value(QStringLiteral("classe")).isValid() ? QString() : QStringLiteral("*")) +
                 r.value(QStringLiteral("codigo")).toString();
        f << r.value(QStringLiteral("codigo_descrit_idented")).toString();
        for (const char* c : {"debitos", "creditos", "saldo", "debitos_ac", "creditos_ac", "saldo_ac"})
            f << amount(r.value(QLatin1String(c)));
        out << f.join(QLatin1Char('|'));
    }
    return out;
}

}  // namespace seeded
