#pragma once

#include "task.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

// Photos made by the tests themselves, as the program would store them: a
// JPEG or PNG of a pattern that tells one photo from another. A noisy one
// does not compress: a PNG of it is as large as its pixels.
inline TaskPhoto TestPhoto(int width, int height, const char* format = "jpeg", int seed = 0, bool noisy = false)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 47) % 360, 120, 230));
    if (noisy) {
        quint32 x = 2463534242u + quint32(seed);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int i = 0; i < width; ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                line[i] = 0xFF000000u | (x & 0xFFFFFFu);
            }
        }
    }
    {
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 6));
        p.drawRect(10, 10, width - 20, height - 20);
        p.drawLine(0, 0, width, height);
        p.drawEllipse(QPoint(width / 2, height / 2), width / 5 + seed, height / 5);
    }
    TaskPhoto photo;
    photo.format = format;
    QBuffer buffer(&photo.bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (photo.format == "jpeg")
        writer.setQuality(90);
    writer.write(image);
    return photo;
}

// A file of the bytes given, in the test's own folder, to be added as a photo.
inline QString WritePhotoFile(const QDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
    return path;
}

// The CRC-32 a PNG chunk ends with (ISO 3309, as zlib computes it).
inline quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    const QByteArray body = QByteArray(type) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return length + body + crc;
}

// A well-formed PNG of a few hundred bytes whose header declares
// `width` x `height` pixels: its data, a run of zeros, would unpack to
// whatever that size holds.
inline QByteArray declaredPng(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8;  // bits per sample
    header[9] = 2;  // RGB
    // zlib's stream of 64 kB of zeros, without qCompress's length in front.
    const QByteArray data = qCompress(QByteArray(65536, '\0'), 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", {});
}

