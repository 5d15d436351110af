/*
 * Lays out a comparison as labels and two lists, and fills them from the values it is given. The
 * constructor builds the widgets once and ends in the blank state that clear() sets.
 * showComparison() replaces the whole content, so it can be called again and again with no clear()
 * in between. The buttons only emit signals; whoever is connected to them does the work and hands
 * back a new comparison.
 */
#include "compare_pane.h"

#include "band_look.h"
#include "section_title.h"
#include "whole_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// QLabel by default guesses whether a text is markup, so a stored title with tags in it would be
// shown formatted. Word wrap lets long titles grow downwards instead of widening the window.
QLabel* PlainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Stored texts (titles, task names) are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Background and text colour are set as a pair from the same band. With the background alone, the
// text would keep the theme's colour and could be unreadable on it, such as white on a pale band.
void PaintBand(QTreeWidgetItem* item, int col, RiskBand band)
{
    item->setBackground(col, ToQColor(band.background()));
    item->setForeground(col, ToQColor(band.text()));
}

}  // namespace

ComparePane::ComparePane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("comparePane"));
    setAccessibleName(QStringLiteral("Compare"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    lblCompareJobs = PlainLabel(this);
    lblCompareJobs->setObjectName(QStringLiteral("lblCompareJobs"));
    top->addWidget(lblCompareJobs, 1);
    cmdCompareSwap = new QPushButton(QStringLiteral("Swap Before and &After"), this);
    cmdCompareSwap->setObjectName(QStringLiteral("cmdCompareSwap"));
    cmdCompareExport = new QPushButton(QStringLiteral("Export P&DF..."), this);
    cmdCompareExport->setObjectName(QStringLiteral("cmdCompareExport"));
    cmdCompareExport->setToolTip(QStringLiteral("The report of the job after, with its \"Before and after\" "
                                                "section"));
    cmdCompareBack = new QPushButton(QStringLiteral("&Back to All Jobs"), this);
    cmdCompareBack->setObjectName(QStringLiteral("cmdCompareBack"));
    // Aligned to the top so that the buttons stay beside the first line when the job names wrap
    // over several.
    for (QPushButton* b : {cmdCompareSwap, cmdCompareExport, cmdCompareBack})
        top->addWidget(b, 0, Qt::AlignTop);
    column->addLayout(top);

    auto* clis = new QHBoxLayout;
    clis->setSpacing(8);
    lblCompareCliBefore = PlainLabel(this);
    lblCompareCliBefore->setObjectName(QStringLiteral("lblCompareCliBefore"));
    lblCompareCliAfter = PlainLabel(this);
    lblCompareCliAfter->setObjectName(QStringLiteral("lblCompareCliAfter"));
    lblCompareDifference = PlainLabel(this);
    lblCompareDifference->setObjectName(QStringLiteral("lblCompareDifference"));
    for (QLabel* l : {lblCompareCliBefore, lblCompareCliAfter, lblCompareDifference}) {
        l->setMargin(6);
        // A label does not fill its background by default; without this the band colour that
        // showCli puts in the palette would not be seen.
        l->setAutoFillBackground(true);
        QFont f = l->font();
        // Scaled from the label's own font: 10 points become 11.5.
        f.setPointSizeF(f.pointSizeF() * 1.15);
        f.setBold(true);
        l->setFont(f);
        clis->addWidget(l, 1);
    }
    column->addLayout(clis);

    column->addWidget(SectionTitle(QStringLiteral("Header fields that differ"), this));
    lblCompareHeaderSame = PlainLabel(this);
    lblCompareHeaderSame->setObjectName(QStringLiteral("lblCompareHeaderSame"));
    // The text is set once here; showComparison and clear only show or hide the label.
    lblCompareHeaderSame->setText(QStringLiteral("None: the two jobs have the same header."));
    column->addWidget(lblCompareHeaderSame);
    lstCompareHeader = new QTreeWidget(this);
    lstCompareHeader->setObjectName(QStringLiteral("lstCompareHeader"));
    lstCompareHeader->setAccessibleName(QStringLiteral("Header fields that differ"));
    lstCompareHeader->setColumnCount(3);
    lstCompareHeader->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Before"), QStringLiteral("After")});
    lstCompareHeader->setRootIsDecorated(false);
    // showComparison works out this list's height as one row height times the number of rows,
    // which supposes that the rows are equally high.
    lstCompareHeader->setUniformRowHeights(true);
    lstCompareHeader->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstCompareHeader->setSelectionMode(QAbstractItemView::NoSelection);
    // The call without a column sets every column, so the one for column 0 has to come after it or
    // it would be overwritten.
    lstCompareHeader->header()->setSectionResizeMode(QHeaderView::Stretch);
    lstCompareHeader->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    column->addWidget(lstCompareHeader);

    column->addWidget(SectionTitle(QStringLiteral("Tasks, matched by name"), this));
    lstCompareTasks = new QTreeWidget(this);
    lstCompareTasks->setObjectName(QStringLiteral("lstCompareTasks"));
    lstCompareTasks->setAccessibleName(QStringLiteral("Tasks before and after"));
    lstCompareTasks->setColumnCount(TaskColumns);
    lstCompareTasks->setHeaderLabels({QStringLiteral("Task"), QStringLiteral("Status"),
                                      QStringLiteral("FILI before"), QStringLiteral("STLI before"),
                                      QStringLiteral("FILI after"), QStringLiteral("STLI after")});
    lstCompareTasks->setUniformRowHeights(true);
    lstCompareTasks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstCompareTasks->setSelectionMode(QAbstractItemView::SingleSelection);
    lstCompareTasks->setAllColumnsShowFocus(true);
    lstCompareTasks->setWordWrap(false);
    QHeaderView* head = lstCompareTasks->header();
    // A tree's header stretches its last column by default. That is turned off so that the spare
    // width goes to the task name and the index columns stay as narrow as their contents.
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setSectionResizeMode(QHeaderView::ResizeToContents);
    head->setSectionResizeMode(ColTask, QHeaderView::Stretch);
    column->addWidget(lstCompareTasks, 1);

    connect(cmdCompareSwap, &QPushButton::clicked, this, &ComparePane::swapRequested);
    connect(cmdCompareExport, &QPushButton::clicked, this, &ComparePane::exportRequested);
    connect(cmdCompareBack, &QPushButton::clicked, this, &ComparePane::backRequested);
    // Comes last because clear() uses the labels, lists and buttons made above.
    clear();
}

void ComparePane::clear()
{
    lblCompareJobs->setText(QStringLiteral("Choose two jobs in All Jobs (Ctrl+click the second) and "
                                           "Compare Jobs in their menu."));
    lstCompareHeader->clear();
    lstCompareHeader->hide();
    lblCompareHeaderSame->hide();
    lstCompareTasks->clear();
    for (QLabel* l : {lblCompareCliBefore, lblCompareCliAfter, lblCompareDifference}) {
        l->clear();
        // A default palette gives the label back its inherited colours; clearing the text alone
        // would leave the last band's colour behind.
        l->setPalette(QPalette());
    }
    // Back is left out because it needs no comparison and is the way out of the blank view.
    for (QPushButton* b : {cmdCompareSwap, cmdCompareExport})
        b->setEnabled(false);
}

void ComparePane::showCli(QLabel* label, const QString& when, const ComparedCli& cli)
{
    // Starts without colours, so that a CLI that cannot be calculated also removes the band colour
    // of the one shown before.
    QPalette colours;
    if (!cli.calculated) {
        label->setText(QStringLiteral("CLI %1: cannot be calculated from its tasks").arg(when));
    } else {
        label->setText(QStringLiteral("CLI %1: %2  %3").arg(when, cli.text, cli.risk.band.name()));
        colours.setColor(QPalette::Window, ToQColor(cli.risk.band.background()));
        colours.setColor(QPalette::WindowText, ToQColor(cli.risk.band.text()));
    }
    label->setPalette(colours);
    // Set in both cases, since the label would otherwise keep the reason given for an earlier
    // comparison.
    label->setToolTip(cli.calculated ? PlainToolTip(cli.risk.reason) : QString());
}

void ComparePane::showComparison(const JobComparison& c, const QString& before, const QString& after)
{
    // One arg() call with both names replaces both places at once. With two calls in a row, a
    // first title that contains %2 would have the second name put into it.
    lblCompareJobs->setText(QStringLiteral("Before: %1\nAfter: %2").arg(before, after));
    for (QPushButton* b : {cmdCompareSwap, cmdCompareExport})
        b->setEnabled(true);

    showCli(lblCompareCliBefore, QStringLiteral("before"), c.before);
    showCli(lblCompareCliAfter, QStringLiteral("after"), c.after);
    // A difference can be absent although both CLIs were calculated, so the second test tells that
    // case from a CLI that is missing altogether.
    if (c.difference)
        lblCompareDifference->setText(QStringLiteral("Difference: %1").arg(c.differenceText));
    else if (c.before.calculated && c.after.calculated)
        lblCompareDifference->setText(QStringLiteral("No difference is given: a CLI outside the equation's "
                                                     "range is no measure."));
    else
        lblCompareDifference->setText(QStringLiteral("No difference: a CLI cannot be calculated."));

    lstCompareHeader->clear();
    for (const FieldChange& f : c.header) {
        auto* item = new QTreeWidgetItem(lstCompareHeader);
        item->setText(0, f.name);
        // A field filled in only after the change reads "(empty)" beside its new value, so that a
        // blank cell is not taken for a missing one.
        item->setText(1, f.before.isEmpty() ? QStringLiteral("(empty)") : f.before);
        item->setText(2, f.after.isEmpty() ? QStringLiteral("(empty)") : f.after);
        item->setToolTip(1, PlainToolTip(item->text(1)));
        item->setToolTip(2, PlainToolTip(item->text(2)));
    }
    // Exactly one of the list and the "None" label is visible.
    lstCompareHeader->setVisible(!c.header.empty());
    lblCompareHeaderSame->setVisible(c.header.empty());
    if (!c.header.empty()) {
        const int rows = static_cast<int>(c.header.size());
        // The height is fixed to fit the rows, which leaves the remaining room to the task list.
        // With a header of 24, a font height of 16, a frame of 1 and three rows it is 24 + 3 * 22
        // + 2 = 92 pixels.
        lstCompareHeader->setFixedHeight(lstCompareHeader->header()->sizeHint().height()
                                         + rows * (lstCompareHeader->fontMetrics().height() + 6)
                                         + 2 * lstCompareHeader->frameWidth());
    }

    lstCompareTasks->clear();
    for (const ComparedTask& t : c.tasks) {
        auto* item = new QTreeWidgetItem(lstCompareTasks);
        item->setText(ColTask, t.name);
        item->setText(ColStatus, TaskStatusKey(t.status));
        // Fills one side's two cells, FILI at col and STLI at col + 1, and so relies on the enum
        // keeping each pair next to each other in that order. An Added task has no side before and
        // a Removed one none after; such cells, and those of indices that were not computed, get
        // their text but no band colour.
        const auto indices = [&](int col, const std::optional<ComparedIndices>& side) {
            item->setText(col, ComparedIndexText(side, true));
            item->setText(col + 1, ComparedIndexText(side, false));
            if (side && side->computed) {
                PaintBand(item, col, side->filiBand);
                PaintBand(item, col + 1, side->stliBand);
            }
        };
        indices(ColFILIBefore, t.before);
        indices(ColFILIAfter, t.after);
        // Columns 2 to 5, the four index columns; task and status keep the default alignment.
        for (int col = ColFILIBefore; col < TaskColumns; ++col)
            item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
        QStringList changes;
        for (const FieldChange& f : t.fields) {
            auto* child = new QTreeWidgetItem(item);
            child->setText(ColTask, FieldChangeText(f));
            // Lets the sentence run across all columns. It takes effect only for an item already
            // in a tree, which the child is, since it was made under its task.
            child->setFirstColumnSpanned(true);
            changes << FieldChangeText(f);
        }
        // The tooltip repeats the child rows, so the changes can still be read when the task is
        // folded.
        if (!changes.isEmpty())
            item->setToolTip(ColTask, PlainToolTip(changes.join(QLatin1Char('\n'))));
        // Done after the children are added; a task without changes has none and looks the same
        // either way.
        item->setExpanded(true);
    }
}
