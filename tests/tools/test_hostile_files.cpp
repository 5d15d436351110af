// brennock-cli on damaged, foreign, hostile and huge inputs: every one ends,
// with the exit status and the message it should, and leaves its input as it
// was. The input files are made afresh for every run by make_hostile_files.sh.

#include "cli_harness.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const QString Cli = QStringLiteral(BRENNOCK_CLI);
const QString Script = QStringLiteral(HOSTILE_FILES_SCRIPT);
const QString DataDir = QStringLiteral(TOOLS_TEST_DATA);

// What "left as it was" is checked on: the bytes of a regular file and of
// the log (-wal) or journal beside it; for anything else its type alone.
QByteArray fingerprint(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return "missing";
    if (!S_ISREG(st.st_mode))
        return "type " + QByteArray::number(st.st_mode & S_IFMT);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& name : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-journal")}) {
        QFile f(name);
        if (f.open(QIODevice::ReadOnly))
            hash.addData(&f);
        hash.addData(QByteArray("|"));
    }
    return hash.result().toHex();
}

class HostileFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        ASSERT_TRUE(folder->isValid());
        const CliResult made = RunProgram(QStringLiteral("bash"),
                                          {Script, Cli, QFileInfo(Cli).dir().filePath(QStringLiteral("FMMult.dat")),
                                           folder->path()},
                                          {.workDir = folder->path(), .input = {}, .env = {}});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static QTemporaryDir* folder;
};

QTemporaryDir* HostileFiles::folder = nullptr;

