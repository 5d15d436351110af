#include "worksheet_pane.h"

#include "band_look.h"
#include "heading_help.h"
#include "number_box.h"
#include "risk_guide_pane.h"
#include "section_title.h"
#include "whole_text.h"
#include "worksheet_key_filter.h"
#include "worksheet_ruled_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The properties that remember which help a widget shows, so that the help
// can follow the length unit (WorksheetPane::setLengthUnit).
constexpr char TipKey[] = "brennockHelpTip";
constexpr char DescriptionKey[] = "brennockHelpDescription";

// A heading, with what it stands for in its tooltip (helpKey: see HelpFor).
QLabel* Heading(const QString& text, QWidget* parent, const QString& helpKey = {})
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    const QString key = helpKey.isEmpty() ? text : helpKey;
    label->setProperty(TipKey, key);
    label->setToolTip(HelpFor(key).toolTip());
    return label;
}

// What each number box holds, for its heading's tooltip and for assistive
// technology; box 8 does not exist.
const char* const BoxHelpKeys[] = {"Avg",         "Max",       "HOrigin", "VOrigin",
                                   "HDest",       "VDest",     "AngleOrigin", "AngleDest",
                                   "",            "Frequency", "Duration"};

void Describe(QWidget* widget, const QString& helpKey, LengthUnit unit = LengthUnit::Inches)
{
    const HeadingHelp help = HelpFor(helpKey, unit);
    widget->setProperty(DescriptionKey, helpKey);
    widget->setAccessibleName(help.name);
    widget->setAccessibleDescription(help.plain());
}

}  // namespace

std::vector<QLineEdit*> WorksheetPane::boxes() const
{
    std::vector<QLineEdit*> all;
    for (const Box b : Boxes)
        all.push_back(m_boxes[b]);
    return all;
}

// Either of jobArea and buttons may be null and is then left out of the layout. The title line and
// tables must be built before the guide is measured below, because the width test relies on their
// size hints.
WorksheetPane::WorksheetPane(QWidget* jobArea, QWidget* buttons, QWidget* parent)
    : QWidget(parent)
{
    auto* sides = new QHBoxLayout(this);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setSpacing(10);
    auto* layout = new QVBoxLayout;
    layout->setSpacing(6);
    sides->addLayout(layout, 1);
    layout->addWidget(buildTitleLine());
    layout->addWidget(buildEntryTable());

    // Results and job area on the left, the command buttons beside them.
    auto* lower = new QHBoxLayout;
    lower->setSpacing(10);
    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(buildResultTitle());
    left->addWidget(buildResultTable());
    // The job area takes the spare height of the left column, so a taller window shows more of it
    // while the result table keeps its size.
    if (jobArea)
        left->addWidget(jobArea, 1);
    lower->addLayout(left, 1);
    if (buttons)
        lower->addWidget(buttons, 0, Qt::AlignTop);
    layout->addLayout(lower, 1);

    // Made last, so that the Tab key reaches it after the worksheet.
    guidePane = new RiskGuidePane(this);
    sides->addWidget(guidePane, 0);
    // Folding from inside the guide goes through setGuideShown too, so that cmdShowGuide loses its
    // check mark along with it.
    connect(guidePane, &RiskGuidePane::foldRequested, this, [this] { setGuideShown(false); });

    // On a screen too narrow for the worksheet and the guide side by side,
    // the guide starts folded away (decided before any layout of the window
    // has counted it in). The margins of the window around the worksheet
    // come to a few dozen pixels.
    if (const QScreen* shownOn = screen()) {
        // Worksheet, gap, guide and 40 pixels for the window's margins. With hints of 900 and 300
        // this gives 900 + 10 + 300 + 40 = 1250: a screen 1200 wide folds the guide, one of
        // exactly 1250 keeps it.
        const int together = layout->sizeHint().width() + sides->spacing() + guidePane->sizeHint().width() + 40;
        if (together > shownOn->availableGeometry().width())
            setGuideShown(false);
    }
}

