// The guides as brennock-cli gives them: the two changes together of a
// task's guide in calc --json, and the job guide of job --json. Each
// promise is checked by running the changed file through the program again.

#include "cli_harness.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <map>

namespace {

const QStringList Columns = {"Taskname",  "LC",         "MaxWgt",    "AvgWgt", "HorizOrigin",
                             "HorizDest", "VertOrigin", "VertDest",  "AngleOrigin", "AngleDest",
                             "Freq",      "Duration",   "Coupling",  "DestControl"};

// The guide's factors and the CSV columns they change.
const std::map<QString, QString> ColumnOf = {
    {"AvgWgt", "AvgWgt"},           {"MaxWgt", "MaxWgt"},         {"HorizonOrigin", "HorizOrigin"},
    {"HorizonDest", "HorizDest"},   {"VertOrigin", "VertOrigin"}, {"VertDest", "VertDest"},
    {"AngleOrigin", "AngleOrigin"}, {"AngleDest", "AngleDest"},   {"Frequency", "Freq"},
    {"Coupling", "Coupling"}};

using Row = QStringList;

// One duration for the whole job, pounds and kilograms, a task that only two
// changes together bring to 1.0 ("Bins from the rack", and a zero weight
// limit with it), and a name with a comma.
const std::vector<Row> PackingLine = {
    {"Cartons to pallet", "51", "33", "28", "16", "12", "44", "32", "0", "30", "1", "8", "Fair", "0"},
    {"Sacks, to shelf", "23", "12", "8", "17", "13", "22", "37", "5", "88", "1", "8", "Poor", "-1"},
    {"Crates off the belt", "51", "25", "20", "12", "18", "32", "52", "0", "45", "0.5", "8", "Good", "-1"},
    {"Bins from the rack", "23", "21", "13", "10", "17", "58", "31", "138", "29", "1", "8", "Fair", "0"},
};

// The mixing room of tools/examples.
const std::vector<Row> MixingRoom = {
    {"Tote from shelf to cart", "51", "15", "12", "10", "10", "30", "40", "0", "0", "1", "1", "Good", "0"},
    {"Pallet to belt, bottom layer", "51", "33", "28", "20", "12", "6", "32", "30", "30", "1", "1.5", "Fair", "0"},
    {"Sack from floor to hopper", "51", "40", "35", "20", "15", "5", "60", "45", "30", "4", "2", "Poor", "0"},
};

class CliGuide : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString write(const std::vector<Row>& rows)
    {
        QByteArray csv = Columns.join(QLatin1Char(',')).toUtf8() + '\n';
        for (const Row& row : rows) {
            QStringList cells = row;
            cells[0] = QLatin1Char('"') + cells[0] + QLatin1Char('"');
            csv += cells.join(QLatin1Char(',')).toUtf8() + '\n';
        }
        const QString path = dir.filePath(QStringLiteral("tasks%1.csv").arg(++m_files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
        return path;
    }

    QJsonDocument json(const QString& command, const std::vector<Row>& rows)
    {
        const CliText r = RunCliText({command, QStringLiteral("--json"), write(rows)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out.toUtf8());
    }

private:
    int m_files = 0;
};

// The row with the entry's changes typed into its columns.
Row changed(Row row, const QJsonArray& changes)
{
    for (const QJsonValue& c : changes) {
        const QString factor = c[QStringLiteral("Factor")].toString();
        EXPECT_TRUE(ColumnOf.count(factor)) << factor.toStdString();
        row[Columns.indexOf(ColumnOf.at(factor))] = c[QStringLiteral("Needed")].toString();
    }
    return row;
}

}  // namespace

// Each CLI of the job guide is the CLI `job` gives for the file with that
// task changed as its entry says, or without the task.
TEST_F(CliGuide, EveryCliOfTheJobGuideIsWhatJobGivesForTheChangedFile)
{
    for (const std::vector<Row>& rows : {MixingRoom, PackingLine}) {
        const QJsonObject job = json(QStringLiteral("job"), rows).object();
        const QJsonArray guide = job[QStringLiteral("JobGuide")].toArray();
        ASSERT_EQ(guide.size(), qsizetype(rows.size()));
        bool combined = false;
        for (const QJsonValue& v : guide) {
            const QJsonObject entry = v.toObject();
            const QString task = entry[QStringLiteral("Task")].toString();
            SCOPED_TRACE(task.toStdString());
            EXPECT_EQ(entry.keys().size(), 6);
            size_t at = 0;
            while (at < rows.size() && rows[at][0] != task)
                ++at;
            ASSERT_LT(at, rows.size());
            const QJsonArray changes = entry[QStringLiteral("Changes")].toArray();
            combined = combined || changes.size() == 2;
            std::vector<Row> with = rows;
            with[at] = changed(rows[at], changes);
            EXPECT_EQ(json(QStringLiteral("job"), with)[QStringLiteral("CLI")].toString(),
                      entry[QStringLiteral("CLI")].toString());
            std::vector<Row> without = rows;
            without.erase(without.begin() + qsizetype(at));
            EXPECT_EQ(json(QStringLiteral("job"), without)[QStringLiteral("CLI")].toString(),
                      entry[QStringLiteral("CLIWithout")].toString());
        }
        EXPECT_TRUE(combined) << "each job has a task whose best change is two";
        const QString first = guide[0][QStringLiteral("Sentence")].toString();
        EXPECT_TRUE(first.startsWith(QStringLiteral("Change first: "))) << first.toStdString();
        // The plain output ends with the same sentence.
        const CliText plain = RunCliText({QStringLiteral("job"), write(rows)});
        EXPECT_TRUE(plain.out.endsWith(first + QLatin1Char('\n'))) << plain.out.toStdString();
    }
}

// Where no single change brings the task to 1.0, calc's guide ends with two
// changes together; entered, they give the indices it promises.
TEST_F(CliGuide, TheTaskGuideEndsWithTwoChangesTogether)
{
    const Row bins = PackingLine[3];
    const QJsonObject task = json(QStringLiteral("calc"), {bins})[0].toObject();
    const QJsonArray guide = task[QStringLiteral("Guide")].toArray();
    ASSERT_EQ(guide.size(), 11);
    const QJsonObject combined = guide[10].toObject();
    EXPECT_EQ(combined.keys(), (QStringList{"Changes", "FILI", "STLI", "Sentence", "Status"}));
    EXPECT_EQ(combined[QStringLiteral("Status")].toString(), QStringLiteral("Combined"));
    const QJsonArray changes = combined[QStringLiteral("Changes")].toArray();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0].toObject().keys(), (QStringList{"Factor", "Needed"}));

