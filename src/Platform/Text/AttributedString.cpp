/*
 * Keeps a text together with a sorted list of attribute runs that cover it without gaps or
 * overlaps; an empty text has no runs. Readers find the run of an index by binary search and trim
 * it to the range asked for. Edits go through replaceCharacters() or modifyAttributes(), which
 * split runs at the borders of the range, change what lies between and join equal neighbours
 * again. Ranges are checked before anything changes, so a RangeException leaves the string as it
 * was. The functions at the end turn attribute values into text for description().
 */
#include "Platform/Text/AttributedString.h"

#include "Platform/Foundation/RangeException.h"
#include "Platform/Text/Font.h"
#include "Platform/Text/ParagraphStyle.h"
#include "Platform/Text/TextAttachment.h"

#include <QColor>
#include <QStringList>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Platform {

AttributedString::AttributedString(const QString &string, const TextAttributes &attributes)
    : m_string(string)
{
    // Attributes given with an empty string are dropped, since a run of length zero would break
    // the run list.
    if (!string.isEmpty())
        m_runs.append(Run { 0, string.size(), attributes });
}

AttributedString AttributedString::withAttachment(const QVariant &attachment)
{
    return AttributedString(QString(QChar(AttachmentCharacter)),
                            TextAttributes { { AttachmentAttributeName, attachment } });
}

// An index equal to the length is refused too, as no character and no run is there. On an empty
// string every index throws.
void AttributedString::checkIndex(qint64 index, const char *operation) const
{
    if (index < 0 || index >= length()) {
        throw RangeException(QString::fromLatin1(operation) + u": index "_s + QString::number(index)
                             + u" out of bounds; string length "_s + QString::number(length()));
    }
}

void AttributedString::checkRange(Range range, const char *operation) const
{
    // Subtracting the location from the length cannot overflow, whereas adding location and length
    // could; the earlier tests keep the difference from being negative. A range of length zero at
    // the very end passes, which append() relies on.
    if (range.location < 0 || range.length < 0 || range.location > length()
        || range.length > length() - range.location) {
        throw RangeException(QString::fromLatin1(operation) + u": range "_s + range.toString()
                             + u" out of bounds; string length "_s + QString::number(length()));
    }
}

// Finds the first run that starts after the index and steps back one. With runs starting at 0, 3
// and 7, index 3 finds the run at 7 and gives 1. Without runs the result is -1, so callers must
// rule out an empty text first.
qsizetype AttributedString::runIndexAt(qint64 index) const
{
    const auto it = std::upper_bound(m_runs.cbegin(), m_runs.cend(), index,
                                     [](qint64 i, const Run &run) { return i < run.location; });
    return qsizetype(it - m_runs.cbegin()) - 1;
}

// Makes a run begin at the index and returns that run's position, or the number of runs at the end
// of the text. Splitting a run of 0 to 10 at 4 leaves 0 to 4 and 4 to 10 and returns 1. The two
// halves have equal attributes, so the caller must coalesce() afterwards.
qsizetype AttributedString::splitAt(qint64 index)
{
    if (index >= length())
        return m_runs.size();
    const qsizetype i = runIndexAt(index);
    Run &run = m_runs[i];
    if (run.location == index)
        return i;
    // The tail is measured before the run is shortened, because its length depends on the old end.
    // The reference to the run must not be used after the insertion, which may move the list's
    // storage.
    Run tail { index, run.end() - index, run.attributes };
    run.length = index - run.location;
    m_runs.insert(i + 1, std::move(tail));
    return i + 1;
}

// Both arguments are inclusive run positions. The runs just before and just after them are
// compared as well, since an edit can make a border run equal to its outer neighbour.
void AttributedString::coalesce(qsizetype first, qsizetype last)
{
    const qsizetype low = std::max<qsizetype>(first, 1);
    const qsizetype high = std::min<qsizetype>(last + 1, m_runs.size() - 1);
    // Going backwards, a removal shifts only runs already compared. Equal runs of length 2, 3 and
    // 4 become 2 and 7, then 9; the surviving run keeps its start, so locations stay right.
    for (qsizetype i = high; i >= low; --i) {
        if (m_runs[i - 1].attributes == m_runs[i].attributes) {
            m_runs[i - 1].length += m_runs[i].length;
            m_runs.removeAt(i);
        }
    }
}

