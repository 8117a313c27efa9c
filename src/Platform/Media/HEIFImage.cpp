/*
 * Decodes the primary picture of HEIF data through libheif into a QImage with its own pixels, in
 * 8-bit RGB or RGBA. imageFromFile checks the file's type and size, reads it whole and hands the
 * bytes to imageFromData, which checks the declared sizes before decoding and the decoded ones
 * before copying. Failure at any step returns a null image; the error pointer may be null. The
 * libheif objects are held by unique_ptr, so each early return releases what was made so far.
 */
#include "Platform/Media/HEIFImage.h"

#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Media/HEIFImage_p.h"

#include <QFileInfo>

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace Platform::HEIFImage {

namespace {

constexpr int maximumSide = 16384;
// Equal to maximumSide squared (16384 * 16384 = 2^28), so this limit starts to matter by itself
// only when the side limit is raised.
constexpr qint64 maximumPixels = qint64(1) << 28;
// The file is read into memory whole, so this also bounds that buffer.
constexpr qint64 maximumFileSize = qint64(1) << 30;

// The freers let unique_ptr own libheif's C objects; unique_ptr does not call them for a null
// pointer.
struct ContextFreer
{
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HandleFreer
{
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct ImageFreer
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};

Error heifError(const QString &reason)
{
    return Error::make(CocoaErrorDomain, FileReadCorruptFileError,
                       QStringLiteral("The image cannot be read: %1.").arg(reason));
}

// The message may be null or empty; the numeric code then stands in, so the error text always
// names a reason.
QString reasonOf(const heif_error &error)
{
    return error.message && *error.message ? QString::fromUtf8(error.message)
                                           : QStringLiteral("libheif error %1").arg(error.code);
}

} // namespace

QImage imageFromData(const QByteArray &data, Error *error)
{
    if (data.size() < 12) {
        if (error)
            *error = heifError(QStringLiteral("too short"));
        return {};
    }
    // Declared before the handle and the image and therefore destroyed after them.
    const std::unique_ptr<heif_context, ContextFreer> context(heif_context_alloc());
    if (!context) {
        if (error)
            *error = heifError(QStringLiteral("out of memory"));
        return {};
    }
    // The context keeps pointing into the bytes of data, which must stay unchanged and alive as
    // long as the context; both hold, since the context ends with this function.
    heif_error status = heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                                   size_t(data.size()), nullptr);
    if (status.code != heif_error_Ok) {
        if (error)
            *error = heifError(reasonOf(status));
        return {};
    }
    heif_image_handle *rawHandle = nullptr;
    status = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    // Owned before the status is looked at, so that it is released on either path. The decoded
    // image below is treated the same way.
    const std::unique_ptr<heif_image_handle, HandleFreer> handle(rawHandle);
    if (status.code != heif_error_Ok || !handle) {
        if (error)
            *error = heifError(reasonOf(status));
        return {};
    }
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    // The decoder sizes its pictures by what the streams declare, not by the container: each
    // stream must declare its own item's picture, within the same limits.
    heif_item_id primary = 0;
    // The order matters: the limits are checked first, and streamsAgreeWithItems comes last
    // because it needs the primary item's ID, which the call before it fills in. All of this
    // precedes heif_decode_image, where memory for the picture is taken.
    if (width <= 0 || height <= 0 || width > maximumSide || height > maximumSide
        || qint64(width) * height > maximumPixels
        || heif_context_get_primary_image_ID(context.get(), &primary).code != heif_error_Ok
        || !streamsAgreeWithItems(data, primary, maximumSide, maximumPixels)) {
        if (error)
            *error = heifError(QStringLiteral("no usable picture size"));
        return {};
    }
    // Decides three things that must agree: the chroma asked of the decoder, the bytes a pixel and
    // the QImage format.
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image *rawImage = nullptr;
    status = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                               nullptr);
    const std::unique_ptr<heif_image, ImageFreer> image(rawImage);
    if (status.code != heif_error_Ok || !image) {
        if (error)
            *error = heifError(reasonOf(status));
        return {};
    }
    // The sizes are asked again of the decoded image, since the copy below goes by these and not
    // by the handle's.
    const int decodedWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *plane
        = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int bytesPerPixel = alpha ? 4 : 3;
    // Each row must hold all its pixels: 100 pixels of RGB need a stride of at least 300. The side
    // limit is tested before the product, which therefore stays within int.
    if (!plane || decodedWidth <= 0 || decodedHeight <= 0 || decodedWidth > maximumSide
        || decodedHeight > maximumSide || stride < decodedWidth * bytesPerPixel) {
        if (error)
            *error = heifError(QStringLiteral("the picture cannot be decoded"));
        return {};
    }
    QImage result(decodedWidth, decodedHeight,
                  alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // QImage reports a failed allocation by being null; scanLine must not be used then.
    if (result.isNull()) {
        if (error)
            *error = heifError(QStringLiteral("out of memory"));
        return {};
    }
    // Copied row by row because the strides may differ: 101 RGB pixels are 303 bytes, which QImage
    // pads to 304, while libheif chooses its own stride. The offset is computed in 64 bits, as
    // rows times stride may exceed int.
    for (int row = 0; row < decodedHeight; ++row)
        std::memcpy(result.scanLine(row), plane + qint64(row) * stride,
                    size_t(decodedWidth) * bytesPerPixel);
    return result;
}

QImage imageFromFile(const QString &path, Error *error)
{
    // Links are resolved first, so that the type and size checked are those of the file a link
    // leads to and not of the link.
    const std::optional<FileSystem::FileAttributes> attributes
        = FileSystem::attributes(FileSystem::resolvingSymlinks(path), error);
    if (!attributes)
        return {};
    // Checked before reading, so that a directory or other special file, or one above the limit,
    // is not loaded at all.
    if (attributes->type != FileSystem::FileType::Regular || attributes->size > maximumFileSize) {
        if (error)
            *error = heifError(QStringLiteral("“%1” is no image file of a usable size")
                                   .arg(QFileInfo(path).fileName()));
        return {};
    }
    const std::optional<QByteArray> data = FileSystem::readFile(path, error);
    if (!data)
        return {};
    return imageFromData(*data, error);
}

} // namespace Platform::HEIFImage
