#pragma once

#include "stored_query.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QProgressDialog;

// Shows a stored query that takes more than half a second, the reading of its
// records included: a modal dialog naming the query, with a bar that runs up
// to the time limit of the query's own work and a Cancel button that stops
// it. Any other wait on the database server that takes as long (connecting,
// a commit, a link gone quiet) is shown in the same dialog, saying what is
// waited for, with a bar up to the moment the wait is given up. The
// program's main() installs one for the whole run (SetQueryProgress); window
// tests install their own.
class QueryProgressDialog : public QueryProgress {
public:
    explicit QueryProgressDialog(QWidget* parent = nullptr);
    ~QueryProgressDialog() override;

    void setParentWidget(QWidget* parent) { m_parent = parent; }

    bool queryRunning(const QString& queryName, int countedMs, int limitMs) override;
    bool waiting(const QString& what, int waitedMs, int limitMs) override;
    void queryEnded() override;

    // The dialog while a slow query runs; null otherwise. For tests.
    QProgressDialog* dialog() const { return m_dialog.get(); }

private:
    bool show(const QString& text, int value, int limitMs);

    QPointer<QWidget> m_parent;
    std::unique_ptr<QProgressDialog> m_dialog;
};
