#include "job_chart_pane.h"

#include "job_grid.h"
#include "lifting_index_chart.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>

JobChartPane::JobChartPane(std::function<JobReport()> source, JobGrid* grid, QWidget* parent)
    : QWidget(parent), m_source(std::move(source))
{
    setObjectName(QStringLiteral("chartPane"));
    auto* stack = new QStackedLayout(this);
    lblEmpty = new QLabel(QStringLiteral("Add tasks to the job to see their lifting indices here; "
                                         "Calculate Job adds the CLI."),
                          this);
    lblEmpty->setObjectName(QStringLiteral("lblChartEmpty"));
    lblEmpty->setAlignment(Qt::AlignCenter);
    lblEmpty->setWordWrap(true);
    chartView = new QChartView(this);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumHeight(120);
    stack->addWidget(lblEmpty);
    stack->addWidget(chartView);

    connect(grid, &QAbstractItemModel::modelReset, this, &JobChartPane::refreshLater);
    connect(grid, &QAbstractItemModel::layoutChanged, this, &JobChartPane::refreshLater);
    connect(grid, &QAbstractItemModel::dataChanged, this, &JobChartPane::refreshLater);
}

void JobChartPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void JobChartPane::refreshLater()
{
    if (m_pending || !isVisible())
        return;
    m_pending = true;
    // After the command that changed the grid has also set the CLI box.
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        if (isVisible())
            refresh();
    });
}

void JobChartPane::refresh()
{
    const std::vector<ChartBar> bars = ChartBars(m_source());
    auto* stack = static_cast<QStackedLayout*>(layout());
    if (bars.empty()) {
        stack->setCurrentWidget(lblEmpty);
        return;
    }
    QChart* old = chartView->chart();
    chartView->setChart(MakeLiftingIndexChart(bars));
    delete old;
    stack->setCurrentWidget(chartView);
}
