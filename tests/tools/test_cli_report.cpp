// brennock-cli report: the job report as a PDF, from a CSV file and from a
// stored job, and the failures that leave no PDF behind.

#include "cli_band_cases.h"
#include "cli_harness.h"
#include "database.h"
#include "test_session.h"
#include "job.h"
#include "ole_date.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

const QString Cli = QStringLiteral(BRENNOCK_CLI);
// The macro is a string literal from the build, so the compiler joins it to the file name. Tests
// that only need some sound CSV file use this one, and the first report test also names its tasks.
const QString Example = QStringLiteral(TOOLS_EXAMPLES "/mixing-room.csv");

// pdftotext writes to standard output when its output name is "-", so no text file is left in the
// test's folder. A PDF that is missing or unreadable yields no text, so a search for a non-empty
// phrase then fails.
QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral(PDFTOTEXT), {pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    // NFKC turns ligatures such as "ﬁ" back into plain letters, and simplified() makes one space
    // of each run of blanks and line breaks. A phrase the page wraps over two lines is then found
    // as one string: "CLI = 0.7927" is matched however the layout splits it.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
}

// The CLI of a CSV file's tasks as `job` gives it.
QString JobCli(const QString& csv)
{
    const CliText r = RunCliText({QStringLiteral("job"), csv, QStringLiteral("--json")});
    // The JSON holds the CLI as a string, so tests compare the digits as printed, with no detour
    // through a double. Output that is not JSON gives an empty string.
    return QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("CLI")).toString();
}

// Fills the job's own working task through the reference from Task(), then adds it. Values not
// passed in are fixed here, and they count towards the CLI of 0.7927 that the fixture stores and
// the tests expect: a change to one of them means working that number out again.
void AddTask(CJob& job, const char* name, float avg, float max, int16_t h, int16_t v, const char* freq)
{
    CTask& t = job.Task();
    t.setName(QString::fromUtf8(name));
    t.setLC(51);
    t.setAvgWgt(avg);
    t.setMaxWgt(max);
    t.setHorizonOrigin(h);
    t.setHorizonDest(12);
    t.setVertOrigin(v);
    t.setVertDest(40);
    t.setFrequency(Currency::fromText(QString::fromLatin1(freq)));
    t.setDuration(1);
    t.setCoupling(QStringLiteral("Good"));
    job.AddTask();
    job.Reset();
}

// SetUp runs before each test, so each has its own temporary folder and freshly filled database,
// and may damage or overwrite files there without touching another test.
class CliReport : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString database;
    int32_t calculatedJob = 0;  // saved with the CLI Calculate Job gave
    int32_t staleJob = 0;       // saved before Calculate Job: CLI 0
    // Saved with a title and no tasks, for the report that has to be refused because there is
    // nothing to compute.
    int32_t emptyJob = 0;

    void SetUp() override
    {
        database = dir.filePath(QStringLiteral("jobs.bjd"));
        // The command under test creates the database, so a broken `db init` stops the fixture
        // here, before a session is opened on the file.
        ASSERT_EQ(RunCliText({QStringLiteral("db"), QStringLiteral("init"), database}).exitCode, 0);
        session = std::make_unique<CDatabase>();
        session->setdbName(database);
        // The pointers let one loop body fill both members. The two jobs have the same tasks and
        // differ in title and stored CLI alone: 0.7927 for the first, and the 0 of a default
        // Currency for the second. The ID is read after SaveJob, once the job has been stored.
        for (int32_t* id : {&calculatedJob, &staleJob}) {
            CJob job;
            job.setJobTitle(id == &calculatedJob ? QStringLiteral("Goods in") : QStringLiteral("Goods out"));
            job.setDepartment(QStringLiteral("Warehouse"));
            job.setAnalyst(QStringLiteral("T. Byrne"));
            job.setAnalysisDate(DateToOle(QDate(2026, 3, 2)));
            // The numbers are average weight, maximum weight, horizontal origin and vertical
            // origin, then the frequency as text, which Currency parses without passing through a
            // float.
            AddTask(job, "Crate off the van", 20, 25, 15, 20, "2");
            AddTask(job, "Crate onto the rack", 18, 25, 12, 45, "1");
            // The CLI of these two tasks, as the window's Calculate Job gives it.
            StoreOf(session).SaveJob(job, id == &calculatedJob ? Currency::fromText(QStringLiteral("0.7927")) : Currency());
            *id = job.JobID();
        }
        CJob empty;
        empty.setJobTitle(QStringLiteral("Nothing yet"));
        StoreOf(session).SaveJob(empty, Currency());
        emptyJob = empty.JobID();
        // Closes the database before a test starts the CLI, a separate process, on the same file.
        // The test that copies the file with QFile::copy also relies on nothing here still having
        // it open.
        session.reset();
    }

    // Hidden files and folders count too, so a temporary file left beside the report would be
    // noticed as well as a PDF. A folder that does not exist also lists as empty, so a test must
    // create "out" first for an empty list to mean anything.
    QStringList outputFolderFiles() const
    {
        return QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries |
                                                                   QDir::Hidden);
    }
    // Declared after dir and so destroyed before it: should SetUp be left by an exception, the
    // database is closed before its folder is removed.
    std::unique_ptr<CDatabase> session;
};

