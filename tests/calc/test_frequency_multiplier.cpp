#include "calc_test_support.h"
#include "error.h"
#include "frequency_multiplier.h"
#include "message_sink.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The published table (NIOSH Applications Manual, Table 5) in hundredths,
// typed here independently of data/fmmult.csv so a slip in either shows.
constexpr int Published[18][6] = {
    {100, 100, 95, 95, 85, 85}, {97, 97, 92, 92, 81, 81}, {94, 94, 88, 88, 75, 75},
    {91, 91, 84, 84, 65, 65},   {88, 88, 79, 79, 55, 55}, {84, 84, 72, 72, 45, 45},
    {80, 80, 60, 60, 35, 35},   {75, 75, 50, 50, 27, 27}, {70, 70, 42, 42, 22, 22},
    {60, 60, 35, 35, 18, 18},   {52, 52, 30, 30, 0, 15},  {45, 45, 26, 26, 0, 13},
    {41, 41, 0, 23, 0, 0},      {37, 37, 0, 21, 0, 0},    {0, 34, 0, 0, 0, 0},
    {0, 31, 0, 0, 0, 0},        {0, 28, 0, 0, 0, 0},      {0, 0, 0, 0, 0, 0}};

// One frequency per record: the band's upper limit.
Currency frequencyOfRecord(int record)
{
    if (record == 1)
        return C(2000);
    if (record == 2)
        return C(5000);
    if (record == 18)
        return Currency::fromInteger(16);
    return Currency::fromInteger(static_cast<int16_t>(record - 2));
}

// A duration and a vertical location that select each column.
struct ColumnArgs {
    float duration;
    int16_t vert;
};
constexpr ColumnArgs ColumnOf[6] = {{1.0f, 29}, {1.0f, 30}, {2.0f, 29},
                                    {2.0f, 30}, {8.0f, 29}, {8.0f, 30}};

QByteArray floats(const std::vector<float>& values)
{
    QByteArray bytes;
    for (float v : values) {
        const auto bits = std::bit_cast<uint32_t>(v);
        for (int b = 0; b < 4; ++b)
            bytes.append(static_cast<char>(bits >> (8 * b)));
    }
    return bytes;
}

// The file every executable of the build finds beside itself.
TEST(FrequencyTable, GeneratedFileHoldsThePublishedValues)
{
    const QString path = QString::fromUtf8(BRENNOCK_FMMULT_DAT);
    ASSERT_EQ(QFileInfo(path).size(), 18 * 24);
    EXPECT_EQ(QFileInfo(FrequencyTablePath()).canonicalFilePath(),
              QFileInfo(path).canonicalFilePath());

    RecordingMessageSink sink;
    ScopedMessageSink scope(&sink);
    for (int r = 1; r <= 18; ++r) {
        for (int c = 0; c < 6; ++c) {
            const ColumnArgs a = ColumnOf[c];
            ASSERT_EQ(FrequencyRecord(frequencyOfRecord(r)), r);
            ASSERT_EQ(FrequencyColumn(a.duration, a.vert), c);
            EXPECT_EQ(GetFrequencyMultiplier(a.duration, a.vert, frequencyOfRecord(r)).count(),
                      Published[r - 1][c] * 100)
                << "record " << r << " column " << c;
        }
    }
    EXPECT_TRUE(sink.messages.empty());
}

TEST(FrequencyTable, RecordOfAFrequency)
{
    const struct {
        int64_t count;
        int record;
    } cases[] = {{2000, 1},    {2001, 2},     {5000, 2},     {5001, 3},    {10000, 3},
                 {10001, 4},   {20000, 4},    {30000, 5},    {30001, 6},   {140000, 16},
                 {150000, 17}, {150001, 18},  {0, 1},        {-10000, 1},  {1000000, 18},
                 {INT64_MIN, 1}, {INT64_MAX, 18}};
    for (const auto& c : cases)
        EXPECT_EQ(FrequencyRecord(C(c.count)), c.record) << c.count;
}

