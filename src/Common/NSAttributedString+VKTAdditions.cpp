/*
 * Derives changed values from attributed strings (cut, replaced, recoloured, restyled,
 * precomposed) and finds where two of them first differ. The editing functions read the runs of
 * their argument and write to a separate result, so the enumeration never sees its own edits. The
 * comparison is layered: vkt_attributeDifferenceWith weighs the attributes of two pieces,
 * firstDifferenceWalkStart uses it to skip a beginning that matches, and
 * vkt_firstDifferenceWithAttributedString walks on from there by composed character sequence. The
 * equality and prefix tests rest on that walk. Offsets and lengths count UTF-16 code units, as in
 * QString.
 */
#include "Common/NSAttributedString+VKTAdditions.h"

#include "Common/NSString+VKTAdditions.h"
#include "Common/NSTextAttachment+VKTAdditions.h"
#include "Common/NSTextBlock+VKTAdditions.h"
#include "Common/NSTextList+VKTAdditions.h"
#include "Common/VKTInterfaceColor.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/Normalization.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Platform/Text/TextAttachment.h"
#include "Platform/Text/TextBoundaries.h"
#include "Platform/Text/TextSearch.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;
using Platform::AttributedString;
using Platform::ParagraphStyle;
using Platform::Range;
using Platform::TextAttributes;

