/*
 * Shows the jobs of a job database as a tree, with a find box above it and the history of the
 * current job and a count of jobs below. The view sits on one of two models: treeModel, filled
 * node by node by the caller, or pagesModel, which showPages prepares; m_model points at the one
 * in view. watchModel ties the pane to the model and its selection and has to run again after each
 * switch. What the user asks for leaves the pane as signals carrying job IDs. Risk bands are
 * judged late, through the m_judgeSoon timer, for the rows in sight.
 */
#include "all_jobs_pane.h"

#include "job_pages_model.h"
#include "job_tree_model.h"
#include "job_tree_nodes.h"
#include "ole_date.h"
#include "error.h"
#include "number_text.h"
#include "stored_jobs.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QTreeView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

AllJobsPane::AllJobsPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("allJobsPane"));
    treeModel = new JobTreeModel(this);
    treeModel->setObjectName(QStringLiteral("tvwJobsModel"));
    pagesModel = new JobPagesModel(this);
    pagesModel->setObjectName(QStringLiteral("tvwJobsPages"));
    // Both models are children of the pane and live as long as it does; m_model only points at the
    // one in view, so a switch frees nothing.
    m_model = treeModel;
    tvwJobs = new QTreeView(this);
    tvwJobs->setObjectName(QStringLiteral("tvwJobs"));
    tvwJobs->setModel(m_model);
    tvwJobs->setRootIsDecorated(true);
    // Every row is one line of text: the view then lays out a hundred
    // thousand jobs without measuring each.
    tvwJobs->setUniformRowHeights(true);
    // Ctrl+click or Shift+click chooses a second job, to compare the two.
    tvwJobs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvwJobs->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvwJobs->setAllColumnsShowFocus(true);
    tvwJobs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvwJobs->setTextElideMode(Qt::ElideRight);
    // The columns take the room their usual contents need; the Job column,
    // which also holds a task's weights and frequency, the rest. A text cut
    // short there is whole in its tooltip. A click on a heading sorts by it;
    // the jobs come sorted by title, as the job database lists them.
    QHeaderView* head = tvwJobs->header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setSectionResizeMode(QHeaderView::Interactive);
    head->setSectionResizeMode(JobTreeModel::ColJob, QHeaderView::Stretch);
    const QFontMetrics metrics = tvwJobs->fontMetrics();
    const auto room = [&](const QString& sample) { return metrics.horizontalAdvance(sample) + 20; };
    tvwJobs->setColumnWidth(JobTreeModel::ColID, room(QStringLiteral("000000")));
    // The sample date goes through the same OleDateToText as the cells, so the width follows
    // whatever format that writes.
    tvwJobs->setColumnWidth(JobTreeModel::ColDate, room(OleDateToText(DateToOle(QDate(2026, 12, 30)))));
    tvwJobs->setColumnWidth(JobTreeModel::ColAnalyst, room(QStringLiteral("Aoife Ní Bhriain")));
    tvwJobs->setColumnWidth(JobTreeModel::ColDepartment, room(QStringLiteral("Maintenance")));
    // The sample is a task's cell, which names its index where a job's cell does not; the further
    // 20 pixels leave room for the band marker beside the text.
    tvwJobs->setColumnWidth(JobTreeModel::ColCLI, room(QStringLiteral("STLI 0.0000  Increased")) + 20);
    head->setMinimumSectionSize(metrics.horizontalAdvance(QStringLiteral("ID")) + 24);
    head->setSortIndicatorShown(true);
    head->setSectionsClickable(true);
    // Set before the connection below is made, so that this first indicator does not call sort on
    // the model.
    head->setSortIndicator(JobTreeModel::ColJob, Qt::AscendingOrder);
    // The lambda looks up m_model at each click, so it follows a switch of model and is connected
    // only once.
    connect(head, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { m_model->sort(column, order); });

    txtFindJobs = new QLineEdit(this);
    txtFindJobs->setObjectName(QStringLiteral("txtFindJobs"));
    txtFindJobs->setPlaceholderText(QStringLiteral("Find jobs by title, department, analyst or task"));
    txtFindJobs->setClearButtonEnabled(true);
    txtFindJobs->setAccessibleName(QStringLiteral("Find jobs"));
    txtFindJobs->setToolTip(QStringLiteral("Shows only the jobs whose title, department, analyst or "
                                           "a task name holds what you type (letter case ignored)."));
    lblJobsShown = new QLabel(this);
    lblJobsShown->setObjectName(QStringLiteral("lblJobsShown"));
    lblJobsShown->setContentsMargins(4, 2, 4, 2);

    mnuJobNode = new QMenu(this);
    mnuJobNode->setObjectName(QStringLiteral("mnuJobNode"));
    mnuJobNode->setToolTipsVisible(true);
    mnuJobOpen = mnuJobNode->addAction(QStringLiteral("&Open in Worksheet"));
    mnuJobOpen->setObjectName(QStringLiteral("mnuJobOpen"));
    mnuJobOpen->setShortcut(QKeySequence(Qt::Key_Return));
    mnuJobOpen->setShortcutContext(Qt::WidgetShortcut);  // the key is the tree's own
    mnuJobCompare = mnuJobNode->addAction(QStringLiteral("&Compare Jobs"));
    mnuJobCompare->setObjectName(QStringLiteral("mnuJobCompare"));
    mnuJobComparePrevious = mnuJobNode->addAction(QStringLiteral("Compare with &Previous Revision"));
    mnuJobComparePrevious->setObjectName(QStringLiteral("mnuJobComparePrevious"));
    mnuJobNode->addSeparator();
    mnuJobDelete = mnuJobNode->addAction(QStringLiteral("&Delete Job..."));
    mnuJobDelete->setObjectName(QStringLiteral("mnuJobDelete"));
    // The shortcut is there for the menu to show; with the focus in the tree, eventFilter answers
    // the key.
    mnuJobDelete->setShortcut(QKeySequence(QKeySequence::Delete));
    mnuJobDelete->setShortcutContext(Qt::WidgetShortcut);
    tvwJobs->setContextMenuPolicy(Qt::CustomContextMenu);

    historyBox = new QWidget(this);
    historyBox->setObjectName(QStringLiteral("historyBox"));
    auto* historyLayout = new QVBoxLayout(historyBox);
    historyLayout->setContentsMargins(4, 2, 4, 2);
    auto* historyHead = new QHBoxLayout;
    lblJobHistory = new QLabel(historyBox);
    lblJobHistory->setObjectName(QStringLiteral("lblJobHistory"));
    lblJobHistory->setTextFormat(Qt::PlainText);
    lblJobHistory->setWordWrap(true);
    historyHead->addWidget(lblJobHistory, 1);
    cmdOpenRevision = new QPushButton(QStringLiteral("Open Read-&Only"), historyBox);
    cmdOpenRevision->setObjectName(QStringLiteral("cmdOpenRevision"));
    cmdOpenRevision->setToolTip(QStringLiteral("Opens the revision chosen in the worksheet, to be read: it "
                                               "cannot be changed or saved"));
    cmdCompareRevision = new QPushButton(QStringLiteral("Compare with the &Next"), historyBox);
    cmdCompareRevision->setObjectName(QStringLiteral("cmdCompareRevision"));
    cmdCompareRevision->setToolTip(QStringLiteral("Compares the revision chosen with the one saved after it"));
    historyHead->addWidget(cmdOpenRevision, 0, Qt::AlignTop);
    historyHead->addWidget(cmdCompareRevision, 0, Qt::AlignTop);
    historyLayout->addLayout(historyHead);
    lstJobHistory = new QTreeWidget(historyBox);
    lstJobHistory->setObjectName(QStringLiteral("lstJobHistory"));
    lstJobHistory->setAccessibleName(QStringLiteral("History: the earlier revisions of the job"));
    lstJobHistory->setColumnCount(HistoryColumns);
    lstJobHistory->setHeaderLabels({QStringLiteral("Saved"), QStringLiteral("By"), QStringLiteral("Job"),
                                    QStringLiteral("ID"), QStringLiteral("CLI")});
    lstJobHistory->setRootIsDecorated(false);
    lstJobHistory->setUniformRowHeights(true);
    lstJobHistory->setAllColumnsShowFocus(true);
    lstJobHistory->setSelectionMode(QAbstractItemView::SingleSelection);
    lstJobHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstJobHistory->header()->setStretchLastSection(false);
    lstJobHistory->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lstJobHistory->header()->setSectionResizeMode(ColRevisionTitle, QHeaderView::Stretch);
    // Room for the heading, five rows and the frame at both edges; a longer history scrolls. With
    // a font 16 pixels high the rows take 5 * (16 + 6) = 110 pixels.
    lstJobHistory->setMaximumHeight(lstJobHistory->header()->sizeHint().height()
                                    + 5 * (lstJobHistory->fontMetrics().height() + 6)
                                    + 2 * lstJobHistory->frameWidth());
    historyLayout->addWidget(lstJobHistory);
    // Stays hidden until showHistoryOf meets a job that has an earlier revision.
    historyBox->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(txtFindJobs);
    layout->addWidget(tvwJobs, 1);
    layout->addWidget(historyBox);
    layout->addWidget(lblJobsShown);

    connect(tvwJobs, &QTreeView::clicked, this, &AllJobsPane::tvwJobs_NodeClick);
    // A double click (its first click has opened the header already) opens
    // the job whole; so does Enter, through the event filter.
    connect(tvwJobs, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const auto tag = nodeTag(index))
            emit openJobRequested(*tag);
    });
    tvwJobs->installEventFilter(this);
    // The markers of the jobs in sight are judged after every change of what
    // is in sight: a rebuild, a filter, a scroll, a node opened or closed, a
    // resize of the view.
    m_judgeSoon.setSingleShot(true);
    // An interval of 0 fires once control is back in the event loop, and starting a running timer
    // only restarts it. A burst of scroll, expand and insert signals in one turn thus ends in a
    // single judgeJobsInSight.
    m_judgeSoon.setInterval(0);
    connect(&m_judgeSoon, &QTimer::timeout, this, &AllJobsPane::judgeJobsInSight);
    const auto judgeSoon = [this] { m_judgeSoon.start(); };
    // The view must have its model by now: watchModel connects to the view's selection model,
    // which setModel creates.
    watchModel(treeModel);
    // Made once and kept out of m_watching, since pagesModel stays the same object whichever model
    // is shown.
    connect(pagesModel, &JobPagesModel::pageFailed, this, &AllJobsPane::listingFailed);
    connect(tvwJobs->verticalScrollBar(), &QScrollBar::valueChanged, this, judgeSoon);
    connect(tvwJobs, &QTreeView::expanded, this, judgeSoon);
    connect(tvwJobs, &QTreeView::collapsed, this, judgeSoon);
    tvwJobs->viewport()->installEventFilter(this);
    connect(tvwJobs, &QWidget::customContextMenuRequested, this, &AllJobsPane::showNodeMenu);
    connect(lstJobHistory, &QTreeWidget::itemActivated, this, [this] {
        if (const auto revision = chosenRevision())
            emit openRevisionRequested(*revision);
    });
    connect(cmdOpenRevision, &QPushButton::clicked, this, [this] {
        if (const auto revision = chosenRevision())
            emit openRevisionRequested(*revision);
    });
    connect(cmdCompareRevision, &QPushButton::clicked, this, &AllJobsPane::compareChosenRevision);
    // Emptying the list also changes its current item, so both buttons go off with the last row.
    connect(lstJobHistory, &QTreeWidget::currentItemChanged, this, [this] {
        const bool chosen = chosenRevision().has_value();
        cmdOpenRevision->setEnabled(chosen);
        cmdCompareRevision->setEnabled(chosen);
    });
    // The earlier revision goes first, then the job. The facts are looked up again at the time of
    // the choice, and without a previous revision nothing is sent.
    connect(mnuJobComparePrevious, &QAction::triggered, this, [this] {
        const auto job = currentJob();
        const auto facts = job ? m_model->jobFacts(*job) : std::nullopt;
        if (facts && facts->previous)
            emit compareJobsRequested(*facts->previous, *job);
    });
    // selectedJobs gives the IDs in ascending order, so the order of the clicks does not count:
    // choosing 12 and then 7 sends 7, 12.
    connect(mnuJobCompare, &QAction::triggered, this, [this] {
        const std::vector<int32_t> jobs = selectedJobs();
        if (jobs.size() == 2)
            emit compareJobsRequested(jobs[0], jobs[1]);
    });
    // No selection signal has come yet, so the two compare items get their first state here.
    updateCompareItem();
    connect(txtFindJobs, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Blanks around the text are dropped, so a box holding only spaces filters nothing. The
        // count is refreshed here whether or not the model resets itself for a new filter.
        m_model->setFilter(text.trimmed());
        showJobCount();
    });
}

