#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Range.h"
#include "Platform/Foundation/Rect.h"
#include "Positions/VKTPagedRange.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {
class PDFDocument;
}

// The code of VKTErrorDomain for PDF lookup tables that cannot be built or read.
inline constexpr qint64 VKTPDFLookupTableErrorCode = 143;

// Reading directions of character lines, in page space (y grows upward).
enum VKTPDFCharacterLineDirection : quint64 {
    VKTPDFCharacterLineDirectionLeftToRight = 1,
    VKTPDFCharacterLineDirectionRightToLeft = 2,
    VKTPDFCharacterLineDirectionBottomToTop = 3,
    VKTPDFCharacterLineDirectionTopToBottom = 4,
};

/*!
    \brief The geometry of a PDF document's text, page by page: media box, rotation in quarter
    turns, the page's characters (one UTF-16 code unit each) with one rectangle per character, and
    the rectangles of image placeholders. PDF text locators count these characters, not the text
    the PDF library reports (image placeholders and oversized glyph boxes are left out).

    Coordinates are page space: points, origin at the lower left, y up, unrotated. Rectangles are
    held in flat blocks of four doubles per rectangle, one block per page.

    Built from a Platform::PDFDocument, stored as "PLUT" data (serialRepresentation(), read by
    lookupTableWithData()). Character lines are computed for all pages on the first line query
    (under a lock) and never stored. Apart from fixIrregularCharacterRects() a table does not
    change once made, so it may be read from any thread.

    Paged positions work as the paged NFC table's, with n(p) the page's number of characters;
    positions past the pages are clamped or answer NotFound.
*/
class VKTPDFLookupTable : public Platform::Coding
{
public:
    struct Page
    {
        Platform::Rect rect; // the media box
        quint64 rotation = 0; // quarter turns, 0 to 3
        QString characters;
        QByteArray characterRects; // 32 bytes per character
        quint64 numberOfImages = 0;
        QByteArray imageRects; // 32 bytes per image placeholder
    };
    using PagedRangeBlock
        = std::function<void(quint64 pageIndex, quint64 location, quint64 length)>;
    using CharacterLineBlock
        = std::function<void(quint64 lineIndex, quint64 direction, Platform::Range lineRange,
                             bool &stop, const Platform::Rect &lineRect)>;

    // Builds the table of \a document; null with \a error (VKTErrorDomain 143, "Text extraction
    // of PDF failed.") when a page gives no text or text that does not survive UTF-8.
    static std::shared_ptr<VKTPDFLookupTable>
    lookupTableWithPDFDocument(const Platform::PDFDocument &document,
                               Platform::Error *error = nullptr);
    // Reads "PLUT" data of version 1 (which needs \a document) or 2; null with \a error
    // (VKTErrorDomain 143) for data that cannot be read. Nothing of a failed read survives.
    static std::shared_ptr<VKTPDFLookupTable>
    lookupTableWithData(const Platform::PDFDocument *document, const QByteArray &data,
                        Platform::Error *error = nullptr);
    // The table as a document's "PDFLookupTable" metadatum holds it: "PLUT" data, read as by
    // lookupTableWithData(), or the keyed archive of a table that earlier versions of the file
    // import stored (decoded with secure coding, this class alone allowed). Every reader of a
    // stored table goes through here. Null with \a error for data of neither form.
    static std::shared_ptr<VKTPDFLookupTable>
    lookupTableWithStoredData(const Platform::PDFDocument *document, const QByteArray &data,
                              Platform::Error *error = nullptr);
    // A table of \a pages as they are (for readers of other stored forms and for tests).
    static std::shared_ptr<VKTPDFLookupTable> lookupTableWithPages(std::vector<Page> pages);

    // The version 2 "PLUT" bytes.
    QByteArray serialRepresentation() const;

    quint64 numberOfPages() const { return quint64(m_pages->size()); }
    const std::vector<Page> &pages() const { return *m_pages; }
    // Page indexes must be below numberOfPages() (a hard assertion).
    Platform::Rect rectForPage(quint64 pageIndex) const;
    quint64 rotationForPage(quint64 pageIndex) const;
    quint64 numberOfCharactersForPage(quint64 pageIndex) const;
    quint64 numberOfImagesForPage(quint64 pageIndex) const;
    QString charactersForPage(quint64 pageIndex) const;
    // NotFound answers the zero rectangle; another index must be below the page's count
    // ("characterIndex < numberOfCharacters").
    Platform::Rect rectForCharacter(quint64 characterIndex, quint64 pageIndex) const;
    // "imageIndex < numberOfImages".
    Platform::Rect rectForImage(quint64 imageIndex, quint64 pageIndex) const;

