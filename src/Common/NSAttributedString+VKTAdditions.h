#pragma once

#include "Common/VKTAttributedStringDifference.h"
#include "Platform/Foundation/Range.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/StringCompare.h"
#include "Platform/Text/TextAlignment.h"

#include <QColor>
#include <QVariantMap>

#include <optional>

namespace Platform {
class CharacterSet;
}

/*!
    Additions to attributed strings: copies with one aspect changed, a safe substring, and the
    comparison of two attributed strings that tells where and how they first differ.

    Every function returns a new value and leaves its receiver unchanged; all are pure and run on
    any thread. Indices and lengths are UTF-16 code units.
*/
namespace VKTAdditions {

// --- Copies with one aspect changed ---

// Nothing when range.location is at or past the end; otherwise the range clamped to the string
// and widened to whole composed character sequences.
[[nodiscard]] std::optional<Platform::AttributedString>
vkt_safeAttributedSubstringFromRange(const Platform::AttributedString &string,
                                     Platform::Range range);

// Every occurrence of \a target within \a range (found with Platform::rangeOfString and
// \a options) replaced by \a replacement, which takes the attributes of the first character it
// replaces. A replacement is never searched again; a range at NotFound replaces nothing.
[[nodiscard]] Platform::AttributedString vkt_attributedStringByReplacingOccurrencesOfString(
    const Platform::AttributedString &string, const QString &target, const QString &replacement,
    Platform::StringCompareOptions options, Platform::Range range);

// Foreground colours equal to the interface text colour become the selected-text colour when
// \a selected, and the other way round when not, keeping each run's alpha and other attributes;
// other colours stay.
[[nodiscard]] Platform::AttributedString
vkt_attributedStringByChangingTextColorForSelection(const Platform::AttributedString &string,
                                                    bool selected);
// The same with the two colours given (the interface palette's `text` and
// `alternateSelectedControlText` in the form above).
[[nodiscard]] Platform::AttributedString
vkt_attributedStringByChangingTextColorForSelection(const Platform::AttributedString &string,
                                                    bool selected, const QColor &textColor,
                                                    const QColor &selectedTextColor);

// Every paragraph-style run (runs without a style get the default style) with \a mode.
[[nodiscard]] Platform::AttributedString
vkt_attributedStringWithLineBreakMode(const Platform::AttributedString &string,
                                      Platform::LineBreakMode mode);
// The same with \a alignment.
[[nodiscard]] Platform::AttributedString
vkt_attributedStringWithAlignment(const Platform::AttributedString &string,
                                  Platform::TextAlignment alignment);
// Runs with a paragraph style get a copy with paragraph spacing, first-line head indent, head
// indent and tail indent 0; runs without stay without.
[[nodiscard]] Platform::AttributedString
vkt_attributedStringByResettingParagraphAttributes(const Platform::AttributedString &string);
// The text in Unicode normalisation form C, each run's attributes carried over; combining marks
// that start a run but compose with the end of the run before join it and take its attributes.
[[nodiscard]] Platform::AttributedString
vkt_precomposedAttributedStringWithCanonicalMapping(const Platform::AttributedString &string);

// --- Differences ---

// The set of the double quotation mark U+0022; built once.
const Platform::CharacterSet &characterSetWithDoubleQuotes();

/*!
    How the attributes of \a string and \a other differ: a dictionary with "Changed Attributes"
    (key → "old -> new" text), "Removed Attributes" and "New Attributes" (key → value), each only
    when not empty; empty when they agree.

    Compared are the font attributes (at the start of each string), attachments index by index
    ("Attachment at index N", "Has attachments after other end"), and the paragraph styles
    property by property ("Paragraph alignment", …). Differences that two renderings of the same
    content produce are ignored: a white background on the receiver only, a font size in points
    against the same size in pixels, natural against left or right alignment.
*/
[[nodiscard]] QVariantMap vkt_attributeDifferenceWith(const Platform::AttributedString &string,
                                                      const Platform::AttributedString &other);

// Where \a string and \a other (null: absent) first differ in text or attributes, walking both
// one composed character sequence at a time; nothing when they agree.
[[nodiscard]] std::optional<VKTAttributedStringDifference>
vkt_firstDifferenceWithAttributedString(const Platform::AttributedString &string,
                                        const Platform::AttributedString *other);

// True when the strings are equal or vkt_firstDifferenceWithAttributedString finds nothing.
bool vkt_isEqualToAttributedStringIgnoringAttachments(const Platform::AttributedString &string,
                                                      const Platform::AttributedString &other);

// True when \a string begins with \a other in text and attributes.
bool vkt_hasPrefix(const Platform::AttributedString &string,
                   const Platform::AttributedString &other);

// --- Search snippets ---

// vkt_highlightedStringForRange as an attributed string: the hit carries the background colour,
// the single underline and the underline colour.
[[nodiscard]] Platform::AttributedString
vkt_highlightedAttributedStringForRange(const QString &string, Platform::Range range,
                                        bool selected);

} // namespace VKTAdditions
