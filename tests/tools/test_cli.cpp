// Runs the built brennock-cli as a user would and checks what it writes and
// how it exits.

#include "cli_harness.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Both macros have to expand to quoted string literals, since QStringLiteral accepts nothing else.
// Cli is named directly where a test links to the program or copies it; the other tests go through
// RunCli.
const QString Cli = QStringLiteral(BRENNOCK_CLI);
const QString DataDir = QStringLiteral(TOOLS_TEST_DATA);

// Reads the bytes as they are, without text translation, so comparisons with expected files also
// cover line ends. A file that cannot be opened fails the test but does not stop it: the caller
// goes on with an empty array.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

QString data(const char* name)
{
    return DataDir + QLatin1Char('/') + QLatin1String(name);
}

// The column order that row() and the hand-written rows below rely on. MaxWgt stands before
// AvgWgt, so "51,30,20" means a maximum of 30 and an average of 20.
const QByteArray Header =
    "Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,AngleDest,"
    "Freq,Duration,Coupling,DestControl\n";

// A sound row: the "no destination control" task of dest_control.csv.
QByteArray row(const QByteArray& name)
{
    // The name goes in as given. A caller whose name holds a comma, a quote or a line break has to
    // pass it already quoted, with inner quotes doubled.
    return name + ",51,30,20,10,25,30,50,0,90,1,1.5,Good,0\n";
}

