/*
 * Maps locations in the NFD form of a text back to the stored text, counting the results either in
 * code units or in composed character sequences. One base class holds the option and the
 * run-length array and does the building, lookup, copying and archiving; two subclasses pin the
 * option and put lookups with fitting names and types on top. An object starts empty and is usable
 * only once building, copying or decoding has given it an array. Archives name the concrete class,
 * so registration ties each class name to a decoder that creates that class and checks its option.
 */
#include "Positions/VKTNFDStringToArbitraryStringMapping.h"

#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Text/Normalization.h"
#include "Positions/VKTStringMappingWalk_p.h"

#include <mutex>

using namespace VKTStringMappingWalk;

namespace {

// Part of the archive format: encoding and decoding share it, and with another value the option in
// existing archives would no longer be found.
const QString nfdMappingOptionKey = QStringLiteral("AFC554AC-891E-4E6E-AD7A-66C46584D09E");

QString nfdOptionMessage(const char *option, quint64 current)
{
    return QStringLiteral("Instance must be initialized with %1 to use this method, current "
                          "option is %2 is")
        .arg(QLatin1String(option))
        .arg(current);
}

} // namespace

void VKTNFDStringToArbitraryStringMapping::build(const QString &string, QString *NFDString,
                                                 quint64 mappingOption)
{
    TAVREL_ASSERT(mappingOption <= VKTNFDMappingOptionCodeUnitsToCodeUnits,
                  QStringLiteral("%1: Invalid mapping option.").arg(QLatin1String(Q_FUNC_INFO)));
    m_option = mappingOption;
    const QString nfd = Platform::normalizedString(string, Platform::NormalizationForm::D);
    // Whatever the caller's string held is overwritten, unlike the NFC mapping, which accepts a
    // ready form. It must not be the same object as the source text, which the walk below still
    // has to read.
    if (NFDString)
        *NFDString = nfd;
    // The option decides only how the walk pairs the two strings; the array is indexed by NFD code
    // units either way. Take the stored text "e", U+0301, "x", which is its own NFD form: NFD
    // location 2, just before "x", maps to 2 when code units are counted and to 1 when composed
    // sequences are, as the accented letter is a single sequence.
    m_locations
        = runWalk(nfd, string,
                  mappingOption == VKTNFDMappingOptionCodeUnitsToCodeUnits ? PartnerRule::Sequence
                                                                           : PartnerRule::Index,
                  Form::Spread);
}

std::shared_ptr<VKTNFDStringToArbitraryStringMapping>
VKTNFDStringToArbitraryStringMapping::mappingWithString(const QString &string, QString *NFDString,
                                                        quint64 mappingOption)
{
    if (string.isNull())
        return nullptr;
    std::shared_ptr<VKTNFDStringToArbitraryStringMapping> mapping(
        new VKTNFDStringToArbitraryStringMapping);
    mapping->build(string, NFDString, mappingOption);
    return mapping;
}

qint64 VKTNFDStringToArbitraryStringMapping::targetLocationForNFDLocation(quint64 location) const
{
    return m_locations->integerAtIndex(location);
}

Platform::Range
VKTNFDStringToArbitraryStringMapping::targetRangeForNFDRange(Platform::Range range) const
{
    return mapRangeEnds(range, [this](quint64 l) { return targetLocationForNFDLocation(l); });
}

std::shared_ptr<VKTNFDStringToArbitraryStringMapping>
VKTNFDStringToArbitraryStringMapping::makeEmpty() const
{
    // The array is still null here, so the caller has to fill it before any lookup, description or
    // further copy.
    return std::shared_ptr<VKTNFDStringToArbitraryStringMapping>(
        new VKTNFDStringToArbitraryStringMapping);
}

std::shared_ptr<VKTNFDStringToArbitraryStringMapping>
VKTNFDStringToArbitraryStringMapping::copy() const
{
    // The virtual call keeps the concrete class when copying through a base pointer. The option is
    // then copied as well, because a plain base object starts with option 1 but may have been
    // built with 0.
    auto mapping = makeEmpty();
    mapping->m_option = m_option;
    mapping->m_locations = m_locations->copy();
    return mapping;
}

QString VKTNFDStringToArbitraryStringMapping::description() const
{
    return QStringLiteral("<%1>\nmappingOption: %2\ntargetLocationsByNFDLocations: %3")
        .arg(classNameForKeyedArchiver())
        .arg(m_option)
        .arg(m_locations->description());
}

QString VKTNFDStringToArbitraryStringMapping::classNameForKeyedArchiver() const
{
    return QStringLiteral("VKTNFDStringToArbitraryStringMapping");
}

