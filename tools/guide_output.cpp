/*
 * Turns finished guide results into output, as ordered JSON for programs and as a text table for
 * people. Nothing is calculated here except the share's percentage; the other figures and
 * sentences come ready in the structs. Both JSON builders write their proposed changes through
 * changesJson(), so a change has the same two keys in either.
 */
#include "guide_output.h"

#include "combined_change.h"
#include "job_guide.h"
#include "redesign_guide.h"

#include <cmath>

namespace {

OrderedJson changesJson(const std::vector<GuideChange>& changes)
{
    // Without changes this stays an empty array, so the "Changes" key is present either way.
    OrderedJson list = OrderedJson::array();
    for (const GuideChange& c : changes) {
        OrderedJson item = OrderedJson::object();
        item.add(QStringLiteral("Factor"), c.key).add(QStringLiteral("Needed"), c.needed);
        list.append(std::move(item));
    }
    return list;
}

// The share as a part of the CLI, in whole percent; empty for a CLI of 0.
QString percentOf(Currency share, Currency cli)
{
    // Dividing by a CLI of 0 would give lround() no number to round. Otherwise a share of 1.2 in a
    // CLI of 1.8 gives 66.67, written " (67%)"; the leading space lets the caller append it
    // directly.
    if (cli.isZero())
        return QString();
    return QStringLiteral(" (%1%)").arg(std::lround(100.0 * share.toDouble() / cli.toDouble()));
}

}  // namespace

OrderedJson CombinedGuideJson(const CombinedChange& combined)
{
    OrderedJson item = OrderedJson::object();
    item.add(QStringLiteral("Status"), combined.found ? QStringLiteral("Combined") : QStringLiteral("NotReachable"))
        .add(QStringLiteral("Changes"), changesJson(combined.changes))
        .add(QStringLiteral("STLI"), combined.stli.toText())
        .add(QStringLiteral("FILI"), combined.fili.toText())
        .add(QStringLiteral("Sentence"), combined.sentence);
    return item;
}

OrderedJson JobGuideJson(const JobGuide& guide)
{
    OrderedJson list = OrderedJson::array();
    for (const JobGuideEntry& e : guide.entries) {
        OrderedJson item = OrderedJson::object();
        item.add(QStringLiteral("Task"), e.task)
            .add(QStringLiteral("Share"), e.share.toText())
            .add(QStringLiteral("Changes"), changesJson(e.changes))
            .add(QStringLiteral("CLI"), e.cliText)
            .add(QStringLiteral("CLIWithout"), e.cliWithoutText)
            .add(QStringLiteral("Sentence"), e.sentence);
        list.append(std::move(item));
    }
    return list;
}

QByteArray JobGuideText(const JobGuide& guide)
{
    // With no entries the summary follows the heading on the same line and no table is drawn.
    if (guide.entries.empty())
        return "Which task first: " + PlainText(guide.summary).toUtf8() + '\n';
    // One flag per column, true for the three that hold figures; a new column needs its flag and a
    // cell in addRow() below.
    TextTable table({QStringLiteral("TASK"), QStringLiteral("SHARE OF THE CLI"), QStringLiteral("CHANGE"),
                     QStringLiteral("CLI WITH IT"), QStringLiteral("CLI WITHOUT THE TASK")},
                    {false, true, false, true, true});
    for (const JobGuideEntry& e : guide.entries) {
        table.addRow({PlainText(e.task), e.share.toText() + percentOf(e.share, guide.cli),
                      e.changes.empty() ? QStringLiteral("none") : ChangesText(e.changes), e.cliText,
                      e.cliWithoutText});
    }
    QByteArray text = "Which task first:\n" + table.toText();
    text += '\n' + PlainText(guide.summary).toUtf8() + '\n';
    if (guide.tableFailed)
        text += "The frequency table could not be read: its multipliers were taken as 0.\n";
    return text;
}
