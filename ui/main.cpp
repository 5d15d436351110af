#include "database.h"
#include "main_window.h"
#include "message_box_sink.h"
#include "mmain.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetApplicationIdentity();
    // Ties the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("brennock"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("brennock")));

    MessageBoxSink boxes;
    ScopedMessageSink installed(&boxes);

    QtDatabaseFileDialog dialog;
    std::unique_ptr<frmMain> window = Main(dialog);
    if (!window)
        return 1;
    boxes.setParentWidget(window.get());

    const int status = app.exec();
    // The window goes before the database it works on.
    window.reset();
    gDatabase.reset();
    return status;
}
