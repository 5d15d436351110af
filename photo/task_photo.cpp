#include "task_photo.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace {

QByteArray formatOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return QByteArrayLiteral("png");
    return {};
}

// Whether a JPEG's marker segments lead to its end-of-image marker. The
// segments before each scan carry their length; a scan's coded data runs to
// the next marker (an FF not followed by 00, the stuffing, nor by a restart
// marker). Whatever follows the end marker (a second picture, a video) is
// not looked at.
bool jpegReachesItsEnd(const QByteArray& data)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    qsizetype i = 2;  // past the start-of-image marker
    while (i + 1 < n) {
        if (p[i] != 0xFF)
            return false;
        const unsigned char marker = p[i + 1];
        if (marker == 0xFF) {  // a fill byte before a marker
            ++i;
            continue;
        }
        i += 2;
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;  // markers without a segment
        if (i + 1 >= n)
            return false;
        const qsizetype length = (qsizetype(p[i]) << 8) | p[i + 1];
        if (length < 2)
            return false;
        i += length;
        if (marker == 0xDA) {
            while (i + 1 < n && !(p[i] == 0xFF && p[i + 1] != 0x00 && !(p[i + 1] >= 0xD0 && p[i + 1] <= 0xD7)))
                ++i;
        }
    }
    return false;
}

QString subject(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("The image") : QStringLiteral("The file %1").arg(name);
}

PhotoOutcome refused(const QString& name, const QString& why)
{
    return {std::nullopt, subject(name) + QLatin1Char(' ') + why};
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 0);
}

}  // namespace

