#include "database.h"
#include "main_window.h"
#include "message_box_sink.h"
#include "mmain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetApplicationIdentity();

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
