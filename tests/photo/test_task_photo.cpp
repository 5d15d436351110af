// A task's photos: what is taken, how it is stored, and what is refused.
// Every image here is made by the test itself: sound ones with QImage, the
// hostile ones byte by byte.

#include "task_photo.h"
#include "test_photos.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QImage pattern(int width, int height, bool alpha = false)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, (x + y) % 256, alpha ? (x * 255) / width : 255));
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// The JPEG with an EXIF segment saying the camera was turned a quarter
// clockwise (orientation 6), as a phone held upright writes it.
QByteArray turnedJpeg(const QByteArray& jpeg)
{
    const QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08"   // big-endian, first directory at 8
                          "\x00\x01"                          // one entry:
                          "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"  // Orientation, SHORT, 6
                          "\x00\x00\x00\x00",                // no next directory
                          8 + 2 + 12 + 4);
    const QByteArray exif = QByteArray("Exif\x00\x00", 6) + tiff;
    QByteArray length(2, '\0');
    qToBigEndian<quint16>(quint16(exif.size() + 2), length.data());
    return jpeg.left(2) + QByteArray("\xFF\xE1", 2) + length + exif + jpeg.mid(2);
}

QImage decoded(const StoredPhoto& photo)
{
    QImage image;
    EXPECT_TRUE(image.loadFromData(photo.bytes, photo.format.constData()));
    return image;
}

class PhotoTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString write(const QString& name, const QByteArray& bytes)
    {
        return WritePhotoFile(QDir(dir.path()), name, bytes);
    }
};

}  // namespace

// Sound photos are taken, scaled to at most 1600 px on the long side and
// stored in the form they came in.
TEST_F(PhotoTest, JpegAndPngAreScaledAndStoredInTheirOwnForm)
{
    const struct {
        const char* what;
        QByteArray bytes;
        const char* format;
        QSize stored;
    } cases[] = {
        {"a large PNG with transparency", encoded(pattern(3000, 2000, true), "png"), "png", QSize(1600, 1066)},
        {"a tall PNG", encoded(pattern(500, 2400), "png"), "png", QSize(333, 1600)},
        {"a large JPEG", encoded(pattern(4000, 3000), "jpeg"), "jpeg", QSize(1600, 1200)},
        {"a small JPEG, kept at its size", encoded(pattern(1000, 750), "jpeg"), "jpeg", QSize(1000, 750)},
        {"exactly the long side", encoded(pattern(1600, 900), "png"), "png", QSize(1600, 900)},
        // Several scans, each with its own start marker.
        {"a progressive JPEG", encoded(pattern(2000, 1000), "jpeg", true), "jpeg", QSize(1600, 800)},
        // A phone's moving picture: a video after the picture's end marker.
        {"a JPEG with a video after its end",
         encoded(pattern(640, 480), "jpeg") + QByteArray("\x00\x00\x00\x18" "ftypmp42\xFF\xDA\x00\x10", 16),
         "jpeg", QSize(640, 480)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PhotoOutcome outcome = PreparePhotoBytes(c.bytes);
        ASSERT_TRUE(outcome.photo.has_value()) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.error.isEmpty());
        const StoredPhoto& photo = *outcome.photo;
        EXPECT_EQ(photo.format, QByteArray(c.format));
        EXPECT_EQ(photo.size, c.stored);
        const QImage back = decoded(photo);
        EXPECT_EQ(back.size(), c.stored);
        EXPECT_EQ(back.hasAlphaChannel(), QByteArray(c.what).contains("transparency"));
    }
}

