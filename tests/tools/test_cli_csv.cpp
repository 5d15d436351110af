// brennock-cli and CSV: files separated by commas, semicolons or tabs, job
// databases exported as CSV and imported from it, and the upkeep commands
// db upgrade and db check on real job database files.

#include "cli_harness.h"
#include "layout_steps.h"
#include "database.h"
#include "test_session.h"
#include "job.h"
#include "currency.h"
#include "job_database.h"
#include "sqlite_engine.h"
#include "number_text.h"
#include "ole_date.h"
#include "layout1_files.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

// Failures show the texts themselves.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The path of the program under test is built in, and it is also the file one test copies
// elsewhere to run it without its frequency table.
const QString Cli = QStringLiteral(BRENNOCK_CLI);

// A file that cannot be opened is a failure that does not stop the test, and gives an empty array.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Changes a database behind the program's back, to build states the commands would not write. The
// SQL may hold several statements, as sqlite3_exec runs them one after another, and a path that
// does not exist yet becomes a new file.
void execSql(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    // ASSERT leaves only this helper; the calling test goes on after the failure is recorded.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    // The message stays null when the statements succeed, and sqlite3_free takes null.
    sqlite3_free(message);
    sqlite3_close(db);
}

// Every row of a query, each value as SQLite holds it: a REAL by its exact
// bits (printed with 17 digits), so that two files compare value for value.
QStringList rowsOf(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    // Read-write, though only read: a read-only connection would leave the
    // log files of a WAL file behind.
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // The pointer stays null if the statement does not compile. The loop below then does not run
    // and sqlite3_finalize does nothing, so the caller gets an empty list along with the recorded
    // failure.
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    QStringList rows;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cells;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // The suffix keeps the storage type in the comparison: the integer 12 reads "12i" and
            // the real 12 reads "12r", so a value that came back with another type makes the rows
            // differ. Callers that want the bare number chop the last character off.
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL:
                cells << QStringLiteral("NULL");
                break;
            case SQLITE_FLOAT:
                // Seventeen significant digits tell any two doubles apart, so 0.1 reads
                // 0.10000000000000001r and a difference in the last bit is seen.
                cells << QString::number(sqlite3_column_double(stmt, c), 'g', 17) + QStringLiteral("r");
                break;
            case SQLITE_INTEGER:
                cells << QString::number(sqlite3_column_int64(stmt, c)) + QStringLiteral("i");
                break;
            default:
                cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
            }
        }
        rows << cells.join(QLatin1Char('|'));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// The line break at the end lets rows follow directly. Tests also rely on it being the last byte:
// mid(Header.size()) leaves the rows alone, and chopped(1) makes room for another column.
const QByteArray Header =
    "Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,AngleDest,"
    "Freq,Duration,Coupling,DestControl\n";

// The same text with another separator (and, for semicolons, decimal commas).
QByteArray withSeparator(QByteArray csv, char separator, bool decimalComma = false)
{
    // The full stops are parked as a byte that does not occur in these files. Turned into commas
    // at once, they would be taken for separators by the next replacement. For example 30.5,20
    // becomes 30\x015,20, then 30\x015;20, then 30,5;20.
    if (decimalComma)
        csv.replace('.', '\x01');
    // This works on bytes and knows no quoting, so it also changes commas inside quoted cells. The
    // texts handed to it have none.
    csv.replace(',', separator);
    if (decimalComma)
        csv.replace('\x01', ',');
    return csv;
}

// Gives each test its own folder and the means to fill it: CSV files, empty databases, and one
// database with difficult values. The tests drive the program as a separate process and look at
// the files through SQLite directly.
class CliCsvTest : public ::testing::Test {
protected:
    // makeDatabase ends its session itself; this ends one left over when it was cut short, before
    // the folder is removed.
    void TearDown() override { session.reset(); }