// The band of a CLI, and why it is no measure, are the same in `job` (plain
// and JSON) and in the report: one rule decides them. The CLI itself stays
// what Calculate Job gives.
TEST_F(CliReport, JobAndReportGiveEachCliTheSameBandAndReason)
{
    // The cases are shared data: rows to put under a common header, with the CLI, band key and
    // reason expected. Each is taken through three runs of the CLI: job as JSON, job as plain
    // text, and report.
    for (const cli_band::Case& c : cli_band::Cases()) {
        SCOPED_TRACE(c.what);
        const QString csv = dir.filePath(QStringLiteral("band.csv"));
        QFile f(csv);
        // The cases reuse one file name, so the rows of the case before must go. The close below
        // flushes the new rows before the CLI reads them.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(cli_band::TaskCsvHeader + c.rows);
        f.close();

        CliText r = RunCliText({QStringLiteral("job"), csv, QStringLiteral("--json")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject job = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_EQ(job.value(QStringLiteral("CLI")).toString(), QString::fromLatin1(c.cli));
        EXPECT_EQ(job.value(QStringLiteral("CLIBand")).toString(), QString::fromLatin1(c.bandKey));
        const QString reason = job.value(QStringLiteral("CLIReason")).toString();
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
        // contains() is true for an empty string, so the check above would accept any reason where
        // none is expected. Comparing emptiness closes that gap.
        EXPECT_EQ(reason.isEmpty(), QByteArray(c.reason).isEmpty()) << reason.toStdString();

        r = RunCliText({QStringLiteral("job"), csv});
        // The JSON gives a key without spaces, while plain text and PDF spell out this one band in
        // words. The other bands appear under their key unchanged.
        const bool outside = QByteArray(c.bandKey) == "OutsideRange";
        // The leading line break makes "CLI:" start a line, and the pattern requires the band on
        // the very next one.
        EXPECT_TRUE(r.out.contains(QStringLiteral("\nCLI: %1\nBand: %2\n")
                                       .arg(QString::fromLatin1(c.cli),
                                            outside ? QStringLiteral("Outside the equation's range")
                                                    : QString::fromLatin1(c.bandKey))))
            << r.out.toStdString();
        // Works in both directions: a CLI outside the range must have its reason printed, and one
        // inside must not. Where the reason is empty, the search is for a bare "Why: ", so even an
        // empty explanation line would fail.
        EXPECT_EQ(r.out.contains(QStringLiteral("Why: ") + reason), outside) << r.out.toStdString();

        const QString pdf = dir.filePath(QStringLiteral("band.pdf"));
        r = RunCliText({QStringLiteral("report"), csv, QStringLiteral("-o"), pdf});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("CLI = %1 %2")
                                      .arg(QString::fromLatin1(c.cli),
                                           outside ? QStringLiteral("Outside the equation's range")
                                                   : QString::fromLatin1(c.bandKey))))
            << text.toStdString();
        // The reason is simplified as PdfText simplifies the page, or a double space in it could
        // never match.
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason).simplified())) << text.toStdString();
    }
}

