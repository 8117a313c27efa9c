/*
 * Translates stored query terms into computation terms and keeps each translation current while
 * the stored form changes. The first request builds a term bottom-up from its sub-terms, caches it
 * in a state object attached to the stored term, and then starts the observations. A later change
 * comes in through the observer, rebuilds the term it belongs to and, if the outcome differs,
 * travels up through the parents to the root and from there to the terms that use the root's smart
 * code or group. Whatever cannot be built becomes an undefined term of the right result type, so
 * callers need not handle null.
 */
#include "Query/VKTQueryTerm+VKTComputation.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DestructionConnection.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/QueryLogging.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Only the address of this constant is used, as the key of the associated value; its value plays
// no part.
const char persistedTermStateKey = 0;

// The keys of its own stored form that a term observes. A change of any of them but the owner
// and parent keys rebuilds the term; those change the result type of the whole subtree.
const QStringList &persistedTermOwnKeys()
{
    static const QStringList keys {
        u"subTerms"_s,    u"representedTag"_s, u"representedGroup"_s,           u"operation"_s,
        u"maxDistance"_s, u"owningTag"_s,      u"owningGroup.itemEntityType"_s, u"superTerm"_s
    };
    return keys;
}

// Decides between the two reactions in observeValueForKeyPath(): true leads to a rebuild of the
// whole subtree, false to a rebuild of this term alone. A key added to persistedTermOwnKeys() that
// affects the result type has to be listed here too, or the sub-terms keep computation terms of
// the former type.
bool persistedTermKeyChangesResultType(const QString &keyPath)
{
    return keyPath == u"owningTag"_s || keyPath == u"owningGroup.itemEntityType"_s
        || keyPath == u"superTerm"_s;
}

// The slot of one stored term: its computation term, the flags of the build and the
// observations, kept as an associated value of the term.
class PersistedTermState final : public Platform::KeyValueObserver
{
public:
    explicit PersistedTermState(VKTQueryTerm *term)
        : term(term)
    { }
    ~PersistedTermState() override = default;

    void observeValueForKeyPath(const QString &keyPath, Platform::Object *object,
                                const Platform::KeyValueChangeRecord &change,
                                void *context) override;

    // Follows only the "queryTerm" key of the represented code or group, which tells when that
    // entity gains, loses or swaps a definition.
    void observeRepresentedEntities();
    void stopObservingRepresentedEntities();
    void updateObservedSubTerms();

    // Not owned: the term holds this state as an associated value, so the pointer is good for as
    // long as the term keeps the state.
    VKTQueryTerm *term;
    // Null until the term is first asked for. rebuildPersistedSubtree() and queryTermDidAwake()
    // take null to mean that there is nothing to refresh, and leave the build to the first
    // request.
    VKTComputationQueryTermPointer computationTerm;
    // A filter, not a set of registrations: persistedTermComputationTermChanged() lets a sub-term
    // rebuild its parent only if the sub-term is listed here.
    QSet<VKTQueryTerm *> observedSubTerms;
    // The entities actually registered on. By the time a change of "representedTag" or
    // "representedGroup" is reported, the term already names the new entity, so the old one must
    // be remembered for the observer to be removed from it.
    Platform::WeakRef<VKTTag> observedTag;
    Platform::WeakRef<VKTEntityGroup> observedGroup;
    Platform::DestructionConnection termDestruction;
    bool startedOptionalObservations = false;
    // While set, incoming notifications and changes reported by sub-terms or used entities are
    // ignored for this term.
    bool updatingObservations = false;
    // Set for the duration of a build, so that a request for the same term from within its own
    // build is recognised as a cycle.
    bool updatingComputationQueryTerm = false;
    bool postponeUpdates = false;
    // Remembers that at least one rebuild was held back; setPostponeUpdates() makes up for it with
    // a single one.
    bool modifiedDuringPostponement = false;
};

using PersistedTermStatePointer = std::shared_ptr<PersistedTermState>;