AllJobsPane::~AllJobsPane()
{
    // The view goes after the pane's own members, and may still move its
    // scroll bar as it goes: nothing of it may reach the pane then.
    tvwJobs->verticalScrollBar()->disconnect(this);
    tvwJobs->viewport()->removeEventFilter(this);
    tvwJobs->removeEventFilter(this);
    // The models are children too and are destroyed after members such as m_judgeSoon, so their
    // connections are cut as well.
    for (const QMetaObject::Connection& c : std::as_const(m_watching))
        disconnect(c);
}

// Moves the pane's connections from the model watched before to this one. Their handles are kept
// in m_watching so that exactly these can be undone; without that, a second call for the same
// model would run each handler twice. Call it after setModel, as two of the connections belong to
// the view's current selection model.
void AllJobsPane::watchModel(AllJobsModel* watched)
{
    // Made after the view's own: the view has laid out a reset model by the
    // time the roots are opened.
    for (const QMetaObject::Connection& c : std::as_const(m_watching))
        disconnect(c);
    m_watching.clear();
    const auto judgeSoon = [this] { m_judgeSoon.start(); };
    // Starting the timer ahead of openRoots on a reset does no harm: it fires only after all
    // handlers of the signal have run, when the roots are open and their jobs in sight.
    m_watching << connect(watched, &QAbstractItemModel::modelReset, this, judgeSoon)
               << connect(watched, &AllJobsModel::judgementsForgotten, this, judgeSoon)
               << connect(watched, &QAbstractItemModel::layoutChanged, this, judgeSoon)
               << connect(watched, &QAbstractItemModel::rowsInserted, this, judgeSoon)
               << connect(watched, &QAbstractItemModel::modelReset, this, [this] {
                      openRoots();
                      showJobCount();
                      // A reset empties the selection model without sending its signals, so
                      // currentChanged cannot be relied on to take away the history of a job that
                      // is no longer current.
                      showHistoryOf(currentJob());
                  })
               // The view's selection is the model's: a new one with each.
               << connect(tvwJobs->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                          &AllJobsPane::updateCompareItem)
               << connect(tvwJobs->selectionModel(), &QItemSelectionModel::currentChanged, this,
                          [this](const QModelIndex& current) { showHistoryOf(nodeTag(current)); })
               << connect(watched, &QAbstractItemModel::rowsInserted, this,
                          [this](const QModelIndex& parent, int first, int last) {
                              // An invalid parent means that the new rows are roots, which are
                              // opened at once. Jobs inserted under a root stay folded.
                              if (!parent.isValid())
                                  for (int row = first; row <= last; ++row)
                                      tvwJobs->expand(m_model->index(row, 0));
                              showJobCount();
                          });
}

