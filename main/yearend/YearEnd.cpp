#include "main/yearend/YearEnd.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <optional>
#include <utility>

#include "Shared_Modules/Money.h"
#include "Shared_Modules/modContadores.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modFechos.h"
#include "main/yearend/Posting.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Dialect.h"
#include "platform/error/Error.h"
#include "platform/dates/Dates.h"

namespace yearend {
namespace {

using util::Money;
using OptMoney = std::optional<Money>;

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }
QString text(const QVariant& v) { return sm::SqlField(v, sm::SqlText); }
QString amount(Money m) { return sm::SqlField(m.toVariant(), sm::SqlNumber); }
OptMoney money(const QVariant& v) { return isNull(v) ? std::nullopt : Money::fromVariant(v); }
const Money Cent = Money::fromUnits(100);

// The first and the last second of a year as date literals. Midnight of 1 January 1900
// is the system's "no date" (written as null, so no line holds it): its year starts a
// second later.
QString yearStart(int y) {
    const QString lit = sm::SqlField(dates::At(QDate(y, 1, 1)), sm::SqlDate);
    return lit == QLatin1String("null") ? sm::SqlField(dates::At(QDate(y, 1, 1), QTime(0, 0, 1)), sm::SqlDate) : lit;
}
QString yearEnd(int y) { return sm::SqlField(dates::At(QDate(y, 12, 31), QTime(23, 59, 59)), sm::SqlDate); }

// The balance rows: one per sub-account of the accounts `where` selects (c the account,
// s the sub-account), with the sums of its lines dated in `y` (null without lines), by
// full code; with `withLinesOnly`, only those whose sums are both there. The year's lines
// are summed per sub-account in one reading of the table, and matched to the sub-accounts
// here: the embedded engine could only scan its sums once for every sub-account.
ado::Recordset balances(ado::Connection& cn, int y, const QString& where, bool withLinesOnly) {
    const QString data = cn.dialect().datesAsText() + QStringLiteral("data");
    QHash<qint64, std::pair<QVariant, QVariant>> totals;
    {
        ado::Recordset t = cn.openRecordset(cn.dialect().sumsBy(
            QStringLiteral("sub_conta_id"),
            {{QStringLiteral("debito"), QStringLiteral("debitos")}, {QStringLiteral("credito"), QStringLiteral("creditos")}},
            QStringLiteral("tbZUR_Vazideviriv_Details WHERE ") + data + QStringLiteral(" >= ") + yearStart(y) +
                QStringLiteral(" AND ") + data + QStringLiteral(" <= ") + yearEnd(y)));
        for (; !t.eof(); t.moveNext())
            if (!isNull(t.value(0))) totals.insert(t.value(0).toLongLong(), {t.value(1), t.value(2)});
    }
    ado::Recordset subs = cn.openRecordset(
        QStringLiteral("SELECT c.codigo AS condigo_conta, c.codigo || s.subcodigo AS codigo_completo, "
                       "c.apuramento, s.sub_conta_id, s.conta_id, s.subcodigo, s.descrit, c.descrit AS conta_descrit "
                       "FROM tbZUR_VuvUdedez s LEFT JOIN tbZUR_Contas c ON s.conta_id = c.conta_id WHERE ") +
        where + QStringLiteral(" ORDER BY c.codigo || s.subcodigo, s.sub_conta_id"));
    QStringList names = subs.fieldNames();
    names << QStringLiteral("debito") << QStringLiteral("credito");
    const int id = subs.fieldIndex(QStringLiteral("sub_conta_id"));
    QVector<QVector<QVariant>> rows;
    rows.reserve(subs.recordCount());
    for (; !subs.eof(); subs.moveNext()) {
        const QVariant sub = subs.value(id);
        const auto found = isNull(sub) ? totals.constEnd() : totals.constFind(sub.toLongLong());
        const std::pair<QVariant, QVariant> sums = found == totals.constEnd() ? std::pair<QVariant, QVariant>() : *found;
        if (withLinesOnly && (isNull(sums.first) || isNull(sums.second))) continue;
        QVector<QVariant> row;
        row.reserve(names.size());
        for (int i = 0; i < subs.fieldCount(); ++i) row << subs.value(i);
        row << sums.first << sums.second;
        rows << row;
    }
    return ado::Recordset(names, rows);
}

qint64 insertHeader(ado::Connection& cn, const QDateTime& day, const YearEndRequest& r, const QString& obs,
                    const QString& step) {
    Step(step);
    cn.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv (data, tipo_diario_id, created_by, obs, valor, finalizado, "
                              "sistema, tipo_id) VALUES (") +
               sm::SqlField(day, sm::SqlDate) + QStringLiteral(", ") + QString::number(r.journal) + QStringLiteral(", ") +
               text(r.user) + QStringLiteral(", ") + text(obs) + QStringLiteral(", 0, 0, 0, null)"));
    const QVariant id = cn.lastIdentity();
    return isNull(id) ? 0 : id.toLongLong();
}

