/*
 * Shows a job's header fields and a list of stored tasks side by side, and moves the fields
 * between the boxes and a CJob. ShowJobInfo fills the boxes through setTxtInfo and ReadJobInfo
 * takes them back, and both the note beside the date and the reading back rest on TextToOleDate,
 * so they agree on what counts as a date. The task list turns clicks and key moves into one
 * signal, taskClicked, carrying the stored task ID. Its entries keep their details under
 * DetailRole, which the delegate paints as a second line. The heading methods also set whether
 * details name the job, so call one before adding tasks.
 */
#include "job_header_pane.h"

#include "error.h"
#include "job.h"
#include "number_text.h"
#include "ole_date.h"

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>

namespace {

// Today in the locale's short form and in ISO 8601: "12/16/2026 or 2026-12-16".
QString DateExamples()
{
    // DateToOle and OleDateToText are the route a stored date takes into the Date box, so the
    // first example has the form ShowJobInfo would show.
    const QDate today = QDate::currentDate();
    return QStringLiteral("%1 or %2").arg(OleDateToText(DateToOle(today)), today.toString(Qt::ISODate));
}

// A colour for a warning that reads on the window's background, light or dark.
QColor WarningColour(const QPalette& palette)
{
    // Lightness runs from 0 to 255: a window at 240 gets the dark red, one at 40 the pale red.
    return palette.color(QPalette::Window).lightness() > 127 ? QColor(0xb0, 0x00, 0x20)
                                                             : QColor(0xff, 0x8a, 0x80);
}

}  // namespace

// Draws an entry as its name and, under it, its details in a quieter and
// smaller type; both plain text, cut short with an ellipsis where the list is
// narrow (the tooltip has the whole).
class TaskEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws everything except the text, then the two lines are painted by hand inside
    // the text area the style reports.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString detail = index.data(TaskList::DetailRole).toString();
        // Entries made by addItem carry no detail and keep the standard one-line look.
        if (detail.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // initStyleOption fills in the text as well, so it is cleared afterwards; otherwise the
        // style would draw the name under the hand-painted one.
        QStyleOptionViewItem name = option;
        initStyleOption(&name, index);
        name.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &name, painter, widget);

        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &name, widget);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal
                                                                                 : QPalette::Disabled;
        // The painter is shared by all rows, so the font and pen set below must be undone by the
        // restore at the end.
        painter->save();
        const QFontMetrics nameMetrics(option.font);
        // The first line takes the top of the text area. With a top of 10 and a name height of 16,
        // the detail line starts at 26.
        QRect line = text;
        line.setHeight(nameMetrics.height());
        painter->setFont(option.font);
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(index.data().toString(), Qt::ElideRight, line.width()));
        const QFont small = DetailFont(option.font);
        const QFontMetrics detailMetrics(small);
        line.translate(0, nameMetrics.height());
        line.setHeight(detailMetrics.height());
        painter->setFont(small);
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText
                                                             : QPalette::PlaceholderText));
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                          detailMetrics.elidedText(detail, Qt::ElideRight, line.width()));
        painter->restore();
    }

    // The base class measures the name alone. A base height of 18 and a detail height of 14 give
    // 18 + 14 + 2 = 34. The font must be the one paint uses, or the second line would not fit its
    // row.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (!index.data(TaskList::DetailRole).toString().isEmpty())
            size.rheight() += QFontMetrics(DetailFont(option.font)).height() + 2;
        return size;
    }

    static QFont DetailFont(const QFont& font)
    {
        QFont small = font;
        // pointSizeF is -1 for a font sized in pixels, hence the fallback of 8 points; a 10-point
        // font gives 9.
        small.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.9 : 8);
        return small;
    }
};

TaskList::TaskList(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("lstTasks"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Entries stay in the order they were added.
    setSortingEnabled(false);
    // A view does not take ownership of its delegate; the parent given here is what deletes it.
    setItemDelegate(new TaskEntryDelegate(this));
    setTextElideMode(Qt::ElideRight);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { lstTasks_Click(); });
    // Activating the current entry from the keyboard loads its task again, which keyPressEvent
    // would not do because the row stays the same.
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem*) {
        // A double click has already loaded the task through its click.
        if (QApplication::mouseButtons() == Qt::NoButton)
            lstTasks_Click();
    });
}

