/*
 * Builds and fills a stack of three pages: a hint at index 0, the guide of one task at 1 and the
 * guide of the whole job at 2. The pane keeps its own m_guide and m_jobGuide, and row n of each
 * list stands for element n of the vector behind it, so a list and its guide have to be replaced
 * together. showGuide, clearGuide and setJobGuide take new data in and choose the page; the
 * current row then decides the sentence under the list and, for a task, whether its value can be
 * entered. The buttons change no entry themselves: they emit copies of the chosen changes.
 * Whatever turns the page or replaces a guide has to end in updateSwitch, or the title row's
 * button names the wrong page.
 */
#include "risk_guide_pane.h"

#include "band_look.h"
#include "combined_change.h"
#include "number_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr Currency One = Currency::fromInteger(1);

// An empty value stays empty, so that no unit ever stands alone in a cell. The degree sign follows
// its figure directly and other units after a space: "45" gives "45°", "10" with "lb" gives "10
// lb".
QString WithUnit(const QString& value, const QString& unit)
{
    if (value.isEmpty() || unit.isEmpty())
        return value;
    if (unit == QStringLiteral("°"))
        return value + unit;
    return value + QLatin1Char(' ') + unit;
}

// Plain text is set because the sentences shown here come from outside the pane: a "<" in one
// would otherwise let Qt take it for markup. The text sits at the top as keepRoomFor often makes a
// label taller than its text.
QLabel* WrappedLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

