#pragma once

#include "currency.h"
#include "output.h"

#include <QString>
#include <QStringList>

class CJob;
class CTask;
class JobGrid;

// What brennock-cli adds to its output about risk: the bands of a task's
// indices and its redesign guide (calc); the band of a job's CLI and its
// reason come from CLIBandAndReason (job_risk.h). They
// come after every existing key and column, whose names and order stay.

// "STLIBand", "FILIBand".
QStringList TaskBandKeys();
// The bands of the task's STLI and FILI: the stable keys ("Low",
// "Increased", "High", "OutsideRange") for JSON, the words for people.
// Throws BrennockError where the task's own indices do.
QStringList TaskBandValues(const CTask& task, bool json);
// The "Guide" list: one object a factor, in the order of the worksheet's
// entry row, with "Factor", "Status", "Unit", "Now", "Needed" (and
// "NeededAvgWgt" where a lower maximum needs a lower average with it),
// "STLI", "FILI" and "Sentence"; where no single change brings the task to
// 1.0, one more entry, of two changes together (CombinedGuideJson). Throws
// BrennockError where the task's own indices do.
OrderedJson TaskGuideJson(const CTask& task);
