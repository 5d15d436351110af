// The worksheet's procedures, button actions and grid click of frmMain.

#include "main_window.h"

#include "notes_pane.h"
#include "risk_guide_pane.h"

#include "band_look.h"
#include "error.h"
#include "job_commands.h"
#include "main_menu.h"
#include "message_sink.h"
#include "number_box.h"
#include "number_text.h"
#include "program_title.h"
#include "task_checks.h"
#include "task_fields.h"
#include "whole_text.h"
#include "worksheet_pane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>

#include <array>
#include <cmath>

namespace {


// The couplings the worksheet offers, in list order.
const std::array<QString, 3> Couplings = {QStringLiteral("Good"), QStringLiteral("Fair"),
                                          QStringLiteral("Poor")};

// How a box is named in a message: its headings in the entry table.
QString BoxName(int index)
{
    static const char* const names[] = {
        "Weight, Avg",           "Weight, Max",           "Hand Location, Origin H",
        "Hand Location, Origin V", "Hand Location, Destination H",
        "Hand Location, Destination V", "Asymmetry Angle, Origin", "Asymmetry Angle, Destination",
        "",                      "Frequency",             "Duration"};
    return QString::fromLatin1(names[index]);
}

// The entry box of a task field, by its index; -1 for the fields with a
// control of their own (the load constant follows the unit).
int EntryBoxOf(TaskFieldId id)
{
    switch (id) {
    case TaskFieldId::AvgWgt: return 0;
    case TaskFieldId::MaxWgt: return 1;
    case TaskFieldId::HorizonOrigin: return 2;
    case TaskFieldId::VertOrigin: return 3;
    case TaskFieldId::HorizonDest: return 4;
    case TaskFieldId::VertDest: return 5;
    case TaskFieldId::AngleOrigin: return 6;
    case TaskFieldId::AngleDest: return 7;
    case TaskFieldId::Frequency: return 9;
    case TaskFieldId::Duration: return 10;
    case TaskFieldId::Name: return 11;
    default: return -1;
    }
}

// A box whose number its member cannot hold, or (with `whole`) a fraction in
// a box of whole inches or degrees.
struct UnreadableBox {
    int index;
    QString range;
    QString whole;
};

// Whatever a box holds is read by its leading number; only the conversion to
// the member's type can fail.
double BoxNumber(const QLineEdit* box)
{
    return LeadingNumber(box->text());
}

// The hand locations are whole inches or centimetres, the angles whole
// degrees: a fraction is refused rather than rounded without a word.
int16_t IntegerBox(const std::array<QLineEdit*, 12>& boxes, int index, LengthUnit unit)
{
    const double number = BoxNumber(boxes[index]);
    if (std::isfinite(number) && std::floor(number) != number)
        throw UnreadableBox{index, QString(),
                            index >= 6                              ? QStringLiteral("whole degrees")
                            : unit == LengthUnit::Centimetres ? QStringLiteral("whole centimetres")
                                                                    : QStringLiteral("whole inches")};
    try {
        return DoubleToInteger(number);
    } catch (const BrennockError&) {
        throw UnreadableBox{index, QStringLiteral("whole numbers from -32768 to 32767"), QString()};
    }
}

float SingleBox(const std::array<QLineEdit*, 12>& boxes, int index)
{
    const UnreadableBox unreadable{index, QStringLiteral("numbers from -3.4E+38 to 3.4E+38"), QString()};
    float value = 0;
    try {
        value = DoubleToSingle(BoxNumber(boxes[index]));
    } catch (const BrennockError&) {
        throw unreadable;
    }
    // A number too long for a double reads as infinite: no weight or duration.
    if (!std::isfinite(value))
        throw unreadable;
    return value;
}

Currency CurrencyBox(const std::array<QLineEdit*, 12>& boxes, int index)
{
    try {
        return Currency::fromDouble(BoxNumber(boxes[index]));
    } catch (const BrennockError&) {
        throw UnreadableBox{
            index, QStringLiteral("numbers from -922337203685477.5808 to 922337203685477.5807"),
            QString()};
    }
}

QString OutOfRangeNote(const char* limit, const char* weight)
{
    return QStringLiteral("This task lies outside the range of the lifting equation: its %1 is 0 "
                          "(a multiplier is 0), so this index is only the %2 weight times "
                          "10,000,000, not a measure of risk.")
        .arg(QLatin1String(limit), QLatin1String(weight));
}

}  // namespace

void frmMain::txtTask_Change(int Index)
{
    if (Index == 11) {
        cmdTasks[NewTask]->setEnabled(true);
        cmdTasks[CalculateTask]->setEnabled(true);
    }
    EntryEdited();
}

