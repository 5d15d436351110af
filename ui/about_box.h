#pragma once

#include <QDialog>
#include <QString>

class QLabel;

// The program's version, set at build time.
QString ProgramVersion();
// The versions of the Qt and SQLite libraries the program runs with (not
// those it was built against, which may be older).
QString QtVersionInUse();
QString SqliteVersionInUse();

// Help > About Brennock II: the version, what the program does, the NIOSH
// publication that the equation and the frequency table come from, and the
// Qt and SQLite versions in use.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    QLabel* lblAbout = nullptr;
    QLabel* lblVersions = nullptr;
};
