#include "ProjectImport/VKTHPRXRangeConverters.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/Range.h"
#include "Platform/Foundation/Log.h"
#include "Platform/XML/XMLEventParser.h"
#include "Positions/VKTEDRLookupTable.h"
#include "Positions/VKTHTMLRangeExtensions.h"
#include "Positions/VKTTextLookupTable.h"
#include "ProjectImport/ProjectImportLogging.h"
#include "ProjectImport/VKTHPRX2ParserSupport_p.h"
#include "ProjectImport/VKTHPRXCreatorPlatform.h"

#include <array>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

using ConverterAttributes = VKTHPRXAttributesToRangeConverter::Attributes;

// The leading integer of a position value as the lenient reading takes it (blanks, a sign, the
// digits up to the first other character; 0 without digits); none when the attribute is
// missing. Digits past the 64-bit range give the bound, which every field then refuses.
std::optional<qint64> rangeConverterInteger(const ConverterAttributes &attributes,
                                            const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    const auto found = attributes.constFind(name);
    if (found == attributes.cend())
        return std::nullopt;
    return VKTHPRX2Support::hprx2LenientInteger(*found);
}

bool rangeConverterSameName(const QString &a, const QString &b)
{
    return a.size() == b.size()
        && std::memcmp(a.constData(), b.constData(), std::size_t(a.size()) * sizeof(QChar)) == 0;
}

// What rangeConverterInteger gives for each of \a names, read in one pass over the attributes
// (a position has a handful) instead of a search by name each, whose string comparisons were
// most of a position's cost.
template<std::size_t N>
std::array<std::optional<qint64>, N>
rangeConverterIntegers(const ConverterAttributes &attributes,
                       const std::array<const QString *, N> &names)
{
    std::array<std::optional<qint64>, N> values;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        for (std::size_t i = 0; i < N; ++i) {
            if (!values[i] && !names[i]->isEmpty() && rangeConverterSameName(it.key(), *names[i]))
                values[i] = VKTHPRX2Support::hprx2LenientInteger(it.value());
        }
    }
    return values;
}

QString rangeConverterName(const VKTHPRXDefinition &definition, const QString &property)
{
    return definition.name(property).value_or(QString());
}

using LegacyNames = VKTHPRXPositionDefinition::LegacyNames;

// The location (the start where a position has none) and length of a text position; false,
// with the failure described, where either is missing.
bool rangeConverterLocationAndLength(const ConverterAttributes &attributes,
                                     const LegacyNames &names, std::optional<qint64> *location,
                                     std::optional<qint64> *length, QString *failureDescription)
{
    const auto [locationValue, startValue, lengthValue]
        = rangeConverterIntegers<3>(attributes, { &names.location, &names.start, &names.length });
    *location = locationValue ? locationValue : startValue;
    *length = lengthValue;
    const auto fail = [&](const QString &text) {
        if (failureDescription)
            *failureDescription = text;
        return false;
    };
    if (!*location)
        return fail(u"Undefined text locator location"_s);
    if (!*length)
        return fail(u"Undefined text locator length"_s);
    return true;
}

const QString invalidDOMRangeText = u"Invalid text locator range."_s;

// Element IDs and offsets of QHTML2 texts: the start, the end defaulting to it; refused when a
// value does not fit its field.
class HPRXHTMLRangeConverter final : public VKTHPRXAttributesToHTMLRangeConverter
{
public:
    HPRXHTMLRangeConverter(const ConverterAttributes &attributes,
                           const VKTHPRXDefinition &definition,
                           std::shared_ptr<Platform::DOM::Document> document)
        : m_attributes(attributes)
        , m_definition(definition)
        , m_document(std::move(document))
    { }

    bool makeHTMLRange(VKTHTMLRange *range, QString *failureDescription) override
    {
        const auto fail = [&] {
            if (failureDescription)
                *failureDescription = invalidDOMRangeText;
            return false;
        };
        const auto value = [&](const char16_t *property) {
            return rangeConverterInteger(
                m_attributes, rangeConverterName(m_definition, QString::fromUtf16(property)));
        };
        const qint64 startID = value(u"attStartElementID").value_or(0);
        const qint64 startOffset = value(u"attStartOffsetValue").value_or(0);
        const qint64 endID = value(u"attEndElementID").value_or(startID);
        const qint64 endOffset = value(u"attEndOffsetValue").value_or(startOffset);
        const auto idFits = [](qint64 id) {
            return id >= 0 && id <= qint64(std::numeric_limits<quint32>::max());
        };
        const auto offsetFits = [](qint64 offset) {
            return offset >= qint64(VKTElementLocationAtEnd)
                && offset <= qint64(std::numeric_limits<qint32>::max());
        };
        if (!idFits(startID) || !idFits(endID) || !offsetFits(startOffset)
            || !offsetFits(endOffset))
            return fail();
        const VKTHTMLRange made = VKTHTMLRangeMake({ quint32(startID), qint32(startOffset) },
                                                   { quint32(endID), qint32(endOffset) });
        // The none range names no place of any tree; the caller decides on it.
        if (!VKTHTMLRangeEqualsNone(made)) {
            if (!m_document || !VKTDOMRangeFromHTMLRange(made, m_document.get()))
                return fail();
        }
        *range = made;
        return true;
    }

private:
    ConverterAttributes m_attributes;
    VKTHPRXDefinition m_definition;
    std::shared_ptr<Platform::DOM::Document> m_document;
};

