// Makes a new job database full of generated jobs, for the benchmarks and
// for trying the program at team scale:
//
//   generate_job_database FILE.bjd|postgresql://... JOBS TASKS_PER_JOB

#include "generated_jobs.h"
#include "server_name.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool jobsOk = false, tasksOk = false;
    const int jobs = args.value(2).toInt(&jobsOk);
    const int tasks = args.value(3).toInt(&tasksOk);
    if (args.size() != 4 || !jobsOk || !tasksOk || jobs < 1 || tasks < 0) {
        std::fprintf(stderr, "usage: generate_job_database FILE.bjd|postgresql://... JOBS TASKS_PER_JOB\n");
        return 2;
    }
    try {
        if (IsServerName(args[1]))
            bench::GenerateServerJobDatabase(args[1], jobs, tasks);
        else
            bench::GenerateJobDatabase(args[1], jobs, tasks);
    } catch (const BrennockError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 2;
    }
    return 0;
}