// Looks the state up without creating it; null means that nothing has yet been stored for this
// term. The raw pointer stays usable after the local variant is gone because the term's associated
// value still shares ownership.
PersistedTermState *persistedTermState(const VKTQueryTerm *term)
{
    const QVariant value = term->associatedValue(&persistedTermStateKey);
    return value.isValid() ? value.value<PersistedTermStatePointer>().get() : nullptr;
}

PersistedTermState &persistedTermStateOrCreate(VKTQueryTerm *term)
{
    if (PersistedTermState *state = persistedTermState(term))
        return *state;
    // The reference returned below outlives this local pointer, since the associated value holds a
    // share of the state.
    auto state = std::make_shared<PersistedTermState>(term);
    term->setAssociatedValue(&persistedTermStateKey, QVariant::fromValue(state));
    return *state;
}

// The roots whose new computation term is being handed to the terms that represent their
// smart code or group, on this thread: a root met again is a cycle between smart entities.
thread_local QSet<const VKTQueryTerm *> persistedTermsPropagatingRoots;

VKTComputationQueryTermPointer undefinedTermOf(Platform::ManagedObjectContext *context,
                                               const VKTResultType &resultType)
{
    return VKTComputationQueries::queryTermWithResultType(context, resultType,
                                                          VKTComputationQueryOperationUndefined);
}

bool resultTypeAllowsTagLinks(const VKTResultType &resultType)
{
    // The result types of "has link to code" (operation 13).
    switch (resultType.entityType) {
    case VKTEntityTypeDocument:
    case VKTEntityTypeQuotation:
    case VKTEntityTypeTag:
    case VKTEntityTypeMemo:
        return true;
    default:
        return false;
    }
}

void logUnbuildableQueryTerm(const QString &reason, const VKTQueryTerm *term)
{
    TAVREL_LOG(lcQuery, Info).noquote() << reason;
    TAVREL_LOG(lcQuery, Info).noquote() << u"Query Term: %1"_s.arg(term->description());
}