QStringList VKTNFDStringToArbitraryStringMapping::classHierarchyForKeyedArchiver() const
{
    QStringList classes { classNameForKeyedArchiver() };
    // The base name is added only for a subclass, so it isn't listed twice: a natural mapping
    // gives its own name, the base name and NSObject, a base object just the last two.
    if (classes.first() != QLatin1String("VKTNFDStringToArbitraryStringMapping"))
        classes.append(QStringLiteral("VKTNFDStringToArbitraryStringMapping"));
    classes.append(QStringLiteral("NSObject"));
    return classes;
}

void VKTNFDStringToArbitraryStringMapping::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeInteger(1, normalizationVersionKey);
    coder.encodeInteger(qint64(m_option), nfdMappingOptionKey);
    coder.encodeObject(QVariant::fromValue(Platform::CodingPtr(m_locations)), targetLocationsKey);
}

// Fills this object from the archive and returns false on refusal, after which the object has to
// be dropped, as the option may already be set while the array is null. When anyOption is false,
// m_option must hold the expected value before the call.
bool VKTNFDStringToArbitraryStringMapping::decode(Platform::KeyedUnarchiver &coder, bool anyOption)
{
    const qint64 version = coder.decodeIntegerForKey(normalizationVersionKey);
    if (version != 1) {
        return refuseMappingArchive(
            coder, QStringLiteral("%1: Unknown version").arg(QLatin1String(Q_FUNC_INFO)));
    }
    const qint64 option = coder.decodeIntegerForKey(nfdMappingOptionKey);
    // The range is tested while the value is still signed, before the cast. A code-unit mapping
    // expects 1, so an archived 0 is in range but still refused.
    if (option < 0 || option > qint64(VKTNFDMappingOptionCodeUnitsToCodeUnits)
        || (!anyOption && quint64(option) != m_option)) {
        return refuseMappingArchive(
            coder, QStringLiteral("%1: Invalid mapping option.").arg(QLatin1String(Q_FUNC_INFO)));
    }
    m_option = quint64(option);
    m_locations = decodeRLEArray<VKTIntegerRLEArray>(coder, targetLocationsKey);
    return m_locations != nullptr;
}

void VKTNFDStringToArbitraryStringMapping::registerClassesForKeyedUnarchiver()
{
    static std::once_flag once;
    // Runs once per process however many threads call it, so callers may register repeatedly.
    std::call_once(once, [] {
        VKTRLEArray::registerClassesForKeyedUnarchiver();
        const QStringList bases { QStringLiteral("VKTNFDStringToArbitraryStringMapping") };
        Platform::KeyedUnarchiver::registerClass(
            QStringLiteral("VKTNFDStringToArbitraryStringMapping"), {},
            [](Platform::KeyedUnarchiver &coder) -> Platform::CodingPtr {
                // The constructors aren't public, which rules out std::make_shared; for the
                // subclasses below, the friend declarations let this class call them.
                std::shared_ptr<VKTNFDStringToArbitraryStringMapping> mapping(
                    new VKTNFDStringToArbitraryStringMapping);
                return mapping->decode(coder, true) ? mapping : nullptr;
            });
        Platform::KeyedUnarchiver::registerClass(
            QStringLiteral("VKTNFDStringToArbitraryStringCodeUnitMapping"), bases,
            [](Platform::KeyedUnarchiver &coder) -> Platform::CodingPtr {
                std::shared_ptr<VKTNFDStringToArbitraryStringMapping> mapping(
                    new VKTNFDStringToArbitraryStringCodeUnitMapping);
                mapping->m_option = VKTNFDMappingOptionCodeUnitsToCodeUnits;
                return mapping->decode(coder, false) ? mapping : nullptr;
            });
        Platform::KeyedUnarchiver::registerClass(
            QStringLiteral("VKTNFDStringToArbitraryStringNaturalMapping"), bases,
            [](Platform::KeyedUnarchiver &coder) -> Platform::CodingPtr {
                std::shared_ptr<VKTNFDStringToArbitraryStringMapping> mapping(
                    new VKTNFDStringToArbitraryStringNaturalMapping);
                // Needed because a new object starts with option 1: without this line decode would
                // compare the archived 0 with 1 and refuse every natural mapping.
                mapping->m_option = VKTNFDMappingOptionCodeUnitsToComposedCharacterSequences;
                return mapping->decode(coder, false) ? mapping : nullptr;
            });
    });
}

QStringList VKTNFDStringToArbitraryStringMapping::classNamesForSecureDecoding()
{
    // Matches the names registered above; a further subclass needs an entry in both places.
    return { QStringLiteral("VKTNFDStringToArbitraryStringMapping"),
             QStringLiteral("VKTNFDStringToArbitraryStringCodeUnitMapping"),
             QStringLiteral("VKTNFDStringToArbitraryStringNaturalMapping") };
}

// Code units.