// The order of building matters: the pages get their indices from the order in which they are
// added, the job page copies the palette of lstGuide, and clearGuide at the end touches widgets of
// all three pages.
RiskGuidePane::RiskGuidePane(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("riskGuide"));
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(QStringLiteral("What to change"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 8);
    column->setSpacing(6);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("What to change"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    cmdSwitchGuide = new QToolButton(this);
    cmdSwitchGuide->setObjectName(QStringLiteral("cmdSwitchGuide"));
    cmdSwitchGuide->hide();
    // Turns to the page that is not shown. From the job guide it goes back to the task only while
    // m_guide is set; in the other direction showJobGuideNow checks for itself that there are
    // entries to show.
    connect(cmdSwitchGuide, &QToolButton::clicked, this, [this] {
        if (showsJobGuide() && m_guide)
            m_pages->setCurrentIndex(1);
        else
            showJobGuideNow();
        updateSwitch();
    });
    titleRow->addWidget(cmdSwitchGuide);
    cmdFold = new QToolButton(this);
    cmdFold->setObjectName(QStringLiteral("cmdFoldGuide"));
    cmdFold->setAutoRaise(true);
    cmdFold->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    cmdFold->setToolTip(QStringLiteral("Fold the guide away"));
    cmdFold->setAccessibleName(QStringLiteral("Fold the guide away"));
    connect(cmdFold, &QToolButton::clicked, this, &RiskGuidePane::foldRequested);
    titleRow->addWidget(cmdFold);
    column->addLayout(titleRow);

    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    m_empty = WrappedLabel(m_pages);
    m_empty->setObjectName(QStringLiteral("lblGuideEmpty"));
    m_empty->setText(QStringLiteral("Calculate a task to see its risk and the changes that would "
                                    "bring its lifting indices to 1.0 or below."));
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    m_pages->addWidget(m_empty);

    auto* page = new QWidget(m_pages);
    auto* body = new QVBoxLayout(page);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(6);

    lblSTLIBand = WrappedLabel(page);
    lblSTLIBand->setObjectName(QStringLiteral("lblGuideSTLIBand"));
    lblFILIBand = WrappedLabel(page);
    lblFILIBand->setObjectName(QStringLiteral("lblGuideFILIBand"));
    for (QLabel* band : {lblSTLIBand, lblFILIBand}) {
        band->setMargin(4);
        // Without this a label does not paint its own Window colour, and the background that
        // showBand puts into the palette would not be seen.
        band->setAutoFillBackground(true);
        body->addWidget(band);
    }
    lblTableNote = WrappedLabel(page);
    lblTableNote->setObjectName(QStringLiteral("lblGuideTableNote"));
    lblTableNote->setText(QStringLiteral("The frequency table could not be read: FM counts as 0 "
                                         "here, as in the results."));
    lblTableNote->hide();
    body->addWidget(lblTableNote);

    auto* caption = new QLabel(QStringLiteral("Each change on its own:"), page);
    body->addWidget(caption);

    lstGuide = new QTreeWidget(page);
    lstGuide->setObjectName(QStringLiteral("lstGuide"));
    lstGuide->setAccessibleName(QStringLiteral("Changes that each on their own bring the task to "
                                               "1.0"));
    lstGuide->setColumnCount(Columns);
    lstGuide->setHeaderLabels({QStringLiteral("Change"), QStringLiteral("Now"), QStringLiteral("To"),
                               QStringLiteral("STLI"), QStringLiteral("FILI")});
    QTreeWidgetItem* header = lstGuide->headerItem();
    header->setToolTip(ColFactor, QStringLiteral("The factor to change, alone"));
    header->setToolTip(ColNow, QStringLiteral("Its value now"));
    header->setToolTip(ColTo, QStringLiteral("The value that on its own brings the indices to 1.0 "
                                             "or below"));
    header->setToolTip(ColSTLI, QStringLiteral("The STLI with that value"));
    header->setToolTip(ColFILI, QStringLiteral("The FILI with that value"));
    for (int col = ColNow; col < Columns; ++col)
        header->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
    // A faint mark for the current line (the highlight a quarter over the
    // list's background), so that its figures keep their colours on it.
    QPalette listColours = lstGuide->palette();
    const QColor base = listColours.color(QPalette::Base);
    const QColor mark = listColours.color(QPalette::Highlight);
    // Each channel is three parts base and one part highlight: a base of 255 with a highlight of
    // 55 gives (765 + 55) / 4 = 205.
    listColours.setColor(QPalette::Highlight,
                         QColor((3 * base.red() + mark.red()) / 4, (3 * base.green() + mark.green()) / 4,
                                (3 * base.blue() + mark.blue()) / 4));
    // Selected text is drawn in HighlightedText, usually a light colour meant for the full
    // highlight. On the faint mark it has to be the ordinary text colour to stay readable.
    listColours.setColor(QPalette::HighlightedText, listColours.color(QPalette::Text));
    lstGuide->setPalette(listColours);
    lstGuide->setRootIsDecorated(false);
    lstGuide->setUniformRowHeights(true);
    lstGuide->setAllColumnsShowFocus(true);
    lstGuide->setSelectionMode(QAbstractItemView::SingleSelection);
    lstGuide->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstGuide->setWordWrap(false);
    lstGuide->header()->setStretchLastSection(false);
    // This call sets the mode of all columns at once, so the Stretch for the factor column has to
    // come after it.
    lstGuide->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lstGuide->header()->setSectionResizeMode(ColFactor, QHeaderView::Stretch);
    lstGuide->header()->setSectionsMovable(false);
    // The ten lines and the heading in sight.
    lstGuide->setMinimumHeight(lstGuide->header()->sizeHint().height()
                               + 10 * (lstGuide->fontMetrics().height() + 4)
                               + 2 * lstGuide->frameWidth());
    body->addWidget(lstGuide, 1);

    lblSentence = WrappedLabel(page);
    lblSentence->setObjectName(QStringLiteral("lblGuideSentence"));
    lblSentence->setMinimumHeight(lblSentence->fontMetrics().lineSpacing() * 2);
    body->addWidget(lblSentence);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    cmdUseValue = new QPushButton(QStringLiteral("&Enter this value"), page);
    cmdUseValue->setObjectName(QStringLiteral("cmdUseGuideValue"));
    cmdUseValue->setToolTip(QStringLiteral("Puts the value into the task entry; Calculate Task then "
                                           "shows the index promised here."));
    buttonRow->addWidget(cmdUseValue);
    body->addLayout(buttonRow);

    lblCombined = WrappedLabel(page);
    lblCombined->setObjectName(QStringLiteral("lblGuideCombined"));
    lblCombined->setFrameShape(QFrame::StyledPanel);
    lblCombined->setMargin(4);
    body->addWidget(lblCombined);
    auto* combinedRow = new QHBoxLayout;
    combinedRow->addStretch(1);
    cmdUseCombined = new QPushButton(QStringLiteral("Enter &both values"), page);
    cmdUseCombined->setObjectName(QStringLiteral("cmdUseCombined"));
    cmdUseCombined->setToolTip(QStringLiteral("Puts the two values into the task entry; Calculate Task "
                                              "then shows the indices promised here."));
    combinedRow->addWidget(cmdUseCombined);
    body->addLayout(combinedRow);
    m_pages->addWidget(page);
    // Has to follow the set-up of lstGuide, whose palette it takes over, and the adding of the
    // task page, so that the job page gets index 2.
    m_jobPage = buildJobGuidePage();
    m_pages->addWidget(m_jobPage);

    connect(lstGuide, &QTreeWidget::currentItemChanged, this, &RiskGuidePane::showCurrent);
    // Activation (a double click or Enter, depending on the platform) reaches useCurrent even
    // while cmdUseValue is disabled, which is why that method checks the status again.
    connect(lstGuide, &QTreeWidget::itemActivated, this, &RiskGuidePane::useCurrent);
    connect(cmdUseValue, &QPushButton::clicked, this, &RiskGuidePane::useCurrent);
    connect(cmdUseCombined, &QPushButton::clicked, this, [this] {
        // The combination may be there without being found: then it has a sentence to show but no
        // changes to enter.
        if (m_guide && m_guide->combined && m_guide->combined->found) {
            // A copy: entering the values clears the guide.
            const std::vector<GuideChange> changes = m_guide->combined->changes;
            emit useChanges(changes);
        }
    });
    connect(lstJobGuide, &QTreeWidget::currentItemChanged, this, &RiskGuidePane::showCurrentJobEntry);

    // Room for the longest factor and figures of every column.
    QTreeWidgetItem sample({QStringLiteral("Angle at destination"), QStringLiteral("999.99 lb"),
                            QStringLiteral("99.9999 lb"), QStringLiteral("0.0000"),
                            QStringLiteral("0.0000")});
    int width = 0;
    // Adds 16 pixels a column for the margins around the text. The sum also serves keepRoomFor as
    // the narrowest width for which it wraps a label.
    for (int col = 0; col < Columns; ++col)
        width += lstGuide->fontMetrics().horizontalAdvance(sample.text(col)) + 16;
    lstGuide->setMinimumWidth(width + 2 * lstGuide->frameWidth());
    // Brings the new pane into its empty state by the same path as later: no guide of either kind,
    // so page 0, with the switch hidden and the value button disabled.
    clearGuide();
}

// Colours the label through its palette and gives it the band's sentence. The show() at the end
// matters for the FILI label, which an earlier guide with two equal bands may have hidden.
void RiskGuidePane::showBand(QLabel* label, const QString& what, RiskBand band)
{
    QPalette colours = label->palette();
    colours.setColor(QPalette::Window, ToQColor(band.background()));
    colours.setColor(QPalette::WindowText, ToQColor(band.text()));
    label->setPalette(colours);
    label->setText(BandSentence(what, QString(), band));
    label->show();
}

// A wrapped text keeps the height it needs in the narrowest the pane gets,
// so that a small window never lays the list over it.
void RiskGuidePane::keepRoomFor(QLabel* label, int lines) const
{
    // The larger of two heights wins. With a line spacing of 16, a margin of 4 and one line, the
    // least is 16 + 8 = 24; a text that wraps to three lines at the list's minimum width needs 56
    // and gets that. It depends on the text, so call it after setText.
    const int least = label->fontMetrics().lineSpacing() * lines + 2 * label->margin();
    label->setMinimumHeight(std::max(least, label->heightForWidth(lstGuide->minimumWidth())));
}

// Takes a copy of the guide, rebuilds the list from it and brings the task page forward, even if
// the job guide was on view. The rows are added in the order of guide.lines, on which currentLine
// relies.
void RiskGuidePane::showGuide(const RedesignGuide& guide, RiskBand stliBand, RiskBand filiBand)
{
    m_guide = guide;
    const QString stli = QStringLiteral("STLI ") + guide.stli.toText();
    const QString fili = QStringLiteral("FILI ") + guide.fili.toText();
    // One band, one sentence.
    if (stliBand == filiBand) {
        showBand(lblSTLIBand, stli + QStringLiteral(" and ") + fili, stliBand);
        lblFILIBand->hide();
    } else {
        showBand(lblSTLIBand, stli, stliBand);
        showBand(lblFILIBand, fili, filiBand);
    }
    keepRoomFor(lblSTLIBand, 1);
    keepRoomFor(lblFILIBand, 1);
    lblTableNote->setVisible(guide.tableFailed);

    lstGuide->clear();
    // Lightness runs from 0 to 255, so the upper half counts as a light list. On a dark one the
    // index figures keep the list's own text colour.
    const bool lightList = lstGuide->palette().color(QPalette::Base).lightness() > 127;
    // Will hold the first row whose change is enough on its own, so that the guide opens on a line
    // that can be entered; -1 means none.
    int first = -1;
    for (const GuideLine& line : guide.lines) {
        auto* item = new QTreeWidgetItem(lstGuide);
        item->setText(ColFactor, line.name);
        item->setText(ColNow, WithUnit(line.now, line.unit));
        QFont italic = item->font(ColTo);
        italic.setItalic(true);
        QFont bold = item->font(ColTo);
        bold.setBold(true);
        // The "To" column says in bold what can be entered and in italics what cannot. Only a
        // Reached line has a target value; the other cases put words there, or an upper limit.
        switch (line.status) {
        case GuideStatus::Reached:
            // Where there is an average as well, both figures are shown and the unit comes once,
            // after the second: an average of "8" and a needed value of "10" in lb read "8 / 10
            // lb".
            item->setText(ColTo, line.neededAverage.isEmpty()
                                     ? WithUnit(line.needed, line.unit)
                                     : QStringLiteral("%1 / %2").arg(line.neededAverage,
                                                                     WithUnit(line.needed, line.unit)));
            item->setFont(ColTo, bold);
            if (first < 0)
                first = lstGuide->indexOfTopLevelItem(item);
            break;
        case GuideStatus::NotReachable:
            item->setText(ColTo, QStringLiteral("not alone"));
            item->setFont(ColTo, italic);
            break;
        case GuideStatus::NoChangeNeeded:
            // The factor may stay as it is. If the line still gives a value, it is how far the
            // factor may go: "12" in lb becomes "up to 12 lb".
            item->setText(ColTo, line.needed.isEmpty()
                                     ? QStringLiteral("as now")
                                     : QStringLiteral("up to ") + WithUnit(line.needed, line.unit));
            item->setFont(ColTo, italic);
            break;
        case GuideStatus::NoEffect:
            item->setText(ColTo, QStringLiteral("no effect"));
            item->setFont(ColTo, italic);
            // The whole row is greyed, the name included, as changing this factor does nothing for
            // the indices.
            for (int col = 0; col < Columns; ++col)
                item->setForeground(col, palette().brush(QPalette::Disabled, QPalette::Text));
            break;
        }
        // The other two statuses propose no change, so their index cells stay empty. Within these
        // two, an index is filled in only if the line aims at it.
        if (line.status == GuideStatus::Reached || line.status == GuideStatus::NotReachable) {
            // An index from a zero weight limit is no measure: named, not quoted.
            if (line.aimsAtSTLI)
                item->setText(ColSTLI, line.stliOutside ? QStringLiteral("outside") : line.stli.toText());
            if (line.aimsAtFILI)
                item->setText(ColFILI, line.filiOutside ? QStringLiteral("outside") : line.fili.toText());
            // The bands' dark shades read on a light list only.
            for (int col : {ColSTLI, ColFILI}) {
                // The colour is that of the band the index would fall in after the change, not the
                // one it is in now. A cell left empty above is skipped.
                const Currency index = col == ColSTLI ? line.stli : line.fili;
                const bool outside = col == ColSTLI ? line.stliOutside : line.filiOutside;
                if (lightList && !item->text(col).isEmpty())
                    item->setForeground(col, ToQColor(RiskBand::forIndex(index, outside).text()));
            }
        }
        for (int col = ColNow; col < Columns; ++col)
            item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
        // The paragraph tag makes Qt treat the tooltip as rich text, which wraps a long sentence;
        // the escaping then keeps characters such as "<" and "&" in it as they are.
        for (int col = 0; col < Columns; ++col)
            item->setToolTip(col, QStringLiteral("<p>%1</p>").arg(line.sentence.toHtmlEscaped()));
    }
    // Three cases: no combination hides both the text and the button, one that was not found shows
    // its sentence alone, and one that was found shows both.
    const bool combined = guide.combined.has_value();
    lblCombined->setVisible(combined);
    cmdUseCombined->setVisible(combined && guide.combined->found);
    if (combined) {
        lblCombined->setText(guide.combined->sentence);
        keepRoomFor(lblCombined, 2);
    }
    m_pages->setCurrentIndex(1);
    // With no line reached the first row becomes current, so that a sentence is still shown,
    // though its button stays disabled.
    setCurrentLine(first >= 0 ? first : 0);
    // Called directly as well, since currentItemChanged does not come when the current item stays
    // the same or the list is empty; the sentence and the button would then be left from the last
    // guide.
    showCurrent();
    updateSwitch();
}

// m_guide is reset first because showJobGuidePage ends in updateSwitch, which reads it to hide the
// switch. The job guide is kept, and is what the pane falls back to. Pointers from currentLine are
// no longer valid after this.
void RiskGuidePane::clearGuide()
{
    m_guide.reset();
    lstGuide->clear();
    lblSTLIBand->clear();
    lblFILIBand->clear();
    lblSentence->clear();
    cmdUseValue->setEnabled(false);
    lblCombined->clear();
    showJobGuidePage();
}

// Creates the widgets of the job page and returns it with m_pages as its parent; the caller adds
// it to the stack. The list stays empty until setJobGuide fills it.
QWidget* RiskGuidePane::buildJobGuidePage()
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("jobGuidePage"));
    auto* body = new QVBoxLayout(page);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(6);
    auto* caption = new QLabel(QStringLiteral("Which task first, for the job:"), page);
    body->addWidget(caption);
    lblJobGuideSummary = WrappedLabel(page);
    lblJobGuideSummary->setObjectName(QStringLiteral("lblJobGuideSummary"));
    QFont bold = lblJobGuideSummary->font();
    bold.setBold(true);
    lblJobGuideSummary->setFont(bold);
    body->addWidget(lblJobGuideSummary);
    lblJobGuideTableNote = WrappedLabel(page);
    lblJobGuideTableNote->setObjectName(QStringLiteral("lblJobGuideTableNote"));
    lblJobGuideTableNote->setText(QStringLiteral("The frequency table could not be read: FM counts as 0 "
                                                 "here, as in the results."));
    lblJobGuideTableNote->hide();
    body->addWidget(lblJobGuideTableNote);

    lstJobGuide = new QTreeWidget(page);
    lstJobGuide->setObjectName(QStringLiteral("lstJobGuide"));
    lstJobGuide->setAccessibleName(QStringLiteral("The job's tasks, the one to change first at the top"));
    lstJobGuide->setColumnCount(JobGuideColumns);
    lstJobGuide->setHeaderLabels({QStringLiteral("Task, and its best change"), QStringLiteral("Share"),
                                  QStringLiteral("CLI with it"), QStringLiteral("Without")});
    QTreeWidgetItem* header = lstJobGuide->headerItem();
    header->setToolTip(ColJobTask, QStringLiteral("The job's tasks, the one whose change brings the CLI "
                                                  "lowest first; under each, its best change from its own "
                                                  "guide"));
    header->setToolTip(ColJobShare, QStringLiteral("What the task adds to the CLI (its SubCLI)"));
    header->setToolTip(ColJobCli, QStringLiteral("The CLI that Calculate Job gives with that change"));
    header->setToolTip(ColJobCliWithout, QStringLiteral("The CLI of the job without the task"));
    for (int col = ColJobShare; col < JobGuideColumns; ++col)
        header->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
    lstJobGuide->setPalette(lstGuide->palette());
    lstJobGuide->setRootIsDecorated(false);
    // The user cannot fold a task, so its best change stays in sight under it; setJobGuide does
    // the expanding.
    lstJobGuide->setItemsExpandable(false);
    lstJobGuide->setUniformRowHeights(true);
    lstJobGuide->setAllColumnsShowFocus(true);
    lstJobGuide->setSelectionMode(QAbstractItemView::SingleSelection);
    lstJobGuide->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstJobGuide->setWordWrap(false);
    lstJobGuide->setTextElideMode(Qt::ElideRight);
    lstJobGuide->header()->setStretchLastSection(false);
    lstJobGuide->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lstJobGuide->header()->setSectionResizeMode(ColJobTask, QHeaderView::Stretch);
    lstJobGuide->header()->setSectionsMovable(false);
    body->addWidget(lstJobGuide, 1);

    lblJobGuideSentence = WrappedLabel(page);
    lblJobGuideSentence->setObjectName(QStringLiteral("lblJobGuideSentence"));
    lblJobGuideSentence->setMinimumHeight(lblJobGuideSentence->fontMetrics().lineSpacing() * 2);
    body->addWidget(lblJobGuideSentence);
    auto* hint = WrappedLabel(page);
    hint->setText(QStringLiteral("Every CLI here is what Calculate Job gives for the job with that one task "
                                 "changed, or without it. Calculate a task to see its own guide."));
    hint->setForegroundRole(QPalette::PlaceholderText);
    body->addWidget(hint);
    return page;
}

