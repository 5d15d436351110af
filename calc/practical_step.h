#pragma once

#include "currency.h"
#include "frequency_memo.h"
#include "redesign_guide.h"

class CTask;

// The steps in which a person sets and measures each factor of a task, and
// the rounding of a proposed value to such a step toward the safe side: the
// side on which the lifting index can only fall.
//
//   factor              step            rounded
//   weights             0.1 lb or kg    down
//   H, origin and dest  1 in or 1 cm    down (the load closer to the body)
//   V, origin and dest  1 in or 1 cm    toward knuckle height (30 in, 75 cm)
//   angles              1 degree        down
//   frequency           0.1 lifts/min   down
//   coupling            none            (a word, not a number)
//
// A proposal made of such values is then judged by the calculation itself:
// ProposalIndices puts it into a copy of the task exactly as the worksheet
// would hold it, so that what a proposal promises is what "Calculate Task"
// shows, and ReachesOne tells whether it brings the indices it aims at to 1.0
// or below.

// The factor's step; 0 for the coupling.
Currency PracticalStep(GuideFactor factor);

// `value` on the factor's step, toward the safe side; the value unchanged
// when it is on a step already, and for the coupling. A height rounds toward
// the knuckle height of `unit`.
Currency RoundTowardSafeSide(GuideFactor factor, Currency value,
                             LengthUnit unit = LengthUnit::Inches);

// The smallest load the lifting standards cover, 3 kg, or 6.6 lb for a
// task in pounds: a proposal that needs a lighter load is not offered.
Currency LeastLoad(const CTask& task);

// The task with `value` in place of its factor, as the worksheet's entry box
// reads it back from the value's text: a weight as the nearest 32-bit float,
// H, V and angles as whole numbers (the value must be one), the frequency as
// it is. The coupling is a word: the task is returned unchanged for it.
CTask WithFactorValue(const CTask& task, GuideFactor factor, Currency value);

// The indices of `task` as the calculation gives them (FM from the memo);
// nullopt when the calculation fails on its figures.
std::optional<TaskIndices> ProposalIndices(const CTask& task, FrequencyMemo& memo);

// Whether indices leave the ones aimed at at 1.0 or below.
bool ReachesOne(const TaskIndices& indices, bool aimsAtSTLI, bool aimsAtFILI);