// Puts another model under the view. Asking for the one already shown changes nothing, so its
// selection, open nodes and connections stay.
void AllJobsPane::showModel(AllJobsModel* shown)
{
    if (m_model == shown)
        return;
    m_model = shown;
    // The order matters: setModel gives the view a new selection model, and watchModel then
    // connects to it. The switch itself is no modelReset of the new model, so the roots are opened
    // and the jobs counted by hand below.
    tvwJobs->setModel(shown);
    watchModel(shown);
    openRoots();
    showJobCount();
}

void AllJobsPane::showPages()
{
    // What the find box and the headings say goes with the list.
    const QHeaderView* head = tvwJobs->header();
    // Done before the model is shown, so that the view first meets it with the filter and order
    // already set. When the pages are in view already, showModel returns at once and only this
    // call has an effect.
    pagesModel->prepare(txtFindJobs->text().trimmed(), head->sortIndicatorSection(), head->sortIndicatorOrder());
    showModel(pagesModel);
}

int AllJobsPane::jobCount() const
{
    return m_model->jobCount();
}

int AllJobsPane::shownJobCount() const
{
    return m_model->shownJobCount();
}

// Makes the job current, which also brings up its history through currentChanged. It sends no
// jobNodeClicked, as that comes from a mouse click only. A job that the model does not hold leaves
// everything as it was.
void AllJobsPane::showJob(int32_t lJID)
{
    const QModelIndex job = node(JobNodeKey(lJID));
    if (!job.isValid())
        return;
    tvwJobs->setCurrentIndex(job);
    tvwJobs->scrollTo(job);
}

