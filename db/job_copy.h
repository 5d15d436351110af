#pragma once

class Connection;

// What a copy wrote, and what it passed over.
struct CopyCounts {
    long jobs = 0;
    long tasks = 0;
    long links = 0;
    // Jobs the target holds already (by their identity, job_identity.h),
    // which were not copied again.
    long skipped = 0;
    // The target keeps no identities (a job database of an earlier layout):
    // a second copy into it would store every job again.
    bool targetKeepsNoIdentities = false;
    // Beside them, where the source keeps them: the jobs with findings, the
    // tasks with a note, the photos and the revision records.
    long findings = 0;
    long notes = 0;
    long photos = 0;
    long revisions = 0;
};

// Copies every job of `source` with its tasks and links, and every stored
// task that no job uses, into `target` (a file or a server, either way),
// through the stored queries of both and in one transaction on the target:
// a failure anywhere stores nothing. Values go across exactly, Nulls as
// Nulls; jobs keep the order of qryGetJobs and each job's tasks the order of
// qryGetJobTask, and a task shared by two jobs stays one task. The target's
// own jobs are kept: a copy adds to them.
//
// A job goes with its identity, and a job whose identity the target holds
// already is passed over, so that a second copy of the same source stores
// nothing twice. A task shared with a job passed over is stored again for
// the job copied. A task that no job uses has no identity of its own: it is
// copied when none of the source's jobs was passed over (a first copy).
//
// Both ends are worked a batch at a time: the jobs of a server come a few
// thousand rows a batch (qryExportJobs), and a server's target takes a batch
// of jobs with their tasks in one run of qryCopyJobs where its catalogue
// holds it; a file is read and written a record at a time, which costs no
// round trips.
//
// Throws BrennockError naming the job or task that could not be read or
// written.
//
// The findings, notes and photos, and each job's revision record (when and
// by whom, and the job it revises, named by its new ID), go across too. A
// target whose layout cannot hold what the source has is refused with what
// to run, and nothing is stored; only a job's first save, which says no
// more than when and by whom, goes into a target without revisions without
// its record. Into a server, a record saved by someone
// other than the one who copies says so: "bob (copied by ann)", for a
// server's revisions name its logins.
CopyCounts CopyJobDatabase(Connection& source, Connection& target);