// One line of a year-end entry.
struct LineValues {
    qint64 regNo = 0;
    QVariant contaId, conta, contaDescrit, subContaId, subConta, subContaDescrit;
    Money debito, credito;
};

// The lines of a year-end entry, written a few hundred to a statement, in the order
// they were added; whatever is left is written by flush(), before the commit.
class LineWriter {
public:
    LineWriter(ado::Connection& cn, int year, const QString& day, const QString& descrit, const QString& ref)
        : cn_(cn), year_(year), day_(day), descrit_(text(descrit)), ref_(text(ref)) {}

    void add(qint64 header, const LineValues& l, const QString& step) {
        Step(step);
        rows_ << QStringLiteral("(") + QString::number(header) + QStringLiteral(", ") + QString::number(l.regNo) +
                     QStringLiteral(", ") + QString::number(year_) + QStringLiteral(", ") +
                     sm::SqlField(l.contaId, sm::SqlNumber) + QStringLiteral(", ") + text(l.conta) + QStringLiteral(", ") +
                     text(l.contaDescrit) + QStringLiteral(", ") + sm::SqlField(l.subContaId, sm::SqlNumber) +
                     QStringLiteral(", ") + text(l.subConta) + QStringLiteral(", ") + text(l.subContaDescrit) +
                     QStringLiteral(", ") + day_ + QStringLiteral(", ") + descrit_ + QStringLiteral(", ") + ref_ +
                     QStringLiteral(", ") + amount(l.debito) + QStringLiteral(", ") + amount(l.credito) +
                     QStringLiteral(", null, null)");
        if (rows_.size() >= 500) flush();
    }

    void flush() {
        if (rows_.isEmpty()) return;
        cn_.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, reg_no, ano, conta_id, conta, "
                                   "conta_descrit, sub_conta_id, sub_conta, sub_conta_descrit, data, descrit, ref, debito, "
                                   "credito, tipo_id, related_id) VALUES ") +
                    rows_.join(QStringLiteral(", ")));
        rows_.clear();
    }

private:
    ado::Connection& cn_;
    const int year_;
    const QString day_, descrit_, ref_;
    QStringList rows_;
};

// Runs `body` in one write transaction: committed when it answers Done, else rolled
// back; an error rolls back and goes on to the caller.
//
// The runs (closing or opening, any year) take their turns on the database before they
// read anything: a run started while another writes waits for its commit, then reads what
// it wrote, so that two runs at once give what the same two give one after the other (a
// second closing of a year finds it closed; an opening started during the closing of the
// year before reopens the closing's result). Two closings side by side would each carry
// the year's balances to their targets, reversing them.
template <class F>
YearEndResult inWriteTransaction(ado::Connection& cn, F&& body) {
    cn.beginWriteTrans();
    try {
        if (const QString turn = cn.dialect().oneAtATime(RunsTurnKey); !turn.isEmpty()) cn.execute(turn);
        // The passes over the year's lines under the settings of such a pass.
        if (const QString settings = cn.dialect().ledgerPassSettings(); !settings.isEmpty()) cn.execute(settings);
        YearEndResult r = body();
        if (r.status == YearEndStatus::Done) {
            Step(QStringLiteral("yearend:commit"));
            cn.commitTrans();
        } else {
            cn.rollbackTrans();
            r.header = 0;
            r.lines = 0;
        }
        return r;
    } catch (...) {
        if (cn.transactionDepth() > 0) {
            try {
                cn.rollbackTrans();
            } catch (...) {
            }
        }
        throw;
    }
}

