/*
 * Keeps two parallel lists of task field names, tied together by position: index 7 is Freq in one
 * and Frequency in the other, so an entry added, removed or moved in one needs the same change in
 * the other.
 */
#include "task_fields.h"

const QStringList& TaskFieldNames()
{
    // Built on the first call and shared by later ones, so callers may hold the reference.
    static const QStringList names = {
        QStringLiteral("Taskname"),    QStringLiteral("AngleDest"), QStringLiteral("AngleOrigin"),
        QStringLiteral("AvgWgt"),      QStringLiteral("Coupling"),  QStringLiteral("DestControl"),
        QStringLiteral("Duration"),    QStringLiteral("Freq"),      QStringLiteral("HorizDest"),
        QStringLiteral("HorizOrigin"), QStringLiteral("LC"),        QStringLiteral("MaxWgt"),
        QStringLiteral("VertDest"),    QStringLiteral("VertOrigin")};
    return names;
}

const QStringList& TaskParameterNames()
{
    static const QStringList names = {
        QStringLiteral("Taskname"),      QStringLiteral("AngleDest"), QStringLiteral("AngleOrigin"),
        QStringLiteral("AvgWgt"),        QStringLiteral("Coupling"),  QStringLiteral("DestControl"),
        QStringLiteral("Duration"),      QStringLiteral("Frequency"), QStringLiteral("HorizonDest"),
        QStringLiteral("HorizonOrigin"), QStringLiteral("LC"),        QStringLiteral("MaxWgt"),
        QStringLiteral("VertDest"),      QStringLiteral("VertOrigin")};
    return names;
}
