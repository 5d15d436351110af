// The worksheet's procedures, button actions and grid click of frmMain.

#include "main_window.h"

#include "error.h"
#include "number_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Whatever a box holds (typed, pasted or dropped) is read by its leading
// number; only the conversion to the member's type can fail.
double BoxNumber(const QLineEdit* box)
{
    return LeadingNumber(box->text());
}

}  // namespace

void frmMain::txtTask_Change(int Index)
{
    if (Index == 11) {
        cmdTasks[NewTask]->setEnabled(true);
        cmdTasks[CalculateTask]->setEnabled(true);
    }
}

void frmMain::cmdTasks_Click(int Index)
{
    try {
        switch (Index) {
        case NewTask:
            ClearTaskEntry();
            cmdTasks[NewTask]->setEnabled(false);
            cmdTasks[CalculateTask]->setEnabled(false);
            cmdTasks[AddTaskToJob]->setEnabled(false);
            txtTask[11]->setFocus();
            break;
        case CalculateTask:
            ReadTaskEntry();
            ShowTaskResults();
            cmdTasks[AddTaskToJob]->setEnabled(true);
            break;
        case AddTaskToJob:
            AddTaskToJobClicked();
            break;
        case RemoveTask:
            RemoveSelectedTask();
            grdJob.setEnabled(true);
            cmdTasks[CalculateTask]->setEnabled(false);
            cmdTasks[RemoveTask]->setEnabled(false);
            break;
        case CalculateJobCommand: {
            QString caption;
            if (CalculateJob(grdJob, *m_job, curCLI, caption))
                lblCLI->setText(caption);
            break;
        }
        default:
            break;
        }
    } catch (const BrennockError&) {
        // Each step reports what it must; an event handler never lets a
        // failure escape into the event loop.
    }
}

void frmMain::AddTaskToJobClicked()
{
    m_job->AddTask();
    if (m_job->bIsError) {
        m_job->bIsError = false;
        cmdTasks[AddTaskToJob]->setEnabled(false);
        grdJob.setEnabled(true);
        return;
    }
    try {
        grdJob.AddToGrid(*m_job);
    } catch (const BrennockError&) {
        // The task stays in the job; "Calculate Job" reports the bad row.
    }
    cmdTasks[AddTaskToJob]->setEnabled(false);
    UpdateTaskCounter();
    m_job->Reset();
    cmdTasks[RemoveTask]->setEnabled(false);
    grdJob.setEnabled(true);
}

void frmMain::grdJob_Click(int row)
{
    if (!grdJob.Enabled() || row < 1 || row >= JobGrid::Rows)
        return;
    try {
        m_job->Reset();
        const QString name = grdJob.text(row, JobGrid::ColName);
        if (name.isEmpty())
            return;
        m_job->UpdateTaskObjectFromCollection(name);
        ShowTaskInEntry();
        grdJob.DeleteRow(row);
        m_job->RemoveTaskFromCollection(name);
        UpdateTaskCounter();
        ShowTaskResults();
        grdJob.setEnabled(false);
        cmdTasks[RemoveTask]->setEnabled(true);
    } catch (const BrennockError&) {
        // Ends the click at the step reached, without a message.
    }
}

void frmMain::ReadTaskEntry()
{
    try {
        CTask& task = m_job->Task();
        task.setLC(varLC);
        task.setAngleDest(DoubleToInteger(BoxNumber(txtTask[7])));
        task.setAngleOrigin(DoubleToInteger(BoxNumber(txtTask[6])));
        task.setAvgWgt(DoubleToSingle(BoxNumber(txtTask[0])));
        task.setCoupling(cboTask->currentText());
        task.setDuration(DoubleToSingle(BoxNumber(txtTask[10])));
        task.setFrequency(Currency::fromDouble(BoxNumber(txtTask[9])));
        task.setHorizonDest(DoubleToInteger(BoxNumber(txtTask[4])));
        task.setHorizonOrigin(DoubleToInteger(BoxNumber(txtTask[2])));
        task.setMaxWgt(DoubleToSingle(BoxNumber(txtTask[1])));
        task.setName(txtTask[11]->text());
        task.setVertDest(DoubleToInteger(BoxNumber(txtTask[5])));
        task.setVertOrigin(DoubleToInteger(BoxNumber(txtTask[3])));
        task.setDestControl(chkDestControl->checkState() != Qt::Unchecked);
    } catch (const BrennockError&) {
    }
}

void frmMain::ShowTaskResults()
{
    try {
        const CTask& task = m_job->Task();
        lblTask[0]->setText(CurrencyToText(task.HMO()));
        lblTask[2]->setText(CurrencyToText(task.HMD()));
        lblTask[1]->setText(CurrencyToText(task.VMO()));
        lblTask[3]->setText(CurrencyToText(task.VMD()));
        lblTask[4]->setText(CurrencyToText(task.AMO()));
        lblTask[5]->setText(CurrencyToText(task.AMD()));
        lblTask[6]->setText(CurrencyToText(task.FM()));
        lblTask[7]->setText(CurrencyToText(task.DM()));
        lblTask[8]->setText(CurrencyToText(task.CM()));
        lblTask[9]->setText(CurrencyToText(task.FIRWL()));
        lblTask[10]->setText(CurrencyToText(task.STRWL()));
        lblTask[11]->setText(CurrencyToText(task.FILI()));
        lblTask[12]->setText(CurrencyToText(task.STLI()));
    } catch (const BrennockError&) {
    }
}

void frmMain::ClearTaskEntry()
{
    for (QLineEdit* box : txtTask) {
        if (box)
            box->clear();
    }
    for (QLabel* label : lblTask)
        label->clear();
    cboTask->setCurrentIndex(-1);
    chkDestControl->setCheckState(Qt::Unchecked);
    lblCLI->clear();
}

void frmMain::UpdateTaskCounter()
{
    const int32_t n = m_job->TaskCount();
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

void frmMain::ShowTaskInEntry()
{
    try {
        const CTask& task = m_job->Task();
        txtTask[0]->setText(SingleToText(task.AvgWgt()));
        txtTask[1]->setText(SingleToText(task.MaxWgt()));
        txtTask[2]->setText(IntegerToText(task.HorizonOrigin()));
        txtTask[4]->setText(IntegerToText(task.HorizonDest()));
        txtTask[5]->setText(IntegerToText(task.VertDest()));
        txtTask[3]->setText(IntegerToText(task.VertOrigin()));
        txtTask[6]->setText(IntegerToText(task.AngleOrigin()));
        txtTask[7]->setText(IntegerToText(task.AngleDest()));
        txtTask[9]->setText(CurrencyToText(task.Frequency()));
        txtTask[10]->setText(SingleToText(task.Duration()));
        txtTask[11]->setText(task.Name());
        // The list holds the three couplings; a stored text in other letter
        // case still picks its entry, anything else leaves the choice blank.
        cboTask->setCurrentIndex(
            task.Coupling().isEmpty() ? -1 : cboTask->findText(task.Coupling(), Qt::MatchFixedString));
        chkDestControl->setCheckState(task.DestControl() ? Qt::Checked : Qt::Unchecked);
    } catch (const BrennockError&) {
    }
}

void frmMain::RemoveSelectedTask()
{
    ClearTaskEntry();
}
