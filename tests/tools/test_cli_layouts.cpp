// brennock-cli on job database files of an earlier layout: one of the first
// layout as the program made it checks, exports and saves as it did, and db
// upgrade says what it brought.

#include "cli_harness.h"
#include "job_database.h"
#include "layout1_files.h"
#include "layout_steps.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

// Runs brennock-cli's db commands on real job database files in a temporary directory and compares
// exit codes, output and errors with stored or assembled text. A test gets its file in one of
// three ways: a first-layout file from the fixture, one whose stored query was edited through
// SQLite, or a fresh one from db init whose layout number is then overwritten. SQL run directly on
// the file sets up such states and reads back what a command left behind. The commands of a test
// share one file, so their order matters: a snapshot or a check before an import or upgrade
// describes the state that step starts from.
QString scalar(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so a wrong path fails here; with that flag SQLite would
    // make an empty database and the query would fail later for a less obvious reason.
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    QString value;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        value += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + QLatin1Char('\n');
    // The statement goes before the connection: sqlite3_close refuses with SQLITE_BUSY while a
    // statement is open, and the file would stay open during the commands that follow.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

// One member of a workbook, as its bytes.
QByteArray workbookPart(const QString& xlsx, const QString& part)
{
    // With -c, Python puts the arguments after the script into sys.argv from index 1, so xlsx is
    // argv[1] and part is argv[2]. Writing to sys.stdout.buffer passes the bytes on without text
    // encoding or newline translation, which a byte-for-byte comparison needs.
    return RunProgram(QStringLiteral(PYTHON3),
                      {QStringLiteral("-c"),
                       QStringLiteral("import sys, zipfile; "
                                      "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
                       xlsx, part})
        .out;
}

// Googletest builds a new fixture for each test, so an upgrade or import in one test can't reach
// the file of another. The directory and what the tests put in it go when the fixture is
// destroyed.
class CliLayoutsTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no command is tried on a path in a
    // directory that could not be made.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        old = dir.filePath(QStringLiteral("old.bjd"));
        MakeLayout1File(old);
    }
    // Gives the stored queries, the schema and the layout number as one text, to be compared
    // before and after a command. The ORDER BY clauses keep the order of storage out of the
    // comparison. Rows of jobs and tasks are not part of it, so saving a job may add data and
    // still leave this text equal.
    QString catalogueAndLayout() const
    {
        return scalar(old, QStringLiteral("SELECT Name || '|' || Sql FROM StoredQueries ORDER BY Name"))
               + scalar(old, QStringLiteral("SELECT sql FROM sqlite_schema ORDER BY name"))
               + scalar(old, QStringLiteral("PRAGMA user_version"));
    }

    QTemporaryDir dir;
    QString old;
};

}  // namespace