namespace VKTAdditions {

namespace {

// Drops the alpha so that two colours can be compared by their components alone; callers put the
// run's own alpha back afterwards.
QColor opaque(QColor color)
{
    color.setAlphaF(1.0f);
    return color;
}

// Each run of the paragraph-style attribute (runs without one get the default style) changed
// by \a change.
AttributedString withEveryParagraphStyle(const AttributedString &string,
                                         const std::function<void(ParagraphStyle &)> &change)
{
    // The ranges come from the argument while the edits go to the copy. Setting an attribute
    // changes no lengths, so each range stays valid in both.
    AttributedString result = string;
    string.enumerateAttribute(Platform::ParagraphStyleAttributeName, string.range(), 0,
                              [&](const QVariant &value, Range range, bool &) {
                                  ParagraphStyle style = value.isValid()
                                      ? value.value<ParagraphStyle>()
                                      : ParagraphStyle();
                                  change(style);
                                  result.addAttribute(Platform::ParagraphStyleAttributeName,
                                                      QVariant::fromValue(style), range);
                              });
    return result;
}

} // namespace

std::optional<AttributedString> vkt_safeAttributedSubstringFromRange(const AttributedString &string,
                                                                     Range range)
{
    // A start at the very end counts as outside: for a text of length 5, Range(5, 0) gives
    // nothing, and an empty text gives nothing for any range.
    if (range.location < 0 || range.location >= string.length())
        return std::nullopt;
    // Only the end can still lie outside the text here, so the range is clamped first and then
    // widened to whole composed character sequences. The result can therefore start before
    // range.location and be longer than asked, for example when the range begins on the second
    // half of a surrogate pair.
    const Range clamped = Platform::clampedRange(range, string.length());
    return string.attributedSubstring(
        Platform::composedCharacterSequencesForRange(string.string(), clamped));
}

AttributedString vkt_attributedStringByReplacingOccurrencesOfString(
    const AttributedString &string, const QString &target, const QString &replacement,
    Platform::StringCompareOptions options, Range range)
{
    // The search runs on this plain copy, which gets the same replacements as the attributed
    // result. The two must stay in step, because each range found in one is applied to the other.
    QString plain = string.string();
    AttributedString result = string;
    if (range.isNotFound() || range.location < 0)
        return result;
    // Both limits are clamped to the text, so a range reaching past the end searches only what is
    // there.
    qint64 location = std::min<qint64>(range.location, plain.size());
    qint64 end = std::min<qint64>(range.max(), plain.size());
    // Equality is let through so that an empty match at the end of the range can still be found;
    // the search range then has length 0.
    while (location <= end) {
        const Range found
            = Platform::rangeOfString(plain, target, options, Range(location, end - location));
        if (found.isNotFound())
            break;
        plain.replace(found.location, found.length, replacement);
        result.replaceCharacters(found, replacement);
        // Keeps the limit on the same character as the text grows or shrinks. Replacing "X" by
        // "YY" in "aXbX": the match at 1 moves the end from 4 to 5 and the search on to 3, the
        // match at 4 moves the end to 6. Replacement text is not searched again.
        end += replacement.size() - found.length;
        // An empty match (a regular expression can give one) must still move the search on.
        location = found.location + replacement.size() + (found.length == 0 ? 1 : 0);
    }
    return result;
}

AttributedString vkt_attributedStringByChangingTextColorForSelection(const AttributedString &string,
                                                                     bool selected)
{
    // Uses the interface's text colour and alternate selected control text colour as the pair to
    // swap between.
    return vkt_attributedStringByChangingTextColorForSelection(
        string, selected, VKTInterfaceColor::text(),
        VKTInterfaceColor::alternateSelectedControlText());
}

AttributedString
vkt_attributedStringByChangingTextColorForSelection(const AttributedString &string, bool selected,
                                                    const QColor &textColor,
                                                    const QColor &selectedTextColor)
{
    // QColor equality also compares the colour spec, so an HSV colour never equals an RGB one. All
    // colours are brought to RGB before they are compared.
    const QColor text = textColor.toRgb();
    const QColor selectedText = selectedTextColor.toRgb();
    AttributedString result = string;
    // Runs may arrive in several pieces, which does no harm here because each piece is judged and
    // recoloured by itself.
    string.enumerateAttribute(Platform::ForegroundColorAttributeName, string.range(),
                              Platform::AttributeEnumerationLongestEffectiveRangeNotRequired,
                              [&](const QVariant &value, Range range, bool &) {
                                  // Runs whose value is not a QColor, or is an invalid one, keep
                                  // what they have.
                                  if (value.metaType() != QMetaType::fromType<QColor>())
                                      return;
                                  const QColor color = value.value<QColor>().toRgb();
                                  if (!color.isValid())
                                      return;
                                  QColor replacement;
                                  // Selecting turns the text colour into the selected colour,
                                  // deselecting does the reverse, and any other colour stays as it
                                  // is, so deliberately coloured text survives a change of
                                  // selection.
                                  if (selected && opaque(color) == opaque(text))
                                      replacement = selectedText;
                                  else if (!selected && opaque(color) == opaque(selectedText))
                                      replacement = text;
                                  else
                                      return;
                                  // The run's own alpha is carried over: text at alpha 0.5 in the
                                  // text colour becomes the selected colour at alpha 0.5.
                                  replacement.setAlphaF(color.alphaF());
                                  result.addAttribute(Platform::ForegroundColorAttributeName,
                                                      replacement, range);
                              });
    return result;
}

AttributedString vkt_attributedStringWithLineBreakMode(const AttributedString &string,
                                                       Platform::LineBreakMode mode)
{
    return withEveryParagraphStyle(string,
                                   [mode](ParagraphStyle &style) { style.setLineBreakMode(mode); });
}

AttributedString vkt_attributedStringWithAlignment(const AttributedString &string,
                                                   Platform::TextAlignment alignment)
{
    return withEveryParagraphStyle(
        string, [alignment](ParagraphStyle &style) { style.setAlignment(alignment); });
}

// Zeroes the paragraph spacing and the three indents and keeps the rest of each style, such as its
// alignment. Unlike the line-break and alignment functions above, it gives no style to runs that
// have none.
AttributedString vkt_attributedStringByResettingParagraphAttributes(const AttributedString &string)
{
    AttributedString result = string;
    string.enumerateAttribute(Platform::ParagraphStyleAttributeName, string.range(), 0,
                              [&](const QVariant &value, Range range, bool &) {
                                  if (!value.isValid())
                                      return;
                                  ParagraphStyle style = value.value<ParagraphStyle>();
                                  style.setParagraphSpacing(0);
                                  style.setFirstLineHeadIndent(0);
                                  style.setHeadIndent(0);
                                  style.setTailIndent(0);
                                  result.removeAttribute(Platform::ParagraphStyleAttributeName,
                                                         range);
                                  result.addAttribute(Platform::ParagraphStyleAttributeName,
                                                      QVariant::fromValue(style), range);
                              });
    return result;
}

// Builds the result run by run, each normalised to form C with its own attributes. Normalising a
// run alone cannot join a base letter to a combining mark in the next run, such as "e" followed by
// U+0301, so each run is also checked against the piece appended before it.
AttributedString vkt_precomposedAttributedStringWithCanonicalMapping(const AttributedString &string)
{
    AttributedString result;
    Range previous;
    string.enumerateAttributes(
        string.range(), 0, [&](const TextAttributes &attributes, Range run, bool &) {
            QString composed = Platform::normalizedString(
                QStringView(string.string()).mid(run.location, run.length),
                Platform::NormalizationForm::C);
            QString before = result.string().mid(previous.location, previous.length);
            // When this answers true, the earlier piece is normalised again and written back over
            // its old range before the new run is appended.
            if (vkt_moveCombiningCharactersToEndOfString(before, composed)) {
                result.replaceCharacters(
                    previous, Platform::normalizedString(before, Platform::NormalizationForm::C));
            }
            // Read after the replacement above, which can change the length of the result; an
            // earlier reading could leave the range of the new piece off by that change.
            const qint64 start = result.length();
            result.append(AttributedString(composed, attributes));
            // Remembers where this piece lies in the result, not in the source, since normalising
            // can make the two offsets differ.
            previous = Range(start, composed.size());
        });
    return result;
}

const Platform::CharacterSet &characterSetWithDoubleQuotes()
{
    // Built on the first call and shared afterwards; the language makes the initialisation of a
    // local static thread-safe.
    static const Platform::CharacterSet set = Platform::CharacterSet::fromCharacters(u"\"");
    return set;
}

namespace {

// Keys of the map that vkt_attributeDifferenceWith answers. A key is present only when its group
// has entries, which lets callers test for equality with isEmpty().
const QString ChangedAttributesKey = u"Changed Attributes"_s;
const QString RemovedAttributesKey = u"Removed Attributes"_s;
const QString NewAttributesKey = u"New Attributes"_s;

// The pairs of point sizes × 100 that one size in points and the same size in pixels give.
constexpr std::array<std::pair<int, int>, 13> PointPixelSizes = { {
    { 1000, 1300 },
    { 1200, 1600 },
    { 1400, 1800 },
    { 1800, 2400 },
    { 2400, 3200 },
    { 3600, 4800 },
    { 1000, 1333 },
    { 900, 833 },
    { 900, 1083 },
    { 1166, 1500 },
    { 1500, 2000 },
    { 2000, 2666 },
    { 3000, 4000 },
} };

// Looks at the stored type itself, so an integer or a numeric string is not taken for floating
// point.
bool isFloatingPoint(const QVariant &value)
{
    const QMetaType type = value.metaType();
    return type == QMetaType::fromType<double>() || type == QMetaType::fromType<float>();
}

// Exact for numbers (QVariant would compare floating point fuzzily), NaN unequal to itself.
bool valuesEqual(const QVariant &a, const QVariant &b)
{
    // A float is widened before the comparison: 0.5f equals 0.5, but 0.1f does not equal 0.1,
    // because the widened value keeps the float's rounding.
    if (isFloatingPoint(a) && isFloatingPoint(b))
        return a.toDouble() == b.toDouble();
    return a == b;
}

// Serves only the readable "old -> new" text; whether two values differ is decided by valuesEqual
// on the values themselves.
QString trimmedDescription(const QVariant &value)
{
    return Platform::stringByTrimmingCharacters(Platform::describeAttributeValue(value),
                                                characterSetWithDoubleQuotes());
}

// Compares two lists of pointers by position, so the same entries in another order are unequal.
template<typename Pointer, typename Equal>
bool listsEqual(const QList<Pointer> &a, const QList<Pointer> &b, Equal equal)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // The same pointer on both sides, or null on both, needs no closer look.
        if (a[i] == b[i])
            continue;
        // A null here faces a non-null entry and so differs. The other side may still be null,
        // which is why equal takes its second argument as a pointer.
        if (!a[i] || !equal(*a[i], b[i].get()))
            return false;
    }
    return true;
}

