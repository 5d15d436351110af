#pragma once

#include "currency.h"

#include <QString>

#include <optional>
#include <vector>

class CTask;
class FrequencyMemo;

// What to change: for each factor of a task, the one change that on its own
// brings the task's lifting indices to 1.0 or below.
//
// Every value the guide tries is put into a copy of the task and judged by the
// calculation itself (CTask's members and the Currency rules; only the
// frequency multiplier comes from a FrequencyMemo, the same table cell that
// CTask::FM would read), so a suggestion entered into the worksheet gives,
// after "Calculate Task", exactly the index the guide promised. Values are what
// the worksheet can hold: whole inches (or centimetres, for a task in
// centimetres) and degrees (16-bit), weights in steps
// of 0.0001 read as the 32-bit float the entry box makes of them, frequencies
// at the upper limit of a row of the frequency table, and the three coupling
// words.
//
// Which index a line aims at: the average weight aims at the STLI, the maximum
// weight at the FILI; every other factor at both, so a change is only offered
// when it leaves neither index above 1.0 (the frequency never enters the FILI,
// so while the FILI is above 1.0 no frequency is enough).
//
// Every value offered is on its factor's practical step, rounded toward the
// safe side (practical_step.h), and judged at that value: a weight of 0.1 lb
// or kg, whole inches or centimetres and degrees, a frequency of 0.1
// lifts/min.
//
// The suggestion is the value nearest to the present one that is enough:
//   weights             the heaviest load on a 0.1 step (0.1 more is too much);
//                       never an average above the maximum weight, and never
//                       a load below 3 kg (6.6 lb), the least the lifting
//                       standards cover: a change that needs one is not
//                       offered (NotReachable, with the index at that load)
//   H at origin / dest  the largest distance, no closer than 10 in (25 cm)
//   V at origin / dest  the height nearest the present one, within 0 to 70 in
//                       (175 cm; on a tie the one nearer 30 in, or 75 cm)
// A task in centimetres is guided by the metric form's rules and offered
// values in whole centimetres: H down, V toward 75 cm.
//   angles              the largest angle, no smaller than 0°
//   frequency           the largest frequency at the same duration: the upper
//                       limit of the highest table row that is enough
//   coupling            Fair before Good for a Poor coupling
// The destination's H and angle enter the weight limit only with control at
// the destination; without it their lines say so (NoEffect). The
// destination's V always enters DM and keeps its line.

// The factors, in the order of the worksheet's entry row.
enum class GuideFactor {
    AvgWgt,
    MaxWgt,
    HorizonOrigin,
    VertOrigin,
    HorizonDest,
    VertDest,
    AngleOrigin,
    AngleDest,
    Frequency,
    Coupling
};

enum class GuideStatus {
    Reached,         // `needed` brings the indices the line aims at to 1.0 or below
    NotReachable,    // no value of this factor alone does; `needed` is the best one tried
    NoChangeNeeded,  // the indices the line aims at are 1.0 or below already
    NoEffect         // the factor enters neither index of this task
};

struct GuideLine {
    GuideFactor factor;
    GuideStatus status;
    // The task property it changes, a stable key for files and scripts:
    // "AvgWgt", "MaxWgt", "HorizonOrigin", "VertOrigin", "HorizonDest",
    // "VertDest", "AngleOrigin", "AngleDest", "Frequency", "Coupling".
    QString key;
    // The factor in words: "Average weight", "H at origin", "Coupling", ...
    QString name;
    // "lb" or "kg" (from the task's LC: 23 is kg), "in" or "cm" (the task's
    // length unit), "°", "lifts/min", or empty for the coupling.
    QString unit;
    // The present value as the worksheet writes it: "20", "0.5", "Fair".
    QString now;
    // The value to enter, as text the worksheet reads back to exactly the
    // value judged (Reached); the best value tried (NotReachable, the present
    // value when there is nothing better to try; for a weight whose change
    // would need a load below the least the standards cover, that least
    // load); empty otherwise, except for the weights, which give their
    // heaviest load that keeps the index at 1.0 or below under NoChangeNeeded
    // too (the headroom; for the average no more than the maximum weight).
    QString needed;
    // The maximum weight's line only, when the maximum it names lies below
    // the present average weight: the average weight to go with it (the
    // heavier of the two would otherwise be the average). Empty otherwise.
    QString neededAverage;
    // The task's indices at the value the line names: `needed` in place
    // (with `neededAverage` too), or as they are now when `needed` is empty.
    Currency stli;
    Currency fili;
    // The index above comes from a weight limit of 0 at that value: the
    // weight times 10,000,000, no measure (the sentence says "outside the
    // equation's range" instead of the number).
    bool stliOutside = false;
    bool filiOutside = false;
    bool aimsAtSTLI = false;
    bool aimsAtFILI = false;
    // A ready sentence for display, with the value now, the value needed and
    // the resulting index, for example "Bring the load to 14 in out at the
    // origin (now 20 in): the STLI becomes 0.98." or "Even at H = 10 in at the
    // origin the STLI stays 1.35." An index from a weight limit of 0 is never
    // quoted: "the FILI stays outside the equation's range".
    QString sentence;
};

