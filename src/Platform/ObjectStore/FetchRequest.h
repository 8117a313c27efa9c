#pragma once

#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/SortDescriptor.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Platform {

/*!
    \brief What to fetch from a store: entity, predicate, sort, limit.

    propertiesToFetch names the values each row carries: attributes (raw stored values, bytes
    stay bytes), to-ones (object IDs) and key paths through to-ones ("layer.document"). Empty
    means every attribute and to-one of the row's entity. A nil value leaves its key out.
*/
struct FetchRequest
{
    enum class Evaluation {
        Automatic, // SQL where the predicate and sort translate, memory otherwise
        InMemory, // read the entity's rows, evaluate and sort in memory
        SQLOnly, // fail (PredicateInvalidError) when the predicate or sort does not translate
    };

    QString entityName;
    Predicate predicate;
    QList<SortDescriptor> sortDescriptors;
    qint64 fetchLimit = 0; // 0: no limit
    qint64 fetchOffset = 0;
    bool includesSubentities = true;
    QStringList propertiesToFetch;
    Evaluation evaluation = Evaluation::Automatic;
    // For contexts: objects come back as faults (values loaded on first access) unless false;
    // pending changes of the context and its ancestors count unless false.
    bool returnsObjectsAsFaults = true;
    bool includesPendingChanges = true;

    FetchRequest() = default;
    explicit FetchRequest(const QString &entity, const Predicate &predicate = {},
                          const QList<SortDescriptor> &sort = {})
        : entityName(entity)
        , predicate(predicate)
        , sortDescriptors(sort)
    { }
};

} // namespace Platform
