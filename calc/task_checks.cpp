/*
 * Judges task figures by reading them only, and answers with text: an empty string or no value
 * means nothing to report. Both coupling lookups share one word list, so they differ only in
 * letter case.
 */
#include "task_checks.h"

#include "number_text.h"
#include "task.h"

#include <array>

namespace {

const std::array<QString, 3>& Words()
{
    static const std::array<QString, 3> words = {QStringLiteral("Good"), QStringLiteral("Fair"),
                                                 QStringLiteral("Poor")};
    return words;
}

}  // namespace

QString WeightUnitOf(const CTask& task)
{
    return task.LC() == 23 ? QStringLiteral("kg") : QStringLiteral("lb");
}

std::optional<QString> CouplingWord(const QString& text)
{
    for (const QString& word : Words()) {
        // Hands back the list's spelling, so "fair" becomes "Fair", which CTask's case-sensitive
        // comparison needs.
        if (text.compare(word, Qt::CaseInsensitive) == 0)
            return word;
    }
    return std::nullopt;
}

bool IsCouplingWord(const QString& text)
{
    for (const QString& word : Words()) {
        if (text == word)
            return true;
    }
    return false;
}

QString AverageAboveMaximum(const CTask& task)
{
    // Equal weights pass, and so does a NaN, which compares false.
    if (!(task.AvgWgt() > task.MaxWgt()))
        return {};
    const QString unit = WeightUnitOf(task);
    // One call fills all places, so %3 puts the unit after both weights.
    return QStringLiteral("the average weight, %1 %3, is above the maximum weight, %2 %3")
        .arg(SingleToText(task.AvgWgt()), SingleToText(task.MaxWgt()), unit);
}

QString DurationBeyondTable(float duration)
{
    if (!(duration > 8.0f))
        return {};
    return QStringLiteral("the frequency table covers up to 8 hours of lifting; %1 hours is read "
                          "as 8")
        .arg(SingleToText(duration));
}