std::shared_ptr<VKTNFDStringToArbitraryStringCodeUnitMapping>
VKTNFDStringToArbitraryStringCodeUnitMapping::mappingWithString(const QString &string,
                                                                QString *NFDString)
{
    // Tested here because build has no way to report a null string. An empty but non-null string
    // does get a mapping.
    if (string.isNull())
        return nullptr;
    std::shared_ptr<VKTNFDStringToArbitraryStringCodeUnitMapping> mapping(
        new VKTNFDStringToArbitraryStringCodeUnitMapping);
    mapping->build(string, NFDString, VKTNFDMappingOptionCodeUnitsToCodeUnits);
    return mapping;
}

qint64
VKTNFDStringToArbitraryStringCodeUnitMapping::codeUnitLocationForNFDLocation(quint64 location) const
{
    // Building, copying and decoding all leave this class with option 1, so the check guards
    // against later code that changes m_option.
    TAVREL_ASSERT(m_option == VKTNFDMappingOptionCodeUnitsToCodeUnits,
                  nfdOptionMessage("VKTNFDMappingOptionCodeUnitsToCodeUnits", m_option));
    return targetLocationForNFDLocation(location);
}

Platform::Range
VKTNFDStringToArbitraryStringCodeUnitMapping::codeUnitRangeForNFDRange(Platform::Range range) const
{
    TAVREL_ASSERT(m_option == VKTNFDMappingOptionCodeUnitsToCodeUnits,
                  nfdOptionMessage("VKTNFDMappingOptionCodeUnitsToCodeUnits", m_option));
    return targetRangeForNFDRange(range);
}

QString VKTNFDStringToArbitraryStringCodeUnitMapping::classNameForKeyedArchiver() const
{
    return QStringLiteral("VKTNFDStringToArbitraryStringCodeUnitMapping");
}

std::shared_ptr<VKTNFDStringToArbitraryStringMapping>
VKTNFDStringToArbitraryStringCodeUnitMapping::makeEmpty() const
{
    std::shared_ptr<VKTNFDStringToArbitraryStringCodeUnitMapping> mapping(
        new VKTNFDStringToArbitraryStringCodeUnitMapping);
    // Restates the inherited default, so this class doesn't depend on it.
    mapping->m_option = VKTNFDMappingOptionCodeUnitsToCodeUnits;
    return mapping;
}

// Natural positions.

std::shared_ptr<VKTNFDStringToArbitraryStringNaturalMapping>
VKTNFDStringToArbitraryStringNaturalMapping::mappingWithString(const QString &string,
                                                               QString *NFDString)
{
    if (string.isNull())
        return nullptr;
    std::shared_ptr<VKTNFDStringToArbitraryStringNaturalMapping> mapping(
        new VKTNFDStringToArbitraryStringNaturalMapping);
    mapping->build(string, NFDString, VKTNFDMappingOptionCodeUnitsToComposedCharacterSequences);
    return mapping;
}

quint64
VKTNFDStringToArbitraryStringNaturalMapping::naturalLocationForNFDLocation(quint64 location) const
{
    TAVREL_ASSERT(
        m_option == VKTNFDMappingOptionCodeUnitsToComposedCharacterSequences,
        nfdOptionMessage("VKTNFDMappingOptionCodeUnitsToComposedCharacterSequences", m_option));
    return quint64(targetLocationForNFDLocation(location));
}

VKTNaturalRange
VKTNFDStringToArbitraryStringNaturalMapping::naturalRangeForNFDRange(Platform::Range range) const
{
    TAVREL_ASSERT(
        m_option == VKTNFDMappingOptionCodeUnitsToComposedCharacterSequences,
        nfdOptionMessage("VKTNFDMappingOptionCodeUnitsToComposedCharacterSequences", m_option));
    // The ends are already counted in composed sequences, so only the type changes. For "e" plus
    // U+0301, the NFD range at 0 with length 2 has ends mapping to 0 and 1, giving a natural range
    // of length 1.
    return VKTNaturalRangeFromRange(targetRangeForNFDRange(range));
}

QString VKTNFDStringToArbitraryStringNaturalMapping::classNameForKeyedArchiver() const
{
    return QStringLiteral("VKTNFDStringToArbitraryStringNaturalMapping");
}

std::shared_ptr<VKTNFDStringToArbitraryStringMapping>
VKTNFDStringToArbitraryStringNaturalMapping::makeEmpty() const
{
    std::shared_ptr<VKTNFDStringToArbitraryStringNaturalMapping> mapping(
        new VKTNFDStringToArbitraryStringNaturalMapping);
    // Replaces the inherited default of 1, which would make the natural lookups assert.
    mapping->m_option = VKTNFDMappingOptionCodeUnitsToComposedCharacterSequences;
    return mapping;
}