TEST_F(HostileFiles, EachEndsWithItsMessageAndLeavesTheFileAsItWas)
{
    const QString dir = folder->path();
    const QString tasks = DataDir + QStringLiteral("/two_tasks.csv");
    struct Case {
        const char* file;              // in the fixture folder (or an absolute path)
        QStringList args;              // "{}" stands for the file
        int exit;
        std::vector<const char*> messages;  // each on standard output or error
        bool unchanged = true;
        bool besideProgram = false;    // a frequency table: a copy of the program beside it runs
        const char* absent = nullptr;  // must appear nowhere in the output
    };
    const QString calc = QStringLiteral("calc");
    const QString db = QStringLiteral("db");
    const QString check = QStringLiteral("check");
    const QString exportJobs = QStringLiteral("export");
    const QString backup = QStringLiteral("backup");
    const QString upgrade = QStringLiteral("upgrade");
    const QString file = QStringLiteral("{}");
    const char* const tableMessage = "two_tasks.csv:2: task \"No control\": Error involving Frequency Multiplier.";
    const Case cases[] = {
        // Frequency tables that are damaged but readable, or no file at all.
        {"fm_twos/FMMult.dat", {calc, tasks}, 3, {tableMessage}, true, true},
        {"fm_negative/FMMult.dat", {calc, tasks}, 3, {tableMessage}, true, true},
        {"fm_noise/FMMult.dat", {calc, tasks}, 3, {tableMessage}, true, true},
        {"fm_short/FMMult.dat", {calc, tasks}, 3, {tableMessage}, true, true},
        {"fm_long/FMMult.dat", {calc, tasks}, 3, {tableMessage}, true, true},
        {"fm_fifo/FMMult.dat", {calc, tasks}, 3, {tableMessage}, true, true},
        {"fm_zeros/FMMult.dat", {calc, tasks}, 3, {tableMessage}, true, true},
        {"fm_rising/FMMult.dat", {calc, tasks}, 3, {tableMessage}, true, true},
        // Files that are not job databases of ours.
        {"empty.bjd", {db, check, file}, 1, {"The file is empty; a job database never is."}},
        {"empty.bjd", {db, exportJobs, file}, 2, {"The file is empty"}},
        {"empty.bjd", {db, backup, file, QStringLiteral("empty-copy.bjd")}, 2, {"No backup was made. "}},
        {"foreign.bjd", {db, check, file}, 1,
         {"It is the database of another program (application id 0x000004d2), not a job database."}},
        {"foreign.bjd", {db, exportJobs, file}, 2, {"application id 0x000004d2"}},
        {"no_catalogue.bjd", {db, check, file}, 1,
         {"It is an SQLite database but not a job database: it holds no catalogue of stored "
          "queries (table StoredQueries)."}},
        {"foreign_wal.bjd", {db, check, file}, 1, {"holds no catalogue"}},
        {"foreign_wal.bjd", {db, exportJobs, file}, 2, {"holds no catalogue"}},
        // A newer version's file is read, never written.
        {"newer.bjd", {db, check, file}, 1,
         {"This job database was made by a newer version of Brennock II (file version 1000; this "
          "version knows version "}},
        {"newer.bjd", {db, exportJobs, file}, 0, {"Job 1: Packing"}},
        {"newer.bjd", {db, upgrade, file}, 2,
         {"nothing was changed. This job database was made by a newer version of Brennock II"}},
        // Stored queries that never end or give too much.
        {"endless.bjd", {db, exportJobs, file}, 2,
         {"The stored query qryGetJobs ran for more than 5 seconds and was stopped"}},
        {"endless.bjd", {db, check, file}, 1,
         {"The stored query qryGetJobs is not the program's own",
          "The stored query qryGetJobs ran for more than 5 seconds"}},
        // A value too long to use leaves its job out, and the others are read.
        {"huge_value.bjd", {db, exportJobs, file}, 2,
         {"Job 1: Packing", "Job 3: Loading",
          "job 2 left out: The field JobTitle of the stored query qryGetJobs holds a value of "
          "2000000 bytes, longer than the 1000000 bytes a value may have."}},
        {"huge_value.bjd", {db, check, file}, 1, {"holds a value of 2000000 bytes"}},
        // The program's catalogue, and what it never makes.
        {"trigger.bjd", {db, check, file}, 1,
         {"The file holds a trigger \"Wipe\" on the table Jobs, which the program never makes"}},
        {"trigger.bjd", {db, exportJobs, file}, 0, {"Job 1: Packing", "Job 2: Sorting", "Job 3: Loading"}},
        {"wrong_id.bjd", {db, check, file}, 1,
         {"The stored query qryGetJobID is not the program's own: it holds \"SELECT 1 AS ID\" where "
          "the program writes \"SELECT last_insert_rowid() AS ID\"."}},
        // A damaged record stays damaged alone.
        {"damaged_rows.bjd", {db, exportJobs, file}, 2,
         {"Job 1: Packing",
          "job 4 \"CLI as text\" left out: The field CLI of the stored query qryGetJobs holds "
          "\"abc\", which is not a number",
          "job 5 \"CLI 1e300\" left out", "job 6 \"Date 1e300\" left out",
          "job in place 4 of the list \"ID beyond 2^31\" left out",
          "job 2 \"Sorting\" left out: Its task 2: The field LC",
          "job 3 \"Loading\" left out: Its task 3: The field Taskname"}},
        {"damaged_rows.bjd", {db, check, file}, 1,
         {"The stored job 4 \"CLI as text\" cannot be read", "The stored task 2 cannot be read",
          "The stored task 3 cannot be read", "The stored job 6 \"Date 1e300\" cannot be read"}},
        {"control_chars.bjd", {db, exportJobs, file}, 0,
         {"Job 1: Red\xEF\xBF\xBD[31m alert", "Bell\xEF\xBF\xBD\xEF\xBF\xBD]0;title"}, true, false,
         "\x1b"},
        // A backup holds what a crash left only in the log, and leaves the file as it was.
        {"crashed_wal.bjd", {db, backup, file, QStringLiteral("crashed-copy.bjd")}, 0,
         {"crashed-copy.bjd: backup of crashed_wal.bjd written (4 jobs)"}},
        {"crashed-copy.bjd", {db, exportJobs, file}, 0, {"Job 4: Only in the log"}},
        // Task files.
        {"/dev/zero", {calc, file}, 2,
         {"/dev/zero:1: the line is longer than 1048576 bytes; a task file has short lines"}},
        {"old_mac.csv", {calc, file}, 2,
         {"old_mac.csv:3: column AngleOrigin: \"-5\" is negative; the lifting equation has no "
          "meaning for it",
          "\nA ", "\nC "}},
        {"control_chars.csv", {calc, file}, 0, {"Red\xEF\xBF\xBD[31m alert"}, true, false, "\x1b"},
        {"meaningless.csv", {calc, file}, 2,
         {"meaningless.csv:3: column MaxWgt: \"-30\" is negative",
          "meaningless.csv:4: column HorizOrigin: \"-10\" is negative",
          "meaningless.csv:5: column VertOrigin: \"30.5\" is not a whole number",
          "meaningless.csv:6: column LC: \"50\" is not a load constant: 51 for pounds or 23 for "
          "kilograms",
          "meaningless.csv:7: column Duration: \"-1.5\" is negative"}},
    };
    for (const Case& c : cases) {
        const QString path = QDir(dir).absoluteFilePath(QString::fromUtf8(c.file));
        QStringList args = c.args;
        args.replaceInStrings(QStringLiteral("{}"), QString::fromUtf8(c.file));
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        QString program = Cli;
        if (c.besideProgram) {
            program = QFileInfo(path).dir().filePath(QStringLiteral("brennock-cli"));
            QFile::remove(program);
            ASSERT_TRUE(QFile::copy(Cli, program));
        }
        const QByteArray before = fingerprint(path);
        const CliResult r = RunProgram(program, args, {.workDir = dir, .input = {}, .env = {}});
        EXPECT_EQ(r.exitCode, c.exit) << r.err.toStdString();
        const QByteArray all = r.out + r.err;
        for (const char* m : c.messages)
            EXPECT_TRUE(all.contains(m)) << "expected: " << m << "\ngot:\n" << all.left(3000).toStdString();
        if (c.absent) {
            EXPECT_FALSE(all.contains(c.absent));
        }
        if (c.unchanged) {
            EXPECT_EQ(fingerprint(path), before);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("empty-copy.bjd"))));
}

