/*
 * Joins page texts into one string, keeps its NFC form beside it, and translates positions between
 * three systems: the joined string, the NFC string and page-relative positions. Page translations
 * rest on the list of page lengths and are delegated to VKTPagedTextPaging; NFC translations go to
 * two mappings, one for each direction. A search hit in the NFC string therefore takes two steps:
 * first to a global range, then to a paged range. A table comes from page strings, from a copy or
 * from a keyed archive, whose decoding refuses incomplete or inconsistent data.
 */
#include "Positions/VKTPagedTextNFCLookupTable.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Text/Normalization.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPagedTextPaging_p.h"

#include <mutex>

namespace {

// Encoding and decoding share these keys, so changing one makes existing archives unreadable.
const QString pagedNFCVersionKey = QStringLiteral("CEF4EC3D-E07A-4F8A-AB58-DC4088DD9F21");
const QString pagedNFCGlobalStringKey = QStringLiteral("4379712D-358C-4BA5-CE72-B65766D07E3D");
const QString pagedNFCGlobalNFCStringKey = QStringLiteral("C451891B-D268-4583-A77B-0B4A10D4A0EF");
const QString pagedNFCPageLengthsKey = QStringLiteral("368000E1-5DC2-41AB-A619-E12C78FCD4EC");
const QString pagedNFCFromNFCMappingKey = QStringLiteral("525B24E3-1F8B-4996-9CB3-26F995EFA3A9");
const QString pagedNFCToNFCMappingKey = QStringLiteral("700A131A-5304-4BCC-8F7C-CCB9A898E3AB");

} // namespace

std::shared_ptr<VKTPagedTextNFCLookupTable>
VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings(const QStringList &pageStrings)
{
    // Plain new is needed because std::make_shared cannot reach the private constructor.
    std::shared_ptr<VKTPagedTextNFCLookupTable> table(new VKTPagedTextNFCLookupTable);
    table->m_globalString = QStringLiteral("");
    table->m_globalNFCString = QStringLiteral("");
    for (qsizetype page = 0; page < pageStrings.size(); ++page) {
        // The separator goes before each page but the first, which matches the n(p) + 1 step of
        // the paging functions. Pages "ab" and "c" give "ab\nc" with lengths 2 and 1, and page 1
        // starts at 3.
        if (page > 0) {
            table->m_globalString += u'\n';
            table->m_globalNFCString += u'\n';
        }
        const QString &text = pageStrings[page];
        table->m_globalString += text;
        // Normalising page by page gives the same result as normalising the joined string, since
        // nothing composes across the newline.
        table->m_globalNFCString
            += Platform::normalizedString(text, Platform::NormalizationForm::C);
        // The length is that of the original text in UTF-16 code units, not of its NFC form, so
        // page positions must be derived from global locations and not from NFC ones.
        table->m_pageLengths.append(quint64(text.size()));
    }
    // The mappings take a non-const pointer; passing a local copy keeps the member out of their
    // reach.
    QString nfc = table->m_globalNFCString;
    table->m_fromNFC
        = VKTNFCStringToArbitraryStringMapping::mappingWithString(table->m_globalString, &nfc);
    table->m_toNFC
        = VKTArbitraryStringToNFCStringMapping::mappingWithString(table->m_globalString, &nfc);
    return table;
}

quint64 VKTPagedTextNFCLookupTable::numberOfCharactersForPage(quint64 pageIndex) const
{
    // The comparison is made unsigned, before the cast, so a huge index cannot turn into a
    // negative list index.
    return pageIndex < numberOfPages() ? m_pageLengths[qsizetype(pageIndex)] : 0;
}

VKTPagedLocation
VKTPagedTextNFCLookupTable::pagedLocationForGlobalLocation(quint64 globalLocation) const
{
    // The end of the text itself is accepted: for "ab\nc" location 4 answers page 1, location 1.
    TAVREL_PARAMETER_ASSERT(globalLocation <= quint64(m_globalString.size()));
    return VKTPagedTextPaging::pagedLocation(m_pageLengths, globalLocation);
}

VKTPagedRange
VKTPagedTextNFCLookupTable::pagedRangeForGlobalRange(Platform::Range globalRange) const
{
    // There is no assertion here; ends past the text are clamped. An end that falls on the start
    // of a later page moves back to the end of the page before: over lengths 2 and 1, the range
    // (0, 3) ends at page 0, location 2, and so loses its trailing separator.
    return VKTPagedTextPaging::pagedRange(m_pageLengths, globalRange);
}

