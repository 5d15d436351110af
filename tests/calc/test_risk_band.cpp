/*
 * Checks how a lifting index and its weight limit become one of four levels, and that the words
 * and colours of a level can be read and told apart. The first tests pass RiskBand a bare index,
 * then one calculated by CTask, then a whole task whose weights and limits decide. The later tests
 * start from a level and measure contrast and colour distance with the helpers defined here.
 * Currency counts are ten-thousandths, so a count of 10000 is 1.0.
 */
#include "calc_test_support.h"
#include "message_sink.h"
#include "risk_band.h"
#include "task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using L = RiskLevel;

// A value outside the four enumerators falls out of the switch and gives "?". There is no default
// case, so a compiler that warns about unhandled enumerators can point here when a level is added.
const char* levelName(RiskLevel level)
{
    switch (level) {
    case L::Low: return "Low";
    case L::Increased: return "Increased";
    case L::High: return "High";
    case L::OutsideRange: return "OutsideRange";
    }
    return "?";
}

// The index of a weight over a zero limit, made by the calculation itself.
Currency zeroLimitIndex(float weight)
{
    // A horizontal distance of 26 makes its multiplier 0, and with it the limit. FILI then divides
    // by 0.0000001 instead, so a weight of 20 gives 200,000,000.
    CTask t;
    t.setLC(51);
    t.setHorizonOrigin(26);
    t.setMaxWgt(weight);
    return t.FILI();
}

TEST(RiskBandTest, EdgesOfTheBands)
{
    const struct {
        int64_t count;
        RiskLevel byIndex;
    } cases[] = {
        {0, L::Low},
        {10000, L::Low},            // 1.0
        {10001, L::Increased},      // 1.0001
        {30000, L::Increased},      // 3.0
        {30001, L::High},           // 3.0001
        {999999999999, L::High},    // 99,999,999.9999: large, but no weight x 10,000,000
        {-1, L::OutsideRange},      // only a negative weight or limit gives this
    };
    for (const auto& c : cases) {
        const Currency index = C(c.count);
        EXPECT_EQ(levelName(RiskBand::forIndex(index).level()), levelName(c.byIndex)) << c.count;
        EXPECT_EQ(levelName(RiskBand::forIndex(index, false).level()), levelName(c.byIndex))
            << c.count;
        // A zero limit, given as a flag or as the limit itself, overrides the index: 1.0 is Low by
        // index but OutsideRange here. A negative limit does the same.
        EXPECT_EQ(levelName(RiskBand::forIndex(index, true).level()), "OutsideRange") << c.count;
        EXPECT_EQ(levelName(RiskBand::forIndex(index, Currency()).level()), "OutsideRange")
            << c.count;
        EXPECT_EQ(levelName(RiskBand::forIndex(index, C(-1)).level()), "OutsideRange") << c.count;
        if (c.count >= 0) {
            // C(1) is 0.0001, the smallest positive limit. It is enough to leave the decision to
            // the index.
            EXPECT_EQ(levelName(RiskBand::forIndex(index, C(1)).level()), levelName(c.byIndex))
                << c.count;
        }
    }
}