// GoogleTest builds a new fixture for each test, so tests share no files. Within one test, write()
// under its default name replaces the previous data.csv; a loop over cases therefore has to run
// the program before it writes the next case.
class CliTest : public ::testing::Test {
protected:
    // Returns the full path. The QFile is closed when it goes out of scope, so the content is on
    // disk before the program is started on it.
    QString write(const QByteArray& content, const QString& name = QStringLiteral("data.csv"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    // Runs a command from inside the temporary folder so that messages name
    // the file as "data.csv".
    CliResult runIn(const QStringList& args, const QByteArray& input = {})
    {
        // The empty env is an optional without a value, which stands for the test's own
        // environment, not for an environment without variables.
        return RunCli(args, {.workDir = dir.path(), .input = input, .env = {}});
    }

    // Removed with everything in it when the fixture is destroyed.
    QTemporaryDir dir;
};

// Gives the names in output order, so comparing the list checks the order too. Output that is not
// a JSON array gives an empty list, and an entry without a Taskname gives an empty string.
QStringList taskNames(const QByteArray& calcJson)
{
    QStringList names;
    for (const QJsonValue& v : QJsonDocument::fromJson(calcJson).array())
        names << v.toObject().value(QStringLiteral("Taskname")).toString();
    return names;
}

// --- calc ------------------------------------------------------------------

TEST_F(CliTest, CalcJsonHasExactShapeAndValues)
{
    // The output is compared byte for byte, so indentation, key order and the spelling of numbers
    // are all part of what is held fixed. A sound file must also leave standard error empty.
    const CliResult r = RunCli({QStringLiteral("calc"), data("dest_control.csv"), QStringLiteral("--json")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QByteArray());
    EXPECT_EQ(r.out, readFile(data("dest_control_calc.json")));
}

// Names go into JSON exactly as Qt's own JSON writer writes them: quotes,
// backslashes and control characters escaped, the rest as UTF-8.
TEST_F(CliTest, CalcJsonWritesEveryNameAsQtsJsonWriterDoes)
{
    // A \x escape takes in every hex digit that follows it. "\x07unit" works because u is not one;
    // a letter from a to f there would become part of the escape.
    const QStringList names = {
        QStringLiteral("Plain name"),
        QStringLiteral("Quote \" and back\\slash"),
        QStringLiteral("Tab\tbell\x07unit\x1f del\x7f"),
        QString::fromUtf8("Caf\u00e9 \u20ac 50 \u00bd \xF0\x9F\x93\xA6 box"),
        QString::fromUtf8("\u0428\u0430\u0445\u0442\u0430 \u5009\u5eab"),
    };
    QByteArray csv = Header;
    for (const QString& name : names) {
        // CSV quoting doubles the inner quotes and leaves backslashes alone: Quote " and
        // back\slash is written as "Quote "" and back\slash".
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        csv += row("\"" + quoted.toUtf8() + "\"");
    }
    const CliResult r = RunCli({QStringLiteral("calc"), QStringLiteral("--json"), write(csv)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const QString& name : names) {
        // Qt writes a string only inside a document, so the name is wrapped in an array and the
        // brackets are cut off again. For Plain name the compact text is ["Plain name"], 14
        // characters, and mid(1, 12) leaves the quoted name.
        QByteArray expected = QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact);
        expected = "\"Taskname\": " + expected.mid(1, expected.size() - 2);
        EXPECT_TRUE(r.out.contains(expected)) << expected.toStdString();
    }
    // The search above checks the escaped spelling; this part decodes the whole output and checks
    // that the same names come back in the same order.
    const QJsonArray tasks = QJsonDocument::fromJson(r.out).array();
    ASSERT_EQ(tasks.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(tasks[i].toObject().value(QStringLiteral("Taskname")).toString(), names[i]);
}

// The byte-order mark needs a string literal of its own: joined to "destcontrol", its last \x
// escape would take in the d and the e as further hex digits.
TEST_F(CliTest, CalcReadsColumnsInAnyOrderAndCaseWithBomCrlfAndQuoting)
{
    // Same three tasks as dest_control.csv, columns reversed, names in other
    // letter case, an unknown column, Windows line ends, a byte-order mark,
    // blank lines and quoted cells.
    const QByteArray csv =
        "\xEF\xBB\xBF" "destcontrol,Coupling,Duration,Freq,Notes,AngleDest,AngleOrigin,VertDest,"
        "VertOrigin,HorizDest,HorizOrigin,AvgWgt,MaxWgt,LC,TASKNAME\r\n"
        "\r\n"
        "0,Good,1.5,1,\"a note, with a comma\",90,0,50,30,25,10,20,30,51,No control\r\n"
        "-1,\"Good\",1.5, 1 ,,90,0,50,30,25,10,20,30,51,\"With control\"\r\n"
        "FALSE,Good,1.50,1.0000,x,90,0,50,30,25,26,20.0,30,51,\"Zero limit, far reach\"\r\n";
    // The cells differ from the fixture only in spelling (1.50 for 1.5, FALSE for 0, a padded 1),
    // and the Notes column is ignored, so the expected file is the very one used for the plain
    // input.
    const CliResult r = RunCli({QStringLiteral("calc"), QStringLiteral("--json"), write(csv)});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, readFile(data("dest_control_calc.json")));
}

TEST_F(CliTest, CalcReadsStandardInput)
{
    // A single dash in place of the file name makes the program read the CSV from its standard
    // input.
    const CliResult r = RunCli({QStringLiteral("calc"), QStringLiteral("-"), QStringLiteral("--json")},
                               {.workDir = {}, .input = readFile(data("dest_control.csv")), .env = {}});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, readFile(data("dest_control_calc.json")));
}

// The two FIRWL values show how the cell was read. By the revised NIOSH equation the origin gives
// 51 x 0.91 = 46.41, the 0.91 coming from a travel of 20. With control needed the destination
// counts as well: 51 x 0.4 x 0.85 x 0.91 x 0.712 = 11.2349, which is lower and so becomes the
// limit.
TEST_F(CliTest, CalcDestControlSpellings)
{
    struct Case {
        const char* cell;
        const char* firwl;
    };
    const Case cases[] = {{"-1", "11.2349"}, {"true", "11.2349"}, {"TRUE", "11.2349"},
                          {"0", "46.41"},    {"false", "46.41"},  {"False", "46.41"}};
    for (const Case& c : cases) {
        const QByteArray csv =
            Header + "T,51,30,20,10,25,30,50,0,90,1,1.5,Good," + QByteArray(c.cell) + "\n";
        const CliResult r = RunCli({QStringLiteral("calc"), QStringLiteral("--json"), write(csv)});
        EXPECT_EQ(r.exitCode, 0) << c.cell << ": " << r.err.toStdString();
        // On an empty array at(0) gives an undefined value and toObject() an empty object, so a
        // failed run shows up as a mismatch below, not as a crash. FIRWL is written as a JSON
        // string, hence toString().
        const QJsonObject task = QJsonDocument::fromJson(r.out).array().at(0).toObject();
        EXPECT_EQ(task.value(QStringLiteral("FIRWL")).toString(), QLatin1String(c.firwl)) << c.cell;
    }
}

TEST_F(CliTest, CalcNamesAndEscapesUnusualTaskNames)
{
    // The CSV holds a real line break inside the quoted name. The JSON must hold the two
    // characters \n instead, which is what the raw string below spells out.
    const QByteArray csv = Header + row("\"Pallet \"\"B\"\" \\ top\nshelf\"") + row("Caisse é");
    const CliResult r = RunCli({QStringLiteral("calc"), QStringLiteral("--json"), write(csv)});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(R"("Taskname": "Pallet \"B\" \\ top\nshelf")")) << r.out.toStdString();
    EXPECT_EQ(taskNames(r.out),
              QStringList({QStringLiteral("Pallet \"B\" \\ top\nshelf"), QStringLiteral("Caisse é")}));
}

// Good, Fair and Poor are read in any letter case as those words; any other
// coupling would count as a perfect grip, and is refused by name.
TEST_F(CliTest, CouplingIsReadInAnyLetterCaseOrRefused)
{
    // The rows below have a VertOrigin of 20, not the 30 of row(). In the revised NIOSH equation
    // Fair counts 0.95 below 30 inches but 1 from there up, so at 30 it could not be told from
    // Good.
    const struct {
        const char* cell;
        const char* cm;  // nullptr: refused
    } cases[] = {
        {"poor", "0.9"}, {"FAIR", "0.95"}, {"fAiR", "0.95"}, {" Good ", "1"}, {"Poor", "0.9"},
        {"Excellent", nullptr}, {"", nullptr}, {"Fair-ish", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const QByteArray csv = Header + "T,51,30,20,10,25,20,50,0,90,1,1.5," + c.cell + ",0\n";
        const CliResult r = runIn({QStringLiteral("calc"), QStringLiteral("--json"), write(csv)});
        const QJsonArray tasks = QJsonDocument::fromJson(r.out).array();
        if (c.cm) {
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            ASSERT_EQ(tasks.size(), 1);
            EXPECT_EQ(tasks.at(0).toObject().value(QStringLiteral("CM")).toString(),
                      QString::fromLatin1(c.cm));
            continue;
        }
        EXPECT_EQ(r.exitCode, 2);
        // The count is 0 both for an empty array and for output that is not JSON, so this does not
        // settle which of the two is written.
        EXPECT_EQ(tasks.size(), 0) << "nothing is computed from it";
        EXPECT_TRUE(r.err.contains(QByteArray("data.csv:2: column Coupling: \"") + c.cell
                                   + "\" is not a coupling; write Good, Fair or Poor"))
            << r.err.toStdString();
    }
}

// An average above the maximum weight is refused with both weights; a
// duration above 8 hours is computed as 8 hours, and said so.
TEST_F(CliTest, WeightsAndDurationsTheTableDoesNotMean)
{
    // With an LC of 23 the message gives the weights in kg; the job test further down has an LC of
    // 51 and expects lb.
    const QByteArray heavier = Header + "T,23,25,30,10,25,20,50,0,90,1,1.5,Good,0\n";
    CliResult r = runIn({QStringLiteral("calc"), write(heavier)});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("data.csv:2: column AvgWgt: the average weight, 30 kg, is above the "
                               "maximum weight, 25 kg; an average cannot be heavier than the "
                               "heaviest load"))
        << r.err.toStdString();
    // No column heading ends in T, so "T " could only come from the refused task's own row.
    EXPECT_FALSE(r.out.contains("T ")) << r.out.toStdString();

    // The two rows differ in name and duration alone. Equal STLI values therefore show that 12
    // hours was computed as 8, not merely reported so.
    const QByteArray twelve = Header + "Long shift,51,30,20,10,25,30,50,0,90,1,12,Good,0\n"
                              + "Same at 8 h,51,30,20,10,25,30,50,0,90,1,8,Good,0\n";
    const QByteArray warning = "data.csv:2: column Duration: the frequency table covers up to 8 "
                               "hours of lifting; 12 hours is read as 8";
    r = runIn({QStringLiteral("calc"), QStringLiteral("--json"), write(twelve)});
    // A warning leaves the exit status at 0 and the row in the output, unlike the refusal above
    // with its status of 2.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("warning: ") && r.err.contains(warning)) << r.err.toStdString();
    const QJsonArray tasks = QJsonDocument::fromJson(r.out).array();
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0].toObject().value(QStringLiteral("STLI")), tasks[1].toObject().value(QStringLiteral("STLI")));
    EXPECT_EQ(tasks[0].toObject().value(QStringLiteral("Warnings")).toArray(),
              QJsonArray({QStringLiteral("the frequency table covers up to 8 hours of lifting; 12 "
                                         "hours is read as 8")}));
    // A task without warnings has no Warnings key at all, rather than an empty array.
    EXPECT_FALSE(tasks[1].toObject().contains(QStringLiteral("Warnings")));

