/*
 * Builds PDF lookup tables from a document or a keyed archive and answers per-page queries and
 * position conversions from them. Both ways in gather a vector of pages and hand it to
 * lookupTableWithPages(), which freezes it behind a shared pointer to const. Queries read that
 * vector, and position conversions pass its page lengths to the shared paging functions.
 * fixIrregularCharacterRects() swaps in a new vector instead of editing the old one, so copies
 * that share the pages are unaffected. Throughout, character i of a page belongs to rectangle i of
 * its block, and code that drops one must drop the other.
 */
#include "Positions/VKTPDFLookupTable.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTPagedTextPaging_p.h"

#include <cstring>

namespace {

constexpr char pdfTextExtractionError[] = "Text extraction of PDF failed.";
constexpr char16_t pdfObjectReplacementCharacter = u'\uFFFC';

// The page lengths n(p) of a table, as the paging functions read them.
struct PDFLookupTableCharacterCounts
{
    // A reference, not a copy: the adapter must not outlive the vector it was made from. The
    // functions below create it for a single call.
    const std::vector<VKTPDFLookupTable::Page> &pages;
    qsizetype size() const { return qsizetype(pages.size()); }
    quint64 operator[](quint64 page) const
    {
        return quint64(pages[size_t(page)].characters.size());
    }
};

} // namespace

// Rectangle i occupies bytes 32 * i to 32 * i + 31, so index 2 reads bytes 64 to 95. The index is
// not checked here; callers must have compared it with the page's count. The bytes are copied out
// because a byte array's data need not be aligned for doubles.
Platform::Rect VKTPDFLookupTableRectAt(const QByteArray &rects, quint64 index)
{
    double values[4] = {};
    std::memcpy(values, rects.constData() + index * sizeof(values), sizeof(values));
    return Platform::Rect(values[0], values[1], values[2], values[3]);
}

void VKTPDFLookupTableAppendRect(QByteArray &rects, const Platform::Rect &rect)
{
    // The order x, y, width, height must stay the one VKTPDFLookupTableRectAt() reads, as must the
    // four doubles per rectangle that the archive reader checks for.
    const double values[4] = { rect.origin.x, rect.origin.y, rect.size.width, rect.size.height };
    rects.append(reinterpret_cast<const char *>(values), sizeof(values));
}

// A box is oversized when one side exceeds 300 points and both sides cover at least nine tenths of
// the media box. On a 612 by 792 page the limits are 550.8 and 712.8, so a 600 by 780 box is
// oversized, while a 600 by 20 box is not. The 300 point condition keeps glyphs that fill a very
// small page.
bool VKTPDFLookupTable::isIrregularCharacterRect(const Platform::Rect &rect,
                                                 const Platform::Rect &mediaBox)
{
    const double width = rect.size.width;
    const double height = rect.size.height;
    return (width > 300 || height > 300) && width >= 0.9 * mediaBox.size.width
        && height >= 0.9 * mediaBox.size.height;
}

