#include "Platform/Media/ImageMetadata.h"

#include "Platform/FileSystem/FileSystem.h"

#include <QFile>
#include <QtEndian>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>

namespace Platform::ImageMetadata {

namespace {

// HEIF files are read whole to find their Exif block: larger ones give no position.
constexpr qint64 maximumHEIFFileSize = qint64(1) << 30;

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

std::optional<GPSPosition> positionIn(const Exiv2::ExifData &exif)
{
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

std::optional<GPSPosition> positionIn(Exiv2::Image &image)
{
    image.readMetadata();
    return positionIn(image.exifData());
}

struct ContextFreer
{
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HandleFreer
{
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};

// Whether \a data starts like a HEIF file (HEIC, AVIF) that libheif reads.
bool isHEIF(const QByteArray &data)
{
    return data.size() >= 12
        && heif_check_filetype(reinterpret_cast<const uint8_t *>(data.constData()),
                               int(std::min<qsizetype>(data.size(), 64)))
        == heif_filetype_yes_supported;
}

// The position in the Exif block of the primary image of the HEIF file \a data. exiv2 0.27 reads
// such files only when told to, and then only item locations of some layouts (libheif's give no
// Exif data), so libheif finds the block and exiv2 reads the TIFF structure in it.
std::optional<GPSPosition> heifPosition(const QByteArray &data)
{
    if (!isHEIF(data))
        return std::nullopt;
    const std::unique_ptr<heif_context, ContextFreer> context(heif_context_alloc());
    if (!context
        || heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                      size_t(data.size()), nullptr)
                .code
            != heif_error_Ok)
        return std::nullopt;
    heif_image_handle *rawHandle = nullptr;
    const heif_error status = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    const std::unique_ptr<heif_image_handle, HandleFreer> handle(rawHandle);
    if (status.code != heif_error_Ok || !handle)
        return std::nullopt;
    heif_item_id block = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &block, 1) != 1)
        return std::nullopt;
    // The block is a part of the file: never larger than the file itself.
    const size_t size = heif_image_handle_get_metadata_size(handle.get(), block);
    if (size < 4 || size > size_t(data.size()))
        return std::nullopt;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(handle.get(), block, bytes.data()).code != heif_error_Ok)
        return std::nullopt;
    // Four bytes of big-endian offset from their end to the TIFF header.
    const quint32 offset = qFromBigEndian<quint32>(bytes.constData());
    if (offset > size - 4)
        return std::nullopt;
    const qsizetype start = 4 + qsizetype(offset);
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif,
                              reinterpret_cast<const Exiv2::byte *>(bytes.constData()) + start,
                              uint32_t(bytes.size() - start));
    return positionIn(exif);
}

// The first bytes of the file at \a path, enough to tell its kind.
QByteArray headOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64);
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
        if (std::optional<GPSPosition> position = image ? positionIn(*image) : std::nullopt)
            return position;
    } catch (const std::exception &) {
        // exiv2 reports unreadable data by throwing; a HEIF file may still be read below.
    }
    try {
        return heifPosition(data);
    } catch (const std::exception &) {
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
        if (std::optional<GPSPosition> position = image ? positionIn(*image) : std::nullopt)
            return position;
    } catch (const std::exception &) {
        // Unreadable for exiv2; a HEIF file may still be read below.
    }
    if (!isHEIF(headOfFile(resolved)) || attributes->size > maximumHEIFFileSize)
        return std::nullopt;
    const std::optional<QByteArray> data = FileSystem::readFile(resolved);
    if (!data)
        return std::nullopt;
    try {
        return heifPosition(*data);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace Platform::ImageMetadata