// ------------------------------------------------------------ huge inputs

// Runs the program and gives its exit status and its peak resident memory.
struct Peak {
    int exitCode = -1;
    long peakKb = 0;
    QByteArray err;
};

Peak runMeasured(const QStringList& args, const QString& output)
{
    QList<QByteArray> argBytes{QFile::encodeName(Cli)};
    for (const QString& a : args)
        argBytes << QFile::encodeName(a);
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // AddressSanitizer keeps freed memory aside (its quarantine): a small one
    // shows the memory the program itself holds.
    QByteArray asan = "ASAN_OPTIONS=quarantine_size_mb=4:detect_leaks=0:malloc_context_size=2";
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
            env.push_back(*e);
    env.push_back(asan.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = QFile::encodeName(output);
    const QByteArray err = QFile::encodeName(output + QStringLiteral(".err"));
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Peak peak;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return peak;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status))
        peak.exitCode = WEXITSTATUS(status);
    peak.peakKb = usage.ru_maxrss;
    QFile e(output + QStringLiteral(".err"));
    if (e.open(QIODevice::ReadOnly))
        peak.err = e.readAll();
    return peak;
}

void writeTasks(const QString& path, int rows)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,"
            "AngleDest,Freq,Duration,Coupling,DestControl\n");
    QByteArray block;
    for (int i = 0; i < rows; ++i) {
        block += "Task " + QByteArray::number(i) + ",51," + QByteArray::number(30 + i % 20) + ","
                 + QByteArray::number(20 + i % 10) + "," + QByteArray::number(10 + i % 15)
                 + ",25," + QByteArray::number(i % 70) + ",50," + QByteArray::number(i % 90)
                 + ",90," + QByteArray::number(1 + i % 14) + ",1.5,Good," + (i % 2 ? "-1" : "0")
                 + "\n";
        if (block.size() > 1 << 20) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
}

