#pragma once

#include "job_database_name.h"

#include <QString>

// Job databases on a PostgreSQL server are named by a libpq connection URI,
// postgresql://[user[:password]@][host][:port][/database][?option=value...];
// every other name is a file path.

bool IsServerName(const QString& name);

// The URI without the password (of the user part or a password=... option):
// what the program shows, writes to a message and remembers. It is put
// together from what libpq reads in the URI (user, hosts, ports, database,
// options such as sslmode), never copied from the text: one that cannot be
// read is shown as "postgresql://(an address that could not be read)".
QString ServerNameWithoutPassword(const QString& uri);

// Why a postgresql:// URI cannot be read, in words that never quote it (it
// may hold a password), with how to write it; empty when it can be. Beyond
// what libpq refuses, an @ past the user name and a port that is not a
// number are refused: each is a password character written as it is, which
// would move part of the password into another part of the address.
QString ServerUriProblem(const QString& uri);


// A URI from the fields of the team database dialog; an empty field is left
// out, so that libpq takes it from its environment variables or defaults.
// `options` are libpq's other settings as key=value pairs joined by & (as
// after the ? of a URI, but written plainly: sslrootcert=/home/ann/team
// ca.crt), each written into the URI as libpq reads it; a password among
// them is left out, as the dialog never takes one.
QString MakeServerUri(const QString& host, const QString& port, const QString& database,
                      const QString& user, const QString& options = QString());

// The fields of a URI, as the team database dialog shows them (empty when
// the URI leaves them to libpq's defaults): every option libpq reads in it
// but the password, the others in `options` as MakeServerUri takes them.
struct ServerFields {
    QString host, port, database, user;
    QString options;
};
ServerFields SplitServerUri(const QString& uri);

// Overwrites in the program's own argument memory (what ps and
// /proc/PID/cmdline show to every user of the machine) the password of each
// postgresql:// URI among the arguments, as database clients do; gives
// whether there was one. Call it once the arguments have been read.
bool HidePasswordsInArguments(int argc, char** argv);

// The warning for a password given on the command line.
QString PasswordOnCommandLineWarning();
