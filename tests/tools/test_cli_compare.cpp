// brennock-cli compare, and report --compare: two stored jobs side by side.
// The jobs are stored by the program itself (db import); every index and
// CLI the comparison gives is checked against calc and job on the same
// tasks.

#include "cli_harness.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The header ends in a newline, so a row can be appended to it directly. It has to stand above
// Before and After, because constants of one file are initialised from top to bottom and both are
// built from it.
const QByteArray Header =
    "Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,AngleDest,"
    "Freq,Duration,Coupling,DestControl\n";

// Before: four tasks in pounds, one work duration and every origin from
// 30 in up, so that both CLIs measure something.
const QByteArray Before = Header +
                          "Tote to the bench,51,15,12,10,10,30,40,0,0,1,1,Good,0\n"
                          "Crate off the van,51,40,35,20,12,30,45,0,30,2,1,Fair,0\n"
                          "Sack to the hopper,51,33,28,16,12,32,50,30,30,1,1,Fair,0\n"
                          "Box to the shelf,51,25,20,12,12,36,60,0,0,1,1,Good,0\n";

// After: the tote gone, the crate brought closer, the sack weighed in
// kilograms, the box as it was, and a bag added.
const QByteArray After = Header +
                         "Crate off the van,51,40,35,12,12,30,45,0,30,2,1,Fair,0\n"
                         "Sack to the hopper,23,15,12.7,16,12,32,50,30,30,1,1,Fair,0\n"
                         "Box to the shelf,51,25,20,12,12,36,60,0,0,1,1,Good,0\n"
                         "Bag to the trolley,23,10,8,14,12,40,40,0,30,1,1,Fair,0\n";