    // The default name is why the expected messages begin with data.csv. Truncate lets a loop
    // write case after case to the same path without remains of a longer file before it.
    QString write(const QByteArray& content, const QString& name = QStringLiteral("data.csv"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }

    // Runs in the temporary folder, so that messages name files by their
    // own names.
    CliResult run(const QStringList& args, const QString& program = Cli)
    {
        // The program can be replaced by another file, which the test without a frequency table
        // uses.
        return RunProgram(program, args, {.workDir = dir.path(), .input = {}, .env = {}});
    }

    // The file is made by db init, so it has the layout and the stored queries of the program
    // under test.
    QString newDatabase(const QString& name)
    {
        const QString path = dir.filePath(name);
        const CliResult r = run({QStringLiteral("db"), QStringLiteral("init"), path});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return path;
    }

    // Jobs saved as the window saves them, with the values a CSV file finds
    // hardest: separators, quotes and line breaks in texts, blanks at their
    // ends, a name a spreadsheet takes for a formula, a weight with more
    // digits than the worksheet shows, a date with a time of day; and a job
    // without tasks.
    QString makeDatabase(const QString& name = QStringLiteral("jobs.bjd"))
    {
        const QString path = newDatabase(name);
        // The jobs go in through the session classes and not through db import, so the export
        // tests do not depend on the import they are later compared with.
        session = std::make_unique<CDatabase>();
        session->setdbName(path);
        // Fills the job's current task and adds it to the job. Only the horizontal origin varies
        // among the locations: every task goes from 30 to 50 in height and from 0 to 90 degrees
        // with 25 at the destination, hence the ",25,30,50,0,90," in the expected rows.
        const auto task = [](CJob& job, const QString& taskName, int16_t lc, float max, float avg,
                             int16_t h, int64_t freqCount, float duration, const QString& coupling,
                             bool dest, LengthUnit unit = LengthUnit::Inches) {
            CTask& t = job.Task();
            // The unit is set for each task, so the one that follows the centimetre task is in
            // inches again.
            t.setLengthUnit(unit);
            t.setName(taskName);
            t.setLC(lc);
            t.setMaxWgt(max);
            t.setAvgWgt(avg);
            t.setHorizonOrigin(h);
            t.setHorizonDest(25);
            t.setVertOrigin(30);
            t.setVertDest(50);
            t.setAngleOrigin(0);
            t.setAngleDest(90);
            // A Currency counts ten-thousandths: 12345 is a frequency of 1.2345, 20000 is 2, and
            // the 1 given for the last task of the first job is 0.0001.
            t.setFrequency(Currency::fromCount(freqCount));
            t.setDuration(duration);
            t.setCoupling(coupling);
            t.setDestControl(dest);
            job.AddTask();
            job.Reset();
        };
        {
            CJob job;
            job.setDepartment(QStringLiteral("Shipping, north; bay 3"));
            job.setJobTitle(QStringLiteral("Palletising \"B\""));
            job.setAnalyst(QStringLiteral("Aoife Ní Bhriain"));
            job.setJobDescription(QStringLiteral("Cartons from the belt\nto the pallet,\r\nquickly"));
            job.setAnalysisDate(DateAndTimeToOle(QDate(2026, 12, 15), QTime(14, 30, 5)));
            // The average weight has more digits than a float holds. The nearest float to
            // 10.0000009 is about 10.00000095, which the export must write as 10.000001 to get the
            // same float back.
            task(job, QStringLiteral("Belt, to pallet"), 51, 20.123457f, 10.0000009f, 10, 12345, 1.5f,
                 QStringLiteral("Fair"), true);
            // The one centimetre task has load constant 23, since the program refuses centimetres
            // together with 51. Its name begins and ends with blanks, which must survive export
            // and import.
            task(job, QStringLiteral("  =SUM(A1)  "), 23, 12, 8, 20, 20000, 8, QStringLiteral("Poor"), false,
                 LengthUnit::Centimetres);
            task(job, QStringLiteral("Tab\there \"quoted\""), 51, 0.1f, 0.1f, 63, 1, 0.1f, QStringLiteral("Good"), false);
            StoreOf(session).SaveJob(job, Currency::fromCount(0));  // the stored CLI is put right below
        }
        {
            // A job with few header texts and no date, so that empty cells and a missing date go
            // through the export as well. It is stored second and gets ID 2.
            CJob job;
            job.setJobTitle(QStringLiteral("Archive boxes"));
            job.setAnalysisDate(CJob::NoDate());
            task(job, QStringLiteral("Shelf to cart"), 51, 15, 12, 10, 10000, 1, QStringLiteral("Good"), false);
            StoreOf(session).SaveJob(job, Currency::fromCount(0));
        }
        {
            // A CLI of 0 is already what a job without tasks gives, so the correction below leaves
            // this one alone.
            CJob empty;
            empty.setJobTitle(QStringLiteral("Nothing yet"));
            empty.setAnalysisDate(DateToOle(QDate(2025, 1, 2)));
            StoreOf(session).SaveJob(empty, Currency());
        }
        // The session ends before the program is started on the same file, so that two processes
        // do not work on it at once.
        session.reset();
        fixStoredClis(path);
        return path;
    }

    // Gives every job the CLI its tasks give, as Calculate Job before Save.
    void fixStoredClis(const QString& path)
    {
        // Lets db check work out the right CLIs and copies them from its messages. Its exit code
        // is not tested, because differences are expected at this point. For the same reason a
        // change in the wording of that message breaks every test that uses makeDatabase.
        const CliResult check = run({QStringLiteral("db"), QStringLiteral("check"), path});
        for (const QByteArray& line : check.out.split('\n')) {
            // jobs.bjd: The stored job 1 "..." has the CLI 0, but its stored tasks give 1.23.
            const qsizetype job = line.indexOf("The stored job ");
            // The last " give " is taken, because a job title stands earlier in the line and could
            // hold the same word.
            const qsizetype give = line.lastIndexOf(" give ");
            // Lines without both phrases, such as the closing "ok", are passed over.
            if (job < 0 || give < 0)
                continue;
            // 15 is the length of "The stored job ", so the text starts at the ID, which ends at
            // the next blank.
            const QByteArray id = line.mid(job + 15).split(' ').first();
            // 6 is the length of " give ", and the last character is the full stop of the
            // sentence: "give 1.23." leaves 1.23.
            const QByteArray cli = line.mid(give + 6).chopped(1);
            const Currency c = Currency::fromDouble(cli.toDouble());
            // The CLI column holds the count of ten-thousandths, so 1.23 is written as 12300.
            execSql(path, QStringLiteral("UPDATE Jobs SET CLI = %1 WHERE ID = %2")
                              .arg(c.count())
                              .arg(QString::fromLatin1(id)));
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<CDatabase> session;
};

// If the output is no array, or an empty one, the result is an empty object and the callers' value
// checks fail.
QJsonObject firstObject(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).array().first().toObject();
}

// --- CSV files with other separators ----------------------------------------

// One task written every way a spreadsheet writes it must compute the same;
// a file read with the wrong separator says which one it tried.
TEST_F(CliCsvTest, SeparatorsAndDecimalCommas)
{
    // The one row from which the variants are made. The weight, the frequency and the duration
    // have a decimal part, so a decimal comma read wrongly shows in the results.
    const QByteArray comma = Header + "Lift,51,30.5,20,10,25,30,50,0,90,1.5,1.5,Good,0\n";
    const QByteArray semicolon = withSeparator(comma, ';', true);
    const QByteArray tab = withSeparator(comma, '\t');
    // Makes sure the rewriting did what the cases count on, since a wrong input would make the
    // test prove something else.
    ASSERT_TRUE(semicolon.contains("Lift;51;30,5;20;10;25;30;50;0;90;1,5;1,5;Good;0"));
    // With the average weight taken out, two tabs stand side by side. They must be read as an
    // empty cell; taken as one gap, they would shift every later value by a column.
    QByteArray tabEmptyCell = tab;
    tabEmptyCell.replace("30.5\t20\t", "30.5\t\t");
    // A separator inside quotes belongs to the name and must not split the cell.
    QByteArray quotedSemicolon = semicolon;
    quotedSemicolon.replace("Lift;", "\"Lift; left\";");

    struct Case {
        const char* what;
        QByteArray csv;
        QStringList options;
        int exitCode;
        const char* message;  // on standard error; none for a sound file
        const char* taskName;
    };
    // The refused cases show how cells are read. In a semicolon file a comma in a number becomes a
    // full stop before the number is checked, so 10,5 is refused as "10.5" and 1.030,5 as
    // "1.030.5". In a comma file the quoted 30,5 stays as it is. With no known separator in the
    // first line, as with pipes, commas are tried and named.
    const Case cases[] = {
        {"comma", comma, {}, 0, nullptr, "Lift"},
        {"semicolon, decimal commas", semicolon, {}, 0, nullptr, "Lift"},
        {"semicolon, full stops", withSeparator(comma, ';'), {}, 0, nullptr, "Lift"},
        {"semicolon inside quotes", quotedSemicolon, {}, 0, nullptr, "Lift; left"},
        {"tab", tab, {}, 0, nullptr, "Lift"},
        {"CRLF tab", QByteArray(tab).replace("\n", "\r\n"), {}, 0, nullptr, "Lift"},
        {"--separator semicolon", semicolon, {QStringLiteral("--separator"), QStringLiteral("semicolon")}, 0,
         nullptr, "Lift"},
        {"--separator tab", tab, {QStringLiteral("--separator"), QStringLiteral("tab")}, 0, nullptr, "Lift"},
        {"--separator ;", semicolon, {QStringLiteral("--separator"), QStringLiteral(";")}, 0, nullptr, "Lift"},
        // Refused.
        {"tab file, empty cell", tabEmptyCell, {}, 2,
         "data.csv:2: column AvgWgt: the cell is empty; a number is needed", nullptr},
        {"decimal comma in a comma file", Header + "Lift,51,\"30,5\",20,10,25,30,50,0,90,1,1,Good,0\n", {}, 2,
         "data.csv:2: column MaxWgt: \"30,5\" is not a number", nullptr},
        {"decimal comma in a whole-number column", withSeparator(comma, ';', true).replace(";10;25;", ";10,5;25;"),
         {}, 2, "data.csv:2: column HorizOrigin: \"10.5\" is not a whole number", nullptr},
        {"thousands and decimals", withSeparator(comma, ';', true).replace(";30,5;", ";1.030,5;"), {}, 2,
         "data.csv:2: column MaxWgt: \"1.030.5\" is not a number", nullptr},
        {"pipes", withSeparator(comma, '|'), {}, 2,
         "data.csv:1: the first line names none of the columns when split at commas (,); a header "
         "row is needed that names the columns Taskname, LC, MaxWgt, AvgWgt, HorizOrigin, HorizDest, "
         "VertOrigin, VertDest, AngleOrigin, AngleDest, Freq, Duration, Coupling, DestControl",
         nullptr},
        {"--separator comma on semicolons", semicolon, {QStringLiteral("--separator"), QStringLiteral("comma")},
         2, "data.csv:1: the first line names none of the columns when split at commas (,)", nullptr},
        {"--separator tab on commas", comma, {QStringLiteral("--separator"), QStringLiteral("tab")}, 2,
         "data.csv:1: the first line names none of the columns when split at tabs", nullptr},
        {"no header, semicolons", semicolon.mid(Header.size()), {}, 2,
         "data.csv:1: the first line names none of the columns when split at semicolons (;)", nullptr},
        {"--separator colon", comma, {QStringLiteral("--separator"), QStringLiteral(":")}, 2,
         "--separator: \":\" is not a separator; it takes comma, semicolon or tab", nullptr},
    };
    for (const Case& c : cases) {
        const QString file = write(c.csv);
        // The options follow the file name, so they have to be accepted in that place too.
        const CliResult calc = run(QStringList{QStringLiteral("calc"), QStringLiteral("--json"), file} + c.options);
        EXPECT_EQ(calc.exitCode, c.exitCode) << c.what << ": " << calc.err.toStdString();
        // A refused file has no results to look at, and job is run only on the accepted ones.
        if (c.message) {
            EXPECT_TRUE(calc.err.contains(c.message)) << c.what << ": " << calc.err.toStdString();
            continue;
        }
        // An accepted separator is not worth a message: standard error stays empty.
        EXPECT_EQ(calc.err, QByteArray()) << c.what;
        const QJsonObject task = firstObject(calc.out);
        EXPECT_EQ(task.value(QStringLiteral("Taskname")).toString(), QString::fromUtf8(c.taskName)) << c.what;
        // 46.41 is 51 x 0.91. At H 10 and V 30 those multipliers are 1, and a travel of 20 in
        // gives 0.82 + 1.8/20 = 0.91. The destination is left out, as the row has no control
        // there.
        EXPECT_EQ(task.value(QStringLiteral("FIRWL")).toString(), QStringLiteral("46.41")) << c.what;
        // The maximum weight over that limit: 30.5 / 46.41 = 0.6572.
        EXPECT_EQ(task.value(QStringLiteral("FILI")).toString(), QStringLiteral("0.6572")) << c.what;
        // The average weight over the limit with the frequency multiplier, 0.84 here: 20 / (46.41
        // x 0.84) = 20 / 38.9844 = 0.513.
        EXPECT_EQ(task.value(QStringLiteral("STLI")).toString(), QStringLiteral("0.513")) << c.what;

        const CliResult job = run(QStringList{QStringLiteral("job"), QStringLiteral("--json"), file} + c.options);
        EXPECT_EQ(job.exitCode, 0) << c.what << ": " << job.err.toStdString();
        // A job of one task has that task's STLI as its CLI, so the same 0.513 is expected.
        EXPECT_EQ(QJsonDocument::fromJson(job.out).object().value(QStringLiteral("CLI")).toString(),
                  QStringLiteral("0.513"))
            << c.what;
    }
}

// CSV files as spreadsheets set to German, French and Spanish save them by
// default: semicolons, decimal commas, Windows-1252 text and the language's
// words for yes and no. The text is told apart from UTF-8 by not being
// UTF-8, which a notice on standard error names.
TEST_F(CliCsvTest, EuropeanSpreadsheetFilesAreRead)
{
    // "Kartons über Kopf – oben" in Windows-1252: ü is FC, the dash 96.
    const QByteArray name1252 = "Kartons \xfc" "ber Kopf \x96 oben";
    // The same name as a text, to compare with what the program read. In the byte form above, the
    // literal is split after \xfc, because a hex escape takes in every hex digit that follows and
    // would swallow the "be" of "ber".
    const QString name = QStringLiteral("Kartons über Kopf – oben");
    const QByteArray semicolonHeader = QByteArray(Header).replace(',', ';');
    // Only the name and the destination control vary. The name decides the encoding of the file,
    // since the rest is plain ASCII.
    const auto row = [](const QByteArray& taskName, const QByteArray& dest) {
        return taskName + ";51;30,5;20;10;25;30;50;0;90;1,5;1,5;Good;" + dest + "\n";
    };
    const QString notice = QStringLiteral("data.csv: the file is not UTF-8 text; it is read as Windows-1252 "
                                          "(Western European), as spreadsheets save CSV files in German, "
                                          "French or Spanish");
    // A warning on standard error, naming the file.
    const auto notices = [&](const QByteArray& err) {
        // Gives the number of notices if the text starts as a warning, and a negative number
        // otherwise: no notice without the prefix gives -1, one gives -2. A comparison with 1
        // therefore checks the prefix and the count together.
        const QString text = QString::fromUtf8(err);
        return text.startsWith(QStringLiteral("warning: ")) ? int(text.count(notice)) : -int(text.count(notice)) - 1;
    };
    struct Case {
        const char* what;
        QByteArray csv;
        bool notice;
        const char* firwl;  // 46.41 without control at the destination
    };
    // The result tells how the word was read. With control at the destination the lower limit of
    // the two ends counts: 51 x 10/25 x 0.85 x 0.91 x 0.712 = 11.2349 at the destination, against
    // 46.41 at the origin. The first case has a plain ASCII row in front, so the text that is not
    // UTF-8 comes only on the third line.
    const Case cases[] = {
        {"German, WAHR", semicolonHeader + row("Kiste", "FALSCH") + row(name1252, "WAHR"), true, "11.2349"},
        {"German, FALSCH", semicolonHeader + row(name1252, "FALSCH"), true, "46.41"},
        {"French, VRAI", semicolonHeader + row(name1252, "VRAI"), true, "11.2349"},
        {"French, Faux", semicolonHeader + row(name1252, "Faux"), true, "46.41"},
        {"Spanish, VERDADERO", semicolonHeader + row(name1252, "VERDADERO"), true, "11.2349"},
        {"Spanish, FALSO", semicolonHeader + row(name1252, "FALSO"), true, "46.41"},
        {"UTF-8, yes", semicolonHeader + row(name.toUtf8(), "yes"), false, "11.2349"},
        {"UTF-8 with its mark, no", "\xef\xbb\xbf" + semicolonHeader + row(name.toUtf8(), "no"), false, "46.41"},
        {"1 and -1", semicolonHeader + row(name.toUtf8(), "1"), false, "11.2349"},
        {"TRUE", semicolonHeader + row(name.toUtf8(), "TRUE"), false, "11.2349"},
        {"0", semicolonHeader + row(name.toUtf8(), "0"), false, "46.41"},
    };
    for (const Case& c : cases) {
        const CliResult calc = run({QStringLiteral("calc"), QStringLiteral("--json"), write(c.csv)});
        EXPECT_EQ(calc.exitCode, 0) << c.what << ": " << calc.err.toStdString();
        // UTF-8 files, with or without the mark at the start, must not bring the notice or any
        // other message.
        if (c.notice)
            EXPECT_EQ(notices(calc.err), 1) << c.what << ": " << calc.err.toStdString();
        else
            EXPECT_EQ(calc.err, QByteArray()) << c.what;
        const QJsonArray tasks = QJsonDocument::fromJson(calc.out).array();
        // The last task is taken because the first case has two rows and the name to check is in
        // the second.
        const QJsonObject task = tasks.last().toObject();
        EXPECT_EQ(task.value(QStringLiteral("Taskname")).toString(), name) << c.what;
        EXPECT_EQ(task.value(QStringLiteral("FIRWL")).toString(), QString::fromLatin1(c.firwl)) << c.what;
    }

    // The notice comes once, and the whole file is read in the one text.
    const CliResult twice = run({QStringLiteral("calc"), QStringLiteral("--json"),
                                write(semicolonHeader + row(name1252, "WAHR") + row(name1252 + " 2", "0"))});
    EXPECT_EQ(twice.exitCode, 0);
    // Two rows with Windows-1252 text still give one notice, since it speaks of the file and not
    // of the row.
    EXPECT_EQ(notices(twice.err), 1) << twice.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(twice.out).array().size(), 2);
}

// The report reads its CSV with the same rules as calc: it finds the semicolon by itself, and a
// separator given on the command line overrides what it would find.
TEST_F(CliCsvTest, ReportReadsASemicolonFile)
{
    const QByteArray semicolon =
        withSeparator(Header + "Lift,51,30.5,20,10,25,30,50,0,90,1.5,1.5,Good,0\n", ';', true);
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    CliResult r = run({QStringLiteral("report"), write(semicolon), QStringLiteral("-o"), pdf});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A PDF file starts with these four bytes, which is enough to know that a document was
    // written.
    EXPECT_TRUE(readFile(pdf).startsWith("%PDF"));
    r = run({QStringLiteral("report"), write(semicolon), QStringLiteral("-o"), pdf, QStringLiteral("--separator"),
             QStringLiteral("comma")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("split at commas")) << r.err.toStdString();
}

// The named database does not exist, yet the message is about the option: options that do not fit
// the command are refused without regard to the file.
TEST_F(CliCsvTest, SeparatorGoesOnlyWithCommandsThatReadCsv)
{
    const CliResult r = run({QStringLiteral("db"), QStringLiteral("export"), QStringLiteral("x.bjd"),
                            QStringLiteral("--separator"), QStringLiteral("tab")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("--separator goes with calc, job, report and db import")) << r.err.toStdString();
}

// --- db export --csv and db import --------------------------------------------

const char* const TaskColumns =
    "SELECT t.Taskname, t.LC, t.MaxWgt, t.AvgWgt, t.HorizOrigin, t.HorizDest, t.VertOrigin, "
    "t.VertDest, t.AngleOrigin, t.AngleDest, t.Freq, t.Duration, t.Coupling, t.DestControl, t.LengthUnit";

// Takes the difficult database through export and import into an empty one, and compares the two
// in three ways: as CSV text, as job rows and as task rows. IDs are kept out of the comparison,
// because the new file gives its own.
TEST_F(CliCsvTest, ExportThenImportKeepsEveryValue)
{
    const QString source = makeDatabase();
    CliResult exported = run({QStringLiteral("db"), QStringLiteral("export"), source, QStringLiteral("--csv")});
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    // A job without tasks has no row; the export says so.
    EXPECT_TRUE(exported.err.contains("job 3 \"Nothing yet\" has no tasks and has no row in the CSV"))
        << exported.err.toStdString();
    // Only the first of these lines is used. A quoted description holds line breaks, so the later
    // pieces are not whole rows.
    const QList<QByteArray> lines = exported.out.split('\n');
    // The length unit is a column of a database that stores it.
    EXPECT_EQ(lines.first(), "JobID,Department,JobTitle,Analyst,AnalysisDate,JobDescription,CLI,JobUUID,"
                                 + Header.chopped(1) + ",LengthUnit");
    // The weights keep every digit they have; texts are quoted only where a
    // cell needs it and otherwise as they are, "=" included.
    EXPECT_TRUE(exported.out.contains(
        "1,\"Shipping, north; bay 3\",\"Palletising \"\"B\"\"\",Aoife Ní Bhriain,2026-12-15T14:30:05,"
        "\"Cartons from the belt\nto the pallet,\r\nquickly\","))
        << exported.out.toStdString();
    // The frequency count of 12345 comes out as 1.2345, and the average weight with just the
    // digits that lead back to the same float.
    EXPECT_TRUE(exported.out.contains(",\"Belt, to pallet\",51,20.123457,10.000001,10,25,30,50,0,90,1.2345,1.5,Fair,true,in\n"))
        << exported.out.toStdString();
    // Blanks at the ends of a name put it in quotes, and the unit column says cm.
    EXPECT_TRUE(exported.out.contains(",\"  =SUM(A1)  \",23,12,8,20,25,30,50,0,90,2,8,Poor,false,cm\n"))
        << exported.out.toStdString();
    // The empty cells after the ID and after the title stand for the department, the analyst, the
    // missing date and the description.
    EXPECT_TRUE(exported.out.contains("2,,Archive boxes,,,,")) << exported.out.toStdString();

    // The export feeds straight back to calc.
    const QString csv = write(exported.out, QStringLiteral("export.csv"));
    // calc has to pass over the job columns it has no use for.
    const CliResult calc = run({QStringLiteral("calc"), csv});
    EXPECT_EQ(calc.exitCode, 0) << calc.err.toStdString();

    const QString target = newDatabase(QStringLiteral("copy.bjd"));
    const CliResult imported = run({QStringLiteral("db"), QStringLiteral("import"), target, csv});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    // No warning is expected, because makeDatabase put in the CLIs the tasks give. A stored CLI
    // that was off would be reported here.
    EXPECT_EQ(imported.err, QByteArray());
    // The export lists Archive boxes before Palletising, so in the new file they become jobs 1 and
    // 2, the reverse of the source.
    EXPECT_TRUE(imported.out.contains("copy.bjd: job 2 \"Palletising \"B\"\" saved: 3 tasks, CLI "))
        << imported.out.toStdString();

    // The two exports are the same but for the IDs the new file gave.
    exported.out.replace("\n1,", "\n2,");
    // The order of these replacements matters. The line before has turned 1 into 2; doing this one
    // first would make Archive boxes a 1 that the other then turns back into 2.
    exported.out.replace("\n2,,Archive", "\n1,,Archive");
    const CliResult again = run({QStringLiteral("db"), QStringLiteral("export"), target, QStringLiteral("--csv")});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.out.toStdString(), exported.out.toStdString());

    // And so is every stored value, to the bit.
    const QString jobs = QStringLiteral("SELECT Department, JobTitle, Analyst, JobDescription, AnalysisDate, "
                                        "CLI FROM Jobs WHERE JobTitle <> 'Nothing yet' ORDER BY JobTitle");
    // Nothing yet has no row in the CSV and so is not in the target; the query leaves it out on
    // both sides. Sorting by title puts the jobs in one order whatever their IDs are.
    EXPECT_EQ(rowsOf(target, jobs.toUtf8().constData()), rowsOf(source, jobs.toUtf8().constData()));
    // Within a job the tasks are sorted by the ID of their link row, so the order of the tasks is
    // compared as well as their values.
    const QByteArray tasks = QByteArray(TaskColumns)
                             + " FROM Jobs AS j JOIN JobTasks AS l ON l.JobID = j.ID JOIN Tasks AS t ON "
                               "t.ID = l.TaskID ORDER BY j.JobTitle, l.ID";
    EXPECT_EQ(rowsOf(target, tasks.constData()), rowsOf(source, tasks.constData()));
    // Two empty lists would also be equal. The count makes sure the three tasks of one job and the
    // one of the other were there.
    EXPECT_EQ(rowsOf(target, tasks.constData()).size(), 4);
}

// A CSV without job columns becomes one job, whose header comes from the options. The same file is
// imported twice, with and without them, to show what is stored when they are left out.
TEST_F(CliCsvTest, ImportOfPlainTasksMakesOneJobWithTheHeaderGiven)
{
    const QString db = newDatabase(QStringLiteral("jobs.bjd"));
    const QByteArray semicolon = withSeparator(
        Header + "Lift,51,30.5,20,10,25,30,50,0,90,1.5,1.5,Good,0\nCarry,51,10,10,10,25,30,50,0,90,1,1,Fair,-1\n",
        ';', true);
    CliResult r = run({QStringLiteral("db"), QStringLiteral("import"), db, write(semicolon, QStringLiteral("mixing.csv")),
                      QStringLiteral("--title"), QStringLiteral("Mixing room"), QStringLiteral("--department"),
                      QStringLiteral("Dairy"), QStringLiteral("--analyst"), QStringLiteral("C. Ó Sé"),
                      QStringLiteral("--date"), QStringLiteral("2026-12-15"), QStringLiteral("--description"),
                      QStringLiteral("Two lifts")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The message gives the path as it was typed, a full one here, so only its end is compared.
    EXPECT_TRUE(r.out.endsWith("jobs.bjd: job 1 \"Mixing room\" saved: 2 tasks, CLI 1.0796\n"))
        << r.out.toStdString();
    // Without --title the job is named after the file.
    r = run({QStringLiteral("db"), QStringLiteral("import"), db, QStringLiteral("mixing.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // For the second job the title is the file's name without its ending, the missing date is
    // NULL, and the other texts are stored empty and not as NULL. A CLI of 1.0796 is held as the
    // integer 10796.
    EXPECT_EQ(rowsOf(db, "SELECT ID, Department, JobTitle, Analyst, AnalysisDate, JobDescription, CLI FROM Jobs"),
              QStringList({QStringLiteral("1i|Dairy|Mixing room|C. Ó Sé|2026-12-15|Two lifts|10796i"),
                           QStringLiteral("2i||mixing||NULL||10796i")}));
    // The CLI is the one Calculate Job gives, and the tasks are in file order.
    const CliResult job = run({QStringLiteral("job"), QStringLiteral("mixing.csv")});
    EXPECT_TRUE(job.out.contains("\nCLI: 1.0796\n")) << job.out.toStdString();
    // The link rows keep the order of the file, which the task rows by themselves need not show.
    EXPECT_EQ(rowsOf(db, "SELECT t.Taskname FROM JobTasks AS l JOIN Tasks AS t ON t.ID = l.TaskID WHERE l.JobID = 1 "
                         "ORDER BY l.ID"),
              QStringList({QStringLiteral("Lift"), QStringLiteral("Carry")}));
}

// A bad row, or any job that cannot be saved, leaves the database as it was.
TEST_F(CliCsvTest, ImportWritesNothingUnlessEveryRowAndJobIsSound)
{
    // The database already holds jobs, so a failed import has something to damage.
    const QString db = makeDatabase();
    // The jobs of the export as new ones: without their identities, which
    // the job database holds already and would pass over.
    const QByteArray exported =
        QString::fromUtf8(run({QStringLiteral("db"), QStringLiteral("export"), db, QStringLiteral("--csv")}).out)
            .replace(QRegularExpression(QStringLiteral(",[0-9a-f-]{36},")), QStringLiteral(",,"))
            .toUtf8();
    const QByteArray plain = Header + "Lift,51,30,20,10,25,30,50,0,90,1,1,Good,0\n";
    QByteArray tooMany = Header;
    for (int i = 1; i <= 25; ++i)
        tooMany += "Lift " + QByteArray::number(i) + ",51,30,20,10,25,30,50,0,90,1,1,Good,0\n";
    // The job columns without the one for the identity, which an import can do without.
    const QByteArray jobHeader = "JobID,Department,JobTitle,Analyst,AnalysisDate,JobDescription,CLI," + Header;
    // Rows with the same JobID make one job, so their job columns have to agree. The message names
    // the later row and the line it differs from.
    const QByteArray twoDepartments = jobHeader + "7,North,Lift,,,,,A,51,30,20,10,25,30,50,0,90,1,1,Good,0\n"
                                                  "7,South,Lift,,,,,B,51,30,20,10,25,30,50,0,90,1,1,Good,0\n";

    struct Case {
        const char* what;
        QByteArray csv;
        QStringList options;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"rows of one job disagree", twoDepartments, {}, 2,
         "data.csv:3: column Department: \"South\" differs from the job's row on line 2 (\"North\")"},
        {"bad number", plain + "Carry,51,heavy,20,10,25,30,50,0,90,1,1,Good,0\n", {}, 2,
         "data.csv:3: column MaxWgt: \"heavy\" is not a number"},
        {"same task twice", plain + plain.mid(Header.size()), {}, 2, "data.csv:3: column Taskname: task \"Lift\""},
        {"25 tasks", tooMany, {}, 2, "data.csv:26: column Taskname: task \"Lift 25\" cannot go into its job"},
        {"bad date", QByteArray(exported).replace("2026-12-15T14:30:05", "15th December"), {}, 2,
         "column AnalysisDate: \"15th December\" is not a date"},
        {"bad CLI", QByteArray(exported).replace(",Archive boxes,,,,", ",Archive boxes,,,,x"), {}, 2,
         "column CLI: \"x"},
        {"header given twice", exported, {QStringLiteral("--title"), QStringLiteral("T")}, 2,
         "data.csv has a JobTitle column"},
        {"bad --date", plain, {QStringLiteral("--date"), QStringLiteral("someday")}, 2,
         "--date: \"someday\" is not a date"},
        {"a coupling that is none", plain + "Carry,51,30,20,10,25,30,50,0,90,1,1,Grippy,0\n", {}, 2,
         "data.csv:3: column Coupling: \"Grippy\" is not a coupling; write Good, Fair or Poor"},
        {"an average above the maximum", plain + "Carry,51,20,30,10,25,30,50,0,90,1,1,Good,0\n", {}, 2,
         "data.csv:3: column AvgWgt: the average weight, 30 lb, is above the maximum weight, 20 lb"},
        {"no rows", Header, {}, 2, "data.csv: the file holds no task; nothing was imported"},
        {"no header", "nothing,here\n", {}, 2, "data.csv:1: the first line names none of the columns"},
    };
    // The three tables are read in one query, filled up with zeros to the same seven columns as
    // UNION ALL requires.
    const QStringList before = rowsOf(db, "SELECT ID, Department, JobTitle, Analyst, JobDescription, AnalysisDate, CLI FROM Jobs UNION ALL SELECT ID || '', Taskname, 0, 0, 0, 0, 0 FROM Tasks "
                                          "UNION ALL SELECT ID, JobID, TaskID, 0, 0, 0, 0 FROM JobTasks");
    // The file itself is kept too, since a refused import must not rewrite a single byte, not even
    // in its bookkeeping.
    const QByteArray bytes = readFile(db);
    for (const Case& c : cases) {
        const CliResult r = run(QStringList{QStringLiteral("db"), QStringLiteral("import"), db, write(c.csv)} + c.options);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << c.what << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, QByteArray()) << c.what;
        EXPECT_EQ(readFile(db), bytes) << c.what;
    }

    // A save that fails on the second job (the export lists "Archive boxes"
    // first) takes the first one back too: the whole import is one
    // transaction.
    execSql(db, QStringLiteral(
                    "UPDATE StoredQueries SET Sql = 'INSERT INTO Jobs (JobTitle, JobDescription, Analyst, "
                    "AnalysisDate, Department, CLI) VALUES (:JobTitle, :JobDescription, :Analyst, "
                    ":AnalysisDate, :Department, :CLI + abs(CASE WHEN :JobTitle LIKE ''Palletising%'' "
                    "THEN -9223372036854775807 - 1 ELSE 0 END))' WHERE Name = 'qrySaveJob'"));
    // Changing the stored query has changed the file's bytes, so from here on the rows are
    // compared and not the file. The check below shows that the change itself did not touch them.
    const QStringList held = rowsOf(db, "SELECT ID, Department, JobTitle, Analyst, JobDescription, AnalysisDate, CLI FROM Jobs UNION ALL SELECT ID || '', Taskname, 0, 0, 0, 0, 0 FROM Tasks "
                                        "UNION ALL SELECT ID, JobID, TaskID, 0, 0, 0, 0 FROM JobTasks");
    EXPECT_EQ(held, before);
    // The changed query fails while it runs: abs of the lowest 64-bit integer has no result, and
    // SQLite raises an overflow error. The CASE limits this to titles that begin with Palletising,
    // so Archive boxes has been inserted by the time the error comes.
    const CliResult r = run({QStringLiteral("db"), QStringLiteral("import"), db, write(exported)});
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("jobs.bjd: nothing was imported.")) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray());
    EXPECT_EQ(rowsOf(db, "SELECT ID, Department, JobTitle, Analyst, JobDescription, AnalysisDate, CLI FROM Jobs UNION ALL SELECT ID || '', Taskname, 0, 0, 0, 0, 0 FROM Tasks "
                         "UNION ALL SELECT ID, JobID, TaskID, 0, 0, 0, 0 FROM JobTasks"),
              before);
}

// A CLI in the file is only compared: the job is stored with the one its tasks give, and a
// difference brings a warning and not a refusal, so the exit code stays 0.
TEST_F(CliCsvTest, ImportWarnsWhenTheFileCliIsNotTheTasksCli)
{
    const QString db = makeDatabase();
    QByteArray exported = run({QStringLiteral("db"), QStringLiteral("export"), db, QStringLiteral("--csv")}).out;
    // The four commas after the title lead to the CLI cell, so the 9 goes in front of the digits
    // there: 0.2751 becomes 90.2751. The check for "the file says 9" matches the start of that
    // number.
    exported.replace(",Archive boxes,,,,", ",Archive boxes,,,,9");
    // A new database is needed, because the one exported from already holds these jobs under the
    // same identities.
    const QString target = newDatabase(QStringLiteral("target.bjd"));
    const CliResult r = run({QStringLiteral("db"), QStringLiteral("import"), target, write(exported)});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("warning: ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("data.csv:")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(": column CLI: the file says 9"));
    EXPECT_TRUE(r.err.contains("the job is saved with")) << r.err.toStdString();
}

// --- db upgrade and db check --------------------------------------------------

// What a job database holds besides its catalogue, and the catalogue itself.
std::string contents(const QString& path)
{
    // Joins all rows, the definitions of tables and indexes, and the two header numbers into one
    // text, so that a single comparison covers the database. The entries of StoredQueries are left
    // out, which lets a file be compared before and after an upgrade has filled them in.
    return (rowsOf(path, "SELECT 'job', * FROM Jobs")
           + rowsOf(path, "SELECT 'task', * FROM Tasks") + rowsOf(path, "SELECT 'link', * FROM JobTasks")
           + rowsOf(path, "SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE name <> 'StoredQueries' "
                          "ORDER BY name")
           + rowsOf(path, "PRAGMA application_id") + rowsOf(path, "PRAGMA user_version"))
        .join(QLatin1Char('\n'))
        .toStdString();
}

std::string catalogue(const QString& path)
{
    // The rows are sorted here because their stored order depends on when each query was added: an
    // upgraded file has the new ones at the end.
    QStringList rows = rowsOf(path, "SELECT Name, Sql FROM StoredQueries");
    rows.sort();
    return rows.join(QLatin1Char('\n')).toStdString();
}

std::string programCatalogue()
{
    QStringList rows;
    // Built in the form rowsOf gives, name and SQL with a bar between them, so that it can be
    // compared with catalogue().
    for (const StoredQueryDefinition& d : JobDatabaseCatalogue())
        rows << d.name + QLatin1Char('|') + d.sql;
    rows.sort();
    return rows.join(QLatin1Char('\n')).toStdString();
}

// Makes an older file by deleting the optional queries from a new one, then checks what db check
// announces, what db upgrade adds, and that the jobs and definitions stay the same. The second
// half runs the upgrade on files it has to leave alone.
TEST_F(CliCsvTest, UpgradeAddsTheMissingQueriesAndNothingElse)
{
    const QString current = makeDatabase(QStringLiteral("current.bjd"));
    // A new database must hold exactly the program's queries; otherwise deleting some of them
    // would not give the older state meant here.
    ASSERT_EQ(catalogue(current), programCatalogue());

    // A file from before the queries that later versions added.
    const QString old = makeDatabase(QStringLiteral("old.bjd"));
    QStringList later;
    for (const StoredQueryDefinition& d : JobDatabaseCatalogue())
        if (d.optional)
            later << d.name;
    // With nothing to delete, the rest would pass without testing an upgrade.
    ASSERT_FALSE(later.isEmpty());
    // Joining with quote, comma and quote fills the pair of quotes in the pattern, so two names
    // become ('A', 'B').
    execSql(old, QStringLiteral("DELETE FROM StoredQueries WHERE Name IN ('%1')")
                     .arg(later.join(QStringLiteral("', '"))));
    const std::string oldContents = contents(old);

    // db check: sound, and says what an upgrade would add.
    CliResult r = run({QStringLiteral("db"), QStringLiteral("check"), old});
    // Missing optional queries are a note and not a fault, so the check still ends with 0 and
    // "ok".
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    for (const QString& name : later)
        EXPECT_TRUE(r.out.contains(name.toUtf8())) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("brennock-cli db upgrade adds"));
    EXPECT_TRUE(r.out.endsWith("old.bjd: ok\n")) << r.out.toStdString();

    r = run({QStringLiteral("db"), QStringLiteral("upgrade"), old});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The names are expected in the order of the program's catalogue, the order in which they were
    // collected above, and the noun follows their number.
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("old.bjd: added the stored %1 %2\n")
                         .arg(later.size() == 1 ? QStringLiteral("query") : QStringLiteral("queries"),
                              later.join(QStringLiteral(", ")))
                         .toUtf8()))
        << r.out.toStdString();
    EXPECT_EQ(catalogue(old), programCatalogue());
    // The jobs, tasks, links, definitions and header numbers are as they were; only the catalogue
    // has grown.
    EXPECT_EQ(contents(old), oldContents);
    r = run({QStringLiteral("db"), QStringLiteral("check"), old});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.endsWith("old.bjd: ok\n")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("note:")) << r.out.toStdString();

