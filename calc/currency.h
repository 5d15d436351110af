#pragma once

#include <QString>

#include <compare>
#include <cstdint>

// Currency: a fixed-point decimal held as a signed 64-bit count of
// ten-thousandths (the OLE Automation CY type). Range
// -922337203685477.5808 .. 922337203685477.5807.
//
// Rounding policy
// - From a floating value (float or double): x * 10000 is computed in double
//   and rounded to the nearest integer count, an exact half going to the even
//   count. The rounding works on the binary product itself, never on printed
//   decimals: the double nearest 0.87625 times 10000 is exactly 8762.5 and
//   becomes 8762.
// - Currency * Currency: the exact product of the two counts (128-bit, no
//   overflow inside) divided by 10000 and rounded to the nearest count, an
//   exact half going to the even count.
// - Integer * Currency, Currency + Currency, from a 16-bit integer: exact.
// - From text: the text must be a decimal number (optional sign, digits,
//   optional full stop and fraction, nothing else, no blanks, no exponent). A
//   text with at most four decimals is read exactly (so every text toText
//   writes reads back to the identical value, however large); a longer one is
//   read as the nearest double and converted as a floating value.
//
// Error policy: every operation either gives the exact result described above
// or throws BrennockError; a wrong value is never returned.
// - ErrorNumber::Overflow when a result leaves the range (from floating values,
//   products, sums), and for NaN or an infinity;
// - ErrorNumber::TypeMismatch when a text is not a decimal number (the empty
//   text included).
// Comparisons, conversion to double and to text never fail.
class Currency {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;

    // From a 16-bit integer: exact.
    static constexpr Currency fromInteger(int16_t n) { return Currency(int64_t{n} * Scale); }
    // From a count of ten-thousandths: exact.
    static constexpr Currency fromCount(int64_t count) { return Currency(count); }
    // From a floating value: rounds as described above.
    static Currency fromDouble(double x);
    static Currency fromSingle(float x) { return fromDouble(static_cast<double>(x)); }
    // From text, as described above.
    static Currency fromText(const QString& text);

    static constexpr Currency min() { return Currency(INT64_MIN); }
    static constexpr Currency max() { return Currency(INT64_MAX); }

    constexpr int64_t count() const { return m_count; }
    constexpr bool isZero() const { return m_count == 0; }

    // count / 10000 as the nearest double.
    double toDouble() const;
    // A minus sign when negative, the integer digits without grouping, and a
    // full stop with one to four digits only when there is a fraction
    // (trailing zeros removed). 0 -> "0", 2 -> "2", 0.0001 -> "0.0001".
    QString toText() const;

    friend constexpr bool operator==(Currency, Currency) = default;
    friend constexpr std::strong_ordering operator<=>(Currency a, Currency b)
    {
        return a.m_count <=> b.m_count;
    }

private:
    constexpr explicit Currency(int64_t count) : m_count(count) {}
    int64_t m_count = 0;
};

// Mixed and Currency operations are free functions; each mixed one is defined
// both ways round.
Currency operator+(Currency a, Currency b);        // exact; Overflow
Currency operator*(Currency a, Currency b);        // rounded product; Overflow
Currency operator*(int16_t n, Currency c);         // exact; Overflow
Currency operator*(Currency c, int16_t n);         // exact; Overflow