std::shared_ptr<VKTPDFLookupTable>
VKTPDFLookupTable::lookupTableWithPDFDocument(const Platform::PDFDocument &document,
                                              Platform::Error *error)
{
    std::vector<Page> pages;
    // A negative page count is taken as zero; cast to size_t it would ask reserve() for an
    // enormous size.
    const qint64 count = std::max<qint64>(document.pageCount(), 0);
    pages.reserve(size_t(count));
    for (qint64 index = 0; index < count; ++index) {
        Page page;
        const std::shared_ptr<const Platform::PDFPage> pdfPage = document.pageAtIndex(index);
        QString text;
        if (pdfPage) {
            page.rect = pdfPage->mediaBox();
            // Brings the rotation into 0 to 3 even when it is negative, since the C++ remainder
            // keeps the sign: -90 gives -1, then 3, and 450 gives 5, then 1.
            page.rotation = quint64(((pdfPage->rotation() / 90) % 4 + 4) % 4);
            text = pdfPage->string();
        }
        // Text that does not survive UTF-8 (lone surrogates) could not be stored as "PLUT".
        if (text.isNull() || QString::fromUtf8(text.toUtf8()) != text) {
            if (error)
                *error = WZRecovery::errorWithDomain(
                    VKTErrorDomain, VKTPDFLookupTableErrorCode,
                    VKTLocalization::VKTLocalizedString(
                        pdfTextExtractionError, QString::fromLatin1(pdfTextExtractionError)));
            return nullptr;
        }
        page.characters.reserve(text.size());
        for (qsizetype j = 0; j < text.size(); ++j) {
            // j counts the PDF library's text, not the stored characters, which fall behind it
            // with each unit left out. For "a", a placeholder and "b", the stored text is "ab":
            // "b" has j = 2 but stored index 1. A unit without bounds gets the default rectangle,
            // so that it still has an entry.
            const Platform::Rect rect
                = pdfPage->boundsForCharacterAtIndex(j).value_or(Platform::Rect());
            const QChar unit = text.at(j);
            // Placeholders are sorted out before the size test, so an image that fills the page
            // keeps its rectangle.
            if (unit == QChar(pdfObjectReplacementCharacter)) {
                VKTPDFLookupTableAppendRect(page.imageRects, rect);
                ++page.numberOfImages;
            } else if (!isIrregularCharacterRect(rect, page.rect)) {
                VKTPDFLookupTableAppendRect(page.characterRects, rect);
                // A zero unit is stored as a space rather than dropped, because its rectangle has
                // just been appended.
                page.characters.append(unit.unicode() == 0 ? QChar(u' ') : unit);
            }
        }
        pages.push_back(std::move(page));
    }
    if (error)
        *error = Platform::Error();
    return lookupTableWithPages(std::move(pages));
}

// Takes the pages unchecked: the caller vouches that the rectangle blocks match the characters and
// the image count.
std::shared_ptr<VKTPDFLookupTable> VKTPDFLookupTable::lookupTableWithPages(std::vector<Page> pages)
{
    std::shared_ptr<VKTPDFLookupTable> table(new VKTPDFLookupTable);
    table->m_pages = std::make_shared<const std::vector<Page>>(std::move(pages));
    return table;
}

const VKTPDFLookupTable::Page &VKTPDFLookupTable::page(quint64 pageIndex) const
{
    // The per-page accessors go through this check. The reference it returns points into the
    // current vector and must not be kept across fixIrregularCharacterRects(), which may release
    // that vector.
    TAVREL_PARAMETER_ASSERT(pageIndex < numberOfPages());
    return (*m_pages)[size_t(pageIndex)];
}

Platform::Rect VKTPDFLookupTable::rectForPage(quint64 pageIndex) const
{
    return page(pageIndex).rect;
}

quint64 VKTPDFLookupTable::rotationForPage(quint64 pageIndex) const
{
    return page(pageIndex).rotation;
}

quint64 VKTPDFLookupTable::numberOfCharactersForPage(quint64 pageIndex) const
{
    return quint64(page(pageIndex).characters.size());
}

quint64 VKTPDFLookupTable::numberOfImagesForPage(quint64 pageIndex) const
{
    return page(pageIndex).numberOfImages;
}

QString VKTPDFLookupTable::charactersForPage(quint64 pageIndex) const
{
    return page(pageIndex).characters;
}

Platform::Rect VKTPDFLookupTable::rectForCharacter(quint64 characterIndex, quint64 pageIndex) const
{
    // NotFound is answered before the page is looked up, so in that case the page index is not
    // checked either.
    if (characterIndex == quint64(Platform::NotFound))
        return Platform::Rect();
    const Page &p = page(pageIndex);
    const quint64 numberOfCharacters = quint64(p.characters.size());
    TAVREL_PARAMETER_ASSERT(characterIndex < numberOfCharacters);
    return VKTPDFLookupTableRectAt(p.characterRects, characterIndex);
}

