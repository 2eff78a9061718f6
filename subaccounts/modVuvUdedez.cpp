#include "subaccounts/modVuvUdedez.h"

#include <QDate>
#include <QSet>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modRegistry.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Dialect.h"
#include "platform/dates/Dates.h"

namespace subaccounts {

namespace {

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Not Null and not a number equal to 0.
bool isSet(const QVariant& v) {
    if (isNull(v)) return false;
    const auto d = util::Decimal::fromVariant(v);
    return !d || !d->isZero();
}

// A code made only of digits, as a number; nothing for any other code, or one too long.
std::optional<qint64> digitsValue(const QVariant& code) {
    if (isNull(code)) return std::nullopt;
    const QString text = code.toString();
    if (text.isEmpty() || text.size() > 18) return std::nullopt;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    return text.toLongLong();
}

}  // namespace

QString ApplicationTitle() { return QStringLiteral("ZUR - VuvUdedez"); }

sm::ErrorContext Errors(const QString& object, const QString& group) {
    sm::ErrorContext ctx{QStringLiteral("Brevo Software"), group, object};
    ctx.numbered = false;
    return ctx;
}

sm::ErrorContext Vedivuzar(const QString& object) { return Errors(object, QStringLiteral("Vedivuzar")); }

QString SettingsBranch() {
    const QVariant named = sm::ObterValorString(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Shared\\PEQ"),
                                                QStringLiteral("DataServer"), QVariant(), false);
    if (!isNull(named) && !named.toString().trimmed().isEmpty()) return named.toString().trimmed();
    return QStringLiteral("Contabilidade");
}

QString DoFillZeros(QString& Str) {
    if (Str.size() < 4) Str = QString(4 - Str.size(), QLatin1Char('0')) + Str;
    return Str;
}

QString NextSubCode(const QList<ExistingCode>& codes) {
    qint64 greatest = 0;
    QSet<QString> taken;
    for (const ExistingCode& c : codes) {
        if (!isNull(c.subcodigo)) taken.insert(c.subcodigo.toString().toUpper());
        if (isSet(c.system)) continue;
        if (const auto n = digitsValue(c.subcodigo); n && *n > greatest) greatest = *n;
    }
    for (qint64 n = greatest + 1;; ++n) {
        QString code = QString::number(n);
        DoFillZeros(code);
        if (!taken.contains(code)) return code;
    }
}

QList<ExistingCode> ReadCodes(ado::Connection& db, int contaId) {
    ado::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT subcodigo, system FROM tbZUR_VuvUdedez WHERE conta_id = ") + QString::number(contaId));
    QList<ExistingCode> codes;
    for (; !rs.eof(); rs.moveNext()) codes << ExistingCode{rs.value(0), rs.value(1)};
    return codes;
}

AccountCheck CheckAccount(ado::Connection& db, int contaId) {
    AccountCheck check;
    ado::Recordset rs =
        db.openRecordset(QStringLiteral("SELECT * FROM tbZUR_Contas WHERE conta_id = ") + QString::number(contaId));
    if (rs.eof()) return check;
    check.codigo = rs.value(QStringLiteral("codigo"));
    check.descrit = rs.value(QStringLiteral("descrit"));
    QString code = isNull(check.codigo) ? QString() : check.codigo.toString();
    if (code.isEmpty()) return check;
    check.answer = Assignable::Accepted;
    if (isSet(rs.value(QStringLiteral("atribuicao")))) return check;
    while (code.size() > 1) {
        code.chop(1);
        ado::Recordset parent = db.openRecordset(QStringLiteral("SELECT * FROM tbZUR_Contas WHERE codigo = ") +
                                                 sm::SqlField(code, sm::SqlText));
        if (!parent.eof() && isSet(parent.value(QStringLiteral("atribuicao")))) return check;
    }
    check.answer = Assignable::Refused;
    return check;
}

namespace {

// The sub-account's lines (d) with their entries (v), as the view of the lines gives them:
// every line, its date the line's own or else its entry's. The entries are looked up only
// for the sub-account's lines (Dialect::oneOf), never hashed whole, so that an extract
// takes the same time however large the rest of the ledger is.
QString subAccountLines(const ado::Dialect& dialect, int subContaId) {
    const QString id = QString::number(subContaId);
    return QStringLiteral("FROM tbZUR_Vazideviriv_Details d LEFT JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id AND ") +
           dialect.oneOf(QStringLiteral("v.lancamento_id"),
                         QStringLiteral("SELECT lancamento_id FROM tbZUR_Vazideviriv_Details WHERE sub_conta_id = ") + id) +
           QStringLiteral(" LEFT JOIN tbZUR_Diario_Tipos t ON t.tipo_diario_id = v.tipo_diario_id WHERE d.sub_conta_id = ") + id;
}

const char* const LineDate = "COALESCE(d.data, v.data)";

}  // namespace

// The opening window: 1 January of the start's year up to the start. A line with a date
// of its own outside it is left out before its entry is looked up (the test on d.data
// alone): the extract's own lines, after the start, cost the opening nothing.
QString OpeningSql(const ado::Dialect& dialect, int subContaId, const QDate& start) {
    const QString from = sm::SqlField(dates::At(QDate(start.year(), 1, 1)), sm::SqlDate);
    const QString to = sm::SqlField(dates::At(start), sm::SqlDate);
    return QStringLiteral("SELECT max(v.lancamento_no) as lancamento_no, sum(d.debito) as debitos, sum(d.credito) as creditos ") +
           subAccountLines(dialect, subContaId) + QStringLiteral(" AND (d.data IS NULL OR (d.data >= ") + from +
           QStringLiteral(" AND d.data < ") + to + QStringLiteral(")) AND ") + QLatin1String(LineDate) +
           QStringLiteral(" >= ") + from + QStringLiteral(" AND ") + QLatin1String(LineDate) + QStringLiteral(" < ") + to;
}

// Lines without a registration number come first on a day, on both engines; the line's
// id settles the rest, so that the running balances never depend on the engine.
QString LinesSql(const ado::Dialect& dialect, int subContaId, const QDate& start, const QDate& end) {
    return QStringLiteral("SELECT d.diario_id, d.lancamento_id, v.lancamento_no, ") + QLatin1String(LineDate) +
           QStringLiteral(" AS data, d.descrit, d.ref, t.descrit AS diario, d.debito, d.credito, d.conciliado, d.reg_no ") +
           subAccountLines(dialect, subContaId) + QStringLiteral(" AND ") + QLatin1String(LineDate) + QStringLiteral(" >= ") +
           sm::SqlField(dates::At(start), sm::SqlDate) + QStringLiteral(" AND ") + QLatin1String(LineDate) +
           QStringLiteral(" <= ") + sm::SqlField(dates::At(end, QTime(23, 59, 59)), sm::SqlDate) +
           QStringLiteral(" ORDER BY 4, d.reg_no NULLS FIRST, d.diario_id");
}

QString AmountText(const QVariant& v) {
    if (!isSet(v)) return QStringLiteral(" ");
    return util::Format(v, QStringLiteral("#,##0.00;- #,##0.00"));
}

QString BalanceText(util::Money m) { return util::Format(m.toVariant(), QStringLiteral("#,##0.00;-#,##0.00")); }

Extract BuildExtract(const ado::Recordset& opening, ado::Recordset& lines) {
    Extract x;
    if (!opening.eof()) {
        x.debitos = util::Money::fromVariant(opening.value(QStringLiteral("debitos"))).value_or(util::Money());
        x.creditos = util::Money::fromVariant(opening.value(QStringLiteral("creditos"))).value_or(util::Money());
    }
    util::Money running = x.saldo();
    x.hasOpening = !running.isZero();
    x.opening = running;

    // Columns looked up once: a long extract reads every cell of every line.
    const auto column = [&lines](const char* name) { return lines.fieldIndex(QLatin1String(name)); };
    const int cId = column("diario_id"), cEntry = column("lancamento_id"), cNo = column("lancamento_no"),
              cData = column("data"), cDescrit = column("descrit"), cRef = column("ref"), cDiario = column("diario"),
              cDebito = column("debito"), cCredito = column("credito"), cConciliado = column("conciliado");
    const auto value = [&lines](int c) { return c < 0 ? QVariant() : lines.value(c); };
    const auto text = [&value](int c) {
        const QVariant v = value(c);
        return isNull(v) ? QStringLiteral(" ") : util::ValueText(v);
    };

    x.lines.reserve(lines.recordCount());
    for (lines.moveFirst(); !lines.eof(); lines.moveNext()) {
        ExtractLine l;
        l.diarioId = value(cId).toInt();
        const QVariant date = value(cData);
        l.data = isNull(date) ? QStringLiteral(" ") : util::Format(date, QStringLiteral("dd-mm-yyyy"));
        l.lancamentoNo = text(cNo);
        l.descrit = text(cDescrit);
        l.ref = text(cRef);
        l.diario = text(cDiario);
        const QVariant diario = value(cDiario);
        l.abertura = !isNull(diario) && diario.toString().toLower() == QLatin1String("abertura");
        if (l.abertura) running = util::Money();

        const QVariant debito = value(cDebito), credito = value(cCredito);
        const util::Money d = util::Money::fromVariant(debito).value_or(util::Money());
        const util::Money c = util::Money::fromVariant(credito).value_or(util::Money());
        l.debito = AmountText(debito);
        l.credito = AmountText(credito);
        l.debitoTag = d.isZero() ? QStringLiteral("0") : d.toString();
        l.creditoTag = c.isZero() ? QStringLiteral("0") : c.toString();
        const util::Money dr = d.rounded(2), cr = c.rounded(2);
        running += dr - cr;
        x.debitos += dr;
        x.creditos += cr;
        l.saldo = running;
        const QVariant entry = value(cEntry);
        l.lancamentoId = isNull(entry) ? QString() : util::ValueText(entry);
        l.conciliado = isSet(value(cConciliado));
        if (l.abertura) {
            x.debitos = dr;
            x.creditos = cr;
            running = dr - cr;
        }
        x.lines << l;
    }
    return x;
}

}  // namespace subaccounts