// ---- Closing -------------------------------------------------------------------------

// The accounts whose sub-accounts the closing walks: those of classes 6 and 7 always,
// those of class 8 outside 818 and 89 only while they have lines in the year.
enum class Selection { None, Always, WithLines };
Selection selectionOf(const QString& code) {
    if (code.startsWith(QLatin1Char('6')) || code.startsWith(QLatin1Char('7'))) return Selection::Always;
    if (code.startsWith(QLatin1Char('8')) && !code.startsWith(QLatin1String("818")) && !code.startsWith(QLatin1String("89")))
        return Selection::WithLines;
    return Selection::None;
}
const char* SelectedAccounts =
    "(c.codigo LIKE '6%' OR c.codigo LIKE '7%' OR (c.codigo LIKE '8%' AND c.codigo NOT LIKE '818%' AND "
    "c.codigo NOT LIKE '89%'))";

// A sub-account the closing walks or writes to, with the sums of its lines in the year
// as they stand after the lines written so far.
struct Sub {
    qint64 id = 0;
    qint64 contaId = 0;
    QVariant codigo, contaDescrit, subcodigo, descrit, apuramento;
    QString codigoCompleto;
    Selection selection = Selection::None;
    OptMoney debitos, creditos;

    bool listed() const {
        return selection == Selection::Always || (selection == Selection::WithLines && debitos && creditos);
    }
    OptMoney saldo() const {
        if (!debitos || !creditos) return std::nullopt;
        return *debitos - *creditos;
    }
    void add(Money debit, Money credit) {
        // Lines in the year make both sums present (a line holds 0 on its other side).
        debitos = debitos.value_or(Money()) + debit;
        creditos = creditos.value_or(Money()) + credit;
    }
};

class Closing {
public:
    Closing(ado::Connection& cn, const YearEndRequest& r)
        : cn_(cn),
          r_(r),
          day_(dates::At(QDate(r.year, 12, 31))),
          lines_(cn, r.year, sm::SqlField(day_, sm::SqlDate), Label, Label) {}

    YearEndResult run() {
        YearEndResult result;
        // More passes that close rows than there are sub-accounts to close means the
        // targets go round in a circle.
        ado::Recordset count = cn_.openRecordset(
            QStringLiteral("SELECT COUNT(*) AS total FROM tbZUR_VuvUdedez s JOIN tbZUR_Contas c ON s.conta_id = c.conta_id "
                           "WHERE ") +
            QLatin1String(SelectedAccounts));
        const qint64 selectable = count.value(0).toLongLong();

        // The first pass reads the balances; later passes carry them forward by the lines
        // the closing itself wrote, which are all it changes.
        ado::Recordset rs = balances(cn_, r_.year, QLatin1String(SelectedAccounts), false);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            Sub s;
            s.id = rs.value(QStringLiteral("sub_conta_id")).toLongLong();
            s.contaId = rs.value(QStringLiteral("conta_id")).toLongLong();
            s.codigo = rs.value(QStringLiteral("condigo_conta"));
            s.contaDescrit = rs.value(QStringLiteral("conta_descrit"));
            s.subcodigo = rs.value(QStringLiteral("subcodigo"));
            s.descrit = rs.value(QStringLiteral("descrit"));
            s.apuramento = rs.value(QStringLiteral("apuramento"));
            s.codigoCompleto = rs.value(QStringLiteral("codigo_completo")).toString();
            s.selection = selectionOf(s.codigo.toString());
            s.debitos = money(rs.value(QStringLiteral("debito")));
            s.creditos = money(rs.value(QStringLiteral("credito")));
            order_ << s.id;
            subs_.insert(s.id, s);
        }
        rs.close();

