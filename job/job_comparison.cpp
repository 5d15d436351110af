/*
 * Compares two snapshots of a job and words the differences. CompareJobs leads: it compares the
 * headers, pairs the tasks by case-folded name, compares each pair field by field, and has each
 * side's CLI calculated afresh from its own tasks. A failure in a task's indices or in a side's
 * CLI is recorded as a flag in the result, so the rest of the comparison still goes on. The text
 * functions at the end work from finished results and need neither job.
 */
#include "job_comparison.h"

#include "error.h"
#include "job.h"
#include "job_calculation.h"
#include "length_unit.h"
#include "number_text.h"
#include "ole_date.h"
#include "task_checks.h"
#include "task_fields.h"

#include <exception>

namespace {

QString fieldName(const TaskField& f)
{
    switch (f.id) {
    case TaskFieldId::Name: return QStringLiteral("Task name");
    case TaskFieldId::LC: return QStringLiteral("Load constant");
    case TaskFieldId::MaxWgt: return QStringLiteral("Maximum weight");
    case TaskFieldId::AvgWgt: return QStringLiteral("Average weight");
    case TaskFieldId::HorizonOrigin: return QStringLiteral("H at origin");
    case TaskFieldId::HorizonDest: return QStringLiteral("H at destination");
    case TaskFieldId::VertOrigin: return QStringLiteral("V at origin");
    case TaskFieldId::VertDest: return QStringLiteral("V at destination");
    case TaskFieldId::AngleOrigin: return QStringLiteral("Angle at origin");
    case TaskFieldId::AngleDest: return QStringLiteral("Angle at destination");
    case TaskFieldId::Frequency: return QStringLiteral("Frequency");
    case TaskFieldId::Duration: return QStringLiteral("Duration");
    case TaskFieldId::Coupling: return QStringLiteral("Coupling");
    case TaskFieldId::DestControl: return QStringLiteral("Control at destination");
    case TaskFieldId::LengthUnit: return QStringLiteral("Length unit");
    }
    // Reached by an id without a case above: its column name then stands in for the words.
    return QString::fromLatin1(f.csvColumn);
}

// The unit depends on the task as well as on the field, so each side of a comparison has to be
// asked with its own task.
QString fieldUnit(const TaskField& f, const CTask& task)
{
    switch (f.id) {
    case TaskFieldId::MaxWgt:
    case TaskFieldId::AvgWgt:
        return WeightUnitOf(task);
    case TaskFieldId::HorizonOrigin:
    case TaskFieldId::HorizonDest:
    case TaskFieldId::VertOrigin:
    case TaskFieldId::VertDest:
        return LengthUnitKey(task.lengthUnit());
    case TaskFieldId::AngleOrigin:
    case TaskFieldId::AngleDest:
        return QStringLiteral("°");
    case TaskFieldId::Frequency:
        return QStringLiteral("lifts/min");
    case TaskFieldId::Duration:
        return QStringLiteral("hours");
    default:
        return QString();
    }
}

// The date as a task file or an export writes it: 2026-12-15, with the time
// only when it has one.
QString dateText(const std::optional<double>& date)
{
    if (!date)
        return QString();
    if (!OleHasTime(*date))
        return OleToDate(*date).toString(Qt::ISODate);
    return OleToDate(*date).toString(Qt::ISODate) + QLatin1Char('T')
           + OleTimeOfDay(*date).toString(QStringLiteral("HH:mm:ss"));
}

// Adds an entry only for a field that differs. The texts are compared exactly, so a change of
// letter case alone counts, and the units stay empty because no header field has one.
void compareHeader(const JobContents& before, const JobContents& after, std::vector<FieldChange>& changes)
{
    const struct {
        const char* key;
        const char* name;
        QString before, after;
    } fields[] = {
        {"Department", "Department", before.department, after.department},
        {"JobTitle", "Job Title", before.jobTitle, after.jobTitle},
        {"Analyst", "Analyst", before.analyst, after.analyst},
        {"JobDescription", "Job Description", before.jobDescription, after.jobDescription},
    };
    for (const auto& f : fields) {
        if (f.before != f.after)
            changes.push_back({QString::fromLatin1(f.key), QString::fromLatin1(f.name), f.before, f.after, {}, {}});
    }
    // Two dates are the same date when both are missing or both are equal.
    if (before.analysisDate != after.analysisDate)
        changes.push_back({QStringLiteral("AnalysisDate"), QStringLiteral("Analysis Date"),
                           dateText(before.analysisDate), dateText(after.analysisDate), {}, {}});
}

// An empty result is what CompareJobs takes to mean Same. Changing only a task's length unit from
// inches to centimetres still lists all four H and V fields, since their units differ although
// their numbers do not.
std::vector<FieldChange> compareTask(const CTask& before, const CTask& after)
{
    std::vector<FieldChange> changes;
    for (const TaskField& f : TaskFields()) {
        const TaskFieldValue a = f.value(before);
        const TaskFieldValue b = f.value(after);
        const QString unitBefore = fieldUnit(f, before);
        const QString unitAfter = fieldUnit(f, after);
        // The same number in another unit is another quantity (12 in and
        // 12 cm): it changed as much as the unit did.
        if (a == b && unitBefore == unitAfter)
            continue;
        changes.push_back({QString::fromLatin1(f.csvColumn), fieldName(f), TaskFieldText(a, SingleToText),
                           TaskFieldText(b, SingleToText), unitBefore, unitAfter});
    }
    return changes;
}

ComparedIndices indicesOf(const CTask& task)
{
    ComparedIndices i;
    try {
        i.fili = CurrencyToText(task.FILI());
        i.stli = CurrencyToText(task.STLI());
        i.filiBand = RiskBand::forFILI(task);
        i.stliBand = RiskBand::forSTLI(task);
        i.computed = true;
    } catch (const std::exception&) {
        // All or nothing: if STLI throws after FILI was already written, the reset drops the FILI
        // text too, and computed is false again.
        i = ComparedIndices();
    }
    return i;
}

// Where the tasks cannot be calculated, cli, text and risk keep their default values, which say
// nothing about the job; test calculated before reading them.
ComparedCli cliOf(const std::vector<CTask>& tasks)
{
    ComparedCli c;
    const std::optional<JobCalculation> calculated = CalculateAsJob(tasks);
    if (!calculated)
        return c;
    c.calculated = true;
    c.cli = calculated->cli;
    c.text = calculated->cliText;
    c.risk = RiskOf(*calculated, tasks);
    return c;
}

// The order of the two tests matters: the band has a meaning only once the CLI was calculated. A
// CLI outside the range is still shown with its own side but takes no part in a difference.
bool measures(const ComparedCli& c)
{
    return c.calculated && c.risk.band.level() != RiskLevel::OutsideRange;
}

QString valueText(const FieldChange& c, const QString& value, const QString& unit, bool withUnit)
{
    // Tested before anything else, so that an empty value gets no unit and an empty DestControl
    // does not read as "No".
    if (value.isEmpty())
        return QStringLiteral("(empty)");
    QString text = value;
    if (c.key == QLatin1String("DestControl"))
        text = value == QLatin1String("true") ? QStringLiteral("Yes") : QStringLiteral("No");
    if (!withUnit || unit.isEmpty())
        return text;
    // The degree sign joins its number, as in 45°, while other units follow a space, as in 20 in.
    return unit == QStringLiteral("°") ? text + unit : text + QLatin1Char(' ') + unit;
}

}  // namespace

