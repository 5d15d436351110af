/*
 * Drives a real main window against a database file on disk and reads or alters that file through
 * separate SQLite connections. Each test starts with a new file and an open window, and the
 * accessors reach the panes through the pointers that open() sets. Calling close() and then open()
 * gives a fresh window on the same file, which is how a test sees what was stored. Between those
 * two calls no accessor may be used.
 */
#pragma once

// A main window on a real job database file in a temporary folder, in the
// United States locale, with a recorder for its messages; the steps an
// analyst takes and a look into the file from outside.

#include "all_jobs_pane.h"
#include "database.h"
#include "test_session.h"
#include "job_database.h"
#include "job_header_pane.h"
#include "main_menu.h"
#include "main_window.h"
#include "message_sink.h"
#include "number_text.h"
#include "ole_date.h"
#include "task.h"
#include "worksheet_driver.h"
#include "worksheet_pane.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <array>
#include <ostream>

// Failures show texts, not code units.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace program_fixture {

inline TaskEntry MakeTask(const QString& name, const QString& avg, const QString& max, const QString& freq)
{
    // The boxes go by position: 0 average weight, 1 maximum weight, 9 frequency. TaskNodeText
    // reads the same three, so a change of order here must be made there too. Box 8 stays empty.
    return {name, {avg, max, "12", "20", "16", "50", "30", "60", {}, freq, "1.5"}, "Fair", {}};
}

inline const TaskEntry A = MakeTask("Lift carton", "22", "30", "2");
inline const TaskEntry B = MakeTask("Stack tray", "15.5", "18", "4.5");
inline const TaskEntry C = MakeTask("Load pallet", "30", "41", "0.2");

inline int64_t CountRows(const QString& path, const char* table)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    // Stays -1 when the file cannot be opened or the table does not exist, so a failure differs
    // from an empty table, which gives 0.
    int64_t n = -1;
    if (st && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

inline void ReplaceQuery(const QString& path, const QString& name, const QString& sql)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a wrong path fails here instead of making an empty file. The
    // assertion leaves this function only; the caller goes on.
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE StoredQueries SET Sql = ?1 WHERE Name = ?2", -1, &st, nullptr);
    const QByteArray s = sql.toUtf8();
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(st, 1, s.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, n.constData(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    // An UPDATE that matches no row also ends with SQLITE_DONE, so only this count catches a
    // misspelt query name.
    EXPECT_EQ(sqlite3_changes(db), 1) << name.toStdString();
    sqlite3_close(db);
}

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before setDefault, since a default-constructed QLocale copies the default of that
        // moment.
        savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("jobs.bjd");
        CreateJobDatabase(path);
        open();
    }

    void TearDown() override
    {
        close();
        QLocale::setDefault(savedLocale);
    }

    void open()
    {
        // The right side is built before the old window is destroyed, so without a close() first
        // two windows would briefly share the file.
        window = std::make_unique<frmMain>(OpenSession(path));
        cmd = window->commands();
    }

    void close()
    {
        window.reset();
    }

    // The jobs of the window's database.
    JobStore store() const { return window->jobStore(QStringLiteral("test")); }

    // A stored query replaced while the program is not running on the file.
    void breakQuery(const QString& name, const QString& sql)
    {
        close();
        ReplaceQuery(path, name, sql);
        // Model indexes and pane references taken before this call belong to the old window and
        // must be fetched again.
        open();
    }

    void enter(const TaskEntry& t) { WorksheetDriver(w()).enter(t); }
    void addTask(const TaskEntry& t) { WorksheetDriver(w()).addTask(t); }

    void fillHeader(const QString& date)
    {
        header().setTxtInfo(0, "Shipping");
        header().setTxtInfo(1, "Palletiser");
        header().setTxtInfo(2, "R. Quill");
        header().setTxtInfo(3, date);
        header().setTxtInfo(4, "Cartons from the line\nto the pallet");
    }

    // What the window computes for a task at a load constant.
    static CTask Computed(const TaskEntry& t, int16_t lc) { return TaskOf(t, lc); }

    static QString TaskNodeText(const TaskEntry& t, const char* unit)
    {
        // The unit brings its own leading space: with " lbs", task A gives "Lift carton  Avg.
        // Weight = 22 lbs" and so on.
        return t.name + "  Avg. Weight = " + t.boxes[0] + unit + "  Maximum Wgt. = " + t.boxes[1] + unit +
               "   Frequency = " + t.boxes[9] + " Lifts per minute";
    }

    frmMain& w() { return *window; }
    JobHeaderPane& header() { return *cmd->header; }
    QTreeView& tree() { return *cmd->allJobs->tvwJobs; }
    TaskList& list() { return *cmd->header->lstTasks; }
    QModelIndex root() { return cmd->allJobs->node("JOBS"); }
    // The parent must be a valid index, because an invalid one has no model.
    static QModelIndex child(const QModelIndex& parent, int row) { return parent.model()->index(row, 0, parent); }
    static int childCount(const QModelIndex& parent) { return parent.model()->rowCount(parent); }
    static QString text(const QModelIndex& node) { return AllJobsPane::nodeText(node); }
    QStringList listNames()
    {
        QStringList names;
        for (int i = 0; i < list().count(); ++i)
            names << list().item(i)->text();
        return names;
    }
    int view() { return w().currentView(); }

    QLocale savedLocale;
    QTemporaryDir dir;
    QString path;
    RecordingMessageSink messages;
    // Declared after messages, whose address it takes, and constructed before SetUp runs, so the
    // recorder is in place when the first window opens.
    ScopedMessageSink installed{&messages};
    std::unique_ptr<frmMain> window;
    MainMenuCommands* cmd = nullptr;
};

}  // namespace program_fixture

using namespace program_fixture;