// A camera's turned picture is stored turned, so every reader shows it the
// same way, and nothing of its metadata goes with it.
TEST_F(PhotoTest, APhotoIsStoredTurnedAsTheCameraMeantIt)
{
    const QByteArray turned = turnedJpeg(encoded(pattern(400, 200), "jpeg"));
    {
        QBuffer buffer;
        buffer.setData(turned);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        ASSERT_EQ(reader.transformation(), QImageIOHandler::TransformationRotate90) << "no orientation written";
    }
    const PhotoOutcome outcome = PreparePhotoBytes(turned);
    ASSERT_TRUE(outcome.photo.has_value()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.photo->size, QSize(200, 400));
    QBuffer buffer;
    buffer.setData(outcome.photo->bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader stored(&buffer);
    EXPECT_EQ(stored.transformation(), QImageIOHandler::TransformationNone);
    EXPECT_EQ(stored.size(), QSize(200, 400));
}

// What is no photo, or no sound one, is refused with a message that says
// what is wrong, before anything is decoded where the size alone says so.
TEST_F(PhotoTest, HostileAndDamagedImagesAreRefused)
{
    const QByteArray jpeg = encoded(pattern(800, 600), "jpeg");
    const QByteArray png = encoded(pattern(800, 600), "png");
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"a decompression bomb: 100000 x 100000 pixels in a few hundred bytes", declaredPng(100000, 100000),
         "The image is 100000 × 100000 pixels, more than the 50 megapixels a photo may have"},
        {"a bomb just over the limit", declaredPng(8000, 6251), "is 8000 × 6251 pixels, more than the 50 megapixels"},
        {"the largest declared size a PNG can have", declaredPng(0x7FFFFFFF, 0x7FFFFFFF), "is damaged"},
        {"a JPEG cut short", jpeg.left(jpeg.size() / 2), "ends before the end of the picture"},
        {"a JPEG cut in its header", jpeg.left(40), "is damaged"},
        {"a PNG cut short", png.left(png.size() / 2), "cannot be read as a PNG image: it is damaged"},
        {"a JPEG whose data is overwritten", jpeg.left(600) + QByteArray(jpeg.size() - 600, '\xFF'), "The image is damaged"},
        {"plain text", QByteArray("a photo of the sack, taken on Monday"), "is neither a JPEG nor a PNG image"},
        {"a GIF", QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13), "is neither a JPEG nor a PNG image"},
        {"nothing at all", QByteArray(), "is neither a JPEG nor a PNG image"},
        {"a PNG signature and nothing else", QByteArray("\x89PNG\r\n\x1A\n", 8), "is damaged: its PNG header cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PhotoOutcome outcome = PreparePhotoBytes(c.bytes);
        EXPECT_FALSE(outcome.photo.has_value());
        EXPECT_TRUE(outcome.error.contains(QString::fromUtf8(c.message))) << outcome.error.toStdString();
    }

    // Qt's allocation limit stands behind the size check: an image that
    // would need more than the limit is refused by its size, unread.
    PhotoLimits tight;
    tight.allocationMegabytes = 1;
    const PhotoOutcome big = PreparePhotoBytes(encoded(pattern(800, 600), "png"), QStringLiteral("belt.png"), tight);
    EXPECT_FALSE(big.photo.has_value());
    EXPECT_EQ(big.error, "The file belt.png is 800 × 600 pixels, too large to be read in the 1 MB a photo may take: "
                         "save it smaller and add it again.");
}

TEST_F(PhotoTest, FilesAreKnownByTheirContentAndNeverReadWithoutEnd)
{
    // The content decides, not the name.
    const PhotoOutcome png = PreparePhotoFile(write(QStringLiteral("sack.jpg"), encoded(pattern(300, 200), "png")));
    ASSERT_TRUE(png.photo.has_value()) << png.error.toStdString();
    EXPECT_EQ(png.photo->format, "png");
    const PhotoOutcome text = PreparePhotoFile(write(QStringLiteral("notes.png"), "Sack from floor to hopper"));
    EXPECT_EQ(text.error, "The file notes.png is neither a JPEG nor a PNG image: a photo must be one of the two.");

    // Too large a file is refused by its size, before it is read.
    const QString large = dir.filePath(QStringLiteral("large.jpg"));
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encoded(pattern(20, 20), "jpeg"));
        ASSERT_TRUE(f.resize(51LL * 1024 * 1024));
    }
    EXPECT_EQ(PreparePhotoFile(large).error,
              "The file large.jpg is larger than 50 MB, the most a photo may be: save it smaller and add it again.");

    // A pipe would be read without end, a folder is no file.
    const QString pipe = dir.filePath(QStringLiteral("camera.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(PreparePhotoFile(pipe).error, "The file camera.jpg is not a file: a photo is a JPEG or PNG file.");
    EXPECT_TRUE(PreparePhotoFile(dir.path()).error.contains(QStringLiteral("is not a file")));
    EXPECT_EQ(PreparePhotoFile(dir.filePath(QStringLiteral("gone.jpg"))).error, "The file gone.jpg does not exist.");
}

// A photo read back from a job database gets the same checks before it is
// decoded, and must be of the size the program stores.
TEST_F(PhotoTest, AStoredPhotoIsReadOnlyWhenItIsOneTheProgramCouldHaveWritten)
{
    const QByteArray jpeg = encoded(pattern(1600, 1200), "jpeg");
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;  // empty: it is shown
    } cases[] = {
        {"a JPEG as the program stores it", jpeg, ""},
        {"a PNG as the program stores it", encoded(pattern(900, 1600, true), "png"), ""},
        {"one pixel larger than a stored photo", encoded(pattern(1601, 100), "png"),
         "is 1601 × 100 pixels, larger than a stored photo may be"},
        {"a decompression bomb", declaredPng(100000, 100000), "more than the 2.56 megapixels"},
        {"a JPEG cut short", jpeg.left(jpeg.size() / 2), "ends before the end of the picture"},
        {"no image", QByteArray("sack.jpg"), "is neither a JPEG nor a PNG image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StoredPhotoImage read = ReadStoredPhoto(c.bytes);
        if (QByteArray(c.message).isEmpty()) {
            EXPECT_FALSE(read.image.isNull()) << read.error.toStdString();
            EXPECT_TRUE(read.error.isEmpty());
        } else {
            EXPECT_TRUE(read.image.isNull());
            EXPECT_TRUE(read.error.contains(QString::fromUtf8(c.message))) << read.error.toStdString();
        }
    }
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
