/*
 * Forms a task's limits and indices, looking up the multiplier of a table cell on first use and
 * reusing it for later variants that fall in the same cell.
 */
#include "frequency_memo.h"

#include "frequency_multiplier.h"
#include "message_sink.h"
#include "task.h"

Currency FrequencyMemo::FM(float duration, int16_t vertOrigin, Currency frequency,
                          LengthUnit unit)
{
    // Records count from 1 and columns from 0: record 3, column 4 is cell 16, and record 18,
    // column 5 is the last, 107.
    const int cell =
        (FrequencyRecord(frequency) - 1) * 6 + FrequencyColumn(duration, vertOrigin, unit);
    std::optional<Currency>& value = m_cells[static_cast<std::size_t>(cell)];
    if (!value) {
        RecordingMessageSink held;
        ScopedMessageSink scope(&held);
        value = GetFrequencyMultiplier(duration, vertOrigin, frequency, unit);
        // The 0 of a failed lookup stays in its cell, so that cell is not tried again, and
        // m_failed is never reset.
        if (!held.messages.empty())
            m_failed = true;
    }
    return *value;
}

Currency FrequencyMemo::FM(const CTask& task)
{
    return FM(task.Duration(), task.VertOrigin(), task.Frequency(), task.lengthUnit());
}

Currency LiftingIndex(float weight, Currency limit)
{
    if (limit.isZero())
        return Currency::fromDouble(static_cast<double>(weight) / 0.0000001);
    return Currency::fromDouble(static_cast<double>(weight) / limit.toDouble());
}

TaskIndices IndicesOf(const CTask& task, FrequencyMemo& memo)
{
    TaskIndices r;
    const Currency fm = memo.FM(task);
    r.firwl = task.FIRWL();
    r.strwl = r.firwl * fm;
    r.fili = LiftingIndex(task.MaxWgt(), r.firwl);
    r.stli = LiftingIndex(task.AvgWgt(), r.strwl);
    return r;
}