void TaskList::keyPressEvent(QKeyEvent* event)
{
    // The arrow keys (and Home, End, Page Up/Down, typing a name) move the
    // selection; the task under it is loaded as a click would load it.
    const int before = currentRow();
    // The base class moves the selection first, and only a changed row loads a task: Up on the
    // first entry does nothing more.
    QListWidget::keyPressEvent(event);
    if (currentRow() != before && currentRow() >= 0)
        lstTasks_Click();
}

// This deletes the items, so no QListWidgetItem pointer may be kept across the call.
void TaskList::clearItems()
{
    clear();
}

void TaskList::addItem(const QString& text, int32_t itemData)
{
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, QVariant::fromValue<qint32>(itemData));
    // The class name is needed because this addItem hides the base ones. The list owns the item
    // from here on.
    QListWidget::addItem(item);
}

// Builds the second line of an entry, such as "job 12 Packing · 20/25 lb · 3 lifts/min", followed
// by the STLI and its band name when the risk is known. Parts that do not apply are never added,
// so no stray separators appear.
QString TaskList::EntryDetail(const TaskListEntry& entry, bool withJob)
{
    const CTask& t = entry.task;
    // A load constant of 51 means pounds; any other value is labelled kg.
    const QString unit = t.LC() == 51 ? QStringLiteral("lb") : QStringLiteral("kg");
    QStringList parts;
    // A job ID of 0 gives no job part, and a blank title leaves just the number. The title is
    // filled in last, so a "%1" inside it is not taken for a placeholder.
    if (withJob && entry.jobId != 0)
        parts << (entry.jobTitle.trimmed().isEmpty()
                      ? QStringLiteral("job %1").arg(entry.jobId)
                      : QStringLiteral("job %1 %2").arg(entry.jobId).arg(entry.jobTitle.simplified()));
    parts << QStringLiteral("%1/%2 %3").arg(SingleToText(t.AvgWgt()), SingleToText(t.MaxWgt()), unit);
    parts << QStringLiteral("%1 lifts/min").arg(CurrencyToText(t.Frequency()));
    if (entry.risk)
        parts << QStringLiteral("STLI %1 %2").arg(CurrencyToText(entry.risk->stli), entry.risk->band.name());
    return parts.join(QStringLiteral(" \u00b7 "));
}

// The detail is composed once, with m_showsJobs as it stands now, so the heading has to be chosen
// before the list is filled.
void TaskList::addTask(const TaskListEntry& entry)
{
    auto* item = new QListWidgetItem(entry.task.Name());
    item->setData(Qt::UserRole, QVariant::fromValue<qint32>(entry.taskId));
    const QString detail = EntryDetail(entry, m_showsJobs);
    item->setData(DetailRole, detail);
    // Plain text: names and titles come from the job database.
    item->setToolTip(QStringLiteral("<p>%1<br>%2</p>")
                         .arg(entry.task.Name().toHtmlEscaped(), detail.toHtmlEscaped()));
    // The second line is only painted, so assistive technology gets it through this role.
    item->setData(Qt::AccessibleDescriptionRole, detail);
    QListWidget::addItem(item);
}

// A row outside the list has no item and gives 0.
int32_t TaskList::itemData(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? it->data(Qt::UserRole).value<qint32>() : 0;
}

// Clicks, activation and key moves all end here. It reads the current row, not the item the signal
// named, and emits nothing when there is none.
void TaskList::lstTasks_Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    emit taskClicked(itemData(row));
}