// Rebuilds the starts from the lengths, beginning at the end of the run before. Runs before that
// position must already be right.
void AttributedString::relocate(qsizetype from)
{
    qint64 location = from > 0 ? m_runs[from - 1].end() : 0;
    for (qsizetype i = from; i < m_runs.size(); ++i) {
        m_runs[i].location = location;
        location += m_runs[i].length;
    }
}

TextAttributes AttributedString::attributes(qint64 index, Range *effectiveRange) const
{
    checkIndex(index, "attributes");
    const Run &run = m_runs[runIndexAt(index)];
    if (effectiveRange)
        *effectiveRange = { run.location, run.length };
    return run.attributes;
}

TextAttributes AttributedString::attributes(qint64 index, Range *longestEffectiveRange,
                                            Range rangeLimit) const
{
    checkIndex(index, "attributes");
    checkRange(rangeLimit, "attributes");
    const Run &run = m_runs[runIndexAt(index)];
    // Runs are coalesced, so the run itself is the longest stretch of equal attributes.
    if (longestEffectiveRange)
        *longestEffectiveRange = Range(run.location, run.length).intersection(rangeLimit);
    return run.attributes;
}

QVariant AttributedString::attribute(const QString &name, qint64 index, Range *effectiveRange) const
{
    checkIndex(index, "attribute");
    const Run &run = m_runs[runIndexAt(index)];
    if (effectiveRange)
        *effectiveRange = { run.location, run.length };
    return run.attributes.value(name);
}

QVariant AttributedString::attribute(const QString &name, qint64 index,
                                     Range *longestEffectiveRange, Range rangeLimit) const
{
    checkIndex(index, "attribute");
    checkRange(rangeLimit, "attribute");
    const qsizetype i = runIndexAt(index);
    // An attribute that is not set reads as an invalid value, so neighbouring runs without it
    // count as equal and are joined below.
    const QVariant value = m_runs[i].attributes.value(name);
    // Runs break wherever any attribute changes, so one attribute may carry on through several of
    // them. If a font covers 0 to 10 and a colour changes at 4, asking for the font joins both
    // runs. The walk goes no further than the runs that touch the limit.
    if (longestEffectiveRange) {
        qsizetype first = i;
        while (first > 0 && m_runs[first - 1].end() > rangeLimit.location
               && m_runs[first - 1].attributes.value(name) == value)
            --first;
        qsizetype last = i;
        while (last + 1 < m_runs.size() && m_runs[last + 1].location < rangeLimit.max()
               && m_runs[last + 1].attributes.value(name) == value)
            ++last;
        // The outer runs may stick out of the limit, so the joined stretch is trimmed: 0 to 10
        // under a limit of 2 to 7 reports 2 to 7.
        const Range whole(m_runs[first].location, m_runs[last].end() - m_runs[first].location);
        *longestEffectiveRange = whole.intersection(rangeLimit);
    }
    return value;
}

AttributedString AttributedString::attributedSubstring(Range range) const
{
    checkRange(range, "attributedSubstring");
    AttributedString result;
    // Going on with an empty range would add a run of length zero to the result, or look up run -1
    // of an empty text.
    if (range.length == 0)
        return result;
    result.m_string = m_string.mid(range.location, range.length);
    for (qsizetype i = runIndexAt(range.location); i < m_runs.size(); ++i) {
        const Run &run = m_runs[i];
        if (run.location >= range.max())
            break;
        const Range piece = Range(run.location, run.length).intersection(range);
        // Locations are counted from the start of the substring: a piece at 5 in a range starting
        // at 3 lands at 2.
        result.m_runs.append(Run { piece.location - range.location, piece.length, run.attributes });
    }
    return result;
}

