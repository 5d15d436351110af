/*
 * Checks the arithmetic of Currency, a signed 64-bit count of ten-thousandths: conversion from
 * numbers and text, products, sums, comparison and printing, up to both ends of its range. Tables
 * of cases feed parameterised tests that mostly compare counts rather than doubles, so a result
 * one ten-thousandth off shows. Where no count can hold a result, or a text is no number,
 * failureNumber turns the exception into a number to compare. The tests share no state and may run
 * in any order.
 */
#include "calc_test_support.h"
#include "currency.h"
#include "error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct FromDoubleCase {
    double x;
    int64_t count;
};

// Runs once for each row of the table below; a new rounding case needs only a new row.
class CurrencyFromDouble : public ::testing::TestWithParam<FromDoubleCase> {};

TEST_P(CurrencyFromDouble, RoundsTheBinaryProductHalfToEven)
{
    EXPECT_EQ(Currency::fromDouble(GetParam().x).count(), GetParam().count);
}

// The row for INT64_MIN relies on the product being rounded as a double. Doubles of that size lie
// 0.125 apart, so the value is held as -922337203685477.625; times 10000 that is 442 below
// INT64_MIN, and the nearest double is INT64_MIN itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrencyFromDouble,
    ::testing::Values(FromDoubleCase{0.87625, 8762},  // 8762.5 exactly: to the even count
                      FromDoubleCase{1.23456, 12346}, FromDoubleCase{10.0 / 11, 9091},
                      FromDoubleCase{0.2, 2000}, FromDoubleCase{0.00005, 0},  // 0.5: even 0
                      // the double nearest 0.00015, times 10000, lies just below 1.5
                      FromDoubleCase{0.00015, 1}, FromDoubleCase{0.00025, 2},
                      FromDoubleCase{-0.87625, -8762}, FromDoubleCase{-0.00015, -1},
                      FromDoubleCase{-0.00004, 0}, FromDoubleCase{0.0, 0},
                      FromDoubleCase{-0.0, 0}, FromDoubleCase{0.82 + 1.8 / 32, 8762},
                      FromDoubleCase{300000000.0, 3000000000000},
                      FromDoubleCase{-922337203685477.5808, INT64_MIN},
                      FromDoubleCase{100000000000.0, 1000000000000000}));

TEST(Currency, FromFloatWidensTheStoredValue)
{
    // Widened to double, 0.85f times 10000 is about 8500.0002, so the float's own error vanishes
    // in the rounding to a whole count.
    EXPECT_EQ(Currency::fromSingle(0.85f).count(), 8500);  // 0.85000002 as a float
    EXPECT_EQ(Currency::fromSingle(0.88f).count(), 8800);
}

TEST(Currency, FromDoubleOverflows)
{
    // The range is lopsided: 922337203685477.5808 comes to 2^63, one more than the largest count,
    // though its negative fits. -922337203685477.7 is held as -922337203685477.75, whose count
    // lies below INT64_MIN even after rounding. NaN has no count at all and raises the same error.
    for (double x : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 922337203685477.5808, 1e30, -1e30,
                     -922337203685477.7}) {
        EXPECT_EQ(failureNumber([&] { Currency::fromDouble(x); }), ErrorNumber::Overflow) << x;
    }
}

TEST(Currency, FromIntegerIsExact)
{
    EXPECT_EQ(Currency::fromInteger(51).count(), 510000);
    // The lowest int16_t; times 10000 it would not fit 16 bits, so the scaling needs a wider type.
    EXPECT_EQ(Currency::fromInteger(-32768).count(), -327680000);
}

// Operands and result are all counts, so the expected product is a * b / 10000, rounded half to
// even.
struct ProductCase {
    int64_t a, b, product;
};

class CurrencyProduct : public ::testing::TestWithParam<ProductCase> {};

