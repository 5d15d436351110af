/*
 * Joins the descriptions of the layout steps a database still lacks.
 */
#include "layout_steps.h"

#include <QStringList>

QString LayoutAdditions(int layout)
{
    QStringList adds;
    // Layout 3 yields steps 4 and 5; layout 0 counts as 1.
    for (const LayoutStep& step : LayoutSteps)
        if (step.layout > EffectiveLayout(layout))
            adds << QString::fromUtf8(step.adds);
    return adds.join(QStringLiteral("; "));
}
