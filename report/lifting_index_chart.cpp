#include "lifting_index_chart.h"

#include "job_report.h"
#include "job_risk.h"
#include "number_text.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QFont>
#include <QFontMetricsF>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QSet>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

namespace {

constexpr int BandCount = 4;
constexpr int LabelPixels = 11;

QColor toColor(Rgb rgb)
{
    return QColor::fromRgb(rgb.r, rgb.g, rgb.b);
}

QFont pixelFont(int pixels, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QString legendName(RiskLevel level)
{
    switch (level) {
    case RiskLevel::Low:
        return QStringLiteral("Low");
    case RiskLevel::Increased:
        return QStringLiteral("Increased");
    case RiskLevel::High:
        return QStringLiteral("High");
    case RiskLevel::OutsideRange:
        break;
    }
    return QStringLiteral("Outside the equation's range");
}


}  // namespace

std::vector<ChartBar> ChartBars(const JobReport& report)
{
    std::vector<ChartBar> tasks;
    for (const CTask& task : report.tasks) {
        try {
            ChartBar bar;
            bar.label = task.Name();
            bar.index = task.STLI();
            bar.value = CurrencyToText(bar.index);
            bar.band = RiskBand::forIndex(bar.index, task.STRWL());
            tasks.push_back(bar);
        } catch (const std::exception&) {
            // A task the calculation fails on has no index to draw.
        }
    }
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const ChartBar& a, const ChartBar& b) { return a.index > b.index; });

    std::vector<ChartBar> bars;
    if (report.cliState == CliState::Current) {
        try {
            ChartBar cli;
            cli.label = QStringLiteral("CLI");
            cli.value = report.cli;
            cli.index = TextToCurrency(report.cli);
            cli.band = CLIBandAndReason(report.working, report.tasks, cli.index).band;
            cli.isCli = true;
            bars.push_back(cli);
        } catch (const std::exception&) {
            // Not a number: the CLI box held something else; no bar.
        }
    }
    bars.insert(bars.end(), tasks.begin(), tasks.end());
    return bars;
}

double LiftingIndexChartHeight(int bars)
{
    return 150.0 + 24.0 * std::max(bars, 1);
}

double LiftingIndexLabelWidth(double chartWidth)
{
    // Qt Charts cuts a label of its own accord when the labels take much of
    // the chart; a third of it stays clear of that.
    return std::clamp(chartWidth * 0.33, 120.0, 360.0);
}

ChartLabel LiftingIndexChartLabel(const ChartBar& bar, double width)
{
    const bool outside = bar.band.level() == RiskLevel::OutsideRange;
    // An index outside the range is no measure: the label names no number.
    QString value = QStringLiteral("   ") + (outside ? QStringLiteral("(outside range)") : bar.value);
    if (!bar.note.isEmpty())
        value = QLatin1Char(' ') + bar.note + value;
    const QString name = bar.isCli ? QStringLiteral("CLI of the job") : bar.label.simplified();
    const QFontMetricsF metrics(pixelFont(LabelPixels));
    const double room = width - metrics.horizontalAdvance(value);
    const QString shown = metrics.elidedText(name, Qt::ElideRight, std::max(room, metrics.averageCharWidth() * 4));
    return {shown + value, shown != name};
}

QString LiftingIndexChartTitle()
{
    return QStringLiteral("Single-task lifting index (STLI) of each task and the job's CLI");
}

