/*
 * Compares a QHTML1 text with its QHTML2 conversion, as plain or as attributed strings, and finds
 * the first place where they part. Both comparisons try equality of the whole texts first; to
 * ignore white space they cut each side into words through wordRanges() and walk the two word
 * lists with an index each. A QHTML1 word longer than its counterpart is matched against joined
 * QHTML2 words. No state is kept between calls: the outcome leaves through the return value and
 * the optional firstDifference.
 */
#include "Conversion/VKTStringComparisonHelpers.h"

#include "Common/NSAttributedString+VKTAdditions.h"
#include "Common/NSCharacterSet+VKTAdditions.h"
#include "Platform/Text/CharacterSet.h"
#include "Platform/Text/ParagraphStyle.h"

using namespace Qt::StringLiterals;

namespace {

// The pieces of \a text between white-space characters, as code-unit ranges; empty pieces
// dropped.
QList<Platform::Range> wordRanges(const QString &text)
{
    const Platform::CharacterSet &space = VKTAdditions::vkt_whitespaceAndNewlineCharacterSet();
    QList<Platform::Range> ranges;
    qsizetype start = 0;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length;) {
        char32_t c = text.at(i).unicode();
        qsizetype width = 1;
        // A surrogate pair is tested as one code point and stepped over as two units, so no range
        // starts or ends inside a pair.
        if (text.at(i).isHighSurrogate() && i + 1 < length && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        if (space.contains(c)) {
            if (i > start)
                ranges.append(Platform::Range(start, i - start));
            // Each separator moves start past itself, so a run of them yields no piece: "a  bc"
            // gives the ranges (0, 1) and (3, 2).
            start = i + width;
        }
        i += width;
    }
    if (length > start)
        ranges.append(Platform::Range(start, length - start));
    return ranges;
}

// User info keys of a plain text difference, set only where the QHTML1 word is not longer than its
// counterpart.
const QString likelyFailureReasonKey = u"Likely failure reason"_s;
const QString contextKey = u"Context"_s;

} // namespace

// When the texts or their word lists are equal here, *firstDifference keeps what it held before,
// so callers must go by the return value.
bool VKTPlainTextComparisonHelper::compareQHTML1PlainTextString(
    const QString &qhtml1, const QString &qhtml2, bool ignoringWhitespace,
    std::optional<VKTStringDifference> *firstDifference)
{
    if (qhtml1 == qhtml2)
        return true;
    if (!ignoringWhitespace) {
        if (firstDifference)
            *firstDifference = VKTAdditions::vkt_firstDifferenceWithString(qhtml1, qhtml2);
        return false;
    }
    const QStringList words1 = nonWhitespaceComponentsFromString(qhtml1);
    const QStringList words2 = nonWhitespaceComponentsFromString(qhtml2);
    if (words1 == words2)
        return true;
    return compareQHTML1NonWhitespaceComponents(words1, words2, firstDifference);
}

QStringList VKTPlainTextComparisonHelper::nonWhitespaceComponentsFromString(const QString &string)
{
    QStringList words;
    for (const Platform::Range &range : wordRanges(string))
        words.append(string.mid(range.location, range.length));
    return words;
}

