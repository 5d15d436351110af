#pragma once

#include "currency.h"

#include <QString>

#include <cstdint>

// Every conversion between numbers and the texts shown in the worksheet and
// the job grid. Texts always use the full stop as the decimal separator,
// whatever the locale, and never an exponent form.

// Currency's own text form (Currency::toText).
QString CurrencyToText(Currency value);
// The value rounded to 7 significant digits, written like Currency's text
// form with as many fractional digits as needed (20 -> "20", 0.1f -> "0.1",
// 1e10f -> "10000000000"). NaN and infinities are written "NaN", "Infinity",
// "-Infinity".
QString SingleToText(float value);
// As SingleToText with 15 significant digits.
QString DoubleToText(double value);
// Decimal digits with a minus sign when negative.
QString IntegerToText(int16_t value);

// The leading-number reading: skips leading blanks (spaces, tabs, line
// breaks), then reads an optional sign, digits and an optional full stop and
// fraction as far as they go; stops at the first character that cannot
// continue the number. A text without a leading number gives 0. Never fails.
// "1.2.3" -> 1.2, "  12abc" -> 12, "abc" -> 0, "" -> 0.
double LeadingNumber(const QString& text);

// The whole text read as a decimal number (optional sign, digits, optional
// full stop and fraction; no blanks, no exponent). Empty or non-numeric text
// throws TypeMismatch.
// TextToCurrency reads a text of at most four decimals exactly, any other as
// the nearest double converted by Currency::fromDouble; Overflow beyond the range.
Currency TextToCurrency(const QString& text);
float TextToSingle(const QString& text);        // nearest float; Overflow beyond float range
double TextToDouble(const QString& text);       // nearest double; Overflow beyond double range
int16_t TextToInteger(const QString& text);     // then as DoubleToInteger

// Rounds to the nearest integer, halves to the even one; Overflow outside
// -32768..32767 (and for NaN).
int16_t DoubleToInteger(double value);
// Rounds to the nearest float; Overflow when the value is finite but beyond
// the float range, NaN and infinities pass through.
float DoubleToSingle(double value);
