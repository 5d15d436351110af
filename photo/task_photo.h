#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// A photo of a task made ready for storing: from a file or from bytes (a
// paste, a drop), checked, decoded and scaled, and written anew.
//
// Only JPEG and PNG are taken, known by their first bytes rather than by a
// file name. Nothing is decoded before its size is known: the image's header
// gives its width and height, and an image of more than MaxPixels is refused
// as it stands (a "decompression bomb", a few kilobytes that would unpack to
// gigabytes, is refused so); decoding itself runs under Qt's allocation
// limit. A JPEG whose data stops before its end marker is refused as cut
// short (Qt would fill the rest in grey and call it read), and any image the
// decoder cannot read is refused as damaged.
//
// What is stored is always an image this program wrote from the decoded
// pixels, at most MaxSide pixels on its long side, turned as the camera meant
// it (the EXIF orientation applied): a JPEG stays a JPEG (quality 90; a
// photograph keeps its size small), a PNG stays a PNG (lossless: drawings,
// screenshots and transparency stay sharp). The camera's other metadata
// (its place, its serial number) is not carried over.
//
// Needs Qt Gui (QImage); no window, no application object beyond what
// QImageReader itself needs.

struct PhotoLimits {
    // The most pixels an image may declare, 50 megapixels: a phone's photo
    // at full size.
    qint64 maxPixels = 50'000'000;
    // The most a file may hold.
    qint64 maxFileBytes = 50LL * 1024 * 1024;
    // Qt's allocation limit for decoding, in megabytes.
    int allocationMegabytes = 256;
};

struct StoredPhoto {
    QByteArray bytes;   // the image to store
    QByteArray format;  // "jpeg" or "png"
    QSize size;         // of the image stored
};

struct PhotoOutcome {
    std::optional<StoredPhoto> photo;
    // Why it was refused, in words for the user, naming the image ("The file
    // sack.jpg ..." or "The image ..."); empty when it was taken.
    QString error;
};

// The long side of a stored photo, at most.
inline constexpr int MaxPhotoSide = 1600;
// The most a stored photo may hold: what a PNG of MaxPhotoSide pixels square
// takes at worst (four bytes a pixel, and the format's own bytes), more than
// any photo this program writes. A photo ready for storing that is larger is
// refused (PreparePhoto...), and so is one read back (ReadStoredPhoto).
inline constexpr qint64 MaxStoredPhotoBytes = qint64(MaxPhotoSide) * MaxPhotoSide * 4 + 1024 * 1024;

PhotoOutcome PreparePhotoFile(const QString& path, const PhotoLimits& limits = {});
// `name` names the image in a refusal (a file's name, or empty for "The
// image").
PhotoOutcome PreparePhotoBytes(const QByteArray& bytes, const QString& name = {}, const PhotoLimits& limits = {});

// A stored photo decoded for showing or printing: a photo read back from a
// job database, which may come from anywhere, gets the same checks before
// decoding, and must be of the size the program stores (MaxPhotoSide on its
// long side, MaxStoredPhotoBytes). The image, or why it cannot be shown.
struct StoredPhotoImage {
    QImage image;   // null when refused
    QString error;  // "The image ..."
};
StoredPhotoImage ReadStoredPhoto(const QByteArray& bytes);
