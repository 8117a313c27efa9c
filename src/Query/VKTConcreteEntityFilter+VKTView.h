#pragma once

#include "ModelKit/Model/VKTModelTypes.h"

#include <QSet>
#include <QString>

namespace Platform {
class ManagedObjectContext;
} // namespace Platform

class VKTConcreteEntityFilter;
class VKTEntity;

/*!
    The titles of concrete entity filters, as export information sheets, reports and filter
    editors show them: "Filter documents in any of the groups "A", "B"" and the other forms of
    each input kind and result type. The names are sorted in the default order of the input type
    (the presentation's, through VKTQueryPresentationHooks; without it in no particular order).

    \note Thread: titleWithContext() runs on the queue of \a context (an export's background
    queue too): it reads only the filter's fixed fields and maps the entities into \a context
    by their object IDs before touching them.
*/
namespace VKTConcreteEntityFilterView {

// The title; a null text for a pair no filter serves (with the soft assertion "Unsupported
// case").
QString titleWithContext(const VKTConcreteEntityFilter &filter,
                         Platform::ManagedObjectContext *context);
QString titleForMemberOfGroups(const VKTConcreteEntityFilter &filter,
                               const QSet<VKTEntity *> &entities);
QString titleForHasLinkToTags(const VKTConcreteEntityFilter &filter,
                              const QSet<VKTEntity *> &entities);
QString titleForRelations(const VKTConcreteEntityFilter &filter, const QSet<VKTEntity *> &entities);
// The names (a quotation's displayName, every other entity's name) in the default order of
// \a inputType, joined by ", ".
QString namesOfEntities(const QSet<VKTEntity *> &entities, const VKTResultType &inputType);

} // namespace VKTConcreteEntityFilterView
