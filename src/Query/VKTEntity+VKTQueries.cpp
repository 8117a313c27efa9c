/*
 * Builds, caches and reads the computation terms behind an entity's derived relationships. Each
 * term lives in a heap slot that the entity owns as an associated value; cachedDerivedTerm() finds
 * or creates the slot, then fills it from the entity's identity term if it is empty. The reading
 * helpers accept a null term and answer with an empty result, so getters can return null freely.
 * The per-class query namespaces supply further terms, which invalidatedByComputationQueryTerms()
 * gathers to tell whether a set of terms touches an entity.
 */
#include "Query/VKTEntity+VKTQueries.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTDocument+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTMemo+VKTQueries.h"
#include "Query/VKTQuotation+VKTQueries.h"
#include "Query/VKTTag+VKTQueries.h"

#include <memory>

namespace {

// One cached term of an entity and its re-entrancy flag.
struct DerivedTermSlot
{
    // Null until a build succeeds, or after a null term has been stored.
    VKTComputationQueryTermPointer term;
    // True only while the builder for this slot is on the stack.
    bool updating = false;
};

using DerivedTermSlotPointer = std::shared_ptr<DerivedTermSlot>;

// Returns null when the entity has no slot under the key. The raw pointer stays good only as long
// as the entity keeps its associated value, since the local copy of the shared pointer ends with
// this function.
DerivedTermSlot *derivedTermSlot(const VKTEntity *entity, const void *slotKey)
{
    // Read in place: the entity's value holds the slot, the copy of it here as well.
    const QVariant value = entity->associatedValue(slotKey);
    // An unset value is an invalid QVariant and fails this test too. The check has to precede the
    // cast, which trusts the stored type blindly.
    if (value.metaType() != QMetaType::fromType<DerivedTermSlotPointer>())
        return nullptr;
    return static_cast<const DerivedTermSlotPointer *>(value.constData())->get();
}

// The entity's value shares ownership of the new slot, which is why the reference outlives the
// local shared pointer.
DerivedTermSlot &derivedTermSlotOrCreate(VKTEntity *entity, const void *slotKey)
{
    if (DerivedTermSlot *slot = derivedTermSlot(entity, slotKey))
        return *slot;
    auto slot = std::make_shared<DerivedTermSlot>();
    entity->setAssociatedValue(slotKey, QVariant::fromValue(slot));
    return *slot;
}

// The term in \a slot of \a entity, built by \a build over the entity's identity term (of \a
// identityType) when there is none yet; null while it is being built further up the stack, or
// when the entity has no object context.
template<typename Build>
VKTComputationQueryTermPointer derivedTermInSlot(VKTEntity *entity, DerivedTermSlot &slot,
                                                 const VKTResultType &identityType,
                                                 const Build &build)
{
    // A finished term is returned before the context is looked up, so this path needs no object
    // context.
    if (slot.term)
        return slot.term;
    Platform::ManagedObjectContext *context = entity->managedObjectContext();
    // A builder that asks for its own term again gets null here instead of recursing without end.
    // The caller has to accept that null as a temporary answer.
    if (slot.updating || !context)
        return nullptr;
    slot.updating = true;
    // Clears the flag on every way out, including an exception from the builder; a flag left set
    // would make the slot answer null from then on.
    const auto done = qScopeGuard([&slot] { slot.updating = false; });
    const VKTComputationQueryTermPointer identity = VKTComputationQueries::queryTermWithResultType(
        context, identityType, VKTComputationQueryOperationIdentity,
        { VKTQueryArgument::objectID(entity->objectID()) });
    // A null from the builder leaves the slot empty, so the next request tries again. A term
    // stored in this slot during the build is overwritten here.
    slot.term = build(identity);
    return slot.term;
}

const char allGroupsTermKey = 0;

} // namespace