TEST(FrequencyTable, ColumnOfADurationAndVerticalLocation)
{
    const struct {
        float duration;
        int16_t vert;
        int column;
    } cases[] = {{1.0f, 29, 0},    {1.0f, 30, 1},  {0.0f, 0, 0},     {-3.0f, 29, 0},
                 {1.0001f, 29, 2}, {1.5f, 40, 3},  {2.0f, 29, 2},    {2.0001f, 30, 5},
                 {2.5f, 29, 4},    {8.0f, 30, 5},  {12.0f, 29, 4},   {1e30f, 30, 5},
                 {0.5f, -32768, 0}, {0.5f, 32767, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(FrequencyColumn(c.duration, c.vert), c.column)
            << c.duration << " h, V " << c.vert;
}

class FrequencyFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Eighteen records, every cell telling its own place, (19 - record) * 10
    // + column, in ten-thousandths: falling with the frequency down every
    // column, as a multiplier table does.
    static std::vector<float> numberedValues()
    {
        std::vector<float> v;
        for (int r = 1; r <= 18; ++r)
            for (int c = 0; c < 6; ++c)
                v.push_back(static_cast<float>((19 - r) * 10 + c) / 10000.0f);
        return v;
    }
    QByteArray numberedTable() { return floats(numberedValues()); }

    QTemporaryDir dir;
    RecordingMessageSink sink;
    ScopedMessageSink scope{&sink};
};

TEST_F(FrequencyFile, ReadsTheChosenRecordAndColumn)
{
    const QString path = write(QStringLiteral("FMMult.dat"), numberedTable());
    // 3 lifts/min, 1.5 h, V 40: record 5, column 3, byte offset 108.
    EXPECT_EQ(GetFrequencyMultiplierFrom(path, 1.5f, 40, Currency::fromInteger(3)).count(),
              143);
    EXPECT_EQ(GetFrequencyMultiplierFrom(path, 12.0f, 29, Currency::fromInteger(100)).count(),
              14);
    EXPECT_EQ(GetFrequencyMultiplierFrom(path, 0.0f, 0, Currency()).count(), 180);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(FrequencyFile, ChangedFileTakesEffectAtTheNextCall)
{
    const QString path = write(QStringLiteral("FMMult.dat"), numberedTable());
    EXPECT_EQ(GetFrequencyMultiplierFrom(path, 1.0f, 29, Currency()).count(), 180);
    std::vector<float> changed = numberedValues();
    changed[0] = 0.5f;
    write(QStringLiteral("FMMult.dat"), floats(changed));
    EXPECT_EQ(GetFrequencyMultiplierFrom(path, 1.0f, 29, Currency()).count(), 5000);
}

// A table read once is kept while the file stays as it was; whatever changes
// it (its content, with or without its modification time put back, or
// another file put in its place) takes effect at the next call all the same.
TEST_F(FrequencyFile, AKeptTableGivesWayToAnyChangeOfTheFile)
{
    const QString path = dir.filePath(QStringLiteral("FMMult.dat"));
    const QByteArray file = QFile::encodeName(path);
    // Times well in the past, so that the table read is kept.
    const auto age = [&](const char* name, time_t secondsAgo) {
        const timespec past[2] = {{time(nullptr) - secondsAgo, 0}, {time(nullptr) - secondsAgo, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, name, past, 0), 0);
    };
    std::vector<float> values = numberedValues();
    const auto lookup = [&] { return GetFrequencyMultiplierFrom(path, 1.0f, 29, Currency()).count(); };
    const struct {
        const char* what;
        float first;
        std::function<void()> change;
    } cases[] = {
        {"rewritten, the time put back", 0.25f,
         [&] {
             write(QStringLiteral("FMMult.dat"), floats(values));
             age(file.constData(), 3600);
         }},
        {"rewritten later", 0.5f, [&] { write(QStringLiteral("FMMult.dat"), floats(values)); }},
        {"another file in its place", 0.75f,
         [&] {
             const QString other = write(QStringLiteral("other.dat"), floats(values));
             age(QFile::encodeName(other).constData(), 3600);
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(), file.constData()), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        values[0] = 0.1f;
        write(QStringLiteral("FMMult.dat"), floats(values));
        age(file.constData(), 3600);
        EXPECT_EQ(lookup(), 1000);
        EXPECT_EQ(lookup(), 1000);
        values[0] = c.first;
        c.change();
        EXPECT_EQ(lookup(), Currency::fromSingle(c.first).count());
        QFile::remove(path);
        EXPECT_EQ(lookup(), 0) << "a removed file is missing at once";
        sink.messages.clear();
    }
}

// A table that is not exactly 18 x 6 finite values from 0 to 1 in a regular
// file, or whose values are no multiplier table (a first row that is not
// above 0, a column rising with the frequency), would give believable but
// wrong limits: it fails as a missing one does,
// whichever record is asked for, and never makes the lookup wait.
TEST_F(FrequencyFile, EveryFailureShowsTheMessageAndGivesZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto with = [](float value, size_t at = 0) {
        std::vector<float> v = numberedValues();
        v[at] = value;
        return floats(v);
    };
    QByteArray noise(18 * 24, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    const QString fifo = dir.filePath(QStringLiteral("fifo.dat"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* what;
        QByteArray bytes;
        bool create;
        QString path;  // a special file instead of bytes
    } cases[] = {
        {"missing", {}, false, {}},
        {"empty", {}, true, {}},
        {"one record", floats({0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f}), true, {}},
        {"seventeen records", numberedTable().left(17 * 24), true, {}},
        {"bytes after the last record", numberedTable() + "trailing bytes", true, {}},
        {"2.0 everywhere", floats(std::vector<float>(108, 2.0f)), true, {}},
        {"a negative value", with(-0.5f, 107), true, {}},
        {"just above 1", with(std::nextafter(1.0f, 2.0f), 50), true, {}},
        {"NaN", with(nan), true, {}},
        {"infinity", with(inf, 3), true, {}},
        {"minus infinity", with(-inf), true, {}},
        {"1e30", with(1e30f), true, {}},
        {"random bytes", noise, true, {}},
        {"zeros everywhere", floats(std::vector<float>(108, 0.0f)), true, {}},
        {"a zero in the first row", with(0.0f, 5), true, {}},
        {"a column that rises with the frequency", with(0.5f, 17 * 6 + 2), true, {}},
        {"the table upside down", floats([] {
             std::vector<float> v = numberedValues();
             std::vector<float> flipped;
             for (int r = 17; r >= 0; --r)
                 flipped.insert(flipped.end(), v.begin() + r * 6, v.begin() + r * 6 + 6);
             return flipped;
         }()),
         true, {}},
        {"a folder", {}, false, dir.path()},
        {"a FIFO", {}, false, fifo},
        {"a device", {}, false, QStringLiteral("/dev/zero")},
    };
    const QString good = write(QStringLiteral("good.dat"), numberedTable());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sink.messages.clear();
        QString path = c.path;
        if (path.isEmpty()) {
            path = dir.filePath(QStringLiteral("bad.dat"));
            QFile::remove(path);
            if (c.create)
                write(QStringLiteral("bad.dat"), c.bytes);
        }
        // Records 1 and 18, columns 0 and 5.
        EXPECT_EQ(GetFrequencyMultiplierFrom(path, 0.5f, 10, C(1000)), Currency());
        EXPECT_EQ(GetFrequencyMultiplierFrom(path, 8.0f, 40, C(200000)), Currency());
        ASSERT_EQ(sink.messages.size(), 2u);
        const auto& m = sink.messages.front();
        EXPECT_EQ(m.prompt, QStringLiteral("Error involving Frequency Multiplier."));
        EXPECT_EQ(m.title, QStringLiteral("Brennock II"));
        EXPECT_EQ(m.buttons, MsgButtons::OK);
        EXPECT_EQ(m.icon, MsgIcon::None);

        // Nothing is remembered: a readable file works again at once.
        sink.messages.clear();
        EXPECT_EQ(GetFrequencyMultiplierFrom(good, 0.5f, 10, C(1000)).count(), 180);
        EXPECT_TRUE(sink.messages.empty());
    }
}

// 0 and 1 themselves are values of the published table.
TEST_F(FrequencyFile, ZeroAndOneAreSoundValues)
{
    std::vector<float> v = numberedValues();
    v[0] = 1.0f;
    v[107] = 0.0f;
    const QString path = write(QStringLiteral("FMMult.dat"), floats(v));
    EXPECT_EQ(GetFrequencyMultiplierFrom(path, 0.5f, 10, C(1000)).count(), 10000);
    EXPECT_EQ(GetFrequencyMultiplierFrom(path, 8.0f, 40, C(200000)).count(), 0);
    EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
