#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

namespace Platform {
class Error;
} // namespace Platform

/*!
    \brief The frames of an image file that an image editor shows, one page each: the file's bytes
    are held, every frame's upright size is read once from the headers, and a frame is decoded
    only when asked for, the last three decoded being kept (a scanned multi-page TIFF would
    otherwise hold hundreds of full-size bitmaps).

    Pages are the frames the limits of VKTMultipage let through, in file order; a frame that
    cannot be reached or is too large has no page. Frames are turned upright by the orientation
    stored with the first frame, so page coordinates are those of the upright frame, one point a
    pixel. HEIF images, which Qt cannot read here, are decoded through Platform::HEIFImage (one
    page). A frame that decodes to nothing (its pixels cut short) shows as a blank page of its
    stated size.

    \note Main thread; the bytes are outside input.
*/
class VKTImageFrames
{
public:
    static constexpr qsizetype MaximumDecodedFrames = 3;

    // Reads the frames' sizes from \a data and decodes the first page (which the editor shows
    // first); no pages when the data is no readable image.
    explicit VKTImageFrames(QByteArray data);

    qsizetype count() const { return m_sizes.size(); }
    // The upright size of page \a index; the zero size beyond the pages.
    QSize size(qsizetype index) const;
    // Page \a index, decoded now unless it is among the kept ones; null beyond the pages.
    QImage image(qsizetype index);
    // Whether page \a index is decoded and kept.
    bool isDecoded(qsizetype index) const;
    qsizetype decodedCount() const { return m_decoded.size(); }

private:
    QImage decode(qsizetype index) const;
    void keep(qsizetype index, const QImage &image);

    struct Decoded
    {
        qsizetype index;
        QImage image;
    };

    QByteArray m_data;
    bool m_heif = false;
    QList<QSize> m_sizes;
    // The file's frame index of every page.
    QList<qint64> m_frames;
    // Most recently used last.
    QList<Decoded> m_decoded;
};