// From the index alone: a zero-limit index is recognised by its value for
// every weight from 0.01 up; its neighbours, and round values that a real
// limit gives, are not.
TEST(RiskBandTest, ZeroLimitIndexFromTheIndexAlone)
{
    // The recorder is declared before the scope that points to it, so it is destroyed after it.
    RecordingMessageSink sink;
    ScopedMessageSink scope(&sink);
    // 92233720 is the largest float whose index still fits in a Currency; the next float,
    // 92233728, overflows.
    for (float w : {0.01f, 0.02f, 0.1f, 0.5f, 1.0f, 20.0f, 33.3f, 51.0f, 1234.5f, 92233720.0f}) {
        const Currency index = zeroLimitIndex(w);
        EXPECT_TRUE(IsZeroLimitIndex(index)) << w;
        EXPECT_EQ(levelName(RiskBand::forIndex(index).level()), "OutsideRange") << w;
        // Floats just above 0.01 are about 93 counts apart once multiplied, and larger ones are
        // further apart, so a count one off cannot belong to another weight.
        EXPECT_FALSE(IsZeroLimitIndex(C(index.count() + 1))) << w;
        EXPECT_FALSE(IsZeroLimitIndex(C(index.count() - 1))) << w;
    }
    // 0.02 lb over 0.0000001 is 199999.9955; a load of 20 over a limit of
    // 0.0001 is 200000 exactly.
    EXPECT_EQ(zeroLimitIndex(0.02f).count(), 1999999955);
    EXPECT_FALSE(IsZeroLimitIndex(C(2000000000)));
    // Below 0.01 lb the index alone cannot tell.
    EXPECT_FALSE(IsZeroLimitIndex(zeroLimitIndex(0.005f)));
    // An empty load over a real limit also gives 0, so 0 says nothing about the limit.
    EXPECT_FALSE(IsZeroLimitIndex(Currency()));
    EXPECT_FALSE(IsZeroLimitIndex(Currency::max()));
    EXPECT_TRUE(sink.messages.empty());
}

TEST(RiskBandTest, FromTheTask)
{
    RecordingMessageSink sink;
    ScopedMessageSink scope(&sink);
    // The worked destination-control task: FM 0.88 (3 lifts/min, an hour).
    CTask t;
    // At the origin the limit is 51 x 0.91 = 46.41; at the destination it is 51 x 0.4 x 0.85 x
    // 0.91 x 0.712 = 11.2349. Destination control therefore moves 30 lb from 0.6464 to 2.6703.
    t.setLC(51);
    t.setHorizonOrigin(10);
    t.setHorizonDest(25);
    t.setVertOrigin(30);
    t.setVertDest(50);
    t.setAngleDest(90);
    t.setCoupling(QStringLiteral("Good"));
    t.setMaxWgt(30);
    t.setAvgWgt(20);
    t.setFrequency(Currency::fromInteger(3));
    t.setDuration(1);

    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(CTask&);
        RiskLevel stli, fili;
    } cases[] = {
        {"no control: STLI 0.4897, FILI 0.6464", [](CTask&) {}, L::Low, L::Low},
        {"control: STLI 2.0229, FILI 2.6703", [](CTask& t) { t.setDestControl(true); },
         L::Increased, L::Increased},
        {"control, heavier: STLI 4.0458, FILI 5.3406",
         [](CTask& t) {
             t.setDestControl(true);
             t.setAvgWgt(40);
             t.setMaxWgt(60);
         },
         L::High, L::High},
        {"far reach: both limits 0", [](CTask& t) { t.setHorizonOrigin(26); }, L::OutsideRange,
         L::OutsideRange},
        // FM 0 beyond 15 lifts/min: only the STLI loses its limit.
        {"16 lifts/min", [](CTask& t) { t.setFrequency(Currency::fromInteger(16)); },
         L::OutsideRange, L::Low},
        // A weight of 0 over a zero limit is an index of 0: the limit decides.
        {"far reach, no load",
         [](CTask& t) {
             t.setHorizonOrigin(26);
             t.setAvgWgt(0);
             t.setMaxWgt(0);
         },
         L::OutsideRange, L::OutsideRange},
    };
    for (const auto& c : cases) {
        // Each case changes its own copy, so one case's settings do not reach the next.
        CTask task = t;
        c.change(task);
        EXPECT_EQ(levelName(RiskBand::forSTLI(task).level()), levelName(c.stli)) << c.what;
        EXPECT_EQ(levelName(RiskBand::forFILI(task).level()), levelName(c.fili)) << c.what;
    }
    EXPECT_TRUE(sink.messages.empty());
}

