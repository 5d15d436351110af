/*
 * Prepares a save dialog and runs it modally over the active window; AskExportFile creates it, has
 * ConfigureExportDialog set it up, and gives back one path or throws.
 */
#include "export_file_dialog.h"

#include "mmain.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

void ConfigureExportDialog(QFileDialog& dialog, const QString& title, const QStringList& filters,
                           const QString& suffix, const QString& initialFile)
{
    dialog.setWindowTitle(title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffix);
    // An empty initialFile leaves the dialog's own starting folder and name.
    if (!initialFile.isEmpty()) {
        const QFileInfo info(initialFile);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
}

QString AskExportFile(const QString& title, const QStringList& filters, const QString& suffix,
                      const QString& initialFile)
{
    QFileDialog dialog(QApplication::activeWindow());
    ConfigureExportDialog(dialog, title, filters, suffix, initialFile);
    // constFirst needs a non-empty list, so an accepted dialog without a file counts as cancelled
    // too.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        throw CancelSelectedError();
    return dialog.selectedFiles().constFirst();
}