    // Files that are not upgraded, byte for byte as they were.
    const QString text = write("not a database at all\n", QStringLiteral("notes.bjd"));
    const QString foreign = dir.filePath(QStringLiteral("foreign.db"));
    // The helper opens a path that does not exist, which makes a sound SQLite file that is no job
    // database.
    execSql(foreign, QStringLiteral("CREATE TABLE Things (x)"));
    const QString triggered = makeDatabase(QStringLiteral("triggered.bjd"));
    // Adding a query to this file would set off the trigger, which empties the Jobs table. The
    // file lacks the optional queries on purpose, so that an upgrade would have something to
    // insert.
    execSql(triggered, QStringLiteral("DELETE FROM StoredQueries WHERE Name IN ('%1'); "
                                      "CREATE TRIGGER Wipe AFTER INSERT ON StoredQueries BEGIN DELETE FROM Jobs; END;")
                           .arg(later.join(QStringLiteral("', '"))));
    struct Case {
        QString path;
        int exitCode;
        const char* out;
        const char* err;
    };
    // old is in the list once more because it has been upgraded by now: a second run must find
    // nothing to do and write nothing.
    const Case cases[] = {
        {current, 0, "current.bjd: up to date: the catalogue holds every stored query of this version; "
                     "nothing was changed\n", ""},
        {old, 0, "old.bjd: up to date", ""},
        {text, 2, "", "notes.bjd: nothing was changed."},
        {foreign, 2, "", "not a job database"},
        {triggered, 2, "", "holds triggers (Wipe on the table StoredQueries)"},
        {dir.filePath(QStringLiteral("missing.bjd")), 2, "", "missing.bjd: no such file"},
    };
    for (const Case& c : cases) {
        // The missing file has no bytes to read, and readFile would record a failure for it.
        const QByteArray bytes = QFile::exists(c.path) ? readFile(c.path) : QByteArray();
        r = run({QStringLiteral("db"), QStringLiteral("upgrade"), c.path});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.path.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        if (QFile::exists(c.path)) {
            EXPECT_EQ(readFile(c.path), bytes) << c.path.toStdString();
        }
        // A write-ahead log left beside the file would show that the command had opened it for
        // writing and not tidied up.
        EXPECT_FALSE(QFile::exists(c.path + QStringLiteral("-wal"))) << c.path.toStdString();
    }
}