Platform::Rect VKTPDFLookupTable::rectForImage(quint64 imageIndex, quint64 pageIndex) const
{
    if (imageIndex == quint64(Platform::NotFound))
        return Platform::Rect();
    const Page &p = page(pageIndex);
    const quint64 numberOfImages = p.numberOfImages;
    TAVREL_PARAMETER_ASSERT(imageIndex < numberOfImages);
    return VKTPDFLookupTableRectAt(p.imageRects, imageIndex);
}

QVariantList VKTPDFLookupTable::fixIrregularCharacterRects()
{
    QVariantList removed;
    // Works on a copy, since the current vector is const and may be shared with tables made by
    // copy().
    std::vector<Page> pages = *m_pages;
    for (quint64 p = 0; p < quint64(pages.size()); ++p) {
        Page &page = pages[size_t(p)];
        QString characters;
        QByteArray rects;
        for (qsizetype i = 0; i < page.characters.size(); ++i) {
            // The index i runs over the old characters and old rectangles, which are left alone
            // until the page is finished. Removing characters 1 and 3 of page 0 therefore reports
            // (0, 1) and (0, 3), not (0, 1) and (0, 2).
            const Platform::Rect rect = VKTPDFLookupTableRectAt(page.characterRects, quint64(i));
            if (isIrregularCharacterRect(rect, page.rect)) {
                removed.append(VKTPagedRangeBoxing::valueWithPagedLocation(
                    VKTPagedLocationMake(p, quint64(i))));
                continue;
            }
            characters.append(page.characters.at(i));
            VKTPDFLookupTableAppendRect(rects, rect);
        }
        page.characters = characters;
        page.characterRects = rects;
    }
    // With nothing removed, the rebuilt pages are discarded and the table keeps its vector and any
    // computed lines. Otherwise the lines must go together with the pages, because their ranges
    // count characters by the old indexes.
    if (!removed.isEmpty()) {
        std::lock_guard lock(m_linesMutex);
        m_pages = std::make_shared<const std::vector<Page>>(std::move(pages));
        m_lines.reset();
    }
    return removed;
}

VKTPagedLocation VKTPDFLookupTable::pagedLocationForGlobalLocation(quint64 globalLocation) const
{
    return VKTPagedTextPaging::pagedLocation(PDFLookupTableCharacterCounts { *m_pages },
                                             globalLocation);
}

VKTPagedRange VKTPDFLookupTable::pagedRangeForGlobalRange(Platform::Range globalRange) const
{
    return VKTPagedTextPaging::pagedRange(PDFLookupTableCharacterCounts { *m_pages }, globalRange);
}

qint64 VKTPDFLookupTable::globalLocationForPagedLocation(VKTPagedLocation pagedLocation) const
{
    return VKTPagedTextPaging::globalLocation(PDFLookupTableCharacterCounts { *m_pages },
                                              pagedLocation);
}

Platform::Range VKTPDFLookupTable::globalRangeForPagedRange(VKTPagedRange pagedRange) const
{
    return VKTPagedTextPaging::globalRange(PDFLookupTableCharacterCounts { *m_pages }, pagedRange);
}

void VKTPDFLookupTable::enumeratePagedRangesForGlobalRange(Platform::Range globalRange,
                                                           const PagedRangeBlock &block) const
{
    TAVREL_PARAMETER_ASSERT(block);
    // Named because it is used twice: the global range is first turned into a paged range, which
    // is then split by page using the same lengths.
    const PDFLookupTableCharacterCounts counts { *m_pages };
    VKTPagedTextPaging::enumerateRangesForPagedRange(
        counts, VKTPagedTextPaging::pagedRange(counts, globalRange), block);
}

