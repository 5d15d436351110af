#pragma once

#include <QString>
#include <QStringList>

class Connection;
class PasswordSource;

// Job databases made by an earlier version of the program lack the stored
// queries added to the catalogue since. They open and work as they are (the
// program does without such a query); upgrading one adds those queries to
// its catalogue, as the program writes them, and changes nothing else.

// The stored queries of the program's catalogue for this engine that the
// database does not hold, in catalogue order.
QStringList MissingStoredQueries(Connection& connection);

// Adds the missing stored queries to the job database that `name` names (a
// file or a server's URI), in one transaction, and gives their names; empty,
// with nothing written at all, when it lacks none. Throws BrennockError,
// having changed nothing, for anything that is not a job database, one that
// is kept read-only (made by a newer version, or not writable), one that
// holds triggers, or a failed write.
QStringList UpgradeJobDatabase(const QString& name, PasswordSource* passwords = nullptr);
