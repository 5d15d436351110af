#include "frequency_multiplier.h"

#include "error.h"
#include "message_sink.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Records = 18;
constexpr int Columns = 6;
constexpr int TableBytes = Records * Columns * 4;

void reportFailure()
{
    MsgBox(QStringLiteral("Error involving Frequency Multiplier."), MsgButtons::OK, MsgIcon::None,
           QStringLiteral("Brennock II"));
}

using Table = std::array<float, Records * Columns>;

// What tells one state of the table file from another: the file itself
// (device and inode) and its size and times. Writing the file, or putting
// another in its place, changes at least one of them.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    explicit FileIdentity(const struct stat& st = {})
        : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim),
          changed(st.st_ctim)
    {
    }
    bool operator==(const FileIdentity& o) const
    {
        return device == o.device && inode == o.inode && size == o.size
               && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
               && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// Whether the values are a table of multipliers at all: every value of the
// first row (the lowest frequency) above 0, and no column rising as the
// frequency rises. A table of zeros, or one turned upside down, would give
// indices that look like measures (every STLI 280,000,000, or a rising
// frequency that lowers the risk).
bool isMultiplierTable(const Table& table)
{
    for (int c = 0; c < Columns; ++c) {
        if (!(table[static_cast<std::size_t>(c)] > 0.0f))
            return false;
        for (int r = 1; r < Records; ++r) {
            if (table[static_cast<std::size_t>(r * Columns + c)]
                > table[static_cast<std::size_t>((r - 1) * Columns + c)])
                return false;
        }
    }
    return true;
}

// Reads the whole table; false unless `path` is a regular file of exactly
// 18 x 6 little-endian 32-bit values, each finite and within 0..1, that form
// a multiplier table (isMultiplierTable). A damaged table that can still be
// read would give believable but wrong limits, so it fails as a missing one
// does. Opening never waits: a FIFO or a device in the table's place is
// refused by its type before anything is read.
bool readTable(const char* path, Table& table, FileIdentity& identity)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    std::array<unsigned char, TableBytes> bytes{};
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == TableBytes;
    identity = FileIdentity(st);
    std::size_t got = 0;
    while (ok && got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got,
                                  static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok)
        return false;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const unsigned char* p = bytes.data() + i * 4;
        const std::uint32_t bits = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
        const float value = std::bit_cast<float>(bits);
        if (!(value >= 0.0f && value <= 1.0f))  // NaN fails here too
            return false;
        table[i] = value;
    }
    return isMultiplierTable(table);
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

}  // namespace

int FrequencyColumn(float duration, int16_t vertOrigin, LengthUnit unit)
{
    int base;
    if (duration <= 1.0f)
        base = 0;
    else if (duration <= 2.0f)
        base = 2;
    else
        base = 4;
    return vertOrigin >= RulesOf(unit).knuckleHeight ? base + 1 : base;
}

int FrequencyRecord(Currency frequency)
{
    if (frequency <= Currency::fromCount(2000))
        return 1;
    if (frequency <= Currency::fromCount(5000))
        return 2;
    for (int16_t n = 1; n <= 15; ++n) {
        if (frequency <= Currency::fromInteger(n))
            return n + 2;
    }
    return 18;
}

QString FrequencyTablePath()
{
    // The folder cannot change while the program runs; the values are read afresh every call.
    static const QString folder = executableFolder();
    return folder + QStringLiteral("/FMMult.dat");
}

namespace {

// The table last read and checked, and the state of the file it came from.
// Every lookup looks at the file (one stat); the table is read again only
// when the file is not the one read before, so that a changed table still
// takes effect at the next lookup. A file changed within the resolution of
// its clock would keep its times, so one modified shortly before it was read
// is read again each time until it has aged. A failed read keeps nothing.
struct CachedTable {
    std::string path;
    FileIdentity identity;
    Table table{};
    bool trusted = false;
};

constexpr long kSettleNs = 2'000'000'000;  // coarser than any file system's clock

bool settledBefore(const timespec& modified, const timespec& readAt)
{
    const long long gap = (static_cast<long long>(readAt.tv_sec) - modified.tv_sec) * 1'000'000'000LL
                          + (readAt.tv_nsec - modified.tv_nsec);
    return gap > kSettleNs;
}

const Table* currentTable(const char* path)
{
    thread_local CachedTable cache;
    struct stat st {};
    if (cache.trusted && cache.path == path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode)
        && FileIdentity(st) == cache.identity)
        return &cache.table;
    timespec readAt{};
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    cache.trusted = false;
    if (!readTable(path, cache.table, cache.identity))
        return nullptr;
    cache.path = path;
    cache.trusted = settledBefore(cache.identity.modified, readAt)
                    && settledBefore(cache.identity.changed, readAt);
    return &cache.table;
}

Currency lookup(const char* path, float duration, int16_t vertOrigin, Currency frequency,
                LengthUnit unit)
{
    const int record = FrequencyRecord(frequency);
    const int column = FrequencyColumn(duration, vertOrigin, unit);

    // A missing or damaged file is reported, never read as a silent 0 or a
    // wrong value.
    const Table* table = currentTable(path);
    if (!table) {
        reportFailure();
        return Currency();
    }
    return Currency::fromSingle((*table)[static_cast<std::size_t>((record - 1) * Columns + column)]);
}

}  // namespace

Currency GetFrequencyMultiplier(float duration, int16_t vertOrigin, Currency frequency,
                                LengthUnit unit)
{
    // The file name in the system's encoding, worked out once: showing one
    // task reads the table four times.
    static const QByteArray path = QFile::encodeName(FrequencyTablePath());
    return lookup(path.constData(), duration, vertOrigin, frequency, unit);
}

Currency GetFrequencyMultiplierFrom(const QString& path, float duration, int16_t vertOrigin,
                                    Currency frequency, LengthUnit unit)
{
    return lookup(QFile::encodeName(path).constData(), duration, vertOrigin, frequency, unit);
}
