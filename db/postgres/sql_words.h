#pragma once

#include <QByteArray>
#include <QList>

// What a stored query's SQL does, told from its key words: Read for a query
// that only reads (SELECT, VALUES, TABLE, or WITH without a data-changing
// part), Write for one that inserts, updates or deletes rows, Other for
// everything a stored query may not do (DDL, transactions, session settings,
// COPY, ...). The server's rights are what keeps a user from harm; this keeps
// a catalogue from doing what the program does not expect of it.
enum class SqlStatementKind { Read, Write, Other };
SqlStatementKind ClassifySqlStatement(const QByteArray& sql);

// The key words and names of SQL text, upper-cased, in order: string
// literals, quoted names, dollar-quoted bodies and comments left out.
QList<QByteArray> SqlWords(const QByteArray& sql);
