/*
 * Builds a CTask from plain literals by passing them through its setters, so a test can write a
 * worksheet row as one braced list.
 */
#pragma once

#include "currency.h"
#include "task.h"

#include <QString>

#include <cstdint>

// A task from its fourteen entries, in the order of the worksheet's entry row.
struct TaskEntries {
    const char* name;
    // The average comes before the maximum here, while the CSV header in test_cli.cpp has MaxWgt
    // first; a swapped pair still compiles.
    float avg, max;
    int16_t hOrigin, vOrigin, hDest, vDest, aOrigin, aDest;
    const char* frequency;
    float duration;
    const char* coupling;
    bool destControl;
    int16_t lc = 51;
};

inline CTask MakeTask(const TaskEntries& e)
{
    CTask t;
    t.setName(QString::fromUtf8(e.name));
    t.setLC(e.lc);
    t.setAvgWgt(e.avg);
    t.setMaxWgt(e.max);
    t.setHorizonOrigin(e.hOrigin);
    t.setVertOrigin(e.vOrigin);
    t.setHorizonDest(e.hDest);
    t.setVertDest(e.vDest);
    t.setAngleOrigin(e.aOrigin);
    t.setAngleDest(e.aDest);
    t.setFrequency(Currency::fromText(QString::fromLatin1(e.frequency)));
    t.setDuration(e.duration);
    t.setCoupling(QString::fromLatin1(e.coupling));
    t.setDestControl(e.destControl);
    return t;
}
