/*
 * Turns one task's risk figures into output values: its two bands as extra columns and its
 * redesign guide as a JSON array. TaskBandKeys and TaskBandValues are paired by position, so their
 * order must change together. Nothing is caught here; RunCalc catches a BrennockError, names the
 * task and goes on to the next row.
 */
#include "risk_output.h"

#include "guide_output.h"
#include "redesign_guide.h"
#include "risk_band.h"
#include "task.h"

QStringList TaskBandKeys()
{
    return {QStringLiteral("STLIBand"), QStringLiteral("FILIBand")};
}

QStringList TaskBandValues(const CTask& task, bool json)
{
    const RiskBand stli = RiskBand::forSTLI(task);
    const RiskBand fili = RiskBand::forFILI(task);
    if (json)
        return {stli.key(), fili.key()};
    return {stli.name(), fili.name()};
}

OrderedJson TaskGuideJson(const CTask& task)
{
    OrderedJson lines = OrderedJson::array();
    const RedesignGuide guide = GuideFor(task);
    for (const GuideLine& line : guide.lines) {
        OrderedJson item = OrderedJson::object();
        item.add(QStringLiteral("Factor"), line.key)
            .add(QStringLiteral("Status"), GuideStatusKey(line.status))
            .add(QStringLiteral("Unit"), line.unit)
            .add(QStringLiteral("Now"), line.now)
            .add(QStringLiteral("Needed"), line.needed);
        // Only where a lower maximum must bring the average down with it.
        if (!line.neededAverage.isEmpty())
            item.add(QStringLiteral("NeededAvgWgt"), line.neededAverage);
        // Added after the optional member, because OrderedJson writes members in the order they
        // were added.
        item.add(QStringLiteral("STLI"), line.stli.toText())
            .add(QStringLiteral("FILI"), line.fili.toText())
            .add(QStringLiteral("Sentence"), line.sentence);
        lines.append(std::move(item));
    }
    if (guide.combined)
        lines.append(CombinedGuideJson(*guide.combined));
    return lines;
}
