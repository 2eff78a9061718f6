/*
 * Builds the SQL and the checks behind the chart's account windows: it reads one account with its
 * two statement lines, proposes and checks a new sub-code, and refuses or performs a removal.
 * DependantMessage and DeleteAccount share DescendantCondition, so the message shown and the
 * delete agree on which accounts lie below another. The message comes from separate counts, while
 * the delete checks everything again inside its own statement. The StoredAccountId pair reads a
 * key back through sm::ReadBackKey on the module's SQL Server connection.
 */
#include "chart/modContas.h"

#include <QCheckBox>
#include <QLineEdit>

#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modSession.h"
#include "platform/error/Error.h"

namespace chart {

sm::ErrorContext Errors(const QString& object) {
    sm::ErrorContext ctx{QStringLiteral("Brevo Software"), QStringLiteral("Varnel"), object};
    ctx.numbered = false;
    return ctx;
}

QString AccountSql(int contaId) {
    // The statement table is joined twice, the second time as tbZUR_Balanco_Lumet_1, so the active
    // and passive links each get their own description. LEFT JOINs keep the account when a link
    // matches no line, and the id is appended as a number.
    return QStringLiteral("SELECT tbZUR_Contas.*, ") +
           sm::CodeDescritSql(QStringLiteral("tbZUR_Balanco_Lumet.codigo"), QStringLiteral("tbZUR_Balanco_Lumet.descrit")) +
           QStringLiteral(" as conta_activo_descrit, ") +
           sm::CodeDescritSql(QStringLiteral("tbZUR_Balanco_Lumet_1.codigo"),
                              QStringLiteral("tbZUR_Balanco_Lumet_1.descrit")) +
           QStringLiteral(
               " as conta_passivo_descrit FROM tbZUR_Contas "
               "LEFT JOIN tbZUR_Balanco_Lumet ON tbZUR_Contas.conta_activo = tbZUR_Balanco_Lumet.codigo "
               "LEFT JOIN tbZUR_Balanco_Lumet as tbZUR_Balanco_Lumet_1 "
               "ON tbZUR_Contas.conta_passivo = tbZUR_Balanco_Lumet_1.codigo WHERE tbZUR_Contas.conta_id = ") +
           QString::number(contaId);
}

void ShowAccount(const ado::Recordset& rs, const AccountFields& f) {
    sm::ControlSet(f.codigo, rs.value(QStringLiteral("codigo")), 0);
    sm::ControlSet(f.descrit, rs.value(QStringLiteral("descrit")), 0);
    sm::ControlSet(f.atribuicao, rs.value(QStringLiteral("atribuicao")), 0);
    sm::ControlSet(f.activo, rs.value(QStringLiteral("conta_activo_descrit")), 0);
    sm::ControlSet(f.passivo, rs.value(QStringLiteral("conta_passivo_descrit")), 0);
    sm::ControlSet(f.apuramento, rs.value(QStringLiteral("apuramento")), 0);
}

namespace {

// The suffix as a number, when it is one (digits only).
bool suffixNumber(const QString& suffix, qint64& value) {
    // More than 18 digits is refused, which keeps toLongLong within qint64, whose maximum has 19
    // digits.
    if (suffix.isEmpty() || suffix.size() > 18) return false;
    for (QChar c : suffix)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    value = suffix.toLongLong();
    return true;
}

}  // namespace

QString NextSubCode(const QString& parentCode, const QStringList& descendantCodes) {
    if (descendantCodes.isEmpty()) return QStringLiteral("1");
    const int l = parentCode.size();
    qint64 candidate = 0;
    qint64 value = 0;
    // A first child with a non-numeric suffix starts the run at 0. One pass works because the
    // codes come in code order. For example, parent "12" with "121", "1211", "122", "124" gives
    // suffixes 1, 11, 2, 4. The candidate goes 1 → 2 → 3, and neither 11 nor 4 matches, so the
    // result is "3".
    if (suffixNumber(descendantCodes.first().mid(l), value)) candidate = value;
    for (const QString& code : descendantCodes)
        if (suffixNumber(code.mid(l), value) && value == candidate) ++candidate;
    return QString::number(candidate);
}

QString SubCodeMessage(const QString& subCode) {
    // Any length other than one, empty included, gets this message, so "12" is refused even though
    // it is numeric.
    if (subCode.size() != 1) return QStringLiteral("Tem de indicar pelo menos um algarismos, ex: '2'");
    if (subCode[0] < QLatin1Char('0') || subCode[0] > QLatin1Char('9'))
        return QStringLiteral("Tem de indicar um valor numérico válido, ex: '2'");
    return QString();
}

QString DescendantCondition(const QVariant& codigo, const QString& alias) {
    const QString column = alias.isEmpty() ? QStringLiteral("codigo") : alias + QStringLiteral(".codigo");
    // An invalid or Null code puts null where the length goes, so len(...) > null is never true
    // and no account is selected.
    const bool none = !codigo.isValid() || codigo.isNull();
    const QString n = none ? QStringLiteral("null") : sm::SqlField(codigo.toString().size(), sm::SqlNumber);
    // Both %1 become the column. For code "12" this matches "121" or "1203", but not "12" itself.
    return QStringLiteral("len(%1) > %2 AND substring(%1,1,%2) = (%3)").arg(column, n, sm::SqlField(codigo, sm::SqlText));
}

QString DependantMessage(int contaId, const QVariant& codigo) {
    auto& db = sm::Module().SqlServer;
    auto count = [&](const QString& sql) {
        ado::Recordset rs = db.openRecordset(sql);
        return rs.eof() ? 0 : rs.value(QStringLiteral("no")).toLongLong();
    };
    const QString id = QString::number(contaId);
    // The checks stop at the first one that finds rows, so only one reason is given even when
    // several hold.
    if (count(QStringLiteral("SELECT COUNT(*) as no FROM tbZUR_VuvUdedez WHERE conta_id = ") + id) != 0)
        return QStringLiteral("Não é possível remover esta conta porque a mesma tem vuvudedez dependentes no plano de contas.");
    if (count(QStringLiteral("SELECT COUNT(*) as no FROM tbZUR_Vazideviriv_Details WHERE conta_id = ") + id) != 0)
        return QStringLiteral("Não é possível remover esta conta porque a mesma tem vazideviriv do diário dependentes.");
    if (count(QStringLiteral("SELECT COUNT(*) as no FROM tbZUR_Contas WHERE ") + DescendantCondition(codigo)) != 0)
        return QStringLiteral("Não é possível remover esta conta porque a mesma outras contas dependentes.");
    return QString();
}

long DeleteAccount(int contaId, const QVariant& codigo) {
    // The alias lets the last sub-query compare other rows' codes with the deleted account's code,
    // which is passed as a literal. A result of 0 means the account is gone or something now keeps
    // it.
    return sm::Module().SqlServer.execute(
        QStringLiteral("DELETE FROM tbZUR_Contas WHERE conta_id = %1 "
                       "AND NOT EXISTS (SELECT 1 FROM tbZUR_VuvUdedez WHERE conta_id = %1) "
                       "AND NOT EXISTS (SELECT 1 FROM tbZUR_Vazideviriv_Details WHERE conta_id = %1) "
                       "AND NOT EXISTS (SELECT 1 FROM tbZUR_Contas AS descendentes WHERE %2)")
            .arg(QString::number(contaId), DescendantCondition(codigo, QStringLiteral("descendentes"))));
}

std::optional<qint64> StoredAccountId(int contaId) {
    return sm::ReadBackKey(sm::Module().SqlServer, QStringLiteral("SELECT conta_id FROM tbZUR_Contas WHERE conta_id = ?"),
                           contaId);
}

std::optional<qint64> StoredAccountIdOfCode(const QString& codigo) {
    // When several accounts share the code, the highest conta_id is taken.
    return sm::ReadBackKey(sm::Module().SqlServer,
                           QStringLiteral("SELECT conta_id FROM tbZUR_Contas WHERE codigo = ? ORDER BY conta_id DESC LIMIT 1"),
                           codigo);
}

}  // namespace chart