bool VKTPlainTextComparisonHelper::compareQHTML1NonWhitespaceComponents(
    const QStringList &qhtml1, const QStringList &qhtml2,
    std::optional<VKTStringDifference> *firstDifference)
{
    std::optional<VKTStringDifference> difference;
    bool equal = true;
    // The code units of the QHTML1 words before x. For "ab cd ef" with a difference at 1 in "ef",
    // the reported position is 4 + 1 = 5.
    qint64 offset = 0;
    qsizetype j = 0;
    for (qsizetype i = 0; i < qhtml1.size(); ++i) {
        const QString &x = qhtml1.at(i);
        if (i > 0)
            offset += qhtml1.at(i - 1).size();
        if (j >= qhtml2.size()) {
            difference = VKTAdditions::vkt_firstDifferenceWithString(x, QString());
            equal = false;
            break;
        }
        const QString &y = qhtml2.at(j);
        if (x == y) {
            ++j;
            continue;
        }
        // Joining more QHTML2 words only makes y longer, so an unequal y at least as long as x
        // settles the matter.
        if (x.size() <= y.size()) {
            difference = VKTAdditions::vkt_firstDifferenceWithString(x, y);
            if (difference) {
                QVariantMap info = difference->userInfo();
                // QHTML1 "foo bar" against QHTML2 "foobar": "foo" has nothing left at the
                // difference, and the other side's rest "bar" is the next QHTML1 word, so a space
                // was lost.
                if (!difference->ownSubstringAtDifference() && i + 1 < qhtml1.size()
                    && difference->otherSubstringAtDifference()
                    && qhtml1.at(i + 1) == *difference->otherSubstringAtDifference())
                    info.insert(likelyFailureReasonKey, u"Missing whitespace"_s);
                // Up to two words before x, x itself and one after: i = 5 gives words 3 to 6,
                // while i = 0 gives words 0 to 3.
                const qsizetype from = std::max<qsizetype>(0, i - 2);
                info.insert(contextKey, qhtml1.mid(from, 4));
                difference->setUserInfo(info);
            }
            equal = false;
            break;
        }
        // QHTML2 split the word: its following words join up to it.
        ++j;
        QString joined = y;
        bool matched = false;
        // For x "foobar" and the QHTML2 words "foo", "bar", the first join equals x and j moves
        // past "bar". The loop gives up once the join is no prefix of x or has reached its length.
        while (j < qhtml2.size()) {
            const QString next = joined + qhtml2.at(j);
            if (next == x) {
                ++j;
                matched = true;
                break;
            }
            // Taken over before the test, so that a failed join is reported including the word
            // that broke it.
            joined = next;
            if (!x.startsWith(next) || next.size() >= x.size())
                break;
            ++j;
        }
        if (!matched) {
            difference = VKTAdditions::vkt_firstDifferenceWithString(x, joined);
            equal = false;
            break;
        }
    }
    if (difference)
        difference->setPosition(difference->position() + offset);
    // Written on success too, which clears an older difference.
    if (firstDifference)
        *firstDifference = difference;
    return equal;
}

// Resetting paragraph attributes works on copies, and everything after it, reported differences
// included, refers to those copies.
bool VKTAttributedStringComparisonHelper::compareQHTML1AttributedString(
    const Platform::AttributedString &qhtml1, const Platform::AttributedString &qhtml2,
    quint64 options, std::optional<VKTAttributedStringDifference> *firstDifference)
{
    const bool reset = options & VKTHTMLStringCompareResettingParagraphAttributes;
    const Platform::AttributedString first
        = reset ? VKTAdditions::vkt_attributedStringByResettingParagraphAttributes(qhtml1) : qhtml1;
    const Platform::AttributedString second
        = reset ? VKTAdditions::vkt_attributedStringByResettingParagraphAttributes(qhtml2) : qhtml2;
    if (VKTAdditions::vkt_isEqualToAttributedStringIgnoringAttachments(first, second))
        return true;
    if (!(options & VKTHTMLStringCompareIgnoringWhitespace)) {
        if (firstDifference)
            *firstDifference
                = VKTAdditions::vkt_firstDifferenceWithAttributedString(first, &second);
        return false;
    }
    const QList<Platform::AttributedString> words1
        = nonWhitespaceComponentsFromAttributedString(first);
    const QList<Platform::AttributedString> words2
        = nonWhitespaceComponentsFromAttributedString(second);
    if (words1 == words2)
        return true;
    // The strict run comes first, so words with a paragraph style are passed over only when the
    // texts do not match otherwise. The second run overwrites the difference of the first.
    if (compareQHTML1NonWhitespaceComponents(words1, words2, firstDifference, false))
        return true;
    return compareQHTML1NonWhitespaceComponents(words1, words2, firstDifference, true);
}

