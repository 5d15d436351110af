#pragma once

#include "currency.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class Connection;

// The CLI stored with a job is what Calculate Job gave when it was saved. It
// is recomputed here from the job's stored tasks, as the window computes it
// when the job is opened whole, to find the jobs whose stored CLI no longer
// agrees (edited by hand, saved from a job whose tasks changed afterwards,
// computed with another frequency table).

// Kept small: a team database whose CLIs were all computed with another
// table differs in every one of its hundred thousand jobs.
struct CliDifference {
    int32_t id = 0;
    QString title;
    std::optional<Currency> stored;  // none when no CLI is stored
    Currency computed;               // what Calculate Job gives now

    QString job() const;          // job 7 "Packing"
    QString storedText() const;   // the stored CLI's text; empty when none is stored
};

struct CliRecomputation {
    std::vector<CliDifference> differences;
    // Jobs whose CLI could not be recomputed, and why; a frequency table that
    // cannot be read ends the recomputation with one line.
    QStringList failures;
    // The frequency table could not be read: no CLI was compared.
    bool tableUnreadable = false;
};

// Compares the stored CLI of each job it is handed with the one its tasks
// give, a job at a time, so that a walk of the stored jobs made for other
// checks too (CheckJobDatabase) does it on its way.
struct StoredJob;
class StoredCliCheck {
public:
    void check(const StoredJob& stored);
    const CliRecomputation& result() const { return m_result; }

private:
    CliRecomputation m_result;
};

// Walks every stored job that can be read (a damaged one is left to the
// other checks) and compares. Throws BrennockError when a query itself fails.
CliRecomputation RecomputeStoredClis(Connection& db);
