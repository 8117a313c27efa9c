#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Range.h"
#include "Positions/VKTNFDStringToArbitraryStringMapping.h"
#include "Positions/VKTPagedRange.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

/*!
    \brief The earlier search lookup table of PDF documents, made on NFD text: the page lengths
    and the mapping from NFD locations of the joined page texts to their code-unit locations. It
    keeps neither the joined text nor its NFD form. Immutable once built; may be read from any
    thread.

    Keyed archive: version 1 under "CEF4EC3D-E07A-4F8A-AB58-DC4099DD9F21" (the string mappings'
    version key), the mapping under "4379710D-358C-4BA5-CE72-B65766D07E3D" and the page lengths
    under "368000E1-5DC2-41AB-A619-E12C78FCD4EC". Another version, a missing or mistyped field
    fail the decoding.
*/
class VKTPagedTextNFDLookupTable : public Platform::Coding
{
public:
    using PagedRangeBlock
        = std::function<void(quint64 pageIndex, quint64 location, quint64 length)>;

    // \a NFDString, when given, receives the NFD form of the joined page texts.
    static std::shared_ptr<VKTPagedTextNFDLookupTable>
    pagedLookupTableWithPageStrings(const QStringList &pageStrings, QString *NFDString = nullptr);

    const std::shared_ptr<VKTNFDStringToArbitraryStringCodeUnitMapping> &mapping() const
    {
        return m_mapping;
    }
    const QList<quint64> &pageLengths() const { return m_pageLengths; }

    VKTPagedLocation pagedLocationForNFDLocation(quint64 NFDLocation) const;
    VKTPagedRange pagedRangeForNFDRange(Platform::Range NFDRange) const;
    // The block (a hard assertion when missing) gets one call per page the range touches.
    void enumeratePagedRangesForNFDRange(Platform::Range NFDRange,
                                         const PagedRangeBlock &block) const;

    // Shares the mapping (it never changes).
    std::shared_ptr<VKTPagedTextNFDLookupTable> copy() const;

    QString classNameForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder);
    static void registerClassForKeyedUnarchiver();
    static QStringList classNamesForSecureDecoding();

private:
    VKTPagedTextNFDLookupTable() = default;

    std::shared_ptr<VKTNFDStringToArbitraryStringCodeUnitMapping> m_mapping;
    QList<quint64> m_pageLengths;
};