qint64
VKTPagedTextNFCLookupTable::globalLocationForPagedLocation(VKTPagedLocation pagedLocation) const
{
    // Page 1, location 0 over lengths 2 and 1 becomes 2 + 1 + 0 = 3. A page index past the pages
    // answers NotFound.
    return VKTPagedTextPaging::globalLocation(m_pageLengths, pagedLocation);
}

Platform::Range VKTPagedTextNFCLookupTable::globalRangeForPagedRange(VKTPagedRange pagedRange) const
{
    // Reversed ends are put in order, and if either end has no global location the result is
    // (NotFound, 0).
    return VKTPagedTextPaging::globalRange(m_pageLengths, pagedRange);
}

void VKTPagedTextNFCLookupTable::enumeratePagedRangesForGlobalRange(
    Platform::Range globalRange, const PagedRangeBlock &block) const
{
    TAVREL_PARAMETER_ASSERT(block);
    // The separator belongs to no page and is not reported: over "ab\nc" the range (1, 3) calls
    // the block with (0, 1, 1) and then (1, 0, 1).
    VKTPagedTextPaging::enumerateRangesForPagedRange(
        m_pageLengths, VKTPagedTextPaging::pagedRange(m_pageLengths, globalRange), block);
}

void VKTPagedTextNFCLookupTable::enumerateRangesForPagedRange(VKTPagedRange pagedRange,
                                                              const PagedRangeBlock &block) const
{
    TAVREL_PARAMETER_ASSERT(block);
    VKTPagedTextPaging::enumerateRangesForPagedRange(m_pageLengths, pagedRange, block);
}

std::shared_ptr<VKTPDFTextLocator>
VKTPagedTextNFCLookupTable::locatorForPagedRange(VKTPagedRange pagedRange) const
{
    return std::make_shared<VKTPDFTextLocator>(pagedRange);
}

VKTPagedRange VKTPagedTextNFCLookupTable::pagedRangeForLocator(const VKTLocator *locator)
{
    // A dynamic_cast of a null pointer gives null, so a missing locator takes the same path as one
    // of another kind.
    if (const auto *text = dynamic_cast<const VKTPDFTextLocator *>(locator))
        return text->pagedRange();
    return VKTPagedRange {};
}

qint64 VKTPagedTextNFCLookupTable::globalLocationForGlobalNFCLocation(quint64 location) const
{
    // The two strings drift apart where characters compose: "e" followed by U+0301 takes two units
    // in the global string and one in the NFC string. Locations must therefore pass through a
    // mapping before they index the other string.
    return m_fromNFC->codeUnitLocationForNFCLocation(location);
}

Platform::Range
VKTPagedTextNFCLookupTable::globalRangeForGlobalNFCRange(Platform::Range range) const
{
    return m_fromNFC->codeUnitRangeForNFCRange(range);
}

qint64 VKTPagedTextNFCLookupTable::globalNFCLocationForGlobalLocation(quint64 location) const
{
    return m_toNFC->NFCLocationForCodeUnitLocation(location);
}

Platform::Range
VKTPagedTextNFCLookupTable::globalNFCRangeForGlobalRange(Platform::Range range) const
{
    return m_toNFC->NFCRangeForCodeUnitRange(range);
}

std::shared_ptr<VKTPagedTextNFCLookupTable> VKTPagedTextNFCLookupTable::copy() const
{
    return std::shared_ptr<VKTPagedTextNFCLookupTable>(new VKTPagedTextNFCLookupTable(*this));
}

QString VKTPagedTextNFCLookupTable::classNameForKeyedArchiver() const
{
    return QStringLiteral("VKTPagedTextNFCLookupTable");
}

void VKTPagedTextNFCLookupTable::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeInteger(1, pagedNFCVersionKey);
    coder.encodeObject(m_globalString, pagedNFCGlobalStringKey);
    coder.encodeObject(m_globalNFCString, pagedNFCGlobalNFCStringKey);
    VKTPagedTextPaging::encodePageLengths(coder, m_pageLengths, pagedNFCPageLengthsKey);
    // The mapping is stored as the base pointer type, which is the type decodeWithCoder extracts
    // before it narrows the pointer to the concrete class.
    coder.encodeObject(QVariant::fromValue(Platform::CodingPtr(m_fromNFC)),
                       pagedNFCFromNFCMappingKey);
    coder.encodeObject(QVariant::fromValue(Platform::CodingPtr(m_toNFC)), pagedNFCToNFCMappingKey);
}