    // For a job the warnings are gathered in one list beside the rows. The second task adds
    // nothing to it, so one entry is expected.
    r = runIn({QStringLiteral("job"), QStringLiteral("--json"), write(twelve)});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray jobWarnings =
        QJsonDocument::fromJson(r.out).object().value(QStringLiteral("Warnings")).toArray();
    ASSERT_EQ(jobWarnings.size(), 1);
    EXPECT_TRUE(jobWarnings[0].toString().contains(QStringLiteral("12 hours is read as 8")));
}

TEST_F(CliTest, CalcTableIsAlignedForPeople)
{
    const CliResult r = RunCli({QStringLiteral("calc"), data("dest_control.csv")});
    EXPECT_EQ(r.exitCode, 0);
    // Trimming removes the final line break, which would otherwise add an empty last element. Four
    // lines are the heading and three tasks.
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("Taskname ")) << lines[0].toStdString();
    const QStringList headers = QString::fromUtf8(lines[0]).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    EXPECT_EQ(headers, QString::fromLatin1("Taskname HMO HMD VMO VMD DM AMO AMD CMO CMD CM FM FIRWL "
                                           "STRWL FILI STLI STLIBand FILIBand").split(QLatin1Char(' ')));
    // Numbers are right-aligned under their headers, so every line's figures
    // end at the same column; the bands' words follow, left-aligned.
    const qsizetype figuresEnd = lines[0].indexOf("STLI") + 4;
    // STLIBand also contains "STLI". The search above finds the right column because indexOf
    // returns the first match and STLI stands before STLIBand.
    const qsizetype wordsStart = lines[0].indexOf("STLIBand");
    // In the order of the file's rows. Each word is looked for twice, under STLIBand and at the
    // end of the line, where FILIBand stands, so the fixture's tasks need the same band in both
    // columns.
    const QList<QByteArray> bands = {"Low", "Increased", "Outside the equation's range"};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        EXPECT_NE(line.at(figuresEnd - 1), ' ') << line.toStdString();
        EXPECT_EQ(line.at(figuresEnd), ' ') << line.toStdString();
        EXPECT_EQ(line.mid(wordsStart, bands[i - 1].size()), bands[i - 1]) << line.toStdString();
        EXPECT_TRUE(line.endsWith(bands[i - 1])) << line.toStdString();
    }
    EXPECT_TRUE(lines[2].startsWith("With control ")) << lines[2].toStdString();
    // FIRWL, STRWL, FILI and STLI of one task: 30 / 11.2349 = 2.6703 for the maximum weight and 20
    // / 9.8867 = 2.0229 for the average.
    EXPECT_TRUE(lines[2].left(figuresEnd).endsWith("  11.2349   9.8867     2.6703     2.0229"))
        << lines[2].toStdString();
}