JobHeaderPane::JobHeaderPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("jobHeaderPane"));
    // The captions are looked up by field index, so their order must match the field constants.
    static const char* const captions[FieldCount] = {"Department", "Job Title", "Analyst", "Date",
                                                     "Job Description"};

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);

    // Builds the four single-line boxes; the description is made separately below. Grid row 0 is
    // left for the headings of the description and the task list, so field i sits in row i + 1.
    // The Date box is placed later, in a row layout of its own.
    for (int i = 0; i < 4; ++i) {
        m_lines[i] = new QLineEdit(this);
        m_lines[i]->setObjectName(QStringLiteral("txtInfo%1").arg(i));
        m_lines[i]->setMinimumWidth(220);
        m_labels[i] = new QLabel(QString::fromLatin1(captions[i]), this);
        m_labels[i]->setBuddy(m_lines[i]);
        grid->addWidget(m_labels[i], i + 1, 0);
        if (i != Date)
            grid->addWidget(m_lines[i], i + 1, 1);
    }
    // This example is worked out once, when the pane is built; CheckDate makes a fresh one for its
    // own message.
    m_lines[Date]->setToolTip(QStringLiteral("The date of the analysis, for example %1").arg(DateExamples()));
    // The date box leaves room beside it for the date as it was read.
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(8);
    m_lines[Date]->setMinimumWidth(120);
    dateRow->addWidget(m_lines[Date], 3);
    lblDateRead = new QLabel(this);
    lblDateRead->setObjectName(QStringLiteral("lblDateRead"));
    lblDateRead->setTextFormat(Qt::PlainText);
    // Room for a long date and time is reserved up front, so the Date box need not shrink when a
    // note appears.
    lblDateRead->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("30 Sep 2026 12:30 PM")));
    lblDateRead->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    dateRow->addWidget(lblDateRead, 2);
    grid->addLayout(dateRow, Date + 1, 1);
    // The date is judged when the user leaves the box or presses Return, not at each keystroke,
    // where a half-typed date would be called wrong.
    connect(m_lines[Date], &QLineEdit::editingFinished, this, &JobHeaderPane::CheckDate);
    // Typing makes the old note out of date, so its text goes at once.
    connect(m_lines[Date], &QLineEdit::textEdited, lblDateRead, &QLabel::clear);

    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("txtInfo4"));
    // Tab moves on to the task list instead of entering a tab character.
    m_description->setTabChangesFocus(true);
    m_description->setMinimumWidth(220);
    m_labels[JobDescription] = new QLabel(QString::fromLatin1(captions[JobDescription]), this);
    m_labels[JobDescription]->setBuddy(m_description);
    grid->addWidget(m_labels[JobDescription], 0, 2, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(m_description, 1, 2, 4, 1);

    lstTasks = new TaskList(this);
    lstTasks->setMinimumWidth(150);
    grid->addWidget(lstTasks, 1, 3, 4, 1);
    lblTasks = new QLabel(this);
    lblTasks->setObjectName(QStringLiteral("lblTasks"));
    // The heading includes a job title, which must not be interpreted as markup.
    lblTasks->setTextFormat(Qt::PlainText);
    lblTasks->setBuddy(lstTasks);
    grid->addWidget(lblTasks, 0, 3, Qt::AlignLeft | Qt::AlignBottom);
    // Needs both the list and its label, so it comes after they are made.
    ShowNoTasks();

    for (int i = 0; i < FieldCount; ++i)
        m_labels[i]->setObjectName(QStringLiteral("lblInfo%1").arg(i));

    // The task list shows two lines a task; it shares the width with the
    // description.
    grid->setColumnStretch(1, 3);
    // The three columns share their width 3:5:4, as far as minimum widths allow: 1200 pixels would
    // split into 300, 500 and 400. The caption column has no stretch.
    grid->setColumnStretch(2, 5);
    grid->setColumnStretch(3, 4);

    // Each call links one pair, so a box inserted into the chain must be linked on both sides.
    setTabOrder(m_lines[0], m_lines[1]);
    setTabOrder(m_lines[1], m_lines[2]);
    setTabOrder(m_lines[2], m_lines[3]);
    setTabOrder(m_lines[3], m_description);
    setTabOrder(m_description, lstTasks);
}

// Sets the heading and the detail mode only; filling the list is the caller's part. Job 7 with the
// title " Line  A " reads "Tasks of job 7: Line A", and a blank title leaves the number alone.
void JobHeaderPane::ShowTasksOfJob(int32_t jobId, const QString& title)
{
    lstTasks->setShowsJobs(false);
    const QString name = title.simplified();
    lblTasks->setText(name.isEmpty() ? QStringLiteral("Tasks of job %1").arg(jobId)
                                     : QStringLiteral("Tasks of job %1: %2").arg(jobId).arg(name));
    lblTasks->setToolTip(QStringLiteral("Click a task to load it into the worksheet."));
    lstTasks->setAccessibleName(lblTasks->text());
}

// Here the tasks come from different jobs, so each detail line names its own.
void JobHeaderPane::ShowAllStoredTasks()
{
    lstTasks->setShowsJobs(true);
    lblTasks->setText(QStringLiteral("All stored tasks"));
    lblTasks->setToolTip(QStringLiteral("Every task of the job database, with the job it comes from. "
                                        "Click a task to load it into the worksheet."));
    lstTasks->setAccessibleName(lblTasks->text());
}

void JobHeaderPane::ShowNoTasks()
{
    lstTasks->setShowsJobs(false);
    lblTasks->setText(QStringLiteral("Stored tasks"));
    lblTasks->setToolTip(QStringLiteral("Open a job in All Jobs to list its tasks here, or choose "
                                        "File > New Job... > Construct from existing tasks to list "
                                        "every stored task."));
    lstTasks->setAccessibleName(lblTasks->text());
}