QWidget* WorksheetPane::buildTitleLine()
{
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(SectionTitle(QStringLiteral("Enter Task Variable Data"), line));
    row->addSpacing(24);
    auto* nameLabel = new QLabel(QStringLiteral("Task name:"), line);
    nameLabel->setToolTip(HelpFor(QStringLiteral("TaskName")).toolTip());
    row->addWidget(nameLabel);

    auto* name = new QLineEdit(line);
    name->setObjectName(QStringLiteral("txtTask_11"));
    Describe(name, QStringLiteral("TaskName"));
    name->setMinimumWidth(name->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 16);
    nameLabel->setBuddy(name);
    m_boxes[NameBox] = name;
    row->addWidget(name, 3);
    row->addSpacing(16);

    chkDestControl = new QCheckBox(QStringLiteral("Control required at destination of lift"), line);
    chkDestControl->setObjectName(QStringLiteral("chkDestControl"));
    chkDestControl->setToolTip(HelpFor(QStringLiteral("DestControl")).toolTip());
    row->addWidget(chkDestControl);
    row->addStretch(1);
    return line;
}

QWidget* WorksheetPane::buildEntryTable()
{
    auto* table = new RuledGrid(this);
    QGridLayout* grid = table->grid();

    // Group headings.
    auto* weight = new QWidget(table);
    auto* weightRow = new QHBoxLayout(weight);
    weightRow->setContentsMargins(0, 0, 0, 0);
    weightRow->addStretch(1);
    auto* weightHeading = new QLabel(QStringLiteral("Weight"), weight);
    weightRow->addWidget(weightHeading);
    lblWeight = new QLabel(QStringLiteral("(Lbs.)"), weight);
    lblWeight->setObjectName(QStringLiteral("lblWeight"));
    for (QLabel* label : {weightHeading, lblWeight})
        label->setToolTip(HelpFor(QStringLiteral("Weight")).toolTip());
    weightRow->addWidget(lblWeight);
    weightRow->addStretch(1);
    grid->addWidget(weight, 0, 0, 1, 2);
    const QString hand = QStringLiteral("Hand Location");
    auto* handHeadings = new QWidget(table);
    auto* handRow = new QHBoxLayout(handHeadings);
    handRow->setContentsMargins(0, 0, 0, 0);
    handRow->setSpacing(weightRow->spacing());
    handRow->addStretch(1);
    handRow->addWidget(Heading(hand, handHeadings));
    lblLength = Heading(QStringLiteral("(in)"), handHeadings, hand);
    lblLength->setObjectName(QStringLiteral("lblLength"));
    handRow->addWidget(lblLength);
    handRow->addStretch(1);
    grid->addWidget(handHeadings, 0, 2, 1, 4);
    grid->addWidget(Heading(QStringLiteral("Asymmetry Angle (degs)"), table, QStringLiteral("Asymmetry")),
                    0, 6, 1, 2);
    grid->addWidget(Heading(QStringLiteral("Frequency "), table, QStringLiteral("Frequency")), 0, 8);
    grid->addWidget(Heading(QStringLiteral("Duration"), table), 0, 9);
    grid->addWidget(Heading(QStringLiteral("Coupling"), table), 0, 10);

    // Column headings.
    grid->addWidget(Heading(QStringLiteral("Avg"), table), 1, 0);
    grid->addWidget(Heading(QStringLiteral("Max"), table), 1, 1);
    grid->addWidget(Heading(QStringLiteral("Origin"), table, hand), 1, 2, 1, 2);
    grid->addWidget(Heading(QStringLiteral("Destination"), table, hand), 1, 4, 1, 2);
    grid->addWidget(Heading(QStringLiteral("Origin"), table, QStringLiteral("AngleOrigin")), 1, 6);
    grid->addWidget(Heading(QStringLiteral("Destination"), table, QStringLiteral("AngleDest")), 1, 7);
    grid->addWidget(Heading(QStringLiteral("Lifts/min"), table, QStringLiteral("Frequency")), 1, 8);
    grid->addWidget(Heading(QStringLiteral("Hours"), table, QStringLiteral("Duration")), 1, 9);
    grid->addWidget(Heading(QStringLiteral("H"), table, QStringLiteral("HOrigin")), 2, 2);
    grid->addWidget(Heading(QStringLiteral("V"), table, QStringLiteral("VOrigin")), 2, 3);
    grid->addWidget(Heading(QStringLiteral("H"), table, QStringLiteral("HDest")), 2, 4);
    grid->addWidget(Heading(QStringLiteral("V"), table, QStringLiteral("VDest")), 2, 5);

    // The entry row: box 8 does not exist, so the frequency box (9) stands in
    // column 8 and the duration box (10) in column 9.
    auto* numeric = new TypedCharacterFilter(TypedCharacterFilter::Mode::Numeric, this);
    auto* guard = new NumberBoxGuard(this);
    const int boxWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000.00")) + 12;
    for (int index = 0; index <= 10; ++index) {
        if (!isNumberBox(index))
            continue;
        auto* box = new QLineEdit(table);
        box->setObjectName(QStringLiteral("txtTask_%1").arg(index));
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setMinimumWidth(boxWidth);
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        box->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        box->installEventFilter(numeric);
        guard->install(box);
        Describe(box, QString::fromLatin1(BoxHelpKeys[index]));
        m_boxes[index] = box;
        grid->addWidget(box, 3, index < 8 ? index : index - 1);
    }

    cboTask = new QComboBox(table);
    cboTask->setObjectName(QStringLiteral("cboTask"));
    Describe(cboTask, QStringLiteral("Coupling"));
    cboTask->setEditable(false);
    // G, F and P choose Good, Fair and Poor; nothing can be typed.
    cboTask->installEventFilter(new TypedCharacterFilter(
        {QStringLiteral("Good"), QStringLiteral("Fair"), QStringLiteral("Poor")}, this));
    // A fixed room for the longest coupling: a width that followed the
    // current choice would make the table jump as the choice changes.
    cboTask->setMinimumContentsLength(4);
    cboTask->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    grid->addWidget(cboTask, 3, 10);

    for (int column = 0; column < 11; ++column)
        grid->setColumnStretch(column, 1);
    grid->setColumnStretch(10, 0);

    // Rules between the groups, and between the headings and the entry row.
    for (int column : {2, 6, 8, 9, 10})
        table->addVerticalRule(column);
    table->addVerticalRule(4, 1, 3);
    table->addHorizontalRule(3);
    grid->setRowMinimumHeight(2, 0);
    return table;
}

