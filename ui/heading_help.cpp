/*
 * Supplies the words that explain the headings, as texts to show and not as calculations: when a
 * formula or limit changes where it is computed, its sentence here has to be changed by hand.
 * HelpFor looks a key up in one table, which Helps builds on its first call and keeps until the
 * program ends. The caller gets its own HeadingHelp and asks it for toolTip, in rich text, or
 * plain, in one line. An unknown key takes the same path as an empty help and comes out as an
 * empty string, so callers need no check of their own.
 */
#include "heading_help.h"

#include <QHash>

namespace {

// Shared by the FILI, STLI and CLI entries, so that the three indices are explained with the same
// limits. Each limit belongs to the band below it: 1.0 is Low and 1.01 Increased, 3.0 is still
// Increased and 3.2 High. It is joined to a sentence that already ends in a space, so it must not
// begin with one.
const QString IndexBands = QStringLiteral(
    "1.0 or below: Low; above 1.0 up to 3.0: Increased; above 3.0: High.");

// Gives the one table by reference, without copying it. The entries join IndexBands into their
// text while the table is built, so that string has to be constructed first; a call made once main
// runs meets this, while one from another file's static initialiser might come too early.
const QHash<QString, HeadingHelp>& Helps()
{
    // Each entry is a key, then name, what, unit and rule, filled by position: two strings swapped
    // still compile and show in the wrong place. Keys match letter for letter, so TaskName (entry
    // table) and TASK NAME (job grid) are separate entries, as are Frequency and Freq. If a key
    // stood here twice, the later entry would win without a warning. Figures to check a reworded
    // rule against: H = 20 gives 10 ÷ 20 = 0.5; V = 50 gives 1 − 0.0075 × 20 = 0.85; A = 45 gives
    // 1 − 0.144 = 0.856; D = 20 gives 0.82 + 0.09 = 0.91.
    static const QHash<QString, HeadingHelp> helps = {
        // The entry table.
        {QStringLiteral("TaskName"),
         {QStringLiteral("Task name"), QStringLiteral("your name for this lifting task"),
          QStringLiteral("text"), QStringLiteral("Unique within a job; letter case does not count.")}},
        {QStringLiteral("DestControl"),
         {QStringLiteral("Control required at destination"),
          QStringLiteral("the worker must place the load precisely or hold it at the destination"),
          QStringLiteral("ticked or not"),
          QStringLiteral("When ticked, the weight limit is the smaller of the limits at the origin "
                         "and at the destination.")}},
        {QStringLiteral("Weight"),
         {QStringLiteral("Weight"), QStringLiteral("the weight of the load lifted"),
          QStringLiteral("pounds or kilograms, as the Weight menu sets it"),
          QStringLiteral("The unit sets the load constant LC: 51 lb or 23 kg.")}},
        {QStringLiteral("Avg"),
         {QStringLiteral("Avg"), QStringLiteral("the average weight of the load"),
          QStringLiteral("lb or kg"), QStringLiteral("The STLI is this weight ÷ STRWL.")}},
        {QStringLiteral("Max"),
         {QStringLiteral("Max"), QStringLiteral("the heaviest weight of the load"),
          QStringLiteral("lb or kg"), QStringLiteral("The FILI is this weight ÷ FIRWL.")}},
        {QStringLiteral("Hand Location"),
         {QStringLiteral("Hand location"),
          QStringLiteral("where the hands hold the load at the origin and at the destination of "
                         "the lift"),
          QStringLiteral("inches, in both weight units"),
          QStringLiteral("H: out from the midpoint between the ankles; V: up from the floor.")}},
        {QStringLiteral("HOrigin"),
         {QStringLiteral("H at the origin"),
          QStringLiteral("how far out the hands are from the midpoint between the ankles"),
          QStringLiteral("inches"),
          QStringLiteral("HMO = 1 up to 10 in; 10 ÷ H from 11 to 25 in; 0 beyond 25 in.")}},
        {QStringLiteral("VOrigin"),
         {QStringLiteral("V at the origin"), QStringLiteral("how high the hands are above the floor"),
          QStringLiteral("inches"),
          QStringLiteral("VMO = 1 − 0.0075 × |V − 30| up to 70 in, 0 above; V also sets DM and "
                         "the column of the frequency table.")}},
        {QStringLiteral("HDest"),
         {QStringLiteral("H at the destination"),
          QStringLiteral("how far out the hands are from the midpoint between the ankles"),
          QStringLiteral("inches"),
          QStringLiteral("HMD = 1 up to 10 in; 10 ÷ H from 11 to 25 in; 0 beyond 25 in. Counts "
                         "only with control required at the destination.")}},
        {QStringLiteral("VDest"),
         {QStringLiteral("V at the destination"),
          QStringLiteral("how high the hands are above the floor"), QStringLiteral("inches"),
          QStringLiteral("VMD = 1 − 0.0075 × |V − 30| up to 70 in, 0 above (counts with control "
                         "at the destination); V always sets DM.")}},
        {QStringLiteral("Asymmetry"),
         {QStringLiteral("Asymmetry angle"),
          QStringLiteral("how far the load is turned away from straight in front of the body"),
          QStringLiteral("degrees"), QStringLiteral("AM = 1 − 0.0032 × A up to 135°, 0 beyond.")}},
        {QStringLiteral("AngleOrigin"),
         {QStringLiteral("Angle at the origin"),
          QStringLiteral("how far the load is turned away from straight ahead at the origin"),
          QStringLiteral("degrees"), QStringLiteral("AMO = 1 − 0.0032 × A up to 135°, 0 beyond.")}},
        {QStringLiteral("AngleDest"),
         {QStringLiteral("Angle at the destination"),
          QStringLiteral("how far the load is turned away from straight ahead at the destination"),
          QStringLiteral("degrees"),
          QStringLiteral("AMD = 1 − 0.0032 × A up to 135°, 0 beyond. Counts only with control "
                         "required at the destination.")}},
        {QStringLiteral("Frequency"),
         {QStringLiteral("Frequency"), QStringLiteral("the average lifting rate of this task"),
          QStringLiteral("lifts per minute"),
          QStringLiteral("FM comes from the frequency table by this rate, the duration and "
                         "whether V at the origin is below 30 in; above 15 lifts/min FM is 0.")}},
        {QStringLiteral("Duration"),
         {QStringLiteral("Duration"), QStringLiteral("the length of the lifting period"),
          QStringLiteral("hours"),
          QStringLiteral("Up to 1 hour, over 1 up to 2 hours, or over 2 up to 8 hours; a longer "
                         "period gives a lower FM.")}},
        {QStringLiteral("Coupling"),
         {QStringLiteral("Coupling"), QStringLiteral("the quality of the grip on the load"),
          QStringLiteral("Good, Fair or Poor"),
          QStringLiteral("CM = 1 for Good and 0.9 for Poor; Fair gives 0.95 with the hands below "
                         "30 in and 1 at 30 in or above.")}},

        // The results row.
        {QStringLiteral("HMO"),
         {QStringLiteral("HMO"), QStringLiteral("horizontal multiplier at the origin"),
          QStringLiteral("no unit, 0 to 1"),
          QStringLiteral("1 up to H = 10 in; 10 ÷ H from 11 to 25 in; 0 beyond 25 in.")}},
        {QStringLiteral("VMO"),
         {QStringLiteral("VMO"), QStringLiteral("vertical multiplier at the origin"),
          QStringLiteral("no unit, 0 to 1"),
          QStringLiteral("1 − 0.0075 × |V − 30| up to V = 70 in; 0 above.")}},
        {QStringLiteral("HMD"),
         {QStringLiteral("HMD"), QStringLiteral("horizontal multiplier at the destination"),
          QStringLiteral("no unit, 0 to 1"),
          QStringLiteral("1 up to H = 10 in; 10 ÷ H from 11 to 25 in; 0 beyond 25 in. Counts "
                         "only with control at the destination.")}},
        {QStringLiteral("VMD"),
         {QStringLiteral("VMD"), QStringLiteral("vertical multiplier at the destination"),
          QStringLiteral("no unit, 0 to 1"),
          QStringLiteral("1 − 0.0075 × |V − 30| up to V = 70 in; 0 above. Counts only with "
                         "control at the destination.")}},
        {QStringLiteral("AMO"),
         {QStringLiteral("AMO"), QStringLiteral("asymmetric multiplier at the origin"),
          QStringLiteral("no unit, 0 to 1"),
          QStringLiteral("1 − 0.0032 × A up to A = 135°; 0 beyond.")}},
        {QStringLiteral("AMD"),
         {QStringLiteral("AMD"), QStringLiteral("asymmetric multiplier at the destination"),
          QStringLiteral("no unit, 0 to 1"),
          QStringLiteral("1 − 0.0032 × A up to A = 135°; 0 beyond. Counts only with control at "
                         "the destination.")}},
        {QStringLiteral("FM"),
         {QStringLiteral("FM"), QStringLiteral("frequency multiplier"),
          QStringLiteral("no unit, 0 to 1"),
          QStringLiteral("From the frequency table by lifts per minute, duration and whether V at "
                         "the origin is below 30 in; 0 above 15 lifts/min.")}},
        {QStringLiteral("DM"),
         {QStringLiteral("DM"), QStringLiteral("distance multiplier, for the vertical travel D"),
          QStringLiteral("no unit, 0 to 1"),
          QStringLiteral("D = |V at destination − V at origin|: 1 below 10 in; 0.82 + 1.8 ÷ D "
                         "from 10 in.")}},
        {QStringLiteral("CM"),
         {QStringLiteral("CM"), QStringLiteral("coupling multiplier"),
          QStringLiteral("no unit, 0 to 1"),
          QStringLiteral("Good 1, Poor 0.9, Fair 0.95 with the hands below 30 in (else 1). "
                         "Shown: the smaller of CMO and CMD; the limit at the origin uses CMO, the "
                         "limit at the destination CMD.")}},
        {QStringLiteral("FIRWL"),
         {QStringLiteral("FIRWL"), QStringLiteral("frequency-independent recommended weight limit"),
          QStringLiteral("lb or kg, the task's unit"),
          QStringLiteral("LC × HM × VM × DM × AM × CM at the origin, each step to four decimals; "
                         "with control at the destination, the smaller of the two ends.")}},
        {QStringLiteral("STRWL"),
         {QStringLiteral("STRWL"), QStringLiteral("single-task recommended weight limit"),
          QStringLiteral("lb or kg, the task's unit"), QStringLiteral("FIRWL × FM.")}},
        {QStringLiteral("FILI"),
         {QStringLiteral("FILI"), QStringLiteral("frequency-independent lifting index"),
          QStringLiteral("no unit"),
          QStringLiteral("Maximum weight ÷ FIRWL. ") + IndexBands}},
        {QStringLiteral("STLI"),
         {QStringLiteral("STLI"), QStringLiteral("single-task lifting index"),
          QStringLiteral("no unit"), QStringLiteral("Average weight ÷ STRWL. ") + IndexBands}},
        {QStringLiteral("CLI"),
         {QStringLiteral("CLI"), QStringLiteral("composite lifting index of the job"),
          QStringLiteral("no unit"),
          QStringLiteral("The highest STLI, plus for each further task (by STLI) its FILI × "
                         "(1 ÷ CumFM − 1 ÷ CumFM of the task before). ") + IndexBands}},

        // The job grid.
        {QStringLiteral("TASK NAME"),
         {QStringLiteral("TASK NAME"), QStringLiteral("the tasks of the job, one a row"),
          QStringLiteral("text"),
          QStringLiteral("Calculate Job orders the rows by STLI, then by frequency; click a row "
                         "to take its task back into the entry row.")}},
        {QStringLiteral("Freq"),
         {QStringLiteral("Freq"), QStringLiteral("the task's lifting frequency"),
          QStringLiteral("lifts per minute"), QStringLiteral("As entered for the task.")}},
        {QStringLiteral("Dur"),
         {QStringLiteral("Dur"), QStringLiteral("the task's duration"), QStringLiteral("hours"),
          QStringLiteral("As entered for the task.")}},
        {QStringLiteral("Vert"),
         {QStringLiteral("Vert"), QStringLiteral("the task's V at the origin"),
          QStringLiteral("inches"),
          QStringLiteral("Chooses the column of the frequency table for CumFM.")}},
        {QStringLiteral("CumF"),
         {QStringLiteral("CumF"), QStringLiteral("cumulative frequency"),
          QStringLiteral("lifts per minute"),
          QStringLiteral("This row's frequency added to those of the rows above it.")}},
        {QStringLiteral("CumFM"),
         {QStringLiteral("CumFM"), QStringLiteral("frequency multiplier at the cumulative frequency"),
          QStringLiteral("no unit, 0 to 1"),
          QStringLiteral("From the frequency table by CumF, with this row's duration and V.")}},
        {QStringLiteral("SubCLI"),
         {QStringLiteral("SubCLI"), QStringLiteral("this row's share of the CLI"),
          QStringLiteral("no unit"),
          QStringLiteral("The first row's STLI; then FILI × (1 ÷ CumFM − 1 ÷ CumFM of the row "
                         "above). The CLI is their sum.")}},
    };
    // The SubCLI and CLI entries describe one sum and have to be changed together. With a first
    // row of STLI 1.2 and CumFM 1, and a second of FILI 0.8 and CumFM 0.8, the shares are 1.2 and
    // 0.8 × (1.25 − 1) = 0.2, so the CLI is 1.4, in the Increased band.
    return helps;
}

}  // namespace

