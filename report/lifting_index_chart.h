#pragma once

#include "currency.h"
#include "risk_band.h"

#include <QString>

#include <vector>

class QChart;
struct JobReport;

// The bar chart of the report and of the window's Chart tab: each task's STLI
// and the job's CLI as horizontal bars coloured by their band, with the band
// edges at 1 and 3 drawn as lines. Each band's name stands in the legend
// beside its colour, and each bar's label carries the index as the window
// writes it, so the chart reads without colour.
//
// QChart lives in the graphics view framework: making one needs a
// QApplication (a QGuiApplication is not enough).

struct ChartBar {
    QString label;   // the task's name, or "CLI"
    // A word after the name that is never cut ("before", "after"); empty
    // for none.
    QString note;
    QString value;   // the index as the window shows it
    Currency index;
    RiskBand band = RiskBand::of(RiskLevel::Low);
    bool isCli = false;
};

// The bars of a report: the CLI first (when the report has a current one),
// then the tasks by decreasing STLI (Calculate Job's order). A task whose
// STLI cannot be computed has no bar.
std::vector<ChartBar> ChartBars(const JobReport& report);

// A new chart of those bars, `width` pixels wide; the caller owns it. Sized
// in pixels of a 96 dpi screen: fonts are set in pixels, so the chart looks
// the same wherever it is drawn and scales as a whole.
//
// A bar's label is its task's name and its index; the index is always shown
// whole, and a name too long for the labels' share of the width is cut with
// an ellipsis (ChartLabel), so that the chart never draws a label of dots.
QChart* MakeLiftingIndexChart(const std::vector<ChartBar>& bars, double width, const QString& title = {});

// The title of the job's chart.
QString LiftingIndexChartTitle();

// The label of a bar as the chart draws it: the name, cut to fit `width`
// pixels of the labels' font with the value after it, and whether it was cut.
struct ChartLabel {
    QString text;
    bool cut = false;
};
ChartLabel LiftingIndexChartLabel(const ChartBar& bar, double width);
// How wide the labels of a chart `chartWidth` pixels wide may be.
double LiftingIndexLabelWidth(double chartWidth);

// The height the chart needs for `bars` bars, in the chart's pixels: room
// for every label at its font's height.
double LiftingIndexChartHeight(int bars);