        qint64 header = 0;
        qint64 closingPasses = 0;
        for (bool first = true;; first = false) {
            struct Row {
                qint64 id;
                OptMoney saldo;
            };
            QVector<Row> rows;
            if (!first) sortOrder();
            for (qint64 id : order_) {
                const Sub& s = subs_[id];
                if (s.listed()) rows.push_back({id, s.saldo()});
            }
            if (rows.isEmpty()) break;
            if (r_.setMaximum) r_.setMaximum(int(rows.size()));
            if (r_.setValue) r_.setValue(0);
            if (header == 0) {
                header = insertHeader(cn_, day_, r_, QLatin1String(Label), QStringLiteral("closing:header"));
                if (header == 0) return {YearEndStatus::HeaderLost, QString(), 0, 0};
                result.header = header;
            }
            // The pass's numbers at once: two for each row it closes, in row order.
            int closing = 0;
            for (const Row& row : rows)
                if (closes(row.saldo)) ++closing;
            if (closing > 0) nextNumber_ = sm::TakeRegNumbers(cn_, 2 * closing);
            bool closedAny = false;
            for (int i = 0; i < rows.size(); ++i) {
                const Row& row = rows[i];
                if (closes(row.saldo)) {
                    if (!closedAny) {
                        closedAny = true;
                        if (++closingPasses > selectable)
                            return {YearEndStatus::Loop, subs_[row.id].codigoCompleto, 0, 0};
                    }
                    YearEndResult failed;
                    if (!closeRow(header, row.id, *row.saldo, failed)) return failed;
                    result.lines += 2;
                }
                if (r_.setValue) r_.setValue(i + 1);
            }
            if (!closedAny) break;
        }
        lines_.flush();
        return result;
    }