// Adds the "Paragraph <property>" entries of the properties in which the styles differ.
void compareParagraphStyles(const ParagraphStyle &own, const ParagraphStyle &other,
                            bool lineHeightAllowance, TextAttributes &ownSide,
                            TextAttributes &otherSide)
{
    // Puts both values under one key, one on each side, so that the caller's final comparison
    // lists the property as changed and not as removed or new.
    const auto entry
        = [&](const QString &property, const QVariant &ownValue, const QVariant &otherValue) {
              ownSide.insert(u"Paragraph "_s + property, ownValue);
              otherSide.insert(u"Paragraph "_s + property, otherValue);
          };
    const auto number = [&](const QString &property, double a, double b) {
        // Exact comparison without tolerance; a NaN differs from everything, itself included.
        if (!(a == b))
            entry(property, a, b);
    };
    const auto blockEqual = [](const Platform::TextBlock &a, const Platform::TextBlock *b) {
        return vkt_isEqual(a, b);
    };
    const auto listEqual = [](const Platform::TextList &a, const Platform::TextList *b) {
        return vkt_isEqual(a, b);
    };

    if (!listsEqual(own.textLists(), other.textLists(), listEqual))
        entry(u"textLists"_s, QVariant::fromValue(own.textLists()),
              QVariant::fromValue(other.textLists()));
    if (!listsEqual(own.textBlocks(), other.textBlocks(), blockEqual))
        entry(u"textBlocks"_s, QVariant::fromValue(own.textBlocks()),
              QVariant::fromValue(other.textBlocks()));
    number(u"lineSpacing"_s, own.lineSpacing(), other.lineSpacing());
    number(u"paragraphSpacing"_s, own.paragraphSpacing(), other.paragraphSpacing());
    const unsigned ownAlignment = unsigned(own.alignment());
    const unsigned otherAlignment = unsigned(other.alignment());
    // Natural alignment is accepted against left or right, whichever side has it. Left against
    // right still differs, and so does natural against centred.
    const auto naturalMatches = [](unsigned natural, unsigned fixed) {
        return natural == unsigned(Platform::TextAlignment::Natural)
            && (fixed == unsigned(Platform::TextAlignment::Left)
                || fixed == unsigned(Platform::TextAlignment::Right));
    };
    if (ownAlignment != otherAlignment && !naturalMatches(ownAlignment, otherAlignment)
        && !naturalMatches(otherAlignment, ownAlignment))
        entry(u"alignment"_s, ownAlignment, otherAlignment);
    number(u"firstLineHeadIndent"_s, own.firstLineHeadIndent(), other.firstLineHeadIndent());
    number(u"headIndent"_s, own.headIndent(), other.headIndent());
    if (own.lineBreakMode() != other.lineBreakMode())
        entry(u"lineBreakMode"_s, unsigned(own.lineBreakMode()), unsigned(other.lineBreakMode()));
    // Left out when the caller has found that the font sizes are a point and pixel pair and the
    // line heights moved along with them.
    if (!lineHeightAllowance)
        number(u"minimumLineHeight"_s, own.minimumLineHeight(), other.minimumLineHeight());
    number(u"maximumLineHeight"_s, own.maximumLineHeight(), other.maximumLineHeight());
    if (own.baseWritingDirection() != other.baseWritingDirection())
        entry(u"baseWritingDirection"_s, int(own.baseWritingDirection()),
              int(other.baseWritingDirection()));
    number(u"lineHeightMultiple"_s, own.lineHeightMultiple(), other.lineHeightMultiple());
    number(u"paragraphSpacingBefore"_s, own.paragraphSpacingBefore(),
           other.paragraphSpacingBefore());
    if (!(own.hyphenationFactor() == other.hyphenationFactor()))
        entry(u"hyphenationFactor"_s, own.hyphenationFactor(), other.hyphenationFactor());
    if (own.tabStops() != other.tabStops())
        entry(u"tabStops"_s, QVariant::fromValue(own.tabStops()),
              QVariant::fromValue(other.tabStops()));
    number(u"defaultTabInterval"_s, own.defaultTabInterval(), other.defaultTabInterval());
    if (own.headerLevel() != other.headerLevel())
        entry(u"headerLevel"_s, own.headerLevel(), other.headerLevel());
}

