#pragma once

#include "redesign_guide.h"

#include <QString>

#include <optional>
#include <vector>

class CTask;
class FrequencyMemo;

// Two changes together, for a task that no single change of the guide brings
// to 1.0: the smallest change of two factors that leaves neither index above
// 1.0.
//
// Smallest means the least total relative change: each change counts as the
// distance from the present value to the value proposed, over the present
// value (over the factor's practical step where the present value is 0), and
// the coupling, a word, as the relative change of its multiplier CM. Only
// values the guide itself would offer are tried: the same practical steps,
// the same ranges in the task's own unit (H from 10 in or 25 cm, V within 0
// to 70 in or 175 cm, angles from 0°, the frequency at the upper limit of a
// table row, Poor to Fair or Good), loads no lighter than the least the
// lifting standards cover, an average never above the maximum weight and a
// maximum never below the average. Every
// value is judged by the calculation itself (practical_step.h), so the
// indices promised are what "Calculate Task" shows with both values entered.
//
// The search is bounded by those ranges: each pair of factors is walked from
// the smallest change of one of them up, and for each of its values the
// least change of the other that is enough is found (by halving the range
// where the indices fall steadily along it, as they do for all but the two
// heights; the heights are walked value by value). A pair is left as soon
// as its first change alone costs more than the best combination found.
// Being the least total change, a combination has no step to spare: one
// practical step back toward the present value on either factor (where the
// guide would offer that value: never an average above the maximum weight)
// leaves an index above 1.0.

// The combined entry of the task's guide, given its lines: nullopt when both
// indices are 1.0 or below, or when a line on its own brings both there.
// Otherwise the smallest combination, or one that is not found (`found`
// false, with a sentence that says so).
std::optional<CombinedChange> CombinedChangeFor(const CTask& task, const RedesignGuide& guide,
                                                FrequencyMemo& memo);

// Whether a line of the guide, on its own, leaves neither index above 1.0.
bool LineReachesOne(const GuideLine& line);

// The relative change of one change of the task; see above.
double RelativeChange(const CTask& task, const GuideChange& change);

// The changes a line of the guide proposes: its own value, with the lower
// average that comes with a lower maximum; none unless the line is Reached.
std::vector<GuideChange> ChangesOf(const RedesignGuide& guide, const GuideLine& line);

// The task with each change entered as the worksheet reads its text.
CTask WithChanges(const CTask& task, const std::vector<GuideChange>& changes);

// The changes for a sentence, joined by "and": "H at the origin 20 -> 12 in
// and average weight 30 -> 25.3 lb" ("Average weight ..." when the first
// starts the sentence).
QString ChangesText(const std::vector<GuideChange>& changes, bool startsSentence = true);