// Checked, exported in every form and saved into, a file of the first layout
// gives what the program gave for it then, and stays of its layout.
TEST_F(CliLayoutsTest, AFileOfTheFirstLayoutChecksExportsAndSavesAsItDid)
{
    CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("check"), old});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    // The arg calls bind to the literal before the + joins it to the path, so a % in the temporary
    // path is never taken for a placeholder. Comparing the whole output also proves that the note
    // comes before the ok line and that nothing else is printed.
    EXPECT_EQ(r.out, (old + QStringLiteral(": note: the job database has layout 1 and works as it is; "
                                           "brennock-cli db upgrade brings it to layout %1, which adds %2\n")
                               .arg(NewestLayout)
                               .arg(LayoutAdditions(1))
                      + old + QStringLiteral(": ok\n"))
                         .toUtf8());

    // The null option stands for the plain text export, which is what the command gives without a
    // format option.
    const struct {
        const char* option;
        const char* expected;
    } exports[] = {{nullptr, "export.txt"}, {"--json", "export.json"}, {"--csv", "export.csv"}};
    for (const auto& e : exports) {
        QStringList args = {QStringLiteral("db"), QStringLiteral("export"), old};
        if (e.option)
            args << QLatin1String(e.option);
        r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0) << e.expected << r.err.toStdString();
        EXPECT_EQ(r.out, Layout1Data(QLatin1String(e.expected))) << e.expected;
    }
    // The two sheets are compared as unpacked members, not the xlsx as a whole, because a zip
    // archive also records things such as the times of its members, which differ from run to run.
    const QString xlsx = dir.filePath(QStringLiteral("jobs.xlsx"));
    r = RunCli({QStringLiteral("db"), QStringLiteral("export"), old, QStringLiteral("--xlsx"), xlsx});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* sheet : {"sheet1.xml", "sheet2.xml"})
        EXPECT_EQ(workbookPart(xlsx, QStringLiteral("xl/worksheets/") + QLatin1String(sheet)),
                  Layout1Data(QStringLiteral("export_") + QLatin1String(sheet)))
            << sheet;

    // Saved into, it stays a file of the first layout.
    const QString layout = catalogueAndLayout();
    // The snapshot above has to be taken before this import, since the comparison after it is what
    // shows that saving changed neither the queries nor the schema nor the number.
    const QString jobs = dir.filePath(QStringLiteral("jobs.csv"));
    QFile csv(jobs);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(Layout1Data(QStringLiteral("jobs.csv")));
    // Closing flushes QFile's buffer; without it the import could read an empty or cut-off file.
    csv.close();
    r = RunCli({QStringLiteral("db"), QStringLiteral("import"), old, jobs});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("job 4 \"Sorting in kilograms\" saved: 2 tasks, CLI 3.5911")) << r.out.toStdString();
    EXPECT_EQ(catalogueAndLayout(), layout);
    r = RunCli({QStringLiteral("db"), QStringLiteral("check"), old});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    // The import added a job, so the stored export no longer matches as a whole. Its first line,
    // the column header, still must: it shows that the export keeps the columns of the first
    // layout after a save.
    r = RunCli({QStringLiteral("db"), QStringLiteral("export"), old, QStringLiteral("--csv")});
    EXPECT_TRUE(r.out.startsWith(Layout1Data(QStringLiteral("export.csv")).split('\n').first() + '\n'));
}

// db upgrade says what it brought and what it replaced; a query someone
// changed is left, named with what the new layout needs of it.
TEST_F(CliLayoutsTest, UpgradeSaysWhatItBroughtAndWhatItLeft)
{
    // A second file beside old, so that one upgrade meets untouched queries and the other an
    // edited one. SQLite's replace leaves a text without the searched words as it is and still
    // reports SQLITE_OK, so a changed wording in the layout's query would show up only in the
    // expectations on copy below.
    const QString copy = dir.filePath(QStringLiteral("changed.bjd"));
    MakeLayout1File(copy);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(copy.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE StoredQueries SET Sql = replace(Sql, 'ORDER BY Taskname COLLATE NOCASE, ID', "
                           "'ORDER BY ID') WHERE Name = 'qryGetAllTasks'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    // The untouched file: six queries are replaced, the new ones are added, and nothing goes to
    // the error output.
    CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("upgrade"), old});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, (old + QStringLiteral(": brought from layout 1 to layout %1, which adds %2\n")
                                .arg(NewestLayout)
                                .arg(LayoutAdditions(1))
                      + old + QStringLiteral(": replaced the stored queries qrySaveJob, qrySaveTask, qryGetTasks, "
                                             "qryGetOneJob, qryGetAllTasks, qryDeleteJob by the text of layout %1\n")
                                  .arg(NewestLayout)
                      + old + QStringLiteral(": added the stored queries %1\n")
                                  .arg((QueriesOfNotesAndRevisions + QueriesOfIdentityAndListing)
                                           .join(QStringLiteral(", "))))
                         .toUtf8());
    EXPECT_EQ(r.err, QByteArray());
    // The note about layout 1 that check gives for such a file before an upgrade is gone; only the
    // ok line is left.
    r = RunCli({QStringLiteral("db"), QStringLiteral("check"), old});
    EXPECT_EQ(r.out, (old + QStringLiteral(": ok\n")).toUtf8());

    // Here the list of replaced queries has five names, without qryGetAllTasks. The upgrade still
    // does the rest of its work, but exit code 1 and the message on the error output tell that one
    // query was left.
    r = RunCli({QStringLiteral("db"), QStringLiteral("upgrade"), copy});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("replaced the stored queries qrySaveJob, qrySaveTask, qryGetTasks, qryGetOneJob, qryDeleteJob by the text")) << r.out.toStdString();
    EXPECT_EQ(r.err, (copy + QStringLiteral(": the stored query qryGetAllTasks is not the text the program "
                                            "wrote, so it was left as it is. At layout %1 it must give the "
                                            "field LengthUnit, as the program's own text does. The command "
                                            "brennock-cli db check compares it with the program's.\n")
                                 .arg(NewestLayout))
                         .toUtf8());
    // The edited query stays a finding after the upgrade: check fails on the field it does not
    // give.
    r = RunCli({QStringLiteral("db"), QStringLiteral("check"), copy});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("The stored query qryGetAllTasks does not give the field LengthUnit.")) << r.out.toStdString();
}

