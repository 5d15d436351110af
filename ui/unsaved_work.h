#pragma once

#include <QObject>
#include <QString>

class JobHeaderPane;
class frmMain;

// The window's title: the job title and the job database's file name before
// the program's own caption, with Qt's [*] marker that the window shows while
// the job has unsaved changes. An empty job title reads "Untitled job"; with
// no database open its name is left out.
QString MainWindowTitle(const QString& databaseFileName, const QString& jobTitle);

// Whether the current job has changes that were never saved: a task added to
// it or taken out of it, or a header box edited, since it was last saved,
// opened or started. The commands that save, open or start a job say so with
// MarkClean once they are done (their own filling of the boxes counts for
// nothing). The window's title follows: the job title as typed, the database,
// and the [*] marker (QWidget::setWindowModified).
class UnsavedWork : public QObject {
    Q_OBJECT
public:
    UnsavedWork(frmMain& window, JobHeaderPane& header);

    bool HasChanges() const { return m_changed; }
    void MarkChanged();
    void MarkClean();

    // Sets the title again, after the database in use changed.
    void UpdateTitle();

private:
    frmMain& w;
    JobHeaderPane& m_header;
    bool m_changed = false;
};