void AttributedString::enumerateAttributes(
    Range range, AttributeEnumerationOptions options,
    const std::function<void(const TextAttributes &, Range, bool &stop)> &block) const
{
    checkRange(range, "enumerateAttributes");
    if (range.length == 0)
        return;
    const qsizetype first = runIndexAt(range.location);
    // The last character of the range is looked up, not its end, which may belong to the next run.
    const qsizetype last = runIndexAt(range.max() - 1);
    bool stop = false;
    const bool reverse = (options & AttributeEnumerationReverse) != 0;
    // The block receives a reference into the run list, so it must not edit this string while the
    // enumeration runs.
    for (qsizetype k = 0; k <= last - first && !stop; ++k) {
        const Run &run = m_runs[reverse ? last - k : first + k];
        block(run.attributes, Range(run.location, run.length).intersection(range), stop);
    }
}

void AttributedString::enumerateAttribute(
    const QString &name, Range range, AttributeEnumerationOptions options,
    const std::function<void(const QVariant &, Range, bool &stop)> &block) const
{
    checkRange(range, "enumerateAttribute");
    if (range.length == 0)
        return;
    // Gather the stretches first so that reverse order joins the same neighbours.
    struct Stretch
    {
        QVariant value;
        Range range;
    };
    QList<Stretch> stretches;
    const bool join = (options & AttributeEnumerationLongestEffectiveRangeNotRequired) == 0;
    const qsizetype last = runIndexAt(range.max() - 1);
    for (qsizetype i = runIndexAt(range.location); i <= last; ++i) {
        const Run &run = m_runs[i];
        const Range piece = Range(run.location, run.length).intersection(range);
        QVariant value = run.attributes.value(name);
        // Pieces follow each other without gaps, so adding the length is enough to join them.
        // Equal values over pieces of 3 and 4 characters give one stretch of 7, or two stretches
        // when the option turns joining off.
        if (join && !stretches.isEmpty() && stretches.last().value == value)
            stretches.last().range.length += piece.length;
        else
            stretches.append(Stretch { std::move(value), piece });
    }
    bool stop = false;
    const bool reverse = (options & AttributeEnumerationReverse) != 0;
    // The blocks run on the gathered copies, so the run list is no longer read here.
    for (qsizetype k = 0; k < stretches.size() && !stop; ++k) {
        const Stretch &stretch = stretches[reverse ? stretches.size() - 1 - k : k];
        block(stretch.value, stretch.range, stop);
    }
}

TextAttributes AttributedString::fontAttributes(Range range) const
{
    checkRange(range, "fontAttributes");
    if (isEmpty())
        return {};
    // The first character of the range decides. A range at the end of the text, such as an
    // insertion point there, takes the last character instead.
    TextAttributes result = attributes(std::min(range.location, length() - 1));
    result.remove(ParagraphStyleAttributeName);
    result.remove(AttachmentAttributeName);
    return result;
}

TextAttributes AttributedString::rulerAttributes(Range range) const
{
    checkRange(range, "rulerAttributes");
    if (isEmpty())
        return {};
    TextAttributes result;
    // Only one character is asked, so a range over several paragraphs reports the style at its
    // start.
    const QVariant style
        = attribute(ParagraphStyleAttributeName, std::min(range.location, length() - 1));
    if (style.isValid())
        result.insert(ParagraphStyleAttributeName, style);
    return result;
}

bool AttributedString::containsAttachments() const
{
    return containsAttachments(range());
}

bool AttributedString::containsAttachments(Range range) const
{
    checkRange(range, "containsAttachments");
    bool found = false;
    // Only presence matters, so joining is left out and the first valid value ends the walk. An
    // empty range calls no block and gives false.
    enumerateAttribute(AttachmentAttributeName, range,
                       AttributeEnumerationLongestEffectiveRangeNotRequired,
                       [&found](const QVariant &value, Range, bool &stop) {
                           if (value.isValid())
                               found = stop = true;
                       });
    return found;
}

void AttributedString::replaceCharacters(Range range, const QString &string)
{
    checkRange(range, "replaceCharacters");
    // Plain text takes over the attributes of the first replaced character. A pure insertion takes
    // those of the character before it, or of the first character when it is made at the start. In
    // an empty string it gets none.
    TextAttributes inherited;
    if (range.length > 0)
        inherited = m_runs[runIndexAt(range.location)].attributes;
    else if (range.location > 0)
        inherited = m_runs[runIndexAt(range.location - 1)].attributes;
    else if (!isEmpty())
        inherited = m_runs.first().attributes;
    replaceCharacters(range, AttributedString(string, inherited));
}