// Notes where the user is in the list, for restorePlace to find again after the list was read
// anew. Jobs are kept by ID, since indexes do not outlive a reset, and also by row, for the case
// that the job has gone. With the third task of job 12 current, currentJob is 12, currentRow the
// row of job 12 and currentTaskRow 2.
AllJobsPane::Place AllJobsPane::place() const
{
    Place p;
    const QModelIndex current = tvwJobs->currentIndex();
    // A task has no tag but its parent has one, which is how a task row is told from a root.
    // Column 0 is taken in both cases, so that the comparison below tells a task from its job
    // whichever column is current.
    const QModelIndex currentJobNode =
        current.isValid() && !nodeTag(current) && current.parent().isValid() && nodeTag(current.parent())
            ? current.parent().siblingAtColumn(0)
            : current.siblingAtColumn(0);
    if ((p.currentJob = nodeTag(currentJobNode))) {
        p.currentRow = currentJobNode.row();
        if (currentJobNode != current.siblingAtColumn(0))
            p.currentTaskRow = current.row();
    }
    // The row at the top edge of the view, or its job when that row is a task. An untagged root at
    // the top leaves topJob empty, which restorePlace takes as a list not scrolled down.
    const QModelIndex top = tvwJobs->indexAt(QPoint(0, 0));
    const QModelIndex topJob = top.isValid() && !nodeTag(top) && top.parent().isValid() ? top.parent() : top;
    if ((p.topJob = nodeTag(topJob)))
        p.topRow = topJob.row();
    // Goes through the jobs that the model holds at this moment, under every root.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QModelIndex root = m_model->index(r, 0);
        for (int j = 0; j < m_model->rowCount(root); ++j) {
            const QModelIndex job = m_model->index(j, 0, root);
            if (tvwJobs->isExpanded(job))
                if (const auto id = nodeTag(job))
                    p.openJobs << *id;
        }
    }
    return p;
}

