#pragma once
// The permission filter: the SQL condition that limits every list, count and notice of
// communications to the rows the logged-in user may see, built from the user's own
// permission code and the codes of the user's groups.
#include <QString>

namespace ado {
class Connection;
}

namespace desk {

// The condition for `UserLogin` (tbUsers.descrit), enclosed in one pair of parentheses,
// to be placed after an "AND ". `FieldName` empty tests user_code and group_code;
// `AllowLevel` empty is "1" with `UseLevels` ("" without); `DenyLevel` empty is "2".
// A user in no group gets the user's own terms; a user without a code gets only his
// groups' terms; a name that is not a user, or a user with neither a code nor a group
// code, gets a condition no row meets. A failed read is reported and gives the text built so far
// (empty when the read itself failed). Runs on the session's shared connection.
QString ReadPermitionsDef(const QString& UserLogin, const QString& FieldName, bool UseLevels,
                          const QString& AllowLevel, const QString& DenyLevel);
QString ReadPermitionsDef(ado::Connection& connection, const QString& UserLogin,
                          const QString& FieldName, bool UseLevels, const QString& AllowLevel,
                          const QString& DenyLevel);

// The filter every caller asks for: LoginName, no field name, levels on, default digits.
QString PermissionFilter();

}  // namespace desk