// The table is written as the rows come: its column widths are those of its
// first thousand rows, and a later, longer name widens only its own line.
TEST_F(CliTest, CalcTableOfManyRowsKeepsTheWidthsOfItsFirstRows)
{
    QByteArray csv = Header;
    // The long name has to come after the first thousand rows, or it would widen the column for
    // all. Row i is printed on line i + 1, so row 1100 is lines[1101]. Names such as T1000 are
    // longer than T999 but still fit under the eight letters of Taskname.
    for (int i = 0; i < 1200; ++i)
        csv += row(i == 1100 ? QByteArray("A much longer name than the others") : "T" + QByteArray::number(i));
    const CliResult r = RunCli({QStringLiteral("calc"), write(csv)});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1201);
    // The last column, a band's word, is not padded: the rows (all of one
    // band) line up with the first row rather than with the heading.
    for (int i = 1; i <= 1200; ++i) {
        if (i != 1101) {
            EXPECT_EQ(lines[i].size(), lines[1].size()) << i;
        }
    }
    EXPECT_TRUE(lines[1101].startsWith("A much longer name than the others  ")) << lines[1101].toStdString();
    // The rows differ in name alone, so everything after the name on the line before, from its
    // first double space on, must also end the long line.
    EXPECT_TRUE(lines[1101].endsWith(lines[1100].mid(lines[1100].indexOf("  ")).trimmed()))
        << lines[1101].toStdString();
}

