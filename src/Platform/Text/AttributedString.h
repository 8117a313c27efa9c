#pragma once

#include "Platform/Foundation/Range.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>

namespace Platform {

// The attributes of a stretch of text, by attribute name.
using TextAttributes = QMap<QString, QVariant>;

/*!
    Attribute names and the value each carries (in a QVariant):

    | name | value |
    |---|---|
    | FontAttributeName | Platform::Font |
    | ForegroundColorAttributeName, BackgroundColorAttributeName, UnderlineColorAttributeName,
   StrikethroughColorAttributeName, StrokeColorAttributeName | QColor | |
   UnderlineStyleAttributeName, StrikethroughStyleAttributeName | int, UnderlineStyle bits | |
   LinkAttributeName | QUrl or QString | | AttachmentAttributeName |
   Platform::TextAttachmentPointer, on an AttachmentCharacter | | ParagraphStyleAttributeName |
   Platform::ParagraphStyle | | SuperscriptAttributeName | int: above 0 raised, below 0 lowered, by
   that many levels | | BaselineOffsetAttributeName, KernAttributeName, StrokeWidthAttributeName,
   ObliquenessAttributeName, ExpansionAttributeName | double (points, or a factor) | |
   LigatureAttributeName | int | | ToolTipAttributeName | QString |

    Any other name may carry any value whose type has operator==.
*/
inline const QString FontAttributeName = QStringLiteral("NSFont");
inline const QString ForegroundColorAttributeName = QStringLiteral("NSColor");
inline const QString BackgroundColorAttributeName = QStringLiteral("NSBackgroundColor");
inline const QString UnderlineStyleAttributeName = QStringLiteral("NSUnderline");
inline const QString UnderlineColorAttributeName = QStringLiteral("NSUnderlineColor");
inline const QString StrikethroughStyleAttributeName = QStringLiteral("NSStrikethrough");
inline const QString StrikethroughColorAttributeName = QStringLiteral("NSStrikethroughColor");
inline const QString StrokeColorAttributeName = QStringLiteral("NSStrokeColor");
inline const QString StrokeWidthAttributeName = QStringLiteral("NSStrokeWidth");
inline const QString LinkAttributeName = QStringLiteral("NSLink");
inline const QString AttachmentAttributeName = QStringLiteral("NSAttachment");
inline const QString ParagraphStyleAttributeName = QStringLiteral("NSParagraphStyle");
inline const QString SuperscriptAttributeName = QStringLiteral("NSSuperScript");
inline const QString BaselineOffsetAttributeName = QStringLiteral("NSBaselineOffset");
inline const QString KernAttributeName = QStringLiteral("NSKern");
inline const QString LigatureAttributeName = QStringLiteral("NSLigature");
inline const QString ObliquenessAttributeName = QStringLiteral("NSObliqueness");
inline const QString ExpansionAttributeName = QStringLiteral("NSExpansion");
inline const QString ToolTipAttributeName = QStringLiteral("NSToolTip");

// The character an attachment stands on.
inline constexpr char16_t AttachmentCharacter = u'\uFFFC';

// Underline and strikethrough styles: one line style, optionally with a pattern and by-word bit.
namespace UnderlineStyle {
inline constexpr int None = 0x00;
inline constexpr int Single = 0x01;
inline constexpr int Thick = 0x02;
inline constexpr int Double = 0x09;
inline constexpr int PatternDot = 0x0100;
inline constexpr int PatternDash = 0x0200;
inline constexpr int PatternDashDot = 0x0300;
inline constexpr int PatternDashDotDot = 0x0400;
inline constexpr int ByWord = 0x8000;
} // namespace UnderlineStyle

// Options of the attribute enumerations.
enum AttributeEnumerationOption : unsigned {
    AttributeEnumerationReverse = 1u << 1,
    // Report stored runs as they are, without joining neighbours of equal value.
    AttributeEnumerationLongestEffectiveRangeNotRequired = 1u << 20,
};
using AttributeEnumerationOptions = unsigned;

/*!
    \brief Text with attributes: a QString and, for every UTF-16 code unit of it, a set of named
    attribute values (TextAttributes), stored as runs.

    Runs are kept coalesced: neighbouring runs always differ in their attributes, so two strings
    are equal exactly when their texts and their runs are equal, however they were built. Every
    index and length is in UTF-16 code units.

    Changing characters keeps attributes the way text editing does: text put in place of a
    non-empty range takes the attributes of the first character replaced; text inserted at a
    position takes those of the character before it, or of the character after it at the start.

    A plain value (copy to keep a snapshot); not thread-safe while it is being changed.

    \note An index at or past the end, or a range that reaches past the end, throws
    Platform::RangeException ("NSRangeException") with the operation and the bounds in its
    reason; nothing is changed then.
*/
class AttributedString
{
public:
    AttributedString() = default;
    explicit AttributedString(const QString &string, const TextAttributes &attributes = {});
    // One attachment character carrying \a attachment.
    [[nodiscard]] static AttributedString withAttachment(const QVariant &attachment);