Platform::TextAttachmentPointer attachmentAt(const AttributedString &string, qint64 index)
{
    // Without an attachment at the index the variant is invalid and value() gives a
    // default-constructed pointer.
    return string.attribute(Platform::AttachmentAttributeName, index)
        .value<Platform::TextAttachmentPointer>();
}

bool hasAttachmentFrom(const AttributedString &string, qint64 start)
{
    // The length is tested first, so no range is built for a start at or past the end.
    return start < string.length()
        && string.containsAttachments(Range(start, string.length() - start));
}

QVariantMap userInfoFor(const QString &info)
{
    return { { VKTAttributedStringDifference::additionalInfoKey(), info } };
}

} // namespace

// Collects comparable attributes of both strings in two maps, smooths out differences that should
// not count, then sorts what is left into changed, removed and new. The own string is the old side
// and the other the new one, so swapping the arguments swaps removed and new. An empty map means
// no difference.
QVariantMap vkt_attributeDifferenceWith(const AttributedString &string,
                                        const AttributedString &other)
{
    const QString fontKey = Platform::FontAttributeName;
    const QString backgroundKey = Platform::BackgroundColorAttributeName;
    const QString styleKey = Platform::ParagraphStyleAttributeName;

    TextAttributes own = string.fontAttributes(string.range());
    TextAttributes theirs = other.fontAttributes(other.range());
    TextAttributes ownRuler = string.rulerAttributes(string.range());
    TextAttributes theirRuler = other.rulerAttributes(other.range());
    // The paragraph style is taken out of the ruler attributes so that two styles can be compared
    // property by property instead of as one value.
    const QVariant ownStyleValue = ownRuler.take(styleKey);
    const QVariant theirStyleValue = theirRuler.take(styleKey);
    const bool bothStyles = ownStyleValue.isValid() && theirStyleValue.isValid();
    const ParagraphStyle ownStyle = ownStyleValue.value<ParagraphStyle>();
    const ParagraphStyle theirStyle = theirStyleValue.value<ParagraphStyle>();

    if (string.containsAttachments() || other.containsAttachments()) {
        // Attachments are paired by index over the length both strings have; what lies beyond it
        // is handled after the loop.
        const qint64 shorter = std::min(string.length(), other.length());
        for (qint64 i = 0; i < shorter; ++i) {
            const QVariant ownValue = string.attribute(Platform::AttachmentAttributeName, i);
            if (!ownValue.isValid())
                continue;
            const Platform::TextAttachmentPointer ownAttachment
                = ownValue.value<Platform::TextAttachmentPointer>();
            const Platform::TextAttachmentPointer theirAttachment = attachmentAt(other, i);
            if (vkt_isEqual(ownAttachment, theirAttachment))
                continue;
            // The index is part of the key, so several differing attachments get separate entries.
            // If the other string has none at this index, the key stays on the own side alone and
            // ends up among the removed attributes.
            const QString key = u"Attachment at index %1"_s.arg(i);
            own.insert(key, ownValue);
            const QVariant theirValue = other.attribute(Platform::AttachmentAttributeName, i);
            if (theirValue.isValid())
                theirs.insert(key, theirValue);
        }
        // Attachments past the shorter string's end have no partner to compare with, so the longer
        // side just gets a flag, which shows up as new or removed.
        const QString afterEnd = u"Has attachments after other end"_s;
        if (other.length() > string.length() && hasAttachmentFrom(other, string.length()))
            theirs.insert(afterEnd, true);
        if (string.length() > other.length() && hasAttachmentFrom(string, other.length()))
            own.insert(afterEnd, true);
    }

    // An opaque white background on the own side with none on the other is dropped and does not
    // count as removed. White is recognised both as plain RGB and as the interface's calibrated
    // white converted to RGB.
    if (own.contains(backgroundKey) && !theirs.contains(backgroundKey)) {
        const QVariant value = own.value(backgroundKey);
        const QColor color = value.value<QColor>().toRgb();
        if (value.metaType() == QMetaType::fromType<QColor>()
            && (color == QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f)
                || color == VKTInterfaceColor::calibratedWhite_1_0_alpha_1_0().toRgb()))
            own.remove(backgroundKey);
    }

    bool lineHeightAllowance = false;
    const QVariant ownFontValue = own.value(fontKey);
    const QVariant theirFontValue = theirs.value(fontKey);
    if (ownFontValue.metaType() == QMetaType::fromType<Platform::Font>()
        && theirFontValue.metaType() == QMetaType::fromType<Platform::Font>()
        && ownFontValue != theirFontValue) {
        const Platform::Font ownFont = ownFontValue.value<Platform::Font>();
        const Platform::Font theirFont = theirFontValue.value<Platform::Font>();
        // Sizes become whole hundredths by cutting off the rest, so 13.3333 points give 1333 and
        // match the table. The pair is looked up as (own, other): 12 against 16 is found as {
        // 1200, 1600 }.
        const int a = int(ownFont.pointSize() * 100);
        const int b = int(theirFont.pointSize() * 100);
        if (std::find(PointPixelSizes.cbegin(), PointPixelSizes.cend(), std::pair(a, b))
            != PointPixelSizes.cend()) {
            // Resizing the own font to the other's size shows whether size is all that separates
            // them. If so, the rebuilt font replaces the own one and the fonts compare equal
            // later; a difference in weight or family is still reported.
            const Platform::Font rebuilt = ownFont.withPointSize(theirFont.pointSize());
            if (rebuilt == theirFont) {
                own.insert(fontKey, QVariant::fromValue(rebuilt));
                // The minimum line heights may differ only in the direction of the font sizes.
                // With 12 against 16 points, 15 against 20 passes, because both sides of the
                // comparison are true; 20 against 15 does not. With 9 against 8.33 the other
                // height must not be the greater one.
                lineHeightAllowance = bothStyles
                    && (a < b) == (theirStyle.minimumLineHeight() > ownStyle.minimumLineHeight());
            }
        }
    }

    // A style present on one side only goes back whole and is later listed as removed or new;
    // property entries are made only when both strings have a style.
    if (!bothStyles) {
        if (ownStyleValue.isValid())
            ownRuler.insert(styleKey, ownStyleValue);
        if (theirStyleValue.isValid())
            theirRuler.insert(styleKey, theirStyleValue);
    } else {
        compareParagraphStyles(ownStyle, theirStyle, lineHeightAllowance, own, theirs);
    }
    // From here on each map holds everything of its side: fonts, attachments, paragraph properties
    // and rulers.
    own.insert(ownRuler);
    theirs.insert(theirRuler);

    QVariantMap changed;
    QVariantMap removed;
    QVariantMap added;
    // A key missing on the other side is removed, and one with an unequal value is changed.
    // Changed entries hold the text "own -> other", while removed and new entries keep the raw
    // value.
    for (auto it = own.cbegin(); it != own.cend(); ++it) {
        const auto match = theirs.constFind(it.key());
        if (match == theirs.cend())
            removed.insert(it.key(), it.value());
        else if (!valuesEqual(it.value(), match.value()))
            changed.insert(it.key(),
                           QString(trimmedDescription(it.value()) + u" -> "_s
                                   + trimmedDescription(match.value())));
    }
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it) {
        if (!own.contains(it.key()))
            added.insert(it.key(), it.value());
    }
    QVariantMap result;
    if (!changed.isEmpty())
        result.insert(ChangedAttributesKey, changed);
    if (!removed.isEmpty())
        result.insert(RemovedAttributesKey, removed);
    if (!added.isEmpty())
        result.insert(NewAttributesKey, added);
    return result;
}