// Sets the name in bold, then what, the unit in brackets, and the rule on a line of its own. The
// texts are held unescaped and escaped here, so an entry may contain a less-than sign or an
// ampersand as it is; one escaped in the table already would show its escape codes. For HMO the
// first line reads: HMO: horizontal multiplier at the origin (no unit, 0 to 1).
QString HeadingHelp::toolTip() const
{
    // An empty name marks the help of an unknown key. Without this test the tooltip would be empty
    // brackets and stray punctuation; for an empty string Qt shows no tooltip.
    if (name.isEmpty())
        return {};
    // The four values go in with one arg call, which replaces the markers in a single pass: a text
    // that itself contained %2 would stay as written, where a chain of separate calls would put
    // the next value into it.
    return QStringLiteral("<p><b>%1</b>: %2 (%3).<br>%4</p>")
        .arg(name.toHtmlEscaped(), what.toHtmlEscaped(), unit.toHtmlEscaped(), rule.toHtmlEscaped());
}

// Joins the same four texts without markup or escaping, which a screen reader might read out. Freq
// gives: Freq: the task's lifting frequency (lifts per minute). As entered for the task. The full
// stop after the bracket comes from the pattern, the last one from the rule, so a rule has to
// bring its own.
QString HeadingHelp::plain() const
{
    if (name.isEmpty())
        return {};
    return QStringLiteral("%1: %2 (%3). %4").arg(name, what, unit, rule);
}

// Returns a copy, so a caller may keep or alter it without touching the table; QString shares its
// data until it is changed, which keeps the copy cheap.
HeadingHelp HelpFor(const QString& key)
{
    // For a missing key, value adds nothing to the table and gives a default HeadingHelp, whose
    // strings are empty; the name test in toolTip and plain turns that into an empty text.
    return Helps().value(key);
}