    const QString &string() const { return m_string; }
    qint64 length() const { return m_string.size(); }
    bool isEmpty() const { return m_string.isEmpty(); }

    // The attributes at \a index; \a effectiveRange (may be null) receives the run they hold over.
    TextAttributes attributes(qint64 index, Range *effectiveRange = nullptr) const;
    // The same; \a longestEffectiveRange receives the whole stretch of equal attributes, clipped
    // to \a rangeLimit (which must contain \a index).
    TextAttributes attributes(qint64 index, Range *longestEffectiveRange, Range rangeLimit) const;
    // The value of one attribute (invalid when absent). \a effectiveRange receives at least the
    // run the value holds over; the longest form joins neighbouring runs of equal value (an
    // absent attribute too), clipped to \a rangeLimit.
    QVariant attribute(const QString &name, qint64 index, Range *effectiveRange = nullptr) const;
    QVariant attribute(const QString &name, qint64 index, Range *longestEffectiveRange,
                       Range rangeLimit) const;

    [[nodiscard]] AttributedString attributedSubstring(Range range) const;

    // Calls \a block with each run of attributes within \a range (clipped to it), in order (or in
    // reverse order), until it sets its stop flag.
    void enumerateAttributes(
        Range range, AttributeEnumerationOptions options,
        const std::function<void(const TextAttributes &, Range, bool &stop)> &block) const;
    // The same for one attribute: runs of equal value, joined unless
    // AttributeEnumerationLongestEffectiveRangeNotRequired; the value is invalid where absent.
    void
    enumerateAttribute(const QString &name, Range range, AttributeEnumerationOptions options,
                       const std::function<void(const QVariant &, Range, bool &stop)> &block) const;

    // The attributes at range.location that govern characters (all but the paragraph style and
    // the attachment); empty for an empty string.
    TextAttributes fontAttributes(Range range) const;
    // The attributes at range.location that govern paragraphs (the paragraph style); empty for an
    // empty string.
    TextAttributes rulerAttributes(Range range) const;
    bool containsAttachments() const;
    bool containsAttachments(Range range) const;

    // --- Changes ---

    // \a string in place of \a range, with the attributes described in the class comment.
    void replaceCharacters(Range range, const QString &string);
    // \a string with its own attributes in place of \a range.
    void replaceCharacters(Range range, const AttributedString &string);
    void insert(qint64 index, const AttributedString &string);
    void append(const AttributedString &string);
    // Appends \a string with the attributes of the last character (none for an empty string).
    void append(const QString &string);
    void deleteCharacters(Range range);
    void setAttributedString(const AttributedString &string) { *this = string; }

    // \a attributes replace whatever \a range held.
    void setAttributes(const TextAttributes &attributes, Range range);
    void addAttribute(const QString &name, const QVariant &value, Range range);
    void addAttributes(const TextAttributes &attributes, Range range);
    void removeAttribute(const QString &name, Range range);

    // The whole string, (0, length).
    Range range() const { return { 0, length() }; }

    // The text of each run followed by its attributes, for diagnostics:
    // "ab{\n    NSFont = \"Sans 12.00 pt.\";\n}c{\n}".
    QString description() const;

    friend bool operator==(const AttributedString &a, const AttributedString &b);
    friend bool operator!=(const AttributedString &a, const AttributedString &b)
    {
        return !(a == b);
    }

private:
    struct Run
    {
        qint64 location;
        qint64 length;
        TextAttributes attributes;
        qint64 end() const { return location + length; }
    };

    void checkIndex(qint64 index, const char *operation) const;
    void checkRange(Range range, const char *operation) const;
    // The run holding \a index (0 <= index < length).
    qsizetype runIndexAt(qint64 index) const;
    // Makes \a index (0..length) a run boundary; answers the run that starts there (the run
    // count for the end).
    qsizetype splitAt(qint64 index);
    // Joins equal neighbours among runs [first - 1, last + 1].
    void coalesce(qsizetype first, qsizetype last);
    void relocate(qsizetype from);
    void modifyAttributes(Range range, const std::function<void(TextAttributes &)> &change);

    QString m_string;
    QList<Run> m_runs;
};

// A readable text for an attribute value: descriptions of fonts, paragraph styles and
// attachments, colours as "RGBA r g b a", numbers, strings, URLs, lists in parentheses and
// dictionaries in braces; "(null)" for an invalid value.
QString describeAttributeValue(const QVariant &value);

} // namespace Platform

Q_DECLARE_METATYPE(Platform::AttributedString)
