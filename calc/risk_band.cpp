#include "risk_band.h"

#include "task.h"

#include <cmath>

namespace {

constexpr Currency One = Currency::fromInteger(1);
constexpr Currency Three = Currency::fromInteger(3);
// Just below the zero-limit index of a weight of 0.01 (99999.9978, the float
// 0.01 being a little less).
constexpr Currency LeastZeroLimitIndex = Currency::fromCount(99999LL * Currency::Scale);

struct BandData {
    const char* name;
    const char* key;
    const char* guidance;
    Rgb colour;
    Rgb background;  // colour at 25 % over white
    Rgb text;        // colour at 45 % of its strength
};

// Bluish green and orange are from the Okabe-Ito palette; its vermillion is
// darkened so that it stays apart from the orange for deuteranopes, and the
// out-of-range band is a neutral dark grey, the colour of "not judged".
const BandData Bands[] = {
    {"Low", "Low", "Little risk for most healthy workers: keep the task as it is.",
     {0x00, 0x9E, 0x73}, {0xBF, 0xE7, 0xDC}, {0x00, 0x47, 0x34}},
    {"Increased", "Increased", "Increased risk for some workers: improve the task.",
     {0xE6, 0x9F, 0x00}, {0xF9, 0xE7, 0xBF}, {0x68, 0x48, 0x00}},
    {"High", "High", "Redesign first: many workers are at increased risk.",
     {0xB8, 0x42, 0x0F}, {0xED, 0xD0, 0xC3}, {0x53, 0x1E, 0x07}},
    {"Outside the equation's range", "OutsideRange",
     "A factor lies beyond the equation's range (weight limit 0): change the task before "
     "judging its risk.",
     {0x33, 0x33, 0x33}, {0xCC, 0xCC, 0xCC}, {0x17, 0x17, 0x17}},
};

const BandData& data(RiskLevel level)
{
    return Bands[static_cast<int>(level)];
}

// The same expression as the calculation's substitute for a zero limit.
Currency zeroLimitIndex(float weight)
{
    return Currency::fromDouble(static_cast<double>(weight) / 0.0000001);
}

}  // namespace

QString Rgb::name() const
{
    return QStringLiteral("#%1").arg(value(), 6, 16, QLatin1Char('0'));
}

bool IsZeroLimitIndex(Currency index)
{
    if (index < LeastZeroLimitIndex)
        return false;
    // The weight is the float nearest index / 10,000,000; its neighbours are
    // tried too in case that division lands on the other side of a half.
    const float weight = static_cast<float>(index.toDouble() * 0.0000001);
    if (!std::isfinite(weight))
        return false;
    for (float w : {weight, std::nextafter(weight, 0.0f), std::nextafter(weight, HUGE_VALF)}) {
        try {
            if (zeroLimitIndex(w) == index)
                return true;
        } catch (const std::exception&) {
            // beyond the Currency range: not this weight
        }
    }
    return false;
}

RiskBand RiskBand::forIndex(Currency index, bool fromZeroLimit)
{
    if (fromZeroLimit || index < Currency())
        return RiskBand(RiskLevel::OutsideRange);
    if (index <= One)
        return RiskBand(RiskLevel::Low);
    if (index <= Three)
        return RiskBand(RiskLevel::Increased);
    return RiskBand(RiskLevel::High);
}

RiskBand RiskBand::forIndex(Currency index, Currency limit)
{
    return forIndex(index, limit <= Currency());
}

RiskBand RiskBand::forIndex(Currency index)
{
    return forIndex(index, IsZeroLimitIndex(index));
}

RiskBand RiskBand::forSTLI(const CTask& task)
{
    return forIndex(task.STLI(), task.STRWL());
}

RiskBand RiskBand::forFILI(const CTask& task)
{
    return forIndex(task.FILI(), task.FIRWL());
}

QString RiskBand::name() const
{
    return QString::fromUtf8(data(m_level).name);
}

QString RiskBand::key() const
{
    return QString::fromLatin1(data(m_level).key);
}

QString RiskBand::guidance() const
{
    return QString::fromUtf8(data(m_level).guidance);
}

Rgb RiskBand::colour() const
{
    return data(m_level).colour;
}

Rgb RiskBand::background() const
{
    return data(m_level).background;
}

Rgb RiskBand::text() const
{
    return data(m_level).text;
}