QString JobHeaderPane::txtInfo(int Index) const
{
    // The description is not among m_lines, so it must be picked out before the lookup.
    if (Index == JobDescription)
        return m_description->toPlainText();
    return m_lines.at(Index)->text();
}

void JobHeaderPane::setTxtInfo(int Index, const QString& text)
{
    if (Index == JobDescription)
        m_description->setPlainText(text);
    else
        m_lines.at(Index)->setText(text);
    // setText raises neither of the signals connected to the Date box, so the note has to be
    // brought up to date here.
    if (Index == Date)
        CheckDate();
}

// Only reports how the date is read: the box keeps its text, and it is ReadJobInfo that refuses a
// bad date.
void JobHeaderPane::CheckDate()
{
    const QString text = m_lines[Date]->text();
    // Starts from the pane's palette rather than the label's, so a warning colour from an earlier
    // check does not linger.
    QPalette colours = palette();
    QString said;  // what the note's tooltip and assistive technology say, in plain text
    if (text.trimmed().isEmpty()) {
        lblDateRead->clear();
    } else if (const std::optional<double> date = TextToOleDate(text)) {
        // The full form lets the user see which part of a date like 03/04 was taken for the month.
        lblDateRead->setText(OleDateToFullText(*date, QLocale()));
        said = QStringLiteral("The Date box is read as this date.");
        colours.setColor(QPalette::WindowText, colours.color(QPalette::PlaceholderText));
    } else {
        lblDateRead->setText(QStringLiteral("Not a date"));
        said = QStringLiteral("\"%1\" is not a date. Type the date of the analysis, for example %2.")
                   .arg(text, DateExamples());
        colours.setColor(QPalette::WindowText, WarningColour(colours));
    }
    // The box's text is the user's: the tooltip shows it as it stands.
    lblDateRead->setToolTip(said.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(said.toHtmlEscaped()));
    lblDateRead->setPalette(colours);
    lblDateRead->setAccessibleDescription(said);
}

QWidget* JobHeaderPane::txtInfoBox(int Index) const
{
    if (Index == JobDescription)
        return m_description;
    return m_lines.at(Index);
}

// This stops only the user's typing: setTxtInfo can still fill the boxes, and the task list still
// responds to clicks.
void JobHeaderPane::setReadOnly(bool readOnly)
{
    for (QLineEdit* line : m_lines)
        line->setReadOnly(readOnly);
    m_description->setReadOnly(readOnly);
}

// Going through setTxtInfo also clears the note beside the date.
void JobHeaderPane::ClearJobInfo()
{
    for (int i = 0; i < FieldCount; ++i)
        setTxtInfo(i, QString());
}

void JobHeaderPane::ShowJobInfo(const CJob& job)
{
    // A job without an analysis date leaves the box empty, and ReadJobInfo then throws until a
    // date is entered.
    setTxtInfo(Date, job.HasAnalysisDate() ? OleDateToText(job.AnalysisDate()) : QString());
    setTxtInfo(Analyst, job.Analyst());
    setTxtInfo(Department, job.Department());
    setTxtInfo(JobDescription, job.JobDescription());
    setTxtInfo(JobTitle, job.JobTitle());
}

// The date is checked before the first setter runs, so a job whose date is refused keeps all its
// former values. The other fields are passed on as typed, blanks included.
void JobHeaderPane::ReadJobInfo(CJob& job) const
{
    const QString dateText = txtInfo(Date);
    const std::optional<double> date = TextToOleDate(dateText);
    // An empty box and unreadable text both end here but get different messages: "abc" is quoted
    // back to the user, a blank box is called empty.
    if (!date) {
        const QString what = dateText.trimmed().isEmpty()
                                 ? QStringLiteral("The Date box is empty.")
                                 : QStringLiteral("The Date box does not hold a date: \"%1\".").arg(dateText);
        throw BrennockError(ErrorNumber::TypeMismatch, QStringLiteral("ReadJobInfo"),
                            what + QStringLiteral(" Type the date of the analysis, for example %1.")
                                       .arg(DateExamples()));
    }
    job.setAnalysisDate(*date);
    job.setAnalyst(txtInfo(Analyst));
    job.setDepartment(txtInfo(Department));
    job.setJobDescription(txtInfo(JobDescription));
    job.setJobTitle(txtInfo(JobTitle));
}
