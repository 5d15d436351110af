/*
 * Works out what each task of a job does to its CLI by recalculating the whole job on copies of
 * the task list: once per proposal of the task's own guide, and once with the task left out.
 * JobGuideFor fills one entry per task from those results, sorts the entries with rankedBefore,
 * and then writes the sentences. That order matters, because the wording of a sentence depends on
 * the entry's final rank, and the summary may reuse the first entry's sentence. CLIs are compared
 * as Currency values, while their texts serve for the wording.
 */
#include "job_guide.h"

#include "job_calculation.h"
#include "combined_change.h"
#include "error.h"
#include "message_sink.h"
#include "number_text.h"

#include <algorithm>

namespace {

// The task's share of the CLI: its row's SubCLI as the sum takes it.
Currency shareOf(const std::vector<WorkingRow>& working, const QString& name)
{
    // The rows are searched by name because the calculation sorts them, so a row's index does not
    // tell the task's position in the job.
    for (const WorkingRow& row : working) {
        if (row[0] == name) {
            try {
                // A working row starts at grid column 1, so index 8 is grid column 9, SubCLI.
                return TextToCurrency(row[8]);
            } catch (const BrennockError&) {
                // Leaves the loop, so a share that cannot be read counts as zero, just like a
                // missing row.
                break;
            }
        }
    }
    return Currency();
}

double relativeChange(const CTask& task, const std::vector<GuideChange>& changes)
{
    // The sum is used only to choose between proposals that give the same CLI with the same number
    // of changes.
    double sum = 0;
    for (const GuideChange& c : changes)
        sum += RelativeChange(task, c);
    return sum;
}

// A CLI as a sentence quotes it: its number, unless it is the artefact of a
// zero weight limit or of frequencies beyond the table.
QString named(const QString& text, bool outside)
{
    return outside ? QStringLiteral("outside the equation's range") : text;
}

bool artefact(const CLIRisk& risk)
{
    // A share below zero does not count here: such a CLI is still quoted by its number.
    return risk.zeroLimitTask || risk.beyondFrequencyTable;
}

// What the change does to the CLI: "brings the CLI from 4.0477 to 2.6109".
QString effect(const JobGuideEntry& entry, const JobGuide& guide)
{
    // The verb agrees with the number of changes: one change "brings" the CLI down, two "bring" it
    // down.
    const bool one = entry.changes.size() == 1;
    const auto verb = [one](const char* single, const char* plural) {
        return QString::fromLatin1(one ? single : plural);
    };
    // With both CLIs out of range there is no number to quote on either side. If only one is, the
    // words replace that number and the sentence still compares the two.
    if (entry.cliOutside && guide.cliOutside)
        return verb("leaves", "leave") + QStringLiteral(" the CLI outside the equation's range");
    const QString from = named(guide.cliText, guide.cliOutside);
    const QString to = named(entry.cliText, entry.cliOutside);
    if (entry.cli == guide.cli)
        return QStringLiteral("%1 the CLI at %2").arg(verb("leaves", "leave"), from);
    return QStringLiteral("%1 the CLI from %2 to %3")
        .arg(entry.cli < guide.cli ? verb("brings", "bring") : verb("raises", "raise"), from, to);
}

QString sentence(const JobGuideEntry& entry, const JobGuide& guide, bool first)
{
    // An entry with changes gets the effect on the CLI. One without gets the reason why there is
    // none, followed by the CLI without the task if that could be calculated.
    if (!entry.changes.empty()) {
        const QString change = ChangesText(entry.changes) + QLatin1Char(' ') + effect(entry, guide);
        if (first)
            return QStringLiteral("Change first: %1. %2.").arg(entry.task, change);
        return QStringLiteral("%1: %2.").arg(entry.task, change);
    }
    const QString without =
        entry.cliWithout ? QStringLiteral("; without it the CLI would be %1")
                               .arg(named(entry.cliWithoutText, entry.cliWithoutOutside))
                         : QString();
    if (!entry.overOne)
        return QStringLiteral("%1: its lifting indices are 1.0 or below%2.").arg(entry.task, without);
    return QStringLiteral("%1: no change in its guide brings its lifting indices to 1.0 or below%2.")
        .arg(entry.task, without);
}

// Before in the ranking: the lower CLI with the change, then the lower CLI
// without the task (one that cannot be calculated last), then the job's order.
bool rankedBefore(const JobGuideEntry& a, const JobGuideEntry& b)
{
    // Position is unique within a job, so two different entries never compare as equal. For
    // example, with both at 2.5 and CLIs without the task of 1.8 and none, the entry with 1.8
    // comes first.
    if (a.cli != b.cli)
        return a.cli < b.cli;
    if (a.cliWithout.has_value() != b.cliWithout.has_value())
        return a.cliWithout.has_value();
    if (a.cliWithout && *a.cliWithout != *b.cliWithout)
        return *a.cliWithout < *b.cliWithout;
    return a.position < b.position;
}

}  // namespace

