#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

// Files known by what they are rather than by how they are named, and the job
// database files that this process holds open.
//
// Locks on a file belong to the process: closing any descriptor of a file
// drops every lock the process holds on it, SQLite's among them. So while a
// job database is held nothing else in the process may open it (or its -wal,
// -shm or -journal file), nor put another file in its place; and opening it a
// second time under another name (a hard or symbolic link) would give it a
// second log. The SQLite engine records each file it holds here.

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path names (symbolic links followed); none when
// it names nothing.
std::optional<FileIdentity> IdentityOf(const QString& path);

// Whether both paths name one existing file.
bool SameFile(const QString& a, const QString& b);

// Records a job database file as held from construction to destruction.
// Holding the same file twice under one name is fine.
class HeldFile {
public:
    explicit HeldFile(const QString& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    int m_id;
};

// The name under which the process holds the file that `path` names (the
// same file by identity, or a side file of it), with symbolic links
// resolved; nothing when it holds none of them.
std::optional<QString> HeldFileName(const QString& path);
// A path with its symbolic links resolved, as HeldFileName gives names.
QString ResolvedPath(const QString& path);
