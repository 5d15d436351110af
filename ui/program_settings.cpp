/*
 * Keeps the remembered values in one QSettings object, under fixed text keys. Nothing is cached
 * beside it: a getter converts the stored value afresh at each call and a setter hands the new one
 * straight over. Only the recent list has more to it: adding a path reads the list back, rebuilds
 * it without the duplicate and stores it whole, and its head serves as the last database.
 */
#include "program_settings.h"

#include "job_database_name.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// These names are what the stored values are found by: after a change of one, the value saved
// under the old name is no longer read and the first-run default returns.
const QString GeometryKey = QStringLiteral("window/geometry");
const QString WeightKey = QStringLiteral("weight/unit");
const QString LengthKey = QStringLiteral("length/unit");
const QString RecentKey = QStringLiteral("databases/recent");

QString FolderKey(ProgramSettings::Folder dialog)
{
    switch (dialog) {
    case ProgramSettings::Folder::OpenDatabase: return QStringLiteral("folders/openDatabase");
    case ProgramSettings::Folder::NewDatabase: return QStringLiteral("folders/newDatabase");
    }
    return QStringLiteral("folders/other");
}

// Two names of one file count once: the same file reached through a link or
// a relative path is not listed twice.
QString SameFileKey(const QString& path)
{
    // A name that is not a file has no path to resolve, so it is compared as text.
    if (!IsJobDatabaseFile(path))
        return path;
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist; the cleaned absolute path then
    // stands in, so that a vanished database still has a key to compare.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

ProgramSettings::ProgramSettings() : m_settings(std::make_unique<QSettings>()) {}

ProgramSettings::ProgramSettings(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

ProgramSettings::~ProgramSettings() = default;

QByteArray ProgramSettings::windowGeometry() const
{
    return m_settings->value(GeometryKey).toByteArray();
}

void ProgramSettings::setWindowGeometry(const QByteArray& geometry)
{
    m_settings->setValue(GeometryKey, geometry);
}

ProgramSettings::WeightUnit ProgramSettings::weightUnit() const
{
    // Stored as a word, so that the file reads plainly; anything else is the
    // first-run pounds.
    return m_settings->value(WeightKey).toString() == QLatin1String("kg") ? WeightUnit::Kilograms
                                                                           : WeightUnit::Pounds;
}

void ProgramSettings::setWeightUnit(WeightUnit unit)
{
    m_settings->setValue(WeightKey, unit == WeightUnit::Kilograms ? QStringLiteral("kg")
                                                                  : QStringLiteral("lb"));
}

LengthUnit ProgramSettings::lengthUnit() const
{
    return m_settings->value(LengthKey).toString() == QLatin1String("cm") ? LengthUnit::Centimetres
                                                                           : LengthUnit::Inches;
}

void ProgramSettings::setLengthUnit(LengthUnit unit)
{
    m_settings->setValue(LengthKey, LengthUnitKey(unit));
}

QStringList ProgramSettings::recentDatabases() const
{
    QStringList recent;
    for (const QString& path : m_settings->value(RecentKey).toStringList()) {
        // The limit holds on reading too, should the stored list be longer; empty entries do not
        // count towards it.
        if (!path.isEmpty() && recent.size() < MaxRecentDatabases)
            recent << path;
    }
    return recent;
}

QString ProgramSettings::lastDatabase() const
{
    const QStringList recent = recentDatabases();
    return recent.isEmpty() ? QString() : recent.constFirst();
}

void ProgramSettings::addRecentDatabase(const QString& path)
{
    if (path.isEmpty())
        return;
    // A team's job database is remembered by its URI, never with a password.
    const QString absolute = IsJobDatabaseFile(path) ? QDir::cleanPath(QFileInfo(path).absoluteFilePath())
                                                     : JobDatabaseDisplayName(path);
    const QString key = SameFileKey(absolute);
    QStringList recent{absolute};
    for (const QString& old : recentDatabases()) {
        // The new path already fills one place. With A, B, C stored, adding C gives C, A, B; with
        // eight others stored, the first seven follow the new one and the oldest drops out.
        if (SameFileKey(old) != key && recent.size() < MaxRecentDatabases)
            recent << old;
    }
    m_settings->setValue(RecentKey, recent);
}

QString ProgramSettings::lastFolder(Folder dialog) const
{
    return m_settings->value(FolderKey(dialog)).toString();
}

void ProgramSettings::setLastFolder(Folder dialog, const QString& folder)
{
    // An empty folder leaves the one stored before in place.
    if (!folder.isEmpty())
        m_settings->setValue(FolderKey(dialog), folder);
}

void ProgramSettings::sync()
{
    m_settings->sync();
}

QString ProgramSettings::fileName() const
{
    return m_settings->fileName();
}