// The computation term of the stored form (the build table); null when the operation's needs
// are not met. \a subTerms are the sub-terms' computation terms, checked already.
VKTComputationQueryTermPointer
buildPersistedComputationTerm(VKTQueryTerm *term, Platform::ManagedObjectContext *context,
                              const VKTResultType &resultType,
                              const VKTComputationQueryTerms &subTerms)
{
    const VKTResultType codeType = VKTResultTypeWithEntityType(VKTEntityTypeTag);
    const bool quotations = resultType.entityType == VKTEntityTypeQuotation;
    // Binds the context, so that the cases below name only type, operation, arguments and
    // operands.
    auto make
        = [context](const VKTResultType &type, quint64 operation,
                    const VKTQueryArguments &arguments, const VKTComputationQueryTerms &terms) {
              return VKTComputationQueries::queryTermWithResultType(context, type, operation,
                                                                    arguments, terms);
          };
    // Turns a term that yields codes into one that yields the entities linked to them. Result
    // types that cannot carry such links are logged and give null, which the caller turns into an
    // undefined term.
    auto tagLinks = [&](const VKTComputationQueryTermPointer &codes) {
        if (!resultTypeAllowsTagLinks(resultType)) {
            logUnbuildableQueryTerm(u"Codes cannot yield entities of the type %1"_s.arg(
                                        NSStringFromVKTResultType(resultType)),
                                    term);
            return VKTComputationQueryTermPointer();
        }
        return make(resultType, VKTComputationQueryOperationHasLinkToTag, {}, { codes });
    };

    switch (term->operationValue()) {
    case VKTQueryOperationUndefined:
        return undefinedTermOf(context, resultType);
    case VKTQueryOperationGroup: {
        VKTEntityGroup *group = term->representedGroup();
        if (!group)
            return nullptr;
        // With a quotation result the group must hold codes, since quotations are reached through
        // their codes. With a document result it must hold documents, and a group of codes is
        // refused.
        const quint64 itemType = group->itemEntityTypeValue();
        // Quotations come from the codes of a group of codes; any other definition takes the
        // members of a group of its own kind.
        const quint64 expectedItemType
            = quotations ? quint64(VKTEntityTypeTag) : resultType.entityType;
        if (itemType != expectedItemType) {
            logUnbuildableQueryTerm(
                u"Group \"%1\" of entity type %2 cannot be used for %3"_s.arg(group->name())
                    .arg(itemType)
                    .arg(NSStringFromVKTResultType(resultType)),
                term);
            return nullptr;
        }
        // A group with a definition is computed from that definition instead of from its member
        // list. Asking for the defining term also builds it and starts its observations, so later
        // changes in the definition reach this term.
        if (VKTQueryTerm *definition = group->queryTerm()) {
            VKTComputationQueryTermPointer defining
                = VKTQueryTermComputation::computationQueryTerm(definition);
            // The group's definition yields its members; while it has no usable term (its own
            // is undefined of another type, as when the group has only just become smart),
            // this term is undefined too.
            const VKTResultType membersType = VKTResultTypeWithEntityType(expectedItemType);
            if (!VKTResultTypeEquals(defining->resultType(), membersType)) {
                logUnbuildableQueryTerm(
                    u"Unexpected result type %1 of the definition of group \"%2\""_s.arg(
                        NSStringFromVKTResultType(defining->resultType()), group->name()),
                    term);
                return nullptr;
            }
            // For quotations the definition yields codes, so one more step leads to the quotations
            // linked to them; otherwise its result already is the set of members.
            return quotations ? tagLinks(defining) : defining;
        }
        // The group itself enters the computation as an identity term on its object ID, and the
        // member operation is applied to that.
        const VKTComputationQueryTermPointer identity
            = make(VKTResultTypeWithItemEntityType(itemType), VKTComputationQueryOperationIdentity,
                   { VKTQueryArgument::objectID(group->objectID()) }, {});
        // Two steps for quotations: first the codes in the group, then the entities linked to
        // those codes.
        if (quotations)
            return tagLinks(
                make(codeType, VKTComputationQueryOperationMemberOfGroup, {}, { identity }));
        return make(resultType, VKTComputationQueryOperationMemberOfGroup, {}, { identity });
    }
    case VKTQueryOperationTag: {
        VKTTag *tag = term->representedTag();
        if (!tag)
            return nullptr;
        // The definition's term is passed on unchecked here; updateComputationQueryTerm() compares
        // its result type with the expected one and falls back to the undefined term if they
        // differ.
        if (VKTQueryTerm *definition = tag->queryTerm())
            return VKTQueryTermComputation::computationQueryTerm(definition);
        return tagLinks(make(codeType, VKTComputationQueryOperationIdentity,
                             { VKTQueryArgument::objectID(tag->objectID()) }, {}));
    }
    case VKTQueryOperationComplement:
        // A complement takes exactly one operand; none or several make the term undefined.
        if (subTerms.size() != 1)
            return nullptr;
        return make(resultType, VKTComputationQueryOperationSetComplement, {}, subTerms);
    case VKTQueryOperationIntersection:
    case VKTQueryOperationUnion:
    case VKTQueryOperationExactlyOneOf: {
        if (subTerms.isEmpty())
            return nullptr;
        // With one operand, intersection, union and "exactly one of" all equal that operand, so
        // its term is reused without a wrapper.
        if (subTerms.size() == 1)
            return subTerms.first();
        const quint64 operation = term->operationValue() == VKTQueryOperationIntersection
            ? VKTComputationQueryOperationSetIntersect
            : term->operationValue() == VKTQueryOperationUnion
            ? VKTComputationQueryOperationSetUnion
            : VKTComputationQueryOperationSetExactlyOne;
        return make(resultType, operation, {}, subTerms);
    }
    case VKTQueryOperationAllDescendants:
    case VKTQueryOperationAllAncestors:
    case VKTQueryOperationSiblings: {
        VKTTag *tag = term->representedTag();
        if (!tag)
            return nullptr;
        const quint64 operation = term->operationValue() == VKTQueryOperationAllDescendants
            ? VKTComputationQueryOperationAllDescendantsOfTag
            : term->operationValue() == VKTQueryOperationAllAncestors
            ? VKTComputationQueryOperationAllAncestorsOfTag
            : VKTComputationQueryOperationSiblingsOfTag;
        // The tree operations start from the single represented code; their result is again a set
        // of codes, which tagLinks() converts to the entities of the result type.
        const VKTComputationQueryTermPointer identity
            = make(codeType, VKTComputationQueryOperationIdentity,
                   { VKTQueryArgument::objectID(tag->objectID()) }, {});
        return tagLinks(make(codeType, operation, {}, { identity }));
    }
    case VKTQueryOperationCooccurrence:
    case VKTQueryOperationEncloses:
    case VKTQueryOperationIsEnclosedBy:
    case VKTQueryOperationOverlapsAtStart:
    case VKTQueryOperationOverlapsAtEnd:
    case VKTQueryOperationFollows:
    case VKTQueryOperationPrecedes: {
        const quint64 stored = term->operationValue();
        const bool distance
            = stored == VKTQueryOperationFollows || stored == VKTQueryOperationPrecedes;
        // Positional operations need exactly two operands, and their order is handed on unchanged.
        // Only the two distance operations need a stored distance: a missing one gives null, while
        // a stored 0 is accepted.
        if (subTerms.size() != 2 || (distance && !term->maxDistance().isValid()))
            return nullptr;
        if (!quotations) {
            logUnbuildableQueryTerm(
                u"Quotation positions cannot yield entities of the type %1"_s.arg(
                    NSStringFromVKTResultType(resultType)),
                term);
            return nullptr;
        }
        if (distance && term->maxDistanceValue() < 0) {
            logUnbuildableQueryTerm(u"Negative distance %1"_s.arg(term->maxDistanceValue()), term);
            return nullptr;
        }
        // Stored 32 to 38 are computation 29 to 35.
        const quint64 operation = VKTComputationQueryOperationQuotationCooccurrence
            + (stored - VKTQueryOperationCooccurrence);
        const VKTQueryArguments arguments = distance
            ? VKTQueryArguments { VKTQueryArgument::number(term->maxDistanceValue()) }
            : VKTQueryArguments {};
        return make(resultType, operation, arguments, subTerms);
    }
    case VKTQueryOperationEmpty:
        return make(resultType, VKTComputationQueryOperationEmpty, {}, {});
    // An operation with no case above gives null and so ends as an undefined term.
    default:
        return nullptr;
    }
}

