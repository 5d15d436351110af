#pragma once

#include "currency.h"

#include <QString>

#include <cstdint>

// The frequency multiplier, read from the table file FMMult.dat beside the
// program's executable: 18 records of six little-endian 32-bit floats, one
// record read per call (the file is opened and closed every time, so a
// changed file takes effect at the next call).
//
// Any failure (no file, a record beyond its end, a short read, a stored value
// that is NaN, infinite or beyond the Currency range) shows the message
// "Error involving Frequency Multiplier." titled "Brennock II" with an OK
// button through the message sink, and gives 0.
Currency GetFrequencyMultiplier(float duration, int16_t vertOrigin, Currency frequency);

// The same lookup on a given table file.
Currency GetFrequencyMultiplierFrom(const QString& path, float duration, int16_t vertOrigin,
                                    Currency frequency);

// Which record (1..18) and column (0..5) the lookup reads.
int FrequencyRecord(Currency frequency);
int FrequencyColumn(float duration, int16_t vertOrigin);

// The full path of FMMult.dat beside the running executable.
QString FrequencyTablePath();
