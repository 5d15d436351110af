// brennock-cli and tasks in centimetres: the optional LengthUnit column, its
// refusals, and the unit in what calc and job write.

#include "cli_harness.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

const QString DataDir = QStringLiteral(TOOLS_TEST_DATA);

QByteArray readFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

const QByteArray Header =
    "Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,AngleDest,"
    "Freq,Duration,Coupling,DestControl";

class CliCentimetresTest : public ::testing::Test {
protected:
    QString write(const QByteArray& content, const QString& name = QStringLiteral("data.csv"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }

    CliResult run(const QStringList& args)
    {
        return RunCli(args, {.workDir = dir.path()});
    }

    QTemporaryDir dir;
};

QJsonArray array(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).array();
}

}  // namespace

// Today's files, and the same with a LengthUnit column of inches (empty or
// "in"), give the same bytes in every form calc and job write.
TEST_F(CliCentimetresTest, AFileInInchesReadsAlikeWithOrWithoutTheColumn)
{
    const QByteArray today = readFile(DataDir + QStringLiteral("/dest_control.csv"));
    QByteArray emptyCells;
    QByteArray inCells;
    for (const QByteArray& line : today.split('\n')) {
        if (line.isEmpty())
            continue;
        const bool header = line.startsWith("Taskname");
        emptyCells += line + (header ? ",LengthUnit\n" : ",\n");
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
                EXPECT_EQ(x.out, y.out);
            }
        }
    }
}

