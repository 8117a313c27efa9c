/*
 * Translates locations in the NFD form of joined page texts to positions on pages. Each lookup
 * takes two steps: the mapping turns the NFD location into a code-unit location of the joined
 * text, and the page lengths then turn that into a page and an offset. Both parts must come from
 * the same page strings, so they are built together and archived together. The joined text is
 * needed only while the mapping is built.
 */
#include "Positions/VKTPagedTextNFDLookupTable.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Positions/VKTPagedTextPaging_p.h"

#include <mutex>

namespace {

// The first two keys differ only slightly from keys of the NFC table, and the page-length key is
// identical to the one there. They are not interchangeable, and changing one makes existing
// archives unreadable.
const QString pagedNFDVersionKey = QStringLiteral("CEF4EC3D-E07A-4F8A-AB58-DC4099DD9F21");
const QString pagedNFDMappingKey = QStringLiteral("4379710D-358C-4BA5-CE72-B65766D07E3D");
const QString pagedNFDPageLengthsKey = QStringLiteral("368000E1-5DC2-41AB-A619-E12C78FCD4EC");

} // namespace

std::shared_ptr<VKTPagedTextNFDLookupTable>
VKTPagedTextNFDLookupTable::pagedLookupTableWithPageStrings(const QStringList &pageStrings,
                                                            QString *NFDString)
{
    std::shared_ptr<VKTPagedTextNFDLookupTable> table(new VKTPagedTextNFDLookupTable);
    QString joined = QStringLiteral("");
    for (qsizetype page = 0; page < pageStrings.size(); ++page) {
        // This must stay in step with the paging functions, which count one separator after every
        // page but the last.
        if (page > 0)
            joined += u'\n';
        joined += pageStrings[page];
        // Lengths count code units of the page text as given, not of its NFD form, because the
        // mapping's output is measured in those units.
        table->m_pageLengths.append(quint64(pageStrings[page].size()));
    }
    table->m_mapping
        = VKTNFDStringToArbitraryStringCodeUnitMapping::mappingWithString(joined, NFDString);
    return table;
}

VKTPagedLocation VKTPagedTextNFDLookupTable::pagedLocationForNFDLocation(quint64 NFDLocation) const
{
    // For the pages "é" (one code unit) and "b", NFD location 3 is the "b", since the decomposed
    // "é" takes two units. The mapping gives 2 in the joined text, and the paging step subtracts 1
    // + 1 to reach page 1, location 0.
    const qint64 global = m_mapping->codeUnitLocationForNFDLocation(NFDLocation);
    // A result past the text is clamped to the end of the last page; a negative one would become a
    // huge unsigned value and be clamped the same way.
    return VKTPagedTextPaging::pagedLocation(m_pageLengths, quint64(global));
}

VKTPagedRange VKTPagedTextNFDLookupTable::pagedRangeForNFDRange(Platform::Range NFDRange) const
{
    return VKTPagedTextPaging::pagedRange(m_pageLengths,
                                          m_mapping->codeUnitRangeForNFDRange(NFDRange));
}

void VKTPagedTextNFDLookupTable::enumeratePagedRangesForNFDRange(Platform::Range NFDRange,
                                                                 const PagedRangeBlock &block) const
{
    TAVREL_PARAMETER_ASSERT(block);
    // Going through the paged range drops the separators, so the block sees only text that lies on
    // pages.
    VKTPagedTextPaging::enumerateRangesForPagedRange(m_pageLengths, pagedRangeForNFDRange(NFDRange),
                                                     block);
}

std::shared_ptr<VKTPagedTextNFDLookupTable> VKTPagedTextNFDLookupTable::copy() const
{
    return std::shared_ptr<VKTPagedTextNFDLookupTable>(new VKTPagedTextNFDLookupTable(*this));
}

QString VKTPagedTextNFDLookupTable::classNameForKeyedArchiver() const
{
    return QStringLiteral("VKTPagedTextNFDLookupTable");
}

void VKTPagedTextNFDLookupTable::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeInteger(1, pagedNFDVersionKey);
    // Stored as the base pointer type, to match what decodeWithCoder reads back.
    coder.encodeObject(QVariant::fromValue(Platform::CodingPtr(m_mapping)), pagedNFDMappingKey);
    VKTPagedTextPaging::encodePageLengths(coder, m_pageLengths, pagedNFDPageLengthsKey);
}

Platform::CodingPtr VKTPagedTextNFDLookupTable::decodeWithCoder(Platform::KeyedUnarchiver &coder)
{
    using VKTPagedTextPaging::refusePagedTableArchive;
    if (coder.decodeIntegerForKey(pagedNFDVersionKey) != 1) {
        refusePagedTableArchive(
            coder, QStringLiteral("%1: Unknown version").arg(QLatin1String(Q_FUNC_INFO)));
        return nullptr;
    }
    std::shared_ptr<VKTPagedTextNFDLookupTable> table(new VKTPagedTextNFDLookupTable);
    table->m_mapping = std::dynamic_pointer_cast<VKTNFDStringToArbitraryStringCodeUnitMapping>(
        coder
            .decodeObjectOfClassesForKey(
                { QStringLiteral("VKTNFDStringToArbitraryStringCodeUnitMapping") },
                pagedNFDMappingKey)
            .value<Platform::CodingPtr>());
    // Null stands for both an absent object and one of another class. The lookups use the mapping
    // unchecked, so a table without it must not leave this method.
    if (!table->m_mapping) {
        refusePagedTableArchive(coder, QStringLiteral("Paged NFD table archive lacks its mapping"));
        return nullptr;
    }
    std::optional<QList<quint64>> lengths
        = VKTPagedTextPaging::decodePageLengths(coder, pagedNFDPageLengthsKey);
    // The coder already carries the error when no lengths come back.
    if (!lengths)
        return nullptr;
    table->m_pageLengths = *lengths;
    return table;
}

void VKTPagedTextNFDLookupTable::registerClassForKeyedUnarchiver()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The mapping is a nested object of the table's archive, so its classes are registered in
        // the same one-time step.
        VKTNFDStringToArbitraryStringMapping::registerClassesForKeyedUnarchiver();
        Platform::KeyedUnarchiver::registerClass(QStringLiteral("VKTPagedTextNFDLookupTable"), {},
                                                 &decodeWithCoder);
    });
}

QStringList VKTPagedTextNFDLookupTable::classNamesForSecureDecoding()
{
    QStringList names { QStringLiteral("VKTPagedTextNFDLookupTable"),
                        QStringLiteral("VKTNFDStringToArbitraryStringCodeUnitMapping") };
    names += VKTRLEArray::classNamesForSecureDecoding();
    return names;
}
