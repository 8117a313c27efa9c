#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

/*!
    \brief Where two plain strings first stop agreeing: the receiver's text before that point,
    the index (UTF-16 code units) and up to 15 code units of each string from there, widened to
    whole composed character sequences. A plain value; description() is the text shown for it.
*/
class VKTStringDifference
{
public:
    const std::optional<QString> &commonPrefix() const { return m_commonPrefix; }
    // Also sets position() to the prefix's length.
    void setCommonPrefix(const QString &prefix);
    qint64 position() const { return m_position; }
    void setPosition(qint64 position) { m_position = position; }
    // Absent when the string ends at position().
    const std::optional<QString> &ownSubstringAtDifference() const { return m_own; }
    void setOwnSubstringAtDifference(const std::optional<QString> &text) { m_own = text; }
    const std::optional<QString> &otherSubstringAtDifference() const { return m_other; }
    void setOtherSubstringAtDifference(const std::optional<QString> &text) { m_other = text; }
    // Empty for plain strings.
    const QVariantMap &userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariantMap &userInfo) { m_userInfo = userInfo; }

    // "VKTStringDifference at idx 2\ncommon: \"ab\"\nown:    …\"c\"\nother:  …\"d\"\n".
    QString description() const;

private:
    std::optional<QString> m_commonPrefix;
    qint64 m_position = 0;
    std::optional<QString> m_own;
    std::optional<QString> m_other;
    QVariantMap m_userInfo;
};

namespace VKTAdditions {

// Where \a string and \a other first differ, comparing composed character sequences with
// canonically equivalent ones counted equal; nothing when they agree. Any thread.
[[nodiscard]] std::optional<VKTStringDifference>
vkt_firstDifferenceWithString(const QString &string, const QString &other);

} // namespace VKTAdditions

namespace VKTDifferenceDescription {

// The lines "common: …", "own: …" and "other: …" of a difference, with invisible characters
// shown as hex codes and the own and other texts indented to start below the prefix's end; an
// absent text shows as "(null)".
QString comparisonLines(const std::optional<QString> &prefix, const std::optional<QString> &own,
                        const std::optional<QString> &other);
// "" for an empty dictionary; otherwise "userInfo: " and one "key: value\n" line per entry, the
// later ones indented by ten spaces.
QString userInfoBlock(const QVariantMap &userInfo);

} // namespace VKTDifferenceDescription