Platform::CodingPtr VKTPagedTextNFCLookupTable::decodeWithCoder(Platform::KeyedUnarchiver &coder)
{
    using VKTPagedTextPaging::refusePagedTableArchive;
    if (coder.decodeIntegerForKey(pagedNFCVersionKey) != 1) {
        refusePagedTableArchive(
            coder, QStringLiteral("%1: Unknown version").arg(QLatin1String(Q_FUNC_INFO)));
        return nullptr;
    }
    std::shared_ptr<VKTPagedTextNFCLookupTable> table(new VKTPagedTextNFCLookupTable);
    const QVariant global = coder.decodeObjectForKey(pagedNFCGlobalStringKey);
    const QVariant nfc = coder.decodeObjectForKey(pagedNFCGlobalNFCStringKey);
    if (global.typeId() != QMetaType::QString || nfc.typeId() != QMetaType::QString) {
        refusePagedTableArchive(coder, QStringLiteral("Paged NFC table archive lacks its strings"));
        return nullptr;
    }
    table->m_globalString = global.toString();
    table->m_globalNFCString = nfc.toString();
    std::optional<QList<quint64>> lengths
        = VKTPagedTextPaging::decodePageLengths(coder, pagedNFCPageLengthsKey);
    // decodePageLengths has already failed the coder with its own reason, so returning is enough.
    if (!lengths)
        return nullptr;
    table->m_pageLengths = *lengths;
    // The paging functions trust that the lengths describe the string. Lengths 2 and 1 require 2 +
    // 1 + 1 = 4 code units. A sum that does not fit comes back as NotFound and is refused here as
    // well.
    if (VKTPagedTextPaging::globalLength(table->m_pageLengths) != table->m_globalString.size()) {
        refusePagedTableArchive(
            coder, QStringLiteral("Paged NFC table archive: page lengths do not match the text"));
        return nullptr;
    }
    table->m_fromNFC = std::dynamic_pointer_cast<VKTNFCStringToArbitraryStringMapping>(
        coder
            .decodeObjectOfClassesForKey({ QStringLiteral("VKTNFCStringToArbitraryStringMapping") },
                                         pagedNFCFromNFCMappingKey)
            .value<Platform::CodingPtr>());
    table->m_toNFC = std::dynamic_pointer_cast<VKTArbitraryStringToNFCStringMapping>(
        coder
            .decodeObjectOfClassesForKey({ QStringLiteral("VKTArbitraryStringToNFCStringMapping") },
                                         pagedNFCToNFCMappingKey)
            .value<Platform::CodingPtr>());
    // An absent object and one of another class both end as null after the cast. They have to be
    // refused because the translation methods dereference the mappings without a check.
    if (!table->m_fromNFC || !table->m_toNFC) {
        refusePagedTableArchive(coder,
                                QStringLiteral("Paged NFC table archive lacks its mappings"));
        return nullptr;
    }
    return table;
}

void VKTPagedTextNFCLookupTable::registerClassForKeyedUnarchiver()
{
    static std::once_flag once;
    // Repeated or concurrent calls register once. The mapping classes are registered along with
    // the table because its archive contains them as nested objects.
    std::call_once(once, [] {
        VKTNFCStringToArbitraryStringMapping::registerClassForKeyedUnarchiver();
        VKTArbitraryStringToNFCStringMapping::registerClassForKeyedUnarchiver();
        Platform::KeyedUnarchiver::registerClass(QStringLiteral("VKTPagedTextNFCLookupTable"), {},
                                                 &decodeWithCoder);
    });
}

QStringList VKTPagedTextNFCLookupTable::classNamesForSecureDecoding()
{
    QStringList names { QStringLiteral("VKTPagedTextNFCLookupTable"),
                        QStringLiteral("VKTNFCStringToArbitraryStringMapping"),
                        QStringLiteral("VKTArbitraryStringToNFCStringMapping") };
    names += VKTRLEArray::classNamesForSecureDecoding();
    return names;
}