void AttributedString::replaceCharacters(Range range, const AttributedString &string)
{
    checkRange(range, "replaceCharacters");
    // The steps below read the other string's runs after changing this one's, so inserting a
    // string into itself works from a copy.
    if (&string == this) {
        const AttributedString copy = string;
        replaceCharacters(range, copy);
        return;
    }
    if (range.length == 0 && string.isEmpty())
        return;
    // The start is split first: splitting further on adds runs only after it, so this position
    // stays valid. In the other order the second split could shift the first result.
    const qsizetype first = splitAt(range.location);
    const qsizetype last = splitAt(range.max());
    m_runs.remove(first, last - first);
    // Room is made with blank runs that are overwritten at once. The copied runs still count from
    // the start of their own string until relocate() corrects them.
    m_runs.insert(first, string.m_runs.size(), Run {});
    std::copy(string.m_runs.cbegin(), string.m_runs.cend(), m_runs.begin() + first);
    // The text changes only after both splits, which need the old length to recognise the end.
    m_string.replace(range.location, range.length, string.m_string);
    // Replacing 3 characters at 2 in a single run of 10 by 2 differently styled ones gives runs of
    // 2, 2 and 5, starting at 0, 2 and 4. Had the styles been equal, coalesce() would join all
    // three into one run of 9.
    relocate(first);
    coalesce(first, first + string.m_runs.size());
}

// The inserted text keeps its own attributes and inherits nothing from its surroundings.
void AttributedString::insert(qint64 index, const AttributedString &string)
{
    replaceCharacters(Range(index, 0), string);
}

void AttributedString::append(const AttributedString &string)
{
    replaceCharacters(Range(length(), 0), string);
}

// Plain text continues with the attributes of the last character, unlike the overload above.
void AttributedString::append(const QString &string)
{
    replaceCharacters(Range(length(), 0), string);
}

void AttributedString::deleteCharacters(Range range)
{
    replaceCharacters(range, AttributedString());
}

// The common path of the attribute setters. The change is applied once per run inside the range,
// not once per character, so it must depend on nothing but the attributes it is given.
void AttributedString::modifyAttributes(Range range,
                                        const std::function<void(TextAttributes &)> &change)
{
    checkRange(range, "attributes");
    if (range.length == 0)
        return;
    const qsizetype first = splitAt(range.location);
    const qsizetype last = splitAt(range.max());
    for (qsizetype i = first; i < last; ++i)
        change(m_runs[i].attributes);
    // No length changes, so relocate() is not needed. The neighbours outside the range are
    // compared too: giving 3 to 6 the attributes that 0 to 3 already has leaves one run of 0 to 6.
    coalesce(first, last - 1);
}

void AttributedString::setAttributes(const TextAttributes &attributes, Range range)
{
    modifyAttributes(range, [&attributes](TextAttributes &run) { run = attributes; });
}

void AttributedString::addAttribute(const QString &name, const QVariant &value, Range range)
{
    modifyAttributes(range, [&](TextAttributes &run) { run.insert(name, value); });
}

// Names already present get the new value, and other attributes of the run stay, whereas
// setAttributes() replaces the whole set.
void AttributedString::addAttributes(const TextAttributes &attributes, Range range)
{
    modifyAttributes(range, [&attributes](TextAttributes &run) {
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            run.insert(it.key(), it.value());
    });
}

void AttributedString::removeAttribute(const QString &name, Range range)
{
    modifyAttributes(range, [&name](TextAttributes &run) { run.remove(name); });
}

bool operator==(const AttributedString &a, const AttributedString &b)
{
    if (a.m_string != b.m_string || a.m_runs.size() != b.m_runs.size())
        return false;
    // Locations need no comparison, because runs follow each other from 0 and equal lengths imply
    // equal starts. Comparing run by run is enough since equal neighbours are always joined.
    for (qsizetype i = 0; i < a.m_runs.size(); ++i) {
        if (a.m_runs[i].length != b.m_runs[i].length
            || a.m_runs[i].attributes != b.m_runs[i].attributes)
            return false;
    }
    return true;
}