// Replaces the job guide and rebuilds its list, two rows an entry: the task at the top level and
// its change as a child. It never pulls the user away from a task guide on view; only the page
// choice at the end may turn the page.
void RiskGuidePane::setJobGuide(std::optional<JobGuide> guide)
{
    m_jobGuide = std::move(guide);
    lstJobGuide->clear();
    lblJobGuideSentence->clear();
    if (m_jobGuide) {
        lblJobGuideSummary->setText(m_jobGuide->summary);
        lblJobGuideTableNote->setVisible(m_jobGuide->tableFailed);
        const QString outside = QStringLiteral("outside");
        for (const JobGuideEntry& e : m_jobGuide->entries) {
            auto* item = new QTreeWidgetItem(lstJobGuide);
            item->setText(ColJobTask, e.task);
            QFont bold = item->font(ColJobTask);
            bold.setBold(true);
            item->setFont(ColJobTask, bold);
            item->setText(ColJobShare, CurrencyToText(e.share));
            // A dash means that there is no change to calculate with, which is asked first, since
            // the CLI fields say something only when there is one. After that "outside" takes the
            // place of a figure that is no measure.
            item->setText(ColJobCli, e.changes.empty() ? QStringLiteral("-")
                                     : e.cliOutside    ? outside
                                                       : e.cliText);
            item->setText(ColJobCliWithout, !e.cliWithout         ? QStringLiteral("-")
                                            : e.cliWithoutOutside ? outside
                                                                  : e.cliWithoutText);
            for (int col : {ColJobShare, ColJobCli, ColJobCliWithout})
                item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
            // As a child this row does not count among the top-level items, so the index of a
            // task's row stays equal to the index of its entry.
            auto* change = new QTreeWidgetItem(item);
            // An empty list of changes has two meanings, told apart by overOne: the task is above
            // 1.0 and nothing in its guide is enough, or it needs no change at all.
            change->setText(ColJobTask, e.changes.empty()
                                            ? (e.overOne ? QStringLiteral("No change in its guide is enough")
                                                         : QStringLiteral("None needed: 1.0 or below"))
                                            : ChangesText(e.changes));
            // Qt ignores this for an item that is not in a tree yet; being created with a parent
            // has already put this one there.
            change->setFirstColumnSpanned(true);
            // Enabled but not selectable: the line is not greyed by the style and takes no
            // selection mark. A click can still make it the current item, which
            // showCurrentJobEntry allows for.
            change->setFlags(Qt::ItemIsEnabled);
            if (e.changes.empty())
                change->setForeground(ColJobTask, palette().brush(QPalette::Disabled, QPalette::Text));
            const QString tip = QStringLiteral("<p>%1</p>").arg(e.sentence.toHtmlEscaped());
            for (int col = 0; col < JobGuideColumns; ++col)
                item->setToolTip(col, tip);
            change->setToolTip(ColJobTask, tip);
        }
        // Items start out collapsed and the user cannot open them here, so this has to follow the
        // adding of all rows.
        lstJobGuide->expandAll();
        showCurrentJobEntry();
    }
    // Without a task guide the job guide or the hint is shown. With one, the page turns only if
    // the job page was on view and has just lost its entries; otherwise the user stays where they
    // were.
    if (!m_guide)
        showJobGuidePage();
    else if (showsJobGuide() && !(m_jobGuide && !m_jobGuide->entries.empty()))
        m_pages->setCurrentIndex(1);
    // Needed even if the page did not change: a job guide that arrives while a task guide is on
    // view makes the switch appear, and one that goes hides it.
    updateSwitch();
}