// A file of the newest layout whose layout number was set back (by hand, or
// by a tool that restored only its tables' old number) still holds its
// tasks in centimetres. Its exports, in the columns of the layout it claims,
// would give such a task in inches: the job is left out and named instead,
// in every form, the workbook too, and the jobs in inches go out as ever.
TEST_F(CliLayoutsTest, AnExportNeverGivesATaskInCentimetresAsInches)
{
    const QString set = dir.filePath(QStringLiteral("set-back.bjd"));
    ASSERT_EQ(RunCli({QStringLiteral("db"), QStringLiteral("init"), set}).exitCode, 0);
    const QByteArray header = "Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,"
                              "AngleDest,Freq,Duration,Coupling,DestControl,LengthUnit\n";
    // The first job mixes a task in inches with one in centimetres, to show that a single metric
    // task keeps the whole job out. The second leaves LengthUnit empty and is exported as a job in
    // inches. They are imported in this order, which makes the mixed one job 1 in the message
    // expected below.
    const struct {
        const char* title;
        QByteArray rows;
    } jobs[] = {{"Metric shelves", "Tote,23,12,10,30,30,50,100,0,0,1,1,Good,0,in\n"
                                   "Shelf to bench,23,10,8,40,33,75,120,30,0,2,1,Fair,0,cm\n"},
                {"Inches only", "Tote,51,15,12,10,10,30,40,0,0,1,1,Good,0,\n"}};
    for (const auto& job : jobs) {
        CliRun how;
        how.input = header + job.rows;
        ASSERT_EQ(RunCli({QStringLiteral("db"), QStringLiteral("import"), set, QStringLiteral("-"),
                          QStringLiteral("--title"), QLatin1String(job.title)},
                         how)
                      .exitCode,
                  0);
    }
    scalar(set, QStringLiteral("PRAGMA user_version = 1"));
    ASSERT_EQ(scalar(set, QStringLiteral("PRAGMA user_version")), QStringLiteral("1\n"));

    const QByteArray leftOut = (set + QStringLiteral(": job 1 \"Metric shelves\" left out: its task \"Shelf to "
                                                     "bench\" is in centimetres, but the job database says it "
                                                     "has layout 1, which does not store the length unit"))
                                   .toUtf8();
    // The plain form is an empty string here, not a null pointer, since the option is also passed
    // to SCOPED_TRACE and dereferenced below.
    for (const char* option : {"", "--json", "--csv"}) {
        SCOPED_TRACE(option);
        QStringList args = {QStringLiteral("db"), QStringLiteral("export"), set};
        if (*option)
            args << QLatin1String(option);
        const CliResult r = RunCli(args);
        // Exit code 2 although output was written: a script can tell that the export is
        // incomplete, while the job in inches is still in it.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith(leftOut)) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("Inches only")) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains("Metric shelves")) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains("Shelf to bench")) << r.out.toStdString();
    }
    const QString xlsx = dir.filePath(QStringLiteral("set.xlsx"));
    const CliResult r = RunCli({QStringLiteral("db"), QStringLiteral("export"), set, QStringLiteral("--xlsx"), xlsx});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.startsWith(leftOut)) << r.err.toStdString();
    // Of two jobs with three tasks in the file, job 1 takes its two tasks with it, which leaves 1
    // and 1.
    EXPECT_TRUE(r.out.contains("1 jobs with 1 tasks written")) << r.out.toStdString();
    const QByteArray jobsSheet = workbookPart(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray tasksSheet = workbookPart(xlsx, QStringLiteral("xl/worksheets/sheet2.xml"));
    // Both jobs have a task named Tote, so that name could not tell them apart; the checks look
    // for the job titles and for the task found in the first job alone.
    EXPECT_TRUE(jobsSheet.contains("Inches only")) << jobsSheet.toStdString();
    EXPECT_FALSE(jobsSheet.contains("Metric shelves")) << jobsSheet.toStdString();
    EXPECT_FALSE(tasksSheet.contains("Shelf to bench")) << tasksSheet.toStdString();
}

