#pragma once

#include "Query/VKTComputationQueryTerm.h"

#include <QSet>

class VKTEntity;
class VKTEntityGroup;
class VKTTag;

/*!
    What a group answers through the query engine: a smart group's defining computation term and
    the use tests of its definition, and the group's members and quotations (see VKTEntityQueries
    for how derived relationships are cached and read).

    \note Thread: the group's object context's queue.
*/
namespace VKTEntityGroupQueries {

// The computation term of the defining query term; null for a group that is not smart.
VKTComputationQueryTermPointer computationQueryTerm(VKTEntityGroup *group);
// Whether the definition uses the code, the group or either; NO without a definition.
bool usingTag(const VKTEntityGroup *group, const VKTTag *usedTag);
bool usingGroup(const VKTEntityGroup *group, const VKTEntityGroup *usedGroup);
bool usingEntity(const VKTEntityGroup *group, const VKTEntity *usedEntity);

// The members, explicit or computed: items of the item type, 9 over the group's identity. A
// changed item type makes the next request build a new term; without an item type the stored
// term (possibly none) is answered.
VKTComputationQueryTermPointer allEntitiesComputationQueryTerm(VKTEntityGroup *group);
QSet<VKTEntity *> allEntities(VKTEntityGroup *group);
quint64 allEntitiesCount(VKTEntityGroup *group);
QSet<VKTEntity *> validAllEntities(VKTEntityGroup *group);
// The quotations reached through the members: of a document group the documents' quotations
// (11 over 9), of a code group the quotations coded with its codes (13 over 9), of any other
// group none (39).
VKTComputationQueryTermPointer allQuotationsComputationQueryTerm(VKTEntityGroup *group);
QSet<VKTEntity *> allQuotations(VKTEntityGroup *group);
quint64 allQuotationsCount(VKTEntityGroup *group);
QSet<VKTEntity *> validAllQuotations(VKTEntityGroup *group);

} // namespace VKTEntityGroupQueries
