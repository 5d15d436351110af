#include "worksheet_pane.h"

#include "number_box.h"
#include "whole_text.h"
#include "worksheet_key_filter.h"
#include "worksheet_ruled_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLabel* SectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* Heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

WorksheetPane::WorksheetPane(QWidget* jobArea, QWidget* buttons, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(buildTitleLine());
    layout->addWidget(buildEntryTable());

    // Results and job area on the left, the command buttons beside them.
    auto* lower = new QHBoxLayout;
    lower->setSpacing(10);
    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(SectionTitle(QStringLiteral("Calculated Data For Each Task"), this));
    left->addWidget(buildResultTable());
    if (jobArea)
        left->addWidget(jobArea, 1);
    lower->addLayout(left, 1);
    if (buttons)
        lower->addWidget(buttons, 0, Qt::AlignTop);
    layout->addLayout(lower, 1);
}

QWidget* WorksheetPane::buildTitleLine()
{
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(SectionTitle(QStringLiteral("Enter Task Variable Data"), line));
    row->addSpacing(24);
    auto* nameLabel = new QLabel(QStringLiteral("Task name:"), line);
    row->addWidget(nameLabel);

    auto* name = new QLineEdit(line);
    name->setObjectName(QStringLiteral("txtTask_11"));
    name->setMinimumWidth(name->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 16);
    nameLabel->setBuddy(name);
    txtTask[NameBox] = name;
    row->addWidget(name, 3);
    row->addSpacing(16);

    chkDestControl = new QCheckBox(QStringLiteral("Control required at destination of lift"), line);
    chkDestControl->setObjectName(QStringLiteral("chkDestControl"));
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
    weightRow->addWidget(new QLabel(QStringLiteral("Weight"), weight));
    lblWeight = new QLabel(QStringLiteral("(Lbs.)"), weight);
    lblWeight->setObjectName(QStringLiteral("lblWeight"));
    weightRow->addWidget(lblWeight);
    weightRow->addStretch(1);
    grid->addWidget(weight, 0, 0, 1, 2);
    grid->addWidget(Heading(QStringLiteral("Hand Location (in)"), table), 0, 2, 1, 4);
    grid->addWidget(Heading(QStringLiteral("Asymmetry Angle (degs)"), table), 0, 6, 1, 2);
    grid->addWidget(Heading(QStringLiteral("Frequency "), table), 0, 8);
    grid->addWidget(Heading(QStringLiteral("Duration"), table), 0, 9);
    grid->addWidget(Heading(QStringLiteral("Coupling"), table), 0, 10);

    // Column headings.
    grid->addWidget(Heading(QStringLiteral("Avg"), table), 1, 0);
    grid->addWidget(Heading(QStringLiteral("Max"), table), 1, 1);
    grid->addWidget(Heading(QStringLiteral("Origin"), table), 1, 2, 1, 2);
    grid->addWidget(Heading(QStringLiteral("Destination"), table), 1, 4, 1, 2);
    grid->addWidget(Heading(QStringLiteral("Origin"), table), 1, 6);
    grid->addWidget(Heading(QStringLiteral("Destination"), table), 1, 7);
    grid->addWidget(Heading(QStringLiteral("Lifts/min"), table), 1, 8);
    grid->addWidget(Heading(QStringLiteral("Hours"), table), 1, 9);
    grid->addWidget(Heading(QStringLiteral("H"), table), 2, 2);
    grid->addWidget(Heading(QStringLiteral("V"), table), 2, 3);
    grid->addWidget(Heading(QStringLiteral("H"), table), 2, 4);
    grid->addWidget(Heading(QStringLiteral("V"), table), 2, 5);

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
        txtTask[index] = box;
        grid->addWidget(box, 3, index < 8 ? index : index - 1);
    }

    cboTask = new QComboBox(table);
    cboTask->setObjectName(QStringLiteral("cboTask"));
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

QWidget* WorksheetPane::buildResultTable()
{
    static const char* const headings[] = {"HMO", "VMO", "HMD", "VMD", "AMO", "AMD", "FM",
                                           "DM", "CM", "FIRWL", "STRWL", "FILI", "STLI"};
    auto* table = new RuledGrid(this);
    QGridLayout* grid = table->grid();
    grid->setVerticalSpacing(8);
    grid->setHorizontalSpacing(6);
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
        lblTask[index] = value;
        grid->addWidget(value, 1, index);
        // No stretch: the columns share the width by what their values
        // need, so a long index gets the room it takes where there is any.
        if (index > 0)
            table->addVerticalRule(index);
    }
    table->addHorizontalRule(1);
    return table;
}
