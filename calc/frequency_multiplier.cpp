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
#include <unistd.h>

namespace {

constexpr int RecordBytes = 24;

void reportFailure()
{
    MsgBox(QStringLiteral("Error involving Frequency Multiplier."), MsgButtons::OK, MsgIcon::None,
           QStringLiteral("Brennock II"));
}

// Reads record `record` into `buffer`; false when the file cannot be opened
// or ends before the whole record.
bool readRecord(const char* path, int record, std::array<unsigned char, RecordBytes>& buffer)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const off_t offset = static_cast<off_t>(record - 1) * RecordBytes;
    std::size_t got = 0;
    bool ok = true;
    while (got < buffer.size()) {
        const ssize_t n = ::pread(fd, buffer.data() + got, buffer.size() - got,
                                  offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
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

    std::array<unsigned char, RecordBytes> buffer{};
    // A missing file or a record beyond its end is reported too: a silent 0
    // would make every weight limit and index wrong without a word.
    if (!readRecord(path, record, buffer)) {
        reportFailure();
        return Currency();
    }

    const unsigned char* p = buffer.data() + column * 4;
    const std::uint32_t bits = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                               std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    const float value = std::bit_cast<float>(bits);
    try {
        return Currency::fromSingle(value);  // NaN, infinities and huge values overflow
    } catch (const BrennockError&) {
        reportFailure();
        return Currency();
    }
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
