#pragma once

class Connection;

// What a copy wrote.
struct CopyCounts {
    long jobs = 0;
    long tasks = 0;
    long links = 0;
};

// Copies every job of `source` with its tasks and links, and every stored
// task that no job uses, into `target` (a file or a server, either way),
// through the stored queries of both and in one transaction on the target:
// a failure anywhere stores nothing. Values go across exactly, Nulls as
// Nulls; jobs keep the order of qryGetJobs and each job's tasks the order of
// qryGetJobTask, and a task shared by two jobs stays one task. The target's
// own jobs are kept: a copy adds to them.
//
// Throws BrennockError naming the job or task that could not be read or
// written.
CopyCounts CopyJobDatabase(Connection& source, Connection& target);
