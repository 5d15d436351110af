#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The unit of a task's hand locations and of its travel distance. NIOSH
// gives the lifting equation in two forms of its own: with hand locations in
// whole inches (load constant 51 lb, or 23 kg) and in whole centimetres (load
// constant 23 kg). Their constants are rounded separately, so the two forms
// do not convert into each other exactly: the same lift gives slightly
// different multipliers in each. A task is computed in its own form and is
// never converted.
enum class LengthUnit { Inches, Centimetres };

// The constants of one form. Each multiplier is 1 at its best value and
// falls to 0 beyond the range the equation covers:
//                            inches          centimetres
//   HM = near / H            1 up to 10,     1 up to 25,
//                            0 above 25      0 above 63
//   VM = 1 - slope x |V - k| k = 30,         k = 75,
//                            slope 0.0075,   slope 0.003,
//                            0 above 70      0 above 175
//   DM = 0.82 + c / D        1 below 10,     1 below 25,
//                            c = 1.8,        c = 4.5,
//                            no upper limit  0 above 175
//   CM, Fair coupling        0.95 below 30   0.95 below 75
//   FM table column          V < 30 or not   V < 75 or not
struct LengthRules {
    int16_t nearHorizontal;   // HM is 1 up to this H
    int16_t farHorizontal;    // HM is 0 above this H
    int16_t knuckleHeight;    // VM is 1 here; Fair coupling and the FM table split here
    int16_t highestVertical;  // VM is 0 above this V
    double verticalSlope;
    int16_t shortTravel;      // DM is 1 below this D
    double travelConstant;
    // DM is 0 above this D; none for inches, whose form sets no limit.
    std::optional<int16_t> longestTravel;
};

inline constexpr LengthRules InchRules = {10, 25, 30, 70, 0.0075, 10, 1.8, std::nullopt};
inline constexpr LengthRules CentimetreRules = {25, 63, 75, 175, 0.003, 25, 4.5, int16_t{175}};

constexpr const LengthRules& RulesOf(LengthUnit unit)
{
    return unit == LengthUnit::Centimetres ? CentimetreRules : InchRules;
}

// "in" or "cm": the unit's symbol, as values are written with it and as
// task files and JSON give it.
QString LengthUnitKey(LengthUnit unit);

// The unit a text names: "in" or "cm" in any letter case, blanks around it
// dropped; none for anything else (the empty text included, which a reader
// takes for inches on its own account).
std::optional<LengthUnit> LengthUnitFromKey(const QString& text);

// A length with its unit, as the program's texts write it: "20 in", "50 cm".
QString LengthText(int value, LengthUnit unit);

// The load constant of kilograms, the only one the centimetre form has.
inline constexpr int16_t KilogramLoadConstant = 23;

// Whether a task in `unit` can be computed with load constant `lc`: inches
// take any (51 for pounds, 23 for kilograms), centimetres only 23.
bool UnitsAgree(LengthUnit unit, int16_t lc);
// Why they do not, for example "hand locations in centimetres go with
// kilograms (load constant 23), not with load constant 51 (pounds)"; empty
// when they agree.
QString UnitsDisagreement(LengthUnit unit, int16_t lc);
