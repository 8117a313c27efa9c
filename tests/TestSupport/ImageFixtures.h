#pragma once

// Images in formats Qt cannot write here, made by the tests themselves.

#include <QImage>
#include <QString>

namespace TavrelTest {

// Writes \a image as a HEIC file (libheif with its HEVC encoder); an empty string on success,
// else what failed (also when no HEVC encoder is installed).
QString writeHEICFile(const QImage &image, const QString &path);

} // namespace TavrelTest