// The natural location and length of the desktop edition's version 1 positions (and the
// QHTML1 texts of later files), as read.
class HPRXLegacyMacRangeConverter final : public VKTHPRXAttributesToNaturalRangeConverter
{
public:
    HPRXLegacyMacRangeConverter(const ConverterAttributes &attributes,
                                std::shared_ptr<const LegacyNames> names)
        : m_attributes(attributes)
        , m_names(std::move(names))
    { }

    bool makeNaturalRange(VKTNaturalRange *range, QString *failureDescription) override
    {
        const auto fail = [&](const QString &text) {
            if (failureDescription)
                *failureDescription = text;
            return false;
        };
        std::optional<qint64> location;
        std::optional<qint64> length;
        if (!rangeConverterLocationAndLength(m_attributes, *m_names, &location, &length,
                                             failureDescription))
            return false;
        if (*location < 0 || *length < 0)
            return fail(
                u"Negative text locator location %1 or length %2"_s.arg(*location).arg(*length));
        // Digits past the range read as its bound, which no text reaches: refused, never
        // taken as a length that would run over the location.
        constexpr qint64 bound = std::numeric_limits<qint64>::max();
        if (*location == bound || *length == bound)
            return fail(u"Text locator location %1 or length %2 is out of range"_s.arg(
                m_attributes.value(m_names->location, m_attributes.value(m_names->start)),
                m_attributes.value(m_names->length)));
        *range = VKTNaturalRangeMake(quint64(*location), quint64(*length));
        return true;
    }

private:
    ConverterAttributes m_attributes;
    std::shared_ptr<const LegacyNames> m_names;
};

// The segment positions of the other desktop edition before 8: element IDs of the legacy text
// (its EDR table's elements) and offsets inside them, each end placed as an insertion point.
class HPRXLegacyWindowsRangeConverter final : public VKTHPRXAttributesToNaturalRangeConverter
{
public:
    // The four numbers are read here: the converter keeps them, not the attributes.
    HPRXLegacyWindowsRangeConverter(const ConverterAttributes &attributes, const LegacyNames &names,
                                    std::shared_ptr<VKTTextLookupTable> table)
        : m_earlyCreator(names.earlyCreator)
        , m_table(std::move(table))
    {
        const auto [startSegment, startOffset, endSegment, endOffset] = rangeConverterIntegers<4>(
            attributes,
            { &names.startSegment, &names.startOffset, &names.endSegment, &names.endOffset });
        m_startSegment = startSegment.value_or(0);
        m_startOffset = startOffset.value_or(0);
        m_endSegment = endSegment.value_or(m_startSegment);
        m_endOffset = endOffset.value_or(m_startOffset);
    }

    bool makeNaturalRange(VKTNaturalRange *range, QString *failureDescription) override
    {
        const auto fail = [&](const QString &text) {
            if (failureDescription)
                *failureDescription = text;
            return false;
        };
        if (!m_table)
            return fail(u"textLookupTable must not be nil"_s);
        // The class is final: its type answers what a cast would, at a fraction of the cost.
        if (typeid(*m_table) != typeid(VKTEDRLookupTable))
            return fail(u"textLookupTable must be an VKTEDRLookupTable"_s);
        qint64 s1 = m_startSegment;
        qint64 o1 = m_startOffset;
        qint64 s2 = m_endSegment;
        qint64 o2 = m_endOffset;
        // The end written first is the start.
        if (s2 < s1 || (s2 == s1 && o2 < o1)) {
            std::swap(s1, s2);
            std::swap(o1, o2);
        }
        // Only messages name the positions: not written for every position placed.
        const auto positions
            = [&] { return u"s %1 %2  e %3 %4  "_s.arg(s1).arg(o1).arg(s2).arg(o2); };
        const VKTNaturalRange start = naturalInsertionPointRange(s1, o1, false);
        if (start.location == quint64(Platform::NotFound))
            return fail(positions() + u"Failed to convert start segment to natural range."_s);
        VKTNaturalRange end = start;
        if (s1 != s2 || o1 != o2) {
            end = naturalInsertionPointRange(s2, o2, true);
            if (end.location == quint64(Platform::NotFound) && o2 > 0) {
                end = naturalInsertionPointRange(s2, o2 - 1, true);
                if (end.location != quint64(Platform::NotFound))
                    TAVREL_LOG(lcProjectImport, Warning).noquote() << positions()
                            + u"Converted end segment to natural range by decrementing end "
                              u"offset."_s;
            }
            if (end.location == quint64(Platform::NotFound))
                return fail(positions() + u"Failed to convert end segment to natural range."_s);
        }
        const quint64 endLocation = end.location + end.length;
        // Segment IDs need not follow the text's order: an end before the start is no range.
        if (endLocation < end.location || endLocation < start.location)
            return fail(positions() + u"Failed to convert end segment to natural range."_s);
        *range = VKTNaturalRangeMake(start.location, endLocation - start.location);
        return true;
    }

