#pragma once

// Images in formats Qt cannot write here, made by the tests themselves, and what tests read
// off images they draw.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <limits>
#include <utility>

namespace TavrelTest {

// Writes \a image as a HEIC file (libheif with its HEVC encoder; an image with alpha gets an
// alpha image), with an Exif block of \a exifTags when there are any (pairs as for
// writeJPEGWithExif()); an empty string on success,
// else what failed (also when no HEVC encoder is installed).
QString writeHEICFile(const QImage &image, const QString &path,
                      const QList<std::pair<QString, QString>> &exifTags);
QString writeHEICFile(const QImage &image, const QString &path);
// As writeHEICFile(), as an AVIF file (libheif with its AV1 encoder).
QString writeAVIFFile(const QImage &image, const QString &path,
                      const QList<std::pair<QString, QString>> &exifTags);
QString writeAVIFFile(const QImage &image, const QString &path);
// Writes a small JPEG whose Exif data hold \a tags: pairs of an exiv2 key and its value in
// exiv2's text form ("Exif.GPSInfo.GPSLatitude", "48/1 12/1 0/1"), of \a picture (8 × 8 dark
// green when null). An empty string on success, else what failed.
QString writeJPEGWithExif(const QString &path, const QList<std::pair<QString, QString>> &tags,
                          const QImage &picture = QImage());
// A little-endian baseline TIFF of 8-bit grey pages, uncompressed, one strip each, every page
// carrying the orientation tag \a orientation (0: no tag). \a claimedWidth overrides the width
// every page declares.
QByteArray tiffFixture(const QList<QImage> &pages, int orientation, int claimedWidth = 0);
// The first and last columns of \a image from \a from up to \a to (not included) that hold any
// pixel other than \a background; {-1, -1} when none does.
std::pair<int, int> inkedColumns(const QImage &image, const QColor &background, int from = 0,
                                 int to = std::numeric_limits<int>::max());

} // namespace TavrelTest