bool RiskGuidePane::showsJobGuide() const
{
    return m_pages->currentWidget() == m_jobPage;
}

// For when there is no task guide: it goes to the hint if the job guide is missing or empty,
// whereas showJobGuideNow leaves the page alone then.
void RiskGuidePane::showJobGuidePage()
{
    const bool any = m_jobGuide && !m_jobGuide->entries.empty();
    m_pages->setCurrentIndex(any ? 2 : 0);
    updateSwitch();
}

void RiskGuidePane::showJobGuideNow()
{
    if (m_jobGuide && !m_jobGuide->entries.empty())
        m_pages->setCurrentIndex(2);
    updateSwitch();
}

void RiskGuidePane::updateSwitch()
{
    // The switch is of use only with two pages to turn between. A job guide without entries counts
    // as none, as everywhere in the pane.
    const bool both = m_guide && m_jobGuide && !m_jobGuide->entries.empty();
    cmdSwitchGuide->setVisible(both);
    const bool job = showsJobGuide();
    // The text names the page a click leads to, not the one on view.
    cmdSwitchGuide->setText(job ? QStringLiteral("This task") : QStringLiteral("Which task first"));
    cmdSwitchGuide->setToolTip(job ? QStringLiteral("The guide of the task in the results row")
                                   : QStringLiteral("Which of the job's tasks to change first"));
}

