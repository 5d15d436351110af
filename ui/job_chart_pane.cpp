/*
 * Shows the job's lifting indices as bars in a scrolling chart view, or a hint when there are
 * none. Grid signals lead to refreshLater, which queues one refresh; refresh asks m_source for the
 * report, turns it into m_bars and calls draw, which builds a chart for the present width.
 * eventFilter draws again when that width changes and answers tooltips from m_bars, so bars and
 * chart have to be replaced together.
 */
#include "job_chart_pane.h"

#include "job_grid.h"

#include <QChart>
#include <QChartView>
#include <QHelpEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolTip>

#include <cmath>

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
    chartView = new QChartView;
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->viewport()->installEventFilter(this);
    // The chart takes the tab's height, or the height its bars need when that
    // is more, and then scrolls; it always takes the tab's width.
    chartArea = new QScrollArea(this);
    chartArea->setObjectName(QStringLiteral("chartArea"));
    chartArea->setWidgetResizable(true);
    chartArea->setFrameShape(QFrame::NoFrame);
    chartArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area takes ownership of the view here, which is why it was created without a parent.
    chartArea->setWidget(chartView);
    chartArea->viewport()->installEventFilter(this);
    stack->addWidget(lblEmpty);
    stack->addWidget(chartArea);

    connect(grid, &QAbstractItemModel::modelReset, this, &JobChartPane::refreshLater);
    connect(grid, &QAbstractItemModel::layoutChanged, this, &JobChartPane::refreshLater);
    connect(grid, &QAbstractItemModel::dataChanged, this, &JobChartPane::refreshLater);
}

void JobChartPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // refreshLater drops changes made while the pane is hidden, so showing it catches up at once.
    refresh();
}

bool JobChartPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == chartArea->viewport() && event->type() == QEvent::Resize) {
        // The labels are cut to the width: a new width draws them again.
        if (!m_bars.empty() && chartArea->viewport()->width() != m_drawnWidth)
            QTimer::singleShot(0, this, [this] {
                // Tested again when the timer fires: of several queued resizes the first draws,
                // and the rest find the width already drawn.
                if (isVisible() && chartArea->viewport()->width() != m_drawnWidth)
                    draw();
            });
    } else if (watched == chartView->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, chartView);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void JobChartPane::refreshLater()
{
    if (m_pending || !isVisible())
        return;
    m_pending = true;
    // After the command that changed the grid has also set the CLI box.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so that a later change can queue another.
        m_pending = false;
        if (isVisible())
            refresh();
    });
}

void JobChartPane::refresh()
{
    m_bars = ChartBars(m_source());
    auto* stack = static_cast<QStackedLayout*>(layout());
    // The old chart stays in the view behind the hint; toolTipAt therefore tests m_bars too.
    if (m_bars.empty()) {
        stack->setCurrentWidget(lblEmpty);
        return;
    }
    stack->setCurrentWidget(chartArea);
    draw();
}

void JobChartPane::draw()
{
    const int width = chartArea->viewport()->width();
    // A scroll bar brought on by the new height narrows the viewport; the filter compares against
    // this width and draws again.
    m_drawnWidth = width;
    chartView->setMinimumHeight(int(std::ceil(LiftingIndexChartHeight(int(m_bars.size())))));
    // setChart gives the previous chart back to the caller, so it is deleted here, after the view
    // has let go of it.
    QChart* old = chartView->chart();
    chartView->setChart(MakeLiftingIndexChart(m_bars, width));
    delete old;
}

QString JobChartPane::toolTipAt(const QPoint& viewPoint) const
{
    const QChart* chart = chartView->chart();
    if (m_bars.empty() || !chart)
        return {};
    const QPointF at = chartView->mapToScene(viewPoint);
    const QRectF plot = chart->mapRectToScene(chart->plotArea());
    // The labels stand left of the plot, the bars in it; each bar has an
    // equal slice of the plot's height, the first at the top.
    if (at.y() < plot.top() || at.y() >= plot.bottom() || at.x() > plot.right())
        return {};
    // With a plot 300 high starting at 40 and 3 bars, a slice is 100; a point at 150 gives 110 /
    // 100, cut to row 1, the second bar.
    const double slice = plot.height() / double(m_bars.size());
    const auto row = size_t((at.y() - plot.top()) / slice);
    if (row >= m_bars.size())
        return {};
    const ChartBar& bar = m_bars[row];
    const QString what = bar.isCli ? QStringLiteral("CLI of the job") : bar.label;
    return QStringLiteral("<p><b>%1</b><br>%2 %3: %4</p>")
        .arg(what.toHtmlEscaped(), bar.isCli ? QStringLiteral("CLI") : QStringLiteral("STLI"), bar.value.toHtmlEscaped(),
             bar.band.name());
}
