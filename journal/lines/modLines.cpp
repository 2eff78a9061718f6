/*
 * Turns a line editor's typed codes and amounts into SQL text, and works out the amounts that
 * balance an entry.
 */
#include "journal/lines/modLines.h"

#include "Shared_Modules/Formats.h"
#include "platform/error/Error.h"

namespace journal {

std::optional<QString> AccountCodeLiteral(const QString& typed) {
    const auto n = util::Decimal::parse(typed);
    if (!n || n->decimals() > 0) return std::nullopt;
    return QLatin1Char('\'') + n->toPlain() + QLatin1Char('\'');
}

QString ContainsPattern(const QString& typed) {
    QString escaped;
    escaped.reserve(typed.size() + 8);
    for (const QChar c : typed) {
        // Escapes the LIKE wildcards and the escape character itself, so the typed text matches
        // literally under ESCAPE '\'.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
        // Doubles an apostrophe so it cannot close the quoted literal.
        if (c == QLatin1Char('\'')) escaped += QLatin1Char('\'');
        escaped += c;
    }
    return QStringLiteral("'%") + escaped + QStringLiteral("%' ESCAPE '\\'");
}

Proposal BalancingAmounts(const QVariant& debitos, const QVariant& creditos) {
    const auto d = util::Money::fromVariant(debitos);
    if (!d) return {};
    const util::Money c = util::Money::fromVariant(creditos).value_or(util::Money());
    // Example: debits 100, credits 40 give a difference of 60, so the credit side is offered 60.
    const util::Money difference = (*d - c).rounded(2);
    if (difference > util::Money()) return {util::Money(), difference};
    // A negative or zero difference offers its opposite as a debit; a balanced entry offers zero
    // on both sides.
    return {-difference, util::Money()};
}

QString AmountLiteral(const QString& raw) {
    if (raw.trimmed().isEmpty()) return QStringLiteral("null");
    const auto m = util::Money::fromText(raw);
    if (!m) throw err::typeMismatch();
    return m->toString(QLatin1Char('.'));
}

}  // namespace journal