JobContents ContentsOf(const CJob& job)
{
    JobContents c;
    c.department = job.Department();
    c.jobTitle = job.JobTitle();
    c.analyst = job.Analyst();
    c.jobDescription = job.JobDescription();
    // NoDate() is a NaN, which is unequal even to itself. Leaving the optional empty instead lets
    // two undated jobs compare as having the same date.
    if (job.HasAnalysisDate())
        c.analysisDate = job.AnalysisDate();
    c.tasks = TasksOf(job);
    return c;
}

JobComparison CompareJobs(const JobContents& before, const JobContents& after)
{
    JobComparison comparison;
    compareHeader(before, after, comparison.header);

    // Marks the tasks of the after side that have found a partner. It keeps one task from being
    // paired twice, and what is still unmarked at the end is what was added. Should a JobContents
    // hold a name twice, the equal names pair off in order.
    std::vector<bool> matched(after.tasks.size(), false);
    for (const CTask& b : before.tasks) {
        ComparedTask t;
        t.name = b.Name();
        t.before = indicesOf(b);
        const QString key = b.Name().toCaseFolded();
        for (size_t i = 0; i < after.tasks.size(); ++i) {
            if (matched[i] || after.tasks[i].Name().toCaseFolded() != key)
                continue;
            matched[i] = true;
            const CTask& a = after.tasks[i];
            // The spelling after wins where the two names differ in letter case.
            t.name = a.Name();
            t.after = indicesOf(a);
            t.fields = compareTask(b, a);
            t.status = t.fields.empty() ? TaskStatus::Same : TaskStatus::Changed;
            break;
        }
        // The after side is filled only by a match, so its absence means that the loop found no
        // partner.
        if (!t.after)
            t.status = TaskStatus::Removed;
        comparison.tasks.push_back(std::move(t));
    }
    for (size_t i = 0; i < after.tasks.size(); ++i) {
        if (matched[i])
            continue;
        ComparedTask t;
        t.name = after.tasks[i].Name();
        t.status = TaskStatus::Added;
        t.after = indicesOf(after.tasks[i]);
        comparison.tasks.push_back(std::move(t));
    }

    // The CLI depends on all tasks of a side together, so it cannot be put together from the task
    // indices above; each side goes through a whole job calculation.
    comparison.before = cliOf(before.tasks);
    comparison.after = cliOf(after.tasks);
    if (measures(comparison.before) && measures(comparison.after)) {
        // The subtraction is done on counts of 0.0001, so no binary fraction rounds it: 2.5 before
        // and 1.0632 after are 25000 and 10632, which gives -14368, or -1.4368. Only a rise needs
        // its sign added; a negative text brings its own.
        const Currency d = Currency::fromCount(comparison.after.cli.count() - comparison.before.cli.count());
        comparison.difference = d;
        comparison.differenceText = d > Currency() ? QStringLiteral("+") + d.toText() : d.toText();
    }
    return comparison;
}