void frmMain::EntryEdited()
{
    if (!m_showingTask)
        ClearTaskResults();
}

void frmMain::ClearTaskResults()
{
    m_calculatedNotAdded = false;
    for (QLabel* label : lblTask)
        label->clear();
    m_resultsTask.reset();
    ClearTaskRisk();
    cmdTasks[AddTaskToJob]->setEnabled(false);
}

void frmMain::cmdTasks_Click(int Index)
{
    try {
        switch (Index) {
        case NewTask:
            // Asked for: the task in the entry row, taken out or not, goes.
            ClearTaskEntry();
            cmdTasks[NewTask]->setEnabled(false);
            cmdTasks[CalculateTask]->setEnabled(false);
            cmdTasks[AddTaskToJob]->setEnabled(false);
            txtTask[WorksheetPane::NameBox]->setFocus();
            break;
        case CalculateTask:
            CalculateTaskClicked();
            break;
        case AddTaskToJob:
            AddTaskToJobClicked();
            break;
        case RemoveTask:
            RemoveSelectedTask();
            m_takenOut = false;
            ForgetCLI();
            m_work.grid().setEnabled(true);
            cmdTasks[CalculateTask]->setEnabled(false);
            cmdTasks[RemoveTask]->setEnabled(false);
            break;
        case CalculateJobCommand:
            // The job was just worked out: which of its tasks to change first.
            if (RunCalculateJob())
                m_worksheetPane->guidePane->showJobGuideNow();
            break;
        default:
            break;
        }
    } catch (const BrennockError&) {
        // Each step reports what it must; an event handler never lets a
        // failure escape into the event loop.
    }
}

void frmMain::CalculateTaskClicked()
{
    // Nothing of an earlier calculation may stay in sight if this one stops.
    ClearTaskResults();
    if (!ReadTaskEntry())
        return;
    if (!ShowTaskResults()) {
        MsgBox(QStringLiteral("The results of this task are too large to be held. Check its "
                              "weights and its other figures, then calculate it again."),
               MsgButtons::OK, MsgIcon::Exclamation, ProgramTitle());
        return;
    }
    cmdTasks[AddTaskToJob]->setEnabled(!m_readOnly);
    m_calculatedNotAdded = true;
    // Read, but not as typed: said where it is seen without a dialog.
    const QString duration = DurationBeyondTable(m_work.job().Task().Duration());
    if (!duration.isEmpty()) {
        statusBar()->showMessage(duration.at(0).toUpper() + duration.mid(1)
                                     + QStringLiteral(" (the table's last column serves every "
                                                      "duration above 2 hours)."),
                                 15000);
    }
}

void frmMain::setJobReadOnly(bool readOnly, const QString& why)
{
    m_readOnly = readOnly;
    m_readOnlyWhy = readOnly ? why : QString();
    // A mark that stays in the status bar while the job is to be read only,
    // whatever else the bar says meanwhile.
    if (readOnly && !lblReadOnly) {
        lblReadOnly = new QLabel(QStringLiteral("Read-only revision"), this);
        lblReadOnly->setObjectName(QStringLiteral("lblReadOnly"));
        lblReadOnly->setMargin(2);
        lblReadOnly->setAutoFillBackground(true);
        QPalette tint = lblReadOnly->palette();
        tint.setColor(QPalette::Window, QColor(0xfc, 0xe8, 0xb2));
        tint.setColor(QPalette::WindowText, QColor(0x4a, 0x34, 0x00));
        lblReadOnly->setPalette(tint);
        statusBar()->addPermanentWidget(lblReadOnly);
    }
    if (lblReadOnly) {
        lblReadOnly->setVisible(readOnly);
        lblReadOnly->setToolTip(PlainToolTip(m_readOnlyWhy));
    }
    cmdTasks[AddTaskToJob]->setEnabled(false);
    cmdTasks[RemoveTask]->setEnabled(false);
    m_notesPane->setEditable(!readOnly);
    // The buttons keep their own tooltips (their keys), the reason beside.
    for (Command c : {AddTaskToJob, RemoveTask}) {
        QPushButton* button = cmdTasks[c];
        if (!button->property("ownToolTip").isValid())
            button->setProperty("ownToolTip", button->toolTip());
        const QString own = button->property("ownToolTip").toString();
        button->setToolTip(readOnly ? own + PlainToolTip(why) : own);
    }
}