// The comparison is exact to the last stored digit, a ten-thousandth, and a missing CLI counts as
// different from 0.
TEST_F(CliCsvTest, CheckListsJobsWhoseStoredCliTheirTasksDoNotGive)
{
    const QString db = makeDatabase();
    CliResult r = run({QStringLiteral("db"), QStringLiteral("check"), db});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("jobs.bjd: ok\n")) << r.out.toStdString();
    // The cell carries the type suffix of rowsOf, which is chopped off on the next line to get the
    // count.
    const QString cli = rowsOf(db, "SELECT CLI FROM Jobs WHERE ID = 2").value(0);
    const qint64 count = cli.chopped(1).toLongLong();
    ASSERT_GT(count, 0);

    // One more in the column is 0.0001 more in the CLI, the smallest difference that can be
    // stored.
    execSql(db, QStringLiteral("UPDATE Jobs SET CLI = CLI + 1 WHERE ID = 2; UPDATE Jobs SET CLI = NULL WHERE ID = 3"));
    r = run({QStringLiteral("db"), QStringLiteral("check"), db});
    // Findings in a readable database end with 1, unlike the 2 of a refused command.
    EXPECT_EQ(r.exitCode, 1);
    // The expected texts are made by the program's own conversion, so the test does not depend on
    // the figure itself.
    const QString computed = CurrencyToText(Currency::fromCount(count));
    const QString stored = CurrencyToText(Currency::fromCount(count + 1));
    EXPECT_TRUE(r.out.contains(QStringLiteral("The stored job 2 \"Archive boxes\" has the CLI %1, but its "
                                              "stored tasks give %2.\n")
                                   .arg(stored, computed)
                                   .toUtf8()))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("The stored job 3 \"Nothing yet\" has the CLI (none), but its stored tasks "
                               "give 0.\n"))
        << r.out.toStdString();
    // Job 1 was not changed and must not be named.
    EXPECT_FALSE(r.out.contains("job 1 ")) << r.out.toStdString();
}

