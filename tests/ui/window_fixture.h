/*
 * Gives each test a new database file and a window open on it: SetUp creates the database and
 * settings, and makeWindow hands the scripted dialog and the settings to the window's commands.
 * Tests type through the helpers, run commands through cmd, then look at prompts(), dialog.asked,
 * store() or CountRows. The dialog and settings are lent as plain pointers, so they must outlive
 * the window; TearDown and the member order see to that.
 */
#pragma once

// A main window on a real job database file in a temporary folder, with its
// messages recorded, its file dialogs answered from a script and its
// settings in a file of that folder.

#include "database.h"
#include "test_session.h"
#include "database_choice.h"
#include "job_database.h"
#include "job_header_pane.h"
#include "main_menu.h"
#include "main_window.h"
#include "message_sink.h"
#include "mmain.h"
#include "program_settings.h"
#include "unsaved_work.h"
#include "worksheet_driver.h"
#include "worksheet_pane.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <ostream>

// GoogleTest finds this by overload lookup, so a failed assertion shows the text and not the bytes
// of the object.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Answers the file dialogs from a list: a path, or Cancel (an empty path).
class ScriptedFileDialog : public DatabaseFileDialog {
public:
    struct Asked {
        bool save;
        QString title;
        QString initialFile;
    };

    QString ShowOpen(const QString& title, const QStringList&, const QString& initialFile) override
    {
        return answer(false, title, initialFile);
    }
    QString ShowSave(const QString& title, const QStringList&, const QString& initialFile) override
    {
        return answer(true, title, initialFile);
    }
    // The request carries no title, so it is recorded under a fixed one, with the URI in
    // initialFile; its answer comes from the same queue as the others.
    QString ShowTeamDatabase(const QString& initialUri) override
    {
        return answer(false, QStringLiteral("Open Team Database"), initialUri);
    }

    // Used front to back, one for each dialog shown, so a test queues them in the order the
    // dialogs will come up.
    std::deque<QString> answers;
    std::vector<Asked> asked;

private:
    QString answer(bool save, const QString& title, const QString& initialFile)
    {
        // Recorded before the answer is looked at, so a cancelled dialog shows up in `asked` too.
        asked.push_back({save, title, initialFile});
        // A dialog the test did not script counts as cancelled.
        if (answers.empty())
            throw CancelSelectedError();
        const QString next = answers.front();
        answers.pop_front();
        if (next.isEmpty())
            throw CancelSelectedError();
        return next;
    }
};

// The fixed boxes are max 30, HO 12, VO 20, HD 16, VD 50, AO 30, AD 60 and duration 1.5; the empty
// one is the unused index 8. The last {} leaves the destination-control box as it is.
inline TaskEntry MakeTask(const QString& name, const QString& avg, const QString& freq)
{
    return {name, {avg, "30", "12", "20", "16", "50", "30", "60", {}, freq, "1.5"}, "Fair", {}};
}

// Counts over a read-only connection of its own, so it sees what was committed to the file. Gives
// -1 when the query cannot be prepared or run, for instance for a table that does not exist, which
// keeps that apart from an empty table's 0.
inline int64_t CountRows(const QString& path, const char* table)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    int64_t n = -1;
    if (st && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

class WindowOnDatabase : public ::testing::Test {
public:
    void SetUp() override
    {
        savedLocale = QLocale();
        // Typed numbers such as "15.5" and dates then do not depend on the locale of the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(dir.isValid());
        path = file("a.bjd");
        CreateJobDatabase(path);
        settings = std::make_unique<ProgramSettings>(file("settings.ini"));
        makeWindow(OpenJobDatabaseFile(path, settings.get()));
    }

    void TearDown() override
    {
        window.reset();
        QLocale::setDefault(savedLocale);
    }

    // A window on `database`; without one, on a session of its own on the
    // fixture's file.
    void makeWindow(std::unique_ptr<CDatabase> database = nullptr)
    {
        // On a second call the new window is built before the old one is destroyed, so both exist
        // for a moment. cmd is fetched anew below because the earlier pointer came from the
        // replaced window.
        window = std::make_unique<frmMain>(database ? std::move(database) : OpenSession(path));
        cmd = window->commands();
        cmd->UseFileDialog(&dialog);
        cmd->UseSettings(settings.get());
    }

    QString file(const QString& name) const { return dir.filePath(name); }

    void enter(const TaskEntry& t) { WorksheetDriver(w()).enter(t); }
    void addTask(const TaskEntry& t) { WorksheetDriver(w()).addTask(t); }

    void fillHeader(const QString& title = "Palletiser")
    {
        header().setTxtInfo(JobHeaderPane::Department, "Shipping");
        header().setTxtInfo(JobHeaderPane::JobTitle, title);
        header().setTxtInfo(JobHeaderPane::Analyst, "R. Quill");
        header().setTxtInfo(JobHeaderPane::Date, "12/15/2026");
    }

    // A job of two tasks with its header, never saved.
    void unsavedJob()
    {
        addTask(MakeTask("Lift carton", "22", "2"));
        addTask(MakeTask("Stack tray", "15.5", "4.5"));
        fillHeader();
    }

    bool changed() const { return cmd->unsaved->HasChanges(); }
    // The job database of the window.
    QString databaseName() const
    {
        return window && window->database() ? window->database()->dbName() : QString();
    }
    // The jobs of the window's database.
    JobStore store() const { return window->jobStore(QStringLiteral("test")); }
    QStringList prompts() const
    {
        QStringList p;
        for (const auto& m : messages.messages)
            p << m.prompt;
        return p;
    }

    frmMain& w() { return *window; }
    JobHeaderPane& header() { return *cmd->header; }

    QLocale savedLocale;
    QTemporaryDir dir;
    QString path;
    RecordingMessageSink messages;
    ScopedMessageSink installed{&messages};
    ScriptedFileDialog dialog;
    std::unique_ptr<ProgramSettings> settings;
    std::unique_ptr<frmMain> window;
    MainMenuCommands* cmd = nullptr;
};

inline const QString SaveQuestion = QStringLiteral("Save the changes to this job?");