    // Removes the oversized glyph boxes of tables recorded without that rule; answers the boxed
    // paged locations (page, index before removal) of the removed characters, in order.
    QVariantList fixIrregularCharacterRects();

    VKTPagedLocation pagedLocationForGlobalLocation(quint64 globalLocation) const;
    VKTPagedRange pagedRangeForGlobalRange(Platform::Range globalRange) const;
    qint64 globalLocationForPagedLocation(VKTPagedLocation pagedLocation) const;
    Platform::Range globalRangeForPagedRange(VKTPagedRange pagedRange) const;
    void enumeratePagedRangesForGlobalRange(Platform::Range globalRange,
                                            const PagedRangeBlock &block) const;
    void enumerateRangesForPagedRange(VKTPagedRange pagedRange, const PagedRangeBlock &block) const;

    // Character lines and text geometry.
    void findCharacterLines() const;
    quint64 numberOfCharacterLinesForPage(quint64 pageIndex) const;
    // Each with the precondition "lineIndex < numberOfCharacterLines".
    quint64 characterDirectionForLine(quint64 lineIndex, quint64 pageIndex) const;
    Platform::Range characterRangeForLine(quint64 lineIndex, quint64 pageIndex) const;
    Platform::Rect characterRectForLine(quint64 lineIndex, quint64 pageIndex) const;
    // The bounds of the page's characters as the line grouping finds them.
    Platform::Rect charactersRectForPage(quint64 pageIndex) const;
    void enumerateCharacterLinesWithRange(Platform::Range range, quint64 pageIndex,
                                          const CharacterLineBlock &block) const;
    double advanceOfCharacter(quint64 characterIndex, quint64 lineIndex, quint64 pageIndex) const;
    // No rectangles (an empty list) where there is no array to answer.
    QList<Platform::Rect> rectsForRange(Platform::Range range, quint64 pageIndex,
                                        quint64 affinity) const;
    Platform::Rect rectForRange(Platform::Range range, quint64 pageIndex, quint64 affinity) const;
    qint64 characterAtPoint(Platform::Point point, quint64 pageIndex) const;
    qint64 imageAtPoint(Platform::Point point, quint64 pageIndex) const;
    qint64 nearestCharacterLocationAtPoint(Platform::Point point, quint64 pageIndex) const;
    Platform::Range rangeFromPoint(Platform::Point from, Platform::Point to,
                                   quint64 pageIndex) const;

    // Shares the pages; lines are computed again on demand.
    std::shared_ptr<VKTPDFLookupTable> copy() const;

    // Keyed archive (no version key): "numberOfPages" and the seven per-page lists.
    QString classNameForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder);
    static void registerClassForKeyedUnarchiver();

    // Whether a glyph box of \a rect is an oversized box on a page of \a mediaBox.
    static bool isIrregularCharacterRect(const Platform::Rect &rect,
                                         const Platform::Rect &mediaBox);

private:
    struct PageLines
    {
        std::vector<quint64> directions;
        std::vector<Platform::Range> ranges;
        std::vector<Platform::Rect> rects;
        Platform::Rect charactersRect;
    };

    VKTPDFLookupTable() = default;
    const Page &page(quint64 pageIndex) const;
    const PageLines &linesOfPage(quint64 pageIndex) const;
    static PageLines linesForPage(const Page &page);

    std::shared_ptr<const std::vector<Page>> m_pages = std::make_shared<std::vector<Page>>();
    mutable std::mutex m_linesMutex;
    mutable std::shared_ptr<const std::vector<PageLines>> m_lines;
};

// The rectangle \a index of a flat block of four doubles per rectangle.
Platform::Rect VKTPDFLookupTableRectAt(const QByteArray &rects, quint64 index);
void VKTPDFLookupTableAppendRect(QByteArray &rects, const Platform::Rect &rect);
