/*
 * Puts into words why each multiplier of a lifting task has its value, and marks the ones that
 * hold the weight limit down. The text helpers work out no multipliers: they get values that CTask
 * or the memo has produced and pick a sentence by comparing the task's lengths, angles or coupling
 * with the rules of its unit. LimitingFactors first settles which end of the lift sets the limit,
 * then gathers the notes in results-row order. Marking comes last, in a second pass, because the
 * smallest value is known only once every note is in.
 */
#include "limiting_factor.h"

#include "frequency_memo.h"
#include "number_text.h"
#include "task.h"

#include <cstdlib>
#include <optional>

namespace {

constexpr Currency One = Currency::fromInteger(1);


QString degrees(int value)
{
    return QStringLiteral("%1°").arg(value);
}

// The texts name lengths in the task's unit and quote its form's rules: 10
// in or 25 cm, 30 in or 75 cm, and so on.
QString horizontalText(const QString& end, Currency hm, int h, LengthUnit unit)
{
    const LengthRules& rules = RulesOf(unit);
    const QString head = QStringLiteral("HM at %1 %2: ").arg(end, hm.toText());
    const QString load = LengthText(h, unit);
    const QString nearest = LengthText(rules.nearHorizontal, unit);
    // The bounds are tested from near to far and both include their own value, so a load exactly
    // at the far bound still counts as covered. With 10 in as the near bound, a load 20 in out
    // passes this test and gets a sentence that quotes the 10 in.
    if (h <= rules.nearHorizontal)
        return head + QStringLiteral("the load is %1 out, within %2").arg(load, nearest);
    if (h <= rules.farHorizontal)
        return head + QStringLiteral("the load is %1 out; the rule gives 1 at %2 or closer")
                          .arg(load, nearest);
    return head + QStringLiteral("the load is %1 out, beyond the %2 the equation covers; "
                                 "the rule gives 1 at %3 or closer")
                      .arg(load, LengthText(rules.farHorizontal, unit), nearest);
}

QString verticalText(const QString& end, Currency vm, int v, LengthUnit unit)
{
    const LengthRules& rules = RulesOf(unit);
    const QString head = QStringLiteral("VM at %1 %2: ").arg(end, vm.toText());
    const QString knuckle = LengthText(rules.knuckleHeight, unit);
    // The rule gives 1 at this one height, not over a range, hence the equality: with 30 in as
    // knuckle height, 29 and 31 both go on to the sentences below.
    if (v == rules.knuckleHeight)
        return head + QStringLiteral("the hands are at %1, knuckle height").arg(knuckle);
    if (v > rules.highestVertical)
        return head + QStringLiteral("the hands are %1 high, above the %2 the equation "
                                     "covers; the rule gives 1 at %3, knuckle height")
                          .arg(LengthText(v, unit), LengthText(rules.highestVertical, unit),
                               knuckle);
    return head + QStringLiteral("the hands are %1 high; the rule gives 1 at %2, knuckle height")
                      .arg(LengthText(v, unit), knuckle);
}

QString distanceText(Currency dm, int d, LengthUnit unit)
{
    const LengthRules& rules = RulesOf(unit);
    const QString head = QStringLiteral("DM %1: ").arg(dm.toText());
    // DM is 1 below the short travel and still 1 at it (0.82 + 0.18).
    const QString shortest = LengthText(rules.shortTravel, unit);
    if (d <= rules.shortTravel)
        return head + QStringLiteral("the load travels %1 up or down, %2 or less")
                          .arg(LengthText(d, unit), shortest);
    // The upper bound is optional, so it is tested for presence before it is read; a unit without
    // one gets the plain sentence for any longer travel.
    if (rules.longestTravel && d > *rules.longestTravel)
        return head + QStringLiteral("the load travels %1 up or down, beyond the %2 the equation "
                                     "covers; the rule gives 1 at %3 or less")
                          .arg(LengthText(d, unit), LengthText(*rules.longestTravel, unit),
                               shortest);
    return head + QStringLiteral("the load travels %1 up or down; the rule gives 1 at %2 or less")
                      .arg(LengthText(d, unit), shortest);
}

QString asymmetryText(const QString& end, Currency am, int a)
{
    const QString head = QStringLiteral("AM at %1 %2: ").arg(end, am.toText());
    if (a == 0)
        return head + QStringLiteral("the body does not turn");
    // Angles are whole degrees, so 136 is the first value beyond 135; a turn of exactly 135 still
    // gets the last sentence.
    if (a >= 136)
        return head + QStringLiteral("the body turns %1, beyond the 135° the equation covers; "
                                     "the rule gives 1 with no turn")
                          .arg(degrees(a));
    return head + QStringLiteral("the body turns %1; the rule gives 1 with no turn").arg(degrees(a));
}

QString couplingWords(const CTask& task, Currency cm)
{
    const QString coupling = task.Coupling();
    // The names are matched exactly, including case: "good" would end in the last sentence, as
    // none of the three.
    if (coupling == QLatin1String("Good"))
        return QStringLiteral("Good coupling");
    if (coupling == QLatin1String("Poor"))
        return QStringLiteral("Poor coupling; the rule gives 1 with Good coupling");
    if (coupling == QLatin1String("Fair")) {
        const QString knuckle = LengthText(RulesOf(task.lengthUnit()).knuckleHeight,
                                           task.lengthUnit());
        // CM is the smaller of the two ends, so a 1 here means that neither end is below 1.
        if (cm == One)
            return QStringLiteral("Fair coupling with the hands at %1 or higher").arg(knuckle);
        const Currency cmo = task.CMO();
        const Currency cmd = task.CMD();
        // Names the end that pulls CM down. CMO 0.95 with CMD 1 gives "at the origin"; equal
        // values mean both ends, since a CM of 1 has already returned above.
        const QString where = cmo == cmd ? QStringLiteral("at both ends")
                              : cmo < cmd ? QStringLiteral("at the origin")
                                          : QStringLiteral("at the destination");
        return QStringLiteral("Fair coupling with the hands below %1 %2; the rule gives 1 with "
                              "Good coupling, or Fair at %1 or higher")
            .arg(knuckle, where);
    }
    if (coupling.isEmpty())
        return QStringLiteral("no coupling given, so the rule gives 1");
    return QStringLiteral("the coupling \"%1\" is none of Good, Fair and Poor, so the rule gives 1")
        .arg(coupling);
}

// CM is the smaller of the two ends, but each weight limit takes its own
// end's multiplier: the note says which, so that a check by hand can follow.
QString couplingText(const CTask& task, Currency cm)
{
    // One arg call fills the four places in a single pass. Chained calls would take a "%3" inside
    // an unknown coupling's name for a place of their own.
    return QStringLiteral("CM %1: %2. CM is the smaller of CMO %3 and CMD %4; the limit at the "
                          "origin uses CMO, the limit at the destination CMD")
        .arg(cm.toText(), couplingWords(task, cm), task.CMO().toText(), task.CMD().toText());
}

QString frequencyText(const CTask& task, Currency fm)
{
    const QString head = QStringLiteral("FM %1: ").arg(fm.toText());
    const LengthUnit unit = task.lengthUnit();
    const int16_t split = RulesOf(unit).knuckleHeight;
    // Only the height at the origin picks this wording, and the split itself belongs to the upper
    // side: with 75 cm, a start at 75 reads "at 75 cm or higher", one at 74 "below 75 cm".
    const QString hands = task.VertOrigin() >= split
                              ? QStringLiteral("at %1 or higher").arg(LengthText(split, unit))
                              : QStringLiteral("below %1").arg(LengthText(split, unit));
    const QString what = QStringLiteral("%1 lifts/min for %2 h with the hands starting %3")
                             .arg(task.Frequency().toText(), SingleToText(task.Duration()), hands);
    // At 1 there is nothing left to raise, so the advice is dropped.
    if (fm == One)
        return head + what;
    if (fm.isZero())
        return head + what + QStringLiteral(" is beyond what the table allows; fewer lifts or "
                                            "a shorter work period raise it");
    return head + what + QStringLiteral("; fewer lifts or a shorter work period raise it");
}

}  // namespace

