#pragma once

#include <QString>

// A job database is named by a file's path or by the address of a database
// on a server (engine_metadata.h); these ask the engine that claims the name.

// Whether the name is a file's path on this machine.
bool IsJobDatabaseFile(const QString& name);
// The job database as the program names it to the user: a file by its path
// as given, a server's by its address without any password.
QString JobDatabaseDisplayName(const QString& name);
// The job database in a few words, as the window's title shows it: a file by
// its name, a server's by its database and host ("jobs on db.example.org").
QString JobDatabaseShortName(const QString& name);
