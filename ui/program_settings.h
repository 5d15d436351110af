#pragma once

#include "length_unit.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

// What the program remembers from one run to the next: the window's size and
// place, the job databases last opened, the folder each file dialog last
// showed, the weight unit and the unit of the hand locations. The program keeps them in the user's settings
// file (QSettings with the application's names); tests give a file of their
// own, so that a test never reads or writes the user's settings.
//
// A value that was never stored, or that holds something unreadable, gives
// the first-run default.
class ProgramSettings {
public:
    enum class WeightUnit { Pounds, Kilograms };
    // The file dialogs that remember their folder.
    enum class Folder { OpenDatabase, NewDatabase };

    static constexpr int MaxRecentDatabases = 8;

    // The user's own settings.
    ProgramSettings();
    // Settings kept in an INI file at iniPath.
    explicit ProgramSettings(const QString& iniPath);
    ~ProgramSettings();
    ProgramSettings(const ProgramSettings&) = delete;
    ProgramSettings& operator=(const ProgramSettings&) = delete;

    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray& geometry);

    // Pounds at the first start.
    WeightUnit weightUnit() const;
    void setWeightUnit(WeightUnit unit);
    // Inches at the first start; centimetres go with kilograms only.
    LengthUnit lengthUnit() const;
    void setLengthUnit(LengthUnit unit);

    // The job databases opened, most recent first, at most
    // MaxRecentDatabases; files that have gone since are still listed.
    QStringList recentDatabases() const;
    // The job database opened last; empty when none was.
    QString lastDatabase() const;
    // Puts path (made absolute; a server's URI without its password) at the
    // head of the recent list, once.
    void addRecentDatabase(const QString& path);

    // Empty when the dialog never showed a folder.
    QString lastFolder(Folder dialog) const;
    void setLastFolder(Folder dialog, const QString& folder);

    // Writes what is still held back to the file.
    void sync();

    QString fileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
};
