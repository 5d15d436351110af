#pragma once

#include "job_report.h"
#include "lifting_index_chart.h"

#include <QWidget>

#include <functional>
#include <vector>

class JobGrid;
class QChartView;
class QLabel;
class QScrollArea;

// The "Chart" tab beside the job grid: the report's chart of each task's
// STLI and the job's CLI, kept up to date with the grid while it is in sight.
// Every bar gets room for its label, whatever the number of tasks: a chart
// taller than the tab scrolls, and a label cut to fit the width is whole in
// the tooltip of its bar.
class JobChartPane : public QWidget {
    Q_OBJECT
public:
    // `source` gives the report of the job as the window shows it; the pane
    // redraws after the grid changes.
    JobChartPane(std::function<JobReport()> source, JobGrid* grid, QWidget* parent = nullptr);

    QChartView* chartView = nullptr;
    QScrollArea* chartArea = nullptr;
    QLabel* lblEmpty = nullptr;

    // Draws the chart now.
    void refresh();
    // The bars drawn, first at the top.
    const std::vector<ChartBar>& bars() const { return m_bars; }
    // The tooltip of the chart at a point of the chart view: the whole label,
    // the index and its band for the bar there; empty elsewhere.
    QString toolTipAt(const QPoint& viewPoint) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Several grid changes in a row (Calculate Job writes many cells) redraw once.
    void refreshLater();
    // The chart at the view's width.
    void draw();

    std::function<JobReport()> m_source;
    std::vector<ChartBar> m_bars;
    bool m_pending = false;
    int m_drawnWidth = 0;
};
