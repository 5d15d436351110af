#include "job_header_pane.h"

#include "error.h"
#include "job.h"
#include "ole_date.h"

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TaskList::TaskList(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("lstTasks"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { lstTasks_Click(); });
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
    QListWidget::keyPressEvent(event);
    if (currentRow() != before && currentRow() >= 0)
        lstTasks_Click();
}

void TaskList::clearItems()
{
    clear();
}

void TaskList::addItem(const QString& text, int32_t itemData)
{
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, QVariant::fromValue<qint32>(itemData));
    QListWidget::addItem(item);
}

int32_t TaskList::itemData(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? it->data(Qt::UserRole).value<qint32>() : 0;
}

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
    static const char* const captions[FieldCount] = {"Department", "Job Title", "Analyst", "Date",
                                                     "Job Description"};

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);

    for (int i = 0; i < 4; ++i) {
        m_lines[i] = new QLineEdit(this);
        m_lines[i]->setObjectName(QStringLiteral("txtInfo%1").arg(i));
        m_lines[i]->setMinimumWidth(220);
        m_labels[i] = new QLabel(QString::fromLatin1(captions[i]), this);
        m_labels[i]->setBuddy(m_lines[i]);
        grid->addWidget(m_labels[i], i + 1, 0);
        grid->addWidget(m_lines[i], i + 1, 1);
    }
    const QDate today = QDate::currentDate();
    m_lines[Date]->setToolTip(QStringLiteral("The date of the analysis, for example %1 or %2")
                                  .arg(OleDateToText(DateToOle(today)), today.toString(Qt::ISODate)));

    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("txtInfo4"));
    m_description->setTabChangesFocus(true);
    m_description->setMinimumWidth(220);
    m_labels[JobDescription] = new QLabel(QString::fromLatin1(captions[JobDescription]), this);
    m_labels[JobDescription]->setBuddy(m_description);
    grid->addWidget(m_labels[JobDescription], 0, 2, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(m_description, 1, 2, 4, 1);

    lstTasks = new TaskList(this);
    lstTasks->setMinimumWidth(150);
    grid->addWidget(lstTasks, 1, 3, 4, 1);

    for (int i = 0; i < FieldCount; ++i)
        m_labels[i]->setObjectName(QStringLiteral("lblInfo%1").arg(i));

    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 3);
    grid->setColumnStretch(3, 2);

    setTabOrder(m_lines[0], m_lines[1]);
    setTabOrder(m_lines[1], m_lines[2]);
    setTabOrder(m_lines[2], m_lines[3]);
    setTabOrder(m_lines[3], m_description);
    setTabOrder(m_description, lstTasks);
}

QString JobHeaderPane::txtInfo(int Index) const
{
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
}

QWidget* JobHeaderPane::txtInfoBox(int Index) const
{
    if (Index == JobDescription)
        return m_description;
    return m_lines.at(Index);
}

void JobHeaderPane::ClearJobInfo()
{
    for (int i = 0; i < FieldCount; ++i)
        setTxtInfo(i, QString());
}

void JobHeaderPane::ShowJobInfo(const CJob& job)
{
    setTxtInfo(Date, job.HasAnalysisDate() ? OleDateToText(job.AnalysisDate()) : QString());
    setTxtInfo(Analyst, job.Analyst());
    setTxtInfo(Department, job.Department());
    setTxtInfo(JobDescription, job.JobDescription());
    setTxtInfo(JobTitle, job.JobTitle());
}

void JobHeaderPane::ReadJobInfo(CJob& job) const
{
    const QString dateText = txtInfo(Date);
    const std::optional<double> date = TextToOleDate(dateText);
    if (!date) {
        const QString example = OleDateToText(DateToOle(QDate::currentDate()));
        const QString what = dateText.trimmed().isEmpty()
                                 ? QStringLiteral("The Date box is empty.")
                                 : QStringLiteral("The Date box does not hold a date: \"%1\".").arg(dateText);
        throw BrennockError(ErrorNumber::TypeMismatch, QStringLiteral("ReadJobInfo"),
                            what + QStringLiteral(" Type the date of the analysis, for example %1 or %2.")
                                       .arg(example, QDate::currentDate().toString(Qt::ISODate)));
    }
    job.setAnalysisDate(*date);
    job.setAnalyst(txtInfo(Analyst));
    job.setDepartment(txtInfo(Department));
    job.setJobDescription(txtInfo(JobDescription));
    job.setJobTitle(txtInfo(JobTitle));
}
