// brennock-cli db export --xlsx: the workbook read back as a spreadsheet
// reads it (tests/tools/read_xlsx.py: the zip's sheet XML, with Python's
// standard library).

#include "cli_harness.h"
#include "database.h"
#include "test_session.h"
#include "job.h"
#include "job_database.h"
#include "ole_date.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

// Failures show the texts themselves.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The workbook's sheets by name: each a list of rows, each a list of cells.
QHash<QString, QJsonArray> readWorkbook(const QString& path, int* formulas = nullptr)
{
    // EXPECT and not ASSERT, since gtest's fatal checks return without a value and cannot stand in
    // a function that returns one. When the reader fails, parsing goes on and yields no sheets, so
    // callers check the row count before they index into rows.
    const CliResult r = RunProgram(QStringLiteral(PYTHON3), {QStringLiteral(XLSX_READER), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject book = QJsonDocument::fromJson(r.out).object();
    QHash<QString, QJsonArray> sheets;
    QStringList order;
    for (const QJsonValue& sheet : book.value(QStringLiteral("sheets")).toArray()) {
        sheets.insert(sheet[QStringLiteral("name")].toString(), sheet[QStringLiteral("rows")].toArray());
        order << sheet[QStringLiteral("name")].toString();
    }
    // QHash keeps no order, so the sheet names go in a second time as a list under a key of their
    // own.
    sheets.insert(QStringLiteral("(order)"), QJsonArray::fromStringList(order));
    // toInt() gives 0 for a missing key as well, so a count of 0 means something only together
    // with the exit code check above.
    if (formulas)
        *formulas = book.value(QStringLiteral("formulas")).toInt();
    return sheets;
}

// Values in the order the row lists them, which suits the heading rows. The cell references play
// no part here; cell() is the one that looks up by column.
QStringList texts(const QJsonArray& row)
{
    QStringList out;
    for (const QJsonValue& cell : row)
        out << cell[QStringLiteral("value")].toVariant().toString();
    return out;
}

// The cell of a row in column `col` (0 for A), as "type:value", numbers in
// their shortest form; "" when the row has no such cell.
QString cell(const QJsonArray& rows, int row, int col)
{
    // One letter only, so `col` must stay within 0 to 25: 18 gives S, the last column of the Tasks
    // sheet.
    const QString letter = QString(QChar(u'A' + col));
    // `row` is the position in the list, with the headings at 0. A position past the end yields an
    // empty row and so "" too, the same answer as for a blank cell.
    for (const QJsonValue& c : rows.at(row).toArray()) {
        const QString ref = c[QStringLiteral("ref")].toString();
        // The part before the first digit is compared whole: "C2" gives "C", while "AA2" gives
        // "AA" and is not taken for column A.
        if (ref.left(ref.indexOf(QRegularExpression(QStringLiteral("[0-9]")))) != letter)
            continue;
        const QJsonValue v = c[QStringLiteral("value")];
        const QString value = v.isDouble() ? QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)
                                           : v.toVariant().toString();
        return c[QStringLiteral("type")].toString() + QLatin1Char(':') + value;
    }
    return {};
}

// Has to format as cell() does, because expected and read numbers are compared as strings.
QString number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Each test gets a fixture of its own, and with it a fresh directory and database.
class CliXlsxTest : public ::testing::Test {
protected:
    void TearDown() override { session.reset(); }

    // The geometry, duration and coupling are the same for each task; tests vary only the
    // arguments. `freq` counts ten-thousandths: 12345 is read back from the sheet as 1.2345.
    CTask task(const QString& name, int16_t lc, float avg, float max, int64_t freq, bool dest)
    {
        CTask t;
        t.setName(name);
        t.setLC(lc);
        t.setAvgWgt(avg);
        t.setMaxWgt(max);
        t.setHorizonOrigin(10);
        t.setHorizonDest(25);
        t.setVertOrigin(30);
        t.setVertDest(50);
        t.setAngleOrigin(0);
        t.setAngleDest(90);
        t.setFrequency(Currency::fromCount(freq));
        t.setDuration(1.5f);
        t.setCoupling(QStringLiteral("Fair"));
        t.setDestControl(dest);
        return t;
    }

    // Works on its own copy and hands that back, so it can wrap a task() call inside an
    // initialiser list.
    static CTask centimetres(CTask t)
    {
        t.setLengthUnit(LengthUnit::Centimetres);
        return t;
    }

    // Three jobs as the window saves them: texts a spreadsheet would run as
    // formulas, a date with a time of day, a job without a date or tasks.
    QString makeDatabase()
    {
        const QString path = dir.filePath(QStringLiteral("jobs.bjd"));
        CreateJobDatabase(path);
        session = std::make_unique<CDatabase>();
        session->setdbName(path);
        // The tests rely on the order of the calls to save: the jobs get the IDs 1, 2 and 3 in
        // that order, while the sheet lists them by title as 2, 3, 1. `cli` is in ten-thousandths,
        // so 20579 shows as 2.0579.
        const auto save = [&](const QString& title, const QString& department, std::optional<double> date,
                              const std::vector<CTask>& tasks, int64_t cli) {
            CJob job;
            job.setJobTitle(title);
            job.setDepartment(department);
            job.setAnalyst(QStringLiteral("Aoife Ní Bhriain"));
            job.setJobDescription(QStringLiteral("Two lines,\nand a \"quote\""));
            job.setAnalysisDate(date ? *date : CJob::NoDate());
            for (const CTask& t : tasks) {
                // AddTask takes no argument and works on what Task() holds, so the assignment has
                // to come first.
                job.Task() = t;
                job.AddTask();
                job.Reset();
            }
            StoreOf(session).SaveJob(job, Currency::fromCount(cli));
        };
        save(QStringLiteral("Palletising"), QStringLiteral("Shipping"), DateToOle(QDate(2026, 12, 15)),
             {task(QStringLiteral("Belt to pallet"), 51, 27.3f, 30.5f, 12345, true),
              centimetres(task(QStringLiteral("+1 carton"), 23, 8, 12, 20000, false))},
             20579);
        save(QStringLiteral("=HYPERLINK(\"http://x\",\"click\")"), QStringLiteral("@SUM(A1:A9)"),
             DateTimeToOle(QDateTime(QDate(2000, 12, 1), QTime(14, 30))),
             {task(QStringLiteral("-5 kg box"), 51, 20, 25, 10000, false)}, 12046);
        save(QStringLiteral("No date, no tasks"), QString(), std::nullopt, {}, 0);
        // The session is let go before the path is returned, as the tests next start another
        // process on the same file.
        session.reset();
        return path;
    }

    // Declared before `session`, so it is destroyed after it and the directory outlives an open
    // database.
    QTemporaryDir dir;
    std::unique_ptr<CDatabase> session;
};

// One sheet of jobs and one of tasks; numbers as numbers, dates as dates,
// booleans as booleans; every text a text cell, also those that begin like
// a formula, and no formula anywhere.
TEST_F(CliXlsxTest, TheWorkbookHoldsTheJobsAndTasksAsASpreadsheetReadsThem)
{
    const QString db = makeDatabase();
    const QString xlsx = dir.filePath(QStringLiteral("jobs.xlsx"));
    const CliResult r = RunProgram(QStringLiteral(BRENNOCK_CLI),
                                   {QStringLiteral("db"), QStringLiteral("export"), db, QStringLiteral("--xlsx"), xlsx});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, (xlsx + QStringLiteral(": 3 jobs with 3 tasks written\n")).toUtf8());
    EXPECT_EQ(r.err, QByteArray());

    int formulas = -1;
    const QHash<QString, QJsonArray> book = readWorkbook(xlsx, &formulas);
    EXPECT_EQ(formulas, 0);
    EXPECT_EQ(book.value(QStringLiteral("(order)")).toVariantList(), QVariantList({"Jobs", "Tasks"}));
    const QJsonArray jobs = book.value(QStringLiteral("Jobs"));
    const QJsonArray tasks = book.value(QStringLiteral("Tasks"));
    // The headings plus three rows on each sheet; the tasks are two, one and none per job. Fatal,
    // because the checks below index into these rows.
    ASSERT_EQ(jobs.size(), 4);
    ASSERT_EQ(tasks.size(), 4);
    EXPECT_EQ(texts(jobs[0].toArray()),
              QStringList({"JobID", "Department", "JobTitle", "Analyst", "AnalysisDate", "JobDescription", "CLI", "Tasks",
                           "JobUUID"}));
    EXPECT_EQ(texts(tasks[0].toArray()),
              QStringList({"JobID", "JobTitle", "Taskname", "LC", "MaxWgt", "AvgWgt", "HorizOrigin", "HorizDest",
                           "VertOrigin", "VertDest", "AngleOrigin", "AngleDest", "Freq", "Duration", "Coupling",
                           "DestControl", "LengthUnit", "FILI", "STLI"}));

    // The jobs in the order db export gives them (by title).
    const struct {
        // Row 1 is the first one below the headings, and an expected "" means that the sheet has
        // no such cell. Row 1's date is left out here because it needs a tolerance.
        int row, col;
        QString expected;
    } cells[] = {
        {1, 0, "n:2"},
        {1, 1, "str:@SUM(A1:A9)"},
        {1, 2, "str:=HYPERLINK(\"http://x\",\"click\")"},
        {1, 3, "str:Aoife Ní Bhriain"},
        {1, 5, "str:Two lines,\nand a \"quote\""},
        {1, 6, "n:1.2046"},
        {1, 7, "n:1"},
        {2, 0, "n:3"},
        {2, 1, ""},
        {2, 2, "str:No date, no tasks"},
        {2, 4, ""},
        {2, 6, "n:0"},
        {2, 7, "n:0"},
        {3, 0, "n:1"},
        {3, 4, "date:" + number(DateToOle(QDate(2026, 12, 15)))},
        {3, 6, "n:2.0579"},
        {3, 7, "n:2"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(cell(jobs, c.row, c.col), c.expected) << "Jobs " << c.row << "," << c.col;
    // The date with its time of day, to the second.
    const QString when = cell(jobs, 1, 4);
    ASSERT_TRUE(when.startsWith(QStringLiteral("datetime:"))) << when.toStdString();
    // 14:30 is 0.604166... of a day, which has no exact binary form. The tolerance of 1e-9 day is
    // under a tenth of a millisecond; mid(9) skips "datetime:".
    EXPECT_NEAR(when.mid(9).toDouble(), DateTimeToOle(QDateTime(QDate(2000, 12, 1), QTime(14, 30))), 1e-9);

    // Built with the same arguments as in makeDatabase(), so that FILI and STLI are compared with
    // what CTask itself computes.
    const CTask belt = task(QStringLiteral("Belt to pallet"), 51, 27.3f, 30.5f, 12345, true);
    // The maximum weight stands before the average here, the reverse of task()'s arguments. 27.3f
    // widened to double is about 27.2999992, so "n:27.3" also demands that the export writes the
    // float's short form.
    const QStringList beltRow = {"n:1", "str:Palletising", "str:Belt to pallet", "n:51", "n:30.5", "n:27.3",
                                 "n:10", "n:25", "n:30", "n:50", "n:0", "n:90", "n:1.2345", "n:1.5",
                                 "str:Fair", "b:true", "str:in",
                                 "n:" + number(belt.FILI().toDouble()), "n:" + number(belt.STLI().toDouble())};
    QStringList shown;
    // Row 2, since the tasks follow their jobs' order and "-5 kg box" comes first. The 19 columns
    // are A to S, one for each heading.
    for (int col = 0; col < 19; ++col)
        shown << cell(tasks, 2, col);
    EXPECT_EQ(shown, beltRow);
    EXPECT_EQ(cell(tasks, 1, 2), QStringLiteral("str:-5 kg box"));
    EXPECT_EQ(cell(tasks, 3, 2), QStringLiteral("str:+1 carton"));
    EXPECT_EQ(cell(tasks, 3, 15), QStringLiteral("b:false"));
    EXPECT_EQ(cell(tasks, 3, 16), QStringLiteral("str:cm"));
}

// A workbook that cannot be written leaves nothing behind, and a file of that
// name as it was; one that is written takes the place of the old one, with
// its permissions.
TEST_F(CliXlsxTest, AFailedExportLeavesNoFileAndAGoodOneReplacesTheOld)
{
    const QString db = makeDatabase();
    // The directory "gone" is never made, so no file can be created in it.
    const QString gone = dir.filePath(QStringLiteral("gone/jobs.xlsx"));
    CliResult r = RunProgram(QStringLiteral(BRENNOCK_CLI),
                             {QStringLiteral("db"), QStringLiteral("export"), db, QStringLiteral("--xlsx"), gone});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("gone/jobs.xlsx: cannot be written")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(gone));

    const QString old = dir.filePath(QStringLiteral("old.xlsx"));
    {
        // The inner block closes the file, and so flushes it, before the program runs. Its text is
        // no workbook, so reading four rows back later shows that it was replaced.
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ::chmod(QFile::encodeName(old).constData(), 0640);
    r = RunProgram(QStringLiteral(BRENNOCK_CLI),
                   {QStringLiteral("db"), QStringLiteral("export"), db, QStringLiteral("--xlsx"), old});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(readWorkbook(old).value(QStringLiteral("Jobs")).size(), 4);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(old).constData(), &info), 0);
    // The mask drops the file type bits. 0640 differs from the 0644 that a new file gets under the
    // common umask of 022, so permissions that were not carried over would show.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Hidden files are listed too, so a leftover whose name begins with a dot would be seen.
    // entryList sorts by name by default, which fixes the order expected here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"jobs.bjd", "old.xlsx"}))
        << "no temporary file left";

    // Two formats in one call are refused with the same exit code as a failed write, so the
    // message is what tells the two apart.
    const CliResult both = RunProgram(QStringLiteral(BRENNOCK_CLI), {QStringLiteral("db"), QStringLiteral("export"), db,
                                                                     QStringLiteral("--csv"), QStringLiteral("--xlsx"), old});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_TRUE(both.err.contains("db export writes one of --json, --csv and --xlsx")) << both.err.toStdString();
}

}  // namespace
