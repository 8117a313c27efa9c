#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Platform {

/*!
    \brief The GPS position of photos, read from their Exif data through exiv2 (libheif finds
    the Exif block of HEIC and AVIF photos).

    The bytes are outside input: damaged, truncated or hostile files give no position, never a
    crash. A position is given only when the file holds both a latitude and a longitude, each
    finite and in range (|latitude| ≤ 90, |longitude| ≤ 180); the references "S" and "W" negate
    them, in either letter case.

    \note Any thread; nothing is shared between calls.
*/
namespace ImageMetadata {

struct GPSPosition
{
    double latitude = 0;
    double longitude = 0;
};

// The GPS position in the image \a data, in degrees; none without one.
std::optional<GPSPosition> gpsPositionFromData(const QByteArray &data);
// As gpsPositionFromData(), for the file at \a path (read only when it is a regular file).
std::optional<GPSPosition> gpsPositionFromFile(const QString &path);

} // namespace ImageMetadata

} // namespace Platform
