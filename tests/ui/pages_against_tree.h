#pragma once

// The All Jobs view a page at a time (JobPagesModel) against the whole list
// read at once (JobTreeModel, filled by RetrieveJobs), on one job database:
// in every order, with and without a find, the pages read as the view
// scrolls show the same jobs in the same order, with the same tasks, the
// same texts in every column and the same bands, and the same counts. For
// a file (test_job_pages_model.cpp) and a server (server_window.cpp).

#include "database.h"
#include "job.h"
#include "job_pages_model.h"
#include "job_risk.h"
#include "job_store.h"
#include "job_tree_model.h"
#include "ole_date.h"
#include "task.h"

#include <QCoreApplication>
#include <QDate>

#include <gtest/gtest.h>

#include <memory>

namespace pages_against_tree {

// Jobs of every kind the order and the find tell apart: titles alike but
// for letter case, repeated, empty and beyond ASCII, departments and
// analysts alike or missing, dates missing or with a time, CLIs of every
// band, and none to three tasks, 250 in all: more than two pages.
inline void SaveVariedJobs(Connection& db, int count = 250)
{
    const char* const titles[] = {"Packing", "packing", "Ölfass", "", "Tray stacker", "Depalletiser",
                                  "Zed line", "[bracketed]", "Job"};
    const char* const departments[] = {"Shipping", "shipping", "", "Dock", "Bakery"};
    const char* const analysts[] = {"R. Quill", "", "ann", "Ann", "M. Oduya", "J. Brandt", "Zoë"};
    Connection::Transaction all(db);
    JobStore store(db);
    for (int n = 0; n < count; ++n) {
        CJob job;
        job.setJobTitle(QString::fromUtf8(titles[n % 9]) + (n % 5 == 0 ? QString() : QStringLiteral(" %1").arg(n % 37)));
        job.setDepartment(QString::fromUtf8(departments[n % 5]));
        job.setAnalyst(QString::fromUtf8(analysts[n % 7]));
        if (n % 6 != 0)
            job.setAnalysisDate(DateToOle(QDate(2020 + n % 7, 1 + n % 12, 1 + n % 28)) + (n % 4 == 0 ? 0.25 : 0));
        for (int t = 0; t < n % 4; ++t) {
            CTask& task = job.Task();
            task.setName(t == 2 ? QStringLiteral("Carry ö %1").arg(n) : QStringLiteral("Lift %1-%2").arg(n).arg(t));
            task.setLC(n % 3 == 0 ? 23 : 51);
            task.setAvgWgt(10.5f + float(n % 40));
            task.setMaxWgt(20.25f + float(n % 60));
            task.setHorizonOrigin(int16_t(10 + n % 10));
            task.setHorizonDest(12);
            task.setVertOrigin(int16_t(20 + n % 40));
            task.setVertDest(50);
            task.setAngleOrigin(int16_t(n % 90));
            task.setAngleDest(0);
            task.setFrequency(Currency::fromCount(2000 + 1000 * (n % 13)));
            task.setDuration(n % 2 == 0 ? 1.0f : 8.0f);
            task.setCoupling(QStringLiteral("Fair"));
            task.setDestControl(t % 2 == 0);
            job.AddTask();
            job.Reset();
        }
        store.SaveJob(job, Currency::fromCount((n * 7919) % 40000));
    }
    all.Commit();
}

// Every job row shown, with its tasks, as text: the columns of the job,
// then each task's text and STLI.
inline QStringList ShownRows(AllJobsModel& model)
{
    QStringList rows;
    const QModelIndex root = model.index(0, 0);
    for (int r = 0; r < model.rowCount(root); ++r) {
        QStringList cells;
        for (int c = 0; c < AllJobsModel::ColumnCount; ++c)
            cells << model.index(r, c, root).data().toString();
        const QModelIndex job = model.index(r, 0, root);
        cells << job.data(AllJobsModel::NodeTextRole).toString();
        for (int t = 0; t < model.rowCount(job); ++t)
            cells << model.index(t, 0, job).data().toString() << model.index(t, AllJobsModel::ColCLI, job).data().toString();
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

// The whole list, as the window shows it for a job database without the
// listing queries: judged and with every task's STLI read.
inline void ReadWholeList(JobTreeModel& tree, Connection& db)
{
    CJob working;
    JobStore(db).RetrieveJobs(working, tree);
    tree.setRiskReader([&db](const std::vector<int32_t>& ids) { return JobStore(db).TaskRisks(ids); });
    tree.setRiskSource([&db](int32_t id, Currency cli) -> std::optional<CLIRisk> {
        try {
            return StoredJobCLIRisk(JobStore(db).ReadJob(id).tasks, cli);
        } catch (const BrennockError&) {
            return std::nullopt;
        }
    });
}

inline void JudgeAll(JobTreeModel& tree)
{
    const QModelIndex root = tree.index(0, 0);
    QModelIndexList jobs;
    for (int r = 0; r < tree.rowCount(root); ++r) {
        const QModelIndex job = tree.index(r, 0, root);
        jobs << job;
        for (int t = 0; t < tree.rowCount(job); ++t)
            tree.index(t, AllJobsModel::ColCLI, job).data();  // asks for its STLI
    }
    tree.judge(jobs);
    tree.readWantedRisks();
}

inline void ReadToTheEnd(JobPagesModel& pages)
{
    while (pages.hasMore())
        pages.readMore();
}

inline void ExpectPagesShowTheWholeList(const QString& name)
{
    const std::shared_ptr<Connection> db = Connection::open(name);
    JobTreeModel tree;
    ReadWholeList(tree, *db);
    JobPagesModel pages;
    pages.setSource([db] { return JobStore(*db); });

    const QString finds[] = {QString(), QStringLiteral("pack"), QStringLiteral("ö"), QStringLiteral("ANN"),
                             QStringLiteral("lift 17-"), QStringLiteral("[br"), QStringLiteral("100%"),
                             QStringLiteral("nothing like it")};
    for (const QString& find : finds) {
        // The title ascending is the order of qryGetJobs, which the engine
        // keeps by its index and reads a page after the one before.
        for (int column = 0; column < AllJobsModel::ColumnCount; ++column) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                SCOPED_TRACE(QStringLiteral("find \"%1\", column %2, %3")
                                 .arg(find)
                                 .arg(column)
                                 .arg(order == Qt::AscendingOrder ? "ascending" : "descending")
                                 .toStdString());
                tree.setFilter(find);
                tree.sort(column, order);
                JudgeAll(tree);
                pages.prepare(find, column, order);
                pages.reload();
                EXPECT_LE(pages.heldJobCount(), JobPagesModel::PageRows) << "one page until the view scrolls";
                ReadToTheEnd(pages);
                EXPECT_EQ(pages.jobCount(), tree.jobCount());
                EXPECT_EQ(pages.shownJobCount(), tree.shownJobCount());
                const QStringList expected = ShownRows(tree);
                const QStringList got = ShownRows(pages);
                EXPECT_EQ(got.size(), expected.size());
                for (int i = 0; i < std::min(got.size(), expected.size()); ++i)
                    if (got[i] != expected[i]) {
                        ADD_FAILURE() << "row " << i << ":\n  pages: " << got[i].toStdString()
                                      << "\n  whole: " << expected[i].toStdString();
                        break;
                    }
            }
        }
    }
}

}  // namespace pages_against_tree
