/*
 * Keeps a recorded difference's position in step with its prefix and renders the whole record as
 * text. The attribute differences are not stored: description() works them out from the two
 * substrings on each call. Nested maps are written by dictionaryDescription, which calls itself
 * one level deeper.
 */
#include "Common/VKTAttributedStringDifference.h"

#include "Common/NSAttributedString+VKTAdditions.h"
#include "Common/VKTStringDifference.h"

using namespace Qt::StringLiterals;

QString VKTAttributedStringDifference::additionalInfoKey()
{
    return u"Additional Info"_s;
}

void VKTAttributedStringDifference::setCommonPrefix(const Platform::AttributedString &prefix)
{
    m_commonPrefix = prefix;
    // Overwrites an earlier setPosition(), so a position that is to differ from the prefix's
    // length must be set afterwards.
    m_position = prefix.length();
}

QString VKTAttributedStringDifference::description() const
{
    // Keeps an absent text distinct from an empty one in the comparison lines; the attribute
    // comparison below treats both as empty.
    const auto plain = [](const std::optional<Platform::AttributedString> &text) {
        return text ? std::optional<QString>(text->string()) : std::nullopt;
    };
    const QVariantMap attributes
        = VKTAdditions::vkt_attributeDifferenceWith(m_own.value_or(Platform::AttributedString()),
                                                    m_other.value_or(Platform::AttributedString()));
    return u"VKTAttributedStringDifference at idx "_s + QString::number(m_position) + u'\n'
        + VKTDifferenceDescription::comparisonLines(plain(m_commonPrefix), plain(m_own),
                                                    plain(m_other))
        + (attributes.isEmpty() ? u"Attributes are equal."_s
                                : VKTDifferenceDescription::dictionaryDescription(attributes))
        + u'\n' + VKTDifferenceDescription::userInfoBlock(m_userInfo);
}

namespace VKTDifferenceDescription {

namespace {

QString quotedIfNeeded(const QString &text)
{
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text;
    // Starts false for an empty text, which therefore shows as a pair of quotation marks.
    bool plain = !text.isEmpty();
    for (const QChar c : text)
        plain = plain && (c.isLetterOrNumber() || c == u'_' || c == u'.');
    return plain ? text : u'"' + text + u'"';
}

} // namespace

QString dictionaryDescription(const QVariantMap &dictionary, int level)
{
    // At level 0 entries are indented by 4 spaces and the closing brace by none; at level 1 by 8
    // and 4, so a nested brace lines up with its key.
    const QString inner(4 * (level + 1), u' ');
    QString text = u"{\n"_s;
    // QVariantMap iterates in key order, so equal maps list their keys in the same order.
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const QVariant &value = it.value();
        const QString shown = value.metaType() == QMetaType::fromType<QVariantMap>()
            ? dictionaryDescription(value.toMap(), level + 1)
            : quotedIfNeeded(Platform::describeAttributeValue(value));
        text += inner + quotedIfNeeded(it.key()) + u" = "_s + shown + u";\n"_s;
    }
    return text + QString(4 * level, u' ') + u'}';
}

} // namespace VKTDifferenceDescription