// A task in centimetres computes by the metric rules and says so: JSON gives
// every task's LengthUnit, plain output names "(cm)" after the task's name.
TEST_F(CliCentimetresTest, CalcComputesACentimetreRowByTheMetricRules)
{
    // H 26 cm: HM 25/26 = 0.9615; V 74 cm: VM 0.997, Fair CM 0.95; travel 0.
    // The inch row of the same numbers has H 26 in: HM 0.
    const QString path = write(Header + ",LengthUnit\n"
                                        "Metric,23,10,8,26,26,74,74,0,0,1,1,Fair,0,cm\n"
                                        "Inches,23,10,8,26,26,74,74,0,0,1,1,Fair,0,\n");
    const CliResult r = run({QStringLiteral("calc"), path, QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray tasks = array(r.out);
    ASSERT_EQ(tasks.size(), 2);
    const QJsonObject metric = tasks[0].toObject();
    EXPECT_EQ(metric["LengthUnit"].toString(), "cm");
    EXPECT_EQ(metric["HMO"].toString(), "0.9615");
    EXPECT_EQ(metric["VMO"].toString(), "0.997");
    EXPECT_EQ(metric["CMO"].toString(), "0.95");
    EXPECT_EQ(metric["DM"].toString(), "1");
    QStringList units;
    for (const QJsonValue& line : metric["Guide"].toArray())
        units << line.toObject()["Unit"].toString();
    EXPECT_EQ(units, (QStringList{"kg", "kg", "cm", "cm", "cm", "cm", "°", "°", "lifts/min", ""}));
    const QJsonObject inches = tasks[1].toObject();
    EXPECT_EQ(inches["LengthUnit"].toString(), "in");
    EXPECT_EQ(inches["HMO"].toString(), "0");
    // The new key comes after the task's bands, before its guide.
    EXPECT_LT(r.out.indexOf("\"FILIBand\""), r.out.indexOf("\"LengthUnit\""));
    EXPECT_LT(r.out.indexOf("\"LengthUnit\""), r.out.indexOf("\"Guide\""));

    const CliResult plain = run({QStringLiteral("calc"), path});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const QList<QByteArray> lines = plain.out.split('\n');
    EXPECT_TRUE(lines[1].startsWith("Metric (cm)  ")) << plain.out.toStdString();
    EXPECT_TRUE(lines[2].startsWith("Inches       ")) << plain.out.toStdString();
}

// The column is refused by name, as every other bad cell: a unit it does not
// know, and centimetres with the pound constant. The other rows still count.
TEST_F(CliCentimetresTest, BadUnitsAreRefusedWithFileLineAndColumn)
{
    const QString path = write(Header + ",LengthUnit\n"
                                        "Good row,23,10,8,25,25,75,75,0,0,1,1,Good,0,cm\n"
                                        "Millimetres,23,10,8,25,25,75,75,0,0,1,1,Good,0,mm\n"
                                        "Pounds,51,10,8,25,25,75,75,0,0,1,1,Good,0,cm\n"
                                        "Pounds in inches,51,10,8,10,10,30,30,0,0,1,1,Good,0,in\n");
    // Named as the user names the file, from its folder.
    ASSERT_TRUE(path.endsWith(QStringLiteral("/data.csv")));
    const CliResult r = run({QStringLiteral("calc"), QStringLiteral("data.csv"), QStringLiteral("--json")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.toStdString(),
              "data.csv:3: column LengthUnit: \"mm\" is not a length unit; write in for inches or "
              "cm for centimetres (an empty cell is inches)\n"
              "data.csv:4: column LengthUnit: hand locations in centimetres go with kilograms "
              "(load constant 23), not with load constant 51 (pounds); give the weights in kg "
              "with LC 23, or the hand locations in inches\n");
    const QJsonArray tasks = array(r.out);
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0].toObject()["Taskname"].toString(), "Good row");
    EXPECT_EQ(tasks[1].toObject()["Taskname"].toString(), "Pounds in inches");

    // A job from such a file has no CLI.
    const CliResult job = run({QStringLiteral("job"), path});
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
TEST_F(CliCentimetresTest, AJobOfBothUnitsTakesEachRowsOwnSplit)
{
    const QString path = write(Header + ",LengthUnit\n"
                                        "Metric,23,5,4,25,25,40,40,0,0,4,8,Good,0,cm\n"
                                        "Inches,51,30,20,10,10,40,40,0,0,5,8,Good,0,\n");
    const CliResult r = run({QStringLiteral("job"), path, QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(r.out).object()["rows"].toArray();
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject first = rows[0].toObject();
    const QJsonObject second = rows[1].toObject();
    EXPECT_EQ(first["TASK NAME"].toString(), "Inches");
    EXPECT_EQ(first["STLI"].toString(), "1.2113");
    EXPECT_EQ(first["Vert"].toString(), "40");
    EXPECT_EQ(first["LengthUnit"].toString(), "in");
    EXPECT_EQ(first["CumFM"].toString(), "0.35");
    EXPECT_EQ(second["TASK NAME"].toString(), "Metric");
    EXPECT_EQ(second["STLI"].toString(), "0.4318");
    EXPECT_EQ(second["Vert"].toString(), "40");
    EXPECT_EQ(second["LengthUnit"].toString(), "cm");
    EXPECT_EQ(second["CumF"].toString(), "9");
    EXPECT_EQ(second["CumFM"].toString(), "0");

    // Plain output names the unit where it shows the vertical origin.
    const CliResult plain = run({QStringLiteral("job"), path});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const QList<QByteArray> lines = plain.out.split('\n');
    EXPECT_TRUE(lines[1].startsWith("Inches")) << plain.out.toStdString();
    EXPECT_TRUE(lines[1].contains("  40  ")) << plain.out.toStdString();
    EXPECT_TRUE(lines[2].startsWith("Metric")) << plain.out.toStdString();
    EXPECT_TRUE(lines[2].contains("  40 cm  ")) << plain.out.toStdString();
}

// A job database holds inch tasks only: importing a task in centimetres is
// refused, and nothing is imported, rather than storing it as inches.
TEST_F(CliCentimetresTest, ImportRefusesATaskInCentimetres)
{
    const QString db = dir.filePath(QStringLiteral("jobs.bjd"));
    ASSERT_EQ(run({QStringLiteral("db"), QStringLiteral("init"), db}).exitCode, 0);
    const QString path = write(Header + ",LengthUnit\n"
                                        "Inches,51,30,20,10,10,30,30,0,0,1,1,Good,0,in\n"
                                        "Metric,23,10,8,25,25,75,75,0,0,1,1,Good,0,cm\n");
    ASSERT_TRUE(path.endsWith(QStringLiteral("/data.csv")));
    const CliResult r = run({QStringLiteral("db"), QStringLiteral("import"), QStringLiteral("jobs.bjd"),
                             QStringLiteral("data.csv")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.toStdString(),
              "data.csv:3: column LengthUnit: task \"Metric\" is in centimetres, which a job "
              "database cannot hold yet; calc, job and report take it from the file\n"
              "data.csv: nothing was imported into jobs.bjd\n");
    const CliResult list = run({QStringLiteral("db"), QStringLiteral("export"), db});
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_FALSE(list.out.contains("Inches")) << list.out.toStdString();

    // The same file in inches only goes in.
    const QString inches = write(Header + ",LengthUnit\n"
                                          "Inches,51,30,20,10,10,30,30,0,0,1,1,Good,0,in\n",
                                 QStringLiteral("inches.csv"));
    const CliResult ok = run({QStringLiteral("db"), QStringLiteral("import"), db, inches});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
}