void AllJobsPane::restorePlace(const Place& p)
{
    const QModelIndex root = node(QString::fromLatin1(JobTreeRootKey));
    // Looks for the job by ID first and falls back on the row. Row 5 in a list that now has 3 jobs
    // gives min(5, 2) = 2, the last one; a negative row or an empty list gives an invalid index.
    const auto jobAt = [&](std::optional<int32_t> id, int row) {
        QModelIndex job = id ? node(JobNodeKey(*id)) : QModelIndex();
        // A job gone from the list: the one that took its row, or the last.
        if (!job.isValid() && row >= 0 && root.isValid() && m_model->rowCount(root) > 0)
            job = m_model->index(std::min(row, m_model->rowCount(root) - 1), 0, root);
        return job;
    };
    // Opened before anything is scrolled: tasks unfolding above the top job would push it away
    // from the top edge again.
    for (const int32_t id : p.openJobs) {
        const QModelIndex job = node(JobNodeKey(id));
        if (job.isValid())
            tvwJobs->expand(job);
    }
    if (const QModelIndex top = jobAt(p.topJob, p.topRow); top.isValid())
        tvwJobs->scrollTo(top, QAbstractItemView::PositionAtTop);
    QModelIndex current = jobAt(p.currentJob, p.currentRow);
    // The task is taken up again only under the very job it belonged to, and only if that job
    // still has so many tasks. Under a neighbour that stands in for a lost job, the job row itself
    // becomes current.
    if (current.isValid() && p.currentTaskRow >= 0 && nodeTag(current) == p.currentJob
        && p.currentTaskRow < m_model->rowCount(current))
        current = m_model->index(p.currentTaskRow, 0, current);
    if (current.isValid()) {
        tvwJobs->selectionModel()->setCurrentIndex(
            current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // In sight only when it was: the first job is where the user left it.
        if (!p.topJob)
            tvwJobs->scrollTo(current);
    }
}

// Only the roots are opened, so that the jobs are in sight at once while
// their tasks stay folded until asked for.
void AllJobsPane::openRoots()
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        tvwJobs->expand(m_model->index(row, 0));
}

