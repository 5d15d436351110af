// brennock-cli: the lifting calculation, the job's composite index and the
// job database file, without the window.

#include "brennock_version.h"
#include "commands.h"
#include "compare_command.h"
#include "output.h"
#include "report_command.h"
#include "server_name.h"
#include "stored_query.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <new>

namespace {

// The literals join into one text, so each line carries its own \n, and the last has none. It is
// read with fromLatin1() in run(), so it has to stay plain ASCII. The pairings of command and
// option described here are enforced by hand in run(); a change to one needs the other.
const char* const Commands =
    "Commands:\n"
    "  calc FILE.csv [--json]        each task of the file with its fifteen computed values\n"
    "  job FILE.csv [--json]         the file's tasks as one job: the job grid and the CLI\n"
    "  db init DB                    create a new, empty job database\n"
    "  db check DB                   check that a job database is sound, and that each\n"
    "                                stored CLI is the one its tasks give\n"
    "  db upgrade DB                 bring a job database of an earlier version to the\n"
    "                                layout and stored queries of this one (layout 2\n"
    "                                stores each task's length unit); no job is changed\n"
    "  db export DB [--json]         every job of a job database with its tasks\n"
    "  db export DB --csv            the same as CSV, one row per task with its job's\n"
    "                                columns first, as db import reads it\n"
    "  db export DB --xlsx FILE.xlsx the same as a spreadsheet workbook: a sheet of\n"
    "                                jobs and one of tasks, numbers and dates as such\n"
    "  db import DB FILE.csv [--title T] [--department D] [--analyst A]\n"
    "         [--date 2026-12-15] [--description X]\n"
    "                                save the file's tasks as one job, or, when the file\n"
    "                                has a JobTitle column (as db export --csv writes),\n"
    "                                one job per JobID and JobTitle\n"
    "  db copy DB TARGET             copy every job with its tasks into another job\n"
    "                                database (a new file is made for it)\n"
    "  db backup PATH COPY           a consistent copy of a job database file, also\n"
    "                                while it is open in the window or after a crash\n"
    "  compare DB --job A --job B [--json]\n"
    "                                two stored jobs side by side, A before and B after:\n"
    "                                the header fields and tasks that differ, each task's\n"
    "                                indices and the CLI before and after\n"
    "  report DB --job ID -o FILE.pdf\n"
    "                                the job report of a stored job as a PDF file\n"
    "  report DB --job B --compare A -o FILE.pdf\n"
    "                                the same, with job A before and job B after\n"
    "  report FILE.csv -o FILE.pdf [--title T] [--department D] [--analyst A]\n"
    "         [--date 2026-12-15]    the job report of the file's tasks as one job\n"
    "\n"
    "FILE.csv has a header row naming the columns Taskname, LC, MaxWgt, AvgWgt,\n"
    "HorizOrigin, HorizDest, VertOrigin, VertDest, AngleOrigin, AngleDest, Freq,\n"
    "Duration, Coupling and DestControl, in any order, and one task a row. An\n"
    "optional column LengthUnit gives a task's hand locations in cm (kilograms,\n"
    "LC 23) by the metric form of the equation; empty or missing is inches.\n"
    "Its cells are separated by commas, semicolons or tabs, whichever the header\n"
    "line uses (--separator comma, semicolon or tab names it instead); in a\n"
    "semicolon-separated file a number may have a decimal comma (12,5).\n"
    "FILE.csv may be - for standard input.\n"
    "\n"
    "DB is a job database file (PATH), or a team's job database on a PostgreSQL\n"
    "server: postgresql://[USER@]HOST[:PORT]/DATABASE[?sslmode=...]. libpq's\n"
    "~/.pgpass, PGPASSWORD, PGSSLMODE and other settings apply; a password the\n"
    "server still wants is asked for on the terminal.\n"
    "\n"
    "Exit status: 0 done; 1 db check found problems; 2 bad input (the message names\n"
    "the line and the column), a refused task, a failed calculation or a failure\n"
    "of the program (out of memory, output not written); 3 the frequency\n"
    "multiplier table could not be read.";

// Returns the status as well as writing the message, so a check in run() can report and leave in
// one return statement.
int usageError(const QString& message)
{
    WriteErr(QStringLiteral("brennock-cli: ") + message);
    WriteErr(QStringLiteral("Try 'brennock-cli --help' for more information."));
    return ExitStatus::BadInput;
}

// Declared ahead so that main() can stand first; the unnamed namespace further down is the same
// one, and the definition there matches this declaration.
int run(const QStringList& arguments);

}  // namespace

