/*
 * Puts the job grid in a table view beside a box with the CLI and its band, and a checkbox for the
 * working columns. The view reads the grid through bandedGrid, while column widths come straight
 * from m_grid: shownWidth decides each width, syncColumns applies them and picks the column to
 * stretch, and fitFigureColumns widens the others to their figures. Layout changes run the whole
 * chain, changed cells only its last step. Clicks and keys leave as rowClicked, which counts task
 * rows from 1; taking the task out is up to the receiver.
 */
#include "job_grid_pane.h"

#include "band_look.h"
#include "banded_grid_model.h"
#include "heading_help.h"
#include "job_grid.h"
#include "whole_text.h"
#include "worksheet_twips.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

JobGridPane::JobGridPane(JobGrid* grid, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    grdJob = new QTableView(this);
    grdJob->setObjectName(QStringLiteral("grdJob"));
    bandedGrid = new BandedGridModel(grid, this);
    grdJob->setModel(bandedGrid);
    grdJob->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click takes the task out of the grid at once, so a selection would
    // only ever mark the row that moved up into its place.
    grdJob->setSelectionMode(QAbstractItemView::NoSelection);
    grdJob->setToolTip(QStringLiteral("Click a task to take it out of the job and back into the "
                                      "task entry."));
    // Tab moves on to the next widget instead of from cell to cell; the arrow keys still move the
    // current cell, which eventFilter needs.
    grdJob->setTabKeyNavigation(false);
    grdJob->setWordWrap(false);
    grdJob->setCornerButtonEnabled(false);
    grdJob->verticalHeader()->hide();
    grdJob->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdJob->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grdJob->horizontalHeader()->setHighlightSections(false);
    grdJob->horizontalHeader()->setSectionsClickable(false);
    grdJob->setMinimumHeight(TwipsToPixelsY(this, 1455));
    grdJob->installEventFilter(this);
    // Figures are drawn smaller rather than cut; a cell not shown whole has
    // its whole text in its tooltip.
    m_delegate = new WholeTextDelegate({JobGrid::ColFILI, JobGrid::ColSTLI, JobGrid::ColFreq,
                                        JobGrid::ColDur, JobGrid::ColVert, JobGrid::ColCumF,
                                        JobGrid::ColCumFM, JobGrid::ColSubCLI},
                                       grdJob);
    grdJob->setItemDelegate(m_delegate);
    // Runs before buildCliColumn has made the checkbox, so shownWidth has to allow for a null
    // chkShowWorking.
    syncColumns();

    // The view's row 0 is the first task, as the heading is no row there; it goes out as row 1.
    connect(grdJob, &QTableView::clicked, this,
            [this](const QModelIndex& index) { emit rowClicked(index.row() + 1); });
    // Laying the grid out again (new job, opened job) may change the widths.
    connect(grid, &QAbstractItemModel::modelReset, this, &JobGridPane::syncColumns);
    connect(grid, &QAbstractItemModel::headerDataChanged, this, &JobGridPane::syncColumns);
    connect(grid, &QAbstractItemModel::layoutChanged, this, &JobGridPane::syncColumns);
    connect(grid, &QAbstractItemModel::dataChanged, this, &JobGridPane::fitFigureColumns);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(TwipsToPixelsX(this, 555));
    row->addWidget(grdJob, 1);
    row->addWidget(buildCliColumn(), 0);
}

// Takes the view off the banded model before that model loses its grid, so the view is not left
// showing a model without a source. m_grid keeps its value, so shownWidth and the methods that
// call it still need the grid to exist.
void JobGridPane::releaseGrid()
{
    grdJob->setModel(nullptr);
    bandedGrid->setSourceModel(nullptr);
}

QWidget* JobGridPane::buildCliColumn()
{
    auto* cliColumn = new QWidget(this);
    auto* stack = new QVBoxLayout(cliColumn);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);

    auto* box = new QFrame(cliColumn);
    m_cliBox = box;
    box->setObjectName(QStringLiteral("cliBox"));
    box->setFrameShape(QFrame::Box);
    box->setFrameShadow(QFrame::Plain);
    box->setLineWidth(1);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(4);

    auto* heading = new QLabel(QStringLiteral("CLI"), box);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    heading->setToolTip(HelpFor(QStringLiteral("CLI")).toolTip());
    column->addWidget(heading);

    auto* rule = new QFrame(box);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    column->addWidget(rule);

    auto* cli = new WholeTextLabel(QStringLiteral("000.0000"), box);
    lblCLI = cli;
    lblCLI->setObjectName(QStringLiteral("lblCLI"));
    lblCLI->setAlignment(Qt::AlignCenter);
    lblCLI->setMinimumHeight(fontMetrics().height());
    column->addWidget(lblCLI);

    // The band's word under the number; a long word takes two lines rather
    // than ever being cut.
    lblCLIBand = new QLabel(box);
    lblCLIBand->setObjectName(QStringLiteral("lblCLIBand"));
    lblCLIBand->setAlignment(Qt::AlignCenter);
    lblCLIBand->setFont(bold);
    column->addWidget(lblCLIBand);
    column->addStretch(1);
    box->setMinimumHeight(TwipsToPixelsY(this, 1095));
    stack->addWidget(box);

    chkShowWorking = new QCheckBox(QStringLiteral("Show CLI &working"), cliColumn);
    chkShowWorking->setObjectName(QStringLiteral("chkShowWorking"));
    chkShowWorking->setToolTip(
        QStringLiteral("<p>Shows the grid's working columns after Calculate Job: the cumulative "
                       "frequency (CumF), its frequency multiplier (CumFM) and each row's share "
                       "of the CLI (SubCLI).</p>"));
    connect(chkShowWorking, &QCheckBox::toggled, this, &JobGridPane::syncColumns);
    stack->addWidget(chkShowWorking);
    stack->addStretch(1);
    return cliColumn;
}

