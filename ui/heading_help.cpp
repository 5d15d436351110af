/*
 * Holds the explanations of the window's headings and finds them by key. Texts that depend on the
 * length unit are built by lengthHelps, once for inches and once for centimetres; the rest stand
 * in the single table of Helps. HelpFor looks in the table of the task's unit first and then in
 * the common one, and hands back a copy. The caller turns that into rich text with toolTip or into
 * bare text with plain, and both give an empty string for a key that neither table holds.
 */
#include "heading_help.h"

#include <QHash>

namespace {

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// The headings whose rules hold lengths, from the constants of the unit's
// form of the equation (length_unit.h): a task in centimetres is told the
// metric rules, and both are written from the very numbers they compute with.
QHash<QString, HeadingHelp> lengthHelps(LengthUnit unit)
{
    // Lengths, the slope and the travel constant are read from here, so a change to the rules
    // reaches the texts by itself. The 0.82 of DM, the coupling values, the 15 lifts/min and the
    // two limits under Vert are typed into the strings and have to be changed by hand.
    const LengthRules& r = RulesOf(unit);
    // The short key follows each figure, while the full name below fills the unit part of the H
    // and V entries.
    const QString u = LengthUnitKey(unit);
    const QString unitName = unit == LengthUnit::Centimetres ? QStringLiteral("centimetres")
                                                             : QStringLiteral("inches");
    // Takes whole numbers; fractional constants go through number() instead.
    const auto len = [&](int value) { return QStringLiteral("%1 %2").arg(value).arg(u); };
    // Shared by HOrigin, HDest, HMO and HMD. With nearHorizontal 10, farHorizontal 25 and the key
    // "in" it reads: 1 up to H = 10 in; 10 ÷ H from 11 to 25 in; 0 beyond 25 in. The middle range
    // starts one whole unit above the near limit, because at the limit itself the multiplier is
    // still 1.
    const QString hm = QStringLiteral("1 up to H = %1; %2 ÷ H from %3 to %4; 0 beyond %4.")
                           .arg(len(r.nearHorizontal))
                           .arg(r.nearHorizontal)
                           .arg(r.nearHorizontal + 1)
                           .arg(len(r.farHorizontal));
    // Shared by VOrigin, VDest, VMO and VMD. The bars mean that heights above and below
    // knuckleHeight lower the multiplier alike: with a slope of 0.0075 and a height of 30, both V
    // = 20 and V = 40 give 1 − 0.0075 × 10 = 0.925. It ends in a full stop, so the entries can add
    // a sentence after it.
    const QString vm = QStringLiteral("1 − %1 × |V − %2| up to V = %3; 0 above.")
                           .arg(number(r.verticalSlope))
                           .arg(r.knuckleHeight)
                           .arg(len(r.highestVertical));
    // The height itself is not included: at exactly knuckleHeight a Fair grip gets 1, not 0.95.
    // The Frequency, Coupling, FM and CM entries use this same phrase, so they agree on where the
    // limit lies.
    const QString below = QStringLiteral("below %1").arg(len(r.knuckleHeight));
    // Left without a full stop, because the next statement ends the sentence. The place marker %1
    // stands twice and a single arg() fills both, so the two ranges meet at the same travel.
    QString dm = QStringLiteral("D = |V at destination − V at origin|: 1 below %1; 0.82 + %2 ÷ D from %1")
                     .arg(len(r.shortTravel))
                     .arg(number(r.travelConstant));
    // longestTravel may be unset, and then the rule has no upper end and the sentence simply
    // closes. With shortTravel 10, travelConstant 1.8 and longestTravel 70 in inches, the end
    // reads: 0.82 + 1.8 ÷ D from 10 in to 70 in; 0 beyond 70 in.
    dm += r.longestTravel ? QStringLiteral(" to %1; 0 beyond %1.").arg(len(*r.longestTravel))
                          : QStringLiteral(".");
    // Starts with a space because it is joined on after the full stop of hm or vm.
    const QString atDestination = QStringLiteral(" Counts only with control at the destination.");
    const QString noUnit = QStringLiteral("no unit, 0 to 1");
    // Each entry is a key followed by name, meaning, unit and rule, in that order; all four are
    // strings, so the compiler would not notice two of them swapped. Keys are matched exactly,
    // including case and spaces. The keys here must be the same for both units, or a heading would
    // lose its help when the unit changes.
    return {
        {QStringLiteral("Hand Location"),
         {QStringLiteral("Hand location"),
          QStringLiteral("where the hands hold the load at the origin and at the destination of "
                         "the lift"),
          unit == LengthUnit::Centimetres
              ? QStringLiteral("centimetres, with kilograms, as the Length menu sets it")
              : QStringLiteral("inches, in both weight units, as the Length menu sets it"),
          QStringLiteral("H: out from the midpoint between the ankles; V: up from the floor.")}},
        {QStringLiteral("HOrigin"),
         {QStringLiteral("H at the origin"),
          QStringLiteral("how far out the hands are from the midpoint between the ankles"), unitName,
          QStringLiteral("HMO = ") + hm}},
        {QStringLiteral("VOrigin"),
         {QStringLiteral("V at the origin"), QStringLiteral("how high the hands are above the floor"),
          unitName,
          QStringLiteral("VMO = %1 V also sets DM and the column of the frequency table.").arg(vm)}},
        {QStringLiteral("HDest"),
         {QStringLiteral("H at the destination"),
          QStringLiteral("how far out the hands are from the midpoint between the ankles"), unitName,
          QStringLiteral("HMD = ") + hm + QStringLiteral(" Counts only with control required at the "
                                                          "destination.")}},
        {QStringLiteral("VDest"),
         {QStringLiteral("V at the destination"),
          QStringLiteral("how high the hands are above the floor"), unitName,
          QStringLiteral("VMD = %1 It counts with control at the destination; V always sets DM.").arg(vm)}},
        {QStringLiteral("Frequency"),
         {QStringLiteral("Frequency"), QStringLiteral("the average lifting rate of this task"),
          QStringLiteral("lifts per minute"),
          QStringLiteral("FM comes from the frequency table by this rate, the duration and "
                         "whether V at the origin is %1; above 15 lifts/min FM is 0.")
              .arg(below)}},
        {QStringLiteral("Coupling"),
         {QStringLiteral("Coupling"), QStringLiteral("the quality of the grip on the load"),
          QStringLiteral("Good, Fair or Poor"),
          QStringLiteral("CM = 1 for Good and 0.9 for Poor; Fair gives 0.95 with the hands %1 and 1 "
                         "at %2 or above.")
              .arg(below, len(r.knuckleHeight))}},
        {QStringLiteral("HMO"),
         {QStringLiteral("HMO"), QStringLiteral("horizontal multiplier at the origin"), noUnit, hm}},
        {QStringLiteral("VMO"),
         {QStringLiteral("VMO"), QStringLiteral("vertical multiplier at the origin"), noUnit, vm}},
        {QStringLiteral("HMD"),
         {QStringLiteral("HMD"), QStringLiteral("horizontal multiplier at the destination"), noUnit,
          hm + atDestination}},
        {QStringLiteral("VMD"),
         {QStringLiteral("VMD"), QStringLiteral("vertical multiplier at the destination"), noUnit,
          vm + atDestination}},
        {QStringLiteral("FM"),
         {QStringLiteral("FM"), QStringLiteral("frequency multiplier"), noUnit,
          QStringLiteral("From the frequency table by lifts per minute, duration and whether V at "
                         "the origin is %1; 0 above 15 lifts/min.")
              .arg(below)}},
        {QStringLiteral("DM"),
         {QStringLiteral("DM"), QStringLiteral("distance multiplier, for the vertical travel D"), noUnit,
          dm}},
        {QStringLiteral("CM"),
         {QStringLiteral("CM"), QStringLiteral("coupling multiplier"), noUnit,
          QStringLiteral("Good 1, Poor 0.9, Fair 0.95 with the hands %1 (else 1). Shown: the smaller "
                         "of CMO and CMD; the limit at the origin uses CMO, the limit at the "
                         "destination CMD.")
              .arg(below)}},
        // A job may hold tasks of both forms: each row says its own unit.
        {QStringLiteral("Vert"),
         {QStringLiteral("Vert"), QStringLiteral("the task's V at the origin"),
          QStringLiteral("inches, or centimetres where the cell says cm"),
          QStringLiteral("Chooses the column of the frequency table for CumFM: V below 30 in, or "
                         "below 75 cm.")}},
    };
}

// Ends the rules of FILI, STLI and CLI, so the three give the same bands. The limits belong to the
// lower band: 1.0 is Low, 3.0 is Increased and 3.1 is High. It is set up when the program starts,
// before main, and Helps() joins it into its texts, so Helps() must not be called from another
// file's static initialisation.
const QString IndexBands = QStringLiteral(
    "1.0 or below: Low; above 1.0 up to 3.0: Increased; above 3.0: High.");

// The entries whose wording is the same for both length units. They share no key with lengthHelps;
// if one were added to both, HelpFor would give the one from lengthHelps and this one would not be
// seen.
const QHash<QString, HeadingHelp>& Helps()
{
    // Built on the first call and kept, so the reference returned stays good until the program
    // ends. TaskName and TASK NAME are two separate keys, one for the entry table and one for the
    // job grid. The figures are typed in, so they have to follow the calculation by hand. The
    // asymmetry rule gives 1 − 0.0032 × 90 = 0.712 at 90°. For the CLI, a first STLI of 1.2 and a
    // second task with FILI 1.0, whose CumFM falls from 0.8 to 0.5, give 1.2 + 1.0 × (2 − 1.25) =
    // 1.95, which is Increased.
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
        {QStringLiteral("Duration"),
         {QStringLiteral("Duration"), QStringLiteral("the length of the lifting period"),
          QStringLiteral("hours"),
          QStringLiteral("Up to 1 hour, over 1 up to 2 hours, or over 2 up to 8 hours; a longer "
                         "period gives a lower FM.")}},

        // The results row.
        {QStringLiteral("AMO"),
         {QStringLiteral("AMO"), QStringLiteral("asymmetric multiplier at the origin"),
          QStringLiteral("no unit, 0 to 1"),
          QStringLiteral("1 − 0.0032 × A up to A = 135°; 0 beyond.")}},
        {QStringLiteral("AMD"),
         {QStringLiteral("AMD"), QStringLiteral("asymmetric multiplier at the destination"),
          QStringLiteral("no unit, 0 to 1"),
          QStringLiteral("1 − 0.0032 × A up to A = 135°; 0 beyond. Counts only with control at "
                         "the destination.")}},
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
    return helps;
}

}  // namespace

