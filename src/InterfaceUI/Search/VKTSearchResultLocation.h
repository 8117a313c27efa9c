#pragma once

#include "Interface/Search/VKTSearchScan.h"
#include "Platform/Foundation/Range.h"

#include <QtGlobal>

#include <memory>

namespace Platform {
class ManagedObject;
}
class VKTComment;
class VKTLocator;

/*!
    \brief One hit of a search: in an entity's name (a range of the name's text), in its text
    contents or in one of its comments (a locator of the text, as the entity's or the comment's
    search answered it).

    A value; the entity and the comment belong to the context the search delivered them in.
*/
class VKTSearchResultLocation
{
public:
    VKTSearchResultLocation() = default;
    VKTSearchResultLocation(quint64 type, Platform::ManagedObject *entity, VKTComment *comment,
                            Platform::Range range, std::shared_ptr<const VKTLocator> locator)
        : m_type(type)
        , m_entity(entity)
        , m_comment(comment)
        , m_range(range)
        , m_locator(std::move(locator))
    { }

    quint64 type() const { return m_type; }
    Platform::ManagedObject *entity() const { return m_entity; }
    // For a comment hit the comment holding it; null otherwise.
    VKTComment *comment() const { return m_comment; }
    // For a name hit its range in the name (UTF-16 code units).
    Platform::Range range() const { return m_range; }
    // For a contents or comment hit its position in the text.
    const std::shared_ptr<const VKTLocator> &locator() const { return m_locator; }

private:
    quint64 m_type = VKTSearchResultLocationTypeName;
    Platform::ManagedObject *m_entity = nullptr;
    VKTComment *m_comment = nullptr;
    Platform::Range m_range;
    std::shared_ptr<const VKTLocator> m_locator;
};
