/*
 * Presents the bytes of an image file as numbered pages and decodes their bitmaps on demand. The
 * constructor fills two parallel lists, page size and file frame index, so page numbers have no
 * holes even where frames were passed over. Afterwards image() answers from a short list of
 * decoded pages or goes through decode(), and keep() stores the result and lets the oldest go.
 */
#include "PagedEditors/VKTImageFrames.h"

#include "Common/NSImage+VKTMultipage.h"
#include "PagedEditors/PagedEditorsLogging.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/IndexSet.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Media/HEIFImage.h"

VKTImageFrames::VKTImageFrames(QByteArray data)
    : m_data(std::move(data))
{
    const QList<QSize> sizes = VKTMultipage::imageSizesFromData(m_data, true);
    for (qsizetype frame = 0; frame < sizes.size(); ++frame) {
        QSize size = sizes.at(frame);
        if (!size.isValid()) {
            // A reader that tells the size only by decoding: decoded now, and kept when it can be.
            const QList<QImage> images = VKTMultipage::imagesFromData(
                m_data, Platform::IndexSet(qint64(frame)), nullptr, nullptr, true);
            if (images.isEmpty())
                continue;
            size = images.first().size();
            m_frames.append(frame);
            m_sizes.append(size);
            keep(m_sizes.size() - 1, images.first());
            continue;
        }
        // A size with a zero side is valid to QSize but empty, and such a frame gets no page. If
        // frame 1 of three is passed over, page 1 is file frame 2.
        if (size.isEmpty())
            continue;
        m_frames.append(frame);
        m_sizes.append(size);
    }
    // HEIF is tried when the general reader yielded no page at all, so m_heif holds for the whole
    // object.
    if (m_sizes.isEmpty() && !m_data.isEmpty()) {
        Platform::Error error;
        const QImage heif = Platform::HEIFImage::imageFromData(m_data, &error);
        if (!heif.isNull()) {
            m_heif = true;
            m_frames.append(0);
            m_sizes.append(heif.size());
            keep(0, heif);
        }
    }
    // If more than three frames had to be decoded above, page 0 has already been pushed out and is
    // decoded again here.
    if (!m_sizes.isEmpty())
        image(0);
}

QSize VKTImageFrames::size(qsizetype index) const
{
    return index >= 0 && index < m_sizes.size() ? m_sizes.at(index) : QSize(0, 0);
}

bool VKTImageFrames::isDecoded(qsizetype index) const
{
    for (const Decoded &decoded : m_decoded) {
        if (decoded.index == index)
            return true;
    }
    return false;
}

QImage VKTImageFrames::image(qsizetype index)
{
    if (index < 0 || index >= m_sizes.size())
        return QImage();
    for (qsizetype i = 0; i < m_decoded.size(); ++i) {
        if (m_decoded.at(i).index == index) {
            m_decoded.move(i, m_decoded.size() - 1);
            return m_decoded.last().image;
        }
    }
    QImage image = decode(index);
    keep(index, image);
    return image;
}

QImage VKTImageFrames::decode(qsizetype index) const
{
    const QSize size = m_sizes.at(index);
    if (!m_heif) {
        const QList<QImage> images = VKTMultipage::imagesFromData(
            m_data, Platform::IndexSet(m_frames.at(index)), nullptr, nullptr, true);
        // Callers are told the stored size, so a bitmap of another size counts as not decoded.
        if (!images.isEmpty() && images.first().size() == size)
            return images.first();
    } else {
        const QImage heif = Platform::HEIFImage::imageFromData(m_data);
        if (heif.size() == size)
            return heif;
    }
    TAVREL_LOG(lcPagedEditors, Warning)
        << "Frame" << m_frames.at(index) << "of the image does not decode; shown blank";
    QImage blank(size, QImage::Format_ARGB32_Premultiplied);
    // image() keeps this blank like a real page, so a broken frame is not decoded again while it
    // stays in the list.
    blank.fill(Qt::white);
    return blank;
}

void VKTImageFrames::keep(qsizetype index, const QImage &image)
{
    m_decoded.append({ index, image });
    while (m_decoded.size() > MaximumDecodedFrames)
        m_decoded.removeFirst();
}
