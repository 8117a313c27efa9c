/*
 * Holds the choices of an auto-coding run and turns its extension and scope numbers into worker
 * units and metric names. The constructor stores the numbers unchecked, so each lookup tests the
 * index itself and falls back to 0 or an empty string.
 */
#include "CodingTools/VKTAutoCodingSettings.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"

#include <array>

using namespace Qt::StringLiterals;

VKTAutoCodingSettings::VKTAutoCodingSettings() = default;

VKTAutoCodingSettings::VKTAutoCodingSettings(const QString &searchString, bool ignoreCase,
                                             bool useGrep, VKTTag *tag, quint64 extendType,
                                             quint64 scopeType, VKTEntityGroup *documentGroup)
    : m_searchString(searchString)
    , m_ignoreCase(ignoreCase)
    , m_useGrep(useGrep)
    , m_tag(tag)
    , m_extendType(extendType)
    , m_scopeType(scopeType)
    , m_documentGroup(documentGroup)
{ }

VKTTag *VKTAutoCodingSettings::tag() const
{
    // Read once into a local, so that the null test and the deletion test look at the same
    // pointer: an object can still be reachable and yet be marked deleted.
    VKTTag *tag = m_tag.get();
    return tag && !tag->isDeleted() ? tag : nullptr;
}

VKTEntityGroup *VKTAutoCodingSettings::documentGroup() const
{
    VKTEntityGroup *group = m_documentGroup.get();
    return group && !group->isDeleted() ? group : nullptr;
}

quint64 VKTAutoCodingSettings::searchExtendTypeForExtendType(quint64 extendType)
{
    // An answer of 0 has two meanings: no extension, and a value past the end such as 6.
    static constexpr std::array<quint64, 6> units { 0, 1, 3, 4, 5, 6 };
    return extendType < units.size() ? units[extendType] : 0;
}

QString VKTAutoCodingSettings::metricNameForExtendType(quint64 extendType)
{
    // The position is the enum's value, so the names must keep the enum's order.
    static const std::array<QString, 6> names { u"No Extension"_s, u"Word"_s,    u"Sentence"_s,
                                                u"Paragraph"_s,    u"Chapter"_s, u"Document"_s };
    return extendType < names.size() ? names[extendType] : QString();
}

QString VKTAutoCodingSettings::metricNameForScopeType(quint64 scopeType)
{
    static const std::array<QString, 3> names { u"Document"_s, u"All Documents"_s,
                                                u"Document Group"_s };
    return scopeType < names.size() ? names[scopeType] : QString();
}
