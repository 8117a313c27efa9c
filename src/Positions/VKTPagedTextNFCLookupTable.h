#pragma once

#include "Platform/Archiving/Coding.h"
#include "Platform/Foundation/Range.h"
#include "Positions/VKTArbitraryStringToNFCStringMapping.h"
#include "Positions/VKTNFCStringToArbitraryStringMapping.h"
#include "Positions/VKTPagedRange.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class VKTLocator;
class VKTPDFTextLocator;

/*!
    \brief The search lookup table of a PDF document: the page texts joined into one global
    string (one "\n" between two pages), its NFC form, and the translations between global
    positions, global NFC positions and paged positions. Immutable once built; may be read from
    any thread.

    Keyed archive: version 1 under "CEF4EC3D-E07A-4F8A-AB58-DC4088DD9F21", the global string under
    "4379712D-358C-4BA5-CE72-B65766D07E3D", the NFC string under
    "C451891B-D268-4583-A77B-0B4A10D4A0EF", the page lengths under
    "368000E1-5DC2-41AB-A619-E12C78FCD4EC", the NFC-to-global mapping under
    "525B24E3-1F8B-4996-9CB3-26F995EFA3A9" and the global-to-NFC mapping under
    "700A131A-5304-4BCC-8F7C-CCB9A898E3AB". Another version, a missing or mistyped field, page
    lengths that do not add up to the global string, or mappings that do not cover the strings
    fail the decoding.

    Paged positions past the pages are clamped or answer NotFound (VKTPagedTextPaging_p.h).
*/
class VKTPagedTextNFCLookupTable : public Platform::Coding
{
public:
    using PagedRangeBlock
        = std::function<void(quint64 pageIndex, quint64 location, quint64 length)>;

    static std::shared_ptr<VKTPagedTextNFCLookupTable>
    pagedLookupTableWithPageStrings(const QStringList &pageStrings);

    const QString &globalString() const { return m_globalString; }
    const QString &globalNFCString() const { return m_globalNFCString; }
    const QList<quint64> &pageLengths() const { return m_pageLengths; }
    const std::shared_ptr<VKTNFCStringToArbitraryStringMapping> &globalFromNFCMapping() const
    {
        return m_fromNFC;
    }
    const std::shared_ptr<VKTArbitraryStringToNFCStringMapping> &globalToNFCMapping() const
    {
        return m_toNFC;
    }

    quint64 numberOfPages() const { return quint64(m_pageLengths.size()); }
    // n(p); 0 for a page past the pages.
    quint64 numberOfCharactersForPage(quint64 pageIndex) const;

    // A location beyond the global string is a hard assertion
    // ("globalLocation <= self.globalString.length").
    VKTPagedLocation pagedLocationForGlobalLocation(quint64 globalLocation) const;
    VKTPagedRange pagedRangeForGlobalRange(Platform::Range globalRange) const;
    qint64 globalLocationForPagedLocation(VKTPagedLocation pagedLocation) const;
    Platform::Range globalRangeForPagedRange(VKTPagedRange pagedRange) const;
    // The block (a hard assertion when missing) gets one call per page the range touches.
    void enumeratePagedRangesForGlobalRange(Platform::Range globalRange,
                                            const PagedRangeBlock &block) const;
    void enumerateRangesForPagedRange(VKTPagedRange pagedRange, const PagedRangeBlock &block) const;

    std::shared_ptr<VKTPDFTextLocator> locatorForPagedRange(VKTPagedRange pagedRange) const;
    // The locator's paged range, or the all-zero range for another kind or no locator.
    static VKTPagedRange pagedRangeForLocator(const VKTLocator *locator);

    qint64 globalLocationForGlobalNFCLocation(quint64 location) const;
    Platform::Range globalRangeForGlobalNFCRange(Platform::Range range) const;
    qint64 globalNFCLocationForGlobalLocation(quint64 location) const;
    Platform::Range globalNFCRangeForGlobalRange(Platform::Range range) const;

    // Shares the mappings (they never change).
    std::shared_ptr<VKTPagedTextNFCLookupTable> copy() const;

    QString classNameForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    static Platform::CodingPtr decodeWithCoder(Platform::KeyedUnarchiver &coder);
    static void registerClassForKeyedUnarchiver();
    // The class names a secure decoding of a table must allow.
    static QStringList classNamesForSecureDecoding();

private:
    VKTPagedTextNFCLookupTable() = default;

    QString m_globalString;
    QString m_globalNFCString;
    QList<quint64> m_pageLengths;
    std::shared_ptr<VKTNFCStringToArbitraryStringMapping> m_fromNFC;
    std::shared_ptr<VKTArbitraryStringToNFCStringMapping> m_toNFC;
};