    const QJsonObject then = json(QStringLiteral("calc"), {changed(bins, changes)})[0].toObject();
    EXPECT_EQ(then[QStringLiteral("STLI")].toString(), combined[QStringLiteral("STLI")].toString());
    EXPECT_EQ(then[QStringLiteral("FILI")].toString(), combined[QStringLiteral("FILI")].toString());
    EXPECT_EQ(then[QStringLiteral("STLIBand")].toString(), QStringLiteral("Low"));
    EXPECT_EQ(then[QStringLiteral("FILIBand")].toString(), QStringLiteral("Low"));

    // No pair is enough: the entry says so, and names no change.
    const Row everything = {"Everything wrong", "51", "60", "50", "25", "25", "0", "70", "135", "135", "15", "1", "Poor", "-1"};
    const QJsonArray none = json(QStringLiteral("calc"), {everything})[0][QStringLiteral("Guide")].toArray();
    ASSERT_EQ(none.size(), 11);
    EXPECT_EQ(none[10][QStringLiteral("Status")].toString(), QStringLiteral("NotReachable"));
    EXPECT_TRUE(none[10][QStringLiteral("Changes")].toArray().isEmpty());
    EXPECT_EQ(none[10][QStringLiteral("Sentence")].toString(),
              QStringLiteral("No two changes together bring the STLI and the FILI to 1.0 or below."));

    // A task that one change brings to 1.0 has its ten lines only.
    EXPECT_EQ(json(QStringLiteral("calc"), {MixingRoom[2]})[0][QStringLiteral("Guide")].toArray().size(), 10);
}