void RiskGuidePane::showCurrentJobEntry()
{
    if (!m_jobGuide)
        return;
    QTreeWidgetItem* current = lstJobGuide->currentItem();
    // The current item may be the change line under a task. Going up to its parent gives the
    // task's row: the change under the third task leads to row 2 and so to entries[2].
    if (current && current->parent())
        current = current->parent();
    const int row = lstJobGuide->indexOfTopLevelItem(current);
    if (row < 0 || row >= static_cast<int>(m_jobGuide->entries.size())) {
        lblJobGuideSentence->clear();
        return;
    }
    lblJobGuideSentence->setText(m_jobGuide->entries[static_cast<size_t>(row)].sentence);
}

// The pointer leads into m_guide and holds only until the next showGuide or clearGuide. The result
// is null without a guide or a current row; no current item gives row -1, which the range check
// catches.
const GuideLine* RiskGuidePane::currentLine() const
{
    if (!m_guide)
        return nullptr;
    const int row = lstGuide->indexOfTopLevelItem(lstGuide->currentItem());
    if (row < 0 || row >= static_cast<int>(m_guide->lines.size()))
        return nullptr;
    return &m_guide->lines[static_cast<size_t>(row)];
}

// A row outside the list has no item, and the current line then stays as it is.
void RiskGuidePane::setCurrentLine(int row)
{
    if (QTreeWidgetItem* item = lstGuide->topLevelItem(row))
        lstGuide->setCurrentItem(item);
}

// Keeps the sentence and the button in step with the current row. Only a Reached line has a value
// to enter; with no line at all the sentence is emptied and the button disabled.
void RiskGuidePane::showCurrent()
{
    const GuideLine* line = currentLine();
    lblSentence->setText(line ? line->sentence : QString());
    keepRoomFor(lblSentence, 2);
    cmdUseValue->setEnabled(line && line->status == GuideStatus::Reached);
}

void RiskGuidePane::useCurrent()
{
    const GuideLine* line = currentLine();
    if (!line || line->status != GuideStatus::Reached)
        return;
    // A copy: entering the value clears the guide, and the line with it.
    const GuideLine chosen = *line;
    emit useValue(chosen);
}