TEST_F(CliReport, CsvFileWithItsHeaderBecomesAReport)
{
    const QString pdf = dir.filePath(QStringLiteral("mixing.pdf"));
    const CliText r = RunCliText({QStringLiteral("report"), Example, QStringLiteral("-o"), pdf, QStringLiteral("--title"),
                                 QStringLiteral("Mixing room, line 2"), QStringLiteral("--department"),
                                 QStringLiteral("Dry goods"), QStringLiteral("--analyst"), QStringLiteral("R. Okafor"),
                                 QStringLiteral("--date"), QStringLiteral("2026-12-15")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A successful report prints nothing on standard output, so a script sees no stray text.
    EXPECT_TRUE(r.out.isEmpty());
    const QString text = PdfText(pdf);
    // The CLI comes from a separate run of `job` on the same file, so the two commands are held to
    // each other and not to a number written here. Only the year of the date is looked for, which
    // leaves the report free in how it writes the day and month.
    for (const QString& expected :
         {QStringLiteral("Mixing room, line 2"), QStringLiteral("Dry goods"), QStringLiteral("R. Okafor"),
          QStringLiteral("Tote from shelf to cart"), QStringLiteral("Pallet to belt, bottom layer"),
          QStringLiteral("Sack from floor to hopper"), QStringLiteral("CLI = ") + JobCli(Example),
          QStringLiteral("Low"), QStringLiteral("Increased"), QStringLiteral("High"), QStringLiteral("2026")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
}

// A task file in centimetres reports its tasks in centimetres, with the CLI
// that job gives for the same file; so does the same job stored and read
// back.
TEST_F(CliReport, CsvFileInCentimetresReportsItsUnit)
{
    const QString csv = dir.filePath(QStringLiteral("metric.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The last column sets the unit. The first row's HorizOrigin of 50 is what yields the sentence
    // "the load is 50 cm out" looked for below. The second row has 25, the distance at which that
    // same sentence says the rule gives 1.
    f.write("Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,"
            "AngleDest,Freq,Duration,Coupling,DestControl,LengthUnit\n"
            "Sack to hopper,23,18,16,50,40,10,110,45,30,4,2,Poor,0,cm\n"
            "Tote to cart,23,6,5,25,25,75,100,0,0,1,2,Good,0,cm\n");
    f.close();
    const QString stored = dir.filePath(QStringLiteral("metric.bjd"));
    ASSERT_EQ(RunCliText({QStringLiteral("db"), QStringLiteral("init"), stored}).exitCode, 0);
    // This is the first job in a new database, which is why it is asked for as ID 1 below.
    ASSERT_EQ(RunCliText({QStringLiteral("db"), QStringLiteral("import"), stored, csv}).exitCode, 0);
    // Each list holds the arguments that name the source, and is put between "report" and "-o".
    // Both sources are held to the CLI that `job` gives for the CSV file, so a unit lost on the
    // way through the database would show.
    const QStringList sources[] = {{csv}, {stored, QStringLiteral("--job"), QStringLiteral("1")}};
    for (const QStringList& source : sources) {
        const QString pdf = dir.filePath(QStringLiteral("metric.pdf"));
        const CliText r = RunCliText(QStringList{QStringLiteral("report")} + source
                                     + QStringList{QStringLiteral("-o"), pdf});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString text = PdfText(pdf);
        for (const QString& expected :
             {QStringLiteral("hand locations in centimetres (cm)"), QStringLiteral("CLI = ") + JobCli(csv),
              QStringLiteral("the load is 50 cm out; the rule gives 1 at 25 cm or closer")})
            EXPECT_TRUE(text.contains(expected)) << source.first().toStdString() << ": " << expected.toStdString()
                                                 << "\n" << text.toStdString();
    }
}

TEST_F(CliReport, StoredJobIsRecomputedAndAStaleCliIsPointedOut)
{
    // Both reports must succeed and show 0.7927, as the CLI is computed from the tasks. Only the
    // job stored with 0 gets the warning, and comparing with `warned` also fails if the sound job
    // is warned about.
    const struct {
        int32_t job;
        bool warned;
    } cases[] = {{calculatedJob, false}, {staleJob, true}};
    for (const auto& c : cases) {
        const QString pdf = dir.filePath(QStringLiteral("job%1.pdf").arg(c.job));
        const CliText r = RunCliText({QStringLiteral("report"), database, QStringLiteral("--job"),
                                     QString::number(c.job), QStringLiteral("-o"), pdf});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.err.contains(QStringLiteral("the stored CLI is 0, but its stored tasks give 0.7927")), c.warned)
            << r.err.toStdString();
        const QString text = PdfText(pdf);
        for (const char* expected : {"Warehouse", "T. Byrne", "Crate off the van", "Crate onto the rack",
                                     "CLI = 0.7927"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in job " << c.job;
    }
}

TEST_F(CliReport, FailuresExitWithStatusTwoAndLeaveNoPdf)
{
    const QString badCsv = dir.filePath(QStringLiteral("bad.csv"));
    QFile bad(badCsv);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The sound row comes first, so the case shows that one unreadable weight, "20x", refuses the
    // whole file rather than dropping its row.
    bad.write("Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,AngleDest,"
              "Freq,Duration,Coupling,DestControl\n"
              "Good row,51,20,15,10,10,30,30,0,0,1,1,Good,0\n"
              "Bad row,51,20x,15,10,10,30,30,0,0,1,1,Good,0\n");
    bad.close();
    const QString emptyCsv = dir.filePath(QStringLiteral("empty.csv"));
    QFile empty(emptyCsv);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,AngleDest,"
                "Freq,Duration,Coupling,DestControl\n");
    empty.close();
    // A stored job one of whose tasks cannot be read: a report of the others
    // would show a CLI that the job does not have.
    const QString damaged = dir.filePath(QStringLiteral("damaged.bjd"));
    // The damage is done to a copy, because other cases below need the original with its tasks
    // readable.
    ASSERT_TRUE(QFile::copy(database, damaged));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(damaged).constData(), &db), SQLITE_OK);
        // SQLite keeps text that is no number even in a numeric column, so the update itself
        // succeeds. max(TaskID) picks one of the job's two tasks, leaving the other readable.
        const QByteArray sql = QStringLiteral("UPDATE Tasks SET LC = 'fifty' WHERE ID = (SELECT max(TaskID) "
                                              "FROM JobTasks WHERE JobID = %1)")
                                   .arg(calculatedJob)
                                   .toUtf8();
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        // Proves that exactly one task was damaged: an UPDATE that matches no row also returns
        // SQLITE_OK.
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
    }
    // Made empty, before the cases run, so that whatever outputFolderFiles() lists later was put
    // there by the CLI.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    const QString out = dir.filePath(QStringLiteral("out/report.pdf"));
    const QString job = QStringLiteral("--job");
    const QString o = QStringLiteral("-o");
    const QString report = QStringLiteral("report");

    // `message` is a part of the error text that tells this failure from the others, or the whole
    // line where its exact form matters. The ID 2147483648 is one more than the largest int32_t,
    // 2147483647, so it must be refused as an ID and not wrap round to a negative one.
    const struct {
        const char* what;
        QStringList args;
        QString message;
    } cases[] = {
        {"missing job", {report, database, job, QStringLiteral("999"), o, out},
         QStringLiteral("there is no job with ID 999")},
        {"job without tasks", {report, database, job, QString::number(emptyJob), o, out},
         QStringLiteral("has no tasks")},
        {"job with a task that cannot be read", {report, damaged, job, QString::number(calculatedJob), o, out},
         QStringLiteral("job %1 cannot be read completely: Its task").arg(calculatedJob)},
        {"job ID not a number", {report, database, job, QStringLiteral("seven"), o, out},
         QStringLiteral("is not a job ID")},
        {"job ID beyond the IDs", {report, database, job, QString::number(calculatedJob), QStringLiteral("--compare"),
                                   QStringLiteral("2147483648"), o, out},
         QStringLiteral("brennock-cli: --compare: \"2147483648\" is not a job ID; no PDF written\n")},
        {"two jobs", {report, database, job, QString::number(calculatedJob), job, QString::number(emptyJob), o, out},
         QStringLiteral("report takes one --job ID")},
        {"two jobs before", {report, database, job, QString::number(calculatedJob), QStringLiteral("--compare"),
                             QString::number(calculatedJob), QStringLiteral("--compare"), QString::number(emptyJob), o, out},
         QStringLiteral("report takes one --compare ID")},
        {"database that is not there", {report, dir.filePath(QStringLiteral("none.bjd")), job,
                                        QString::number(calculatedJob), o, out},
         QStringLiteral("no such file")},
        {"CSV that is not a database", {report, Example, job, QString::number(calculatedJob), o, out},
         QStringLiteral("could not be opened as a job database")},
        {"database without --job", {report, database, o, out}, QStringLiteral("name the job with --job ID")},
        {"CSV with errors", {report, badCsv, o, out}, QStringLiteral("column MaxWgt")},
        {"CSV without tasks", {report, emptyCsv, o, out}, QStringLiteral("holds no task")},
        {"CSV that is not there", {report, dir.filePath(QStringLiteral("none.csv")), o, out},
         QStringLiteral("none.csv")},
        {"bad date", {report, Example, o, out, QStringLiteral("--date"), QStringLiteral("31/31/2026")},
         QStringLiteral("is not a date")},
        {"header with a stored job", {report, database, job, QString::number(calculatedJob), o, out,
                                      QStringLiteral("--title"), QStringLiteral("X")},
         QStringLiteral("--title goes with a CSV file")},
        {"no output", {report, Example}, QStringLiteral("-o FILE.pdf")},
        {"output folder missing", {report, Example, o, dir.filePath(QStringLiteral("out/gone/report.pdf"))},
         QStringLiteral("cannot be written")},
        {"output is a folder", {report, Example, o, dir.filePath(QStringLiteral("out"))},
         QStringLiteral("is a folder")},
        {"report option on another command", {QStringLiteral("job"), Example, o, out},
         QStringLiteral("goes with report only")},
    };
    for (const auto& c : cases) {
        const CliText r = RunCliText(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.what;
        EXPECT_TRUE(r.err.contains(c.message)) << c.what << ": " << r.err.toStdString();
        // One sentence: a reason that ends in a full stop is not followed by "; ...".
        EXPECT_FALSE(r.err.contains(QStringLiteral(".;"))) << c.what << ": " << r.err.toStdString();
        // The folder is shared by the cases and not emptied between them, so a file left by one
        // also fails those after it; the first name reported is the culprit. Folders are listed
        // too, so creating "out/gone" to hold a report would fail as well.
        EXPECT_TRUE(outputFolderFiles().isEmpty()) << c.what;
    }
}

// A report goes to a regular file or a new name, never anywhere else: a
// device, a pipe, a folder, a link to nothing, or the job database being
// read are refused with the reason, and stay exactly as they were.
TEST_F(CliReport, OnlyAFileOrANewNameIsWrittenAndEverythingElseIsRefusedWithItsReason)
{
    const QString fifo = dir.filePath(QStringLiteral("pipe.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString dangling = dir.filePath(QStringLiteral("dangling.pdf"));
    // QFile::link takes the target first and the new link second. The folder "nowhere" does not
    // exist, so the link leads to nothing.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere/none.pdf")), dangling));
    const QString pipeLink = dir.filePath(QStringLiteral("pipe-link.pdf"));
    ASSERT_TRUE(QFile::link(fifo, pipeLink));
    const QString o = QStringLiteral("-o");
    const QString report = QStringLiteral("report");
    const QString job = QString::number(calculatedJob);
    // `target` is what must stay as it was, which need not be the name given to -o: for the link
    // to a pipe, the arguments name the link and the pipe itself is examined.
    struct Case {
        const char* what;
        QString target;
        QStringList args;
        QString message;
    };
    // A vector, as the device case is added only where a device node can be made.
    std::vector<Case> cases = {
        {"a pipe", fifo, {report, Example, o, fifo}, QStringLiteral("is a pipe (FIFO), not a file")},
        {"a link to a pipe", fifo, {report, Example, o, pipeLink}, QStringLiteral("is a pipe (FIFO), not a file")},
        {"a link to nothing", dangling, {report, Example, o, dangling},
         QStringLiteral("is a symbolic link to")},
        {"the job database it reads", database, {report, database, QStringLiteral("--job"), job, o, database},
         QStringLiteral("is the job database")},
    };
    // A device node of its own, which only root may make: replacing it would
    // harm nothing outside the test's folder.
    const QString device = dir.filePath(QStringLiteral("null.pdf"));
    // The user is checked first, so mknod is tried by root alone. Where root may not make the node
    // either, as in some containers, the case is left out and the others still run.
    if (::geteuid() == 0 && ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.push_back({"a device", device, {report, Example, o, device},
                         QStringLiteral("is a device, not a file")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct stat before {};
        // lstat looks at the link itself. stat would follow the dangling link and fail, though the
        // link is there.
        ASSERT_EQ(::lstat(QFile::encodeName(c.target).constData(), &before), 0);
        // isFile() is asked before the open, because opening a pipe for reading would wait for a
        // writer. It is false for the pipe, the device and the dangling link, so of these cases
        // only the database has bytes to compare.
        const QByteArray bytes = [&] {
            QFile f(c.target);
            return QFileInfo(c.target).isFile() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const CliText r = RunCliText(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(c.target).constData(), &after), 0);
        // A file renamed over the old one would have a new inode even under the same name, and
        // st_mode would show a change of type or permissions.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (!bytes.isEmpty()) {
            QFile f(c.target);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), bytes);
        }
    }
    // A regular file is replaced whole, through a link too.
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    const QString pdfLink = dir.filePath(QStringLiteral("report-link.pdf"));
    ASSERT_TRUE(QFile::link(pdf, pdfLink));
    // The order matters: the first run creates report.pdf, so the link has a file to lead to in
    // the second. The other way round it would be a link to nothing, which is refused as above.
    for (const QString& target : {pdf, pdfLink}) {
        const CliText r = RunCliText({report, Example, o, target});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // The second run must write to the file behind the link, not put a PDF in the link's place.
    EXPECT_TRUE(QFileInfo(pdfLink).isSymLink());
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("%PDF"));
}

}  // namespace