private:
    static constexpr const char* Label = "Apuramento de Resultados";

    // A balance of more than a cent either way is closed.
    static bool closes(const OptMoney& saldo) { return saldo && saldo->rounded(3).abs() > Cent; }

    void sortOrder() {
        std::stable_sort(order_.begin(), order_.end(), [this](qint64 a, qint64 b) {
            const int c = QString::compare(subs_[a].codigoCompleto, subs_[b].codigoCompleto, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a < b;
        });
    }

    // The full code of the sub-account that receives the balances of an account: its own
    // target, else that of its nearest ancestor; empty when none has one.
    QString targetOf(const Sub& s) {
        const auto cached = targets_.constFind(s.contaId);
        if (cached != targets_.constEnd()) return *cached;
        QString t;
        if (!isNull(s.apuramento) && !s.apuramento.toString().trimmed().isEmpty()) {
            t = s.apuramento.toString();
        } else {
            const QHash<QString, QString>& byCode = targetsByCode();
            const QString code = s.codigo.toString();
            for (int n = int(code.size()); n >= 1 && t.isEmpty(); --n)
                t = byCode.value(codeKey(sm::SqlValue(code.left(n), sm::SqlTextEmpty).toString()));
        }
        targets_.insert(s.contaId, t);
        return t;
    }

    // Codes compare as the database compares them: without regard to case.
    static QString codeKey(const QString& code) { return code.toCaseFolded(); }

    // Every code's closing target, read once per run: of the accounts of one code, the
    // one with the lowest conta_id whose target is not blank.
    const QHash<QString, QString>& targetsByCode() {
        if (!targetsByCode_) {
            targetsByCode_.emplace();
            ado::Recordset rs = cn_.openRecordset(
                QStringLiteral("SELECT codigo, apuramento FROM tbZUR_Contas WHERE apuramento is not null AND "
                               "apuramento <> '' AND codigo is not null ORDER BY conta_id"));
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
                const QString target = rs.value(1).toString();
                const QString key = codeKey(rs.value(0).toString());
                if (!target.trimmed().isEmpty() && !targetsByCode_->contains(key)) targetsByCode_->insert(key, target);
            }
        }
        return *targetsByCode_;
    }

    // The sub-account a target names (the lowest id when several do), or 0. A target the
    // closing walks joins the walk with its sums of the year.
    qint64 subAccountOf(const QString& target) {
        const auto cached = targetSubs_.constFind(target);
        if (cached != targetSubs_.constEnd()) return *cached;
        ado::Recordset rs = cn_.openRecordset(
            QStringLiteral("SELECT s.sub_conta_id, s.conta_id, s.subcodigo, s.descrit, c.codigo, c.descrit AS conta_descrit, "
                           "c.apuramento, COALESCE(c.codigo, '') || COALESCE(s.subcodigo, '') AS codigo_completo "
                           "FROM tbZUR_VuvUdedez s LEFT JOIN tbZUR_Contas c ON c.conta_id = s.conta_id "
                           "WHERE upper(COALESCE(c.codigo, '') || COALESCE(s.subcodigo, '')) = upper(") +
            sm::SqlField(target, sm::SqlTextEmpty) + QStringLiteral(") ORDER BY s.sub_conta_id"));
        qint64 id = 0;
        if (!rs.eof()) {
            id = rs.value(QStringLiteral("sub_conta_id")).toLongLong();
            if (!subs_.contains(id)) {
                Sub s;
                s.id = id;
                s.contaId = rs.value(QStringLiteral("conta_id")).toLongLong();
                s.codigo = rs.value(QStringLiteral("codigo"));
                s.contaDescrit = rs.value(QStringLiteral("conta_descrit"));
                s.subcodigo = rs.value(QStringLiteral("subcodigo"));
                s.descrit = rs.value(QStringLiteral("descrit"));
                s.apuramento = rs.value(QStringLiteral("apuramento"));
                s.codigoCompleto = rs.value(QStringLiteral("codigo_completo")).toString();
                s.selection = isNull(s.codigo) ? Selection::None : selectionOf(s.codigo.toString());
                if (s.selection != Selection::None) {
                    ado::Recordset sums = cn_.openRecordset(
                        QStringLiteral("SELECT Sum(debito) AS debitos, Sum(credito) AS creditos FROM tbZUR_Vazideviriv_Details "
                                       "WHERE sub_conta_id = %1 AND data >= ").arg(id) +
                        yearStart(r_.year) + QStringLiteral(" AND data <= ") + yearEnd(r_.year));
                    s.debitos = money(sums.value(0));
                    s.creditos = money(sums.value(1));
                }
                order_ << id;
                subs_.insert(id, s);
            }
        }
        targetSubs_.insert(target, id);
        return id;
    }

    bool closeRow(qint64 header, qint64 id, Money saldo, YearEndResult& failed) {
        const QString target = targetOf(subs_[id]);
        if (target.isEmpty()) {
            failed = {YearEndStatus::NoTarget, subs_[id].codigoCompleto, 0, 0};
            return false;
        }
        const qint64 targetId = subAccountOf(target);
        if (targetId == 0) {
            failed = {YearEndStatus::TargetMissing, target, 0, 0};
            return false;
        }
        if (targetId == id) {
            failed = {YearEndStatus::Loop, subs_[id].codigoCompleto, 0, 0};
            return false;
        }
        const bool debitBalance = saldo > Money();
        const Money a = (debitBalance ? saldo : -saldo).rounded(2);
        const qint64 v = nextNumber_;
        nextNumber_ += 2;
        Sub& closed = subs_[id];
        Sub& receiving = subs_[targetId];
        const auto values = [](const Sub& s) {
            LineValues l;
            l.contaId = s.contaId;
            l.conta = s.codigo;
            l.contaDescrit = s.contaDescrit;
            l.subContaId = s.id;
            l.subConta = s.subcodigo;
            l.subContaDescrit = s.descrit;
            return l;
        };
        LineValues out = values(closed);
        out.regNo = v + 1;
        (debitBalance ? out.credito : out.debito) = a;
        lines_.add(header, out, QStringLiteral("closing:line"));
        LineValues in = values(receiving);
        in.regNo = v;
        (debitBalance ? in.debito : in.credito) = a;
        lines_.add(header, in, QStringLiteral("closing:line"));
        closed.add(out.debito, out.credito);
        receiving.add(in.debito, in.credito);
        return true;
    }

    ado::Connection& cn_;
    const YearEndRequest& r_;
    const QDateTime day_;
    LineWriter lines_;
    qint64 nextNumber_ = 0;  // the pass's next closing number
    QHash<qint64, Sub> subs_;
    QVector<qint64> order_;
    QHash<qint64, QString> targets_;     // conta_id -> target
    std::optional<QHash<QString, QString>> targetsByCode_;  // code (case-folded) -> target
    QHash<QString, qint64> targetSubs_;  // target -> sub_conta_id (0: none)
};

}  // namespace

