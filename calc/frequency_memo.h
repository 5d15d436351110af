#pragma once

#include "currency.h"
#include "length_unit.h"

#include <array>
#include <cstdint>
#include <optional>

class CTask;

// The frequency multipliers that one look at a task needs (the redesign
// guide tries many variants of a task), each read from FMMult.dat at most
// once. A value is keyed by the table cell it comes from, record and column,
// so every variant reads exactly the value GetFrequencyMultiplier would give
// it. The lookups go through GetFrequencyMultiplier itself, with its failure
// message held back: a search that tries eighteen rows must not show eighteen
// message boxes. failed() tells the caller that a lookup failed (and gave 0,
// as the calculation takes it).
//
// Uses the message sink in force, so it belongs to the thread that owns it.
class FrequencyMemo {
public:
    Currency FM(float duration, int16_t vertOrigin, Currency frequency,
                LengthUnit unit = LengthUnit::Inches);
    Currency FM(const CTask& task);
    bool failed() const { return m_failed; }

private:
    std::array<std::optional<Currency>, 18 * 6> m_cells;
    bool m_failed = false;
};

// A task's limits and indices, by the calculation's own members and rules,
// with FM from the memo.
struct TaskIndices {
    Currency firwl;
    Currency strwl;
    Currency fili;
    Currency stli;
};

// STRWL = FIRWL x FM and the two indices exactly as CTask forms them
// (CTask::STRWL, CTask::FILI, CTask::STLI); throws where they throw.
TaskIndices IndicesOf(const CTask& task, FrequencyMemo& memo);

// The lifting index of a weight over a limit, CTask's rule: the weight over
// the limit, or the weight x 10,000,000 for a zero limit.
Currency LiftingIndex(float weight, Currency limit);
