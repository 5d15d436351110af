/*
 * Keeps one process-wide list of the files in use, guarded by a mutex. A HeldFile adds its entry
 * when constructed and removes it when destroyed; HeldFileName searches the list for a path that
 * leads to a held file or to one SQLite keeps beside it.
 */
#include "held_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <vector>

#include <sys/stat.h>

namespace {

struct Held {
    int id;
    QString name;  // symbolic links resolved
    // Empty if the file could not be examined when it was held; then only its name can match.
    std::optional<FileIdentity> identity;
};

std::mutex gMutex;
std::vector<Held> gHeld;
int gNextId = 1;

// A path with its symbolic links resolved, as SQLite resolves them to name
// the files it keeps beside a database.
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty for a file that does not exist, so the cleaned absolute path
    // stands in.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

const char* const kSideSuffixes[] = {"-wal", "-shm", "-journal"};

}  // namespace

QString ResolvedPath(const QString& path)
{
    return resolved(path);
}

std::optional<FileIdentity> IdentityOf(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

bool SameFile(const QString& a, const QString& b)
{
    const std::optional<FileIdentity> x = IdentityOf(a);
    // Without the first test two missing files would compare equal, both being empty.
    return x && x == IdentityOf(b);
}

HeldFile::HeldFile(const QString& path)
{
    const std::lock_guard lock(gMutex);
    m_id = gNextId++;
    gHeld.push_back({m_id, resolved(path), IdentityOf(path)});
}

HeldFile::~HeldFile()
{
    const std::lock_guard lock(gMutex);
    // Removal goes by ID, so a second hold on the same file stays in force.
    std::erase_if(gHeld, [this](const Held& h) { return h.id == m_id; });
}

std::optional<QString> HeldFileName(const QString& path)
{
    const std::lock_guard lock(gMutex);
    if (gHeld.empty())
        return std::nullopt;
    const QString name = resolved(path);
    const std::optional<FileIdentity> identity = IdentityOf(path);
    for (const Held& h : gHeld) {
        // The identity also finds a hard link under another name; the name still matches after the
        // file was replaced.
        if (name == h.name || (identity && identity == h.identity))
            return h.name;
        for (const char* suffix : kSideSuffixes) {
            const QString side = h.name + QLatin1String(suffix);
            // Looked up at each call, because SQLite creates and deletes these files while the
            // database is in use.
            if (name == side || (identity && identity == IdentityOf(side)))
                return h.name;
        }
    }
    return std::nullopt;
}
