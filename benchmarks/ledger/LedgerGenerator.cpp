/*
 * Generates a deterministic ledger from Options and writes it into a database. Generate drives one
 * Random, seeded from options.seed, through the chart, statement links, sub-accounts, entries and
 * the optional opening and closing entries. The order of every draw therefore fixes the output:
 * reordering or adding a draw changes every later value. Ledger items refer to each other by
 * vector index, and Load turns these indexes into row ids. EnsureLoaded looks for the fingerprint
 * row that Load writes in the same transaction as the data. TotalsFromLastOpening reads the stored
 * lines back and recomputes per-sub-account totals.
 */
#include "benchmarks/ledger/LedgerGenerator.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

#include "Shared_Modules/Money.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Dialect.h"
#include "platform/dates/Dates.h"

namespace ledger {
namespace {

// splitmix64: small, fast and the same on every platform.
class Random {
public:
    // The state only moves forward by a fixed step per next(), so the sequence depends on the seed
    // alone.
    explicit Random(quint64 seed) : state_(seed) {}
    quint64 next() {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    // Taken modulo n. When n <= 1 it returns 0 without calling next(), so no draw is consumed and
    // later values are unchanged.
    qint64 below64(qint64 n) { return n <= 1 ? 0 : qint64(next() % quint64(n)); }
    // True for draws 0 to p-1: percent(80) is true for 80 of the 100 values.
    bool percent(int p) { return below(100) < p; }

private:
    quint64 state_;
};

// Journal ids are index + 1, so 'Abertura' is 8 and 'Encerramento' is 9. Generate and Load rely on
// that numbering.
const char* const kJournals[] = {"Diário Geral", "Caixa", "Bancos", "Vendas", "Compras",
                                 "Operações Diversas", "Regularizações", "Abertura", "Encerramento"};

// The journal 'Abertura' above.
const int kOpeningJournal = 8;

// Weights of the journals above, in hundredths; what is left has no journal.
const int kJournalShare[] = {34, 14, 16, 12, 10, 6, 5, 1, 1};

// The chart is never smaller than 8 accounts. size() counts the four fixed levels: with 7, 6, 5
// that is 8 + 56 + 336 + 1680 = 2080.
void buildChart(Ledger& l, Random& rnd) {
    const int target = std::max(8, l.options.accounts);
    // Branching of the levels 2 to 4, narrowed until the four levels fit the target.
    int b[3] = {7, 6, 5};
    auto size = [&b] { return 8 + 8 * b[0] + 8 * b[0] * b[1] + 8 * b[0] * b[1] * b[2]; };
    // The first widest level loses one branch at a time (max_element picks the first of ties),
    // down to 1, 1, 1 (32 codes). If that is still too many, level 4 and then level 3 are dropped,
    // leaving at least 16 codes. The chart can therefore exceed a very small target.
    while (size() > target && (b[0] > 1 || b[1] > 1 || b[2] > 1)) {
        int* widest = std::max_element(b, b + 3);
        --*widest;
    }
    while (size() > target && b[2] > 0) --b[2];
    while (size() > target && b[1] > 0 && b[2] == 0) --b[1];
    // Codes are built in nesting order, but the order that counts is fixed by the sort below.
    QStringList codes;
    for (int c = 1; c <= 8; ++c) {
        const QString cls = QString::number(c);
        codes << cls;
        for (int i = 1; i <= b[0]; ++i) {
            const QString l2 = cls + QString::number(i);
            codes << l2;
            for (int j = 1; j <= b[1]; ++j) {
                const QString l3 = l2 + QString::number(j);
                codes << l3;
                for (int k = 1; k <= b[2]; ++k) codes << l3 + QString::number(k);
            }
        }
    }
    // The rest as five-digit accounts under random four-digit ones (nine at most each).
    QStringList parents;
    // Only four-digit codes take generated children, numbered 1 to 9, which makes them five-digit
    // codes.
    for (const QString& c : codes)
        if (c.size() == 4) parents << c;
    QHash<QString, int> children;
    // Stops at the target or when every four-digit parent is full. For the default 5000 accounts:
    // 2080 fixed codes plus 2920 children, then 818 and 8181 are added below, giving 5002.
    while (codes.size() < target && !parents.isEmpty()) {
        const int at = rnd.below(int(parents.size()));
        const QString parent = parents[at];
        const int n = ++children[parent];
        codes << parent + QString::number(n);
        // A parent with nine children is removed, so no child number goes past one digit.
        if (n == 9) parents.removeAt(at);
    }
    // The accounts of the year's result: 811 before taxes, 818/8181 the net result.
    for (const char* code : {"81", "811", "818", "8181"})
        if (!codes.contains(QLatin1String(code))) codes << QLatin1String(code);
    // A lexicographic sort puts every code directly before its descendants ("11", "111", "1111",
    // "11111", "112"). Generate's leaf test depends on this order, and ids follow it from 1.
    std::sort(codes.begin(), codes.end());
    for (const QString& code : codes)
        l.accounts.push_back(
            {int(l.accounts.size()) + 1, code, QStringLiteral("Conta %1").arg(code), QString(), QString(), QString()});
    // Only in the closing's ledger: the two-digit accounts of classes 6 and 7 name 8110001, and
    // class "8" names 81810001.
    if (l.options.closing) {
        for (Account& a : l.accounts) {
            if (a.code.size() == 2 && (a.code.startsWith(QLatin1Char('6')) || a.code.startsWith(QLatin1Char('7'))))
                a.apuramento = QStringLiteral("8110001");
            else if (a.code == QLatin1String("8"))
                a.apuramento = QStringLiteral("81810001");
        }
    }
}

// The statement layout and the accounts' links, from the codes alone.
void buildStatements(Ledger& l) {
    // Each statement type's prefix begins its layout codes and the accounts' links.
    const struct {
        int type;
        const char* prefix;
        const char* name;
    } types[] = {{1, "A", "Activo"}, {2, "P", "Capital próprio e passivo"}, {3, "CA", "Gastos"}, {4, "GA", "Rendimentos"}};
    // Builds a line code from the prefix, a "1" and two digits: line("CA", 3) is "CA103",
    // line("A", 99) is "A199".
    auto line = [](const char* prefix, int n) { return QLatin1String(prefix) + QStringLiteral("1%1").arg(n, 2, 10, QLatin1Char('0')); };
    for (const auto& t : types) {
        // Per type, a root such as "A1" (not assignable), seven assignable lines A101 to A107, and
        // total A199 with formula "A101+A102+...+A107".
        l.layout.push_back({QLatin1String(t.prefix) + QLatin1Char('1'), QString::fromUtf8(t.name), t.type, 0, QString()});
        QStringList terms;
        for (int n = 1; n <= 7; ++n) {
            l.layout.push_back({line(t.prefix, n), QStringLiteral("Rubrica %1").arg(n), t.type, 1, QString()});
            terms << line(t.prefix, n);
        }
        l.layout.push_back({line(t.prefix, 99), QStringLiteral("Total"), t.type, 0, terms.join(QLatin1Char('+'))});
    }
    for (Account& a : l.accounts) {
        // Only codes whose second digit is 1 to 7 can link.
        const int digit = a.code.size() >= 2 ? a.code.at(1).digitValue() : 0;
        if (digit < 1 || digit > 7) continue;
        // A two-digit code links to its second digit, so "21" gives 1. A three-digit code ending
        // in 1 gives 8 minus that digit, so "231" gives 5 and "121" gives 6. Other codes get 0 and
        // no link.
        const int n = a.code.size() == 2 ? digit : (a.code.size() == 3 && a.code.at(2) == QLatin1Char('1') ? 8 - digit : 0);
        if (n == 0) continue;
        // The first digit picks the side: classes 1 and 2 link to both A and P, 3 and 4 to A, 5
        // and 8 to P, 6 to CA, 7 to GA.
        switch (a.code.at(0).digitValue()) {
        case 1:
        case 2: a.activo = line("A", n); a.passivo = line("P", n); break;
        case 3:
        case 4: a.activo = line("A", n); break;
        case 5:
        case 8: a.passivo = line("P", n); break;
        case 6: a.activo = line("CA", n); break;
        case 7: a.passivo = line("GA", n); break;
        default: break;
        }
    }
}

}  // namespace

// EnsureLoaded skips loading when this text is already stored. A change to what Generate produces
// for the same options is therefore picked up only if this text changes too. The suffixes appear
// only when their option is set.
QString Ledger::fingerprint() const {
    return QStringLiteral("razao-v3-%1-%2-%3-%4-%5%6%7%8")
        .arg(options.seed)
        .arg(options.accounts)
        .arg(options.subAccounts)
        .arg(options.lines)
        .arg(options.firstYear)
        .arg(options.closing ? QStringLiteral("-fecho") : QString())
        .arg(options.openings > 0 ? QStringLiteral("-aberturas%1").arg(options.openings) : QString())
        .arg(options.absentShare > 0 ? QStringLiteral("-ausentes%1").arg(options.absentShare) : QString());
}

Ledger Generate(const Options& options) {
    Ledger l;
    l.options = options;
    Random rnd(options.seed);
    // Journals get ids 1 to 9 in kJournals order.
    for (int i = 0; i < 9; ++i) l.journals.push_back({i + 1, QString::fromUtf8(kJournals[i])});
    buildChart(l, rnd);
    buildStatements(l);

    // Leaf accounts take the lines; those of classes 1 and 2 may take sub-accounts. The
    // net result (818) takes no generated line.
    QVector<int> leaves, leavesOneTwo;
    int resultBefore = -1, netResult = -1;  // 811 and 8181
    // Because the codes are sorted, an account is a leaf when the next code does not start with
    // its own: "1111" followed by "11111" is not a leaf.
    for (int i = 0; i < l.accounts.size(); ++i) {
        const QString& code = l.accounts[i].code;
        if (code == QLatin1String("811")) resultBefore = i;
        if (code == QLatin1String("8181")) netResult = i;
        const bool leaf = i + 1 == l.accounts.size() || !l.accounts[i + 1].code.startsWith(code);
        if (!leaf) continue;
        // This skips 818 and everything under it, 8181 included.
        if (code.startsWith(QLatin1String("818"))) continue;
        leaves << i;
        if (code.startsWith(QLatin1Char('1')) || code.startsWith(QLatin1Char('2'))) leavesOneTwo << i;
    }
    QHash<int, QVector<int>> subsOf;
    // Each attempt draws one class 1 or 2 leaf. An account already at 9999 sub-accounts skips that
    // attempt without retrying, so fewer than options.subAccounts may be made. Subcodes are
    // zero-padded, so the third under an account is "0003".
    for (int i = 0; i < options.subAccounts && !leavesOneTwo.isEmpty(); ++i) {
        const int account = leavesOneTwo[rnd.below(int(leavesOneTwo.size()))];
        QVector<int>& subs = subsOf[account];
        if (subs.size() >= 9999) continue;
        const QString subcode = QStringLiteral("%1").arg(subs.size() + 1, 4, 10, QLatin1Char('0'));
        subs << int(l.subAccounts.size());
        l.subAccounts.push_back({int(l.subAccounts.size()) + 1, account, subcode,
                                 QStringLiteral("Subconta %1%2").arg(l.accounts[account].code, subcode)});
    }
    {
        // The closing targets' accounts hold a sub-account "0001"; in the closing's
        // ledger every leaf too.
        QVector<int> holders;
        // In the closing's ledger every leaf joins 811 and 8181. Only accounts still without
        // sub-accounts get "0001", so every line can later be put on a sub-account.
        if (options.closing) holders = leaves;
        holders << resultBefore << netResult;
        for (int account : holders) {
            QVector<int>& subs = subsOf[account];
            if (!subs.isEmpty()) continue;
            subs << int(l.subAccounts.size());
            l.subAccounts.push_back({int(l.subAccounts.size()) + 1, account, QStringLiteral("0001"),
                                     QStringLiteral("Subconta %1%2").arg(l.accounts[account].code, QStringLiteral("0001"))});
        }
    }

    const QDate first(options.firstYear, 1, 1);
    // Two years by default, so dates fall in 2023-01-01 + 0..730 days (2024 has 366).
    const int years = options.openings > 0 ? options.openings : (options.closing ? 1 : 2);
    const int days = int(first.daysTo(QDate(options.firstYear + years, 1, 1)));
    // Outside the closing's and the openings' ledgers each year ends with its closing
    // entry of two lines (below), so that the net-result accounts carry the year's result.
    const int closingLines = options.closing || options.openings > 0 ? 0 : 4;
    l.lines.reserve(options.lines);
    l.entries.reserve(options.lines / 3);
    // Entries take 2 to 6 lines. An initial remainder of 0 or 1 makes no random entries at all.
    int remaining = std::max(0, options.lines - closingLines);
    while (remaining >= 2) {
        int n = 2 + rnd.below(5);
        // The last entry takes whatever is left (2 to 6). A draw that would leave one line is
        // adjusted: with remaining 7 and n 6, n becomes 5 and the last entry takes 2.
        if (remaining <= 6) n = remaining;
        else if (remaining - n == 1) n = n < 6 ? n + 1 : n - 1;
        remaining -= n;

        Entry e;
        e.id = int(l.entries.size()) + 1;
        // 80% of entries are at midnight, the rest at a random second of the day.
        const QTime time = rnd.percent(80) ? QTime(0, 0) : QTime(0, 0).addSecs(rnd.below(86400));
        e.date = dates::At(first.addDays(rnd.below(days)), time);
        // The shares sum to 99, so a pick of 99 passes every journal and keeps 0 (no journal). For
        // example, pick 40 is not under 34, leaves 6, and 6 < 14 gives journal 2.
        int pick = rnd.below(100);
        e.journal = 0;
        for (int j = 0; j < 9; ++j) {
            if (pick < kJournalShare[j]) {
                e.journal = j + 1;
                break;
            }
            pick -= kJournalShare[j];
        }
        // In the openings' ledger, journal 8 is left to the yearly opening entries alone.
        if (options.openings > 0 && e.journal == kOpeningJournal) e.journal = 1;
        const int state = rnd.below(100);
        // Draws 0 to 2 give open (0, 3%), 3 to 4 give null (-1, 2%), and the rest give finalised
        // (1).
        e.finalised = state < 3 ? 0 : (state < 5 ? -1 : 1);
        const int entry = int(l.entries.size());
        l.entries.push_back(e);

        // Debits of two decimals, some of four; credits split the same total.
        const int debits = 1 + rnd.below(n - 1);
        const int credits = n - debits;
        auto account = [&](Line& line) {
            line.account = leaves[rnd.below(int(leaves.size()))];
            const auto subs = subsOf.constFind(line.account);
            // In the closing's ledger every leaf was given a sub-account above, so the lookup
            // always finds one. Otherwise 85% of lines on an account with sub-accounts use one.
            if (options.closing) line.subAccount = (*subs)[rnd.below(int(subs->size()))];
            else line.subAccount = subs != subsOf.cend() && rnd.percent(85) ? (*subs)[rnd.below(int(subs->size()))] : -1;
        };
        qint64 total = 0;
        for (int i = 0; i < debits; ++i) {
            Line line{entry, 0, -1, 0, 0};
            account(line);
            // Amounts are in ten-thousandths. 1234 * 100 + 56 = 123456 is 12.3456; 90% of amounts
            // have only two decimals.
            line.debit = (1 + rnd.below64(500000)) * 100 + (rnd.percent(10) ? rnd.below(100) : 0);
            total += line.debit;
            l.lines.push_back(line);
        }
        qint64 left = total;
        for (int i = 0; i < credits; ++i) {
            Line line{entry, 0, -1, 0, 0};
            account(line);
            const int after = credits - 1 - i;
            if (after == 0) {
                line.credit = left;
            } else {
                // room keeps at least one unit for each later credit line. The draw is up to about
                // twice an even share: with left 1000 and two lines after, room is 998 and the
                // credit is 1 to 665. The last line takes the rest, so credits equal debits
                // exactly.
                const qint64 room = left - after;  // each later line keeps at least one unit
                line.credit = 1 + rnd.below64(std::max<qint64>(1, 2 * room / (after + 1)));
                line.credit = std::min(line.credit, room);
            }
            left -= line.credit;
            l.lines.push_back(line);
        }
    }
    // Sub-accounts not left out have absentFrom past the last year, so they open every year.
    if (options.openings > 0) {
        // Each year opened by one entry with a line on every sub-account, after the
        // year's other entries; a sub-account left out is opened only before its year.
        QVector<int> absentFrom(l.subAccounts.size(), options.firstYear + options.openings);
        if (options.absentShare > 0)
            for (int& from : absentFrom)
                if (rnd.percent(options.absentShare))
                    from = options.firstYear + (rnd.percent(50) ? 0 : 1 + rnd.below(std::max(1, options.openings - 1)));
        for (int year = options.firstYear; year < options.firstYear + options.openings; ++year) {
            const int entry = int(l.entries.size());
            // Opening entries are appended after all random entries, so their ids are higher. Each
            // is finalised in journal 8.
            l.entries.push_back({entry + 1, dates::At(QDate(year, 1, 1)), kOpeningJournal, 1});
            for (int s = 0; s < l.subAccounts.size(); ++s) {
                if (year >= absentFrom[s]) continue;
                const qint64 amount = (1 + rnd.below64(2000000)) * 100 + (rnd.percent(10) ? rnd.below(100) : 0);
                const bool debit = rnd.percent(60);
                // 60% of the opening lines are debits. The line's account is its sub-account's
                // account.
                l.lines.push_back({entry, l.subAccounts[s].account, s, debit ? amount : 0, debit ? 0 : amount});
            }
        }
    }
    if (closingLines > 0) {
        // Each year's result (income less costs of its finalised entries, classes 6 and
        // 7) moved from 8110001 to 81810001 in the closing journal on 31 December, as the
        // year closing writes it.
        QHash<int, qint64> result;
        // finalised != 0 lets entries with a null flag count as finalised. The result is credit
        // minus debit per calendar year.
        for (const Line& line : l.lines) {
            const Entry& e = l.entries[line.entry];
            const QChar cls = l.accounts[line.account].code.at(0);
            if (e.finalised != 0 && (cls == QLatin1Char('6') || cls == QLatin1Char('7')))
                result[e.date.date().year()] += line.credit - line.debit;
        }
        // value(0) is the "0001" sub-account given to 811 and 8181 above.
        const int subOf811 = subsOf.value(resultBefore).value(0), subOf8181 = subsOf.value(netResult).value(0);
        // Only two years, matching the default span these entries are made for.
        for (int year = options.firstYear; year <= options.firstYear + 1; ++year) {
            const qint64 r = result.value(year);
            const int entry = int(l.entries.size());
            l.entries.push_back({entry + 1, dates::At(QDate(year, 12, 31)), 9, 1});
            // A profit r = 500 debits 811 and credits 8181 by 500. A loss r = -300 credits 811 and
            // debits 8181 by 300.
            l.lines.push_back({entry, resultBefore, subOf811, r > 0 ? r : 0, r < 0 ? -r : 0});
            l.lines.push_back({entry, netResult, subOf8181, r < 0 ? -r : 0, r > 0 ? r : 0});
        }
    }
    return l;
}

namespace {

// Turns ten-thousandths into decimal text: 123456 is "12.3456" and 5 is "0.0005".
QString amount(qint64 units) {
    return QStringLiteral("%1.%2").arg(units / 10000).arg(units % 10000, 4, 10, QLatin1Char('0'));
}

QString quoted(const QString& text) {
    QString t = text;
    // Doubling single quotes keeps a name such as a'b inside one SQL literal: 'a''b'.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Multi-row INSERTs of at most 1000 rows each.
template <class Rows, class RowText>
void insertAll(ado::Connection& c, const QString& head, const Rows& rows, RowText rowText) {
    // Rows are flushed at each 1000, and the remainder at the end; with no rows no statement runs.
    QStringList chunk;
    for (const auto& r : rows) {
        chunk << rowText(r);
        if (chunk.size() == 1000) {
            c.execute(head + chunk.join(QLatin1Char(',')));
            chunk.clear();
        }
    }
    if (!chunk.isEmpty()) c.execute(head + chunk.join(QLatin1Char(',')));
}

QString marker(const Ledger& l) { return quoted(l.fingerprint()); }

// The tables whose ids the loader writes, with their identity columns.
const char* const kIdentities[][2] = {{"tbZUR_Contas", "conta_id"},
                                      {"tbZUR_VuvUdedez", "sub_conta_id"},
                                      {"tbZUR_Vazideviriv", "lancamento_id"},
                                      {"tbZUR_Vazideviriv_Details", "diario_id"}};

}  // namespace

// Everything from the deletes to the marker runs in one transaction, so a failed load leaves no
// marker behind.
void Load(const Ledger& l, ado::Connection& c) {
    c.beginTrans();
    try {
        // The lines are deleted first, then the entries, sub-accounts and accounts their rows
        // name.
        for (const char* table : {"tbZUR_Vazideviriv_Details", "tbZUR_Vazideviriv", "tbZUR_VuvUdedez",
                                  "tbZUR_Contas", "tbZUR_Diario_Tipos", "tbZUR_Balanco_Lumet"})
            c.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // Every fingerprint starts with "razao-", so loading one ledger removes any other ledger's
        // marker.
        c.execute(QStringLiteral("DELETE FROM tbZUR_Contadores WHERE nome LIKE 'razao-%'"));
        insertAll(c, QStringLiteral("INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES "),
                  l.journals, [](const Journal& j) { return QStringLiteral("(%1, %2)").arg(j.id).arg(quoted(j.name)); });
        auto orNull = [](const QString& t) { return t.isEmpty() ? QStringLiteral("NULL") : quoted(t); };
        insertAll(c, QStringLiteral("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit, atribuicao, conta_activo, "
                                    "conta_passivo, apuramento) VALUES "),
                  l.accounts, [&orNull](const Account& a) {
                      return QStringLiteral("(%1, %2, %3, 1, %4, %5, %6)")
                          .arg(a.id)
                          .arg(quoted(a.code), quoted(a.name), orNull(a.activo), orNull(a.passivo), orNull(a.apuramento));
                  });
        insertAll(c, QStringLiteral("INSERT INTO tbZUR_Balanco_Lumet (codigo, descrit, tipo_id, atribuicao, formula) VALUES "),
                  l.layout, [&orNull](const LayoutLine& b) {
                      return QStringLiteral("(%1, %2, %3, %4, %5)")
                          .arg(quoted(b.code), quoted(b.name))
                          .arg(b.type)
                          .arg(b.assignable)
                          .arg(orNull(b.formula));
                  });
        // The sub-account's index is turned into its account's id for the foreign column.
        insertAll(c, QStringLiteral("INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, descrit, system) VALUES "),
                  l.subAccounts, [&l](const SubAccount& s) {
                      return QStringLiteral("(%1, %2, %3, %4, 0)")
                          .arg(s.id)
                          .arg(l.accounts[s.account].id)
                          .arg(quoted(s.subcode), quoted(s.name));
                  });
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        insertAll(c, QStringLiteral("INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, tipo_diario_id, finalizado, "
                                    "created_by, valor, sistema) VALUES "),
                  l.entries, [&format](const Entry& e) {
                      // A finalised flag of -1 is written as NULL.
                      return QStringLiteral("(%1, '%2', %3, %4, 'gerador', 0, 0)")
                          .arg(e.id)
                          .arg(e.date.toString(format))
                          .arg(e.journal)
                          .arg(e.finalised < 0 ? QStringLiteral("NULL") : QString::number(e.finalised));
                  });
        // Line ids run from 1 in l.lines order; the lambda takes id by reference. Each line's date
        // copies its entry's.
        int id = 0;
        insertAll(c, QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (diario_id, lancamento_id, conta_id, "
                                    "sub_conta_id, debito, credito, data) VALUES "),
                  l.lines, [&](const Line& line) {
                      const Entry& e = l.entries[line.entry];
                      return QStringLiteral("(%1, %2, %3, %4, %5, %6, '%7')")
                          .arg(++id)
                          .arg(e.id)
                          .arg(l.accounts[line.account].id)
                          .arg(line.subAccount < 0 ? QStringLiteral("NULL")
                                                   : QString::number(l.subAccounts[line.subAccount].id))
                          .arg(amount(line.debit), amount(line.credit), e.date.toString(format));
                  });
        // The marker row's counter holds the number of lines written.
        c.execute(QStringLiteral("INSERT INTO tbZUR_Contadores (nome, contador) VALUES (%1, %2)")
                      .arg(marker(l))
                      .arg(l.lines.size()));
        c.commitTrans();
    } catch (...) {
        // An error from the rollback is swallowed, so the original exception is the one rethrown.
        try {
            c.rollbackTrans();
        } catch (...) {
        }
        throw;
    }
    // With is_called false, the next nextval returns max + 1, or 1 for an empty table. Names are
    // lowered because PostgreSQL folds unquoted identifiers to lower case.
    if (!c.dialect().isEmbedded()) {
        // The ids were written: the identities go on after them.
        for (const auto& t : kIdentities)
            c.execute(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), COALESCE((SELECT max(%2) FROM %1), 0) "
                                     "+ 1, false)")
                          .arg(QString::fromLatin1(t[0]).toLower(), QLatin1String(t[1])));
        // The server plans by its statistics; a database loaded in one go has none yet.
        c.execute(QStringLiteral("ANALYZE"));
    }
}

// Any marker row for this fingerprint means the ledger is present. Nothing is loaded and the
// result is false.
bool EnsureLoaded(const Ledger& l, ado::Connection& c) {
    ado::Recordset r = c.openRecordset(
        QStringLiteral("SELECT count(*) AS n FROM tbZUR_Contadores WHERE nome = %1").arg(marker(l)));
    if (r.value(0).toLongLong() > 0) return false;
    Load(l, c);
    return true;
}

QHash<qint64, std::pair<qint64, qint64>> TotalsFromLastOpening(ado::Connection& c) {
    struct Row {
        QString date;  // ISO text; empty for none
        bool numbered;
        qint64 regNo;
        qint64 id;
        bool opening;
        qint64 debit, credit;
    };
    // A NULL or unreadable amount falls back to a default-constructed Money.
    const auto units = [](const QVariant& v) { return util::Money::fromVariant(v).value_or(util::Money()).units(); };
    QHash<qint64, std::vector<Row>> bySub;
    for (ado::Recordset r = c.openRecordset(QStringLiteral(
             "SELECT d.sub_conta_id, COALESCE(d.data, v.data), d.reg_no, d.diario_id, t.descrit, d.debito, d.credito "
             "FROM tbZUR_Vazideviriv_Details d LEFT JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id "
             "LEFT JOIN tbZUR_Diario_Tipos t ON t.tipo_diario_id = v.tipo_diario_id WHERE d.sub_conta_id IS NOT NULL"));
         !r.eof(); r.moveNext()) {
        const QVariant date = r.value(1), reg = r.value(2), journal = r.value(4);
        // The ISO text of one format compares in date order, and the empty string for no date
        // sorts first.
        bySub[r.value(0).toLongLong()].push_back(
            {date.isNull() ? QString() : date.toDateTime().toString(Qt::ISODate), !reg.isNull(), reg.toLongLong(),
             r.value(3).toLongLong(), !journal.isNull() && journal.toString().toLower() == QLatin1String("abertura"),
             units(r.value(5)), units(r.value(6))});
    }
    QHash<qint64, std::pair<qint64, qint64>> totals;
    for (auto it = bySub.begin(); it != bySub.end(); ++it) {
        std::vector<Row>& rows = it.value();
        // Rows sort by date, then unnumbered before numbered, then registration number, then line
        // id.
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            if (a.date != b.date) return a.date < b.date;
            if (a.numbered != b.numbered) return !a.numbered;
            if (a.regNo != b.regNo) return a.regNo < b.regNo;
            return a.id < b.id;
        });
        // The loop keeps overwriting from, so it ends on the last dated opening row. Sorted rows
        // [a, open1, b, open2, c] sum open2 and c. With no such row, from stays 0 and every row
        // counts.
        size_t from = 0;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].opening && !rows[i].date.isEmpty()) from = i;
        qint64 debit = 0, credit = 0;
        for (size_t i = from; i < rows.size(); ++i) {
            debit += rows[i].debit;
            credit += rows[i].credit;
        }
        totals[it.key()] = {debit, credit};
    }
    return totals;
}

}  // namespace ledger