// A bad row is reported with its line and column and left out; the rows
// around it are still computed and printed.
TEST_F(CliTest, CalcReportsBadRowsAndPrintsTheOthers)
{
    struct Case {
        const char* what;
        QByteArray badRow;
        const char* message;
        const char* goodRowBefore = nullptr;  // a sound row in badRow before the bad one
    };
    // Some limits follow from the field types: 40000 is above 32767, the largest 16-bit integer,
    // and the AvgWgt case is above the largest float, about 3.4e38. In the last case every cell
    // can be read and the calculation itself fails, so the message names the task and not a
    // column.
    const Case cases[] = {
        {"not a number", "B,51,30x,20,10,25,30,50,0,90,1,1.5,Good,0\n",
         "data.csv:3: column MaxWgt: \"30x\" is not a number"},
        {"exponent form", "B,51,3e1,20,10,25,30,50,0,90,1,1.5,Good,0\n",
         "data.csv:3: column MaxWgt: \"3e1\" is not a number"},
        {"integer out of range", "B,51,30,20,10,25,40000,50,0,90,1,1.5,Good,0\n",
         "data.csv:3: column VertOrigin: \"40000\" is out of range"},
        {"single out of range",
         "B,51,30,400000000000000000000000000000000000000,10,25,30,50,0,90,1,1.5,Good,0\n",
         "data.csv:3: column AvgWgt: \"400000000000000000000000000000000000000\" is out of range"},
        {"currency out of range", "B,51,30,20,10,25,30,50,0,90,1000000000000000,1.5,Good,0\n",
         "data.csv:3: column Freq: \"1000000000000000\" is out of range"},
        {"empty number", "B,51,30,20,10,25,30,50,0,90,,1.5,Good,0\n",
         "data.csv:3: column Freq: the cell is empty"},
        {"bad DestControl", "B,51,30,20,10,25,30,50,0,90,1,1.5,Good,maybe\n",
         "data.csv:3: column DestControl: \"maybe\" is not one of -1, 1, true, yes, WAHR, VRAI, "
         "VERDADERO (control needed) or 0, false, no, FALSCH, FAUX, FALSO (not needed)"},
        {"short row", "B,51,30,20,10,25,30,50,0,90,1,1.5,Good\n",
         "data.csv:3: column DestControl: missing"},
        {"long row", "B,51,30,20,10,25,30,50,0,90,1,1.5,Good,0,extra\n",
         "data.csv:3: column 15: the row has 15 cells but the header only 14"},
        {"stray quote", "B,51,3\"0,20,10,25,30,50,0,90,1,1.5,Good,0\n",
         "data.csv:3: column MaxWgt: malformed CSV"},
        {"text after closing quote", "\"B\"x,51,30,20,10,25,30,50,0,90,1,1.5,Good,0\n",
         "data.csv:3: column Taskname: malformed CSV"},
        // After a line that is UTF-8 beyond ASCII the file is UTF-8 throughout.
        {"invalid UTF-8", "\xc3\x84,51,30,20,10,25,30,50,0,90,1,1.5,Good,0\nB\xff,51,30,20,10,25,30,50,0,90,1,1.5,Good,0\n",
         "data.csv:4: column Taskname: the cell is not valid UTF-8 (the file's earlier lines are)", "\xc3\x84"},
        {"overflow in the calculation", "B,51,1000000000,20,26,25,30,50,0,90,1,1.5,Good,0\n",
         "data.csv:3: task \"B\": the calculation failed"},
    };
    for (const Case& c : cases) {
        // A and C stand on either side so that the test shows both that earlier results are kept
        // and that reading goes on after the bad row.
        const QString path = write(Header + row("A") + c.badRow + row("C"));
        const CliResult r = runIn({QStringLiteral("calc"), QStringLiteral("--json"), path});
        EXPECT_EQ(r.exitCode, 2) << c.what;
        EXPECT_TRUE(r.err.contains(c.message)) << c.what << ": " << r.err.toStdString();
        QStringList kept = {QStringLiteral("A"), QStringLiteral("C")};
        // Position 1 lies between A and C, where the extra sound row stands in the file.
        if (c.goodRowBefore)
            kept.insert(1, QString::fromUtf8(c.goodRowBefore));
        EXPECT_EQ(taskNames(r.out), kept) << c.what;
    }
}

