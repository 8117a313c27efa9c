/*
 * Builds, queries and archives a table that takes each code-unit location of a string to its
 * location in the NFC form. A walk over both strings fills one run-length array, and lookups,
 * range mapping, copying and the description all read from it. The array is set before a mapping
 * is handed out, since the other methods use it without a null test. Encoding and decoding must
 * agree on the keys, the version and the class name.
 */
#include "Positions/VKTArbitraryStringToNFCStringMapping.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Text/Normalization.h"
#include "Positions/VKTStringMappingWalk_p.h"

#include <mutex>

using namespace VKTStringMappingWalk;

namespace {
// The key is part of the stored format, so changing it would make existing archives fail to
// decode.
const QString arbitraryToNFCLocationsKey = QStringLiteral("5D68869C-2E83-47C4-9E30-6FACA6299DBA");
}

std::shared_ptr<VKTArbitraryStringToNFCStringMapping>
VKTArbitraryStringToNFCStringMapping::mappingWithString(const QString &string, QString *NFCString)
{
    QString nfc;
    // A non-empty string supplied by the caller is used as it stands and is not compared with the
    // source text, so it must be the NFC form of that same string.
    if (NFCString && !NFCString->isEmpty()) {
        nfc = *NFCString;
    } else {
        nfc = Platform::normalizedString(string, Platform::NormalizationForm::C);
        if (NFCString)
            *NFCString = nfc;
    }
    // The constructor is private, which rules out std::make_shared, so the object is created with
    // new inside the class.
    std::shared_ptr<VKTArbitraryStringToNFCStringMapping> mapping(
        new VKTArbitraryStringToNFCStringMapping);
    mapping->m_locations = runWalk(string, nfc, PartnerRule::Sequence, Form::Spread);
    return mapping;
}

// With "e", a combining acute accent and "x", locations 0 and 1 answer 0, location 2 answers 1,
// and the end location 3 answers 2.
qint64 VKTArbitraryStringToNFCStringMapping::NFCLocationForCodeUnitLocation(quint64 location) const
{
    return m_locations->integerAtIndex(location);
}

Platform::Range
VKTArbitraryStringToNFCStringMapping::NFCRangeForCodeUnitRange(Platform::Range range) const
{
    return mapRangeEnds(range, [this](quint64 l) { return NFCLocationForCodeUnitLocation(l); });
}

std::shared_ptr<VKTArbitraryStringToNFCStringMapping>
VKTArbitraryStringToNFCStringMapping::copy() const
{
    std::shared_ptr<VKTArbitraryStringToNFCStringMapping> mapping(
        new VKTArbitraryStringToNFCStringMapping);
    mapping->m_locations = m_locations->copy();
    return mapping;
}

QString VKTArbitraryStringToNFCStringMapping::description() const
{
    return QStringLiteral(
               "<VKTArbitraryStringToNFCStringMapping>\nNFCLocationsByArbitraryLocations: %1")
        .arg(m_locations->description());
}

QString VKTArbitraryStringToNFCStringMapping::classNameForKeyedArchiver() const
{
    // Must stay the same as the name registered below, which is what ties an archived object to
    // its decoder.
    return QStringLiteral("VKTArbitraryStringToNFCStringMapping");
}

void VKTArbitraryStringToNFCStringMapping::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeInteger(1, normalizationVersionKey);
    coder.encodeObject(QVariant::fromValue(Platform::CodingPtr(m_locations)),
                       arbitraryToNFCLocationsKey);
}

Platform::CodingPtr
VKTArbitraryStringToNFCStringMapping::decodeWithCoder(Platform::KeyedUnarchiver &coder)
{
    // The version is checked before the array is read, so an archive in another layout is refused
    // without its contents being interpreted.
    const qint64 version = coder.decodeIntegerForKey(normalizationVersionKey);
    if (version != 1) {
        refuseMappingArchive(coder,
                             QStringLiteral("%1: Unknown version").arg(QLatin1String(Q_FUNC_INFO)));
        return nullptr;
    }
    std::shared_ptr<VKTArbitraryStringToNFCStringMapping> mapping(
        new VKTArbitraryStringToNFCStringMapping);
    mapping->m_locations = decodeRLEArray<VKTIntegerRLEArray>(coder, arbitraryToNFCLocationsKey);
    // A mapping without its array must not get out, because count() and the lookups dereference
    // it.
    return mapping->m_locations ? mapping : nullptr;
}

void VKTArbitraryStringToNFCStringMapping::registerClassForKeyedUnarchiver()
{
    // Makes repeated and concurrent calls harmless: the registration runs once. The array classes
    // are registered along with this one because a mapping holds such an array as a nested object.
    static std::once_flag once;
    std::call_once(once, [] {
        VKTRLEArray::registerClassesForKeyedUnarchiver();
        Platform::KeyedUnarchiver::registerClass(
            QStringLiteral("VKTArbitraryStringToNFCStringMapping"), {}, &decodeWithCoder);
    });
}