namespace {

// A place both texts have a character-sequence boundary at.
bool isSharedSequenceBoundary(const AttributedString &string, const AttributedString &other,
                              qint64 index)
{
    // An index inside a sequence of either text is refused, since a walk begun there would cut
    // that sequence in two.
    return Platform::isComposedCharacterBoundary(string.string(), index)
        && Platform::isComposedCharacterBoundary(other.string(), index);
}

// Where the character walk of vkt_firstDifferenceWithAttributedString can begin and find what a
// walk from the start finds: a sequence boundary before which both strings hold the same code
// units, with attributes that differ in nothing the walk compares. The walk weighs each sequence
// by the attributes at its start and the attachments on each of its units, which depend on the
// runs alone: the runs are compared stretch by stretch (where one run of each side holds), and a
// stretch that differs sends the walk back to the boundary of the sequence it begins in.
qint64 firstDifferenceWalkStart(const AttributedString &string, const AttributedString &other)
{
    const QString &own = string.string();
    const QString &theirs = other.string();
    const qint64 shorter = std::min(own.size(), theirs.size());
    // Counts the equal code units at the start: "abcd" and "abXd" give 2. The shorter length
    // bounds both iterators.
    const qint64 common
        = std::mismatch(own.cbegin(), own.cbegin() + shorter, theirs.cbegin()).first - own.cbegin();
    // A boundary is decided by the units before it and the one after it: before the end of the
    // common units both texts have the same boundaries, and the walk starts at one both have.
    qint64 limit = common;
    // The first difference can fall inside a sequence. For "e" plus U+0301 against "ex", one unit
    // is common, but offset 1 lies inside the first text's sequence, so the limit drops to 0 and
    // the walk starts at the beginning.
    while (limit > 0 && !isSharedSequenceBoundary(string, other, limit))
        --limit;
    if (limit == 0)
        return 0;
    struct Stretch
    {
        // Offset just past the stretch; its start is the end of the one before it.
        qint64 end;
        TextAttributes attributes;
    };
    // Only the common units are enumerated. A run delivered in pieces merely adds stretches and
    // does not change the outcome.
    const auto stretchesOf = [limit](const AttributedString &text) {
        QList<Stretch> stretches;
        text.enumerateAttributes(Range(0, limit),
                                 Platform::AttributeEnumerationLongestEffectiveRangeNotRequired,
                                 [&](const TextAttributes &attributes, Range range, bool &) {
                                     stretches.append({ qint64(range.max()), attributes });
                                 });
        return stretches;
    };
    const QList<Stretch> ownStretches = stretchesOf(string);
    const QList<Stretch> otherStretches = stretchesOf(other);
    // Whether two runs' attributes differ depends on them alone; texts alternate between a few
    // pairs, the latest first.
    QList<std::pair<TextAttributes, TextAttributes>> equalPairs;
    // Bounds the search through remembered pairs. A pair that has been dropped is simply compared
    // again, so the number affects speed and not the result.
    constexpr qsizetype rememberedPairs = 16;
    qint64 position = 0;
    qsizetype i = 0;
    qsizetype j = 0;
    while (position < limit && i < ownStretches.size() && j < otherStretches.size()) {
        // The nearer end closes the stretch. With own runs ending at 4 and 10 and other runs
        // ending at 6 and 10, the stretches are 0 to 4, 4 to 6 and 6 to 10.
        const qint64 end = std::min(ownStretches.at(i).end, otherStretches.at(j).end);
        const TextAttributes &mine = ownStretches.at(i).attributes;
        const TextAttributes &yours = otherStretches.at(j).attributes;
        const bool known
            = std::any_of(equalPairs.cbegin(), equalPairs.cend(), [&](const auto &pair) {
                  return pair.first == mine && pair.second == yours;
              });
        if (!known) {
            // The same offsets serve both strings, because their code units are equal up to the
            // limit.
            const Range stretch(position, end - position);
            if (!vkt_attributeDifferenceWith(string.attributedSubstring(stretch),
                                             other.attributedSubstring(stretch))
                     .isEmpty()) {
                // Runs can change inside a sequence: if the differing stretch starts at 5 within a
                // sequence that began at 4, the answer is 4. Offset 0 ends the search in any case.
                while (position > 0 && !isSharedSequenceBoundary(string, other, position))
                    --position;
                return position;
            }
            // The list is full, so the pair added longest ago makes room for the new one.
            if (equalPairs.size() == rememberedPairs)
                equalPairs.removeLast();
            equalPairs.prepend({ mine, yours });
        }
        position = end;
        // Each side moves on only when its own run is used up; when both runs end at the same
        // offset, both move.
        if (ownStretches.at(i).end == end)
            ++i;
        if (otherStretches.at(j).end == end)
            ++j;
    }
    return position;
}

} // namespace

