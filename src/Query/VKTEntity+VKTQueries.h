#pragma once

#include "ModelKit/Model/VKTModelTypes.h"
#include "Query/VKTComputationQueryTerm.h"

#include <QList>
#include <QSet>
#include <QVariant>

#include <functional>

class VKTEntity;

/*!
    What any entity answers through the query engine: the smart entities' defining terms, the
    groups that contain the entity, and the cached terms of every derived relationship.

    Each derived relationship is a computation term that the entity builds on first request,
    keeps for as long as it lives (one slot and one re-entrancy flag per term, kept with the
    object as an associated value) and shares between its readings: the relationship is the
    term's result(), its count resultCount(), its valid form validResult(), read null-safely with
   resultOf(), resultCountOf() and validResultOf() over the term getter.

    \note Thread: the entity's object context's queue.
*/
namespace VKTEntityQueries {

// The defining computation term of a smart code or smart group; null for every other entity.
VKTComputationQueryTermPointer smartEntityComputationQueryTerm(VKTEntity *entity);

// One step of a derived relationship's tree: a term of the result type and operation over the
// previous step (the first step over the entity's identity term).
struct DerivedTermStep
{
    VKTResultType resultType;
    quint64 operation;
};
// The term cached in \a entity's slot \a slotKey (any unique address), built on first request as
// \a steps over the identity term of the entity (of \a identityType); null while the same term
// is being built further up the stack, or when the entity has no object context.
VKTComputationQueryTermPointer cachedDerivedTerm(VKTEntity *entity, const void *slotKey,
                                                 const VKTResultType &identityType,
                                                 const QList<DerivedTermStep> &steps);
// The same with a builder of its own; \a build gets the identity term of \a identityType.
VKTComputationQueryTermPointer
cachedDerivedTerm(VKTEntity *entity, const void *slotKey, const VKTResultType &identityType,
                  const std::function<VKTComputationQueryTermPointer(
                      const VKTComputationQueryTermPointer &identity)> &build);
// The term in the slot; null before the first request.
VKTComputationQueryTermPointer storedDerivedTerm(const VKTEntity *entity, const void *slotKey);
// Replaces the term in the slot (a term of a new description).
void setStoredDerivedTerm(VKTEntity *entity, const void *slotKey,
                          const VKTComputationQueryTermPointer &term);

// The term of \a entity's derived relationship \a baseName ("linkedWithTags": the term its key
// "linkedWithTagsComputationQueryTerm" answers), made on first request; null for a name that is
// no derived relationship of the entity's class. Unlike a read of that key, nothing keeps the
// term for an observer: the entity's slot holds it.
VKTComputationQueryTermPointer derivedComputationQueryTerm(VKTEntity *entity,
                                                           const QString &baseName);

// The result, count and valid result of a term getter's answer; empty for none.
QSet<VKTEntity *> resultOf(const VKTComputationQueryTermPointer &term);
quint64 resultCountOf(const VKTComputationQueryTermPointer &term);
QSet<VKTEntity *> validResultOf(const VKTComputationQueryTermPointer &term);
// The valid result as the derived key "valid<Name>" of the term's entity reads it (an
// ObjectSet), for a caller holding the term already.
QVariant validResultValueOf(const VKTComputationQueryTermPointer &term);
// \a entities as the derived keys answer a result (an ObjectSet).
QVariant entitySetValue(const QSet<VKTEntity *> &entities);
// The result IDs of each of \a terms, in order (empty for a null term), each query context among
// them brought up to date once before the first is read: reading many terms' valid results one
// by one asks the context again for every term.
QList<VKTResultIDs> validResultIDsOf(const QList<VKTComputationQueryTermPointer> &terms);

// The groups of the entity's kind that contain it: groups of items of the entity's type, 10
// over the identity of the entity. Null (no groups) for an entity that no group can hold (a
// quotation, a link, …).
VKTComputationQueryTermPointer allGroupsComputationQueryTerm(VKTEntity *entity);
QSet<VKTEntity *> allGroups(VKTEntity *entity);
quint64 allGroupsCount(VKTEntity *entity);
QSet<VKTEntity *> validAllGroups(VKTEntity *entity);

// Whether \a terms holds a term that the entity's derived values depend on: its all-groups term
// and, by class, the terms the class names (codes, quotations, memos, groups, documents; each
// built when it does not exist yet).
bool invalidatedByComputationQueryTerms(VKTEntity *entity,
                                        const QSet<const VKTComputationQueryTerm *> &terms);

} // namespace VKTEntityQueries
