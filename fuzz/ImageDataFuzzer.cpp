// Feeds arbitrary bytes to the decoding of stored image files (every page, as stored and turned
// upright, and a cut-out of each page). Pages that come out must have the size the limits allow.

#include "Common/NSImage+VKTMultipage.h"
#include "Common/NSImage+VKTSubImage.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint64 count = VKTMultipage::numberOfImagesFromData(bytes);
    if (count < 0 || count > VKTMultipage::VKTMultipageMaximumImageCount)
        std::abort();
    for (bool rotate : { false, true }) {
        qint64 rotation = -1;
        bool flipped = false;
        const QList<QImage> pages
            = VKTMultipage::imagesFromData(bytes, std::nullopt, &rotation, &flipped, rotate);
        if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
            std::abort();
        if (pages.size() > count)
            std::abort();
        for (const QImage &page : pages) {
            if (page.isNull() || page.width() > VKTMultipage::VKTMultipageMaximumImageSide
                || page.height() > VKTMultipage::VKTMultipageMaximumImageSide)
                std::abort();
            VKTSubImage::subImageWithRect(page, Platform::Rect(1, 1, 8, 8), rotate);
        }
    }
    return 0;
}