void frmMain::AddTaskToJobClicked()
{
    if (m_readOnly) {
        statusBar()->showMessage(m_readOnlyWhy, 10000);
        cmdTasks[AddTaskToJob]->setEnabled(false);
        return;
    }
    // A task without a name could never be taken out of the grid again: an
    // empty name cell is an empty row.
    if (m_work.job().Task().Name().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("This task has no name. Type a name for it in the Task name box and "
                              "calculate it again before adding it to the job."),
               MsgButtons::OK, MsgIcon::Exclamation, ProgramTitle());
        cmdTasks[AddTaskToJob]->setEnabled(false);
        m_work.grid().setEnabled(true);
        txtTask[WorksheetPane::NameBox]->setFocus();
        return;
    }
    if (!m_work.addCurrentTask()) {
        cmdTasks[AddTaskToJob]->setEnabled(false);
        m_work.grid().setEnabled(true);
        return;
    }
    ForgetCLI();
    cmdTasks[AddTaskToJob]->setEnabled(false);
    m_takenOut = false;
    m_calculatedNotAdded = false;
    UpdateTaskCounter();
    emit jobTasksChanged();
    m_work.job().Reset();
    cmdTasks[RemoveTask]->setEnabled(false);
    m_work.grid().setEnabled(true);
}

void frmMain::grdJob_Click(int row)
{
    if (!m_work.grid().Enabled() || row < 1 || row >= JobGrid::Rows)
        return;
    // A task of a revision shown read-only stays in it.
    if (m_readOnly) {
        statusBar()->showMessage(m_readOnlyWhy, 10000);
        return;
    }
    try {
        // An empty row holds no task: the click changes nothing, so the task
        // being entered stays the job's current task.
        if (m_work.takeOut(row).isEmpty())
            return;
        ShowTaskInEntry();
        ForgetCLI();
        emit jobTasksChanged();
        UpdateTaskCounter();
        ShowTaskResults();
        m_takenOut = true;
        m_work.grid().setEnabled(false);
        cmdTasks[RemoveTask]->setEnabled(true);
    } catch (const BrennockError&) {
        // Ends the click at the step reached, without a message.
    }
}

bool frmMain::ReadTaskEntry()
{
    // Every box is read before the current task changes, so a box that
    // cannot be read leaves the task as it was.
    CTask read = m_work.job().Task();
    try {
        read.setLC(varLC);
        read.setLengthUnit(m_lengthUnit);
        // In the stored order: the first box that cannot be read is the one named.
        for (const TaskField* f : TaskFieldsInStoredOrder()) {
            const int box = EntryBoxOf(f->id);
            if (box < 0)
                continue;
            switch (f->kind) {
            case TaskFieldKind::Whole:
                f->setValue(read, IntegerBox(txtTask, box, m_lengthUnit));
                break;
            case TaskFieldKind::Single:
                f->setValue(read, SingleBox(txtTask, box));
                break;
            case TaskFieldKind::Currency:
                f->setValue(read, CurrencyBox(txtTask, box));
                break;
            case TaskFieldKind::Text:
                f->setValue(read, txtTask[box]->text());
                break;
            case TaskFieldKind::Boolean:
            case TaskFieldKind::Unit:
                break;
            }
        }
        read.setCoupling(cboTask->currentText());
        read.setDestControl(chkDestControl->checkState() != Qt::Unchecked);
    } catch (const UnreadableBox& box) {
        if (!box.whole.isEmpty())
            MsgBox(QStringLiteral("The %1 box takes %2: %3 is not a whole number. Type a whole "
                                  "number and calculate the task again.")
                       .arg(BoxName(box.index), box.whole, Quoted(txtTask[box.index]->text())),
                   MsgButtons::OK, MsgIcon::Exclamation, ProgramTitle());
        else
            MsgBox(QStringLiteral("The %1 box cannot take %2: it holds %3. Correct it and "
                                  "calculate the task again.")
                       .arg(BoxName(box.index), Quoted(txtTask[box.index]->text()), box.range),
                   MsgButtons::OK, MsgIcon::Exclamation, ProgramTitle());
        txtTask[box.index]->setFocus();
        txtTask[box.index]->selectAll();
        return false;
    }
    // Without a choice the coupling would silently count as Good.
    if (cboTask->currentIndex() < 0 || cboTask->currentText().isEmpty()) {
        MsgBox(QStringLiteral("Choose the coupling of this task, Good, Fair or Poor, and calculate "
                              "it again."),
               MsgButtons::OK, MsgIcon::Exclamation, ProgramTitle());
        cboTask->setFocus();
        return false;
    }
    const QString heavier = AverageAboveMaximum(read);
    if (!heavier.isEmpty()) {
        MsgBox(QStringLiteral("This task cannot be calculated: %1. An average cannot be heavier "
                              "than the heaviest load; correct the weights and calculate the task "
                              "again.")
                   .arg(heavier),
               MsgButtons::OK, MsgIcon::Exclamation, ProgramTitle());
        txtTask[WorksheetPane::AvgWeightBox]->setFocus();
        txtTask[WorksheetPane::AvgWeightBox]->selectAll();
        return false;
    }
    m_work.job().Task() = read;
    return true;
}