QString TaskStatusKey(TaskStatus status)
{
    switch (status) {
    case TaskStatus::Added: return QStringLiteral("Added");
    case TaskStatus::Removed: return QStringLiteral("Removed");
    case TaskStatus::Changed: return QStringLiteral("Changed");
    case TaskStatus::Same: return QStringLiteral("Same");
    }
    return QString();
}

QString FieldChangeText(const FieldChange& change)
{
    // One unit for both, after the second, unless the unit itself changed.
    const bool both = change.beforeUnit != change.afterUnit;
    // All three texts go in through a single arg call. With chained calls, a "%2" typed into a job
    // title would itself be taken for a place to fill.
    return QStringLiteral("%1: %2 -> %3")
        .arg(change.name, valueText(change, change.before, change.beforeUnit, both),
             valueText(change, change.after, change.afterUnit, true));
}

// The two early answers are kept apart on purpose: a dash means that this side has no such task,
// the words that it has one whose figures fail. Only after both tests are the texts and bands
// filled.
QString ComparedIndexText(const std::optional<ComparedIndices>& side, bool fili)
{
    if (!side)
        return QStringLiteral("-");
    if (!side->computed)
        return QStringLiteral("cannot be computed");
    return fili ? side->fili + QLatin1Char(' ') + side->filiBand.name()
                : side->stli + QLatin1Char(' ') + side->stliBand.name();
}