QWidget* WorksheetPane::buildResultTitle()
{
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(SectionTitle(QStringLiteral("Calculated Data For Each Task"), line));
    row->addStretch(1);
    cmdShowGuide = new QToolButton(line);
    cmdShowGuide->setObjectName(QStringLiteral("cmdShowGuide"));
    cmdShowGuide->setText(QStringLiteral("What to &change"));
    cmdShowGuide->setCheckable(true);
    // Checked before the signal is connected: at this point guidePane has not been made yet, and
    // setGuideShown would use it.
    cmdShowGuide->setChecked(true);
    cmdShowGuide->setToolTip(QStringLiteral("<p>Shows or folds away the guide beside the worksheet: "
                                            "the risk of the task just calculated and the changes "
                                            "that would each on their own bring its lifting "
                                            "indices to 1.0 or below.</p>"));
    connect(cmdShowGuide, &QToolButton::toggled, this, &WorksheetPane::setGuideShown);
    row->addWidget(cmdShowGuide);
    return line;
}

void WorksheetPane::setLengthUnit(LengthUnit unit)
{
    lblLength->setText(unit == LengthUnit::Centimetres ? QStringLiteral("(cm)") : QStringLiteral("(in)"));
    // Every tooltip and description that tells a rule in lengths tells it in
    // the unit of the task being entered.
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (const QVariant key = widget->property(TipKey); key.isValid())
            widget->setToolTip(HelpFor(key.toString(), unit).toolTip());
        if (const QVariant key = widget->property(DescriptionKey); key.isValid())
            Describe(widget, key.toString(), unit);
    }
}

bool WorksheetPane::guideShown() const
{
    // isHidden tells only whether the guide itself was folded away. isVisible would also be false
    // while the window has not been shown yet.
    return !guidePane->isHidden();
}

