#pragma once

#include <QString>

// Job databases on a PostgreSQL server are named by a libpq connection URI,
// postgresql://[user[:password]@][host][:port][/database][?option=value...];
// every other name is a file path.

bool IsServerName(const QString& name);

// The URI as the user wrote it, without the password (of the user part or a
// password=... option): what the program shows, writes to a message and
// remembers. Everything else, sslmode included, stays as written.
QString ServerNameWithoutPassword(const QString& uri);

// A job database as the program names it to the user: a file by its path as
// given, a server by its URI without the password.
QString JobDatabaseDisplayName(const QString& name);

// A URI from the fields of the team database dialog; an empty field is left
// out, so that libpq takes it from its environment variables or defaults.
QString MakeServerUri(const QString& host, const QString& port, const QString& database,
                      const QString& user);

// The fields of a URI, as the team database dialog shows them (empty when
// the URI leaves them to libpq's defaults).
struct ServerFields {
    QString host, port, database, user;
};
ServerFields SplitServerUri(const QString& uri);
