#pragma once
// What the chart's windows share: their error reports, the statement of one account with
// its two statement lines, and the rules of a new account's sub-code.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "Shared_Modules/modErrors.h"

class QCheckBox;
class QLineEdit;

namespace ado {
class Recordset;
}

namespace chart {

// Reports of a window (or class) of this library: "Brevo Software", "Varnel", its name.
sm::ErrorContext Errors(const QString& object);

// One account (every column of tbZUR_Contas) with `conta_activo_descrit` and
// `conta_passivo_descrit`, the code " - " description of the statement lines its two
// links name (Null for a link that names no line).
QString AccountSql(int contaId);
// The fields that show an account (the browser's pane, the editor).
struct AccountFields {
    QLineEdit* codigo;
    QLineEdit* descrit;
    QCheckBox* atribuicao;
    QLineEdit* activo;
    QLineEdit* passivo;
    QLineEdit* apuramento;
};
// Puts the current row of AccountSql into them, as stored.
void ShowAccount(const ado::Recordset& rs, const AccountFields& fields);

// The sub-code proposed for a new account under `parentCode`, from the codes of every
// account below it in code order: the first number missing from the run of numbers
// that starts at the first child's own ("1" when there is no account below).
QString NextSubCode(const QString& parentCode, const QStringList& descendantCodes);

// The message that refuses a sub-code; empty when it is one digit.
QString SubCodeMessage(const QString& subCode);

// The SQL condition of the accounts below `codigo` (longer codes that begin with it, at
// any depth), on `alias`.codigo when an alias is given.
QString DescendantCondition(const QVariant& codigo, const QString& alias = QString());
// The refusal of the first thing that keeps the account (its sub-accounts, then journal
// lines on it, then accounts below it); empty when there is none.
QString DependantMessage(int contaId, const QVariant& codigo);
// Deletes the account unless one of those keeps it, in one statement, so that what
// another workstation added meanwhile still keeps it. Returns the rows deleted.
long DeleteAccount(int contaId, const QVariant& codigo);

// After a write whose link to the server was lost: the conta_id of the stored account
// `contaId`, or of the newest account of `codigo`; 0 when none is stored; nullopt when
// the database cannot be read now, so that the windows keep what they showed.
std::optional<qint64> StoredAccountId(int contaId);
std::optional<qint64> StoredAccountIdOfCode(const QString& codigo);

}  // namespace chart