// An empty name marks a heading without help. The result is then empty too, and Qt shows no tool
// tip for an empty string, where the template would have left a box with bare punctuation.
QString HeadingHelp::toolTip() const
{
    if (name.isEmpty())
        return {};
    // The markup makes Qt show the tip as rich text, so each part is escaped: a < or & in a rule
    // would otherwise be read as markup. The four values go in with one arg() call, which fills
    // all the markers in a single pass, so a percent sign and digit within a value is not taken
    // for a marker.
    return QStringLiteral("<p><b>%1</b>: %2 (%3).<br>%4</p>")
        .arg(name.toHtmlEscaped(), what.toHtmlEscaped(), unit.toHtmlEscaped(), rule.toHtmlEscaped());
}

// The same parts in one line without markup. Nothing is escaped, so this text should not be shown
// where markup is interpreted.
QString HeadingHelp::plain() const
{
    if (name.isEmpty())
        return {};
    return QStringLiteral("%1: %2 (%3). %4").arg(name, what, unit, rule);
}

// The unit is that of the task being explained. It makes a difference to the keys of lengthHelps;
// for the others either unit gives the same text.
HeadingHelp HelpFor(const QString& key, LengthUnit unit)
{
    // Both tables are built at the first call, whichever unit is asked for, and later calls just
    // look them up.
    static const QHash<QString, HeadingHelp> inches = lengthHelps(LengthUnit::Inches);
    static const QHash<QString, HeadingHelp> centimetres = lengthHelps(LengthUnit::Centimetres);
    // Anything but Centimetres is treated as inches, the same choice that lengthHelps makes for
    // the unit's name.
    const QHash<QString, HeadingHelp>& lengths = unit == LengthUnit::Centimetres ? centimetres : inches;
    if (const auto found = lengths.constFind(key); found != lengths.constEnd())
        return *found;
    // An unknown key gives a default HeadingHelp, whose empty name makes toolTip() and plain()
    // return nothing. A mistyped key therefore shows up as a missing tip, not as an error.
    return Helps().value(key);
}