PhotoOutcome PreparePhotoFile(const QString& path, const PhotoLimits& limits)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!info.exists())
        return refused(name, QStringLiteral("does not exist."));
    // A device or a pipe could be read without end.
    if (!info.isFile())
        return refused(name, QStringLiteral("is not a file: a photo is a JPEG or PNG file."));
    if (info.size() > limits.maxFileBytes)
        return refused(name, QStringLiteral("is larger than %1 MB, the most a photo may be: save it smaller "
                                            "and add it again.")
                                 .arg(megabytes(limits.maxFileBytes)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(name, QStringLiteral("cannot be read (%1).").arg(file.errorString()));
    const QByteArray bytes = file.read(limits.maxFileBytes + 1);
    return PreparePhotoBytes(bytes, name, limits);
}

namespace {

// What every image is checked for before a pixel of it is decoded: its kind
// by its first bytes, its declared size against the limits, a JPEG that
// stops before its end. Gives why it is refused (empty when it is not), and
// leaves `reader` ready to decode it.
QString checkBeforeDecoding(const QByteArray& bytes, const PhotoLimits& limits, QBuffer& buffer,
                            QImageReader& reader, QByteArray& format, QSize& declared)
{
    if (bytes.size() > limits.maxFileBytes)
        return QStringLiteral("is larger than %1 MB, the most a photo may be: save it smaller and add it again.")
            .arg(megabytes(limits.maxFileBytes));
    format = formatOf(bytes);
    if (format.isEmpty())
        return QStringLiteral("is neither a JPEG nor a PNG image: a photo must be one of the two.");
    const QString kind = format == "jpeg" ? QStringLiteral("JPEG") : QStringLiteral("PNG");

    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(limits.allocationMegabytes);
    reader.setAutoTransform(true);

    // The size the header declares, before any pixel is decoded.
    declared = reader.size();
    if (!declared.isValid() || declared.isEmpty())
        return QStringLiteral("is damaged: its %1 header cannot be read.").arg(kind);
    if (qint64(declared.width()) * declared.height() > limits.maxPixels)
        return QStringLiteral("is %1 × %2 pixels, more than the %3 megapixels a photo may have: save it smaller "
                              "and add it again.")
            .arg(declared.width())
            .arg(declared.height())
            .arg(QString::number(double(limits.maxPixels) / 1'000'000, 'g', 3));
    // Four bytes a pixel, as Qt decodes a photo: what the allocation limit
    // would refuse halfway through decoding is refused here, by its size.
    if (qint64(declared.width()) * declared.height() * 4 > qint64(limits.allocationMegabytes) * 1024 * 1024)
        return QStringLiteral("is %1 × %2 pixels, too large to be read in the %3 MB a photo may take: save it "
                              "smaller and add it again.")
            .arg(declared.width())
            .arg(declared.height())
            .arg(limits.allocationMegabytes);
    if (format == "jpeg" && !jpegReachesItsEnd(bytes))
        return QStringLiteral("is damaged: its JPEG data ends before the end of the picture (it may have been "
                              "cut short when it was copied).");
    return {};
}

QString unreadable(const QByteArray& format, const PhotoLimits& limits, const QImageReader& reader)
{
    return QStringLiteral("cannot be read as a %1 image: it is damaged, or needs more memory than the %2 MB a "
                          "photo may take (%3).")
        .arg(format == "jpeg" ? QStringLiteral("JPEG") : QStringLiteral("PNG"))
        .arg(limits.allocationMegabytes)
        .arg(reader.errorString());
}

}  // namespace

PhotoOutcome PreparePhotoBytes(const QByteArray& bytes, const QString& name, const PhotoLimits& limits)
{
    QBuffer buffer;
    QImageReader reader;
    QByteArray format;
    QSize declared;
    if (const QString why = checkBeforeDecoding(bytes, limits, buffer, reader, format, declared); !why.isEmpty())
        return refused(name, why);

    // A JPEG can be decoded straight to the size it is stored at.
    if (format == "jpeg" && reader.supportsOption(QImageIOHandler::ScaledSize)
        && qMax(declared.width(), declared.height()) > MaxPhotoSide)
        reader.setScaledSize(declared.scaled(MaxPhotoSide, MaxPhotoSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return refused(name, unreadable(format, limits, reader));
    if (qMax(image.width(), image.height()) > MaxPhotoSide)
        image = image.scaled(MaxPhotoSide, MaxPhotoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    StoredPhoto photo;
    photo.format = format;
    photo.size = image.size();
    QBuffer out(&photo.bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, format);
    if (format == "jpeg") {
        writer.setQuality(90);
        if (image.hasAlphaChannel())
            image = image.convertToFormat(QImage::Format_RGB32);
    }
    if (!writer.write(image))
        return refused(name, QStringLiteral("could not be made ready for storing (%1).").arg(writer.errorString()));
    if (photo.bytes.size() > MaxStoredPhotoBytes)
        return refused(name, QStringLiteral("is too large to store even at %1 pixels.").arg(MaxPhotoSide));
    return {std::move(photo), QString()};
}

StoredPhotoImage ReadStoredPhoto(const QByteArray& bytes)
{
    // What the program stores is never more than MaxPhotoSide on either
    // side: anything larger did not come from it, and is not decoded.
    PhotoLimits limits;
    limits.maxPixels = qint64(MaxPhotoSide) * MaxPhotoSide;
    limits.maxFileBytes = MaxStoredPhotoBytes;
    QBuffer buffer;
    QImageReader reader;
    QByteArray format;
    QSize declared;
    if (const QString why = checkBeforeDecoding(bytes, limits, buffer, reader, format, declared); !why.isEmpty())
        return {QImage(), subject({}) + QLatin1Char(' ') + why};
    if (qMax(declared.width(), declared.height()) > MaxPhotoSide)
        return {QImage(), QStringLiteral("The image is %1 × %2 pixels, larger than a stored photo may be.")
                              .arg(declared.width())
                              .arg(declared.height())};
    QImage image = reader.read();
    if (image.isNull())
        return {QImage(), subject({}) + QLatin1Char(' ') + unreadable(format, limits, reader)};
    return {std::move(image), QString()};
}