void VKTPDFLookupTable::enumerateRangesForPagedRange(VKTPagedRange pagedRange,
                                                     const PagedRangeBlock &block) const
{
    TAVREL_PARAMETER_ASSERT(block);
    VKTPagedTextPaging::enumerateRangesForPagedRange(PDFLookupTableCharacterCounts { *m_pages },
                                                     pagedRange, block);
}

std::shared_ptr<VKTPDFLookupTable> VKTPDFLookupTable::copy() const
{
    // The new table starts without lines, so the source's line cache and its mutex are not
    // touched.
    std::shared_ptr<VKTPDFLookupTable> table(new VKTPDFLookupTable);
    table->m_pages = m_pages;
    return table;
}

// Keyed archive.

QString VKTPDFLookupTable::classNameForKeyedArchiver() const
{
    return QStringLiteral("VKTPDFLookupTable");
}

void VKTPDFLookupTable::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    // Seven parallel lists with one entry per page. The character and image counts repeat what the
    // text and blocks already imply, and decodeWithCoder() compares them to detect a damaged
    // archive.
    QVariantList rects, rotations, characterCounts, characters, characterRects, imageCounts,
        imageRects;
    for (const Page &page : *m_pages) {
        rects.append(QVariant::fromValue(Platform::BoxedRect { page.rect }));
        rotations.append(QVariant::fromValue(qint64(page.rotation)));
        characterCounts.append(QVariant::fromValue(qint64(page.characters.size())));
        characters.append(page.characters);
        characterRects.append(page.characterRects);
        imageCounts.append(QVariant::fromValue(qint64(page.numberOfImages)));
        imageRects.append(page.imageRects);
    }
    coder.encodeInteger(qint64(numberOfPages()), QStringLiteral("numberOfPages"));
    coder.encodeObject(rects, QStringLiteral("rectForPages"));
    coder.encodeObject(rotations, QStringLiteral("rotationForPages"));
    coder.encodeObject(characterCounts, QStringLiteral("numberOfCharactersForPages"));
    coder.encodeObject(characters, QStringLiteral("charactersForPages"));
    coder.encodeObject(characterRects, QStringLiteral("characterRectsForPages"));
    coder.encodeObject(imageCounts, QStringLiteral("numberOfImagesForPages"));
    coder.encodeObject(imageRects, QStringLiteral("imageRectsForPages"));
}

namespace {

// Accepts only the four listed integer types and no negative value. Without the type test,
// toLongLong() would also convert strings, booleans and fractions.
bool pdfLookupTableArchiveInteger(const QVariant &value, qint64 &out)
{
    const int type = value.typeId();
    if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt
        && type != QMetaType::ULongLong)
        return false;
    bool ok = false;
    out = value.toLongLong(&ok);
    return ok && out >= 0;
}

} // namespace