// True as well when the context no longer finds an object under the term's ID, even though the
// term is not marked as deleted.
bool persistedTermIsGone(VKTQueryTerm *term)
{
    Platform::ManagedObjectContext *context = term->managedObjectContext();
    if (term->isDeleted() || !context)
        return true;
    return context->existingObjectWithID(term->objectID()) == nullptr;
}

// Rebuilds every term of the subtree that has a computation term, each after its sub-terms,
// with the parents' reactions held back until the subtree is done.
void rebuildPersistedSubtree(VKTQueryTerm *top)
{
    QList<VKTQueryTerm *> terms = top->allSubTerms();
    QList<PersistedTermState *> held;
    for (VKTQueryTerm *term : terms) {
        PersistedTermState *state = persistedTermState(term);
        // Only flags raised here are recorded, so that the guard below does not lower one that an
        // outer call still relies on. The top term is left out of the hold.
        if (term != top && state && !state->updatingObservations) {
            state->updatingObservations = true;
            held.append(state);
        }
    }
    // Lowers the flags however the function is left; a flag that stayed up would make its term
    // ignore later changes.
    const auto release = qScopeGuard([&] {
        for (PersistedTermState *state : held)
            state->updatingObservations = false;
    });
    // Walking the list backwards puts sub-terms before their parents, so each parent is built from
    // operands that already have the new result type. Terms without a computation term are
    // skipped, as their first request builds them with the current type.
    for (auto it = terms.crbegin(); it != terms.crend(); ++it) {
        if (PersistedTermState *state = persistedTermState(*it); state && state->computationTerm)
            VKTQueryTermComputation::markModification(*it);
    }
}

