#pragma once

// Images in formats Qt cannot write here, made by the tests themselves.

#include <QImage>
#include <QList>
#include <QString>

#include <utility>

namespace TavrelTest {

// Writes \a image as a HEIC file (libheif with its HEVC encoder); an empty string on success,
// else what failed (also when no HEVC encoder is installed).
QString writeHEICFile(const QImage &image, const QString &path);
// Writes a small JPEG whose Exif data hold \a tags: pairs of an exiv2 key and its value in
// exiv2's text form ("Exif.GPSInfo.GPSLatitude", "48/1 12/1 0/1"). An empty string on success,
// else what failed.
QString writeJPEGWithExif(const QString &path, const QList<std::pair<QString, QString>> &tags);

} // namespace TavrelTest