TEST_P(CurrencyProduct, RoundsTheExactProductBothWaysRound)
{
    const auto& p = GetParam();
    // Both orders are tried because the rounding must not depend on which operand comes first.
    EXPECT_EQ((C(p.a) * C(p.b)).count(), p.product);
    EXPECT_EQ((C(p.b) * C(p.a)).count(), p.product);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrencyProduct,
    ::testing::Values(ProductCase{510000, 9091, 463641},        // 51 x 0.9091
                      ProductCase{394485, 9040, 356614},        // 35.661444
                      ProductCase{356614, 9500, 338783},        // 33.87833
                      ProductCase{5000, 1, 0},                  // 0.00005: even 0
                      ProductCase{15000, 1, 2},                 // 0.00015: even 0.0002
                      ProductCase{-15000, 1, -2}, ProductCase{-5000, 1, 0},
                      ProductCase{-5000, -3, 2},                // 0.00015 again
                      ProductCase{-25001, 1, -3},               // beyond the half
                      ProductCase{0, INT64_MAX, 0},
                      ProductCase{INT64_MAX, 10000, INT64_MAX},  // x 1, with a 128-bit inside
                      ProductCase{INT64_MIN, 10000, INT64_MIN},
                      ProductCase{INT64_MIN, -5000, 4611686018427387904}));

TEST(Currency, ProductOverflowsBothWaysRound)
{
    // Currency::min() times C(-10000), that is times -1, gives 2^63, one past the largest count.
    // The other rows go beyond it by more.
    const Currency cases[][2] = {{Currency::max(), C(10001)},
                                 {Currency::min(), C(-10000)},
                                 {Currency::max(), Currency::max()},
                                 {C(3037000500LL * 10000), C(3037000500LL * 10000)}};
    for (const auto& c : cases) {
        EXPECT_EQ(failureNumber([&] { c[0] * c[1]; }), ErrorNumber::Overflow);
        EXPECT_EQ(failureNumber([&] { c[1] * c[0]; }), ErrorNumber::Overflow);
    }
}

TEST(Currency, IntegerTimesCurrencyBothWaysRound)
{
    EXPECT_EQ((int16_t{51} * C(9091)).count(), 463641);
    EXPECT_EQ((C(9091) * int16_t{51}).count(), 463641);
    // An int16_t factor multiplies the count directly, with nothing to round. Negating the maximum
    // fits; negating the minimum, further down, does not.
    EXPECT_EQ((int16_t{-1} * Currency::max()).count(), -INT64_MAX);
    for (int16_t n : {int16_t{2}, int16_t{-2}, int16_t{32767}}) {
        EXPECT_EQ(failureNumber([&] { n * Currency::max(); }), ErrorNumber::Overflow) << n;
        EXPECT_EQ(failureNumber([&] { Currency::max() * n; }), ErrorNumber::Overflow) << n;
    }
    EXPECT_EQ(failureNumber([&] { int16_t{-1} * Currency::min(); }), ErrorNumber::Overflow);
    EXPECT_EQ(failureNumber([&] { Currency::min() * int16_t{-1}; }), ErrorNumber::Overflow);
}

TEST(Currency, SumIsExactAndChecked)
{
    EXPECT_EQ((C(1) + C(2)).count(), 3);
    // The two limits differ by one in size, so their sum is -1 and must not be taken for an
    // overflow.
    EXPECT_EQ((Currency::max() + Currency::min()).count(), -1);
    EXPECT_EQ((Currency::min() + Currency::max()).count(), -1);
    EXPECT_EQ(failureNumber([] { Currency::max() + C(1); }), ErrorNumber::Overflow);
    EXPECT_EQ(failureNumber([] { C(1) + Currency::max(); }), ErrorNumber::Overflow);
    EXPECT_EQ(failureNumber([] { Currency::min() + C(-1); }), ErrorNumber::Overflow);
    EXPECT_EQ(failureNumber([] { C(-1) + Currency::min(); }), ErrorNumber::Overflow);
}

TEST(Currency, ToDouble)
{
    EXPECT_EQ(C(8762).toDouble(), 0.8762);
    EXPECT_EQ(C(-2500).toDouble(), -0.25);
    // The comparison is exact because both sides round to the same double, 922337203685477.625.
    // The last digits are lost there, and fromDouble would refuse this value as too large.
    EXPECT_EQ(Currency::max().toDouble(), 922337203685477.5807);
    EXPECT_EQ(Currency::min().toDouble(), -922337203685477.5808);
}

TEST(Currency, ComparesByCount)
{
    EXPECT_LT(C(-1), C(0));
    EXPECT_GT(C(9400), C(9399));
    // A default-constructed Currency is zero.
    EXPECT_EQ(C(0), Currency());
    EXPECT_TRUE(Currency().isZero());
    EXPECT_FALSE(C(-1).isZero());
}

struct TextCase {
    int64_t count;
    const char* text;
};