// A coupling in another letter case is stored in the spelling the
// calculation knows, so that the job is computed as the file means it.
TEST_F(CliCsvTest, ImportStoresTheCouplingAsTheWordItIs)
{
    // Both cells differ from the known words only in letter case. They must be stored as Poor and
    // Fair, because a stored word in another spelling is computed with a multiplier of 1.
    const QString db = newDatabase(QStringLiteral("jobs.bjd"));
    const QByteArray csv = Header + "Lift,51,30,20,10,25,20,50,0,90,1,1,poor,0\n"
                                    "Carry,51,30,20,10,25,20,50,0,90,1,1,FAIR,0\n";
    const CliResult r = run({QStringLiteral("db"), QStringLiteral("import"), db, write(csv)});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(rowsOf(db, "SELECT Taskname, Coupling FROM Tasks ORDER BY ID"),
              QStringList({QStringLiteral("Lift|Poor"), QStringLiteral("Carry|Fair")}));
}

// A stored coupling in another spelling counts as a perfect grip, an average
// above the maximum cannot be: db check names both. A whole-number field that
// holds a fraction, or a weight that is not finite, is a damaged row: db
// export leaves its job out and names it, rather than rounding or passing it
// on.
TEST_F(CliCsvTest, StoredValuesTheEquationCannotMeanAreNamed)
{
    // Works through two grades of bad values: those that can be computed but not meant, which db
    // check reports, and those that make a row unreadable, for which db export leaves the whole
    // job out.
    const QString db = makeDatabase();
    execSql(db, QStringLiteral("UPDATE Tasks SET Coupling = 'fair' WHERE Taskname = '  =SUM(A1)  ';"
                               "UPDATE Tasks SET AvgWgt = 30 WHERE Taskname = 'Shelf to cart'"));
    // The message names the task by its ID, so it is looked up, without the type suffix.
    const QString fair = rowsOf(db, "SELECT ID FROM Tasks WHERE Coupling = 'fair'").value(0).chopped(1);
    const QString shelf = rowsOf(db, "SELECT ID FROM Tasks WHERE Taskname = 'Shelf to cart'").value(0).chopped(1);
    CliResult r = run({QStringLiteral("db"), QStringLiteral("check"), db});
    // Either finding is enough for exit code 1; the two messages are checked one by one below.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("jobs.bjd: The stored task %1 \"  =SUM(A1)  \" has the "
                                              "coupling \"fair\", which is not exactly Good, Fair or "
                                              "Poor: it is computed with a multiplier of 1.")
                                   .arg(fair)
                                   .toUtf8()))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("jobs.bjd: The stored task %1 \"Shelf to cart\" cannot be "
                                              "right: the average weight, 30 lb, is above the maximum "
                                              "weight, 15 lb.")
                                   .arg(shelf)
                                   .toUtf8()))
        << r.out.toStdString();

    // The statements build on one another: each puts back the value damaged before it and then
    // damages another column, so one fault is present at a time. The first undoes the average of
    // 30 set above. 9e999 is beyond the range of a double, and SQLite reads it as infinity.
    const struct {
        const char* sql;
        const char* why;
    } damaged[] = {
        {"UPDATE Tasks SET AvgWgt = 12, LC = 51.5 WHERE Taskname = 'Shelf to cart'",
         "holds 51.5, which is not a whole number."},
        {"UPDATE Tasks SET LC = 51, MaxWgt = 9e999 WHERE Taskname = 'Shelf to cart'",
         "which is not a finite number."},
        {"UPDATE Tasks SET MaxWgt = 15, HorizOrigin = 10.25 WHERE Taskname = 'Shelf to cart'",
         "holds 10.25, which is not a whole number."},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.sql);
        execSql(db, QString::fromLatin1(c.sql));
        // Both forms of the export have to leave the job out, the default one and the CSV.
        for (const QStringList& format : {QStringList(), QStringList{QStringLiteral("--csv")}}) {
            r = run(QStringList{QStringLiteral("db"), QStringLiteral("export"), db} + format);
            // The exit code tells that the output is incomplete, although the sound jobs are in
            // it.
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_TRUE(r.err.contains("job 2 \"Archive boxes\" left out: Its task " + shelf.toUtf8()))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.why)) << r.err.toStdString();
            EXPECT_FALSE(r.out.contains("Shelf to cart")) << r.out.toStdString();
            EXPECT_TRUE(r.out.contains("Belt, to pallet")) << "the other jobs are exported";
        }
        // db check must give the same reason, so that a job missing from an export can be traced
        // in the database.
        r = run({QStringLiteral("db"), QStringLiteral("check"), db});
        EXPECT_TRUE(r.out.contains(c.why)) << r.out.toStdString();
    }
}