TEST_F(CliTest, LineNumbersCountPhysicalLines)
{
    // A name running over two lines and blank lines move the bad row to line 7.
    const QByteArray csv = Header + "\n" + row("\"Two\nlines\"") + "\n" + row("C")
                           + "D,51,30,20,10,25,30,50,0,90,1,1.5,Good,maybe\n";
    const CliResult r = runIn({QStringLiteral("calc"), QStringLiteral("--json"), write(csv)});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("data.csv:7: column DestControl:")) << r.err.toStdString();
}

TEST_F(CliTest, UnclosedQuoteAtEndIsReported)
{
    const QByteArray csv = Header + row("A") + "\"B,51,30,20,10,25,30,50,0,90,1,1.5,Good,0\n";
    const CliResult r = runIn({QStringLiteral("calc"), QStringLiteral("--json"), write(csv)});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("data.csv:3: column Taskname: malformed CSV: a quoted cell is not closed"))
        << r.err.toStdString();
    EXPECT_EQ(taskNames(r.out), QStringList({QStringLiteral("A")}));
}

// Without a usable header nothing can be computed.
TEST_F(CliTest, UnusableHeaderStopsEveryCommand)
{
    // Each replacement finds one match in Header. The second adds the column as "lc", so the case
    // also shows that names are compared without regard to letter case.
    QByteArray noFreq = Header;
    noFreq.replace("Freq,", "Frequency,");
    QByteArray twice = Header;
    twice.replace("LC,", "LC,lc,");
    struct Case {
        const char* what;
        QByteArray csv;
        const char* message;
    };
    const Case cases[] = {
        {"missing column", noFreq + row("A"), "data.csv:1: column Freq: missing from the header row"},
        {"column twice", twice + row("A"), "data.csv:1: column LC: the header names this column twice"},
        {"no header row", row("A"), "data.csv:1: the first line names none of the columns"},
        {"empty file", "", "data.csv:1: the file has no header row"},
        {"blank file", "\n \n", "data.csv:1: the file has no header row"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"calc", "job"}) {
            const CliResult r = runIn({QLatin1String(command), write(c.csv)});
            EXPECT_EQ(r.exitCode, 2) << c.what << " " << command;
            EXPECT_TRUE(r.err.contains(c.message)) << c.what << ": " << r.err.toStdString();
            // Standard output stays empty, without even a heading or an empty array, whereas a bad
            // row under a usable header still leaves the other rows printed.
            EXPECT_EQ(r.out, QByteArray()) << c.what << " " << command;
        }
    }
}

TEST_F(CliTest, MissingFileIsReported)
{
    // Nothing in this test writes nowhere.csv, and the folder is new, so the file cannot exist.
    const CliResult r = RunCli({QStringLiteral("calc"), dir.filePath(QStringLiteral("nowhere.csv"))});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("nowhere.csv: cannot read the file")) << r.err.toStdString();
}

// --- job -------------------------------------------------------------------

