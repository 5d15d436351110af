// Feeds arbitrary bytes, read as UTF-8 and as UTF-16, to every reader of
// number texts, and checks what must hold for any input: the readers fail
// only with a type mismatch or an overflow, what one writes the other reads
// back, and the lenient leading-number reading agrees with the strict ones.

#include "currency.h"
#include "error.h"
#include "number_text.h"

#include <QString>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

[[noreturn]] void fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "invariant broken: %s for \"%s\"\n", what, text.toUtf8().constData());
    std::abort();
}

template <typename F>
auto attempt(F f, long& number) -> std::optional<decltype(f())>
{
    number = 0;
    try {
        return f();
    } catch (const BrennockError& e) {
        number = e.number();
        return std::nullopt;
    }
}

bool sameDouble(double a, double b)
{
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b) ||
           (a == 0 && b == 0);  // -0 and 0 read alike
}

// Fifteen digits name a double closely enough that its text reads back to a
// double with the same text; only near the top of the range can the rounded
// digits lie beyond it.
bool doubleReadsBack(double x)
{
    const QString written = DoubleToText(x);
    long n;
    const auto again = attempt([&] { return TextToDouble(written); }, n);
    if (!again)
        return n == ErrorNumber::Overflow && std::fabs(x) > 1.79769313486231e308;
    return DoubleToText(*again) == written;
}

// Seven significant digits do not always tell two floats apart: near a power
// of ten several share one text (1.00000018e28 is written as 1.000000 x 10^28,
// which reads back as 9.999999442e27, written as 9.999999 x 10^27). What holds
// is that the text reads back within half a unit of its seventh digit, and
// that the float read back writes a text that reads back to that float itself.
bool singleReadsBack(float x)
{
    const QString written = SingleToText(x);
    long n;
    const auto again = attempt([&] { return TextToSingle(written); }, n);
    if (!again)
        return false;
    if (SingleToText(*again) == written)
        return true;
    const bool close = std::fabs(double(*again) - double(x)) <= 1e-6 * std::fabs(double(x));
    const auto third = attempt([&] { return TextToSingle(SingleToText(*again)); }, n);
    return close && third && *third == *again;
}

void checkText(const QString& text)
{
    const double leading = LeadingNumber(text);  // never fails

    long dn, sn, cn, in;
    const auto d = attempt([&] { return TextToDouble(text); }, dn);
    const auto s = attempt([&] { return TextToSingle(text); }, sn);
    const auto c = attempt([&] { return TextToCurrency(text); }, cn);
    const auto i = attempt([&] { return TextToInteger(text); }, in);

    for (long n : {dn, sn, cn, in})
        if (n != 0 && n != ErrorNumber::TypeMismatch && n != ErrorNumber::Overflow)
            fail("unexpected failure number", text);

    // One grammar for all strict readers.
    const bool mismatch = dn == ErrorNumber::TypeMismatch;
    if ((sn == ErrorNumber::TypeMismatch) != mismatch ||
        (cn == ErrorNumber::TypeMismatch) != mismatch ||
        (in == ErrorNumber::TypeMismatch) != mismatch)
        fail("readers disagree on the grammar", text);

    if (d) {
        if (!std::isfinite(*d))
            fail("TextToDouble gave a non-finite value", text);
        // A whole decimal is its own leading number.
        if (!sameDouble(*d, leading))
            fail("LeadingNumber differs from TextToDouble", text);
        if (!doubleReadsBack(*d))
            fail("DoubleToText does not read back", text);
    }
    if (s) {
        if (!std::isfinite(*s))
            fail("TextToSingle gave a non-finite value", text);
        if (!singleReadsBack(*s))
            fail("SingleToText does not read back", text);
    }
    if (c) {
        if (Currency::fromText(text) != *c)
            fail("Currency::fromText differs from TextToCurrency", text);
        const auto back = attempt([&] { return Currency::fromText(c->toText()); }, cn);
        if (!back || *back != *c)
            fail("Currency text does not read back", text);
    }
    if (i) {
        if (TextToInteger(IntegerToText(*i)) != *i)
            fail("Integer text does not read back", text);
    }
}

// Raw bit patterns: every Currency and every double has a text that reads back.
void checkValues(const uint8_t* data, size_t size)
{
    if (size < 8)
        return;
    int64_t count;
    std::memcpy(&count, data, 8);
    const Currency c = Currency::fromCount(count);
    long n;
    const auto back = attempt([&] { return Currency::fromText(c.toText()); }, n);
    if (!back || *back != c)
        fail("Currency text does not read back", c.toText());

    double x;
    std::memcpy(&x, data, 8);
    const QString written = DoubleToText(x);
    if (std::isfinite(x)) {
        if (!doubleReadsBack(x))
            fail("DoubleToText does not read back", written);
        attempt([&] { return TextToCurrency(written); }, n);
        if (n == ErrorNumber::TypeMismatch)
            fail("TextToCurrency cannot read DoubleToText", written);
    }
    float f;
    std::memcpy(&f, data, 4);
    if (std::isfinite(f) && !singleReadsBack(f))
        fail("SingleToText does not read back", SingleToText(f));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkText(QString::fromUtf8(reinterpret_cast<const char*>(data),
                                static_cast<qsizetype>(size)));
    std::u16string utf16(size / 2, u'\0');  // aligned copy of the bytes
    std::memcpy(utf16.data(), data, utf16.size() * 2);
    checkText(QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size())));
    checkValues(data, size);
    return 0;
}