// Without its frequency table no CLI can be recomputed or computed: db check
// says so once (exit 3) and db import writes nothing.
TEST_F(CliCsvTest, WithoutTheFrequencyTableNothingIsComparedOrImported)
{
    // Runs a copy of the program from a folder without its frequency table. The result is exit
    // code 3, set apart from the 2 for bad input, since neither the database nor the CSV is at
    // fault.
    const QString db = makeDatabase();
    const QByteArray exported =
        run({QStringLiteral("db"), QStringLiteral("export"), db, QStringLiteral("--csv")}).out;
    const QString csv = write(exported);
    // The copy stands alone in the temporary folder; the table is not copied with it.
    const QString lonely = dir.filePath(QStringLiteral("lonely-cli"));
    ASSERT_TRUE(QFile::copy(Cli, lonely));

    CliResult r = run({QStringLiteral("db"), QStringLiteral("check"), db}, lonely);
    EXPECT_EQ(r.exitCode, 3) << r.out.toStdString() << r.err.toStdString();
    // Several jobs would need the table, but the error is given once and not for each of them.
    EXPECT_EQ(r.err.count("Error involving Frequency Multiplier."), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("The stored CLIs were not recomputed")) << r.err.toStdString();

    // The bytes are read after the check and before the import, so the comparison is about the
    // import alone.
    const QByteArray bytes = readFile(db);
    r = run({QStringLiteral("db"), QStringLiteral("import"), db, csv}, lonely);
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("nothing was imported")) << r.err.toStdString();
    EXPECT_EQ(readFile(db), bytes);
}

}  // namespace