std::optional<JobGuide> JobGuideFor(const std::vector<CTask>& tasks)
{
    const std::optional<JobCalculation> base = CalculateAsJob(tasks);
    if (!base)
        return std::nullopt;
    JobGuide guide;
    guide.cli = base->cli;
    guide.cliText = base->cliText;
    guide.cliOutside = artefact(RiskOf(*base, tasks));
    guide.tableFailed = base->tableFailed;

    // The task guides read the table through their own memo; a failure
    // there is told by tableFailed, never by a message.
    RecordingMessageSink quiet;
    // Stays in force for the rest of the function, so it covers the guides and all recalculations
    // below.
    ScopedMessageSink scope(&quiet);
    for (size_t i = 0; i < tasks.size(); ++i) {
        const CTask& task = tasks[i];
        JobGuideEntry entry;
        entry.task = task.Name();
        entry.position = static_cast<int>(i) + 1;
        entry.share = shareOf(base->working, task.Name());
        // The entry starts from the unchanged CLI, so a task without a usable proposal ranks as
        // one that brings no fall.
        entry.cli = base->cli;
        entry.cliText = base->cliText;
        entry.cliOutside = guide.cliOutside;

        std::vector<CTask> changed = tasks;
        try {
            const RedesignGuide own = GuideFor(task);
            guide.tableFailed = guide.tableFailed || own.tableFailed;
            entry.overOne = !own.withinLimits();
            std::vector<std::vector<GuideChange>> proposals;
            for (const GuideLine& line : own.lines) {
                std::vector<GuideChange> changes = ChangesOf(own, line);
                // A guide line that yields no changes is no proposal and is not tried.
                if (!changes.empty())
                    proposals.push_back(std::move(changes));
            }
            if (own.combined && own.combined->found)
                proposals.push_back(own.combined->changes);

            double bestCost = 0;
            for (const std::vector<GuideChange>& changes : proposals) {
                // Slot i is rebuilt from the original task each time, so proposals do not add up
                // on one another.
                changed[i] = WithChanges(task, changes);
                const std::optional<JobCalculation> with = CalculateAsJob(changed);
                if (!with)
                    continue;
                const double cost = relativeChange(task, changes);
                // The first proposal that can be calculated is taken even if it does not lower the
                // CLI, which is why later code also compares with guide.cli. After that, a
                // proposal must win: at an equal 2.6109, one change beats two, and with equal
                // counts the smaller cost wins.
                const bool better = entry.changes.empty() || with->cli < entry.cli
                                    || (with->cli == entry.cli
                                        && (changes.size() < entry.changes.size()
                                            || (changes.size() == entry.changes.size() && cost < bestCost)));
                if (!better)
                    continue;
                entry.changes = changes;
                entry.cli = with->cli;
                entry.cliText = with->cliText;
                entry.cliOutside = artefact(RiskOf(*with, changed));
                bestCost = cost;
                guide.tableFailed = guide.tableFailed || with->tableFailed;
            }
        } catch (const BrennockError&) {
            // The calculation fails on the task's own figures: it has no guide.
        }

        // Slot i may still hold the last proposal tried, so the list is copied afresh before the
        // task is removed.
        changed = tasks;
        changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(i));
        if (const std::optional<JobCalculation> without = CalculateAsJob(changed)) {
            entry.cliWithout = without->cli;
            entry.cliWithoutText = without->cliText;
            entry.cliWithoutOutside = artefact(RiskOf(*without, changed));
        }
        guide.entries.push_back(std::move(entry));
    }

    // From here an entry's index is its rank; its place in the job remains in position.
    std::stable_sort(guide.entries.begin(), guide.entries.end(), rankedBefore);
    for (size_t i = 0; i < guide.entries.size(); ++i) {
        JobGuideEntry& entry = guide.entries[i];
        // Only the top entry can open with "Change first", and only if its change really lowers
        // the CLI.
        entry.sentence = sentence(entry, guide, i == 0 && !entry.changes.empty() && entry.cli < guide.cli);
    }

    const Currency one = Currency::fromInteger(1);
    if (guide.entries.empty()) {
        guide.summary = QStringLiteral("The job has no tasks.");
    } else if (const JobGuideEntry& first = guide.entries.front(); !first.changes.empty() && first.cli < guide.cli) {
        // The entries are sorted by CLI, so if the first one does not fall below guide.cli, none
        // does.
        guide.summary = first.sentence;
    } else if (guide.cli <= one) {
        guide.summary = QStringLiteral("The CLI is 1.0 or below: nothing needs to change.");
    } else {
        // An entry without a cliWithout compares as larger than one that has it: of 3.1, none and
        // 2.4, the one with 2.4 is found. If no entry has a value, the first is returned and the
        // check below drops the sentence.
        const auto fallsMost = std::min_element(
            guide.entries.begin(), guide.entries.end(), [](const JobGuideEntry& a, const JobGuideEntry& b) {
                return a.cliWithout.has_value() && (!b.cliWithout || *a.cliWithout < *b.cliWithout);
            });
        guide.summary = QStringLiteral("No change in the tasks' guides lowers the CLI.");
        if (fallsMost->cliWithout && *fallsMost->cliWithout < guide.cli)
            guide.summary += QStringLiteral(" It falls most without %1: to %2.")
                                 .arg(fallsMost->task,
                                      named(fallsMost->cliWithoutText, fallsMost->cliWithoutOutside));
    }
    return guide;
}
