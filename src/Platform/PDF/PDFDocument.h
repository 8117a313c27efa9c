#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Range.h"
#include "Platform/Foundation/Rect.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {

// In the error of a PDF that cannot be opened because it is encrypted: true.
inline const QString PDFEncryptedErrorKey = QStringLiteral("PDFEncrypted");

// Which of a page's annotations a drawing of the page shows.
enum class PDFAnnotationDrawing {
    None,
    AllButPopup, // every annotation except "Popup" ones (their notes open only on demand)
};

/*!
    \brief One page of a PDF document, in page space: points, origin at the lower left corner of
    the page, y growing upward, before the page's rotation is applied.

    The page text is indexed in UTF-16 code units; every code unit has its own character bounds
    (both units of a surrogate pair share the glyph's). A page's boxes and rotation are read when
    the document hands it out, its text and glyph boxes once, on the first question about them.
*/
class PDFPage
{
public:
    virtual ~PDFPage();

    // The page's media box, with its origin as the file gives it.
    virtual Rect mediaBox() const = 0;
    // The page's rotation in degrees, clockwise, as the file gives it (a multiple of 90).
    virtual int rotation() const = 0;
    // The page text; a null string when the library gives no text for the page (an empty page
    // answers the empty, not the null string).
    virtual QString string() const = 0;
    // The bounds of the code unit \a index of string(); none for an index outside the text and
    // for characters without a glyph (the blanks and line ends between words).
    virtual std::optional<Rect> boundsForCharacterAtIndex(qint64 index) const = 0;
    // The page's crop box, the part of the media box a viewer shows (the media box where the file
    // gives none, or one that does not lie inside it), in page space.
    virtual Rect cropBox() const;
    /*
        The crop box drawn into an image of exactly \a size pixels, stretched to fill it: turned by
        rotation() as a viewer shows the page when \a upright is true, else unturned (page space
        with y down, pixel (0, 0) at the crop box's top left corner). The drawing fills the image
        with white and draws the page content and every annotation except "Popup" ones.
        A null image for a size that is empty or beyond 16,384 pixels a side or 2^26 pixels in
        all, a crop box without area, and a page that cannot be drawn. The base class draws
        nothing (a null image).
    */
    virtual QImage renderedImage(QSize size, bool upright = true) const;
    // As renderedImage(size, true), with the annotations \a annotations. The library is used by
    // one drawing of a document at a time (drawings of one document wait for each other).
    virtual QImage renderedImageWithAnnotations(QSize size, PDFAnnotationDrawing annotations) const;
    // The part \a slice (pixels, origin at the top left) of the page drawn upright at \a size:
    // an image of the slice's size. The limits of renderedImage() hold for the slice; the whole
    // size may reach 2^20 pixels a side. A null image for a slice outside the size.
    virtual QImage renderedSlice(QSize size, QRect slice, PDFAnnotationDrawing annotations) const;
    // The text of the selection of \a range: the code units of string() it covers, clipped to
    // the text; the empty string when the range lies outside it.
    QString selectionString(Range range) const;
};

/*!
    \brief An entry of a PDF document's outline (its bookmarks), read once.
*/
struct PDFOutlineItem
{
    QString title; // as the file gives it; empty when it gives none
    // The page the entry goes to, -1 when it goes nowhere in this document (no destination,
    // another file, a web address, a page that does not exist).
    qint64 pageIndex = -1;
    // The destination's point in page space, when it gives its left and top edges.
    std::optional<Point> point;
    QList<PDFOutlineItem> children;
};

/*!
    \brief A PDF document: its pages by index. A stand-in for the platform's PDF library; the
    program's own code sees only this interface, so tests hand in documents of their own.

    documentWithData() reads a file through poppler. A document is used on one thread at a time;
    only drawing its pages (renderedImage()) may happen on another thread than the one that reads
    them, and drawings of one document run one after the other.
*/
class PDFDocument
{
public:
    virtual ~PDFDocument();

    virtual qint64 pageCount() const = 0;
    // The page at \a index, or null for an index outside 0 to pageCount() - 1 (or a page the
    // library cannot read).
    virtual std::shared_ptr<const PDFPage> pageAtIndex(qint64 index) const = 0;

    // Reads what the first drawing of a page needs and would otherwise read itself (the
    // renderer's own reading of the file), so that a drawing started later begins at once. Like
    // drawing, it may run on the thread that draws the pages; nothing by default.
    virtual void prepareDrawing() const;

    // Outlines are read at most this deep and this many entries in all; the rest is left out.
    static constexpr int MaximumOutlineDepth = 64;
    static constexpr int MaximumOutlineItems = 10000;
    // The entries below the outline's root, in the file's order; none by default.
    virtual QList<PDFOutlineItem> outline() const;

    // The document of the PDF file \a data, or null with \a error set (CocoaErrorDomain
    // FileReadCorruptFileError) for data that is not a readable PDF file (damaged, truncated,
    // encrypted without a password: then with PDFEncryptedErrorKey true).
    static std::shared_ptr<PDFDocument> documentWithData(const QByteArray &data,
                                                         Error *error = nullptr);
    // As documentWithData(), for the file at \a path (FileReadNoSuchFileError and the like when
    // it cannot be read).
    static std::shared_ptr<PDFDocument> documentWithContentsOfFile(const QString &path,
                                                                   Error *error = nullptr);

    // How often a drawing of a page began while another drawing of the same document ran, in
    // this process (a fault of the caller: the library is not made for it); for tests.
    static qint64 overlappingDrawingCount();
};

} // namespace Platform