// --- Hand locations in centimetres -------------------------------------------

namespace {

// The task columns and the optional one for the unit of the hand locations.
const QByteArray CentimetreHeader = Header.chopped(1) + ",LengthUnit\n";

}  // namespace

// Today's files, and the same with a LengthUnit column of inches (empty or
// "in"), give the same bytes in every form calc and job write.
TEST_F(CliCsvTest, AFileInInchesReadsAlikeWithOrWithoutTheColumn)
{
    // Starts from a file without the column and adds it in two ways, with empty cells and with the
    // unit written out, to show that files made before the column keep their results.
    const QByteArray today = readFile(QStringLiteral(TOOLS_TEST_DATA "/dest_control.csv"));
    QByteArray emptyCells;
    QByteArray inCells;
    for (const QByteArray& line : today.split('\n')) {
        // The line break at the end of the file leaves an empty last piece, which would otherwise
        // become a row of one comma.
        if (line.isEmpty())
            continue;
        const bool header = line.startsWith("Taskname");
        // A comma at the end of a data row is an empty cell in the added column, which stands for
        // inches.
        emptyCells += line + (header ? ",LengthUnit\n" : ",\n");
        // The heading in small letters and the unit in capitals show that letter case does not
        // matter in either.
        inCells += line + (header ? ",lengthunit\n" : ",IN\n");
    }
    const QString original = write(today, QStringLiteral("today.csv"));
    for (const QByteArray& variant : {emptyCells, inCells}) {
        const QString path = write(variant, QStringLiteral("variant.csv"));
        for (const char* command : {"calc", "job"}) {
            for (bool json : {false, true}) {
                SCOPED_TRACE(std::string(command) + (json ? " --json" : "") + "\n"
                             + variant.toStdString());
                QStringList a = {QLatin1String(command), original};
                QStringList b = {QLatin1String(command), path};
                if (json) {
                    a << QStringLiteral("--json");
                    b << QStringLiteral("--json");
                }
                const CliResult x = run(a);
                const CliResult y = run(b);
                EXPECT_EQ(x.exitCode, 0) << x.err.toStdString();
                EXPECT_EQ(y.exitCode, 0) << y.err.toStdString();
                // The two files have different names, so equal bytes also mean that the output
                // does not depend on the name of the file.
                EXPECT_EQ(x.out, y.out);
            }
        }
    }
}

