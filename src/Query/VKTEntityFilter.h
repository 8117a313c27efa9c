#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Query/VKTEphemeralQueryTerm+VKTFilters.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform

class VKTConcreteEntityFilter;
class VKTEntity;
class VKTEntityFilter;

using VKTEntityFilterPointer = std::shared_ptr<VKTEntityFilter>;
using VKTConcreteEntityFilterPointer = std::shared_ptr<VKTConcreteEntityFilter>;

/*!
    \brief The choice behind an entity filter: one or more codes, groups of one item type or
    relations of one relation type (the input), and a mode (any or all of them). It hands out
    one concrete filter per result type it can narrow, which builds the ephemeral query term of
    that result type.

    Input types: codes (entity type 8), groups (entity type 11 with item type 3, 7, 8 or 12),
    relations (entity type 10 with a relation type). Which result types each serves:

    | input | result types |
    |---|---|
    | codes | quotations; quotation-quotation links |
    | relations of type r | links of the link type of r |
    | groups of item type t | entities of type t; for codes also code-code links; for documents
      also quotations and quotation-quotation links |

    Setting the entities, the input type or the mode drops the cached concrete filters; those
    handed out keep their own copies. Equal filters (input type, entity set, mode) hash alike:
    the entities are combined independently of the set's order.

    \note Thread: the main thread (made, cached and changed there); the caches are not locked.
*/
class VKTEntityFilter : public std::enable_shared_from_this<VKTEntityFilter>
{
public:
    // The hard assertion "Invalid parameter not satisfying: entities.count > 0" fails for no
    // entity.
    static VKTEntityFilterPointer make(const QSet<VKTEntity *> &entities,
                                       const VKTResultType &inputType, VKTEntityFilterMode mode);
    VKTEntityFilter(const VKTEntityFilter &) = delete;
    VKTEntityFilter &operator=(const VKTEntityFilter &) = delete;

    const QSet<VKTEntity *> &entities() const { return m_entities; }
    void setEntities(const QSet<VKTEntity *> &entities);
    VKTResultType inputType() const { return m_inputType; }
    void setInputType(const VKTResultType &inputType);
    VKTEntityFilterMode mode() const { return m_mode; }
    void setMode(VKTEntityFilterMode mode);

    // Whether a filter of \a inputType narrows lists of \a resultType (the table above).
    static bool servesResultType(const VKTResultType &inputType, const VKTResultType &resultType);
    // The concrete filter for \a resultType, the same object until the caches are dropped; null
    // for a result type the filter cannot narrow (nothing is cached then).
    VKTConcreteEntityFilterPointer
    concreteEntityFilterForResultType(const VKTResultType &resultType);
    // The filters of the input's own kinds: groups their item type (and groups of documents
    // quotations too), codes quotations, relations the links of their link type.
    QList<VKTConcreteEntityFilterPointer> allConcreteEntityFilters();
    void invalidateConcreteFilters();

    // Told after the entities, the input type or the mode changed to a different value (whoever
    // saves the filter's state). Main thread; removeChangeObserver() with the answer ends it.
    using ChangeObserver = std::function<void(VKTEntityFilter &filter)>;
    quint64 addChangeObserver(ChangeObserver observer);
    void removeChangeObserver(quint64 token);

    bool isEqual(const VKTEntityFilter &other) const;
    quint64 hash() const;
    QString description() const;

    // "InputEntityType", "InputItemEntityType", "InputLinkType", "InputRelationType", "Mode" and
    // "Entities" (the UUID strings of the entities that have one).
    QVariantMap stateDataForRestoration() const;
    // A filter of the entities of \a context that the state names; null when none is found or
    // the state names no input type a filter can have. Saved state is outside input: values of
    // other kinds count as absent, entities of another kind are never found.
    static VKTEntityFilterPointer restoreTermWithData(const QVariantMap &data,
                                                      Platform::ManagedObjectContext *context);

private:
    VKTEntityFilter() = default;

    QSet<VKTEntity *> m_entities;
    VKTResultType m_inputType;
    VKTEntityFilterMode m_mode = VKTEntityFilterModeAny;
    // Keyed by the boxed result type; a null entry stands for "none can be made".
    std::optional<QHash<QByteArray, VKTConcreteEntityFilterPointer>>
        m_concreteEntityFilterByResultType;
    std::optional<QList<VKTConcreteEntityFilterPointer>> m_allConcreteEntityFilters;
    QList<std::pair<quint64, ChangeObserver>> m_changeObservers;
    quint64 m_nextChangeObserver = 1;

    void didChange();
};

// The hash of a set of entities that does not depend on the set's order.
quint64 VKTEntityFilterEntitySetHash(const QSet<VKTEntity *> &entities);
// The set of the entities' object IDs as descriptions print it: "{(<id>, <id>)}", by key.
QString VKTEntityFilterEntitiesDescription(const QSet<VKTEntity *> &entities);
