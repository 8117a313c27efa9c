#include "Platform/Media/ImageMetadata.h"

#include "Platform/FileSystem/FileSystem.h"

#include <QBuffer>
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

// What libheif may read of a HEIF file in all to find its Exif block: the boxes that describe
// the images and their metadata items are small next to the image data, which is never read.
// A file that needs more (hostile extents, or items that overlap) gives no position.
constexpr qint64 heifReadBudget = qint64(64) << 20;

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

// Whether exiv2 took the data for a movie (an ISO media, RIFF, Matroska or ASF file). Its movie
// readers keep no Exif data, and they walk a box's claimed size a few bytes at a time, so a
// HEIC file or a few hostile bytes would keep them busy for minutes: such data are not read.
// The type numbers are those of exiv2's movie headers, which exiv2.hpp leaves out.
bool isMovie(const Exiv2::Image &image)
{
    constexpr int riff = 20;
    constexpr int mkv = 21;
    constexpr int qtime = 22;
    constexpr int asf = 24;
    const int type = image.imageType();
    return type == riff || type == mkv || type == qtime || type == asf;
}

std::optional<GPSPosition> positionIn(Exiv2::Image &image)
{
    if (isMovie(image))
        return std::nullopt;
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

// Whether \a head, the first bytes of a file, starts like a HEIF file (HEIC, AVIF) that libheif
// reads.
bool isHEIF(const QByteArray &head)
{
    return head.size() >= 12
        && heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()),
                               int(std::min<qsizetype>(head.size(), 64)))
        == heif_filetype_yes_supported;
}

// The bytes of a HEIF file as libheif reads them: from a device of a known size, never past its
// end and never more than heifReadBudget in all.
struct HEIFSource
{
    QIODevice *device = nullptr;
    qint64 size = 0;
    qint64 bytesRead = 0;
};

HEIFSource &sourceOf(void *userdata)
{
    return *static_cast<HEIFSource *>(userdata);
}

int64_t sourcePosition(void *userdata)
{
    return sourceOf(userdata).device->pos();
}

// 0 when all \a size bytes were read, as libheif expects.
int sourceRead(void *data, size_t size, void *userdata)
{
    HEIFSource &source = sourceOf(userdata);
    const qint64 position = source.device->pos();
    if (size > size_t(heifReadBudget - source.bytesRead) || position < 0
        || size > size_t(source.size - position))
        return 1;
    source.bytesRead += qint64(size);
    return source.device->read(static_cast<char *>(data), qint64(size)) == qint64(size) ? 0 : 1;
}

int sourceSeek(int64_t position, void *userdata)
{
    HEIFSource &source = sourceOf(userdata);
    return position >= 0 && position <= source.size && source.device->seek(position) ? 0 : 1;
}

heif_reader_grow_status sourceWait(int64_t targetSize, void *userdata)
{
    return targetSize <= sourceOf(userdata).size ? heif_reader_grow_status_size_reached
                                                 : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader heifSourceReader = { 1, sourcePosition, sourceRead, sourceSeek, sourceWait };

// The position in the Exif block of the primary image of the HEIF file on \a device (open for
// reading, at its start). exiv2 0.27 reads such files only when told to, and then only item
// locations of some layouts (libheif's give no Exif data), so libheif finds the block and exiv2
// reads the TIFF structure in it.
std::optional<GPSPosition> heifPosition(QIODevice &device)
{
    HEIFSource source { &device, device.size() };
    if (!isHEIF(device.peek(64)))
        return std::nullopt;
    const std::unique_ptr<heif_context, ContextFreer> context(heif_context_alloc());
    if (!context
        || heif_context_read_from_reader(context.get(), &heifSourceReader, &source, nullptr).code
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
    // The block was read from the file: never larger than the file itself.
    const size_t size = heif_image_handle_get_metadata_size(handle.get(), block);
    if (size < 4 || size > size_t(source.size))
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
        QBuffer buffer;
        buffer.setData(data);
        if (!buffer.open(QIODevice::ReadOnly))
            return std::nullopt;
        return heifPosition(buffer);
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
    try {
        QFile file(resolved);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return heifPosition(file);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace Platform::ImageMetadata