// One change of a proposal made of several: the factor, its value now and
// the value to enter, as GuideLine words them.
struct GuideChange {
    GuideFactor factor;
    QString key;     // as GuideLine::key
    QString unit;    // as GuideLine::unit
    QString now;     // as GuideLine::now
    QString needed;  // as GuideLine::needed: text the worksheet reads back exactly
};

// The smallest change of two factors together that brings both indices to
// 1.0 or below, for a task that no single change brings there
// (combined_change.h).
struct CombinedChange {
    // False when no two factors together are enough: `changes` is empty and
    // the indices are the task's own.
    bool found = false;
    // Two, in GuideFactor order.
    std::vector<GuideChange> changes;
    // The indices with every change in place.
    Currency stli;
    Currency fili;
    // The sum of each change's relative change (combined_change.h).
    double relativeChange = 0;
    // "Two changes together: H at the origin 21 -> 18 in and frequency 12 ->
    // 5 lifts/min; the STLI becomes 0.9163 and the FILI 0.9621.", or "No two
    // changes together bring the STLI and the FILI to 1.0 or below."
    QString sentence;
};

struct RedesignGuide {
    // The task's indices as they are.
    Currency stli;
    Currency fili;
    // A read of FMMult.dat failed (no message was shown; each failing cell
    // counted as FM 0, as the calculation takes it). The window shows its own
    // note; the table's message box comes from "Calculate Task" itself.
    bool tableFailed = false;
    // One line per factor, in GuideFactor order.
    std::vector<GuideLine> lines;
    // Only when no line brings both indices to 1.0 or below: the smallest
    // change of two factors together that does, or that none does.
    std::optional<CombinedChange> combined;

    // Both indices are 1.0 or below already.
    bool withinLimits() const;
};

// The guide for a task. Reads each table cell it needs once: at most 19 reads
// (the present frequency row for heights below and from knuckle height, and the rows
// below it), usually two. Shows no message (see tableFailed), so it goes
// through the message sink in force and belongs to the thread that owns it.
// Throws BrennockError when the task's own indices cannot be computed (where
// "Calculate Task" fails too); a value tried that makes the calculation fail
// only counts as not enough.
RedesignGuide GuideFor(const CTask& task);

// A stable key for a status, for files and scripts: "Reached",
// "NotReachable", "NoChangeNeeded", "NoEffect".
QString GuideStatusKey(GuideStatus status);

// A value as the guide's sentences write it with its unit: "14 in", "55°",
// "Good" (the coupling has none).
QString ValueWithUnit(const QString& value, const QString& unit);

// The values the guide tries for a factor of the task, as texts the
// worksheet reads back exactly, the nearest the present value first; none
// for the weights (their loads are found, not tried) and for a factor that
// enters neither index.
std::vector<QString> GuideValues(const CTask& task, GuideFactor factor);

// The heaviest load on the weights' practical step that keeps the index the
// weight enters (the STLI for the average, the FILI for the maximum) at 1.0
// or below, judged by the calculation; nullopt when the weight limit is 0 or
// no load of a step fits it, or the task cannot be calculated.
std::optional<Currency> HeaviestLoad(const CTask& task, GuideFactor weight, FrequencyMemo& memo);
