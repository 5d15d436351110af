#include "number_text.h"

#include "error.h"
#include "round_half_even.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace {

[[noreturn]] void overflow(const char* source)
{
    throw BrennockError(ErrorNumber::Overflow, QString::fromLatin1(source),
                        QStringLiteral("Overflow"));
}

[[noreturn]] void typeMismatch(const char* source)
{
    throw BrennockError(ErrorNumber::TypeMismatch, QString::fromLatin1(source),
                        QStringLiteral("Type mismatch"));
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A decimal number laid out for std::from_chars: ASCII, no '+', and whether a
// non-zero digit stands before the full stop (a value of at least 1, which is
// how an out-of-range result tells overflow from underflow).
struct DecimalText {
    std::string ascii;
    bool negative = false;
    bool atLeastOne = false;
};

// Scans [sign] digits [. digits] from position `pos` of `text`; needs at least
// one digit. Returns the end of the number, or -1 when there is none.
qsizetype scanDecimal(const QString& text, qsizetype pos, DecimalText& out)
{
    const qsizetype n = text.size();
    out = DecimalText();
    if (pos < n && (text[pos] == u'+' || text[pos] == u'-')) {
        out.negative = text[pos] == u'-';
        if (out.negative)
            out.ascii += '-';
        ++pos;
    }
    int digits = 0;
    while (pos < n && isDigit(text[pos].unicode())) {
        if (text[pos] != u'0')
            out.atLeastOne = true;
        out.ascii += static_cast<char>(text[pos].unicode());
        ++pos;
        ++digits;
    }
    if (pos < n && text[pos] == u'.') {
        qsizetype after = pos + 1;
        std::string fraction;
        while (after < n && isDigit(text[after].unicode())) {
            fraction += static_cast<char>(text[after].unicode());
            ++after;
            ++digits;
        }
        if (digits > 0) {
            out.ascii += '.';
            out.ascii += fraction;
            pos = after;
        }
    }
    if (digits == 0)
        return -1;
    return pos;
}

// The nearest T to a scanned decimal. A result beyond T's range comes back as
// an infinity, one below its smallest value as a signed zero.
template <typename T>
T nearest(const DecimalText& d)
{
    T value{};
    const char* begin = d.ascii.data();
    const char* end = begin + d.ascii.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        const T magnitude = d.atLeastOne ? std::numeric_limits<T>::infinity() : T(0);
        return d.negative ? -magnitude : magnitude;
    }
    if (ec != std::errc() || ptr != end)  // cannot happen after scanDecimal
        return std::numeric_limits<T>::quiet_NaN();
    return value;
}

// The whole text must be a decimal number.
DecimalText strictDecimal(const QString& text, const char* source)
{
    DecimalText d;
    if (scanDecimal(text, 0, d) != text.size())
        typeMismatch(source);
    return d;
}

// Writes `value` rounded to `significant` digits in plain decimal notation.
template <typename T>
QString floatingToText(T value, int significant)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    if (value == 0)
        return QStringLiteral("0");  // -0 as well

    // to_chars rounds the exact binary value; the scientific form gives the
    // digits and the exponent, laid out below without an exponent.
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                      significant - 1);
    if (ec != std::errc())
        return QStringLiteral("NaN");
    const char* p = buffer;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    const char* e = std::find(p, static_cast<const char*>(end), 'e');
    char digits[64];
    int count = 0;
    for (const char* q = p; q < e; ++q)
        if (*q != '.')
            digits[count++] = *q;
    // The exponent as to_chars writes it: a sign, then at least two digits.
    int exponent = 0;
    for (const char* q = e + 2; q < end; ++q)
        exponent = exponent * 10 + (*q - '0');
    if (e[1] == '-')
        exponent = -exponent;
    while (count > 1 && digits[count - 1] == '0')
        --count;

    // The decimal point stands after digit number exponent + 1. The longest
    // text is a double's: some 330 zeros before or after its digits.
    const int pointAt = exponent + 1;
    char out[400];
    int length = 0;
    const auto put = [&](const char* from, int n) {
        std::memcpy(out + length, from, size_t(n));
        length += n;
    };
    const auto zeros = [&](int n) {
        std::memset(out + length, '0', size_t(n));
        length += n;
    };
    if (negative)
        out[length++] = '-';
    if (pointAt <= 0) {
        put("0.", 2);
        zeros(-pointAt);
        put(digits, count);
    } else if (pointAt >= count) {
        put(digits, count);
        zeros(pointAt - count);
    } else {
        put(digits, pointAt);
        out[length++] = '.';
        put(digits + pointAt, count - pointAt);
    }
    return QString::fromLatin1(out, length);
}

}  // namespace

QString CurrencyToText(Currency value)
{
    return value.toText();
}

QString SingleToText(float value)
{
    return floatingToText(value, 7);
}

QString DoubleToText(double value)
{
    return floatingToText(value, 15);
}

QString IntegerToText(int16_t value)
{
    return QString::number(value);
}

double LeadingNumber(const QString& text)
{
    qsizetype pos = 0;
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t' ||
                                 text[pos] == u'\n' || text[pos] == u'\r'))
        ++pos;
    DecimalText d;
    if (scanDecimal(text, pos, d) < 0)
        return 0.0;
    return nearest<double>(d);
}

Currency TextToCurrency(const QString& text)
{
    const DecimalText d = strictDecimal(text, "TextToCurrency");
    // A text with at most four decimals names a Currency value exactly; read it
    // exactly, so that every text Currency writes reads back to the identical
    // value even beyond the 53 bits a double holds. For all values below about
    // 2e11 this is what rounding the nearest double gives anyway.
    const std::size_t point = d.ascii.find('.');
    const std::size_t decimals = point == std::string::npos ? 0 : d.ascii.size() - point - 1;
    if (decimals <= 4) {
        __int128 count = 0;
        int scaleLeft = 4;
        bool afterPoint = false;
        for (char c : d.ascii) {
            if (c == '-')
                continue;
            if (c == '.') {
                afterPoint = true;
                continue;
            }
            count = count * 10 + (c - '0');
            if (afterPoint)
                --scaleLeft;
            if (count > (__int128{1} << 64))  // already far beyond the range
                overflow("TextToCurrency");
        }
        for (; scaleLeft > 0; --scaleLeft)
            count *= 10;
        if (d.negative)
            count = -count;
        if (count < INT64_MIN || count > INT64_MAX)
            overflow("TextToCurrency");
        return Currency::fromCount(static_cast<int64_t>(count));
    }
    return Currency::fromDouble(nearest<double>(d));  // an infinity overflows there
}

float TextToSingle(const QString& text)
{
    const float value = nearest<float>(strictDecimal(text, "TextToSingle"));
    if (std::isinf(value))
        overflow("TextToSingle");
    return value;
}

double TextToDouble(const QString& text)
{
    const double value = nearest<double>(strictDecimal(text, "TextToDouble"));
    if (std::isinf(value))
        overflow("TextToDouble");
    return value;
}

int16_t TextToInteger(const QString& text)
{
    return DoubleToInteger(nearest<double>(strictDecimal(text, "TextToInteger")));
}

int16_t DoubleToInteger(double value)
{
    const double r = RoundHalfEven(value);  // NaN stays NaN and fails below
    if (!(r >= -32768.0 && r <= 32767.0))
        overflow("DoubleToInteger");
    return static_cast<int16_t>(r);
}

float DoubleToSingle(double value)
{
    if (!std::isfinite(value))
        return static_cast<float>(value);
    const float f = static_cast<float>(value);
    if (std::isinf(f))
        overflow("DoubleToSingle");
    return f;
}