TEST_F(CliTest, JobJsonHasExactShapeSortedRowsAndCli)
{
    // The option stands before the file here and after it in the first calc test; both orders have
    // to work.
    const CliResult r = RunCli({QStringLiteral("job"), QStringLiteral("--json"), data("two_tasks.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, QByteArray());
    EXPECT_EQ(r.out, readFile(data("two_tasks_job.json")));
}

TEST_F(CliTest, JobTableShowsTheGridAndTheCli)
{
    const CliResult r = RunCli({QStringLiteral("job"), data("two_tasks.csv")});
    EXPECT_EQ(r.exitCode, 0);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 13) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("TASK NAME ")) << lines[0].toStdString();
    // No control comes first in the file, so this order shows that the grid is sorted, with the
    // more demanding task on top.
    EXPECT_TRUE(lines[1].startsWith("With control ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("No control ")) << lines[2].toStdString();
    // The CLI is the 2.0229 of the hardest task plus the 0.035 that the other one adds.
    EXPECT_EQ(lines[4], QByteArray("CLI: 2.0579"));
    EXPECT_EQ(lines[5], QByteArray("Band: Increased"));
    // Then which task first, in its ranking.
    EXPECT_EQ(lines[7], QByteArray("Which task first:"));
    EXPECT_TRUE(lines[8].startsWith("TASK ")) << lines[8].toStdString();
    // simplified() reduces the padding to single spaces, so column widths are left open here. The
    // last two figures are the CLI after the change, 9.8 / 9.8867 + 0.035 = 1.0262, and the CLI
    // without this task, 0.4897, which is the other task's own index.
    EXPECT_EQ(lines[9].simplified(), QByteArray("With control 2.0229 (98%) Average weight 20 -> 9.8 lb 1.0262 0.4897"));
    EXPECT_EQ(lines[10].simplified(), QByteArray("No control 0.035 (2%) none 2.0579 2.0229"));
    EXPECT_EQ(lines[12], QByteArray("Change first: With control. Average weight 20 -> 9.8 lb brings the CLI from "
                                    "2.0579 to 1.0262."));
}

// A task from a zero weight limit makes the job's CLI no measure.
TEST_F(CliTest, JobNamesTheBandOfItsCli)
{
    const CliResult r = RunCli({QStringLiteral("job"), QStringLiteral("--json"), data("dest_control.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject job = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(job.value(QStringLiteral("CLIBand")).toString(), QStringLiteral("OutsideRange"));
    EXPECT_TRUE(job.value(QStringLiteral("CLIReason")).toString().startsWith(
        QStringLiteral("The task \"Zero limit, far reach\" has a weight limit of 0 (its HMO is 0)")))
        << job.value(QStringLiteral("CLIReason")).toString().toStdString();
    // The five keys are rows, CLI, CLIBand, CLIReason and JobGuide. A Warnings key would make six,
    // so this also shows that the job carries none.
    EXPECT_EQ(job.keys().size(), 5);
    EXPECT_TRUE(job.value(QStringLiteral("JobGuide")).isArray());
}

TEST_F(CliTest, JobWithoutTasksHasCliZero)
{
    // A header without rows is a valid, empty job: status 0 and a CLI of "0", unlike a file
    // without a header, which is refused.
    const CliResult r = RunCli({QStringLiteral("job"), QStringLiteral("--json"), write(Header)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QByteArray("{\n    \"rows\": [],\n    \"CLI\": \"0\",\n    \"CLIBand\": \"Low\",\n"
                                "    \"CLIReason\": \"\",\n    \"JobGuide\": []\n}\n"));
    const CliResult plain = RunCli({QStringLiteral("job"), write(Header)});
    EXPECT_TRUE(plain.out.endsWith("\nWhich task first: The job has no tasks.\n")) << plain.out.toStdString();
}

// A job's CLI exists only for the whole job: when a row is refused, by the
// reader or by the job, every row is still checked and named, and no CLI is
// printed, plain or JSON.
TEST_F(CliTest, AJobWithARefusedRowHasNoCli)
{
    QByteArray full;
    for (int i = 1; i <= 25; ++i)
        full += row("T" + QByteArray::number(i));
    // In the first case the rows differ in DestControl and in the letter case of the name, so it
    // is the name alone, compared without regard to case, that makes them clash.
    const struct {
        const char* what;
        QByteArray rows;
        const char* message;
    } cases[] = {
        {"the same name twice", "Lift A,51,30,20,10,25,30,50,0,90,1,1.5,Good,-1\n" + row("lift a"),
         "data.csv:3: task \"lift a\": There is already a task of this name in the job; change the "
         "name of this task and re-calculate before adding to job."},
        {"a bad cell", "Bad,51,x,20,10,25,30,50,0,90,1,1.5,Good,0\n" + row("Good one"),
         "data.csv:2: column MaxWgt:"},
        {"a 25th task", full, "data.csv:26: task \"T25\": left out: a job holds at most 24 tasks"},
        {"a coupling that is none", row("Good one") + "Odd,51,30,20,10,25,30,50,0,90,1,1.5,Grippy,0\n",
         "data.csv:3: column Coupling: \"Grippy\" is not a coupling"},
        {"an average above the maximum", row("Good one") + "Heavy,51,20,30,10,25,30,50,0,90,1,1.5,Good,0\n",
         "data.csv:3: column AvgWgt: the average weight, 30 lb, is above the maximum weight, 20 lb"},
    };
    for (const auto& c : cases) {
        for (bool json : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (json ? " (JSON)" : ""));
            QStringList args = {QStringLiteral("job"), write(Header + c.rows)};
            // Position 1 is between the command and the file, which gives: job --json data.csv.
            if (json)
                args.insert(1, QStringLiteral("--json"));
            const CliResult r = runIn(args);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("data.csv: no CLI: not every row of the file went into the job"))
                << r.err.toStdString();
            EXPECT_EQ(r.out, QByteArray()) << "no CLI, and no working of another job";
        }
    }
}

// --- the frequency table ---------------------------------------------------

TEST_F(CliTest, FrequencyTableIsFoundThroughASymlink)
{
    // An installed program is reached through a link in bin/; the table is
    // looked up beside the real executable.
    const QString link = dir.filePath(QStringLiteral("linked-cli"));
    // The folder holds the link and nothing else, so a search beside the link would find no table.
    // The run goes through RunProgram because RunCli takes no program path.
    ASSERT_TRUE(QFile::link(Cli, link));
    const CliResult r = RunProgram(link, {QStringLiteral("calc"), QStringLiteral("--json"), data("dest_control.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, readFile(data("dest_control_calc.json")));
}

TEST_F(CliTest, MissingFrequencyTableIsReportedOncePerTask)
{
    const QString copy = dir.filePath(QStringLiteral("lonely-cli"));
    // Unlike a link, a copy is itself the real executable, and there is no table beside it.
    // QFile::copy keeps the permissions, so the copy can be run.
    ASSERT_TRUE(QFile::copy(Cli, copy));
    for (const char* command : {"calc", "job"}) {
        const CliResult r = RunProgram(copy, {QLatin1String(command), QStringLiteral("--json"), data("two_tasks.csv")});
        // Status 3 sets a failed calculation apart from the 2 given for refused input and wrong
        // usage.
        EXPECT_EQ(r.exitCode, 3) << command;
        // The file has two tasks, so calc reports the error twice. A job reports it once more,
        // three times in all.
        EXPECT_EQ(r.err.count("Error involving Frequency Multiplier."), QLatin1String(command) == QLatin1String("calc") ? 2 : 3)
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("two_tasks.csv:2: task \"No control\": Error involving Frequency Multiplier."))
            << r.err.toStdString();
        // Output is still written here, in contrast to a job with a refused row, which prints
        // nothing.
        EXPECT_FALSE(r.out.isEmpty()) << command;
    }
}

// --- the command line ------------------------------------------------------

TEST_F(CliTest, UsageErrors)
{
    // A sound file, so that the command line is the one thing left to object to.
    const QString csv = data("two_tasks.csv");
    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {{}, "a command is needed"},
        {{QStringLiteral("frob"), csv}, "unknown command 'frob'"},
        {{QStringLiteral("calc")}, "calc takes one CSV file"},
        {{QStringLiteral("job"), csv, csv}, "job takes one CSV file"},
        {{QStringLiteral("calc"), QStringLiteral("--jsno"), csv}, "Unknown option 'jsno'"},
        {{QStringLiteral("db")}, "db needs init, check, upgrade, export, import, copy or backup"},
        {{QStringLiteral("db"), QStringLiteral("backup"), csv}, "db backup takes the database file and the copy to make"},
        {{QStringLiteral("db"), QStringLiteral("check")}, "db check takes one job database"},
        {{QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--json"), QStringLiteral("x.bjd")},
         "--json goes with db export only"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        // Looks for part of the text, so the wording around the message may change without
        // breaking the test.
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_EQ(r.out, QByteArray());
    }
}

TEST_F(CliTest, HelpListsTheCommands)
{
    // Help that was asked for goes to standard output with status 0, while the usage errors above
    // leave standard output empty and exit with 2. The texts are searched for one by one, so their
    // order is not checked.
    const CliResult r = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* text : {"calc FILE.csv [--json]", "job FILE.csv [--json]", "db init DB",
                             "db check DB", "db export DB [--json]", "db copy DB TARGET",
                             "db backup PATH COPY", "report DB --job ID -o FILE.pdf",
                             "db upgrade DB", "db export DB --csv", "db import DB FILE.csv",
                             "--separator"})
        EXPECT_TRUE(r.out.contains(text)) << text;
}

}  // namespace
