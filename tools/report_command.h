#pragma once

#include <QCoreApplication>
#include <QStringList>

#include <memory>

class QCommandLineParser;
struct TaskCsvOptions;

// brennock-cli report FILE -o FILE.pdf: the job report as a PDF file.
//   report DB.bjd --job ID -o FILE.pdf       a stored job, its CLI recomputed
//                                            from its stored tasks
//   report TASKS.csv -o FILE.pdf [--title T --department D --analyst A
//                                 --date 2026-12-15]
//                                            the file's tasks as one job, as `job`
// Input with errors, a job that is not there or a PDF that cannot be written
// end with status 2 and no PDF file: the file appears only once complete.

// Whether the command line asks for `report` (its first word that is no option).
bool IsReportCommand(int argc, char** argv);
// The application object for the command line: `report` draws its chart and
// so needs a QApplication (without a display); the other commands make do
// with a QCoreApplication.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv);

void AddReportOptions(QCommandLineParser& parser);
// The name of a report option given to another command, or empty.
QString ReportOptionGiven(const QCommandLineParser& parser);
// args: the positional arguments, "report" first.
int RunReport(const QCommandLineParser& parser, const QStringList& args, const TaskCsvOptions& csv);
