#include "main/desk/modCheckPermissions.h"

#include <QVector>

#include "Shared_Modules/modData.h"
#include "Shared_Modules/modErrors.h"
#include "main/session/SessionValues.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Errors.h"

namespace desk {
namespace {

const sm::ErrorContext kErrors{QStringLiteral("modCheckPermissions"),
                               QStringLiteral("modCheckPermissions"),
                               QStringLiteral("modCheckPermissions")};

// Matches a null code, as the condition written for it always did.
const QString kNoUser = QStringLiteral("(1=0)");

// "<column> Like '%<code><digit>%' ": the code is a value from the database, so it goes
// through the literal routine like any other.
QString term(const QString& column, const QString& op, const QVariant& code,
             const QString& digit) {
    const QString pattern = QStringLiteral("%") + code.toString() + digit + QStringLiteral("%");
    return column + op + sm::SqlField(pattern, sm::SqlTextEmpty) + QStringLiteral(" ");
}

}  // namespace

QString ReadPermitionsDef(ado::Connection& connection, const QString& UserLogin,
                          const QString& FieldName, bool UseLevels, const QString& AllowLevel,
                          const QString& DenyLevel) {
    QString result;
    try {
        const QString login = sm::SqlField(UserLogin, sm::SqlTextEmpty);
        ado::Recordset rs = connection.openRecordset(
            QStringLiteral("SELECT tbGroups_Users_Links.*, tbGroups.code, tbUsers.code as user_code "
                           "FROM tbGroups_Users_Links LEFT OUTER JOIN tbGroups ON "
                           "tbGroups_Users_Links.group_id = tbGroups.group_id LEFT JOIN tbUsers ON "
                           "tbGroups_Users_Links.user_id = tbUsers.user_id WHERE tbUsers.descrit = ") +
            login);

        QVariant userCode;
        QVector<QVariant> groupCodes;
        if (rs.eof()) {
            // A user in no group still sees what is meant for the user alone; a name
            // that is no user sees nothing. Either way the caller's statement stays valid.
            ado::Recordset user = connection.openRecordset(
                QStringLiteral("SELECT code FROM tbUsers WHERE descrit = ") + login);
            if (user.eof()) return kNoUser;
            userCode = user.value(QStringLiteral("code"));
        } else {
            userCode = rs.value(QStringLiteral("user_code"));
            for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                groupCodes.append(rs.value(QStringLiteral("code")));
        }

        const QString userColumn = FieldName.isEmpty() ? QStringLiteral("user_code") : FieldName;
        const QString groupColumn = FieldName.isEmpty() ? QStringLiteral("group_code") : FieldName;
        QString allow = AllowLevel;
        if (allow.isEmpty() && UseLevels) allow = QStringLiteral("1");
        const QString deny = DenyLevel.isEmpty() ? QStringLiteral("2") : DenyLevel;

        // A user without a code has no terms of his own: a term without a code would
        // grant every row holding the digit anywhere, and deny every row holding the
        // other one. Only the groups' codes then speak for him.
        const bool ownCode = !userCode.isNull() && !userCode.toString().trimmed().isEmpty();
        QVector<QVariant> codes;
        for (const QVariant& code : groupCodes)
            if (!code.isNull()) codes.append(code);
        if (!ownCode && codes.isEmpty()) return kNoUser;

        // "<first term>" then "<joiner><term>" for every further one.
        const auto terms = [&](const QString& userOp, const QString& groupOp, const QString& joiner,
                               const QString& digit) {
            QString out;
            if (ownCode) out += term(userColumn, userOp, userCode, digit);
            for (const QVariant& code : codes) {
                if (!out.isEmpty()) out += joiner;
                out += term(groupColumn, groupOp, code, digit);
            }
            return out;
        };
        result = QStringLiteral("(") + QStringLiteral(" (");
        result += terms(QStringLiteral(" Like "), QStringLiteral(" LIKE "), QStringLiteral(" OR "), allow);
        result += QStringLiteral(") ");
        if (UseLevels) {
            result += QStringLiteral(" AND (");
            result += terms(QStringLiteral(" NOT LIKE "), QStringLiteral(" NOT LIKE "), QStringLiteral(" AND "), deny);
            result += QStringLiteral(")");
        }
        result += QStringLiteral(")");
    } catch (const ado::LinkLost&) {
        // Permissions that were not read are never taken for none: the read they serve
        // tells the lost link (a timer's keeps quiet), rather than showing an empty list.
        throw;
    } catch (const std::exception& e) {
        const auto d = sm::Describe(e);
        sm::ReportError(kErrors, QStringLiteral("ReadPermitionsDef"), d.first, d.second);
    }
    return result;
}

QString ReadPermitionsDef(const QString& UserLogin, const QString& FieldName, bool UseLevels,
                          const QString& AllowLevel, const QString& DenyLevel) {
    return ReadPermitionsDef(session::Session().SqlServer, UserLogin, FieldName, UseLevels,
                             AllowLevel, DenyLevel);
}

QString PermissionFilter() {
    // When the permissions cannot be read, nothing is shown: every caller appends the
    // condition after "AND", which an empty text would leave dangling.
    const QString filter =
        ReadPermitionsDef(session::Session().LoginName, QString(), true, QString(), QString());
    return filter.isEmpty() ? kNoUser : filter;
}

}  // namespace desk
