#pragma once

#include "currency.h"
#include "redesign_guide.h"
#include "task.h"

#include <QString>

#include <optional>
#include <vector>

// Which task first: for each task of a job, what it adds to the CLI, the CLI
// if it took the best change its own guide proposes, and the CLI without it;
// the tasks ranked by how far the CLI falls.
//
// Every CLI here is what "Calculate Job" gives for the job so changed (the
// tasks in their order, the one task changed as the worksheet would enter
// its guide's values, or left out), to the last digit: each is calculated
// as such a job (job_calculation.h), never estimated. A task's best change is
// the one of its guide's proposals (each change that is Reached, and the
// combination of two) that gives the lowest CLI; between equal CLIs, one
// change before two, then the smaller relative change (combined_change.h).

struct JobGuideEntry {
    // The task's name, and where it stands among the job's tasks (from 1).
    QString task;
    int position = 0;
    // The task's share of the CLI: its row's SubCLI, rounded as it is added
    // up.
    Currency share;
    // Its best change; empty when its guide proposes none (its indices are
    // 1.0 or below, or nothing brings them there).
    std::vector<GuideChange> changes;
    // The CLI with that change; the CLI as it is when there is none.
    Currency cli;
    QString cliText;
    // The CLI of the job without the task (0 for a job of one task, as
    // Calculate Job gives for no tasks); nullopt when it cannot be
    // calculated.
    std::optional<Currency> cliWithout;
    QString cliWithoutText;
    // Its indices are above 1.0 (so a change was looked for).
    bool overOne = false;
    // The CLI with the change, and without the task, is no measure but the
    // artefact of a zero weight limit or of frequencies beyond the table
    // (CLIRisk): a sentence names it so rather than quote the number.
    bool cliOutside = false;
    bool cliWithoutOutside = false;
    // "Sack from floor to hopper: H at the origin 20 -> 12 in brings the CLI
    // from 4.0477 to 2.6109.", or for the first of the ranking "Change first:
    // Sack from floor to hopper. H at the origin 20 -> 12 in brings ...".
    QString sentence;
};

struct JobGuide {
    // The CLI as it is.
    Currency cli;
    QString cliText;
    bool cliOutside = false;  // as JobGuideEntry::cliOutside
    // Ranked: the largest fall of the CLI with the task's change first;
    // between equal falls, the largest fall without the task, then the job's
    // order.
    std::vector<JobGuideEntry> entries;
    // The frequency table could not be read for some value: the figures are
    // those of a failed lookup (FM 0).
    bool tableFailed = false;
    // What to do first, in one sentence: the first entry's, or why there is
    // nothing to change.
    QString summary;
};

// The guide of the job made of `tasks` in their order; nullopt when they
// cannot be calculated as a job (Calculate Job fails on them, or a task is
// refused). Shows no message.
std::optional<JobGuide> JobGuideFor(const std::vector<CTask>& tasks);