int main(int argc, char* argv[])
{
    // Past the file size limit (ulimit -f) a write fails with a message
    // instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The application object has to exist before arguments() is called below, and it keeps using
    // argc and argv while it lives.
    const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brennock-cli"));
    // BRENNOCK_VERSION must expand to a string literal, because QStringLiteral builds its data at
    // compile time. The --version branch in run() reads this value back.
    QCoreApplication::setApplicationVersion(QStringLiteral(BRENNOCK_VERSION));
    // Taken before the wipe below: the list holds its own copies of the texts, so run() still gets
    // the password that the connection needs after argv has been overwritten.
    const QStringList arguments = QCoreApplication::arguments();
    // A password in a server's URI is for libpq alone, not for every user
    // who lists the processes: it is wiped from the arguments at once.
    if (HidePasswordsInArguments(argc, argv))
        WriteErr(QStringLiteral("brennock-cli: warning: ") + PasswordOnCommandLineWarning());

    int status = ExitStatus::BadInput;
    try {
        // Exceptions that a command doesn't handle itself end here, so they become a message and
        // an exit status instead of ending the program abruptly.
        status = run(arguments);
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so this handler has to come before the general one
        // to be reached.
        WriteErr(QStringLiteral("brennock-cli: out of memory; nothing more was done"));
        return ExitStatus::BadInput;
    } catch (const std::exception& e) {
        WriteErr(QStringLiteral("brennock-cli: %1").arg(QString::fromLocal8Bit(e.what())));
        return ExitStatus::BadInput;
    }
    // Results that did not reach their file must not pass for done.
    if (OutputFailed()) {
        // Replaces whatever status run() returned, Ok included: a full disk during db export gives
        // BadInput even though the command itself went through.
        WriteErr(QStringLiteral("brennock-cli: the output could not be written (%1)")
                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return ExitStatus::BadInput;
    }
    return status;
}

namespace {

// Declares the options, settles which go with which command, and hands over to one Run function
// whose status it returns. The checks run from general to particular, and each branch returns, so
// a later branch can rely on the earlier commands being gone. An option that doesn't fit is
// refused rather than ignored.
int run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Brennock II on the command line: the Revised NIOSH Lifting Equation for "
                       "multitask jobs.\n\n")
        + QString::fromLatin1(Commands));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        QStringLiteral("Write JSON instead of a table."));
    parser.addOption(jsonOption);
    const QCommandLineOption csvOption(QStringLiteral("csv"),
                                       QStringLiteral("db export: write CSV, one row per task."));
    parser.addOption(csvOption);
    const QCommandLineOption xlsxOption(QStringLiteral("xlsx"),
                                        QStringLiteral("db export: write an .xlsx workbook to FILE."),
                                        QStringLiteral("FILE"));
    parser.addOption(xlsxOption);
    const QCommandLineOption separatorOption(
        QStringLiteral("separator"),
        QStringLiteral("calc, job, report, db import: the separator of the CSV file's cells: "
                       "comma, semicolon or tab (default: the one the header line uses)."),
        QStringLiteral("SEP"));
    parser.addOption(separatorOption);
    const QCommandLineOption descriptionOption(
        QStringLiteral("description"), QStringLiteral("db import: the job's Job Description."),
        QStringLiteral("TEXT"));
    parser.addOption(descriptionOption);
    // The title, department, analyst, date, job, output and compare options are asked for by name
    // further down, so they have to be declared in this call; a name the parser doesn't know would
    // read as not given.
    AddReportOptions(parser);
    // These two entries only shape the help text. The parser doesn't enforce how many arguments
    // come, which is why each command below checks args.size() itself.
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("calc, job, compare, db or report."));
    parser.addPositionalArgument(QStringLiteral("arguments"),
                                 QStringLiteral("The file, or the db action and the file."),
                                 QStringLiteral("[arguments...]"));

    // parse() hands errors back, whereas process() would print them and end the program on its
    // own, past the exit status and the output check in main().
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Help and version are answered before any command is looked at, so "calc --help" works
    // without a file.
    if (parser.isSet(helpOption)) {
        WriteOut(parser.helpText().toUtf8());
        return ExitStatus::Ok;
    }
    if (parser.isSet(versionOption)) {
        WriteOut(QStringLiteral("brennock-cli %1\n").arg(QCoreApplication::applicationVersion()).toUtf8());
        return ExitStatus::Ok;
    }

    // The command word stays at index 0, and for db the action is at 1. The sizes tested below
    // count them: "db init DB" has 3 arguments, "calc FILE.csv" has 2.
    const QStringList args = parser.positionalArguments();
    const bool json = parser.isSet(jsonOption);
    // value() gives an empty text past the end of the list, so a call without arguments falls
    // through to the last checks instead of reading outside it.
    const QString command = args.value(0);
    // Left empty unless the command is db, so a file named "export" in "calc export" can't be
    // taken for the action. The tests on action below therefore need no second test on command.
    const QString action = command == QLatin1String("db") ? args.value(1) : QString();
    const bool readsCsv = command == QLatin1String("calc") || command == QLatin1String("job")
                          || command == QLatin1String("report") || action == QLatin1String("import");
    // Stays as constructed unless --separator is given; RunReport(), RunDbImport(), RunCalc() and
    // RunJob() get it in either case.
    TaskCsvOptions csv;
    if (parser.isSet(separatorOption)) {
        if (!readsCsv)
            return usageError(QStringLiteral("--separator goes with calc, job, report and db import"));
        const std::optional<CsvSeparator> separator =
            CsvSeparatorFromText(parser.value(separatorOption));
        // A text that names no separator is an error, so a typing mistake doesn't quietly fall
        // back to the header line's separator.
        if (!separator)
            return usageError(QStringLiteral("--separator: \"%1\" is not a separator; it takes %2")
                                  .arg(parser.value(separatorOption), QLatin1String(CsvSeparatorValues)));
        csv.separator = *separator;
    }
    // Stands ahead of all commands, so "calc FILE.csv --csv" is refused here: its action is empty
    // and so not "export". The next two checks work the same way.
    if (parser.isSet(csvOption) && action != QLatin1String("export"))
        return usageError(QStringLiteral("--csv goes with db export only"));
    if (parser.isSet(xlsxOption) && action != QLatin1String("export"))
        return usageError(QStringLiteral("--xlsx goes with db export only"));
    if (parser.isSet(descriptionOption) && action != QLatin1String("import"))
        return usageError(QStringLiteral("--description goes with db import only"));
    // Gets the parser and the whole list, command word included; no argument count has been
    // checked at this point.
    if (command == QLatin1String("report"))
        return RunReport(parser, args, csv);
    // Import and compare accept some of the options from AddReportOptions(), so both are settled
    // before ReportOptionGiven() turns such options down for the remaining commands.
    if (action == QLatin1String("import")) {
        // Four with the words "db" and "import": the database is args[2], the CSV file args[3].
        if (args.size() != 4)
            return usageError(QStringLiteral("db import takes the job database and the CSV file "
                                             "of tasks"));
        if (json)
            return usageError(QStringLiteral("--json goes with db export only"));
        // When both are given, the message names --job.
        if (parser.isSet(QStringLiteral("job")) || parser.isSet(QStringLiteral("output")))
            return usageError(QStringLiteral("%1 goes with report only")
                                  .arg(parser.isSet(QStringLiteral("job")) ? QStringLiteral("--job")
                                                                           : QStringLiteral("-o")));
        // value() is empty for an option left out and for one given as "", so the header also
        // records what was on the command line.
        ImportedJobHeader header;
        header.jobTitle = parser.value(QStringLiteral("title"));
        header.department = parser.value(QStringLiteral("department"));
        header.analyst = parser.value(QStringLiteral("analyst"));
        header.analysisDate = parser.value(QStringLiteral("date"));
        header.jobDescription = parser.value(descriptionOption);
        // One of the five is enough, even with an empty value: --date alone sets given but leaves
        // titleGiven false, while --title "" sets both.
        for (const char* name : {"title", "department", "analyst", "date", "description"})
            header.given = header.given || parser.isSet(QString::fromLatin1(name));
        header.titleGiven = parser.isSet(QStringLiteral("title"));
        return RunDbImport(args[2], args[3], header, csv);
    }
    if (command == QLatin1String("compare")) {
        if (args.size() != 2)
            return usageError(QStringLiteral("compare takes one job database: compare DB --job A --job B"));
        // --job is missing from this list because compare takes it itself. The first option found
        // in this order is the one the message names.
        for (const char* name : {"output", "title", "department", "analyst", "date", "compare"}) {
            if (parser.isSet(QString::fromLatin1(name)))
                return usageError(QStringLiteral("--%1 goes with report only").arg(QLatin1String(name)));
        }
        // values() keeps each --job in the order typed, where value() would give only the last:
        // "--job 3 --job 7" arrives as 3, then 7, before and after. The list is passed on whatever
        // its length.
        return RunCompare(args[1], parser.values(QStringLiteral("job")), json);
    }
    // Reached by calc, job, the other db actions and unknown commands, so a misspelt command with
    // such an option gets this message first.
    if (const QString option = ReportOptionGiven(parser); !option.isEmpty())
        return usageError(QStringLiteral("%1 goes with report only").arg(option));

    if (command == QLatin1String("calc") || command == QLatin1String("job")) {
        // Exactly one file: "calc a.csv b.csv" has 3 arguments and is refused rather than having
        // its second file dropped.
        if (args.size() != 2)
            return usageError(QStringLiteral("%1 takes one CSV file").arg(command));
        return command == QLatin1String("calc") ? RunCalc(args[1], json, csv)
                                                : RunJob(args[1], json, csv);
    }
    if (command == QLatin1String("db")) {
        // A bare "db" has an empty action and ends here too. Import is named in the message but
        // not tested, as it has returned above. A new action needs its name in this test as well
        // as a branch below.
        if (action != QLatin1String("init") && action != QLatin1String("check")
            && action != QLatin1String("export") && action != QLatin1String("backup")
            && action != QLatin1String("copy") && action != QLatin1String("upgrade"))
            return usageError(
                QStringLiteral("db needs init, check, upgrade, export, import, copy or backup"));
        // The two actions with a source and a target, hence 4 arguments; the source is args[2] and
        // the target args[3] in both. They are settled before the check for a single database that
        // follows.
        if (action == QLatin1String("backup") || action == QLatin1String("copy")) {
            if (args.size() != 4)
                return usageError(action == QLatin1String("copy")
                                      ? QStringLiteral("db copy takes the job database to copy "
                                                       "from and the one to copy into")
                                      : QStringLiteral("db backup takes the database file and "
                                                       "the copy to make"));
            if (json)
                return usageError(QStringLiteral("--json goes with db export only"));
            return action == QLatin1String("copy") ? RunDbCopy(args[2], args[3])
                                                   : RunDbBackup(args[2], args[3]);
        }
        // Holds for "db export DB --xlsx FILE.xlsx" too: the workbook's name is the option's value
        // and not a positional argument, so the size is still 3.
        if (args.size() != 3)
            return usageError(QStringLiteral("db %1 takes one job database").arg(action));
        if (json && action != QLatin1String("export"))
            return usageError(QStringLiteral("--json goes with db export only"));
        if (action == QLatin1String("init"))
            return RunDbInit(args[2]);
        if (action == QLatin1String("check"))
            return RunDbCheck(args[2]);
        if (action == QLatin1String("upgrade"))
            return RunDbUpgrade(args[2]);
        // Each flag counts as 0 or 1: --json with --csv makes 2 and is refused, none makes 0 and
        // passes. Without this the first branch below would win and the other option would be
        // dropped silently.
        if (int(json) + int(parser.isSet(csvOption)) + int(parser.isSet(xlsxOption)) > 1)
            return usageError(QStringLiteral("db export writes one of --json, --csv and --xlsx"));
        if (parser.isSet(csvOption))
            return RunDbExportCsv(args[2]);
        if (parser.isSet(xlsxOption)) {
            // Trimming serves the test alone, so a name of blanks is refused but any other is
            // passed on exactly as typed.
            if (parser.value(xlsxOption).trimmed().isEmpty())
                return usageError(QStringLiteral("--xlsx needs the name of the workbook to write"));
            return RunDbExportXlsx(args[2], parser.value(xlsxOption));
        }
        // Only export is left here; json false asks for the form without JSON.
        return RunDbExport(args[2], json);
    }
    // A missing command gets its own message, since "unknown command ''" would tell the user
    // little.
    if (command.isEmpty())
        return usageError(QStringLiteral("a command is needed: calc, job, compare, db or report"));
    return usageError(QStringLiteral("unknown command '%1'").arg(command));
}

}  // namespace
