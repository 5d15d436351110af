#include "job_change_watcher.h"

#include "stored_query.h"

#include <QApplication>

JobChangeWatcher::JobChangeWatcher(std::function<std::shared_ptr<Connection>()> database,
                                   QObject* parent)
    : QObject(parent), m_database(std::move(database))
{
    m_timer.setInterval(LookEveryMs);
    connect(&m_timer, &QTimer::timeout, this, &JobChangeWatcher::look);
    m_timer.start();
}

std::shared_ptr<Connection> JobChangeWatcher::watch()
{
    const std::shared_ptr<Connection> database = m_database ? m_database() : nullptr;
    if (database && m_watched.lock() != database) {
        m_watched = database;
        m_listening = database->watchJobChanges();
    }
    return database;
}

void JobChangeWatcher::look()
{
    // A modal dialog (a question, the progress of a slow query) runs the
    // event loop in the middle of a command: the list is not read under it.
    if (QApplication::activeModalWidget())
        return;
    const bool known = m_database && m_watched.lock() == m_database();
    const std::shared_ptr<Connection> database = watch();
    if (!database || !m_listening)
        return;
    // A change made between the reading of the list and the start of
    // listening would go unheard.
    if (!known || database->jobsChangedElsewhere())
        emit jobsChanged();
}
