/*
 * Builds, queries, copies and archives a table that gives, for a location in the NFC form of a
 * text, the matching location in the text as stored. Construction normalises the text unless the
 * caller supplies the NFC form, then a walk over both strings fills one run-length array, and the
 * location and range lookups read only that array. Decoding restores the array without needing
 * either string. Registration has to run before an unarchiver can recreate these objects by class
 * name.
 */
#include "Positions/VKTNFCStringToArbitraryStringMapping.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Text/Normalization.h"
#include "Positions/VKTStringMappingWalk_p.h"

#include <mutex>

using namespace VKTStringMappingWalk;

std::shared_ptr<VKTNFCStringToArbitraryStringMapping>
VKTNFCStringToArbitraryStringMapping::mappingWithString(const QString &string, QString *NFCString)
{
    if (string.isNull())
        return nullptr;
    QString nfc;
    if (NFCString && !NFCString->isEmpty()) {
        // A supplied form must belong to this same string, since nothing here compares the two;
        // passing it spares a second normalisation.
        nfc = *NFCString;
    } else {
        nfc = Platform::normalizedString(string, Platform::NormalizationForm::C);
        if (NFCString)
            *NFCString = nfc;
    }
    std::shared_ptr<VKTNFCStringToArbitraryStringMapping> mapping(
        new VKTNFCStringToArbitraryStringMapping);
    // The stored text goes first and the NFC form second, the reverse of the NFD mapping's call,
    // though both tables are indexed by the normalised form. For "e" plus U+0301 the NFC form has
    // one code unit, and its end, 1, maps to 2.
    mapping->m_locations = runWalk(string, nfc, PartnerRule::Sequence, Form::OneStep);
    return mapping;
}

qint64 VKTNFCStringToArbitraryStringMapping::codeUnitLocationForNFCLocation(quint64 location) const
{
    return m_locations->integerAtIndex(location);
}

Platform::Range
VKTNFCStringToArbitraryStringMapping::codeUnitRangeForNFCRange(Platform::Range range) const
{
    return mapRangeEnds(range, [this](quint64 l) { return codeUnitLocationForNFCLocation(l); });
}

std::shared_ptr<VKTNFCStringToArbitraryStringMapping>
VKTNFCStringToArbitraryStringMapping::copy() const
{
    std::shared_ptr<VKTNFCStringToArbitraryStringMapping> mapping(
        new VKTNFCStringToArbitraryStringMapping);
    mapping->m_locations = m_locations->copy();
    return mapping;
}

QString VKTNFCStringToArbitraryStringMapping::description() const
{
    return QStringLiteral(
               "<VKTNFCStringToArbitraryStringMapping>\ntargetLocationsByNFCLocations: %1")
        .arg(m_locations->description());
}

QString VKTNFCStringToArbitraryStringMapping::classNameForKeyedArchiver() const
{
    return QStringLiteral("VKTNFCStringToArbitraryStringMapping");
}

void VKTNFCStringToArbitraryStringMapping::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeInteger(1, normalizationVersionKey);
    coder.encodeObject(QVariant::fromValue(Platform::CodingPtr(m_locations)), targetLocationsKey);
}

Platform::CodingPtr
VKTNFCStringToArbitraryStringMapping::decodeWithCoder(Platform::KeyedUnarchiver &coder)
{
    const qint64 version = coder.decodeIntegerForKey(normalizationVersionKey);
    if (version != 1) {
        refuseMappingArchive(coder,
                             QStringLiteral("%1: Unknown version").arg(QLatin1String(Q_FUNC_INFO)));
        return nullptr;
    }
    std::shared_ptr<VKTNFCStringToArbitraryStringMapping> mapping(
        new VKTNFCStringToArbitraryStringMapping);
    mapping->m_locations = decodeRLEArray<VKTIntegerRLEArray>(coder, targetLocationsKey);
    // A mapping without its array must not leave here, because the lookups dereference it
    // untested.
    return mapping->m_locations ? mapping : nullptr;
}

void VKTNFCStringToArbitraryStringMapping::registerClassForKeyedUnarchiver()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VKTRLEArray::registerClassesForKeyedUnarchiver();
        Platform::KeyedUnarchiver::registerClass(
            QStringLiteral("VKTNFCStringToArbitraryStringMapping"), {}, &decodeWithCoder);
    });
}