// Every list must have one entry per page, and each page's counts must match its text and its
// rectangle blocks; otherwise the archive is refused, never read half.
Platform::CodingPtr VKTPDFLookupTable::decodeWithCoder(Platform::KeyedUnarchiver &coder)
{
    const qint64 count = coder.decodeIntegerForKey(QStringLiteral("numberOfPages"));
    // The order matters: the page loop below addresses the lists by position, from 0 for the media
    // boxes to 6 for the image rectangles.
    const QStringList keys { QStringLiteral("rectForPages"),
                             QStringLiteral("rotationForPages"),
                             QStringLiteral("numberOfCharactersForPages"),
                             QStringLiteral("charactersForPages"),
                             QStringLiteral("characterRectsForPages"),
                             QStringLiteral("numberOfImagesForPages"),
                             QStringLiteral("imageRectsForPages") };
    QList<QVariantList> lists;
    bool valid = count >= 0 && coder.error().isNull();
    // After the first failure the remaining keys are not decoded. Each list that passes has
    // exactly count entries, which is what allows the loop below to index it without checks.
    for (const QString &key : keys) {
        const QVariant list = valid ? coder.decodeObjectForKey(key) : QVariant();
        valid = valid && list.typeId() == QMetaType::QVariantList && list.toList().size() == count;
        lists.append(valid ? list.toList() : QVariantList());
    }
    std::vector<Page> pages;
    for (qint64 p = 0; valid && p < count; ++p) {
        Page page;
        qint64 rotation = 0, characters = 0, images = 0;
        const QVariant rect = lists[0][p];
        // The types are tested before the values are taken, because a QVariant of the wrong type
        // would quietly convert to an empty or default value.
        valid = rect.userType() == qMetaTypeId<Platform::BoxedRect>()
            && pdfLookupTableArchiveInteger(lists[1][p], rotation) && rotation < 4
            && pdfLookupTableArchiveInteger(lists[2][p], characters)
            && lists[3][p].typeId() == QMetaType::QString
            && lists[4][p].typeId() == QMetaType::QByteArray
            && pdfLookupTableArchiveInteger(lists[5][p], images)
            && lists[6][p].typeId() == QMetaType::QByteArray;
        if (!valid)
            break;
        page.rect = rect.value<Platform::BoxedRect>().rect;
        page.rotation = quint64(rotation);
        page.characters = lists[3][p].toString();
        page.characterRects = lists[4][p].toByteArray();
        page.numberOfImages = quint64(images);
        page.imageRects = lists[6][p].toByteArray();
        // Three characters need 96 bytes of rectangles. The stored count is compared with the real
        // text length first, so the multiplication by 32 works on a number already known to be
        // small. The image count has no such bound, hence the division, and the remainder test
        // refuses a block that ends inside a rectangle.
        valid = page.characters.size() == characters
            && page.characterRects.size() == characters * 32
            && page.imageRects.size() / 32 == images && page.imageRects.size() % 32 == 0;
        pages.push_back(std::move(page));
    }
    if (!valid) {
        // An error the coder already carries is kept, as it tells more than the general one set
        // here.
        if (coder.error().isNull())
            coder.failWithError(
                Platform::Error::make(Platform::CocoaErrorDomain, Platform::CoderReadCorruptError,
                                      QStringLiteral("Invalid PDF lookup table archive")));
        return nullptr;
    }
    return lookupTableWithPages(std::move(pages));
}

std::shared_ptr<VKTPDFLookupTable>
VKTPDFLookupTable::lookupTableWithStoredData(const Platform::PDFDocument *document,
                                             const QByteArray &data, Platform::Error *error)
{
    // A keyed archive is a binary property list; anything else is taken for "PLUT" data, whose
    // reader names what is wrong with it.
    if (!data.startsWith("bplist"))
        return lookupTableWithData(document, data, error);
    // The class must be registered before unarchiving, so that its name in the archive leads to
    // decodeWithCoder().
    registerClassForKeyedUnarchiver();
    Platform::Error archiveError;
    const QVariant root = Platform::KeyedUnarchiver::unarchivedObject(
        data, true, { QStringLiteral("VKTPDFLookupTable") }, &archiveError);
    // A failed read or a root of another kind leaves a null pointer here, so the one test below
    // covers both.
    auto table = std::dynamic_pointer_cast<VKTPDFLookupTable>(root.value<Platform::CodingPtr>());
    if (!table) {
        if (error)
            *error = !archiveError.isNull()
                ? archiveError
                : WZRecovery::errorWithDomain(
                    VKTErrorDomain, VKTPDFLookupTableErrorCode,
                    QStringLiteral("The archive holds no PDF lookup table."));
        return nullptr;
    }
    if (error)
        *error = Platform::Error();
    return table;
}

void VKTPDFLookupTable::registerClassForKeyedUnarchiver()
{
    // Lets every archive read call this function, from any thread, while the registration runs
    // once.
    static std::once_flag once;
    std::call_once(once, [] {
        Platform::KeyedUnarchiver::registerClass(QStringLiteral("VKTPDFLookupTable"), {},
                                                 &decodeWithCoder);
    });
}