    // The natural insertion point of a segment position: the offset itself, else one character
    // after the offset before it, else the start of the element (of the element before it for
    // an end in files of early creators), an end one character on.
    VKTNaturalRange naturalInsertionPointRange(qint64 segment, qint64 offset, bool isEnd) const
    {
        const auto &table = static_cast<const VKTEDRLookupTable &>(*m_table);
        const auto found
            = [](VKTNaturalRange range) { return range.location != quint64(Platform::NotFound); };
        VKTNaturalRange range = table.naturalRangeForEncodedDOMRange(
            VKTEncodedDOMRangeMakeInsertionPoint(segment, 0, offset));
        if (found(range))
            return range;
        if (offset > std::numeric_limits<qint64>::min()) {
            range = table.naturalRangeForEncodedDOMRange(
                VKTEncodedDOMRangeMakeInsertionPoint(segment, 0, offset - 1));
            if (found(range))
                return VKTNaturalRangeMake(range.location + 1, range.length);
        }
        VKTEncodedDOMRange element = table.encodedDOMRangeForElementWithID(segment);
        if (element.startElementID == VKTNoElementID && isEnd && m_earlyCreator
            && segment > std::numeric_limits<qint64>::min())
            element = table.encodedDOMRangeForElementWithID(segment - 1);
        if (element.startElementID == VKTNoElementID)
            return VKTNaturalRangeMakeNone();
        range = table.naturalRangeForEncodedDOMRange(
            VKTEncodedDOMRangeMakeInsertionPointFromRangeStart(element));
        if (found(range) && isEnd && range.location < table.maxNaturalInsertionPointIndex())
            range.location += 1;
        return range;
    }

private:
    qint64 m_startSegment = 0;
    qint64 m_startOffset = 0;
    qint64 m_endSegment = 0;
    qint64 m_endOffset = 0;
    bool m_earlyCreator = false;
    std::shared_ptr<VKTTextLookupTable> m_table;
};

// The tablet editions' positions: a location and length in UTF-16 code units of the text,
// placed on its lookup table. A value no text can reach (negative, or past the 64-bit range)
// is refused like a range the table cannot place.
class VKTLegacyIOSHPRXAttributesToRangeConverter final
    : public VKTHPRXAttributesToNaturalRangeConverter
{
public:
    VKTLegacyIOSHPRXAttributesToRangeConverter(const ConverterAttributes &attributes,
                                               std::shared_ptr<const LegacyNames> names,
                                               const std::shared_ptr<VKTTextLookupTable> &table)
        : m_attributes(attributes)
        , m_names(std::move(names))
        , m_table(table)
    { }

    bool makeNaturalRange(VKTNaturalRange *range, QString *failureDescription) override
    {
        const auto fail = [&](const QString &text) {
            if (failureDescription)
                *failureDescription = text;
            return false;
        };
        std::optional<qint64> location;
        std::optional<qint64> length;
        if (!rangeConverterLocationAndLength(m_attributes, *m_names, &location, &length,
                                             failureDescription))
            return false;
        constexpr qint64 bound = std::numeric_limits<qint64>::max();
        // Digits past the range are shown as written, not as the bound they read as.
        const auto shown = [&](qint64 number, const QString &name, const QString &other) {
            if (number != bound)
                return QString::number(number);
            return m_attributes.value(name, m_attributes.value(other)).trimmed();
        };
        const auto unplaced = [&] {
            return fail(u"Failed to convert location %1 and length %2 to natural range."_s.arg(
                shown(*location, m_names->location, m_names->start),
                shown(*length, m_names->length, m_names->length)));
        };
        if (*location < 0 || *length < 0 || *location == bound || *length == bound
            || *length > bound - *location)
            return unplaced();
        const VKTNaturalRange natural
            = m_table->naturalRangeForCodeUnitRange(Platform::Range(*location, *length));
        if (natural.location == quint64(Platform::NotFound))
            return unplaced();
        *range = natural;
        return true;
    }

private:
    ConverterAttributes m_attributes;
    std::shared_ptr<const LegacyNames> m_names;
    std::shared_ptr<VKTTextLookupTable> m_table;
};