bool frmMain::ShowTaskResults()
{
    const CTask& task = m_work.job().Task();
    std::array<Currency, 13> values;
    bool outsideFIRWL = false;
    bool outsideSTRWL = false;
    try {
        values = {task.HMO(), task.VMO(), task.HMD(), task.VMD(), task.AMO(), task.AMD(), task.FM(),
                  task.DM(),  task.CM(),  task.FIRWL(), task.STRWL(), task.FILI(), task.STLI()};
        outsideFIRWL = values[9].isZero();
        outsideSTRWL = values[10].isZero();
    } catch (const BrennockError&) {
        // Half a result row would mix this task with the one before.
        for (QLabel* label : lblTask)
            label->clear();
        m_resultsTask.reset();
        ClearTaskRisk();
        return false;
    }
    for (int i = 0; i < 13; ++i)
        lblTask[i]->setText(CurrencyToText(values[i]));
    m_resultsTask = task;
    const RiskBand filiBand = RiskBand::forIndex(values[11], values[9]);
    const RiskBand stliBand = RiskBand::forIndex(values[12], values[10]);
    // The band and its guidance, and why an index from a zero limit is none.
    auto note = [](const QString& index, const QString& text, RiskBand band, const QString& outside) {
        const QString sentence = BandSentence(index, text, band);
        return outside.isEmpty() ? sentence : sentence + QLatin1Char('\n') + outside;
    };
    if (auto* fili = dynamic_cast<WholeTextLabel*>(lblTask[WorksheetPane::FILIResult]))
        fili->setNote(fili->text(), note(QStringLiteral("FILI"), fili->text(), filiBand,
                                         outsideFIRWL ? OutOfRangeNote("FIRWL", "maximum") : QString()));
    if (auto* stli = dynamic_cast<WholeTextLabel*>(lblTask[WorksheetPane::STLIResult]))
        stli->setNote(stli->text(), note(QStringLiteral("STLI"), stli->text(), stliBand,
                                         outsideSTRWL ? OutOfRangeNote("STRWL", "average") : QString()));
    ShowTaskRisk(filiBand, stliBand);
    return true;
}

QString frmMain::IndexNote(int gridRow, int col) const
{
    if (col != JobGrid::ColFILI && col != JobGrid::ColSTLI)
        return {};
    const QString name = m_work.grid().text(gridRow, JobGrid::ColName);
    if (name.isEmpty() || !m_work.job().Tasks().contains(name))
        return {};
    try {
        const auto task = m_work.job().Tasks().item(name);
        if (col == JobGrid::ColFILI && task->FIRWL().isZero())
            return OutOfRangeNote("FIRWL", "maximum");
        if (col == JobGrid::ColSTLI && task->STRWL().isZero())
            return OutOfRangeNote("STRWL", "average");
    } catch (const BrennockError&) {
    }
    return {};
}

frmMain::EntryTask frmMain::TaskNotInJob() const
{
    if (m_takenOut)
        return EntryTask::TakenOut;
    return m_calculatedNotAdded && cmdTasks[AddTaskToJob]->isEnabled() ? EntryTask::CalculatedNotAdded
                                                                        : EntryTask::None;
}

QString frmMain::EntryTaskName() const
{
    return m_work.job().Task().Name();
}

bool frmMain::AddEntryTaskToJob()
{
    const int32_t before = m_work.job().TaskCount();
    AddTaskToJobClicked();
    return m_work.job().TaskCount() > before;
}

void frmMain::ClearTaskEntry()
{
    m_takenOut = false;
    // The task of the entry row goes, and what was noted on it with it (a
    // task of the job keeps its own).
    CTask& entered = m_work.job().Task();
    bool inJob = false;
    for (int i = 1; i <= m_work.job().Tasks().count() && !inJob; ++i)
        inJob = m_work.job().Tasks().item(i).get() == &entered;
    if (!inJob) {
        entered.setNote(QString());
        entered.setPhotos({});
    }
    for (QLineEdit* box : txtTask) {
        if (box)
            box->clear();
    }
    ClearTaskResults();
    ShowCoupling(QString());
    chkDestControl->setCheckState(Qt::Unchecked);
    ClearCLIBox();
}

