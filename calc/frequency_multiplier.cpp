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

// Reads the whole table; false unless `path` is a regular file of exactly
// 18 x 6 little-endian 32-bit values, each finite and within 0..1. A damaged
// table that can still be read would give believable but wrong limits, so it
// fails as a missing one does. Opening never waits: a FIFO or a device in
// the table's place is refused by its type before anything is read.
bool readTable(const char* path, Table& table)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    std::array<unsigned char, TableBytes> bytes{};
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == TableBytes;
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
    return true;
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

}  // namespace

int FrequencyColumn(float duration, int16_t vertOrigin)
{
    int base;
    if (duration <= 1.0f)
        base = 0;
    else if (duration <= 2.0f)
        base = 2;
    else
        base = 4;
    return vertOrigin >= 30 ? base + 1 : base;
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

Currency lookup(const char* path, float duration, int16_t vertOrigin, Currency frequency)
{
    const int record = FrequencyRecord(frequency);
    const int column = FrequencyColumn(duration, vertOrigin);

    // The whole table is read and checked on every call (432 bytes): a missing
    // or damaged file is reported, never read as a silent 0 or a wrong value.
    Table table{};
    if (!readTable(path, table)) {
        reportFailure();
        return Currency();
    }
    return Currency::fromSingle(table[static_cast<std::size_t>((record - 1) * Columns + column)]);
}

}  // namespace

Currency GetFrequencyMultiplier(float duration, int16_t vertOrigin, Currency frequency)
{
    // The file name in the system's encoding, worked out once: showing one
    // task reads the table four times.
    static const QByteArray path = QFile::encodeName(FrequencyTablePath());
    return lookup(path.constData(), duration, vertOrigin, frequency);
}

Currency GetFrequencyMultiplierFrom(const QString& path, float duration, int16_t vertOrigin,
                                    Currency frequency)
{
    return lookup(QFile::encodeName(path).constData(), duration, vertOrigin, frequency);
}