// A file of a layout newer than this version knows is read as far as this
// version knows it: its exports and copies say that what the later layouts
// add is not in them, and still give the rest.
TEST_F(CliLayoutsTest, AnExportOrCopyOfANewerLayoutSaysWhatItLeavesOut)
{
    const QString newer = dir.filePath(QStringLiteral("newer.bjd"));
    ASSERT_EQ(RunCli({QStringLiteral("db"), QStringLiteral("init"), newer}).exitCode, 0);
    CliRun how;
    how.input = "Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,AngleDest,"
                "Freq,Duration,Coupling,DestControl\nTote,51,15,12,10,10,30,40,0,0,1,1,Good,0\n";
    ASSERT_EQ(RunCli({QStringLiteral("db"), QStringLiteral("import"), newer, QStringLiteral("-"),
                      QStringLiteral("--title"), QStringLiteral("Packing")},
                     how)
                  .exitCode,
              0);
    // Counted from NewestLayout, so the file stays one step ahead when the program gains a layout.
    // The job is imported before the number is raised, while the file still has the layout that db
    // init gave it.
    const int later = NewestLayout + 1;
    scalar(newer, QStringLiteral("PRAGMA user_version = %1").arg(later));

    // The text stops at "is not in the", so that one prefix fits the five commands below, whatever
    // word each puts next.
    const QString note = QStringLiteral("warning: %1 has layout %2, newer than this version of the program "
                                        "knows (%3): what its later layouts add is not in the")
                             .arg(newer)
                             .arg(later)
                             .arg(NewestLayout);
    const QString xlsx = dir.filePath(QStringLiteral("newer.xlsx"));
    const QString copy = dir.filePath(QStringLiteral("copy.bjd"));
    // The copy comes last and makes the file that the checks after the loop export.
    const QStringList commands[] = {
        {QStringLiteral("db"), QStringLiteral("export"), newer},
        {QStringLiteral("db"), QStringLiteral("export"), newer, QStringLiteral("--json")},
        {QStringLiteral("db"), QStringLiteral("export"), newer, QStringLiteral("--csv")},
        {QStringLiteral("db"), QStringLiteral("export"), newer, QStringLiteral("--xlsx"), xlsx},
        {QStringLiteral("db"), QStringLiteral("copy"), newer, copy},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliText r = RunCliText(args);
        // Unlike a job left out, a newer layout is only a warning, and the command still succeeds.
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(note)) << r.err.toStdString();
    }
    EXPECT_TRUE(RunCliText({QStringLiteral("db"), QStringLiteral("export"), copy}).out.contains(QStringLiteral("Packing")));
    // A file of this version's layout says nothing of the kind.
    EXPECT_EQ(RunCliText({QStringLiteral("db"), QStringLiteral("export"), copy}).err, QString());
}
