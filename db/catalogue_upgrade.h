#pragma once

#include "layout_steps.h"

#include <QString>
#include <QStringList>

class Connection;
class PasswordSource;

// Job databases made by an earlier version of the program are of an earlier
// layout (layout_steps.h), or lack stored queries that were added to the
// catalogue of their layout since. They open and work as they are (the
// program does without such a query, and writes into a database only what
// its layout holds). Upgrading one takes it through every step above its
// layout and adds the stored queries it lacks, as the program writes them,
// in one transaction; nothing else is changed.

// What an upgrade does, or would do, to a job database.
struct JobDatabaseUpgrade {
    int fromLayout = 0;  // the layout it has (0: made before layouts were numbered)
    int toLayout = 0;    // the layout it is brought to
    // Stored queries of the new layout's catalogue that it lacks: added.
    QStringList addedQueries;
    // Stored queries that a step replaces and that hold exactly the text the
    // program wrote for the database's layout: replaced by the new text.
    QStringList replacedQueries;
    // Stored queries that a step replaces but that someone changed: left as
    // they are, and named, since their text is not the program's to replace.
    QStringList keptQueries;

    bool stepsUp() const { return toLayout > fromLayout; }
    bool changesNothing() const
    {
        return !stepsUp() && addedQueries.isEmpty() && replacedQueries.isEmpty();
    }
};

// The stored queries of the program's catalogue for this engine and the
// database's layout that the database does not hold, in catalogue order.
QStringList MissingStoredQueries(Connection& connection);

// What UpgradeJobDatabase would do to the open database; reads only.
JobDatabaseUpgrade PlannedUpgrade(Connection& connection);

// Upgrades the job database that `name` names (a file or a server's URI), in
// one transaction, and says what it did; with changesNothing(), nothing was
// written at all. Throws BrennockError, having changed nothing, for anything
// that is not a job database, one that is kept read-only (made by a newer
// version, or not writable), one that holds triggers, one whose tables the
// user may not change (a server's analyst: only its owner may), or a failed
// write.
JobDatabaseUpgrade UpgradeJobDatabase(const QString& name, PasswordSource* passwords = nullptr);
// The same on a connection open for writing (the window's own), which takes
// the new layout at once. Throws from `source`.
JobDatabaseUpgrade UpgradeJobDatabase(Connection& connection, const QString& source);

// Why the database on `connection` cannot be upgraded by this user, in words
// a user can follow; empty when it can. Reads only.
QString UpgradeRefusal(Connection& connection);

// What brings the database on `connection` to the newest layout, as a
// sentence for a message: "The command brennock-cli db upgrade "jobs.bjd"
// brings it to layout 2." (on a server: run by its administrator, as the role
// that owns its tables).
QString UpgradeAdvice(const Connection& connection);
