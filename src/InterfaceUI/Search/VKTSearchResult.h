#pragma once

#include "InterfaceUI/Search/VKTSearchResultLocation.h"

#include <QList>

/*!
    \brief The hits of a search in one entity: names first, then text contents, then comments.
    A delivered result always has at least one location.
*/
class VKTSearchResult
{
public:
    VKTSearchResult() = default;
    VKTSearchResult(Platform::ManagedObject *entity, QList<VKTSearchResultLocation> locations)
        : m_entity(entity)
        , m_locations(std::move(locations))
    { }

    Platform::ManagedObject *entity() const { return m_entity; }
    const QList<VKTSearchResultLocation> &locations() const { return m_locations; }

private:
    Platform::ManagedObject *m_entity = nullptr;
    QList<VKTSearchResultLocation> m_locations;
};
