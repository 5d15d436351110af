#pragma once

#include "currency.h"
#include "job_risk.h"
#include "job_tree_nodes.h"

#include <QAbstractItemModel>
#include <QString>

#include <cstdint>
#include <optional>

// What the All Jobs view shows, whichever way the jobs come: all of them
// read at once into a tree (JobTreeModel, for a job database without the
// listing queries), or a page at a time as the view scrolls
// (JobPagesModel). Three levels: the root node "JOB DATA", the jobs under
// it, the tasks under a job; the same columns, roles, texts, bands and
// tooltips either way.
class AllJobsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The node's tag (a job's ID) as qint32, in every column of its row;
    // nothing for untagged nodes.
    static constexpr int TagRole = Qt::UserRole;
    // The node's whole text in one line, in every column of its row.
    static constexpr int NodeTextRole = Qt::UserRole + 1;

    enum Column { ColJob, ColID, ColDate, ColAnalyst, ColDepartment, ColCLI, ColumnCount };

    using QAbstractItemModel::QAbstractItemModel;

    // Shows only the jobs whose title, department, analyst or a task name
    // holds `text` (letter case ignored), each with all its tasks; an empty
    // text shows every job.
    virtual void setFilter(const QString& text) = 0;
    const QString& filter() const { return m_filter; }
    // How many jobs there are, and how many of them the filter lets through.
    virtual int jobCount() const = 0;
    virtual int shownJobCount() const = 0;

    // Whether a node is a job whose band waits to be judged from its stored
    // tasks, and judging them (the view judges the jobs in sight). A model
    // that judges each job as it reads it has none waiting.
    virtual bool needsJudging(const QModelIndex&) const { return false; }
    virtual void judge(const QModelIndexList&) {}
    // The band and reason shown for a job's CLI; nothing while it has not
    // been judged.
    virtual std::optional<CLIRisk> jobRisk(int32_t jobId) const = 0;

    // What the view holds of a job; nothing for a job it does not hold.
    struct JobFacts {
        QString title;
        std::optional<Currency> cli;
        int taskCount = 0;
        // The earlier revision it revises, where the database keeps them.
        std::optional<int32_t> previous;
    };
    virtual std::optional<JobFacts> jobFacts(int32_t jobId) const = 0;

    // The node of that key (the root JobTreeRootKey, a job JobNodeKey(id))
    // among those the view holds; invalid when there is none.
    virtual QModelIndex node(const QString& key) = 0;
    static std::optional<int32_t> nodeTag(const QModelIndex& index);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Every judgement was let go (a new risk source): the jobs in sight
    // want judging again.
    void judgementsForgotten();

protected:
    // A job row's cell. `text` is the node's whole text (JobNodeText, or
    // the text a worded node was added with); `judged` its band where it
    // has been judged, `waiting` whether it is still to be judged (no band
    // is shown then: the CLI's value alone would call a CLI the method does
    // not define Low).
    struct JobCell {
        QString text;
        QString label;  // the Job column: the title, or the whole text of a worded node
        std::optional<int32_t> tag;
        std::optional<double> analysisDate;
        std::optional<Currency> cli;
        QString analyst;
        QString department;
        const CLIRisk* judged = nullptr;
        bool waiting = false;
        bool revisesEarlier = false;  // it has earlier revisions (its History)
    };
    static QVariant jobCellData(const JobCell& job, int column, int role);
    // A task row's cell: its whole text and its STLI with the band, where
    // known.
    static QVariant taskCellData(const QString& text, const std::optional<TaskRisk>& risk, int column, int role);
    // A root node's cell.
    static QVariant rootCellData(const QString& text, std::optional<int32_t> tag, int column, int role);

    QString m_filter;
};