namespace VKTEntityQueries {

// Dispatches on class alone and does not itself test whether the tag or group is smart; that
// answer comes from the called function.
VKTComputationQueryTermPointer smartEntityComputationQueryTerm(VKTEntity *entity)
{
    if (auto *tag = dynamic_cast<VKTTag *>(entity))
        return VKTTagQueries::computationQueryTerm(tag);
    if (auto *group = dynamic_cast<VKTEntityGroup *>(entity))
        return VKTEntityGroupQueries::computationQueryTerm(group);
    return nullptr;
}

VKTComputationQueryTermPointer
cachedDerivedTerm(VKTEntity *entity, const void *slotKey, const VKTResultType &identityType,
                  const std::function<VKTComputationQueryTermPointer(
                      const VKTComputationQueryTermPointer &identity)> &build)
{
    return derivedTermInSlot(entity, derivedTermSlotOrCreate(entity, slotKey), identityType, build);
}

// Folds the steps into nested terms. For steps S1 and S2 over identity I, the loop makes S1(I),
// then S2(S1(I)), and the last one is cached. An empty step list would cache the identity term
// itself.
VKTComputationQueryTermPointer cachedDerivedTerm(VKTEntity *entity, const void *slotKey,
                                                 const VKTResultType &identityType,
                                                 const QList<DerivedTermStep> &steps)
{
    // One look at the entity's slots: most calls find the term made already (a list reads one
    // per listed entity after every change), and a project's terms are made by the hundred
    // thousand.
    return derivedTermInSlot(entity, derivedTermSlotOrCreate(entity, slotKey), identityType,
                             [&](const VKTComputationQueryTermPointer &identity) {
                                 // derivedTermInSlot() has already checked that the entity has a
                                 // context before it calls this builder.
                                 Platform::ManagedObjectContext *context
                                     = entity->managedObjectContext();
                                 VKTComputationQueryTermPointer term = identity;
                                 // Each new term takes the previous one as its only subterm and
                                 // has no arguments of its own; the entity's ID enters solely
                                 // through the identity term.
                                 for (const DerivedTermStep &step : steps)
                                     term = VKTComputationQueries::queryTermWithResultType(
                                         context, step.resultType, step.operation, {}, { term });
                                 return term;
                             });
}

// Looks without creating a slot or building a term, so it suits callers that must not trigger a
// build.
VKTComputationQueryTermPointer storedDerivedTerm(const VKTEntity *entity, const void *slotKey)
{
    const DerivedTermSlot *slot = derivedTermSlot(entity, slotKey);
    return slot ? slot->term : nullptr;
}

// Creates the slot if needed. Storing null empties it, so the next cachedDerivedTerm() call builds
// afresh; any other term is handed out by that call as it is, without running its steps.
void setStoredDerivedTerm(VKTEntity *entity, const void *slotKey,
                          const VKTComputationQueryTermPointer &term)
{
    derivedTermSlotOrCreate(entity, slotKey).term = term;
}

QSet<VKTEntity *> resultOf(const VKTComputationQueryTermPointer &term)
{
    return term ? term->result() : QSet<VKTEntity *>();
}

quint64 resultCountOf(const VKTComputationQueryTermPointer &term)
{
    return term ? quint64(term->resultCount()) : 0;
}

QSet<VKTEntity *> validResultOf(const VKTComputationQueryTermPointer &term)
{
    return term ? term->validResult() : QSet<VKTEntity *>();
}

QVariant validResultValueOf(const VKTComputationQueryTermPointer &term)
{
    return entitySetValue(validResultOf(term));
}

// Copies the pointers into the set type of the object layer, because a QVariant holding a QSet of
// VKTEntity pointers would have a different metatype and not be read as an ObjectSet.
QVariant entitySetValue(const QSet<VKTEntity *> &entities)
{
    Platform::ObjectSet objects;
    objects.reserve(entities.size());
    for (VKTEntity *entity : entities)
        objects.insert(entity);
    return QVariant::fromValue(objects);
}

// Works in two passes: first validate the contexts, then read the IDs. The output has one entry
// per input term, so callers can match them by position.
QList<VKTResultIDs> validResultIDsOf(const QList<VKTComputationQueryTermPointer> &terms)
{
    // Remembers just the last validated context and is only compared, never dereferenced. Terms
    // with contexts A, A, B, A validate A, B and A again, so grouping terms by context saves
    // calls.
    const VKTComputationQueryContext *validated = nullptr;
    for (const VKTComputationQueryTermPointer &term : terms) {
        const std::shared_ptr<VKTComputationQueryContext> queryContext
            = term ? term->context() : nullptr;
        // Terms of one entity kind share their context: the next one is asked only when it
        // changes (a context answers at once when it has nothing due).
        if (!queryContext || queryContext.get() == validated)
            continue;
        queryContext->synchronousValidate();
        validated = queryContext.get();
    }
    QList<VKTResultIDs> results;
    results.reserve(terms.size());
    // A null term still adds an empty entry, which keeps the positions aligned with the input.
    for (const VKTComputationQueryTermPointer &term : terms)
        results.append(term ? term->resultIDs() : VKTResultIDs::empty());
    return results;
}

// The entity's own type serves twice: as the type of the identity term and as the item type of the
// groups sought. A memo therefore looks only among memo groups.
VKTComputationQueryTermPointer allGroupsComputationQueryTerm(VKTEntity *entity)
{
    const VKTResultType type = VKTResultTypeFromEntity(entity);
    // Groups hold documents, memos, codes and networks only; any other entity is in none, and
    // a term of groups of its kind cannot be made.
    switch (type.entityType) {
    case VKTEntityTypeDocument:
    case VKTEntityTypeMemo:
    case VKTEntityTypeTag:
    case VKTEntityTypeNetwork:
        break;
    default:
        return nullptr;
    }
    // One key serves all four kinds, since the slot belongs to the entity and an entity has a
    // single kind.
    return cachedDerivedTerm(entity, &allGroupsTermKey,
                             VKTResultTypeWithEntityType(type.entityType),
                             { { VKTResultTypeWithItemEntityType(type.entityType),
                                 VKTComputationQueryOperationGroupContains } });
}

QSet<VKTEntity *> allGroups(VKTEntity *entity)
{
    return resultOf(allGroupsComputationQueryTerm(entity));
}

quint64 allGroupsCount(VKTEntity *entity)
{
    return resultCountOf(allGroupsComputationQueryTerm(entity));
}

QSet<VKTEntity *> validAllGroups(VKTEntity *entity)
{
    return validResultOf(allGroupsComputationQueryTerm(entity));
}

// Compares terms by address, so it relies on the getters returning the cached objects. Calling
// them builds terms that do not exist yet, which makes this more than a plain lookup on first use.
bool invalidatedByComputationQueryTerms(VKTEntity *entity,
                                        const QSet<const VKTComputationQueryTerm *> &terms)
{
    // Getters may answer null, for instance for an entity without an object context; such a term
    // never matches.
    auto contains = [&terms](const VKTComputationQueryTermPointer &term) {
        return term && terms.contains(term.get());
    };
    // Tested first because it applies whatever the class, and a match spares building the class's
    // own terms.
    if (contains(allGroupsComputationQueryTerm(entity)))
        return true;
    QList<VKTComputationQueryTermPointer> own;
    // At most one branch runs, and it fetches every term in its list before the first is compared.
    // A class with no branch leaves the list empty, so only the all-groups term counts for it.
    if (auto *tag = dynamic_cast<VKTTag *>(entity)) {
        own = { VKTTagQueries::linkedWithQuotationsComputationQueryTerm(tag),
                VKTTagQueries::memberOfGroupsComputationQueryTerm(tag),
                VKTTagQueries::linkedInDocumentsComputationQueryTerm(tag),
                VKTTagQueries::linkedInDocumentGroupsComputationQueryTerm(tag) };
    } else if (auto *quotation = dynamic_cast<VKTQuotation *>(entity)) {
        own = { VKTQuotationQueries::linkedWithTagsComputationQueryTerm(quotation),
                VKTQuotationQueries::linkedWithTagGroupsComputationQueryTerm(quotation) };
    } else if (auto *memo = dynamic_cast<VKTMemo *>(entity)) {
        own = { VKTMemoQueries::memberOfGroupsComputationQueryTerm(memo) };
    } else if (auto *group = dynamic_cast<VKTEntityGroup *>(entity)) {
        own = { VKTEntityGroupQueries::allEntitiesComputationQueryTerm(group),
                VKTEntityGroupQueries::allQuotationsComputationQueryTerm(group) };
    } else if (auto *document = dynamic_cast<VKTDocument *>(entity)) {
        own = { VKTDocumentQueries::memberOfGroupsComputationQueryTerm(document),
                VKTDocumentQueries::usedTagsComputationQueryTerm(document),
                VKTDocumentQueries::usedTagGroupsComputationQueryTerm(document) };
    }
    for (const VKTComputationQueryTermPointer &term : own)
        if (contains(term))
            return true;
    return false;
}

} // namespace VKTEntityQueries
