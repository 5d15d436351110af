#pragma once

#include "job_report.h"

#include <QWidget>

#include <functional>

class JobGrid;
class QChartView;
class QLabel;

// The "Chart" tab beside the job grid: the report's chart of each task's
// STLI and the job's CLI, kept up to date with the grid while it is in sight.
class JobChartPane : public QWidget {
    Q_OBJECT
public:
    // `source` gives the report of the job as the window shows it; the pane
    // redraws after the grid changes.
    JobChartPane(std::function<JobReport()> source, JobGrid* grid, QWidget* parent = nullptr);

    QChartView* chartView = nullptr;
    QLabel* lblEmpty = nullptr;

    // Draws the chart now.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Several grid changes in a row (Calculate Job writes many cells) redraw once.
    void refreshLater();

    std::function<JobReport()> m_source;
    bool m_pending = false;
};
