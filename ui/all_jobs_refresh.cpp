/*
 * Runs the retrieval against a target that forwards each node to the pane but holds back the
 * completion call. That call is made here once the retrieval has returned without throwing;
 * otherwise the tree model's rebuild is abandoned. Messages raised meanwhile go to a recording
 * sink, and the first of them becomes the returned text.
 */
#include "all_jobs_refresh.h"

#include "all_jobs_pane.h"
#include "error.h"
#include "job_targets.h"
#include "job_tree_model.h"
#include "message_sink.h"

#include <exception>

namespace {

// A rebuild of the view that is shown only when it is whole.
class WholeRebuild : public JobTreeTarget {
public:
    explicit WholeRebuild(AllJobsPane& pane) : m_pane(pane) {}
    void clearNodes() override { m_pane.clearNodes(); }
    void addNode(const QString& parentKey, const QString& key, const QString& text,
                 std::optional<int32_t> tag) override
    {
        m_pane.addNode(parentKey, key, text, tag);
    }
    void addJob(const JobNode& job) override { m_pane.addJob(job); }
    void addTask(int32_t jobId, const TaskNode& task) override { m_pane.addTask(jobId, task); }
    void setJobPeople(int32_t jobId, const QString& department, const QString& analyst) override
    {
        m_pane.setJobPeople(jobId, department, analyst);
    }
    // Swallowed because the retrieval could still throw after calling it; RefreshAllJobsQuietly
    // completes the pane itself.
    void nodesComplete() override {}

private:
    AllJobsPane& m_pane;
};

}  // namespace

QString RefreshAllJobsQuietly(AllJobsPane& pane, const std::function<void(JobTreeTarget&)>& retrieve)
{
    // Must be taken before the retrieval runs, while the pane still has the list the user was
    // looking at.
    const AllJobsPane::Place place = pane.place();
    RecordingMessageSink said;
    QString why;
    {
        ScopedMessageSink quiet(&said);
        WholeRebuild rebuild(pane);
        try {
            retrieve(rebuild);
        } catch (const BrennockError& e) {
            why = e.description();
        } catch (const std::exception& e) {
            why = QString::fromLocal8Bit(e.what());
        }
    }
    if (!why.isEmpty()) {
        pane.treeModel->abandonRebuild();
        return QStringLiteral("The list of jobs could not be brought up to date: %1 F5 reads it again.")
            .arg(why.simplified());
    }
    // Completion comes before restorePlace, which looks for its jobs in the new list.
    pane.nodesComplete();
    pane.restorePlace(place);
    if (!said.messages.empty())
        return said.messages.front().prompt.simplified();
    return QStringLiteral("The list of jobs was brought up to date: jobs were saved or deleted by others.");
}
