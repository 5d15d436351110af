#pragma once

#include "currency.h"

#include <QString>

#include <vector>

class CTask;

// The multipliers that hold a task's weight limit down, for marking in the
// results row, each with a one-line explanation for its tooltip.

// The nine multipliers the worksheet shows, in the order of its results row.
enum class Multiplier { HMO, VMO, HMD, VMD, AMO, AMD, FM, DM, CM };

struct MultiplierNote {
    Multiplier multiplier;
    // The result heading: "HMO", "VMO", ... "CM".
    QString heading;
    // The value as the worksheet shows it (CM is the smaller of CMO and CMD).
    Currency value;
    // Whether it enters the weight limit that sets the indices: the origin's
    // multipliers, DM and FM always; the destination's only with control at
    // the destination, and then only when the destination's limit is the
    // smaller one (on a tie both ends count).
    bool counts = false;
    // One of the smallest multipliers that count, when that smallest value is
    // below 1 (several on a tie; none when every one that counts is 1). These
    // are the ones to mark.
    bool limiting = false;
    // For example "HM at origin 0.5: the load is 20 in out; the rule gives 1 at
    // 10 in or closer" (for a task in centimetres its lengths and its rules'
    // values in cm). A multiplier that does not count says why.
    QString text;
};

// All nine, in results-row order. FM is read through FrequencyMemo (one table
// read, no message box; a failed read gives FM 0, as the calculation does).
// Throws BrennockError where the task's own members throw.
std::vector<MultiplierNote> LimitingFactors(const CTask& task);