// Writes the count line: "1 job" or "1,234 jobs" without a filter, "3 of 1,234 jobs shown" with
// one. The digits are grouped as the user's locale does it.
void AllJobsPane::showJobCount()
{
    const QLocale locale;
    const int all = m_model->jobCount();
    const int shown = m_model->shownJobCount();
    if (m_model->filter().isEmpty())
        lblJobsShown->setText(all == 1 ? QStringLiteral("1 job")
                                       : QStringLiteral("%1 jobs").arg(locale.toString(all)));
    else
        lblJobsShown->setText(QStringLiteral("%1 of %2 jobs shown")
                                  .arg(locale.toString(shown), locale.toString(all)));
}

// An empty `why` means that jobs can be deleted. Otherwise the menu item is greyed and its tooltip
// gives the reason, which the menu shows because its tooltips are switched on.
void AllJobsPane::setDeleteUnavailable(const QString& why)
{
    mnuJobDelete->setEnabled(why.isEmpty());
    mnuJobDelete->setToolTip(why.isEmpty() ? QStringLiteral("Deletes the job, its links and its "
                                                            "tasks from the job database")
                                           : why);
}

// Gives nothing while a task is current, as its row has no tag; the history and the actions on the
// current job are then off.
std::optional<int32_t> AllJobsPane::currentJob() const
{
    return nodeTag(tvwJobs->currentIndex());
}

// The IDs of the selected jobs, ascending and each once. Selected tasks are passed over, so a job
// chosen together with one of its tasks counts as one job.
std::vector<int32_t> AllJobsPane::selectedJobs() const
{
    std::vector<int32_t> jobs;
    for (const QModelIndex& index : tvwJobs->selectionModel()->selectedRows()) {
        if (const auto tag = nodeTag(index))
            jobs.push_back(*tag);
    }
    // std::unique drops only equal neighbours, so the sort has to come first.
    std::sort(jobs.begin(), jobs.end());
    jobs.erase(std::unique(jobs.begin(), jobs.end()), jobs.end());
    return jobs;
}

