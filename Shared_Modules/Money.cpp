#include "Shared_Modules/Money.h"

#include "Shared_Modules/Formats.h"

namespace util {

namespace {
// For 1,23456: rounding gives 1,2346, shifting gives 12346, and that becomes the units. A number
// beyond qint64 makes toInt64 fail and gives nothing.
std::optional<Money> fromDecimal(const std::optional<Decimal>& d) {
    if (!d) return std::nullopt;
    auto units = d->rounded(Money::Decimals).shifted(Money::Decimals).toInt64();
    if (!units) return std::nullopt;
    return Money::fromUnits(*units);
}
}  // namespace

Money Money::fromInteger(qint64 whole) { return Money(whole * Scale); }

std::optional<Money> Money::fromDouble(double d) { return fromDecimal(Decimal::fromDouble(d)); }

std::optional<Money> Money::fromText(const QString& text) { return fromDecimal(Decimal::parse(text)); }

std::optional<Money> Money::fromVariant(const QVariant& v) {
    if (v.userType() == qMetaTypeId<Money>()) return v.value<Money>();
    return fromDecimal(Decimal::fromVariant(v));
}

double Money::toDouble() const { return Decimal::parse(toString(QLatin1Char('.')))->toDouble(); }

QString Money::toString(QChar decimalSeparator) const {
    return Decimal::fromInteger(units_).shifted(-Decimals).toPlain(decimalSeparator);
}

QVariant Money::toVariant() const { return QVariant::fromValue(*this); }

// Divides by the step, rounding half to even, then multiplies back. For 1,235 (12350 units) to 2
// decimals, the step is 100 and 123,5 rounds to 124, so the result is 12400.
Money Money::rounded(int decimals) const {
    if (decimals >= Decimals) return *this;
    if (decimals < 0) decimals = 0;
    qint64 step = 1;
    for (int i = decimals; i < Decimals; ++i) step *= 10;
    return Money(dividedBy(step).units_ * step);
}

Money Money::dividedBy(qint64 n) const {
    // Half to even on the integer quotient.
    qint64 q = units_ / n;
    qint64 r = units_ % n;
    if (r != 0) {
        const qint64 twice = 2 * (r < 0 ? -r : r);
        const qint64 an = n < 0 ? -n : n;
        const bool negative = (units_ < 0) != (n < 0);
        if (twice > an || (twice == an && (q % 2 != 0))) q += negative ? -1 : 1;
    }
    return Money(q);
}

}  // namespace util