// The one place that changes the guide's state, keeping pane and button in step. Checking the
// button emits toggled, which calls this method again with the same value; the second setChecked
// changes nothing, so it ends there.
void WorksheetPane::setGuideShown(bool shown)
{
    guidePane->setVisible(shown);
    cmdShowGuide->setChecked(shown);
}

QWidget* WorksheetPane::buildResultTable()
{
    static const char* const headings[] = {"HMO", "VMO", "HMD", "VMD", "AMO", "AMD", "FM",
                                           "DM", "CM", "FIRWL", "STRWL", "FILI", "STLI"};
    auto* table = new RuledGrid(this);
    m_resultTable = table;
    QGridLayout* grid = table->grid();
    grid->setVerticalSpacing(4);
    grid->setHorizontalSpacing(6);
    QFont noteFont = font();
    noteFont.setPointSizeF(noteFont.pointSizeF() * 0.9);
    // Room for a multiplier or index such as 0.8125; the weight limits get
    // two integer digits. A longer value is drawn smaller, and widens its
    // column when it must.
    for (int index = 0; index < 13; ++index) {
        grid->addWidget(Heading(QString::fromLatin1(headings[index]), table), 0, index);
        auto* value = new WholeTextLabel(
            index == 9 || index == 10 ? QStringLiteral("00.0000") : QStringLiteral("0.0000"), table);
        value->setObjectName(QStringLiteral("lblTask_%1").arg(index));
        value->setAlignment(Qt::AlignCenter);
        value->setMinimumHeight(fontMetrics().height());
        value->setAccessibleName(QString::fromLatin1(headings[index]));
        m_results[index] = value;
        grid->addWidget(value, 1, index);

        // Its word is always shown whole: a long one takes a second line.
        auto* note = new QLabel(table);
        note->setObjectName(QStringLiteral("lblTaskNote_%1").arg(index));
        note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        note->setFont(noteFont);
        note->setMinimumHeight(QFontMetrics(noteFont).height());
        m_notes[index] = note;
        grid->addWidget(note, 2, index);
        // No stretch: the columns share the width by what their values
        // need, so a long index gets the room it takes where there is any.
        if (index > 0)
            table->addVerticalRule(index);
    }
    grid->setRowMinimumHeight(1, fontMetrics().height() + 6);
    table->addHorizontalRule(1);
    return table;
}

void WorksheetPane::showResultBand(int index, std::optional<RiskBand> band, const QString& tip)
{
    if (index != FILIResult && index != STLIResult)
        return;
    QLabel* value = m_results[index];
    QLabel* note = m_notes[index];
    if (!band) {
        m_resultTable->setColumnFill(index, 1, 2, QColor());
        value->setPalette(QPalette());
        note->setPalette(QPalette());
        note->clear();
        note->setToolTip(QString());
        return;
    }
    m_resultTable->setColumnFill(index, 1, 2, ToQColor(band->background()));
    QPalette colours = value->palette();
    colours.setColor(QPalette::WindowText, ToQColor(band->text()));
    value->setPalette(colours);
    note->setPalette(colours);
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    note->setText(BandWordLines(*band));
    note->setToolTip(tip.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(tip.toHtmlEscaped()));
}

void WorksheetPane::markLimiting(int index, bool limiting, const QString& tip)
{
    if (index < 0 || index > 8)
        return;
    QFont font = m_results[index]->font();
    font.setBold(limiting);
    m_results[index]->setFont(font);
    QFont small = m_notes[index]->font();
    small.setItalic(limiting);
    m_notes[index]->setFont(small);
    m_notes[index]->setText(limiting ? QStringLiteral("limiting") : QString());
    m_notes[index]->setToolTip(limiting && !tip.isEmpty()
                                       ? QStringLiteral("<p>%1</p>").arg(tip.toHtmlEscaped())
                                       : QString());
}

// Takes off the marks but leaves the figures, which frmMain clears itself. Columns 9 and 10, the
// weight limits, are passed over because neither marking method ever alters them.
void WorksheetPane::clearResultMarks()
{
    for (int index = 0; index <= 8; ++index)
        markLimiting(index, false);
    showResultBand(FILIResult, std::nullopt);
    showResultBand(STLIResult, std::nullopt);
}