// A task in centimetres computes by the metric rules and says so: JSON gives
// every task's LengthUnit, plain output names "(cm)" after the task's name.
TEST_F(CliCsvTest, CalcComputesACentimetreRowByTheMetricRules)
{
    // H 26 cm: HM 25/26 = 0.9615; V 74 cm: VM 0.997, Fair CM 0.95; travel 0.
    // The inch row of the same numbers has H 26 in: HM 0.
    const QString path = write(CentimetreHeader +
                               "Metric,23,10,8,26,26,74,74,0,0,1,1,Fair,0,cm\n"
                               "Inches,23,10,8,26,26,74,74,0,0,1,1,Fair,0,\n");
    // Two rows with the same numbers and different units, so that any difference in the results
    // comes from the unit alone.
    const CliResult r = run({QStringLiteral("calc"), path, QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray tasks = QJsonDocument::fromJson(r.out).array();
    ASSERT_EQ(tasks.size(), 2);
    const QJsonObject metric = tasks[0].toObject();
    EXPECT_EQ(metric["LengthUnit"].toString(), "cm");
    EXPECT_EQ(metric["HMO"].toString(), "0.9615");
    // One centimetre below the reference height of 75 cm costs 0.003, which leaves 0.997.
    EXPECT_EQ(metric["VMO"].toString(), "0.997");
    EXPECT_EQ(metric["CMO"].toString(), "0.95");
    EXPECT_EQ(metric["DM"].toString(), "1");
    // The units are collected in the order of the guide's lines, so the list checks each line's
    // unit and the number of lines together. The weights are in kilograms because of load constant
    // 23, the four locations in centimetres.
    QStringList units;
    for (const QJsonValue& line : metric["Guide"].toArray())
        units << line.toObject()["Unit"].toString();
    EXPECT_EQ(units, (QStringList{"kg", "kg", "cm", "cm", "cm", "cm", "°", "°", "lifts/min", ""}));
    const QJsonObject inches = tasks[1].toObject();
    EXPECT_EQ(inches["LengthUnit"].toString(), "in");
    // 26 in is beyond the reach of 25 in, where the multiplier drops to 0. In centimetres the same
    // 26 is just past the 25 cm that still count in full.
    EXPECT_EQ(inches["HMO"].toString(), "0");
    // The new key comes after the task's bands, before its guide.
    EXPECT_LT(r.out.indexOf("\"FILIBand\""), r.out.indexOf("\"LengthUnit\""));
    // The order is looked up in the raw text, because a parsed QJsonObject sorts its keys and no
    // longer knows it.
    EXPECT_LT(r.out.indexOf("\"LengthUnit\""), r.out.indexOf("\"Guide\""));

    const CliResult plain = run({QStringLiteral("calc"), path});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const QList<QByteArray> lines = plain.out.split('\n');
    // The first line is the heading, so the tasks start at index 1. Both names are filled up to
    // the same 13 characters, "Metric (cm)" with two blanks and "Inches" with seven, so the mark
    // takes part in the column width.
    EXPECT_TRUE(lines[1].startsWith("Metric (cm)  ")) << plain.out.toStdString();
    EXPECT_TRUE(lines[2].startsWith("Inches       ")) << plain.out.toStdString();
}

// The column is refused by name, as every other bad cell: a unit it does not
// know, and centimetres with the pound constant. The other rows still count.
TEST_F(CliCsvTest, BadUnitsAreRefusedWithFileLineAndColumn)
{
    // The bad rows stand between two good ones, so the test also shows that reading goes on after
    // a refusal.
    const QString path = write(CentimetreHeader +
                               "Good row,23,10,8,25,25,75,75,0,0,1,1,Good,0,cm\n"
                               "Millimetres,23,10,8,25,25,75,75,0,0,1,1,Good,0,mm\n"
                               "Pounds,51,10,8,25,25,75,75,0,0,1,1,Good,0,cm\n"
                               "Pounds in inches,51,10,8,10,10,30,30,0,0,1,1,Good,0,in\n");
    // Named as the user names the file, from its folder.
    ASSERT_TRUE(path.endsWith(QStringLiteral("/data.csv")));
    // The bare name works because the program runs in the temporary folder, and the messages
    // repeat it as typed.
    const CliResult r = run({QStringLiteral("calc"), QStringLiteral("data.csv"), QStringLiteral("--json")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.toStdString(),
              "data.csv:3: column LengthUnit: \"mm\" is not a length unit; write in for inches or "
              "cm for centimetres (an empty cell is inches)\n"
              "data.csv:4: column LengthUnit: hand locations in centimetres go with kilograms "
              "(load constant 23), not with load constant 51 (pounds); give the weights in kg "
              "with LC 23, or the hand locations in inches\n");
    const QJsonArray tasks = QJsonDocument::fromJson(r.out).array();
    // The good rows are computed in spite of exit code 2; load constant 51 is refused only
    // together with centimetres, as the last row shows.
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0].toObject()["Taskname"].toString(), "Good row");
    EXPECT_EQ(tasks[1].toObject()["Taskname"].toString(), "Pounds in inches");

    // A job from such a file has no CLI.
    const CliResult job = run({QStringLiteral("job"), path});
    // calc can give the remaining tasks, but a CLI over part of a job would be a wrong figure, so
    // job gives none.
    EXPECT_EQ(job.exitCode, 2);
    EXPECT_TRUE(job.err.contains("data.csv: no CLI")) << job.err.toStdString();
}

// The mixed job: each row's CumFM takes its own unit's split. At 8 hours the
// table gives, below the split and from it, F 5: .35 and .35; F 9: 0 and .15.
//   Inches: V 40 in, from 30 in; FIRWL 51 x 0.925 = 47.175, FM .35, STRWL
//   16.5113, STLI 20 / 16.5113 = 1.2113 (row 1).
//   Metric: V 40 cm, below 75 cm; FIRWL 23 x 0.895 = 20.585, FM .45, STRWL
//   9.2633, STLI 4 / 9.2633 = 0.4318 (row 2). CumF 9 below 75 cm: CumFM 0
//   (read as inches it would be .15).
TEST_F(CliCsvTest, AJobOfBothUnitsTakesEachRowsOwnSplit)
{
    // Both tasks have a vertical origin of 40, so only the unit decides on which side of the split
    // each one falls.
    const QString path = write(CentimetreHeader +
                               "Metric,23,5,4,25,25,40,40,0,0,4,8,Good,0,cm\n"
                               "Inches,51,30,20,10,10,40,40,0,0,5,8,Good,0,\n");
    const CliResult r = run({QStringLiteral("job"), path, QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(r.out).object()["rows"].toArray();
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject first = rows[0].toObject();
    const QJsonObject second = rows[1].toObject();
    // The rows come with the highest STLI first and not in file order: Inches with 1.2113 goes
    // before Metric with 0.4318, although it is the second row of the file.
    EXPECT_EQ(first["TASK NAME"].toString(), "Inches");
    EXPECT_EQ(first["STLI"].toString(), "1.2113");
    EXPECT_EQ(first["Vert"].toString(), "40");
    EXPECT_EQ(first["LengthUnit"].toString(), "in");
    EXPECT_EQ(first["CumFM"].toString(), "0.35");
    EXPECT_EQ(second["TASK NAME"].toString(), "Metric");
    EXPECT_EQ(second["STLI"].toString(), "0.4318");
    EXPECT_EQ(second["Vert"].toString(), "40");
    EXPECT_EQ(second["LengthUnit"].toString(), "cm");
    // The frequencies add up down the sorted rows: 5 from Inches and 4 from Metric make 9.
    EXPECT_EQ(second["CumF"].toString(), "9");
    EXPECT_EQ(second["CumFM"].toString(), "0");

    // Plain output names the unit where it shows the vertical origin.
    const CliResult plain = run({QStringLiteral("job"), path});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const QList<QByteArray> lines = plain.out.split('\n');
    EXPECT_TRUE(lines[1].startsWith("Inches")) << plain.out.toStdString();
    // An inch origin is shown as a bare number; the blanks around it keep the 40 from matching
    // inside another figure.
    EXPECT_TRUE(lines[1].contains("  40  ")) << plain.out.toStdString();
    EXPECT_TRUE(lines[2].startsWith("Metric")) << plain.out.toStdString();
    EXPECT_TRUE(lines[2].contains("  40 cm  ")) << plain.out.toStdString();
}

// A job database holds inch tasks only: importing a task in centimetres is
// refused, and nothing is imported, rather than storing it as inches.
// A task in centimetres goes into a job database whose layout stores the
// unit; one of an earlier layout refuses it by its line, says what to run,
// and imports nothing.
TEST_F(CliCsvTest, ImportStoresATaskInCentimetresWhereTheLayoutHoldsIt)
{
    // Imports the same file into a database of the newest layout and into one of layout 1. The
    // first must keep the unit of each task, the second must refuse the whole file because of the
    // one centimetre row.
    const QString db = dir.filePath(QStringLiteral("jobs.bjd"));
    ASSERT_EQ(run({QStringLiteral("db"), QStringLiteral("init"), db}).exitCode, 0);
    const QByteArray rows = "Inches,51,30,20,10,10,30,30,0,0,1,1,Good,0,in\n"
                            "Metric,23,10,8,25,25,75,75,0,0,1,1,Good,0,cm\n";
    const QString path = write(CentimetreHeader + rows);
    ASSERT_TRUE(path.endsWith(QStringLiteral("/data.csv")));
    CliResult r = run({QStringLiteral("db"), QStringLiteral("import"), QStringLiteral("jobs.bjd"),
                       QStringLiteral("data.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = run({QStringLiteral("db"), QStringLiteral("export"), db, QStringLiteral("--csv")});
    // The part before the task's name is left open, as it holds the job's columns with a generated
    // identity.
    EXPECT_TRUE(r.out.contains(",Inches,51,30,20,10,10,30,30,0,0,1,1,Good,false,in\n")) << r.out.toStdString();
    // Metric is the last row of the file and so the last of the export, which shows the order as
    // well as the unit.
    EXPECT_TRUE(r.out.endsWith(",Metric,23,10,8,25,25,75,75,0,0,1,1,Good,false,cm\n")) << r.out.toStdString();

    const QString old = dir.filePath(QStringLiteral("old.bjd"));
    MakeLayout1File(old);
    // All columns of the older file's tasks are kept, to show after the refusal that no row was
    // added, not even the one in inches.
    const QStringList before = rowsOf(old, "SELECT * FROM Tasks");
    r = run({QStringLiteral("db"), QStringLiteral("import"), QStringLiteral("old.bjd"), QStringLiteral("data.csv")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.toStdString(),
              QStringLiteral("data.csv:3: column LengthUnit: The task \"Metric\" is in centimetres, which the job "
                             "database old.bjd cannot hold: it has layout 1, and tasks keep their length unit from "
                             "layout 2 on. The command brennock-cli db upgrade \"old.bjd\" brings it to layout %1.\n"
                             "data.csv: nothing was imported into old.bjd\n")
                  .arg(NewestLayout)
                  .toStdString());
    EXPECT_EQ(rowsOf(old, "SELECT * FROM Tasks"), before);

    // The same file in inches only goes in.
    const QString inches = write(CentimetreHeader + "Inches,51,30,20,10,10,30,30,0,0,1,1,Good,0,in\n",
                                 QStringLiteral("inches.csv"));
    // The refusal is about the centimetre task and not about the column: the older database takes
    // a file with LengthUnit as long as its tasks are in inches.
    r = run({QStringLiteral("db"), QStringLiteral("import"), old, inches});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}