QString AttributedString::description() const
{
    QString text;
    for (const Run &run : m_runs) {
        text += m_string.mid(run.location, run.length) + u"{\n"_s;
        for (auto it = run.attributes.cbegin(); it != run.attributes.cend(); ++it)
            text += u"    "_s + it.key() + u" = "_s + describeAttributeValue(it.value()) + u";\n"_s;
        text += u'}';
    }
    return text;
}

namespace {

QString describeNumber(double value)
{
    // Fifteen significant digits hide binary rounding: 0.1 prints as "0.1" and 12.0 as "12".
    return QString::number(value, 'g', 15);
}

template<typename Pointer> QString describePointers(const QList<Pointer> &list)
{
    QStringList parts;
    for (const Pointer &item : list)
        parts.append(item ? item->debugDescription() : u"(null)"_s);
    return u'(' + parts.join(u", "_s) + u')';
}

} // namespace

// Types are matched exactly and the string conversion comes last, because it would also accept
// several of the types above and write them differently: a true bool would read "true" instead of
// "1".
QString describeAttributeValue(const QVariant &value)
{
    if (!value.isValid())
        return u"(null)"_s;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<Font>())
        return value.value<Font>().description();
    if (type == QMetaType::fromType<ParagraphStyle>())
        return value.value<ParagraphStyle>().description();
    if (type == QMetaType::fromType<TextAttachmentPointer>()) {
        const TextAttachmentPointer attachment = value.value<TextAttachmentPointer>();
        return attachment ? attachment->debugDescription() : u"(null)"_s;
    }
    if (type == QMetaType::fromType<QList<TextBlockPointer>>())
        return describePointers(value.value<QList<TextBlockPointer>>());
    if (type == QMetaType::fromType<QList<TextListPointer>>())
        return describePointers(value.value<QList<TextListPointer>>());
    if (type == QMetaType::fromType<QList<TextTab>>()) {
        QStringList parts;
        // A tab at 28.5 whose alignment has the value 0 reads "28.5/0".
        for (const TextTab &tab : value.value<QList<TextTab>>())
            parts.append(describeNumber(tab.location) + u'/'
                         + QString::number(unsigned(tab.alignment)));
        return u'(' + parts.join(u", "_s) + u')';
    }
    if (type == QMetaType::fromType<QColor>()) {
        const QColor color = value.value<QColor>();
        if (!color.isValid())
            return u"(null)"_s;
        // Colours given in another model, such as HSV, are converted first so that all print
        // alike; opaque red reads "RGBA 1 0 0 1".
        const QColor rgb = color.toRgb();
        return u"RGBA "_s + describeNumber(rgb.redF()) + u' ' + describeNumber(rgb.greenF()) + u' '
            + describeNumber(rgb.blueF()) + u' ' + describeNumber(rgb.alphaF());
    }
    if (type == QMetaType::fromType<QUrl>())
        return value.toUrl().toString();
    if (type == QMetaType::fromType<bool>())
        return value.toBool() ? u"1"_s : u"0"_s;
    if (type == QMetaType::fromType<double>() || type == QMetaType::fromType<float>())
        return describeNumber(value.toDouble());
    // Lists and maps describe their items by calling this function again, so nested values follow
    // the same rules. A QVariantMap iterates in key order, which keeps the text the same for equal
    // maps.
    if (type == QMetaType::fromType<QVariantList>()) {
        QStringList parts;
        for (const QVariant &item : value.toList())
            parts.append(describeAttributeValue(item));
        return u'(' + parts.join(u", "_s) + u')';
    }
    if (type == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = value.toMap();
        QString text = u"{"_s;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            text += u' ' + it.key() + u" = "_s + describeAttributeValue(it.value()) + u';';
        return text + u" }"_s;
    }
    if (type == QMetaType::fromType<AttributedString>())
        return value.value<AttributedString>().description();
    if (value.canConvert<QString>())
        return value.toString();
    // A type with no text form is shown by its type name.
    return QString::fromLatin1(type.name());
}

} // namespace Platform