// Checks the printed form and the way back together: trailing zeros and a bare point are dropped,
// a leading zero is kept.
class CurrencyText : public ::testing::TestWithParam<TextCase> {};

TEST_P(CurrencyText, WritesAndReadsBack)
{
    const Currency c = C(GetParam().count);
    EXPECT_EQ(c.toText(), QString::fromLatin1(GetParam().text));
    // Reads the text just written, so even the limits must survive without passing through a
    // double.
    EXPECT_EQ(Currency::fromText(c.toText()).count(), c.count());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrencyText,
    ::testing::Values(TextCase{0, "0"}, TextCase{20000, "2"}, TextCase{1, "0.0001"},
                      TextCase{9400, "0.94"}, TextCase{15000, "1.5"}, TextCase{9091, "0.9091"},
                      TextCase{163808, "16.3808"}, TextCase{3000000000000, "300000000"},
                      TextCase{-2500, "-0.25"}, TextCase{-1, "-0.0001"},
                      TextCase{1000, "0.1"},
                      // beyond 2^53 a double cannot hold these, yet they read back
                      TextCase{INT64_MAX, "922337203685477.5807"},
                      TextCase{INT64_MIN, "-922337203685477.5808"}));

struct BadTextCase {
    const char* text;
    long number;
};

// Malformed text gives TypeMismatch, a well-formed number out of range gives Overflow; the two
// must stay distinct.
class CurrencyBadText : public ::testing::TestWithParam<BadTextCase> {};

TEST_P(CurrencyBadText, FailsInsteadOfAWrongValue)
{
    // Decoded as UTF-8 so that the two bytes of the Arabic-Indic digit become one character, which
    // is a digit to Unicode but not accepted here.
    const QString text = QString::fromUtf8(GetParam().text);
    EXPECT_EQ(failureNumber([&] { Currency::fromText(text); }), GetParam().number)
        << GetParam().text;
}

// Several of these, such as 1e5, 0x10, inf and a leading space, would pass the C library's strtod,
// so the parser has to be stricter.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrencyBadText,
    ::testing::Values(BadTextCase{"", ErrorNumber::TypeMismatch},
                      BadTextCase{"abc", ErrorNumber::TypeMismatch},
                      BadTextCase{"1.2.3", ErrorNumber::TypeMismatch},
                      BadTextCase{"-", ErrorNumber::TypeMismatch},
                      BadTextCase{"+", ErrorNumber::TypeMismatch},
                      BadTextCase{".", ErrorNumber::TypeMismatch},
                      BadTextCase{"1e5", ErrorNumber::TypeMismatch},
                      BadTextCase{" 1", ErrorNumber::TypeMismatch},
                      BadTextCase{"1 ", ErrorNumber::TypeMismatch},
                      BadTextCase{"1,5", ErrorNumber::TypeMismatch},
                      BadTextCase{"--1", ErrorNumber::TypeMismatch},
                      BadTextCase{"0x10", ErrorNumber::TypeMismatch},
                      BadTextCase{"inf", ErrorNumber::TypeMismatch},
                      BadTextCase{"NaN", ErrorNumber::TypeMismatch},
                      BadTextCase{"\xd9\xa1", ErrorNumber::TypeMismatch},  // Arabic-Indic one
                      BadTextCase{"922337203685477.5808", ErrorNumber::Overflow},
                      BadTextCase{"1000000000000000", ErrorNumber::Overflow},
                      BadTextCase{"-1000000000000000", ErrorNumber::Overflow}));

TEST(Currency, FromTextAcceptsTheDecimalForms)
{
    // Signs, leading zeros and a missing digit on one side of the point are accepted. Digits past
    // the fourth decimal round as fromDouble does, so "0.00015" gives 1, not the 2 of an exact
    // tie. The last row shows that a long tail of decimals is no error.
    const struct {
        const char* text;
        int64_t count;
    } cases[] = {{"0.94", 9400}, {"+2", 20000}, {"-0", 0}, {".5", 5000}, {"5.", 50000},
                 {"0.87625", 8762}, {"0.00005", 0}, {"0.00015", 1},
                 {"1.2345", 12345}, {"-1.2345", -12345}, {"0.00025", 2}, {"007", 70000},
                 {"0.000000000000000000000000000000000000000000000000000000000000000000000001",
                  0}};
    for (const auto& c : cases)
        EXPECT_EQ(Currency::fromText(QString::fromLatin1(c.text)).count(), c.count) << c.text;
}

}  // namespace
