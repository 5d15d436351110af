#pragma once

#include "output.h"

#include <QByteArray>

struct CombinedChange;
struct JobGuide;

// What brennock-cli writes of the two-factor proposal of a task's guide and
// of the job guide ("which task first").

// The entry of a task's "Guide" list after its ten lines, where no single
// change brings the task to 1.0: "Status" ("Combined", or "NotReachable"
// when no two changes do), "Changes" (each with "Factor" and "Needed"),
// "STLI", "FILI" (with the changes in place) and "Sentence".
OrderedJson CombinedGuideJson(const CombinedChange& combined);

// The "JobGuide" list, in its ranking: per task "Task", "Share" (its SubCLI
// as the CLI adds it up), "Changes" (each with "Factor" and "Needed"; none
// when its guide proposes none), "CLI" (with the change), "CLIWithout" (the
// CLI without the task) and "Sentence".
OrderedJson JobGuideJson(const JobGuide& guide);

// The same for people: a table of the tasks in their ranking and the
// sentence of what to change first.
QByteArray JobGuideText(const JobGuide& guide);