// A term's computation term changed: its parent rebuilds; a root's smart code or group hands
// it on to the terms that represent it.
void persistedTermComputationTermChanged(VKTQueryTerm *term)
{
    // A changed parent comes back here through markModification() and setComputationQueryTerm(),
    // so a change climbs one level at a time until a level's term stays equal or the root is
    // reached.
    if (VKTQueryTerm *parent = term->superTerm()) {
        PersistedTermState *state = persistedTermState(parent);
        if (state && state->startedOptionalObservations && !state->updatingObservations
            && state->observedSubTerms.contains(term))
            VKTQueryTermComputation::markModification(parent);
        // Smart codes and groups are looked up for roots only, so a term with a parent stops here.
        return;
    }
    QList<VKTQueryTerm *> users;
    if (VKTTag *tag = term->owningTag())
        users += tag->usedInQueryTerms();
    if (VKTEntityGroup *group = term->owningGroup())
        users += group->usedInQueryTerms();
    if (users.isEmpty())
        return;
    // Suppose code A is defined through code B and B through A. A change of A's root rebuilds the
    // term in B, B's root then rebuilds the term in A, and A's root arrives here a second time.
    // Stopping at that point ends the recursion.
    if (persistedTermsPropagatingRoots.contains(term)) {
        TAVREL_LOG(lcQuery, Info).noquote()
            << u"Found cycle in query terms: %1"_s.arg(term->description());
        return;
    }
    persistedTermsPropagatingRoots.insert(term);
    const auto done = qScopeGuard([term] { persistedTermsPropagatingRoots.remove(term); });
    for (VKTQueryTerm *user : users) {
        // Users that have not started observing are passed over, as are those in the middle of an
        // update.
        PersistedTermState *state = persistedTermState(user);
        if (state && state->startedOptionalObservations && !state->updatingObservations
            && !user->isDeleted())
            VKTQueryTermComputation::markModification(user);
    }
}

void PersistedTermState::observeRepresentedEntities()
{
    // Either entity may be absent; the matching weak reference then stays as it was, which is why
    // stopObservingRepresentedEntities() clears both first.
    if (VKTTag *tag = term->representedTag()) {
        tag->addObserver(this, u"queryTerm"_s, Platform::KeyValueObservingOptionNew, this);
        observedTag = tag;
    }
    if (VKTEntityGroup *group = term->representedGroup()) {
        group->addObserver(this, u"queryTerm"_s, Platform::KeyValueObservingOptionNew, this);
        observedGroup = group;
    }
}

void PersistedTermState::stopObservingRepresentedEntities()
{
    // Goes by the remembered entity instead of the term's present one. A weak reference whose
    // entity is gone yields null and needs no removal.
    if (VKTTag *tag = observedTag.get())
        tag->removeObserver(this, u"queryTerm"_s, this);
    if (VKTEntityGroup *group = observedGroup.get())
        group->removeObserver(this, u"queryTerm"_s, this);
    observedTag.clear();
    observedGroup.clear();
}

void PersistedTermState::updateObservedSubTerms()
{
    // A sub-term that holds this term again (a damaged store) is not observed: its build meets
    // the undefined term where the cycle closes, so the term stays undefined.
    observedSubTerms.clear();
    for (VKTQueryTerm *subTerm : term->subTerms()) {
        // Leaving such a sub-term out keeps its changes from rebuilding this term, which would
        // otherwise change the sub-term again without end.
        if (subTerm->containsTerm(term)) {
            TAVREL_LOG(lcQuery, Info).noquote()
                << u"circular term: %1"_s.arg(term->objectID().uriRepresentation().toString());
            continue;
        }
        observedSubTerms.insert(subTerm);
    }
}