QList<Platform::AttributedString>
VKTAttributedStringComparisonHelper::nonWhitespaceComponentsFromAttributedString(
    const Platform::AttributedString &string)
{
    QList<Platform::AttributedString> words;
    // The ranges are found in the bare characters and then cut from the attributed string, so each
    // word keeps its formatting.
    for (const Platform::Range &range : wordRanges(string.string()))
        words.append(string.attributedSubstring(range));
    return words;
}

Platform::AttributedString VKTAttributedStringComparisonHelper::joinedAttributedComponentsFromArray(
    const QList<Platform::AttributedString> &components)
{
    Platform::AttributedString joined;
    for (const Platform::AttributedString &component : components)
        joined.append(component);
    return joined;
}

bool VKTAttributedStringComparisonHelper::compareQHTML1NonWhitespaceComponents(
    const QList<Platform::AttributedString> &qhtml1,
    const QList<Platform::AttributedString> &qhtml2,
    std::optional<VKTAttributedStringDifference> *firstDifference, bool skipPhantomListEntries)
{
    using VKTAdditions::vkt_isEqualToAttributedStringIgnoringAttachments;
    std::optional<VKTAttributedStringDifference> difference;
    bool equal = true;
    if (qhtml2.isEmpty()) {
        if (!qhtml1.isEmpty()) {
            difference
                = VKTAdditions::vkt_firstDifferenceWithAttributedString(qhtml1.front(), nullptr);
            equal = false;
        }
        if (firstDifference)
            *firstDifference = difference;
        return equal;
    }
    qint64 offset = 0;
    qsizetype j = 0;
    for (qsizetype i = 0; i < qhtml1.size(); ++i) {
        const Platform::AttributedString &x = qhtml1.at(i);
        if (i > 0)
            offset += qhtml1.at(i - 1).length();
        if (i >= qhtml2.size())
            break;
        // Possible although i is still in range, because joins move j ahead of i: "ab" matched by
        // "a" and "b" leaves j at 2 when i is 1.
        if (j >= qhtml2.size()) {
            // The joins used up the QHTML2 words: x stands against nothing.
            difference = VKTAdditions::vkt_firstDifferenceWithAttributedString(x, nullptr);
            equal = false;
            break;
        }
        const Platform::AttributedString &y = qhtml2.at(j);
        if (vkt_isEqualToAttributedStringIgnoringAttachments(x, y)) {
            ++j;
            continue;
        }
        // j stays where it is, so the same QHTML2 word meets the next QHTML1 word. The length of
        // the skipped word still counts in offset.
        if (skipPhantomListEntries && !x.isEmpty()
            && x.attribute(Platform::ParagraphStyleAttributeName, 0).isValid())
            continue;
        if (x.length() <= y.length()) {
            difference = VKTAdditions::vkt_firstDifferenceWithAttributedString(x, &y);
            equal = false;
            break;
        }
        ++j;
        Platform::AttributedString joined = y;
        bool matched = false;
        // Joins until the text is as long as x; a join that is no prefix of x ends the search
        // early and is the text the difference is taken against.
        while (x.length() > joined.length() && j < qhtml2.size()) {
            joined = joinedAttributedComponentsFromArray({ joined, qhtml2.at(j) });
            if (vkt_isEqualToAttributedStringIgnoringAttachments(x, joined)) {
                ++j;
                matched = true;
                break;
            }
            if (!VKTAdditions::vkt_hasPrefix(x, joined))
                break;
            ++j;
        }
        if (!matched) {
            difference = VKTAdditions::vkt_firstDifferenceWithAttributedString(x, &joined);
            equal = false;
            break;
        }
    }
    if (difference)
        difference->setPosition(difference->position() + offset);
    if (firstDifference)
        *firstDifference = difference;
    return equal;
}
