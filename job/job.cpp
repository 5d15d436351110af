#include "job.h"

#include "error.h"
#include "message_sink.h"

#include <exception>

namespace {

const QString kTitle = QStringLiteral("Brennock II");

}  // namespace

CJob::CJob() : m_task(std::make_shared<CTask>()) {}

CJob::~CJob() = default;

void CJob::AddTask()
{
    try {
        // Checked first: a task beyond the grid's last row would stay in the job
        // without a row, and every later Calculate Job would fail on it.
        if (colTasks.count() >= MaxTasks) {
            MsgBox(QStringLiteral("The job grid holds at most 24 tasks: this task was not added "
                                  "to the job."),
                   MsgButtons::OK, MsgIcon::Exclamation, kTitle);
            bIsError = true;
            return;
        }
        colTasks.add(m_task, m_task->Name());
        m_taskCount = colTasks.count();
    } catch (const BrennockError& e) {
        if (e.number() == ErrorNumber::DuplicateKey) {
            MsgBox(QStringLiteral("There is already a task of this name in the job; ")
                       + QStringLiteral("change the name of this task and re-calculate before "
                                        "adding to job."),
                   MsgButtons::OK, MsgIcon::None, kTitle);
        } else {
            MsgBox(QStringLiteral("An unidentified error has been encountered; check your work."),
                   MsgButtons::OK, MsgIcon::None, kTitle);
        }
        bIsError = true;
    } catch (const std::exception&) {
        MsgBox(QStringLiteral("An unidentified error has been encountered; check your work."),
               MsgButtons::OK, MsgIcon::None, kTitle);
        bIsError = true;
    }
}

void CJob::UpdateTaskObjectFromCollection(const QString& strKey)
{
    // The old current task may still be an entry of the collection; replacing
    // it (not overwriting it) keeps that entry as it is.
    m_task = std::make_shared<CTask>();
    std::shared_ptr<CTask> stored;
    try {
        stored = colTasks.item(strKey);
    } catch (const BrennockError&) {
        MsgBox(QStringLiteral("Try Again"), MsgButtons::OK, MsgIcon::Exclamation,
               QStringLiteral("BrennockII"));
        return;
    }
    // A task is its fields (task_fields.h) and nothing else: a plain copy.
    *m_task = *stored;
}

void CJob::RemoveTaskFromCollection(const QString& Taskname)
{
    colTasks.remove(Taskname);
    m_taskCount = colTasks.count();
}

void CJob::Reset()
{
    m_task = std::make_shared<CTask>();
}

void CJob::ClearTasks()
{
    colTasks.clear();
    m_taskCount = colTasks.count();
}