void PersistedTermState::observeValueForKeyPath(const QString &keyPath, Platform::Object *object,
                                                const Platform::KeyValueChangeRecord &change,
                                                void *context)
{
    Q_UNUSED(object);
    // The context pointer identifies registrations made by this state, and notifications sent
    // before a change are dropped because the new value is not in place yet.
    if (context != this || updatingObservations || change.isPrior())
        return;
    // Setting a key to the value it already has causes no rebuild. The comparison needs both
    // values, which is why the term's own keys are registered with the old and the new option.
    if (change.kind() == Platform::KeyValueChange::Setting && change.hasOldValue()
        && change.hasNewValue() && change.oldValue() == change.newValue())
        return;
    updatingObservations = true;
    auto done = qScopeGuard([this] { updatingObservations = false; });
    if (keyPath == u"representedTag"_s || keyPath == u"representedGroup"_s) {
        // Removal comes first, because the next call overwrites the references to the former
        // entities.
        stopObservingRepresentedEntities();
        observeRepresentedEntities();
    } else if (keyPath == u"subTerms"_s) {
        updateObservedSubTerms();
    }
    // The flag goes down before the rebuild, not at the end of the function. Otherwise changes
    // that sub-terms report to this term during the rebuild would be ignored.
    done.dismiss();
    updatingObservations = false;
    if (persistedTermKeyChangesResultType(keyPath))
        rebuildPersistedSubtree(term);
    else
        VKTQueryTermComputation::markModification(term);
}

} // namespace

