#include "program_title.h"
#include "query_progress_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>

QueryProgressDialog::QueryProgressDialog(QWidget* parent) : m_parent(parent) {}

QueryProgressDialog::~QueryProgressDialog() = default;

bool QueryProgressDialog::queryRunning(const QString& queryName, int countedMs, int limitMs)
{
    return show(QStringLiteral("Reading the job database (stored query %1)...\n"
                               "The query is stopped after %2 seconds of its own work; Cancel "
                               "stops the reading now.")
                    .arg(queryName)
                    .arg(limitMs / 1000.0),
                countedMs, limitMs);
}

bool QueryProgressDialog::waiting(const QString& what, int waitedMs, int limitMs)
{
    return show(QStringLiteral("%1\nThe wait is given up after %2 seconds; Cancel stops it now. "
                               "The job in the window is kept either way.")
                    .arg(what)
                    .arg(limitMs / 1000.0),
                waitedMs, limitMs);
}

bool QueryProgressDialog::show(const QString& text, int value, int limitMs)
{
    if (!m_dialog) {
        QWidget* parent = m_parent ? m_parent.data() : QApplication::activeWindow();
        m_dialog = std::make_unique<QProgressDialog>(parent);
        m_dialog->setObjectName(QStringLiteral("dlgQueryProgress"));
        m_dialog->setWindowTitle(ProgramTitle());
        // Modal for the whole program: while the query runs nothing else may
        // reach the job database.
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->setCancelButtonText(QStringLiteral("Cancel"));
        // The query's name comes from the job database, the server's from
        // what the user typed: shown as text.
        auto* label = new QLabel(m_dialog.get());
        label->setTextFormat(Qt::PlainText);
        m_dialog->setLabel(label);
        // The bar runs up to the time limit of the query's own work, or to
        // the moment a wait is given up; a percentage of it would read as
        // the share of the work done.
        auto* bar = new QProgressBar(m_dialog.get());
        bar->setTextVisible(false);
        m_dialog->setBar(bar);
    }
    if (m_dialog->labelText() != text)
        m_dialog->setLabelText(text);
    if (m_dialog->maximum() != limitMs)
        m_dialog->setRange(0, limitMs);
    m_dialog->show();
    m_dialog->setValue(qMin(value, limitMs));
    // Paints the dialog and takes the click on Cancel.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !m_dialog->wasCanceled();
}

void QueryProgressDialog::queryEnded()
{
    m_dialog.reset();
}
