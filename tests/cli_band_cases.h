#pragma once

// The jobs whose CLI band every view of a CLI must agree on: the CLI box,
// the All Jobs tree, the report and brennock-cli job. Each is a task file's
// rows (the columns of TaskCsvHeader), so that the companion reads them as a
// file and the other tests as tasks; each gives the band key it must get and
// words its reason must hold (none for a CLI that is a measure).

#include "currency.h"
#include "task.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace cli_band {

inline const QByteArray TaskCsvHeader =
    "Taskname,LC,MaxWgt,AvgWgt,HorizOrigin,HorizDest,VertOrigin,VertDest,AngleOrigin,AngleDest,"
    "Freq,Duration,Coupling,DestControl\n";

struct Case {
    const char* what;
    QByteArray rows;      // task file rows, no quotes, no header
    const char* cli;      // what Calculate Job gives, unchanged by the band
    const char* bandKey;  // RiskBand::key()
    const char* reason;   // words the reason holds; "" for none
};

inline const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"a sound job",
         "Belt to cart,51,33,28,12,18,32,52,0,45,1.5,1.5,Good,-1\n"
         "Pallet to belt,51,33,28,16,12,44,32,0,30,2,1.5,Fair,0\n",
         "2.0452", "Increased", ""},
        // 8 hours, then 1 hour: the second share is taken in another column.
        {"a share below zero from durations",
         "Long shift,51,45,40,10,10,30,30,0,0,1,8,Good,0\n"
         "Short spell,51,45,40,10,10,30,30,0,0,4,1,Fair,0\n",
         "0.9723", "OutsideRange",
         "The tasks \"Long shift\" (8 hours) and \"Short spell\" (1 hour) lie in different duration "
         "bands of the frequency table, so the share of \"Short spell\" is below zero. The "
         "composite index takes one work duration for the whole job: give every task the job's "
         "duration."},
        // Below 30 in the table ends at 12 lifts/min, from 30 in up at 15: a
        // low task between high ones gives a CumFM of 0 and then a share far
        // below zero, and a CLI that reads like a measure.
        {"a share below zero from vertical bands",
         "High and fast,51,45,40,10,10,40,30,0,0,12,1,Good,0\n"
         "Low and slow,51,20,18,10,10,20,30,0,0,0.5,1,Good,0\n"
         "High and slow,51,20,12,10,10,40,30,0,0,0.5,1,Good,0\n",
         "2.3928", "OutsideRange",
         "The tasks' frequencies add up to 12.5 lifts/min, beyond the frequency table for this "
         "duration"},
        {"the end of the table",
         "First,51,30,25,10,10,40,30,0,0,10,1,Good,0\n"
         "Second,51,20,15,10,10,40,30,0,0,10,1,Good,0\n",
         "4240.2354", "OutsideRange",
         "The tasks' frequencies add up to 20 lifts/min, beyond the frequency table for this "
         "duration: the composite index is not defined. For 1 hour of lifting with the hands at "
         "30 in or higher at the origin, the table goes up to 15 lifts/min"},
        {"a zero limit",
         "Reach,51,30,20,10,10,30,30,0,0,2,1,Good,0\n"
         "Too far,51,20,15,26,10,30,30,0,0,1,1,Good,0\n",
         "150000000.0427", "OutsideRange",
         "The task \"Too far\" has a weight limit of 0 (its HMO is 0)"},
    };
    return cases;
}

// The rows as tasks, in file order.
inline std::vector<CTask> Tasks(const Case& c)
{
    std::vector<CTask> tasks;
    for (const QByteArray& line : c.rows.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> f = line.split(',');
        CTask t;
        t.setName(QString::fromUtf8(f[0]));
        t.setLC(static_cast<int16_t>(f[1].toInt()));
        t.setMaxWgt(f[2].toFloat());
        t.setAvgWgt(f[3].toFloat());
        t.setHorizonOrigin(static_cast<int16_t>(f[4].toInt()));
        t.setHorizonDest(static_cast<int16_t>(f[5].toInt()));
        t.setVertOrigin(static_cast<int16_t>(f[6].toInt()));
        t.setVertDest(static_cast<int16_t>(f[7].toInt()));
        t.setAngleOrigin(static_cast<int16_t>(f[8].toInt()));
        t.setAngleDest(static_cast<int16_t>(f[9].toInt()));
        t.setFrequency(Currency::fromText(QString::fromLatin1(f[10])));
        t.setDuration(f[11].toFloat());
        t.setCoupling(QString::fromLatin1(f[12]));
        t.setDestControl(f[13] == "-1");
        tasks.push_back(t);
    }
    return tasks;
}

}  // namespace cli_band