// calc holds one row at a time: ten times the rows take no more memory (the
// whole of the larger file would need several times its 1.3 MB), and an
// endless input ends with a message.
TEST(HugeInput, CalcMemoryStaysFlatAndAnEndlessFileEnds)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.csv"));
    const QString large = dir.filePath(QStringLiteral("large.csv"));
    writeTasks(small, 2000);
    writeTasks(large, 20000);
    const QString out = dir.filePath(QStringLiteral("out.txt"));

    const Peak s = runMeasured({QStringLiteral("calc"), small}, out);
    EXPECT_EQ(s.exitCode, 0) << s.err.toStdString();
    const Peak l = runMeasured({QStringLiteral("calc"), large}, out);
    EXPECT_EQ(l.exitCode, 0) << l.err.toStdString();
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll().count('\n'), 20001);
    EXPECT_LT(l.peakKb - s.peakKb, 8 * 1024) << s.peakKb << " KB for 2,000 rows, " << l.peakKb
                                             << " KB for 20,000";

    const Peak z = runMeasured({QStringLiteral("calc"), QStringLiteral("/dev/zero")}, out);
    EXPECT_EQ(z.exitCode, 2);
    EXPECT_TRUE(z.err.contains("/dev/zero:1: the line is longer than 1048576 bytes"))
        << z.err.toStdString();
    EXPECT_LT(z.peakKb - s.peakKb, 16 * 1024) << z.peakKb << " KB";
}

// An allocation that fails is a message and exit 2, not an abort. Under
// AddressSanitizer the allocator is told to fail any allocation above 1 MB,
// which reading a cell of almost that size needs.
TEST(HugeInput, AnAllocationFailureIsAMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,"
                "AngleDest,Freq,Duration,Coupling,DestControl\n");
        f.write(QByteArray(1000000, 'n') + ",51,30,20,10,25,30,50,0,90,1,1.5,Good,0\n");
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               QStringLiteral("allocator_may_return_null=1:max_allocation_size_mb=1:detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.start(Cli, {QStringLiteral("calc"), path});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QByteArray err = p.readAllStandardError();
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 2) << err.toStdString();
    EXPECT_TRUE(err.contains("brennock-cli: out of memory; nothing more was done")) << err.toStdString();
#else
    // Without the sanitizer the allocation succeeds: the task is computed.
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
#endif
}

}  // namespace

namespace {

// Past the file size limit (ulimit -f) the program is not killed: results
// that could not be written, and a backup that could not be made, end with a
// message and exit 2; the half-made copy is removed.
TEST(FileSizeLimit, OutputAndBackupBeyondItEndWithAMessage)
{
    QTemporaryDir dir;
    const QString tasks = dir.filePath(QStringLiteral("tasks.csv"));
    writeTasks(tasks, 600);
    const QString jobs = dir.filePath(QStringLiteral("jobs.bjd"));
    ASSERT_EQ(RunCli({QStringLiteral("db"), QStringLiteral("init"), jobs}, {.workDir = dir.path(), .input = {}, .env = {}}).exitCode, 0);
    {
        // A job database larger than the limit below.
        QProcess p;
        p.start(QStringLiteral("sqlite3"),
                {jobs, QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                      "WHERE x < 2000) INSERT INTO Jobs (JobTitle, AnalysisDate, CLI) "
                                      "SELECT printf('Job %d', x), '2026-12-15', 0 FROM n;")});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    const struct {
        const char* what;
        QString command;
        QString message;
    } cases[] = {
        {"calc", QStringLiteral("exec \"$0\" calc tasks.csv > out.txt"),
         QStringLiteral("brennock-cli: the output could not be written (File too large)")},
        {"backup", QStringLiteral("exec \"$0\" db backup jobs.bjd copy.bjd"),
         QStringLiteral("copy.bjd: No backup was made. The copy could not be made. The job database "
                        "file could not be written: it has reached the largest size this system "
                        "allows a file of yours (see ulimit -f).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 64 blocks of 512 bytes.
        const CliResult r = RunProgram(QStringLiteral("bash"),
                                       {QStringLiteral("-c"), QStringLiteral("ulimit -f 64; ") + c.command, Cli},
                                       {.workDir = dir.path(), .input = {}, .env = {}});
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(c.message)) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("copy.bjd"))));
}

}  // namespace