namespace VKTQueryTermComputation {

// Only looks: it neither builds a term nor starts observations, and gives null if none has been
// requested so far.
VKTComputationQueryTermPointer storedComputationQueryTerm(const VKTQueryTerm *term)
{
    const PersistedTermState *state = persistedTermState(term);
    return state ? state->computationTerm : nullptr;
}

// The main entry point, called recursively for sub-terms and for the definitions of smart codes
// and groups. The first request needs a term with a managed object context, because without one
// the update stores nothing and the assertion below is hit.
VKTComputationQueryTermPointer computationQueryTerm(VKTQueryTerm *term)
{
    TAVREL_PARAMETER_ASSERT(term != nullptr);
    PersistedTermState &state = persistedTermStateOrCreate(term);
    if (!state.computationTerm) {
        // The term is being built further up the call stack, so its definition leads back to
        // itself. An undefined term closes the loop: whatever is built on it as a sub-term turns
        // undefined in turn, and the recursion ends.
        if (state.updatingComputationQueryTerm)
            state.computationTerm
                = undefinedTermOf(term->managedObjectContext(), term->resultType());
        else
            updateComputationQueryTerm(term);
    }
    TAVREL_ASSERT(state.computationTerm != nullptr, u"Computation query term expected"_s);
    // Comes after the build, and returns at once on later calls. As sub-terms are fetched through
    // this function too, a request for a root leaves the visited subtree observed.
    startOptionalObservations(term);
    return state.computationTerm;
}

void setComputationQueryTerm(VKTQueryTerm *term,
                             const VKTComputationQueryTermPointer &computationTerm)
{
    PersistedTermState &state = persistedTermStateOrCreate(term);
    if (state.computationTerm == computationTerm)
        return;
    // The first assignment is not announced, since no other term can have been built on an earlier
    // value. The undefined term stored on re-entry counts as an earlier value, so replacing that
    // one is announced.
    const bool hadTerm = state.computationTerm != nullptr;
    state.computationTerm = computationTerm;
    if (hadTerm)
        persistedTermComputationTermChanged(term);
}

// Builds afresh from the stored form and stores the outcome only if it differs. It does not look
// at postponeUpdates; callers that should respect a postponement go through markModification().
void updateComputationQueryTerm(VKTQueryTerm *term)
{
    PersistedTermState &state = persistedTermStateOrCreate(term);
    state.updatingComputationQueryTerm = true;
    const auto done = qScopeGuard([&state] { state.updatingComputationQueryTerm = false; });
    const VKTResultType resultType = term->resultType();
    Platform::ManagedObjectContext *context = term->managedObjectContext();
    if (!context)
        return; // nowhere to build a term; the stored one stays
    VKTComputationQueryTermPointer built;
    // A term that is gone or has no known result type skips the build and falls through to the
    // undefined term below.
    if (!persistedTermIsGone(term) && resultType.entityType != VKTEntityTypeUnknown) {
        VKTComputationQueryTerms subTerms;
        bool subTermsUsable = true;
        for (VKTQueryTerm *subTerm : term->subTerms()) {
            const VKTComputationQueryTermPointer computationTerm = computationQueryTerm(subTerm);
            const VKTResultType expected = subTerm->resultType();
            const bool mistyped = !VKTResultTypeEquals(computationTerm->resultType(), expected);
            // One unusable operand makes the whole term undefined. A union of three sub-terms, one
            // of them undefined, does not shrink to a union of the other two.
            if (computationTerm->operation() == VKTComputationQueryOperationUndefined || mistyped) {
                if (mistyped)
                    TAVREL_LOG(lcQuery, Info).noquote()
                        << u"Invalid entity type of sub term result of: Expected=%1 Actual=%2"_s
                               .arg(NSStringFromVKTResultType(expected),
                                    NSStringFromVKTResultType(computationTerm->resultType()));
                if (computationTerm->operation() == VKTComputationQueryOperationUndefined)
                    TAVREL_LOG(lcQuery, Info).noquote()
                        << u"Undefined operation: %1"_s.arg(computationTerm->operation());
                TAVREL_LOG(lcQuery, Info).noquote()
                    << u"Query Term: %1"_s.arg(subTerm->description());
                TAVREL_LOG(lcQuery, Info).noquote()
                    << u"Computation Query Term: %1"_s.arg(computationTerm->description());
                subTermsUsable = false;
                // The first unusable operand settles the outcome, so the remaining sub-terms are
                // neither built nor observed by this pass.
                break;
            }
            subTerms.append(computationTerm);
        }
        if (subTermsUsable) {
            built = buildPersistedComputationTerm(term, context, resultType, subTerms);
            if (!built) {
                TAVREL_LOG(lcQuery, Info).noquote()
                    << u"No computation query term for %1"_s.arg(term->description());
            } else if (!VKTResultTypeEquals(built->resultType(), resultType)) {
                // A smart code inside the definition of a group of codes, and the like.
                TAVREL_LOG(lcQuery, Info).noquote()
                    << u"Unexpected entity type %1 of term: %2"_s.arg(
                           NSStringFromVKTResultType(resultType), built->description());
                built = nullptr;
            }
        }
    }
    // Every failure above ends here, which keeps the stored term non-null and of the expected
    // type.
    if (!built)
        built = undefinedTermOf(context, resultType);
    TAVREL_ASSERT(built != nullptr, u"Computation query term expected"_s);
    // An equal term (the registry hands out one instance per description) changes nothing.
    if (state.computationTerm
        && (state.computationTerm == built || state.computationTerm->isEqual(*built)))
        return;
    // Reached only with a different term, so this call is what sends a change upwards; the return
    // above is what stops it.
    setComputationQueryTerm(term, built);
}

// The way in for all reactions to changes. During a postponement it only leaves a note, and the
// old computation term stays in use.
void markModification(VKTQueryTerm *term)
{
    PersistedTermState &state = persistedTermStateOrCreate(term);
    if (state.postponeUpdates)
        state.modifiedDuringPostponement = true;
    else
        updateComputationQueryTerm(term);
}

// A term without a state reads as not postponed, and asking does not create one.
bool postponeUpdates(const VKTQueryTerm *term)
{
    const PersistedTermState *state = persistedTermState(term);
    return state && state->postponeUpdates;
}

void setPostponeUpdates(VKTQueryTerm *term, bool postpone)
{
    PersistedTermState &state = persistedTermStateOrCreate(term);
    state.postponeUpdates = postpone;
    // Five changes during a postponement lead to one rebuild here, and none lead to no rebuild.
    // The note is cleared before the update so that a change arriving meanwhile is not lost.
    if (!postpone && state.modifiedDuringPostponement) {
        state.modifiedDuringPostponement = false;
        updateComputationQueryTerm(term);
    }
}

bool modifiedDuringPostponement(const VKTQueryTerm *term)
{
    const PersistedTermState *state = persistedTermState(term);
    return state && state->modifiedDuringPostponement;
}

// Sets the note alone and triggers nothing. Clearing it during a postponement cancels the rebuild
// that would follow at its end.
void setModifiedDuringPostponement(VKTQueryTerm *term, bool modified)
{
    persistedTermStateOrCreate(term).modifiedDuringPostponement = modified;
}

// Evaluates the term now, building it first if needed. Deleted terms and terms without a context
// give the empty set before any build is tried; all others must already be loaded, not faults.
QSet<VKTEntity *> result(VKTQueryTerm *term)
{
    if (term->isDeleted() || !term->managedObjectContext())
        return {};
    TAVREL_ASSERT(!term->isFault(), u"Expect unfaulted object: %1"_s.arg(term->description()));
    return computationQueryTerm(term)->result();
}

bool startedOptionalObservations(const VKTQueryTerm *term)
{
    const PersistedTermState *state = persistedTermState(term);
    return state && state->startedOptionalObservations;
}

// Registers once per term; a repeated call does nothing, so observers are not added twice. It must
// stay paired with stopOptionalObservations(), which removes the same keys with the same context.
void startOptionalObservations(VKTQueryTerm *term)
{
    PersistedTermState &state = persistedTermStateOrCreate(term);
    if (state.startedOptionalObservations)
        return;
    // Raised during registration so that nothing reported meanwhile triggers a rebuild from
    // half-registered observations.
    state.updatingObservations = true;
    state.observeRepresentedEntities();
    for (const QString &key : persistedTermOwnKeys())
        term->addObserver(
            &state, key,
            Platform::KeyValueObservingOptionNew | Platform::KeyValueObservingOptionOld, &state);
    state.updateObservedSubTerms();
    // The observations of other objects end before the term's slot goes with the term.
    state.termDestruction = term->onDestruction(
        [&state](Platform::Object *) { state.stopObservingRepresentedEntities(); });
    state.updatingObservations = false;
    // Set last: from here on, changes of sub-terms and of used smart codes or groups may rebuild
    // this term.
    state.startedOptionalObservations = true;
}

// Undoes startOptionalObservations() and may be called when nothing was started. The computation
// term remains stored but no longer follows changes until it is requested again, which restarts
// the observations without rebuilding it.
void stopOptionalObservations(VKTQueryTerm *term)
{
    PersistedTermState *state = persistedTermState(term);
    if (!state || !state->startedOptionalObservations)
        return;
    state->updatingObservations = true;
    for (const QString &key : persistedTermOwnKeys())
        term->removeObserver(state, key, state);
    state->stopObservingRepresentedEntities();
    // The destruction callback only removes the observers of the represented entities, which has
    // just been done.
    state->termDestruction.cancel();
    state->observedSubTerms.clear();
    state->updatingObservations = false;
    state->startedOptionalObservations = false;
}

// Refreshes a term that already has a computation term and leaves others to their first request.
// The update runs directly, so a postponement does not delay it.
void queryTermDidAwake(VKTQueryTerm *term)
{
    if (storedComputationQueryTerm(term))
        updateComputationQueryTerm(term);
}

} // namespace VKTQueryTermComputation