// Answers nothing when the walk reaches the end of both strings together. Otherwise the difference
// carries short excerpts of both sides and, in most branches, a message. A sequence matches when
// its text is canonically equivalent and vkt_attributeDifferenceWith finds nothing.
std::optional<VKTAttributedStringDifference>
vkt_firstDifferenceWithAttributedString(const AttributedString &string,
                                        const AttributedString *other)
{
    VKTAttributedStringDifference difference;
    // A null target differs from everything, even from an empty string, and the whole own string
    // becomes the excerpt.
    if (!other) {
        difference.setPosition(0);
        difference.setOwnSubstringAtDifference(string);
        difference.setUserInfo(userInfoFor(u"target string was nil"_s));
        return difference;
    }
    // Excerpts start at the index and ask for 15 units, widened to whole sequences. An index at or
    // past the end gives an empty string instead of nothing.
    const auto substringAt = [](const AttributedString &text, qint64 index) {
        return vkt_safeAttributedSubstringFromRange(text, Range(index, 15))
            .value_or(AttributedString());
    };
    const qint64 ownLength = string.length();
    const qint64 otherLength = other->length();
    qint64 i = firstDifferenceWalkStart(string, *other);
    // Both offsets can start equal because the texts hold the same units up to there. They may
    // drift apart later, when equivalent sequences have different lengths.
    qint64 j = i;
    while (i < ownLength) {
        // The own string still has text here while the other is used up.
        if (j >= otherLength) {
            difference.setCommonPrefix(string.attributedSubstring(Range(0, i)));
            difference.setOwnSubstringAtDifference(substringAt(string, i));
            difference.setOtherSubstringAtDifference(AttributedString());
            difference.setUserInfo(userInfoFor(u"target string was shorter than source"_s));
            return difference;
        }
        const Range ownSequence = Platform::composedCharacterSequenceAt(string.string(), i);
        const Range otherSequence = Platform::composedCharacterSequenceAt(other->string(), j);
        const AttributedString a = string.attributedSubstring(ownSequence);
        const AttributedString b = other->attributedSubstring(otherSequence);
        // The plain comparison comes first and spares normalising in the usual case. Form C then
        // makes U+00E9 match "e" plus U+0301.
        const bool sameText = a.string() == b.string()
            || Platform::normalizedString(a.string(), Platform::NormalizationForm::C)
                == Platform::normalizedString(b.string(), Platform::NormalizationForm::C);
        if (sameText && vkt_attributeDifferenceWith(a, b).isEmpty()) {
            // Each side advances by its own sequence length: after U+00E9 against "e" plus U+0301
            // at the start, i is 1 and j is 2.
            i = ownSequence.max();
            j = otherSequence.max();
            continue;
        }
        // The prefix is cut from the own string, so it carries the own attributes and the own
        // spelling of equivalent characters.
        difference.setCommonPrefix(string.attributedSubstring(Range(0, i)));
        difference.setOwnSubstringAtDifference(substringAt(string, i));
        difference.setOtherSubstringAtDifference(substringAt(*other, j));
        // The whole strings are examined here, not just the differing sequence, to tell a missing
        // set of attributes from a local difference. When both have attributes, no message is set.
        const bool ownBare = string.fontAttributes(string.range()).isEmpty();
        const bool otherBare = other->fontAttributes(other->range()).isEmpty();
        const QString tail = u" Enable VKTAttributedStringComparisonHelper_LOG_STRINGS and/or "
                             u"VKTTextWebView_LOG_ATTRIBUTED_STRING to debug."_s;
        if (ownBare && otherBare)
            difference.setUserInfo(userInfoFor(
                u"Source and target strings have no attributes. This should probably not "
                u"happen."_s
                + tail));
        else if (ownBare)
            difference.setUserInfo(userInfoFor(
                u"Source string has no attributes. QHTML1 attributed string generation may "
                u"have failed."_s
                + tail));
        else if (otherBare)
            difference.setUserInfo(userInfoFor(
                u"Target string has no attributes. QHTML2 attributed string generation may "
                u"have failed."_s
                + tail));
        return difference;
    }
    // The own string is used up. If the other is too, no difference was found; two empty strings
    // also end here.
    if (j >= otherLength)
        return std::nullopt;
    // All of the own string matched, so it is the common prefix itself and its excerpt is empty.
    difference.setCommonPrefix(string);
    difference.setPosition(i);
    difference.setOwnSubstringAtDifference(AttributedString());
    difference.setOtherSubstringAtDifference(substringAt(*other, j));
    difference.setUserInfo(userInfoFor(u"target string was longer than source"_s));
    return difference;
}

