/*
 * Fills the figures of the balance sheet or the other statement through a write callback that
 * takes a marker and a value. The net result comes first, from the closing trial balance of a
 * fixed account range. Then the layout lines come from tbZUR_Balanco_Lumet and the figure rows
 * from spGET_BALANCO or spGET_LUMET. Each line's period and previous-period sums are computed by
 * SumLine and written as "<codigo_1>" and "<codigo_2>", and step is called once per line.
 */
#include "reports/modStatements.h"

#include "Shared_Modules/modSession.h"
#include "platform/ado/Connection.h"

namespace mapas {
namespace {

// A link counts as set only if it is a valid variant whose text is not blank after trimming.
bool isSet(const QVariant& link) { return link.isValid() && !link.toString().trimmed().isEmpty(); }

// Both sides are trimmed and compared without case, so " a1 " names the line "A1".
bool names(const QVariant& link, const QString& codigo) {
    return isSet(link) && link.toString().trimmed().compare(codigo.trimmed(), Qt::CaseInsensitive) == 0;
}

// Adds a term, rounded when asked; a Null term adds nothing.
void add(util::Money& sum, const QVariant& term, int sign, int decimals) {
    const auto m = util::Money::fromVariant(term);
    if (!m) return;
    // A negative decimals value leaves the term unrounded, as SumLine does for the other
    // statement.
    const util::Money t = decimals >= 0 ? m->rounded(decimals) : *m;
    sum += sign < 0 ? -t : t;
}

QString day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

// Balance-sheet terms are rounded to 3 decimals and the totals to 2. For example, terms 1.2344 and
// 2.0004 on a tipo_id 1 line give 1.234 + 2.000 = 3.234, which becomes 3.23.
LineSums SumLine(Statement statement, const StatementLine& line, const QVector<FigureRow>& rows) {
    LineSums sums;
    if (statement == Statement::BalanceSheet) {
        const int sign = line.tipo_id == 1 ? 1 : -1;
        for (const FigureRow& r : rows) {
            const bool activo = isSet(r.conta_activo), passivo = isSet(r.conta_passivo);
            // A row linked to both sides is split: its debit balance goes to the asset line and
            // its credit balance to the liability line, both unsigned.
            if (activo && passivo) {
                if (names(r.conta_activo, line.codigo)) {
                    add(sums.period, r.saldo_devedor, 1, 3);
                    add(sums.previous, r.saldo_devedor_ac, 1, 3);
                }
                if (names(r.conta_passivo, line.codigo)) {
                    add(sums.period, r.saldo_credor, 1, 3);
                    add(sums.previous, r.saldo_credor_ac, 1, 3);
                }
            } else if (names(activo ? r.conta_activo : r.conta_passivo, line.codigo)) {
                add(sums.period, r.saldo, sign, 3);
                add(sums.previous, r.saldo_ac, sign, 3);
            }
        }
        sums.period = sums.period.rounded(2);
        sums.previous = sums.previous.rounded(2);
    } else {
        // tipo_id 3 lines add balances as they are and tipo_id 4 lines negate them.
        const int sign = line.tipo_id == 3 ? 1 : -1;
        for (const FigureRow& r : rows) {
            // Once per line, even when both links name it.
            if (!names(r.conta_activo, line.codigo) && !names(r.conta_passivo, line.codigo)) continue;
            add(sums.period, r.saldo, sign, -1);
            add(sums.previous, r.saldo_ac, sign, -1);
        }
    }
    return sums;
}

void WriteFigures(Statement statement, const StatementPeriods& p,
                  const std::function<void(const QString&, const QVariant&)>& write,
                  const std::function<void()>& step) {
    ado::Connection& db = sm::Module().SqlServer;
    const bool balance = statement == Statement::BalanceSheet;
    const QString start = QStringLiteral(" 00:00:00"), end = QStringLiteral(" 23:59:59");
    // The four dates are period start, period end, previous start and previous end. This same list
    // is the figures procedure's argument list.
    const QVariantList dates = {day(p.inicio) + start, day(p.fim) + end, day(p.inicioAc) + start, day(p.fimAc) + end};

    // The net result: the closing trial balance of the result accounts.
    {
        // The range is 8181–818199 for the balance sheet and 8121–81219 otherwise. Only the first
        // returned row is read.
        const QVariantList args = {dates[0], dates[1], 1, 4, 1,
                                   balance ? QStringLiteral("8181") : QStringLiteral("8121"),
                                   balance ? QStringLiteral("818199") : QStringLiteral("81219"),
                                   dates[2], dates[3]};
        ado::Recordset net = db.openProcedure(QStringLiteral("spGET_BALANCETE_ENCERRAMENTO"), args);
        if (!net.eof()) {
            if (balance) {
                // The empty suffix writes <C111_1> from saldo and "_ac" writes <C111_2> from
                // saldo_ac. Each value is negated, and a value that gives no Money is skipped.
                for (const char* suffix : {"", "_ac"}) {
                    const auto m = util::Money::fromVariant(net.value(QStringLiteral("saldo") + QLatin1String(suffix)));
                    if (m) write(*suffix ? QStringLiteral("<C111_2>") : QStringLiteral("<C111_1>"), (-*m).toVariant());
                }
            } else {
                write(QStringLiteral("<CP20_1>"), net.value(QStringLiteral("debitos")));
                write(QStringLiteral("<CP20_2>"), net.value(QStringLiteral("debitos_ac")));
            }
        }
        net.close();
    }

    ado::Recordset layout = db.openRecordset(
        balance ? QStringLiteral("SELECT * FROM tbZUR_Balanco_Lumet WHERE (tipo_id = 1 OR tipo_id = 2) AND atribuicao = 1")
                : QStringLiteral("SELECT * FROM tbZUR_Balanco_Lumet WHERE (tipo_id = 3 OR tipo_id = 4) AND atribuicao = 1"));
    // With no layout lines the function returns before the figures are read or step is called, but
    // the net result may already have been written.
    if (layout.eof()) return;
    QVector<StatementLine> lines;
    for (; !layout.eof(); layout.moveNext())
        lines.append({layout.value(QStringLiteral("codigo")).toString(), layout.value(QStringLiteral("tipo_id")).toInt()});
    layout.close();

    ado::Recordset figures = db.openProcedure(balance ? QStringLiteral("spGET_BALANCO") : QStringLiteral("spGET_LUMET"),
                                              dates);
    // With no figure rows, no line markers are written and step is never called.
    if (figures.eof()) return;
    QVector<FigureRow> rows;
    rows.reserve(figures.recordCount());
    // A missing column gives an invalid QVariant, which isSet treats as an unset link.
    auto column = [&figures](const char* name) {
        return figures.hasField(QLatin1String(name)) ? figures.value(QLatin1String(name)) : QVariant();
    };
    for (; !figures.eof(); figures.moveNext())
        rows.append({column("conta_activo"), column("conta_passivo"), column("saldo"), column("saldo_ac"),
                     column("saldo_devedor"), column("saldo_devedor_ac"), column("saldo_credor"),
                     column("saldo_credor_ac")});
    figures.close();

    // Each line writes two markers, e.g. codigo "A1" gives "<A1_1>" and "<A1_2>", so step runs
    // once per layout line.
    for (const StatementLine& line : lines) {
        const LineSums sums = SumLine(statement, line, rows);
        write(QLatin1Char('<') + line.codigo + QStringLiteral("_1>"), sums.period.toVariant());
        write(QLatin1Char('<') + line.codigo + QStringLiteral("_2>"), sums.previous.toVariant());
        step();
    }
}

}  // namespace mapas
