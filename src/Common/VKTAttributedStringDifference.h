#pragma once

#include "Platform/Text/AttributedString.h"

#include <QVariantMap>

#include <optional>

/*!
    \brief Where two attributed strings first stop agreeing in text or attributes: the receiver's
    attributed text before that point, the index (UTF-16 code units of the receiver) and up to 15
    code units of each string from there (the other string's from its own index), widened to
    whole composed character sequences. userInfo() holds at most "Additional Info", a text that
    says why the walk stopped or which side lacks attributes. A plain value.
*/
class VKTAttributedStringDifference
{
public:
    // The userInfo() key.
    static QString additionalInfoKey();

    const std::optional<Platform::AttributedString> &commonPrefix() const { return m_commonPrefix; }
    // Also sets position() to the prefix's length.
    void setCommonPrefix(const Platform::AttributedString &prefix);
    qint64 position() const { return m_position; }
    void setPosition(qint64 position) { m_position = position; }
    const std::optional<Platform::AttributedString> &ownSubstringAtDifference() const
    {
        return m_own;
    }
    void setOwnSubstringAtDifference(const std::optional<Platform::AttributedString> &text)
    {
        m_own = text;
    }
    const std::optional<Platform::AttributedString> &otherSubstringAtDifference() const
    {
        return m_other;
    }
    void setOtherSubstringAtDifference(const std::optional<Platform::AttributedString> &text)
    {
        m_other = text;
    }
    const QVariantMap &userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariantMap &userInfo) { m_userInfo = userInfo; }

    // The plain-text lines of VKTStringDifference::description(), then the attribute difference
    // of the own against the other substring ("Attributes are equal." when there is none), then
    // the user info.
    QString description() const;

private:
    std::optional<Platform::AttributedString> m_commonPrefix;
    qint64 m_position = 0;
    std::optional<Platform::AttributedString> m_own;
    std::optional<Platform::AttributedString> m_other;
    QVariantMap m_userInfo;
};

namespace VKTDifferenceDescription {

// A dictionary as nested "{\n    key = value;\n}" text, four spaces per level; keys and texts
// that are not plain words between double quotation marks.
QString dictionaryDescription(const QVariantMap &dictionary, int level = 0);

} // namespace VKTDifferenceDescription
