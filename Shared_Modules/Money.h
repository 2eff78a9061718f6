#pragma once
// The one type for amounts: a whole number of ten-thousandths, as the database keeps
// them (NUMERIC(19,4)). Amounts are added and compared exactly, never as doubles;
// rounding is explicit and goes half to even.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace util {

class Money {
public:
    static constexpr int Decimals = 4;
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    // Whole ten-thousandths: fromUnits(12345) is 1,2345.
    static constexpr Money fromUnits(qint64 units) { return Money(units); }
    static Money fromInteger(qint64 whole);
    // The decimal the double stands for (0.1 is 0,1), rounded to four decimals.
    // NaN, infinities and values out of range give nothing.
    static std::optional<Money> fromDouble(double d);
    // Plain decimal text with "," or "." as the decimal point (util::Decimal::parse),
    // rounded to four decimals; anything else gives nothing.
    static std::optional<Money> fromText(const QString& text);
    // Money, numbers and number texts; Null and anything else give nothing.
    static std::optional<Money> fromVariant(const QVariant& v);

    qint64 units() const { return units_; }
    double toDouble() const;
    // Plain text without grouping or trailing zeros: "-1234,5" ("." when asked).
    QString toString(QChar decimalSeparator = QLatin1Char(',')) const;
    // Held in a QVariant as Money (ValueText and the parsers read it back).
    QVariant toVariant() const;

    // Half to even, to 0..4 decimals.
    Money rounded(int decimals) const;
    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }
    Money abs() const { return Money(units_ < 0 ? -units_ : units_); }

    Money operator+(Money o) const { return Money(units_ + o.units_); }
    Money operator-(Money o) const { return Money(units_ - o.units_); }
    Money operator-() const { return Money(-units_); }
    Money& operator+=(Money o) { units_ += o.units_; return *this; }
    Money& operator-=(Money o) { units_ -= o.units_; return *this; }
    // By a whole number: exact.
    Money operator*(qint64 n) const { return Money(units_ * n); }
    // By a whole number, the quotient rounded half to even to four decimals.
    Money dividedBy(qint64 n) const;

    friend bool operator==(Money a, Money b) { return a.units_ == b.units_; }
    friend bool operator!=(Money a, Money b) { return a.units_ != b.units_; }
    friend bool operator<(Money a, Money b) { return a.units_ < b.units_; }
    friend bool operator<=(Money a, Money b) { return a.units_ <= b.units_; }
    friend bool operator>(Money a, Money b) { return a.units_ > b.units_; }
    friend bool operator>=(Money a, Money b) { return a.units_ >= b.units_; }

private:
    constexpr explicit Money(qint64 units) : units_(units) {}
    qint64 units_ = 0;
};

}  // namespace util

Q_DECLARE_METATYPE(util::Money)