bool vkt_isEqualToAttributedStringIgnoringAttachments(const AttributedString &string,
                                                      const AttributedString &other)
{
    // Plain equality settles identical strings without a walk. Otherwise the walk decides, so
    // canonically equivalent spellings and the allowances of vkt_attributeDifferenceWith count as
    // equal.
    return string == other || !vkt_firstDifferenceWithAttributedString(string, &other);
}

bool vkt_hasPrefix(const AttributedString &string, const AttributedString &other)
{
    // The lengths are compared in code units before any text is examined, so a candidate with more
    // units than the string is refused at once.
    if (string.length() < other.length())
        return false;
    const std::optional<VKTAttributedStringDifference> difference
        = vkt_firstDifferenceWithAttributedString(string, &other);
    // No difference at all means the strings match to the end, and a string counts as its own
    // prefix.
    if (!difference)
        return true;
    return difference->position() == other.length() && difference->commonPrefix()
        && vkt_isEqualToAttributedStringIgnoringAttachments(*difference->commonPrefix(), other);
}

AttributedString vkt_highlightedAttributedStringForRange(const QString &string, Range range,
                                                         bool selected)
{
    // The snippet brings its own text and a highlight range that refers to that text; the range
    // argument refers to the full string and must not be used on the result.
    const VKTHighlightedSnippet snippet = vkt_highlightedStringForRange(string, range, selected);
    AttributedString result(snippet.text);
    // With an empty highlight the snippet is returned as plain text, without background or
    // underline.
    if (snippet.highlight.length > 0) {
        result.addAttributes(
            TextAttributes {
                { Platform::BackgroundColorAttributeName, snippet.backgroundColor },
                { Platform::UnderlineStyleAttributeName, snippet.underlineStyle },
                { Platform::UnderlineColorAttributeName, snippet.underlineColor },
            },
            snippet.highlight);
    }
    return result;
}

} // namespace VKTAdditions
