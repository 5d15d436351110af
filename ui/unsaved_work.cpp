/*
 * Keeps one flag for unsaved changes and shows it in the window's title. Edits in the header boxes
 * and jobTasksChanged lead to MarkChanged, while MarkClean is called from outside; both end in
 * UpdateTitle. Text set by code raises the same signals as typing, so MarkClean has to follow any
 * filling of the boxes.
 */
#include "unsaved_work.h"

#include "job_database_name.h"
#include "program_title.h"

#include "database.h"
#include "job_header_pane.h"
#include "main_window.h"

#include <QLineEdit>
#include <QPlainTextEdit>

QString MainWindowTitle(const QString& databaseFileName, const QString& jobTitle)
{
    QString job = jobTitle.simplified();
    if (job.isEmpty())
        job = QStringLiteral("Untitled job");
    // Qt reads "[*]" in a title as the marker; a title typed with it shows it
    // as typed.
    job.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    // Added after the doubling above, which would otherwise turn the marker itself into plain
    // text.
    QString title = job + QStringLiteral("[*] - ");
    if (!databaseFileName.isEmpty())
        title += databaseFileName + QStringLiteral(" - ");
    return title + QStringLiteral("Brennock II - - NIOSH Lifting Equation for Multitask Jobs");
}

UnsavedWork::UnsavedWork(frmMain& window, JobHeaderPane& header)
    : QObject(&window), w(window), m_header(header)
{
    setObjectName(QStringLiteral("unsavedWork"));
    for (int i = 0; i < JobHeaderPane::FieldCount; ++i) {
        QWidget* box = header.txtInfoBox(i);
        if (auto* line = qobject_cast<QLineEdit*>(box))
            connect(line, &QLineEdit::textChanged, this, &UnsavedWork::MarkChanged);
        else if (auto* text = qobject_cast<QPlainTextEdit*>(box))
            connect(text, &QPlainTextEdit::textChanged, this, &UnsavedWork::MarkChanged);
    }
    connect(&window, &frmMain::jobTasksChanged, this, &UnsavedWork::MarkChanged);
    UpdateTitle();
}

void UnsavedWork::MarkChanged()
{
    m_changed = true;
    UpdateTitle();
}

void UnsavedWork::MarkClean()
{
    m_changed = false;
    UpdateTitle();
}

void UnsavedWork::UpdateTitle()
{
    QString database;
    // The name is left empty unless there is a session with an open database.
    if (const CDatabase* session = w.database(); session && session->db())
        database = JobDatabaseShortName(session->dbName());
    const QString title = MainWindowTitle(database, m_header.txtInfo(JobHeaderPane::JobTitle));
    if (w.windowTitle() != title)
        w.setWindowTitle(title);
    // Set after the title, as Qt expects the [*] to be there already.
    w.setWindowModified(m_changed);
}
