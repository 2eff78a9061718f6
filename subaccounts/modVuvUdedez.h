#pragma once
// What the sub-account library's windows share: their error reports and title, the rules
// of sub-account codes, which accounts take sub-accounts, and the extract's rows.
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include "Shared_Modules/Money.h"
#include "Shared_Modules/modErrors.h"

namespace ado {
class Connection;
class Dialect;
class Recordset;
}  // namespace ado

namespace subaccounts {

// The library's title, shown on boxes that name none.
QString ApplicationTitle();
// Reports of a window or class of this library: "Brevo Software", the group ("Varnel"
// for records, "Vedivuzar" for the list's and layout handlers), the object's name.
sm::ErrorContext Errors(const QString& object, const QString& group = QStringLiteral("Varnel"));
sm::ErrorContext Vedivuzar(const QString& object);

// Runs a read back made after a lost link was told (a write's box): a lost link leaves it
// undone, quietly, and the caller goes on with what the window showed.
template <class F>
void quietly(F&& read) {
    try {
        read();
    } catch (const ado::LinkLost&) {
    }
}

// The settings branch of this library: the one the suite's shared key names
// ("...\Shared\PEQ", DataServer) when it is set, else "Contabilidade".
QString SettingsBranch();

// Pads a code on the left with "0" to four characters, in place, and returns it; a code
// of four characters or more is left as it is.
QString DoFillZeros(QString& Str);

// An existing sub-account code of an account, as the next-code rule reads it.
struct ExistingCode {
    QVariant subcodigo;
    QVariant system;  // 0 or Null for a card's own sub-account
};
// The code proposed for a new sub-account: one above the greatest code made only of
// digits among the account's card sub-accounts (system codes do not count), padded to
// four characters, then past every code already taken (compared in capitals).
QString NextSubCode(const QList<ExistingCode>& codes);
// The account's codes read for NextSubCode.
QList<ExistingCode> ReadCodes(ado::Connection& db, int contaId);

// Whether the account takes sub-accounts, itself or through an ancestor by code prefix
// (the nearest first; a prefix without a row is passed over).
enum class Assignable {
    Missing,   // no such account, or it has no code
    Refused,   // neither it nor any ancestor takes sub-accounts
    Accepted,
};
struct AccountCheck {
    Assignable answer = Assignable::Missing;
    QVariant codigo;   // the account's code
    QVariant descrit;  // the account's description
};
AccountCheck CheckAccount(ado::Connection& db, int contaId);

// The extract of a sub-account over a period: the opening balance from 1 January of the
// start's year to the day before the start, then every line of the period with its
// running balance; a line of the opening journal ("abertura" in any case) restarts the
// balance and the totals from its own amounts. Amounts are rounded to cents, halves to
// the even cent; the opening sums are taken as the server gives them.
struct ExtractLine {
    int diarioId = 0;
    QString lancamentoId;  // the hidden cell; empty for none
    QString data, lancamentoNo, descrit, ref, diario;
    QString debito, credito;        // display texts (" " for none or 0)
    QString debitoTag, creditoTag;  // raw amounts as plain text ("0" for none or 0)
    util::Money saldo;              // running balance after the line
    bool conciliado = false;
    bool abertura = false;
};
struct Extract {
    bool hasOpening = false;
    util::Money opening;
    QVector<ExtractLine> lines;
    util::Money debitos, creditos;
    util::Money saldo() const { return debitos - creditos; }
};
// The two statements of the extract for the sub-account and the period (start and end
// taken as whole days), in the engine's dialect.
QString OpeningSql(const ado::Dialect& dialect, int subContaId, const QDate& start);
QString LinesSql(const ado::Dialect& dialect, int subContaId, const QDate& start, const QDate& end);
// Builds the extract from the rows of those two statements.
Extract BuildExtract(const ado::Recordset& opening, ado::Recordset& lines);

// Display patterns of the extract.
QString AmountText(const QVariant& v);  // "#,##0.00;- #,##0.00", " " for Null or 0
QString BalanceText(util::Money m);     // "#,##0.00;-#,##0.00"

}  // namespace subaccounts
