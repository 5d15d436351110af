/*
 * Turns the stored values of jobs and tasks into tree node texts and list entries, and works out a
 * task's risk band. The default addJob and addTask word a node and hand it to addNode, so a target
 * needs only addNode to show whole nodes. A task finds its parent by the key its job was added
 * under, so the job must go in first.
 */
#include "job_tree_nodes.h"

#include "error.h"
#include "frequency_memo.h"
#include "job_targets.h"
#include "task.h"
#include "number_text.h"
#include "ole_date.h"

QString JobNodeKey(int32_t id)
{
    // Job 12 gets the key "J12"; the digits after the J keep it apart from the root's "JOBS".
    return QLatin1Char('J') + QString::number(id);
}

QString JobNodeText(const JobNode& job)
{
    QString text = job.title;
    text += QStringLiteral("    CLI =  ");
    if (job.cli)
        text += CurrencyToText(*job.cli);
    text += QStringLiteral("    Analysis Date ");
    if (job.analysisDate)
        text += OleDateToText(*job.analysisDate);
    return text;
}

QString TaskNodeText(const TaskNode& task)
{
    const QLatin1String unit = task.pounds ? QLatin1String(" Lb.") : QLatin1String(" Kg.");
    QString text = task.name;
    text += QStringLiteral("  Avg. Weight = ");
    if (task.avgWgt)
        text += SingleToText(*task.avgWgt);
    text += unit;
    text += QStringLiteral("  Maximum Wgt. = ");
    if (task.maxWgt)
        text += SingleToText(*task.maxWgt);
    text += unit;
    text += QStringLiteral("   Frequency = ");
    if (task.frequency)
        text += CurrencyToText(*task.frequency);
    text += QStringLiteral(" Lifts per minute");
    return text;
}

void JobTreeTarget::addJob(const JobNode& job)
{
    addNode(QString::fromLatin1(JobTreeRootKey), JobNodeKey(job.id), JobNodeText(job), job.id);
}

void JobTreeTarget::addTask(int32_t jobId, const TaskNode& task)
{
    // With no key of its own, a task may share its name with another under the same job without
    // being refused.
    addNode(JobNodeKey(jobId), QString(), TaskNodeText(task), std::nullopt);
}

std::optional<TaskRisk> TaskRiskOf(const CTask& task, FrequencyMemo& memo)
{
    try {
        const TaskIndices indices = IndicesOf(task, memo);
        return TaskRisk{indices.stli, RiskBand::forIndex(indices.stli, indices.strwl)};
    } catch (const BrennockError&) {
        return std::nullopt;
    }
}

TaskListEntry ListedTask(int32_t taskId, const CTask& task, FrequencyMemo& memo, int32_t jobId,
                         const QString& jobTitle)
{
    TaskListEntry entry;
    entry.taskId = taskId;
    entry.task = task;
    entry.risk = TaskRiskOf(task, memo);
    // Checked after TaskRiskOf, since its own read may be the one that fails; a failed read raises
    // no exception here but gives an index built on zero multipliers.
    if (memo.failed())
        entry.risk.reset();
    entry.jobId = jobId;
    entry.jobTitle = jobTitle;
    return entry;
}

void TaskListTarget::addTask(const TaskListEntry& entry)
{
    addItem(entry.task.Name(), entry.taskId);
}
