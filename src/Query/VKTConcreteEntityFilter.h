#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTEphemeralQueryTerm.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class VKTEntity;

/*!
    \brief One entity filter applied to one result type: copies of the filter's input type,
    entities and mode at creation, and the ephemeral query term that selects the entities of the
    result type (built on first request and kept).

    Only VKTEntityFilter::concreteEntityFilterForResultType() makes them. The entity filter is
    held weakly (the filter editors change its mode through it).

    \note Thread: the main thread, except the fixed fields (input type, result type, mode and the
    entities' object IDs), which the titles read on an export's queue.
*/
class VKTConcreteEntityFilter
{
public:
    static VKTConcreteEntityFilterPointer make(const VKTEntityFilterPointer &entityFilter,
                                               const VKTResultType &resultType);
    VKTConcreteEntityFilter(const VKTConcreteEntityFilter &) = delete;
    VKTConcreteEntityFilter &operator=(const VKTConcreteEntityFilter &) = delete;

    VKTEntityFilterPointer entityFilter() const { return m_entityFilter.lock(); }
    VKTResultType inputType() const { return m_inputType; }
    const QSet<VKTEntity *> &entities() const { return m_entities; }
    // The object IDs of the entities, read at creation (any thread may read them).
    const QList<Platform::ObjectID> &entityIDs() const { return m_entityIDs; }
    VKTEntityFilterMode mode() const { return m_mode; }
    VKTResultType resultType() const { return m_resultType; }

    // The ephemeral term of the result type; null for a pair the filters do not serve.
    VKTEphemeralQueryTermPointer queryTerm();

    bool isEqual(const VKTConcreteEntityFilter &other) const;
    quint64 hash() const;
    QString description() const;

private:
    VKTConcreteEntityFilter() = default;
    VKTEphemeralQueryTermPointer buildQueryTerm() const;

    std::weak_ptr<VKTEntityFilter> m_entityFilter;
    VKTResultType m_inputType;
    QSet<VKTEntity *> m_entities;
    QList<Platform::ObjectID> m_entityIDs;
    VKTEntityFilterMode m_mode = VKTEntityFilterModeAny;
    VKTResultType m_resultType;
    VKTEphemeralQueryTermPointer m_queryTerm;
};