// Selects the given jobs and makes the first one found current. IDs that the model does not hold
// are skipped; if none is found, the selection ends up empty.
void AllJobsPane::selectJobs(const std::vector<int32_t>& jobIds)
{
    QItemSelection chosen;
    QModelIndex first;
    for (const int32_t id : jobIds) {
        const QModelIndex job = node(JobNodeKey(id));
        if (!job.isValid())
            continue;
        chosen.select(job, job);
        if (!first.isValid())
            first = job;
    }
    // One call for all the jobs, so the selection changes once and updateCompareItem need not run
    // for every job.
    tvwJobs->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current row alone; selecting with it would drop the other jobs just
    // chosen.
    if (first.isValid())
        tvwJobs->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

// Runs whenever the current row changes and after a reset. The facts that the model already holds
// decide whether there is a history at all, so m_historyReader is called only for a job that
// revises an earlier one.
void AllJobsPane::showHistoryOf(std::optional<int32_t> jobId)
{
    const auto facts = jobId ? m_model->jobFacts(*jobId) : std::nullopt;
    // The list and m_history are emptied together, because compareChosenRevision finds an entry by
    // its row in the list.
    lstJobHistory->clear();
    m_history.clear();
    if (!facts || !facts->previous || !m_historyReader) {
        historyBox->hide();
        return;
    }
    historyBox->show();
    // A failed read must not escape into the signal that led here. The box stays open with the
    // reason in its label, over an empty list and with both buttons off.
    try {
        m_history = m_historyReader(*jobId);
    } catch (const BrennockError& e) {
        lblJobHistory->setText(QStringLiteral("The History of %1 cannot be read: %2")
                                   .arg(JobRecordName(*jobId, facts->title), e.description()));
        cmdOpenRevision->setEnabled(false);
        cmdCompareRevision->setEnabled(false);
        return;
    }
    const auto saved = [](const JobRevision& r) {
        return r.savedAt ? OleDateToText(*r.savedAt) : QStringLiteral("before revisions were kept");
    };
    // Entry 0 is the job itself and the earlier revisions follow it: four entries read as "3
    // earlier revisions".
    const int earlier = int(m_history.size()) - 1;
    // front() may not be called on an empty vector, so an empty history gives a blank revision
    // here.
    const JobRevision own = m_history.empty() ? JobRevision{} : m_history.front().revision;
    lblJobHistory->setText(
        QStringLiteral("History of %1, saved %2 by %3: %4")
            .arg(JobRecordName(*jobId, facts->title), saved(own),
                 own.savedBy.isEmpty() ? QStringLiteral("someone") : own.savedBy,
                 earlier == 1 ? QStringLiteral("1 earlier revision") : QStringLiteral("%1 earlier revisions").arg(earlier)));
    // Starts at 1, as the job itself is told in the label and not listed.
    for (size_t i = 1; i < m_history.size(); ++i) {
        const HistoryEntry& e = m_history[i];
        auto* item = new QTreeWidgetItem(lstJobHistory);
        item->setText(ColSavedAt, saved(e.revision));
        item->setText(ColSavedBy, e.revision.savedBy);
        item->setText(ColRevisionTitle, e.jobTitle);
        item->setText(ColRevisionID, QString::number(e.revision.jobId));
        item->setText(ColRevisionCLI, e.cli ? CurrencyToText(*e.cli) : QString());
        item->setTextAlignment(ColRevisionID, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(ColRevisionCLI, Qt::AlignRight | Qt::AlignVCenter);
        // The ID is kept as a number beside the shown text, and chosenRevision reads it from here.
        item->setData(0, Qt::UserRole, e.revision.jobId);
    }
    // Chooses the revision just before the job's own, so that the buttons have something to act on
    // at once.
    if (QTreeWidgetItem* first = lstJobHistory->topLevelItem(0))
        lstJobHistory->setCurrentItem(first);
    // Covers a list without rows, where no item is made current and currentItemChanged need not
    // come.
    const bool chosen = chosenRevision().has_value();
    cmdOpenRevision->setEnabled(chosen);
    cmdCompareRevision->setEnabled(chosen);
}

std::optional<int32_t> AllJobsPane::chosenRevision() const
{
    const QTreeWidgetItem* item = lstJobHistory->currentItem();
    // isHidden is true only for a box hidden by itself; isVisible would also say no while the
    // whole pane is not on screen.
    if (!item || historyBox->isHidden())
        return std::nullopt;
    return item->data(0, Qt::UserRole).toInt();
}

void AllJobsPane::compareChosenRevision()
{
    // With no current item the row is -1, and the check below ends the method.
    const int row = lstJobHistory->indexOfTopLevelItem(lstJobHistory->currentItem());
    // Row r of the list is entry r + 1 of the history; the one after it, r.
    if (row < 0 || size_t(row) + 1 >= m_history.size())
        return;
    // The older revision goes first. For row 0 that is entry 1 and then entry 0, so the topmost
    // revision is compared with the job as it now stands.
    emit compareJobsRequested(m_history[size_t(row) + 1].revision.jobId, m_history[size_t(row)].revision.jobId);
}

// The two items follow different things: comparing with the previous revision goes by the current
// row, comparing two jobs by the selection, which must hold exactly two.
void AllJobsPane::updateCompareItem()
{
    const auto current = currentJob();
    const auto facts = current ? m_model->jobFacts(*current) : std::nullopt;
    mnuJobComparePrevious->setEnabled(facts && facts->previous);
    const bool two = selectedJobs().size() == 2;
    mnuJobCompare->setEnabled(two);
    mnuJobCompare->setToolTip(two ? QStringLiteral("Shows the two jobs side by side, the one saved first "
                                                   "before")
                                  : QStringLiteral("Choose two jobs to compare: click the first, then "
                                                   "Ctrl+click the second"));
}

void AllJobsPane::judgeJobsInSight()
{
    // A screenful at a turn of the event loop (a view tells its rows once per
    // turn, and measuring them costs more than reading the jobs); a window
    // taller than that takes a further turn.
    constexpr int AtATurn = 64;
    QModelIndexList unjudged;
    bool more = false;
    const int bottom = tvwJobs->viewport()->height();
    // Walks the rows shown, open tasks included, from the top edge until one starts below the
    // viewport. In an empty tree the first index is invalid and nothing is gathered.
    for (QModelIndex node = tvwJobs->indexAt(QPoint(0, 0));
         node.isValid() && tvwJobs->visualRect(node).top() < bottom; node = tvwJobs->indexBelow(node)) {
        if (!m_model->needsJudging(node))
            continue;
        // Tested before adding, so `more` is set only when a 65th row waits. With 100 waiting in
        // sight, 64 are judged in this turn and 36 in the next.
        if (unjudged.size() == AtATurn) {
            more = true;
            break;
        }
        unjudged << node;
    }
    m_model->judge(unjudged);
    // The next turn starts again at the top row and passes over what has been judged by then.
    if (more)
        m_judgeSoon.start();
}

bool AllJobsPane::eventFilter(QObject* watched, QEvent* event)
{
    // Only looks on: the event still goes to the base class below, and so reaches the viewport.
    if (watched == tvwJobs->viewport()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        m_judgeSoon.start();
    if (watched == tvwJobs && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto job = currentJob();
        // Key_Enter is the key of the number pad. Returning true keeps the key from the tree; on a
        // task or a root there is no job, and the tree handles the key as usual.
        if (job && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            emit openJobRequested(*job);
            return true;
        }
        if (job && key->matches(QKeySequence::Delete)) {
            emit deleteJobRequested(*job);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AllJobsPane::showNodeMenu(const QPoint& position)
{
    const QModelIndex index = tvwJobs->indexAt(position);
    const auto job = nodeTag(index);
    // No menu opens on a task, an untagged root or the empty space below the rows.
    if (!job)
        return;
    // A node among those chosen keeps the choice (two jobs to compare).
    if (tvwJobs->selectionModel()->isSelected(index))
        tvwJobs->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    else
        tvwJobs->setCurrentIndex(index);
    // Moving the current row with NoUpdate sends no selectionChanged, so the compare items are
    // brought up to date by hand before the menu opens.
    updateCompareItem();
    // exec waits until the menu closes and gives null when nothing was chosen. Only opening and
    // deleting are handled here; the two compare items act through their triggered signals and
    // would be sent twice if listed below.
    QAction* chosen = mnuJobNode->exec(tvwJobs->viewport()->mapToGlobal(position));
    if (chosen == mnuJobOpen)
        emit openJobRequested(*job);
    else if (chosen == mnuJobDelete)
        emit deleteJobRequested(*job);
}

// Starts a new filling of the tree; addNode, addJob and addTask follow, and nodesComplete ends it.
void AllJobsPane::clearNodes()
{
    // The tree is filled, and shown: the job database has no listing a page
    // at a time.
    showModel(treeModel);
    // The view and the pane's handlers have left pagesModel by now, so emptying it does not
    // disturb what is shown.
    pagesModel->clear();
    treeModel->clearNodes();
}

void AllJobsPane::addNode(const QString& parentKey, const QString& key, const QString& text,
                          std::optional<int32_t> tag)
{
    // Goes to treeModel and not to m_model, as do the other filling methods: only that model is
    // filled from outside. clearNodes has put it in view beforehand.
    treeModel->addNode(parentKey, key, text, tag);
}

void AllJobsPane::addJob(const JobNode& job)
{
    treeModel->addJob(job);
}

void AllJobsPane::addTask(int32_t jobId, const TaskNode& task)
{
    treeModel->addTask(jobId, task);
}

void AllJobsPane::nodesComplete()
{
    treeModel->nodesComplete();
}

void AllJobsPane::setJobPeople(int32_t jobId, const QString& department, const QString& analyst)
{
    treeModel->setJobPeople(jobId, department, analyst);
}

QModelIndex AllJobsPane::node(const QString& key) const
{
    // Asks the model in view, so the result may be invalid for a job that exists but is not held
    // there; callers have to check it.
    return m_model->node(key);
}

std::optional<int32_t> AllJobsPane::nodeTag(const QModelIndex& index)
{
    return AllJobsModel::nodeTag(index);
}

QString AllJobsPane::nodeText(const QModelIndex& index)
{
    return index.data(JobTreeModel::NodeTextRole).toString();
}

void AllJobsPane::tvwJobs_NodeClick(const QModelIndex& Node)
{
    // A click that adds to the choice (to compare two jobs) opens nothing.
    if (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
        return;
    // A click on a row without a tag, such as a task, sends nothing.
    if (const auto tag = nodeTag(Node))
        emit jobNodeClicked(*tag);
}
