#include "all_jobs_pane.h"

#include "job_tree_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

AllJobsPane::AllJobsPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("allJobsPane"));
    model = new JobTreeModel(this);
    model->setObjectName(QStringLiteral("tvwJobsModel"));
    tvwJobs = new QTreeView(this);
    tvwJobs->setObjectName(QStringLiteral("tvwJobs"));
    tvwJobs->setModel(model);
    tvwJobs->setHeaderHidden(true);
    tvwJobs->setRootIsDecorated(true);
    // Every row is one line of text: the view then lays out a hundred
    // thousand jobs without measuring each.
    tvwJobs->setUniformRowHeights(true);
    tvwJobs->setSelectionMode(QAbstractItemView::SingleSelection);
    tvwJobs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Node texts are long (title, CLI and date; weights and frequency): let
    // the view scroll sideways instead of eliding them.
    tvwJobs->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvwJobs->header()->setStretchLastSection(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tvwJobs);

    connect(tvwJobs, &QTreeView::clicked, this, &AllJobsPane::tvwJobs_NodeClick);
    // Enter on a node opens it as a click does; a double click already
    // produced its click, so activation by the mouse is left alone.
    connect(tvwJobs, &QTreeView::activated, this, [this](const QModelIndex& index) {
        if (QApplication::mouseButtons() == Qt::NoButton)
            tvwJobs_NodeClick(index);
    });
    connect(model, &QAbstractItemModel::modelReset, this, &AllJobsPane::openRoots);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                    for (int row = first; row <= last; ++row)
                        tvwJobs->expand(model->index(row, 0));
            });
}

// Only the roots are opened, so that the jobs are in sight at once while
// their tasks stay folded until asked for.
void AllJobsPane::openRoots()
{
    for (int row = 0; row < model->rowCount(); ++row)
        tvwJobs->expand(model->index(row, 0));
}

void AllJobsPane::clearNodes()
{
    model->clearNodes();
}

void AllJobsPane::addNode(const QString& parentKey, const QString& key, const QString& text,
                          std::optional<int32_t> tag)
{
    model->addNode(parentKey, key, text, tag);
}

void AllJobsPane::addJob(const JobNode& job)
{
    model->addJob(job);
}

void AllJobsPane::addTask(int32_t jobId, const TaskNode& task)
{
    model->addTask(jobId, task);
}

void AllJobsPane::nodesComplete()
{
    model->nodesComplete();
}

QModelIndex AllJobsPane::node(const QString& key) const
{
    return model->node(key);
}

std::optional<int32_t> AllJobsPane::nodeTag(const QModelIndex& index)
{
    return JobTreeModel::nodeTag(index);
}

QString AllJobsPane::nodeText(const QModelIndex& index)
{
    return index.data(Qt::DisplayRole).toString();
}

void AllJobsPane::tvwJobs_NodeClick(const QModelIndex& Node)
{
    if (const auto tag = nodeTag(Node))
        emit jobNodeClicked(*tag);
}
