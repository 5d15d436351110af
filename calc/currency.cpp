#include "currency.h"

#include "error.h"
#include "number_text.h"
#include "round_half_even.h"

#include <charconv>
#include <cmath>

namespace {

[[noreturn]] void overflow()
{
    throw BrennockError(ErrorNumber::Overflow, QStringLiteral("Currency"),
                        QStringLiteral("Overflow"));
}

}  // namespace

Currency Currency::fromDouble(double x)
{
    if (!std::isfinite(x))
        overflow();
    const double r = RoundHalfEven(x * 10000.0);
    // -2^63 is the lowest count; 2^63 is already one beyond the highest.
    if (!(r >= -0x1p63 && r < 0x1p63))
        overflow();
    return Currency(static_cast<int64_t>(r));
}

Currency Currency::fromText(const QString& text)
{
    return TextToCurrency(text);
}

double Currency::toDouble() const
{
    // Up to 2^53 the count converts exactly and the one division rounds
    // correctly; beyond, the wider long double keeps the error below half a unit
    // in nearly every case.
    constexpr int64_t exact = int64_t{1} << 53;
    if (m_count >= -exact && m_count <= exact)
        return static_cast<double>(m_count) / 10000.0;
    return static_cast<double>(static_cast<long double>(m_count) / 10000.0L);
}

QString Currency::toText() const
{
    const bool negative = m_count < 0;
    // The magnitude as unsigned, so that the lowest count has one too.
    const uint64_t magnitude = negative ? ~static_cast<uint64_t>(m_count) + 1u
                                        : static_cast<uint64_t>(m_count);
    const uint64_t whole = magnitude / Scale;
    uint64_t fraction = magnitude % Scale;

    char text[32];
    int length = 0;
    if (negative)
        text[length++] = '-';
    length = int(std::to_chars(text + length, text + sizeof text, whole).ptr - text);
    if (fraction != 0) {
        int digits = 4;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        text[length++] = '.';
        for (int i = digits - 1; i >= 0; --i) {
            text[length + i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        length += digits;
    }
    return QString::fromLatin1(text, length);
}

Currency operator+(Currency a, Currency b)
{
    int64_t sum;
    if (__builtin_add_overflow(a.count(), b.count(), &sum))
        overflow();
    return Currency::fromCount(sum);
}

Currency operator*(Currency a, Currency b)
{
    const __int128 product = static_cast<__int128>(a.count()) * b.count();
    __int128 q = product / Currency::Scale;
    const __int128 r = product % Currency::Scale;  // same sign as the product
    const __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > Currency::Scale || (twice == Currency::Scale && (q & 1) != 0))
        q += product < 0 ? -1 : 1;
    if (q < INT64_MIN || q > INT64_MAX)
        overflow();
    return Currency::fromCount(static_cast<int64_t>(q));
}

Currency operator*(int16_t n, Currency c)
{
    int64_t product;
    if (__builtin_mul_overflow(c.count(), static_cast<int64_t>(n), &product))
        overflow();
    return Currency::fromCount(product);
}

Currency operator*(Currency c, int16_t n)
{
    return n * c;
}
