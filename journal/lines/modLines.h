#pragma once
// What the line editor puts into its statements and offers for a new line: the typed
// codes as SQL values and the amount that balances an entry. No state, no database.
#include <QString>
#include <QVariant>
#include <optional>

#include "Shared_Modules/Money.h"

namespace journal {

// The literal that finds an account by its typed code compared as a number: a whole
// number's digits, quoted ("0011" and "11,0" give '11'), which codigo (a text of digits)
// equals on both engines. Nothing for a number with a fraction ("1,5"), which no account
// code equals, and for a text that is no number.
std::optional<QString> AccountCodeLiteral(const QString& typed);

// The pattern that finds the description codes containing the typed text as it stands:
// "'%" + the text with "\", "%" and "_" escaped by "\" and apostrophes doubled + "%'
// ESCAPE '\'", to follow "codigo LIKE ".
QString ContainsPattern(const QString& typed);

// The amounts a new line offers, so that the entry balances: the difference of the sums
// of its lines' debits and credits, rounded half to even to whole cents, on the short
// side. No lines (a Null debit sum) offers nothing; a Null credit sum counts as 0.
struct Proposal {
    util::Money debito;
    util::Money credito;
};
Proposal BalancingAmounts(const QVariant& debitos, const QVariant& creditos);

// An amount's raw value as an SQL number, rounded half to even to four decimals (as the
// ledger keeps amounts): "null" for an empty raw value. Throws err::Error (type mismatch)
// for a raw value that is no number.
QString AmountLiteral(const QString& raw);

}  // namespace journal
