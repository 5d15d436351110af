#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;

// The save dialog of a file the program writes out for the user (the job
// report as PDF, the jobs as a workbook): a name typed without an extension
// gets `suffix` ("pdf"), whatever else the dialog offers, and a file that is
// there already is replaced only after the dialog has asked.
void ConfigureExportDialog(QFileDialog& dialog, const QString& title, const QStringList& filters,
                           const QString& suffix, const QString& initialFile);

// Shows that dialog, modal, and gives the path chosen. Cancelling throws
// CancelSelectedError(), as the program's other file dialogs do.
QString AskExportFile(const QString& title, const QStringList& filters, const QString& suffix,
                      const QString& initialFile);
