/*
 * Pins down how numbers become text and text becomes numbers, down to the last digit and the exact
 * error number. Writing gives plain decimals without an exponent; reading comes in a strict form
 * that fails on anything but a whole decimal, and a lenient one, LeadingNumber, that takes what it
 * can from the start. Narrowing from double to the smaller types is checked for rounding and
 * overflow. Failures are observed through failureNumber, where 0 stands for a call that succeeded.
 * The last test repeats a sample of these under a German locale.
 */
#include "calc_test_support.h"
#include "error.h"
#include "number_text.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Decodes UTF-8, which the full-width digits below need, and accepts the std::string values built
// from long runs of zeros.
QString L(const std::string& s)
{
    return QString::fromStdString(s);
}

constexpr float FloatInf = std::numeric_limits<float>::infinity();
constexpr double DoubleInf = std::numeric_limits<double>::infinity();

TEST(SingleToText, SevenSignificantDigitsPlainDecimal)
{
    // Rounding is to seven significant digits, with zeros filling the places up to the decimal
    // point: 123456789 becomes 1234568 followed by two zeros. Negative zero loses its sign.
    const struct {
        float value;
        const char* text;
    } cases[] = {{20.0f, "20"},
                 {0.1f, "0.1"},
                 {0.85f, "0.85"},  // 0.85000002 as stored
                 {1.5f, "1.5"},
                 {-2.5f, "-2.5"},
                 {1.0f / 3.0f, "0.3333333"},
                 {123456789.0f, "123456800"},
                 {1e10f, "10000000000"},
                 {1e-10f, "0.0000000001"},
                 {0.0f, "0"},
                 {-0.0f, "0"},
                 {std::numeric_limits<float>::max(), "340282300000000000000000000000000000000"},
                 {std::numeric_limits<float>::quiet_NaN(), "NaN"},
                 {FloatInf, "Infinity"},
                 {-FloatInf, "-Infinity"}};
    for (const auto& c : cases)
        EXPECT_EQ(SingleToText(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(DoubleToText, FifteenSignificantDigitsPlainDecimal)
{
    // At fifteen digits the stored 0.30000000000000004 of 0.1 + 0.2 shrinks to 0.3. The smallest
    // positive double, 5e-324, is really about 4.94065645841247e-324, hence those digits after 323
    // zeros.
    const struct {
        double value;
        std::string text;
    } cases[] = {{0.1 + 0.2, "0.3"},
                 {1.0 / 3.0, "0.333333333333333"},
                 {2.0 / 3.0, "0.666666666666667"},
                 {123456789012345678.0, "123456789012346000"},
                 {1e20, "100000000000000000000"},
                 {1e-10, "0.0000000001"},
                 {-1e-10, "-0.0000000001"},
                 {10998.0, "10998"},
                 {0.45000000000000007, "0.45"},
                 {-0.0, "0"},
                 {1e300, "1" + std::string(300, '0')},
                 {5e-324, "0." + std::string(323, '0') + "494065645841247"},
                 {std::numeric_limits<double>::quiet_NaN(), "NaN"},
                 {-DoubleInf, "-Infinity"}};
    for (const auto& c : cases)
        EXPECT_EQ(DoubleToText(c.value), L(c.text)) << c.text;
}

TEST(DoubleToText, TextToCurrencyReadsItBack)
{
    for (double v : {0.1 + 0.2, 1.0 / 3.0, 10998.0, -0.45, 123456.789012345, 1e-10}) {
        const QString text = DoubleToText(v);
        // The comparison goes through the text and not back to v, because fifteen digits may not
        // restore the same double: 0.1 + 0.2 is written as 0.3, which is a different value.
        EXPECT_EQ(TextToCurrency(text), Currency::fromDouble(TextToDouble(text))) << v;
        // On a complete decimal the strict and the lenient reader must agree exactly.
        EXPECT_EQ(TextToDouble(text), LeadingNumber(text)) << v;
    }
}

TEST(IntegerToText, DigitsAndSign)
{
    EXPECT_EQ(IntegerToText(0), QStringLiteral("0"));
    EXPECT_EQ(IntegerToText(30), QStringLiteral("30"));
    // The lowest 16-bit value has no positive counterpart in that type, so its digits cannot come
    // from negating it as an int16_t.
    EXPECT_EQ(IntegerToText(-32768), QStringLiteral("-32768"));
    EXPECT_EQ(IntegerToText(32767), QStringLiteral("32767"));
}

TEST(LeadingNumber, ReadsTheLeadingDecimalAndNeverFails)
{
    // Leading white space is skipped, then a sign, digits and one point are taken until a
    // character does not fit; no digits at all gives 0. So "1.2.3" stops at the second point,
    // "1e5" at the e, and "- 5" at the blank after the sign. Values too large become infinity here
    // instead of an error.
    const struct {
        std::string text;
        double value;
    } cases[] = {{"", 0},
                 {"abc", 0},
                 {"  12abc", 12},
                 {"1.2.3", 1.2},
                 {"\t\r\n 3.5", 3.5},
                 {"-2.5kg", -2.5},
                 {"+4", 4},
                 {".5", 0.5},
                 {"5.", 5},
                 {".", 0},
                 {"-", 0},
                 {"- 5", 0},
                 {"1e5", 1},
                 {"1,5", 1},
                 {"12 34", 12},
                 {"0x1A", 0},
                 {"\xef\xbc\x91\xef\xbc\x92", 0},  // full-width digits are not digits here
                 {"0." + std::string(400, '0') + "1", 0},
                 {"1" + std::string(400, '0'), DoubleInf},
                 {"-1" + std::string(400, '0'), -DoubleInf},
                 {"0.30000000000000004", 0.30000000000000004}};
    for (const auto& c : cases)
        EXPECT_EQ(LeadingNumber(L(c.text)), c.value) << c.text;
}

TEST(TextToNumber, WholeTextAsADecimal)
{
    EXPECT_EQ(TextToDouble(QStringLiteral("0.1")), 0.1);
    EXPECT_EQ(TextToDouble(QStringLiteral("-12.5")), -12.5);
    EXPECT_EQ(TextToDouble(QStringLiteral("+7")), 7.0);
    // A value too small for a double becomes 0 and is not a failure, unlike one that is too large.
    EXPECT_EQ(TextToDouble(L("0." + std::string(400, '0') + "1")), 0.0);
    EXPECT_EQ(TextToSingle(QStringLiteral("0.1")), 0.1f);
    EXPECT_EQ(TextToSingle(QStringLiteral("1.5")), 1.5f);
    EXPECT_EQ(TextToSingle(QStringLiteral("340282346638528859811704183484516925440")),
              std::numeric_limits<float>::max());
    // Just above the halfway point between 1 and the next float: read as a
    // double first it would land on the halfway point and round down to 1.
    EXPECT_EQ(TextToSingle(QStringLiteral("1.0000000596046447753906250000001")),
              std::nextafter(1.0f, 2.0f));
}

TEST(TextToNumber, IntegerRoundsHalfToEven)
{
    // The number is rounded first and checked against the 16-bit range afterwards: -32768.5 goes
    // to the even -32768 and fits, while 32767.5, among the failures below, goes to 32768 and does
    // not.
    const struct {
        const char* text;
        int16_t value;
    } cases[] = {{"0", 0},         {"2.5", 2},       {"3.5", 4},          {"-2.5", -2},
                 {"-0.5", 0},      {"0.5000001", 1}, {"32767", 32767},    {"32767.4", 32767},
                 {"-32768", -32768}, {"-32768.5", -32768}, {"30", 30}};
    for (const auto& c : cases)
        EXPECT_EQ(TextToInteger(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(TextToNumber, Failures)
{
    const struct {
        std::string text;
        // Expected error number for each of the three readers, 0 where the text is acceptable to
        // that reader. 340282356779733661637539395458142568448 lies exactly halfway between the
        // largest float and 2^128, so it overflows a float yet is an ordinary double. A leading
        // blank, which LeadingNumber skips, is a mismatch here.
        long single, dbl, integer;
    } cases[] = {
        {"", ErrorNumber::TypeMismatch, ErrorNumber::TypeMismatch, ErrorNumber::TypeMismatch},
        {"abc", ErrorNumber::TypeMismatch, ErrorNumber::TypeMismatch, ErrorNumber::TypeMismatch},
        {"1.2.3", ErrorNumber::TypeMismatch, ErrorNumber::TypeMismatch,
         ErrorNumber::TypeMismatch},
        {"-", ErrorNumber::TypeMismatch, ErrorNumber::TypeMismatch, ErrorNumber::TypeMismatch},
        {"1e2", ErrorNumber::TypeMismatch, ErrorNumber::TypeMismatch, ErrorNumber::TypeMismatch},
        {" 1", ErrorNumber::TypeMismatch, ErrorNumber::TypeMismatch, ErrorNumber::TypeMismatch},
        {"1,5", ErrorNumber::TypeMismatch, ErrorNumber::TypeMismatch, ErrorNumber::TypeMismatch},
        {"32767.5", 0, 0, ErrorNumber::Overflow},
        {"-32769", 0, 0, ErrorNumber::Overflow},
        {"340282356779733661637539395458142568448", ErrorNumber::Overflow, 0,
         ErrorNumber::Overflow},
        {"1" + std::string(400, '0'), ErrorNumber::Overflow, ErrorNumber::Overflow,
         ErrorNumber::Overflow},
    };
    for (const auto& c : cases) {
        const QString t = L(c.text);
        EXPECT_EQ(failureNumber([&] { TextToSingle(t); }), c.single) << c.text;
        EXPECT_EQ(failureNumber([&] { TextToDouble(t); }), c.dbl) << c.text;
        EXPECT_EQ(failureNumber([&] { TextToInteger(t); }), c.integer) << c.text;
    }
}

TEST(DoubleToNumber, IntegerAndSingle)
{
    EXPECT_EQ(DoubleToInteger(1.5), 2);
    EXPECT_EQ(DoubleToInteger(0.5), 0);
    EXPECT_EQ(DoubleToInteger(-1.5), -2);
    EXPECT_EQ(DoubleToInteger(32767.49), 32767);
    // NaN and the infinities have no integer counterpart and count as overflow. -32768.51 is just
    // past the tie and rounds to -32769, one below the range.
    for (double v : {std::nan(""), DoubleInf, -DoubleInf, 32767.5, -32768.51, 1e10})
        EXPECT_EQ(failureNumber([&] { DoubleToInteger(v); }), ErrorNumber::Overflow) << v;

    EXPECT_EQ(DoubleToSingle(0.1), 0.1f);
    // NaN compares unequal even to itself, so isnan is needed. Unlike the integer conversion, this
    // one passes NaN and infinities through; only a finite value beyond the float range, such as
    // 1e39, overflows.
    EXPECT_TRUE(std::isnan(DoubleToSingle(std::nan(""))));
    EXPECT_EQ(DoubleToSingle(-DoubleInf), -FloatInf);
    EXPECT_EQ(failureNumber([] { DoubleToSingle(1e39); }), ErrorNumber::Overflow);
    EXPECT_EQ(failureNumber([] { DoubleToSingle(-1e39); }), ErrorNumber::Overflow);
}

// A German user writes 1,5; the texts of this program keep the full stop all
// the same, because the job grid reads them back with a full-stop parse.
TEST(NumberText, FullStopWhateverTheLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Copied into a string at once, since the next setlocale call may overwrite the buffer the
    // returned pointer refers to.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // A null result means the system lacks this locale and leaves the C locale unchanged; the
    // checks then run under the German Qt default alone.
    const bool haveGermanC = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;

    EXPECT_EQ(SingleToText(1.5f), QStringLiteral("1.5"));
    EXPECT_EQ(DoubleToText(1234567.25), QStringLiteral("1234567.25"));
    // The count is in ten-thousandths, so 12345678 stands for 1234.5678.
    EXPECT_EQ(Currency::fromCount(12345678).toText(), QStringLiteral("1234.5678"));
    EXPECT_EQ(TextToDouble(QStringLiteral("1.5")), 1.5);
    EXPECT_EQ(TextToSingle(QStringLiteral("0.25")), 0.25f);
    EXPECT_EQ(TextToCurrency(QStringLiteral("0.94")).count(), 9400);
    // The comma simply ends the number for the lenient reader, giving 1, while the strict reader
    // below rejects the same text.
    EXPECT_EQ(LeadingNumber(QStringLiteral("1,5")), 1.0);
    EXPECT_EQ(failureNumber([] { TextToDouble(QStringLiteral("1,5")); }),
              ErrorNumber::TypeMismatch);

    // Both locales are process-wide and would leak into later tests. The checks above are EXPECT
    // and not ASSERT, so a failed comparison still reaches this restoration.
    std::setlocale(LC_ALL, previousC.c_str());
    QLocale::setDefault(previous);
    // Noted in the test report without failing, so a run that lacked the C locale can be told
    // apart.
    RecordProperty("c_locale_de_DE", haveGermanC ? "yes" : "not installed");
}

}  // namespace