YearEndResult CloseYear(ado::Connection& cn, const YearEndRequest& request) {
    return inWriteTransaction(cn, [&]() -> YearEndResult {
        if (sm::IsClosedForWrite(cn, {dates::At(QDate(request.year, 12, 31))}))
            return {YearEndStatus::ClosedPeriod, QString(), 0, 0};
        return Closing(cn, request).run();
    });
}

YearEndResult OpenYear(ado::Connection& cn, const YearEndRequest& request) {
    return inWriteTransaction(cn, [&]() -> YearEndResult {
        if (sm::IsClosedForWrite(cn, {dates::At(QDate(request.year, 1, 1))}))
            return {YearEndStatus::ClosedPeriod, QString(), 0, 0};
        YearEndResult result;
        ado::Recordset rs = balances(
            cn, request.year - 1,
            QStringLiteral("(c.codigo LIKE '1%' OR c.codigo LIKE '2%' OR c.codigo LIKE '3%' OR c.codigo LIKE '4%' OR "
                           "c.codigo LIKE '5%' OR c.codigo LIKE '81%')"),
            true);
        if (rs.eof()) return result;
        if (request.setMaximum) request.setMaximum(rs.recordCount());
        if (request.setValue) request.setValue(0);
        const QDateTime day = dates::At(QDate(request.year, 1, 1));
        result.header = insertHeader(cn, day, request, QStringLiteral("Reabertura"), QStringLiteral("opening:header"));
        if (result.header == 0) return {YearEndStatus::HeaderLost, QString(), 0, 0};

        // A balance of a cent or more either way takes a line, and a number of its own.
        const auto balanceOf = [&]() -> OptMoney {
            const OptMoney d = money(rs.value(QStringLiteral("debito")));
            const OptMoney c = money(rs.value(QStringLiteral("credito")));
            if (!d || !c) return std::nullopt;
            const Money s = *d - *c;
            return s.abs() >= Cent ? OptMoney(s) : std::nullopt;
        };
        int count = 0;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            if (balanceOf()) ++count;
        qint64 next = count > 0 ? sm::TakeRegNumbers(cn, count) : 0;
        LineWriter lines(cn, request.year, sm::SqlField(day, sm::SqlDate), QStringLiteral("Reabertura"),
                         QStringLiteral("RA"));
        int walked = 0;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            if (const OptMoney s = balanceOf()) {
                LineValues l;
                l.regNo = next++;
                l.contaId = rs.value(QStringLiteral("conta_id"));
                l.conta = rs.value(QStringLiteral("condigo_conta"));
                l.contaDescrit = rs.value(QStringLiteral("conta_descrit"));
                l.subContaId = rs.value(QStringLiteral("sub_conta_id"));
                l.subConta = rs.value(QStringLiteral("subcodigo"));
                l.subContaDescrit = rs.value(QStringLiteral("descrit"));
                if (s->isNegative()) l.credito = (-*s).rounded(2);
                else l.debito = s->rounded(2);
                lines.add(result.header, l, QStringLiteral("opening:line"));
                ++result.lines;
            }
            if (request.setValue) request.setValue(++walked);
        }
        lines.flush();
        return result;
    });
}

}  // namespace yearend
