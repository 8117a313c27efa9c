#pragma once

#include "Conversion/VKTHPRXAttributesToRangeConverter.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"
#include "ProjectImport/VKTHPRXCreatorPlatform.h"

#include <memory>

namespace Platform {
class XMLAttributes;
}

/*!
    \brief The vocabulary of an exchange file's positions as the text import helper's converters
    need it: the version (which picks the kind of converter) and the creator.
*/
class VKTHPRXPositionDefinition final : public VKTHPRXConverterDefinition
{
public:
    // What the converters of version 1 positions read, looked up once for every position of a
    // file: the attribute names of its vocabulary, the creator's platform and whether it is one
    // of the early creators whose missing end segments fall back to the element before.
    struct LegacyNames
    {
        QString location, start, length;
        QString startSegment, startOffset, endSegment, endOffset;
        VKTHPRXCreatorPlatform platform = VKTHPRXCreatorPlatformUnknown;
        bool earlyCreator = false;
    };

    explicit VKTHPRXPositionDefinition(const VKTHPRXDefinition &definition);
    const VKTHPRXDefinition &definition() const { return m_definition; }
    // The creator's description ("VKTHPRXCreatorInfo  <creator> <major>.<minor>.<revision>").
    QVariant creatorInfo() const override;
    // None for version 2.0 and later.
    const std::shared_ptr<const LegacyNames> &legacyNames() const { return m_legacyNames; }

private:
    VKTHPRXDefinition m_definition;
    std::shared_ptr<const LegacyNames> m_legacyNames;
};

/*!
    \brief The converters of exchange-file positions the import installs for the text import
    helper (VKTHPRXAttributesToRangeConverter::setFactory()).

    The chooser: no table or no tree, no converter; version 2.0 and later an HTML-range
    converter (element IDs and offsets of the QHTML2 text); below 2.0 by the creator's
    platform: the Mac edition's natural ranges as read; the Windows edition's segment positions
    before 8 (none for 8 and later); the tablet editions' UTF-16 code-unit ranges placed on the
    text's lookup table; unknown and
    cloud creators a converter that refuses every position with "No converter available for
    platform" (logged), which the conversion then fails with.

    Segment positions: the two ends ordered (segment, then offset), each placed on the text's
    EDR table as an insertion point — the offset, else one character after the offset before
    it, else the element's start (an end one character on; for an end in files of the early
    creators, each version component at most 7, 5 and 1, the element before a missing one); an
    end found only at its offset less one is warned. An end before the start is refused.

    Numbers are read leniently (blanks, a sign, the leading digits), but a value its field
    cannot hold is refused, never cut to fit: an element ID of more than 32 bits, an offset
    below -2 or above the 32-bit range, a negative natural location or length.

    The HTML range is checked against the text's tree (its elements by numeric ID) before it is
    accepted; the none range (element 0, offset 0 at both ends) has no place in any tree and is
    answered as it is, for the caller to judge (quotations refuse it, transcript positions keep
    it).
*/
namespace VKTHPRXRangeConverters {

// An element's attributes as the converters read them.
VKTHPRXAttributesToRangeConverter::Attributes
converterAttributes(const Platform::XMLAttributes &attributes);

// Installs the chooser as the helper's factory (once; any thread).
void install();

// The chooser itself.
std::unique_ptr<VKTHPRXAttributesToRangeConverter>
specificConverter(const VKTHPRXAttributesToRangeConverter::Attributes &attributes,
                  const VKTHPRXConverterDefinition &definition,
                  const std::shared_ptr<VKTTextLookupTable> &table,
                  const std::shared_ptr<Platform::DOM::Document> &document);

} // namespace VKTHPRXRangeConverters
