#include "Platform/Media/ImageMetadata.h"

#include "Platform/FileSystem/FileSystem.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>

namespace Platform::ImageMetadata {

namespace {

void prepareExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The XMP parser must be set up once before threads read metadata.
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

// Degrees, minutes and seconds of the rational value at \a key as one number of degrees; none
// when the value is missing, has a zero denominator or is not finite.
std::optional<double> degreesAt(const Exiv2::ExifData &exif, const char *key)
{
    const auto datum = exif.findKey(Exiv2::ExifKey(key));
    if (datum == exif.end() || datum->count() == 0)
        return std::nullopt;
    double degrees = 0;
    double divisor = 1;
    // The tags are unsigned rationals; exiv2's toRational() casts them to signed ones, which
    // turns numerators and denominators from 2^31 on negative. Read them unsigned.
    const auto *unsignedValue = dynamic_cast<const Exiv2::URationalValue *>(&datum->value());
    for (long part = 0; part < std::min<long>(datum->count(), 3); ++part) {
        double numerator = 0;
        double denominator = 0;
        if (unsignedValue) {
            numerator = unsignedValue->value_.at(std::size_t(part)).first;
            denominator = unsignedValue->value_.at(std::size_t(part)).second;
        } else {
            const Exiv2::Rational rational = datum->toRational(part);
            numerator = rational.first;
            denominator = rational.second;
        }
        if (denominator == 0)
            return std::nullopt;
        degrees += numerator / denominator / divisor;
        divisor *= 60;
    }
    if (!std::isfinite(degrees))
        return std::nullopt;
    return degrees;
}

bool referenceIs(const Exiv2::ExifData &exif, const char *key, char letter)
{
    const auto datum = exif.findKey(Exiv2::ExifKey(key));
    if (datum == exif.end())
        return false;
    const QString text = QString::fromStdString(datum->toString()).trimmed();
    return text.size() == 1 && text.at(0).toUpper() == QLatin1Char(letter);
}

std::optional<GPSPosition> positionIn(Exiv2::Image &image)
{
    image.readMetadata();
    const Exiv2::ExifData &exif = image.exifData();
    std::optional<double> latitude = degreesAt(exif, "Exif.GPSInfo.GPSLatitude");
    std::optional<double> longitude = degreesAt(exif, "Exif.GPSInfo.GPSLongitude");
    if (!latitude || !longitude)
        return std::nullopt;
    if (referenceIs(exif, "Exif.GPSInfo.GPSLatitudeRef", 'S'))
        *latitude = -*latitude;
    if (referenceIs(exif, "Exif.GPSInfo.GPSLongitudeRef", 'W'))
        *longitude = -*longitude;
    if (std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return std::nullopt;
    return GPSPosition { *latitude, *longitude };
}

} // namespace

std::optional<GPSPosition> gpsPositionFromData(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    prepareExiv2();
    try {
        // exiv2 0.27 hands back a std::auto_ptr; it is owned here at once.
        const std::unique_ptr<Exiv2::Image> image(
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(data.constData()),
                                      long(data.size()))
                .release());
        return image ? positionIn(*image) : std::nullopt;
    } catch (const std::exception &) {
        // exiv2 reports unreadable data by throwing.
        return std::nullopt;
    }
}

std::optional<GPSPosition> gpsPositionFromFile(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString resolved = FileSystem::resolvingSymlinks(path);
    const std::optional<FileSystem::FileAttributes> attributes = FileSystem::attributes(resolved);
    if (!attributes || attributes->type != FileSystem::FileType::Regular)
        return std::nullopt;
    prepareExiv2();
    try {
        const std::unique_ptr<Exiv2::Image> image(
            Exiv2::ImageFactory::open(QFile::encodeName(resolved).toStdString()).release());
        return image ? positionIn(*image) : std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace Platform::ImageMetadata
