#include "ProjectImport/VKTHPRXRangeConverters.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/Range.h"
#include "Platform/Foundation/Log.h"
#include "Platform/XML/XMLEventParser.h"
#include "Positions/VKTHTMLRangeExtensions.h"
#include "Positions/VKTTextLookupTable.h"
#include "ProjectImport/ProjectImportLogging.h"
#include "ProjectImport/VKTHPRX2ParserSupport_p.h"
#include "ProjectImport/VKTHPRXCreatorPlatform.h"

#include <limits>
#include <mutex>
#include <optional>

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

QString rangeConverterName(const VKTHPRXDefinition &definition, const QString &property)
{
    return definition.name(property).value_or(QString());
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
                                const VKTHPRXDefinition &definition)
        : m_attributes(attributes)
        , m_definition(definition)
    { }

    bool makeNaturalRange(VKTNaturalRange *range, QString *failureDescription) override
    {
        const auto fail = [&](const QString &text) {
            if (failureDescription)
                *failureDescription = text;
            return false;
        };
        const auto value = [&](const char16_t *property) {
            return rangeConverterInteger(
                m_attributes, rangeConverterName(m_definition, QString::fromUtf16(property)));
        };
        std::optional<qint64> location = value(u"attLocation");
        if (!location)
            location = value(u"attStart");
        const std::optional<qint64> length = value(u"attLength");
        if (!location)
            return fail(u"Undefined text locator location"_s);
        if (!length)
            return fail(u"Undefined text locator length"_s);
        if (*location < 0 || *length < 0)
            return fail(
                u"Negative text locator location %1 or length %2"_s.arg(*location).arg(*length));
        *range = VKTNaturalRangeMake(quint64(*location), quint64(*length));
        return true;
    }

private:
    ConverterAttributes m_attributes;
    VKTHPRXDefinition m_definition;
};

} // namespace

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
    const auto *positions = dynamic_cast<const VKTHPRXPositionDefinition *>(&definition);
    if (!positions)
        return nullptr;
    const VKTHPRXDefinition &names = positions->definition();
    if (VKTHPRXDefinition::isHPRXVersionGreaterThanOrEqual(names.HPRXVersion(),
                                                           VKTHPRXDefinition::version20))
        return std::make_unique<HPRXHTMLRangeConverter>(attributes, names, document);
    switch (VKTHPRXCreatorPlatformOfCreator(names.creator())) {
    case VKTHPRXCreatorPlatformMac:
        return std::make_unique<HPRXLegacyMacRangeConverter>(attributes, names);
    case VKTHPRXCreatorPlatformUnknown:
    case VKTHPRXCreatorPlatformCloud:
        TAVREL_LOG(lcProjectImport, Warning).noquote()
            << u"No converter available for platform: %1"_s.arg(
                   VKTHPRXCreatorInfoDescription(names.creator()));
        return nullptr;
    default:
        // The tablet editions' code units and the segments of older desktop editions of the
        // other platform are read by the version 1 readers, which are not built yet.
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