QChart* MakeLiftingIndexChart(const std::vector<ChartBar>& bars, double width, const QString& title)
{
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setBackgroundBrush(Qt::white);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setTitleFont(pixelFont(14, true));
    chart->setTitle(title.isEmpty() ? LiftingIndexChartTitle() : title);

    // The axis reaches a little beyond the largest index it can show, and
    // always beyond 3 so that both band edges stand in the chart. An index
    // outside the equation's range (from a zero weight limit, or a CLI the
    // method does not define) is no measure: its bar runs to the axis end,
    // its label says "outside range" instead of giving the number (the legend
    // names the band in full), and the axis does not stretch for it.
    double top = 3.5;
    for (const ChartBar& bar : bars) {
        if (bar.band.level() != RiskLevel::OutsideRange)
            top = std::max(top, bar.index.toDouble() * 1.08);
    }
    top = top <= 5 ? std::ceil(top * 2) / 2 : std::ceil(top);

    // One bar set per band, stacked, so each category shows one bar in the
    // colour of its band and the legend names each colour.
    std::array<QBarSet*, BandCount> sets{};
    for (int level = 0; level < BandCount; ++level) {
        const RiskBand band = RiskBand::of(static_cast<RiskLevel>(level));
        auto* set = new QBarSet(legendName(band.level()));
        set->setColor(toColor(band.colour()));
        set->setBorderColor(toColor(band.text()));
        sets[static_cast<size_t>(level)] = set;
    }

    // The first bar stands at the top: the category axis counts upwards.
    QStringList categories;
    QSet<QString> used;
    const double labelWidth = LiftingIndexLabelWidth(width);
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        const bool outside = it->band.level() == RiskLevel::OutsideRange;
        // Qt Charts draws a category as rich text: a task's name is written
        // as text, so that its markup neither formats the label nor loads an
        // image the markup names.
        QString label = LiftingIndexChartLabel(*it, labelWidth).text.toHtmlEscaped();
        while (used.contains(label))
            label += QChar(0x200B);  // categories must differ; an invisible mark tells them apart
        used.insert(label);
        categories << label;
        const double value = outside ? top : it->index.toDouble();
        for (int level = 0; level < BandCount; ++level)
            *sets[static_cast<size_t>(level)]
                << (level == static_cast<int>(it->band.level()) ? value : 0.0);
    }

    auto* series = new QHorizontalStackedBarSeries;
    series->setBarWidth(0.62);
    for (QBarSet* set : sets)
        series->append(set);
    chart->addSeries(series);

    auto* valueAxis = new QValueAxis;
    valueAxis->setRange(0, top);
    valueAxis->setTickType(QValueAxis::TicksDynamic);
    valueAxis->setTickAnchor(0);
    valueAxis->setTickInterval(top <= 5 ? 0.5 : top <= 12 ? 1 : std::ceil(top / 10));
    valueAxis->setLabelFormat(top <= 5 ? QStringLiteral("%.1f") : QStringLiteral("%.0f"));
    valueAxis->setLabelsFont(pixelFont(11));
    valueAxis->setTitleText(QStringLiteral("Lifting index"));
    valueAxis->setTitleFont(pixelFont(12));
    valueAxis->setGridLineColor(QColor(0xdd, 0xdd, 0xdd));
    valueAxis->setLinePenColor(QColor(0x66, 0x66, 0x66));
    chart->addAxis(valueAxis, Qt::AlignBottom);
    series->attachAxis(valueAxis);

    auto* categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    categoryAxis->setLabelsFont(pixelFont(LabelPixels));
    categoryAxis->setGridLineVisible(false);
    categoryAxis->setLinePenColor(QColor(0x66, 0x66, 0x66));
    chart->addAxis(categoryAxis, Qt::AlignLeft);
    series->attachAxis(categoryAxis);

    // The band edges, across every bar.
    const double span = std::max<qsizetype>(categories.size(), 1);
    const struct {
        double at;
        const char* name;
        Qt::PenStyle style;
    } edges[] = {{1.0, "Band edge 1.0", Qt::DashLine}, {3.0, "Band edge 3.0", Qt::DashDotLine}};
    for (const auto& edge : edges) {
        auto* line = new QLineSeries;
        line->setName(QString::fromUtf8(edge.name));
        line->append(edge.at, -0.5);
        line->append(edge.at, span - 0.5);
        QPen pen(QColor(0x22, 0x22, 0x22));
        pen.setWidthF(1.5);
        pen.setStyle(edge.style);
        line->setPen(pen);
        chart->addSeries(line);
        line->attachAxis(valueAxis);
        line->attachAxis(categoryAxis);
    }
    categoryAxis->setRange(categories.value(0), categories.value(categories.size() - 1));

    QLegend* legend = chart->legend();
    legend->setVisible(true);
    legend->setAlignment(Qt::AlignBottom);
    legend->setFont(pixelFont(11));
    // Only the bands that have a bar are explained.
    for (int level = 0; level < BandCount; ++level) {
        const bool present = std::any_of(bars.begin(), bars.end(), [level](const ChartBar& b) {
            return static_cast<int>(b.band.level()) == level;
        });
        for (QLegendMarker* marker : legend->markers(series)) {
            if (marker->label() == sets[static_cast<size_t>(level)]->label())
                marker->setVisible(present);
        }
    }
    return chart;
}
