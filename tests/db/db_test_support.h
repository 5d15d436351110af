#pragma once

#include "database.h"
#include "error.h"
#include "job.h"
#include "job_database.h"
#include "job_store.h"
#include "test_session.h"
#include "sqlite_engine.h"
#include "job_targets.h"

#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

struct sqlite3;

// A tree that refuses what the window's tree refuses: a key already present
// and a parent key that is not there.
class RecordingTreeTarget : public JobTreeTarget {
public:
    struct Node {
        QString parentKey;
        QString key;
        QString text;
        std::optional<int32_t> tag;
    };
    void clearNodes() override;
    void addNode(const QString& parentKey, const QString& key, const QString& text,
                 std::optional<int32_t> tag) override;

    // The texts of the children of the node keyed parentKey, in order.
    QStringList childTexts(const QString& parentKey) const;
    std::vector<Node> nodes;
    int clears = 0;

private:
    QHash<QString, int> m_keys;
    std::vector<QString> m_parentOf;  // parent key of each node, "" for roots
};

class RecordingListTarget : public TaskListTarget {
public:
    void clearItems() override { items.clear(); }
    void addItem(const QString& text, int32_t itemData) override
    {
        items.push_back({text, itemData});
    }
    std::vector<std::pair<QString, int32_t>> items;
};

// A second, plain SQLite connection to a file: another program, as far as
// the program under test can tell.
class RawDb {
public:
    explicit RawDb(const QString& path);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    // Runs SQL; fails the test on an error unless allowed.
    void exec(const QString& sql);
    int execRc(const QString& sql);
    // First column of the first row as text ("" when none, "NULL" for Null).
    QString scalar(const QString& sql);
    long long count(const QString& sql) { return scalar(sql).toLongLong(); }
    // Every row of the job tables, to compare contents before and after.
    QString dump();
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// The SQLite handle of a connection to a file.
sqlite3* fileHandle(const std::shared_ptr<Connection>& connection);

// Whether any statement of the connection is still in the middle of a run
// (and so holds a read of the file open).
bool anyStatementBusy(sqlite3* db);

// A fresh job database in a temporary folder, with a session open on it.
class JobDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString file(const QString& name) const { return dir.filePath(name); }
    // The jobs of the session's database.
    JobStore store() const { return StoreOf(database); }
    void replaceQuery(const QString& name, const QString& sql);
    // Takes qryGetJobTree (and qryGetLatestJobTree) out of the catalogue, as
    // in a file made before it was added: RetrieveJobs then runs the queries
    // one by one.
    void withoutJobTree();
    // The file as it stands, closed first so that nothing of it is only in
    // its log.
    QByteArray closedFileBytes();
    // Puts the file back as `bytes`, changes it by `sql` as another program
    // would, and opens the session on it again.
    void reopenChanged(const QByteArray& bytes, const QString& sql);

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<CDatabase> database;
};

// A task with every variable set to something other than its default.
std::shared_ptr<CTask> sampleTask(const QString& name);
// Adds a copy of `task` to the job through its current task.
void addTask(CJob& job, const CTask& task);
void expectSameTask(const CTask& a, const CTask& b);
// Whole file contents, to show that a failed operation changed nothing.
QByteArray fileBytes(const QString& path);

// Runs f and expects a BrennockError whose description contains `part`.
template <typename F>
BrennockError expectFailure(F&& f, const QString& part = QString())
{
    try {
        f();
    } catch (const BrennockError& e) {
        EXPECT_TRUE(e.description().contains(part))
            << "description: " << e.description().toStdString() << "\nexpected part: "
            << part.toStdString();
        return e;
    }
    ADD_FAILURE() << "no failure; expected one containing " << part.toStdString();
    return BrennockError(0, QString(), QString());
}
