#pragma once

#include "currency.h"
#include "length_unit.h"

#include <QString>

#include <cstdint>

// The frequency multiplier, read from the table file FMMult.dat beside the
// program's executable: 18 records of six little-endian 32-bit floats. Every
// call looks at the file; it is read whole and checked again whenever it is
// not the file read last time (another file, another size or modification
// time, or one changed moments before it was read), so a changed file takes
// effect at the next call.
//
// Any failure (no file; anything but a regular file, such as a FIFO or a
// device, which is refused without waiting; a file of any size other than
// 432 bytes; a value that is not a finite number from 0 to 1; values that
// are no multiplier table: a first row with a value that is not above 0, or
// a column that rises with the frequency, as a table of zeros or one upside
// down would) shows the
// message "Error involving Frequency Multiplier." titled "Brennock II" with
// an OK button through the message sink, and gives 0.
//
// The table's columns split the vertical origin at knuckle height: below 30
// in or from 30 in, and for a task in centimetres below 75 cm or from 75 cm
// (the same columns, the metric form's split).
Currency GetFrequencyMultiplier(float duration, int16_t vertOrigin, Currency frequency,
                                LengthUnit unit = LengthUnit::Inches);

// The same lookup on a given table file.
Currency GetFrequencyMultiplierFrom(const QString& path, float duration, int16_t vertOrigin,
                                    Currency frequency, LengthUnit unit = LengthUnit::Inches);

// Which record (1..18) and column (0..5) the lookup reads.
int FrequencyRecord(Currency frequency);
int FrequencyColumn(float duration, int16_t vertOrigin, LengthUnit unit = LengthUnit::Inches);

// The full path of FMMult.dat beside the running executable.
QString FrequencyTablePath();
