#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class Connection;

// Listens for jobs saved or deleted by colleagues on the job database in
// use (a team database announces them; a file cannot) and says so with
// jobsChanged(). It looks twice a second, without waiting on the server,
// and never while the program is busy: while a command runs on the
// connection, or a dialog or message box is open, what arrived waits for
// the next look. The job database in use is asked for at every look, so
// that opening another one needs no word to it; the first look at one says
// jobsChanged() once, for what changed before it began to listen.
class JobChangeWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int LookEveryMs = 500;

    explicit JobChangeWatcher(std::function<std::shared_ptr<Connection>()> database,
                              QObject* parent = nullptr);

    // One look now (the timer's work; for tests).
    void look();
    // Starts listening on the job database in use, when it is not the one
    // listened to already; says nothing. For a command that reads the list
    // itself right after opening a job database. Gives the database.
    std::shared_ptr<Connection> watch();

signals:
    void jobsChanged();

private:
    std::function<std::shared_ptr<Connection>()> m_database;
    std::weak_ptr<Connection> m_watched;
    bool m_listening = false;
    QTimer m_timer;
};