// Gives a PDF's text in a form that can be searched with plain strings. pdftotext writes to
// standard output ("-"), the KC normalisation turns ligatures and no-break spaces into ordinary
// characters, and simplified() makes each run of blanks and line breaks one space. An expected
// text is therefore found even where the PDF wraps it.
QString PdfText(const QString& pdf)
{
    // The exit status is not looked at: a converter that does not start gives an empty text, which
    // then fails the caller's searches. QProcess collects the output while waitForFinished runs,
    // so it can be read afterwards in one piece.
    QProcess p;
    p.start(QStringLiteral(PDFTOTEXT), {pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
}

// Each test gets a new folder with one job database and the two CSV files its jobs come from. The
// CSV files stay on disk, so the tests can ask calc and job for the figures that compare should
// give from the database.
class CliCompare : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString database;
    QString before;
    QString after;

    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs against a
    // half-filled database.
    void SetUp() override
    {
        database = dir.filePath(QStringLiteral("jobs.bjd"));
        before = write(QStringLiteral("before.csv"), Before);
        after = write(QStringLiteral("after.csv"), After);
        ASSERT_EQ(RunCliText({QStringLiteral("db"), QStringLiteral("init"), database}).exitCode, 0);
        // The import order fixes the job IDs the tests write out: before.csv becomes job 1 and
        // after.csv job 2. Swapping the pairs would turn every expected change round.
        for (const auto& [csv, title] : {std::pair{before, "Goods in"}, std::pair{after, "Goods in, line 2"}}) {
            // The titles differ and the department is the same, so the title is the one header
            // field a comparison has to report.
            const CliText r = RunCliText({QStringLiteral("db"), QStringLiteral("import"), database, csv,
                                          QStringLiteral("--title"), QString::fromUtf8(title),
                                          QStringLiteral("--department"), QStringLiteral("Warehouse")});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
    }

    // The file object closes when the function returns, which puts the content on disk before a
    // started program reads it.
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    // Runs a command with --json added and parses what it prints. A wrong exit code is a failure
    // that does not stop the test; output that is not JSON gives an empty document, so the
    // callers' checks fail rather than crash.
    QJsonDocument json(const QStringList& args)
    {
        const CliText r = RunCliText(args + QStringList{QStringLiteral("--json")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out.toUtf8());
    }

    // calc's row of each task of a file, by name.
    QJsonObject calcRow(const QString& csv, const QString& task)
    {
        // The program runs once for each lookup. Numbers come back as the texts calc prints, so
        // they can be compared with compare's texts without rounding.
        for (const QJsonValue& v : json({QStringLiteral("calc"), csv}).array()) {
            if (v[QStringLiteral("Taskname")].toString() == task)
                return v.toObject();
        }
        // A task that is not in the file is reported by name, and the empty object returned lets
        // the caller go on to its own checks.
        ADD_FAILURE() << "no task " << task.toStdString();
        return {};
    }
};

}  // namespace

// Checks the whole JSON result: the header change, the five tasks, and each index against a
// separate calc or job run on the CSV files. Only names, statuses and changed fields are written
// out as constants.
TEST_F(CliCompare, JsonGivesEveryTaskWithItsChangesIndicesAndBothClis)
{
    const QJsonObject c =
        json({QStringLiteral("compare"), database, QStringLiteral("--job"), QStringLiteral("1"),
              QStringLiteral("--job"), QStringLiteral("2")})
            .object();
    // QJsonObject gives its keys sorted, so this list is alphabetical and says nothing about the
    // order in the output. It is complete, so a key added to compare must be added here too.
    EXPECT_EQ(c.keys(), (QStringList{"After", "Before", "CLIAfter", "CLIBandAfter", "CLIBandBefore", "CLIBefore",
                                     "CLIDifference", "Header", "Tasks"}));
    // The first --job is the before side and the second the after side; the IDs are texts in the
    // JSON.
    EXPECT_EQ(c[QStringLiteral("Before")].toString(), "1");
    EXPECT_EQ(c[QStringLiteral("After")].toString(), "2");
    const QJsonArray header = c[QStringLiteral("Header")].toArray();
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header[0][QStringLiteral("Field")].toString(), "JobTitle");
    EXPECT_EQ(header[0][QStringLiteral("Before")].toString(), "Goods in");
    EXPECT_EQ(header[0][QStringLiteral("After")].toString(), "Goods in, line 2");

    // The rows stand in the order compare gives them: the tasks of the first job in their stored
    // order, then those only the second job has. Each inner triple is field name, old text and new
    // text, so the sack, going from pounds to kilograms, has three.
    const struct {
        const char* task;
        const char* status;
        std::vector<std::array<const char*, 3>> fields;
    } expected[] = {
        {"Tote to the bench", "Removed", {}},
        {"Crate off the van", "Changed", {{"HorizOrigin", "20", "12"}}},
        {"Sack to the hopper", "Changed", {{"LC", "51", "23"}, {"MaxWgt", "33", "15"}, {"AvgWgt", "28", "12.7"}}},
        {"Box to the shelf", "Same", {}},
        {"Bag to the trolley", "Added", {}},
    };
    const QJsonArray tasks = c[QStringLiteral("Tasks")].toArray();
    // The sizes are asserted before the loops, because the entries are matched by position.
    ASSERT_EQ(tasks.size(), qsizetype(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const QJsonObject t = tasks[qsizetype(i)].toObject();
        const QString name = QString::fromUtf8(expected[i].task);
        SCOPED_TRACE(expected[i].task);
        EXPECT_EQ(t[QStringLiteral("Task")].toString(), name);
        EXPECT_EQ(t[QStringLiteral("Status")].toString(), QString::fromUtf8(expected[i].status));
        const QJsonArray fields = t[QStringLiteral("Fields")].toArray();
        ASSERT_EQ(fields.size(), qsizetype(expected[i].fields.size()));
        for (size_t f = 0; f < expected[i].fields.size(); ++f) {
            EXPECT_EQ(fields[qsizetype(f)][QStringLiteral("Field")].toString(), expected[i].fields[f][0]);
            EXPECT_EQ(fields[qsizetype(f)][QStringLiteral("Before")].toString(), expected[i].fields[f][1]);
            EXPECT_EQ(fields[qsizetype(f)][QStringLiteral("After")].toString(), expected[i].fields[f][2]);
        }
        // Each side's indices and bands are calc's for that file.
        for (const auto& [side, csv] : {std::pair{QStringLiteral("Before"), before}, std::pair{QStringLiteral("After"), after}}) {
            // A task has no before side if it was added and no after side if it was removed. The
            // tote is thus looked up in before.csv only, and the bag in after.csv only.
            const bool has = side == QLatin1String("Before") ? t[QStringLiteral("Status")] != "Added"
                                                             : t[QStringLiteral("Status")] != "Removed";
            // On a side without the task the row is an empty object. Its missing keys read as
            // empty texts, which is what compare must give there.
            const QJsonObject row = has ? calcRow(csv, name) : QJsonObject();
            for (const char* key : {"FILI", "FILIBand", "STLI", "STLIBand"}) {
                // The key is put together from index and side: "FILI" and "Before" make
                // FILIBefore, "STLIBand" and "After" make STLIBandAfter.
                EXPECT_EQ(t[QLatin1String(key) + side].toString(), row[QLatin1String(key)].toString()) << key;
                // The line above would also pass if both programs left a value out, so this one
                // demands a text exactly where the task exists.
                EXPECT_EQ(t[QLatin1String(key) + side].toString().isEmpty(), !has) << key;
            }
        }
    }

    // The CLIs are job's for the two files, and the difference theirs.
    const QJsonObject jobBefore = json({QStringLiteral("job"), before}).object();
    // These figures are computed from the CSV files and not from the database, so they also show
    // that import and storage changed nothing that counts.
    const QJsonObject jobAfter = json({QStringLiteral("job"), after}).object();
    EXPECT_EQ(c[QStringLiteral("CLIBefore")].toString(), jobBefore[QStringLiteral("CLI")].toString());
    EXPECT_EQ(c[QStringLiteral("CLIAfter")].toString(), jobAfter[QStringLiteral("CLI")].toString());
    EXPECT_EQ(c[QStringLiteral("CLIBandBefore")].toString(), jobBefore[QStringLiteral("CLIBand")].toString());
    EXPECT_EQ(c[QStringLiteral("CLIBandAfter")].toString(), jobAfter[QStringLiteral("CLIBand")].toString());
    // The difference is after minus before. It is worked out here in binary floating point from
    // two decimal texts, hence the small tolerance.
    const double difference = c[QStringLiteral("CLIAfter")].toString().toDouble()
                              - c[QStringLiteral("CLIBefore")].toString().toDouble();
    EXPECT_NEAR(c[QStringLiteral("CLIDifference")].toString().toDouble(), difference, 1e-9);
    // The sign is part of the text, and the second job has the lower CLI.
    EXPECT_TRUE(c[QStringLiteral("CLIDifference")].toString().startsWith(QLatin1Char('-')));
}

// The sack's line shows that each side carries its own weight unit: 33 lb under load constant 51
// becomes 15 kg under 23. Texts that begin with a line break are tied to the start of a line.
TEST_F(CliCompare, PlainOutputNamesEachChangeAsOldToNew)
{
    const CliText r = RunCliText({QStringLiteral("compare"), database, QStringLiteral("--job"), QStringLiteral("1"),
                                  QStringLiteral("--job"), QStringLiteral("2")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    for (const char* expected : {"Before: job 1 \"Goods in\"\n", "After:  job 2 \"Goods in, line 2\"\n",
                                 "  Job Title: Goods in -> Goods in, line 2\n", "H at origin: 20 -> 12 in",
                                 "Load constant: 51 -> 23; Maximum weight: 33 lb -> 15 kg; Average weight: 28 lb -> 12.7 kg",
                                 "\nCLI before: ", "\nCLI after:  ", "\nDifference: -"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(expected))) << expected << "\n" << r.out.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    // The two blanks after the name belong to the column padding, so the search finds the task's
    // row in the table. The first letter then tells the removed tote from the added bag.
    for (const char* task : {"Tote to the bench  ", "Bag to the trolley  "}) {
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const QString& l) { return l.startsWith(QString::fromUtf8(task)); });
        // The iterator is read on the next line, so a missing row has to end the test here.
        ASSERT_NE(line, lines.end()) << task;
        EXPECT_TRUE(line->contains(task[0] == 'T' ? QStringLiteral("Removed") : QStringLiteral("Added")));
    }
}

// Each case is what follows "compare DB" on the command line, with a part of the message it must
// give. They cover an unknown ID, too few jobs, too many, an ID that is not a number, and an
// option of another command.
TEST_F(CliCompare, WrongJobsAndOptionsAreRefusedWithTheirReason)
{
    const QString missing = dir.filePath(QStringLiteral("nowhere.bjd"));
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{QStringLiteral("--job"), QStringLiteral("1"), QStringLiteral("--job"), QStringLiteral("9")},
         "there is no job with ID 9 (brennock-cli db export"},
        {{QStringLiteral("--job"), QStringLiteral("1")}, "compare takes two jobs: compare DB --job A --job B"},
        {{QStringLiteral("--job"), QStringLiteral("1"), QStringLiteral("--job"), QStringLiteral("2"),
          QStringLiteral("--job"), QStringLiteral("3")},
         "compare takes two jobs"},
        {{QStringLiteral("--job"), QStringLiteral("one"), QStringLiteral("--job"), QStringLiteral("2")},
         "--job: \"one\" is not a job ID"},
        {{QStringLiteral("--job"), QStringLiteral("1"), QStringLiteral("--job"), QStringLiteral("2"),
          QStringLiteral("-o"), QStringLiteral("x.pdf")},
         "--output goes with report only"},
    };
    // A refusal is exit code 2, a reason on standard error and nothing on standard output, so a
    // script cannot take part of a comparison for a result.
    for (const auto& c : cases) {
        const CliText r = RunCliText(QStringList{QStringLiteral("compare"), database} + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    const CliText r = RunCliText({QStringLiteral("compare"), missing, QStringLiteral("--job"), QStringLiteral("1"),
                                  QStringLiteral("--job"), QStringLiteral("2")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("no such file"))) << r.err.toStdString();
    // SQLite's default way of opening creates a missing file, so the test also makes sure the
    // refused command left no new database behind.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// In a report the job of --job is the after side and the job of --compare the before side, so job
// 2 compared with 1 must match compare called with 1 and then 2.
TEST_F(CliCompare, TheReportGainsABeforeAndAfterSection)
{
    const QString pdf = dir.filePath(QStringLiteral("after.pdf"));
    const CliText r = RunCliText({QStringLiteral("report"), database, QStringLiteral("--job"), QStringLiteral("2"),
                                  QStringLiteral("--compare"), QStringLiteral("1"), QStringLiteral("-o"), pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The three CLI figures are taken from compare itself, which ties the report to the other
    // command rather than to constants.
    const QJsonObject c =
        json({QStringLiteral("compare"), database, QStringLiteral("--job"), QStringLiteral("1"),
              QStringLiteral("--job"), QStringLiteral("2")})
            .object();
    const QString text = PdfText(pdf);
    // Two indices are written out. The tote's is 12 / (51 x 0.94) = 12 / 47.94 = 0.2503. The bag's
    // is 8 / 14.2846 = 0.56, from 23 x 10/14 x 0.925 x 0.94.
    for (const QString& expected :
         {QStringLiteral("Before and after"),
          QStringLiteral("This job (after), compared with job 1 \"Goods in\" (before)."),
          QStringLiteral("CLI before: ") + c[QStringLiteral("CLIBefore")].toString(),
          QStringLiteral("CLI after: ") + c[QStringLiteral("CLIAfter")].toString(),
          QStringLiteral("Difference: ") + c[QStringLiteral("CLIDifference")].toString(),
          QStringLiteral("Job Title: Goods in -> Goods in, line 2"), QStringLiteral("H at origin: 20 -> 12 in"),
          QStringLiteral("Maximum weight: 33 lb -> 15 kg"), QStringLiteral("Removed"), QStringLiteral("not in this job"),
          QStringLiteral("Added"), QStringLiteral("new in this job"),
          QStringLiteral("Tote to the bench before 0.2503"), QStringLiteral("Bag to the trolley after 0.56"),
          QStringLiteral("STLI of each task and the CLI, before and after"), QStringLiteral("Which task first")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    // The whole text is shown once, after the loop, and not with every missing phrase.
    if (HasFailure())
        ADD_FAILURE() << text.toStdString();

    // Without a stored job to go with, or with one that is not there: no PDF.
    const QString none = dir.filePath(QStringLiteral("none.pdf"));
    // before is the path of a CSV file here, so the report has no stored job that --compare could
    // go with.
    CliText refused = RunCliText({QStringLiteral("report"), before, QStringLiteral("--compare"), QStringLiteral("1"),
                                  QStringLiteral("-o"), none});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--compare goes with a stored job"))) << refused.err.toStdString();
    refused = RunCliText({QStringLiteral("report"), database, QStringLiteral("--job"), QStringLiteral("2"),
                          QStringLiteral("--compare"), QStringLiteral("7"), QStringLiteral("-o"), none});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("there is no job with ID 7"))) << refused.err.toStdString();
    // Both refused runs name the same output file, so one look afterwards covers the two.
    EXPECT_FALSE(QFileInfo::exists(none));
}
