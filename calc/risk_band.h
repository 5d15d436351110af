#pragma once

#include "currency.h"

#include <QString>

#include <cstdint>

class CTask;

// Where a lifting index stands: four bands, each with the word shown for it, a
// sentence of guidance and its colours.
//
//   index <= 1.0          Low
//   1.0 < index <= 3.0    Increased
//   index > 3.0           High
//   from a zero (or negative) weight limit, or below 0
//                         Outside the equation's range
//
// The edges are compared as Currency values, so 1.0 is Low and 1.0001
// Increased, 3.0 Increased and 3.0001 High.
//
// A weight limit of zero does not fail the calculation: the index becomes the
// weight times 10,000,000 (CTask::FILI, CTask::STLI). Such an index says that a
// factor lies beyond the equation's range, not that the load is very heavy, so
// it has a band of its own. Three ways to recognise it, best first:
// - from the task: forSTLI / forFILI look at STRWL / FIRWL themselves;
// - from the index and its limit: forIndex(index, limit);
// - from the index alone (a job grid cell, the CLI box, a CSV or JSON field):
//   forIndex(index) uses IsZeroLimitIndex, see there for what it can and cannot
//   tell. For the CLI of a job, prefer forIndex(cli, anyTaskOutside) with
//   anyTaskOutside true when a task of the job has a zero STRWL.
//
// Colours never stand alone: wherever a band's colour is shown, its name() is
// shown with it (in the cell, next to the marker, or at least in the tooltip
// of a marker that has no room for text), so that the band reads without
// colour vision and in print.
//
// Nothing here depends on Qt Gui; the colours are plain RGB values for the
// window to turn into its own colour type.

// An sRGB colour, 8 bits per channel.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    // 0xRRGGBB, as QColor::fromRgb(QRgb) and most colour APIs take it.
    constexpr std::uint32_t value() const
    {
        return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | std::uint32_t{b};
    }
    // "#rrggbb", for style sheets and HTML.
    QString name() const;

    friend constexpr bool operator==(Rgb, Rgb) = default;
};

enum class RiskLevel { Low, Increased, High, OutsideRange };

class RiskBand {
public:
    // The band for an index whose weight limit is known to be zero (or not).
    // fromZeroLimit true gives OutsideRange whatever the index.
    static RiskBand forIndex(Currency index, bool fromZeroLimit);
    // The band for an index and the weight limit it was divided by (STRWL for
    // the STLI, FIRWL for the FILI): OutsideRange when the limit is 0 or below.
    static RiskBand forIndex(Currency index, Currency limit);
    // The band for an index alone (see IsZeroLimitIndex).
    static RiskBand forIndex(Currency index);
    // The band of a task's STLI / FILI. These evaluate the task's members
    // (forSTLI reads FMMult.dat as CTask::STLI does) and, like them, throw
    // BrennockError where the calculation fails.
    static RiskBand forSTLI(const CTask& task);
    static RiskBand forFILI(const CTask& task);

    static RiskBand of(RiskLevel level) { return RiskBand(level); }

    RiskLevel level() const { return m_level; }

    // The word shown: "Low", "Increased", "High", "Outside the equation's range".
    QString name() const;
    // A stable key for files and scripts (JSON, CSV): "Low", "Increased",
    // "High", "OutsideRange". Never translated.
    QString key() const;
    // One sentence for a status line or tooltip, for example
    // "Redesign first: many workers are at increased risk."
    QString guidance() const;

    // The band's own colour, for a marker, an icon or a bar. Colour-blind safe
    // as a set (the four stay apart under protanopia, deuteranopia and
    // tritanopia), but the lighter ones do not reach 3:1 against a light window
    // background by themselves: draw a marker with an outline in text().
    Rgb colour() const;
    // A light tint of colour() for the background of a cell or box.
    Rgb background() const;
    // A dark shade of colour() for the band's word and the index: it reads on
    // background() and on white at 4.5:1 or better, and outlines a marker.
    Rgb text() const;

    friend bool operator==(RiskBand, RiskBand) = default;

private:
    explicit RiskBand(RiskLevel level) : m_level(level) {}
    RiskLevel m_level;
};

// True when `index` can only have come from a zero weight limit: it is at
// least 99,999 (what a weight of 0.01 gives) and it is exactly what the
// calculation makes of some weight (a 32-bit float) over a zero limit, the
// weight x 10,000,000 rounded to four decimals. A real limit is at least
// 0.0001, so a real index that large needs a load at least ten times heavier
// than its limit, and even then it falls on a weight's zero-limit value only
// by chance (about one time in a hundred, and only where the band would be
// High anyway).
// Cannot tell: a zero-limit index of a weight below 0.01 (it reads as High, or
// as Low for a weight of 0), and a sum of indices such as a CLI.
bool IsZeroLimitIndex(Currency index);
