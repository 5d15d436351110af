#pragma once

#include <QString>

#include <optional>

class CTask;

// Checks of a task's figures that every way in shares (the worksheet, task
// files, stored tasks), each with the words that name what is wrong.

// "lb" or "kg": a load constant of 23 is kilograms, any other pounds.
QString WeightUnitOf(const CTask& task);

// The coupling a text means: Good, Fair or Poor, written in any letter case,
// as that word; none for anything else (the empty text included).
std::optional<QString> CouplingWord(const QString& text);
// True only for exactly "Good", "Fair" or "Poor", the words the calculation
// knows (any other text counts with a multiplier of 1).
bool IsCouplingWord(const QString& text);

// Empty when the average weight is at most the maximum weight; otherwise
// what is wrong, with both weights, for example "the average weight, 30 lb,
// is above the maximum weight, 25 lb".
QString AverageAboveMaximum(const CTask& task);

// Empty for a duration of at most 8 hours; above it, what the calculation
// makes of it: "the frequency table covers up to 8 hours of lifting; 12
// hours is read as 8". Such a duration is computed as 8 hours (the table's
// last column serves every duration above 2 hours), so it is no error.
QString DurationBeyondTable(float duration);