// Colours the box for a band, or puts it back to plain when there is none; tip is then ignored.
void JobGridPane::showCLIBand(std::optional<RiskBand> band, const QString& tip)
{
    m_cliBand = band;
    if (!band) {
        m_cliBox->setAutoFillBackground(false);
        // An empty palette sets no colour of its own, so the box takes its parent's again.
        m_cliBox->setPalette(QPalette());
        lblCLIBand->clear();
        m_cliBox->setToolTip(QString());
        return;
    }
    QPalette colours = m_cliBox->palette();
    // The labels inherit the box's palette, so the number and the word change colour with it; the
    // Window colour needs the automatic fill set below to show.
    colours.setColor(QPalette::Window, ToQColor(band->background()));
    colours.setColor(QPalette::WindowText, ToQColor(band->text()));
    m_cliBox->setPalette(colours);
    m_cliBox->setAutoFillBackground(true);
    lblCLIBand->setText(BandWordLines(*band));
    m_cliBox->setToolTip(tip.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(tip.toHtmlEscaped()));
}

// Width in twips, 0 for a hidden column. The checkbox brings in a working column that the grid
// keeps at 0: CumF gives 0 unticked and 1100 ticked. A width the grid has set itself is used as it
// is.
int JobGridPane::shownWidth(int col) const
{
    const int width = m_grid->columnWidth(col);
    if (width == 0 && chkShowWorking && chkShowWorking->isChecked()
        && (col == JobGrid::ColCumF || col == JobGrid::ColCumFM || col == JobGrid::ColSubCLI))
        return 1100;
    return width;
}

void JobGridPane::syncColumns()
{
    QHeaderView* header = grdJob->horizontalHeader();
    int widest = -1;
    int widestWidth = 0;
    for (int col = 0; col < JobGrid::Cols; ++col) {
        const int width = shownWidth(col);
        grdJob->setColumnHidden(col, width == 0);
        if (width == 0)
            continue;
        grdJob->setColumnWidth(col, TwipsToPixelsX(this, width));
        // Strictly wider, so the first of equal columns wins: widths 2500, 900, 900 choose column
        // 0. With every column hidden, widest stays -1 and none stretches.
        if (width > widestWidth) {
            widest = col;
            widestWidth = width;
        }
    }
    // The task name column takes whatever room the view has beyond the
    // numbers, so a wider window shows longer names.
    for (int col = 0; col < JobGrid::Cols; ++col)
        header->setSectionResizeMode(col, col == widest ? QHeaderView::Stretch
                                                        : QHeaderView::Interactive);
    // Kept for fitFigureColumns, which dataChanged also calls on its own, and set before the call
    // below so that the right column is skipped.
    m_stretched = widest;
    fitFigureColumns();
}

void JobGridPane::fitFigureColumns()
{
    // A figure column is as wide as drawn, or wider where a figure needs it.
    for (int col = 0; col < JobGrid::Cols; ++col) {
        const int width = shownWidth(col);
        if (width == 0 || col == m_stretched)
            continue;
        // (QTableView hides sizeHintForColumn; the view's base offers it.)
        const QAbstractItemView* view = grdJob;
        // Worked out afresh from the grid's width, so a column shrinks again when its long figure
        // goes: 60 pixels drawn and 74 needed give 74, later 60. A width dragged by the user lasts
        // until the next change.
        grdJob->setColumnWidth(col, std::max(TwipsToPixelsX(this, width), view->sizeHintForColumn(col)));
    }
}

bool JobGridPane::eventFilter(QObject* watched, QEvent* event)
{
    // The keyboard's way to take the current task row out, like a click.
    if (watched == grdJob && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Without a current cell the key goes on to the view; otherwise returning true ends it
        // here, so the view does not handle it as well.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            grdJob->currentIndex().isValid()) {
            emit rowClicked(grdJob->currentIndex().row() + 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void JobGridPane::setCellNote(std::function<QString(int row, int col)> note)
{
    // Calling an empty function throws, and the wrapper below would hide that it is empty, so the
    // delegate gets an empty one directly.
    if (!note) {
        m_delegate->setNoteFor({});
        return;
    }
    // Rows are shifted to count from 1, as in rowClicked; columns keep their numbers from 0.
    m_delegate->setNoteFor(
        [note = std::move(note)](const QModelIndex& index) { return note(index.row() + 1, index.column()); });
}