void frmMain::UpdateTaskCounter()
{
    const int32_t n = m_work.job().TaskCount();
    if (n == 0) {
        lblCounter->setText(QStringLiteral("There are no tasks in this job."));
        cmdTasks[RemoveTask]->setEnabled(false);
        cmdTasks[CalculateJobCommand]->setEnabled(false);
    } else if (n == 1) {
        lblCounter->setText(QStringLiteral("There is 1 task in this job."));
        cmdTasks[CalculateJobCommand]->setEnabled(true);
    } else {
        lblCounter->setText(QStringLiteral("There are %1 tasks in this job.").arg(n));
    }
}

// The coupling as the task holds it. A text other than the three offered
// (another letter case, or a word of another program) is shown as it stands,
// as an extra entry of the list, so that what is shown is what is computed.
void frmMain::ShowCoupling(const QString& coupling)
{
    while (cboTask->count() > static_cast<int>(Couplings.size()))
        cboTask->removeItem(cboTask->count() - 1);
    if (coupling.isEmpty()) {
        cboTask->setCurrentIndex(-1);
        return;
    }
    int index = cboTask->findText(coupling, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        cboTask->addItem(coupling);
        index = cboTask->count() - 1;
        cboTask->setItemData(index,
                             QStringLiteral("The coupling as stored; not one of Good, Fair and "
                                            "Poor, it counts with a multiplier of 1."),
                             Qt::ToolTipRole);
    }
    cboTask->setCurrentIndex(index);
}

void frmMain::ShowTaskInEntry()
{
    m_calculatedNotAdded = false;
    QScopedValueRollback<bool> showing(m_showingTask, true);
    try {
        const CTask& task = m_work.job().Task();
        for (const TaskField& f : TaskFields())
            if (const int box = EntryBoxOf(f.id); box >= 0)
                txtTask[box]->setText(TaskFieldText(f.value(task), SingleToText));
        ShowCoupling(task.Coupling());
        chkDestControl->setCheckState(task.DestControl() ? Qt::Checked : Qt::Unchecked);
        // A task keeps its units: shown, it brings its load constant and its
        // length unit along.
        if (m_commands)
            m_commands->job->FollowTaskUnit(task.LC(), task.lengthUnit());
    } catch (const BrennockError&) {
    }
}

void frmMain::RemoveSelectedTask()
{
    ClearTaskEntry();
}

void frmMain::ForgetCLI()
{
    m_work.forgetCli();
    ClearCLIBox();
}

void frmMain::ClearCLIBox()
{
    // "Show CLI working" must not show the shares of a job that has changed
    // since.
    m_work.markCliStale();
    lblCLI->clear();
    ClearCLIRisk();
    if (!m_cliStatus.isEmpty() && statusBar()->currentMessage() == m_cliStatus)
        statusBar()->clearMessage();
    m_cliStatus.clear();
}

bool frmMain::RunCalculateJob()
{
    if (m_work.calculate()) {
        lblCLI->setText(m_work.cliText());
        // The band and, for a CLI that is no measure, why: until the next
        // message, so that it can be read at leisure.
        m_cliStatus = ShowCLIRisk();
        statusBar()->showMessage(m_cliStatus);
    }
    return m_work.cliCurrent();
}

bool frmMain::HasTasksToSave()
{
    if (m_work.job().TaskCount() > 0)
        return true;
    MsgBox(QStringLiteral("There is nothing to save: this job holds no task. Add its tasks to the "
                          "job, then save it."),
           MsgButtons::OK, MsgIcon::Information, ProgramTitle());
    return false;
}

bool frmMain::MakeCLICurrent()
{
    if (!m_work.cliCurrent())
        return RunCalculateJob();
    lblCLI->setText(m_work.cliText());
    ShowCLIRisk();
    return true;
}

void frmMain::JobReplaced()
{
    ForgetCLI();
    UpdateTaskCounter();
    // The counter switches "Calculate Job" on as the first task comes in; a
    // job that came in whole, with several tasks, never passed through one.
    if (m_work.job().TaskCount() > 0)
        cmdTasks[CalculateJobCommand]->setEnabled(true);
    // The entry row was blanked: no task is out of the grid any more.
    cmdTasks[RemoveTask]->setEnabled(false);
    m_work.grid().setEnabled(true);
    ShowJobGuide();
    m_notesPane->showJob();
}
