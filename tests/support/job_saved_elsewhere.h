#pragma once

// A job record saved into a job database by another program: a connection
// of its own, the save query in a transaction, as a colleague's save begins.

#include "job_identity.h"
#include "ole_date.h"
#include "stored_query.h"

#include <QDate>
#include <QString>

inline void SaveJobRecord(Connection& connection, const QString& title)
{
    Connection::Transaction transaction(connection);
    QueryDef save = connection.QueryDefs(QStringLiteral("qrySaveJob"));
    save.setText(QStringLiteral("JobTitle"), title);
    save.setText(QStringLiteral("JobDescription"), QString());
    save.setText(QStringLiteral("Analyst"), QStringLiteral("Ben"));
    save.setDate(QStringLiteral("AnalysisDate"), DateToOle(QDate(2026, 12, 15)));
    save.setText(QStringLiteral("Department"), QStringLiteral("Dock"));
    save.setCurrency(QStringLiteral("CLI"), Currency::fromCount(12345));
    if (save.takesParameter(QStringLiteral("JobUUID")))
        save.setText(QStringLiteral("JobUUID"), NewJobIdentity());
    save.Execute();
    transaction.Commit();
}

inline void SaveJobRecordElsewhere(const QString& database, const QString& title)
{
    auto other = Connection::open(database);
    SaveJobRecord(*other, title);
}
