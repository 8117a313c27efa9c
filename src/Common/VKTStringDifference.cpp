/*
 * Finds the first point where two strings stop agreeing and renders a difference as aligned text.
 * The search measures the common prefix once from each side, then fills a VKTStringDifference with
 * the prefix and a short excerpt of both strings. Its description() joins the comparison lines and
 * the user info block, which are free functions that work on plain values.
 */
#include "Common/VKTStringDifference.h"

#include "Common/NSString+VKTAdditions.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/Normalization.h"

using namespace Qt::StringLiterals;

void VKTStringDifference::setCommonPrefix(const QString &prefix)
{
    m_commonPrefix = prefix;
    m_position = prefix.size();
}

QString VKTStringDifference::description() const
{
    return u"VKTStringDifference at idx "_s + QString::number(m_position) + u'\n'
        + VKTDifferenceDescription::comparisonLines(m_commonPrefix, m_own, m_other)
        + VKTDifferenceDescription::userInfoBlock(m_userInfo);
}

namespace VKTAdditions {

std::optional<VKTStringDifference> vkt_firstDifferenceWithString(const QString &string,
                                                                 const QString &other)
{
    // The common prefix may have different lengths in the two strings when one of them holds a
    // decomposed character; each side is measured and continued in its own string, so that
    // canonically equal strings agree and the other side's text is taken where its prefix ends.
    const qsizetype ownPrefix = Platform::commonPrefixLength(string, other);
    // For "e" plus a combining acute and "x" against a precomposed "é" and "y", ownPrefix is 2 and
    // otherPrefix is 1.
    const qsizetype otherPrefix = Platform::commonPrefixLength(other, string);
    // Both must be used up: "ab" against "abc" has a prefix of 2 on each side, yet the second
    // string goes on, so it is a difference.
    if (ownPrefix >= string.size() && otherPrefix >= other.size())
        return std::nullopt;
    VKTStringDifference difference;
    difference.setCommonPrefix(string.left(ownPrefix));
    difference.setOwnSubstringAtDifference(
        vkt_safeSubstringWithRange(string, Platform::Range(ownPrefix, 15)));
    difference.setOtherSubstringAtDifference(
        vkt_safeSubstringWithRange(other, Platform::Range(otherPrefix, 15)));
    return difference;
}

} // namespace VKTAdditions

namespace VKTDifferenceDescription {

namespace {

QString shown(const std::optional<QString> &text)
{
    return text ? VKTAdditions::vkt_stringByReplacingInvisibleCharactersWithHexCodes(*text)
                : u"(null)"_s;
}

} // namespace

QString comparisonLines(const std::optional<QString> &prefix, const std::optional<QString> &own,
                        const std::optional<QString> &other)
{
    const QString shownPrefix = shown(prefix);
    // Measured on the shown prefix, since hex codes change its length. The two extra spaces stand
    // for the quotes around it: for "ab" the indent is 4.
    const QString indent = u"  "_s + QString(shownPrefix.size(), u' ');
    return u"common: \""_s + shownPrefix + u"\"\n"_s //
        + u"own:    "_s + indent + u'"' + shown(own) + u"\"\n"_s //
        + u"other:  "_s + indent + u'"' + shown(other) + u"\"\n"_s;
}

QString userInfoBlock(const QVariantMap &userInfo)
{
    if (userInfo.isEmpty())
        return {};
    QString text = u"userInfo: "_s;
    bool first = true;
    for (auto it = userInfo.cbegin(); it != userInfo.cend(); ++it) {
        // Ten spaces are the width of "userInfo: ", so the keys line up; QVariantMap yields them
        // in ascending order.
        text += (first ? QString() : QString(10, u' ')) + it.key() + u": "_s
            + Platform::describeAttributeValue(it.value()) + u'\n';
        first = false;
    }
    return text;
}

} // namespace VKTDifferenceDescription