// WCAG relative luminance and contrast ratio.
double luminance(Rgb c)
{
    // Undoes the sRGB curve, which is linear near black: a channel of 10 takes the division, 11
    // the power.
    auto channel = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// The order of the colours does not matter. Black and white give 1.05 / 0.05 = 21, two equal
// colours give 1.
double contrast(Rgb a, Rgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The tests below loop over this list, so a new level is checked for contrast and colour only once
// it is added here.
const std::array<RiskLevel, 4> Levels = {L::Low, L::Increased, L::High, L::OutsideRange};

TEST(RiskBandTest, WordsAndTextReadOnTheirBackground)
{
    const Rgb white{255, 255, 255};
    for (RiskLevel level : Levels) {
        const RiskBand band = RiskBand::of(level);
        EXPECT_FALSE(band.name().isEmpty()) << levelName(level);
        EXPECT_FALSE(band.guidance().isEmpty()) << levelName(level);
        // 4.5 is the usual WCAG minimum for body text; 3.0 is the one for graphics such as the
        // outline.
        EXPECT_GE(contrast(band.text(), band.background()), 4.5) << levelName(level);
        EXPECT_GE(contrast(band.text(), white), 4.5) << levelName(level);
        // The marker's outline in text() stands out from a light window.
        EXPECT_GE(contrast(band.text(), Rgb{0xEF, 0xEF, 0xEF}), 3.0) << levelName(level);
    }
    EXPECT_EQ(RiskBand::of(L::OutsideRange).name(), "Outside the equation's range");
    EXPECT_EQ(RiskBand::of(L::High).guidance(),
              "Redesign first: many workers are at increased risk.");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The name keeps leading zeros and uses lower-case digits.
    EXPECT_EQ((Rgb{0x00, 0x9E, 0x73}.name()), "#009e73");
    EXPECT_EQ((Rgb{0x00, 0x9E, 0x73}.value()), 0x009E73u);
}

// The colours, as seen with each kind of dichromacy (Machado, Oliveira and
// Fernandes 2009, full severity, on linear RGB), stay apart in CIELAB.
TEST(RiskBandTest, ColoursStayApartForColourBlindSight)
{
    using Matrix = std::array<std::array<double, 3>, 3>;
    const struct {
        const char* sight;
        // A row gives one output channel from linear red, green and blue. Rows sum to about 1, so
        // white and greys stay as they are.
        Matrix m;
    } sights[] = {
        {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        {"protanopia",
         {{{0.152286, 1.052583, -0.204868},
           {0.114503, 0.786281, 0.099216},
           {-0.003882, -0.048116, 1.051998}}}},
        {"deuteranopia",
         {{{0.367322, 0.860646, -0.227968},
           {0.280085, 0.672501, 0.047413},
           {-0.011820, 0.042940, 0.968881}}}},
        {"tritanopia",
         {{{1.255528, -0.076749, -0.178779},
           {-0.078411, 0.930809, 0.147602},
           {0.004733, 0.691367, 0.303900}}}},
    };
    auto linear = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    auto lab = [&](Rgb c, const Matrix& m) {
        const std::array<double, 3> in = {linear(c.r), linear(c.g), linear(c.b)};
        std::array<double, 3> rgb{};
        // The matrices can leave the displayable range: pure blue gives a red of -0.204868 for
        // protanopia, pure green 1.052583.
        for (int i = 0; i < 3; ++i)
            rgb[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
        // Dividing by the white point brings white to about 1 in x, y and z, hence to lightness
        // 100 with a and b near 0.
        const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
        const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
        const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
        // The straight piece avoids the cube root's steep slope near black. Both pieces give
        // 24/116 where they meet.
        auto f = [](double t) {
            return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
        };
        return std::array<double, 3>{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
    };
    for (const auto& s : sights) {
        for (std::size_t i = 0; i < Levels.size(); ++i) {
            // Starting at i + 1 takes each pair once and never compares a level with itself: six
            // pairs for each kind of sight.
            for (std::size_t j = i + 1; j < Levels.size(); ++j) {
                const auto a = lab(RiskBand::of(Levels[i]).colour(), s.m);
                const auto b = lab(RiskBand::of(Levels[j]).colour(), s.m);
                const double deltaE = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
                EXPECT_GE(deltaE, 25.0) << s.sight << ": " << levelName(Levels[i]) << " and "
                                        << levelName(Levels[j]);
            }
        }
    }
}

}  // namespace