std::vector<MultiplierNote> LimitingFactors(const CTask& task)
{
    FrequencyMemo memo;
    const QString origin = QStringLiteral("origin");
    const QString destination = QStringLiteral("destination");

    // Which end sets the weight limit. The destination's limit is the origin
    // limit of the task turned round (DM does not change), so both come from
    // CTask's own products.
    bool originCounts = true;
    bool destCounts = false;
    if (task.DestControl()) {
        // The task itself stays untouched; both limits come from copies. Control is switched off
        // before the second copy is made, so both are compared as limits at an origin. The two
        // heights change places rather than one being overwritten, which keeps the travel, and
        // with it DM, the same.
        CTask plain = task;
        plain.setDestControl(false);
        CTask turned = plain;
        turned.setHorizonOrigin(task.HorizonDest());
        turned.setVertOrigin(task.VertDest());
        turned.setVertDest(task.VertOrigin());
        turned.setAngleOrigin(task.AngleDest());
        const Currency originLimit = plain.FIRWL();
        const Currency destLimit = turned.FIRWL();
        // Both comparisons include equality, so at least one end counts. Limits of 20 at the
        // origin and 15 at the destination leave only the destination; 15 and 15 keep both.
        originCounts = originLimit <= destLimit;
        destCounts = destLimit <= originLimit;
    }
    // With control, a destination multiplier is left out only because the origin's limit is
    // smaller; without control, the missing control is the reason.
    const QString destNote = task.DestControl()
                                 ? QStringLiteral(" (the origin sets the weight limit)")
                                 : QStringLiteral(" (the destination counts only with control at "
                                                  "the destination)");
    const QString originNote = QStringLiteral(" (the destination sets the weight limit)");

    const Currency cmo = task.CMO();
    const Currency cmd = task.CMD();
    const Currency cm = task.CM();
    // CM counts when the end that supplies its smaller value counts. With CMO 1, CMD 0.95 and no
    // control at the destination, the row shows 0.95 but does not count. When CMO and CMD are
    // equal, either end will do, so CM counts.
    const bool cmCounts = (cmo <= cmd && originCounts) || (cmd <= cmo && destCounts);

    std::vector<MultiplierNote> notes;
    auto add = [&](Multiplier m, const char* heading, Currency value, bool counts, QString text,
                   const QString& whyNot) {
        if (!counts)
            text += whyNot;
        // The values follow the field order of MultiplierNote, so a change there must be made here
        // too. The limiting flag starts as false and is set at the end.
        notes.push_back({m, QString::fromLatin1(heading), value, counts, false, text});
    };
    // Lifting and lowering over the same height give the same travel: 30 to 10 and 10 to 30 are
    // both 20.
    const int travel = std::abs(int{task.VertDest()} - int{task.VertOrigin()});
    const LengthUnit unit = task.lengthUnit();
    add(Multiplier::HMO, "HMO", task.HMO(), originCounts,
        horizontalText(origin, task.HMO(), task.HorizonOrigin(), unit), originNote);
    add(Multiplier::VMO, "VMO", task.VMO(), originCounts,
        verticalText(origin, task.VMO(), task.VertOrigin(), unit), originNote);
    add(Multiplier::HMD, "HMD", task.HMD(), destCounts,
        horizontalText(destination, task.HMD(), task.HorizonDest(), unit), destNote);
    add(Multiplier::VMD, "VMD", task.VMD(), destCounts,
        verticalText(destination, task.VMD(), task.VertDest(), unit), destNote);
    add(Multiplier::AMO, "AMO", task.AMO(), originCounts,
        asymmetryText(origin, task.AMO(), task.AngleOrigin()), originNote);
    add(Multiplier::AMD, "AMD", task.AMD(), destCounts,
        asymmetryText(destination, task.AMD(), task.AngleDest()), destNote);
    const Currency fm = memo.FM(task);
    add(Multiplier::FM, "FM", fm, true, frequencyText(task, fm), QString());
    add(Multiplier::DM, "DM", task.DM(), true, distanceText(task.DM(), travel, unit), QString());
    // The reason must be that of the end supplying the smaller value. On a tie CM counts, so the
    // note chosen here is not used.
    add(Multiplier::CM, "CM", cm, cmCounts, couplingText(task, cm),
        cmo < cmd ? originNote : destNote);

    std::optional<Currency> smallest;
    for (const MultiplierNote& n : notes) {
        // Notes that do not count are passed over even when they are smaller. FM and DM count in
        // every case, so a smallest value is found.
        if (n.counts && (!smallest || n.value < *smallest))
            smallest = n.value;
    }
    if (smallest && *smallest < One) {
        // Ties are marked together. With HMO and FM at 0.5, DM at 0.9 and an HMD of 0.4 that does
        // not count, HMO and FM are marked and HMD is not.
        for (MultiplierNote& n : notes)
            n.limiting = n.counts && n.value == *smallest;
    }
    return notes;
}
