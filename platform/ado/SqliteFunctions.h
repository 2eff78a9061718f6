#pragma once
// What the embedded engine adds to every connection so that statements read the same
// on both engines: the functions the system's statements call (GETDATE, YEAR, LEN, ...),
// Unicode UPPER/LOWER, a LIKE and a collation that ignore case by Unicode rules, an
// exact SUM, somas_agrupadas, exact sums by group made as the rows are read, and
// somas_e_saldo, a sub-account's two totals and its balance in one pass.
#include <QString>

struct sqlite3;

namespace ado::sqlite {

// Collation declared on every text column of the embedded schema.
inline constexpr const char* CollationName = "UNICODE_NOCASE";

// Registers the functions, the collation and the aggregates on `db`. Returns false when
// SQLite refused one of them.
bool registerFunctions(sqlite3* db);

// LEFT, RIGHT and ISNULL are keywords of the embedded engine's grammar and cannot be
// called as functions there: quotes their names where they are called ("left"(...)),
// outside literals, quoted names and comments.
QString quoteKeywordCalls(const QString& sql);

// Case-insensitive comparison by Unicode case folding, as the collation compares.
int compareNoCase(const QString& a, const QString& b);

// LIKE with % and _, an optional escape character, ignoring case by Unicode rules.
bool likeNoCase(const QString& pattern, const QString& text, char32_t escape = 0);

}  // namespace ado::sqlite