// Version 1 positions of creators whose files have no known form of them: refused, with the
// reason as the conversion's failure.
class HPRXRefusingRangeConverter final : public VKTHPRXAttributesToNaturalRangeConverter
{
public:
    bool makeNaturalRange(VKTNaturalRange *, QString *failureDescription) override
    {
        if (failureDescription)
            *failureDescription = u"No converter available for platform"_s;
        return false;
    }
};

} // namespace

VKTHPRXPositionDefinition::VKTHPRXPositionDefinition(const VKTHPRXDefinition &definition)
    : m_definition(definition)
{
    if (VKTHPRXDefinition::isHPRXVersionGreaterThanOrEqual(definition.HPRXVersion(),
                                                           VKTHPRXDefinition::version20))
        return;
    auto names = std::make_shared<LegacyNames>();
    const auto name = [&](const char16_t *property) {
        return rangeConverterName(definition, QString::fromUtf16(property));
    };
    names->location = name(u"attLocation");
    names->start = name(u"attStart");
    names->length = name(u"attLength");
    names->startSegment = name(u"attStartSegment");
    names->startOffset = name(u"attStartOffset");
    names->endSegment = name(u"attEndSegment");
    names->endOffset = name(u"attEndOffset");
    const VKTHPRXCreatorInfo &creator = definition.creator();
    names->platform = VKTHPRXCreatorPlatformOfCreator(creator);
    // Each component at most 7, 5 and 1: 7.4.3 is not early (its revision is past 1).
    names->earlyCreator = names->platform == VKTHPRXCreatorPlatformWindows
        && creator.majorVersion() <= 7 && creator.minorVersion() <= 5
        && creator.revisionVersion() <= 1;
    m_legacyNames = std::move(names);
}

QVariant VKTHPRXPositionDefinition::creatorInfo() const
{
    return VKTHPRXCreatorInfoDescription(m_definition.creator());
}

namespace VKTHPRXRangeConverters {

std::unique_ptr<VKTHPRXAttributesToRangeConverter>
specificConverter(const ConverterAttributes &attributes,
                  const VKTHPRXConverterDefinition &definition,
                  const std::shared_ptr<VKTTextLookupTable> &table,
                  const std::shared_ptr<Platform::DOM::Document> &document)
{
    if (!table || !document)
        return nullptr;
    // The class is final: its type answers what a cast would, at a fraction of the cost.
    if (typeid(definition) != typeid(VKTHPRXPositionDefinition))
        return nullptr;
    const auto *positions = static_cast<const VKTHPRXPositionDefinition *>(&definition);
    const VKTHPRXDefinition &names = positions->definition();
    const std::shared_ptr<const LegacyNames> &legacy = positions->legacyNames();
    if (!legacy)
        return std::make_unique<HPRXHTMLRangeConverter>(attributes, names, document);
    switch (legacy->platform) {
    case VKTHPRXCreatorPlatformMac:
        return std::make_unique<HPRXLegacyMacRangeConverter>(attributes, legacy);
    case VKTHPRXCreatorPlatformWindows:
        // Version 8 and later write no segment positions.
        if (names.creator().majorVersion() < 8)
            return std::make_unique<HPRXLegacyWindowsRangeConverter>(attributes, *legacy, table);
        return nullptr;
    case VKTHPRXCreatorPlatformUnknown:
    case VKTHPRXCreatorPlatformCloud:
        TAVREL_LOG(lcProjectImport, Warning).noquote()
            << u"No converter available for platform: %1"_s.arg(
                   VKTHPRXCreatorInfoDescription(names.creator()));
        return std::make_unique<HPRXRefusingRangeConverter>();
    case VKTHPRXCreatorPlatformiOS:
    case VKTHPRXCreatorPlatformAndroid:
        return std::make_unique<VKTLegacyIOSHPRXAttributesToRangeConverter>(attributes, legacy,
                                                                            table);
    default:
        return nullptr;
    }
}

VKTHPRXAttributesToRangeConverter::Attributes
converterAttributes(const Platform::XMLAttributes &attributes)
{
    VKTHPRXAttributesToRangeConverter::Attributes map;
    for (const auto &[name, value] : attributes.list())
        map.insert(name, value);
    return map;
}

void install()
{
    static std::once_flag installed;
    std::call_once(installed,
                   [] { VKTHPRXAttributesToRangeConverter::setFactory(&specificConverter); });
}

} // namespace VKTHPRXRangeConverters
