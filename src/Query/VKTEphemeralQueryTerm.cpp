/*
 * Keeps an editable tree of query terms and turns it, on demand, into computation terms for one
 * managed object context. The setters store a value, mark the node and its ancestors stale through
 * back-pointers to the parents, and then tell the observers. Asking a node for its computation
 * term rebuilds stale nodes from the leaves up and caches the results. A node that
 * buildComputationTerm refuses, or that has an undefined operand, gets an undefined term, and this
 * spreads up to the root. The tree can also be copied with its sharing kept, compared through its
 * built terms, searched, and printed as indented text for the log.
 */
#include "Query/VKTEphemeralQueryTerm.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/QueryLogging.h"
#include "Query/VKTComputationQueryContext.h"
#include "Query/VKTQueryComparator.h"

#include <QHash>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

VKTEphemeralQueryTermPointer VKTEphemeralQueryTerm::make()
{
    return VKTEphemeralQueryTermPointer(new VKTEphemeralQueryTerm());
}

// Sub-terms may outlive this node because others can hold them too. They point back to it with raw
// pointers, so these must go before the node does, or a later invalidate() on a sub-term would
// follow a dangling parent.
VKTEphemeralQueryTerm::~VKTEphemeralQueryTerm()
{
    detachFromSubTerms();
}

// Removes only the back-pointers and leaves m_subTerms as it is; the callers replace or clear the
// list afterwards.
void VKTEphemeralQueryTerm::detachFromSubTerms()
{
    for (const VKTEphemeralQueryTermPointer &subTerm : std::as_const(m_subTerms)) {
        if (subTerm)
            subTerm->m_parents.remove(this);
    }
}

// Marks this node and its ancestors stale. With a node under both A and B, which share a root, the
// walk reaches the root through A; when it comes again through B it finds the root invalid and
// stops there.
void VKTEphemeralQueryTerm::invalidate()
{
    // Every ancestor of an invalid node is invalid already, so the walk stops there.
    const bool wasValid = m_valid;
    m_valid = false;
    if (!wasValid)
        return;
    const QSet<VKTEphemeralQueryTerm *> parents = m_parents;
    for (VKTEphemeralQueryTerm *parent : parents)
        parent->invalidate();
}

void VKTEphemeralQueryTerm::setResultType(const VKTResultType &resultType)
{
    // Setting an equal value neither drops the cached term nor calls observers.
    if (VKTResultTypeEquals(m_resultType, resultType))
        return;
    m_resultType = resultType;
    // Invalidation comes before the notice, so an observer that asks for the computation term at
    // once gets a rebuilt one. The other setters keep the same order.
    invalidate();
    didChange(Key::ResultType);
}

// Replaces the operands and marks the node as having a list, even when the list is empty. That
// differs from having no list: buildComputationTerm refuses an operation without operands as soon
// as a list is present.
void VKTEphemeralQueryTerm::setSubTerms(const VKTEphemeralQueryTerms &subTerms)
{
    // The whole list is checked before anything changes, so a refused list leaves the node and its
    // old sub-terms linked as they were.
    for (const VKTEphemeralQueryTermPointer &subTerm : subTerms) {
        TAVREL_PARAMETER_ASSERT(subTerm != nullptr);
        // The search runs downwards from the new sub-term and counts that sub-term itself, so a
        // node can be put neither under itself nor under one of its descendants. Invalidating,
        // copying and printing recurse without a cycle check and depend on this.
        TAVREL_ASSERT(!subTerm->containsTerm(this), u"circular term"_s);
    }
    if (m_hasSubTermList && m_subTerms == subTerms)
        return;
    // The old links go first and the new ones are added after the assignment, so a sub-term found
    // in both lists ends up linked. One that occurs twice in the list has a single entry in its
    // parent set, which one removal clears.
    detachFromSubTerms();
    m_subTerms = subTerms;
    m_hasSubTermList = true;
    for (const VKTEphemeralQueryTermPointer &subTerm : std::as_const(m_subTerms))
        subTerm->m_parents.insert(this);
    invalidate();
    didChange(Key::SubTerms);
}

// Returns the node to having no list at all, which setSubTerms with an empty list does not do.
void VKTEphemeralQueryTerm::clearSubTerms()
{
    if (!m_hasSubTermList)
        return;
    detachFromSubTerms();
    m_subTerms.clear();
    m_hasSubTermList = false;
    invalidate();
    didChange(Key::SubTerms);
}

VKTEntity *VKTEphemeralQueryTerm::entity() const
{
    return m_entity.get();
}

void VKTEphemeralQueryTerm::setEntity(VKTEntity *entity)
{
    // Compares object pointers, not object IDs: another object for the same entity counts as a
    // change.
    if (m_entity.get() != entity) {
        m_entity = entity;
        invalidate();
        didChange(Key::Entity);
    }
}

VKTColor *VKTEphemeralQueryTerm::color() const
{
    return m_color.get();
}

void VKTEphemeralQueryTerm::setColor(VKTColor *color)
{
    if (m_color.get() == color)
        return;
    m_color = color;
    invalidate();
    didChange(Key::Color);
}

// Returns the token that removeChangeObserver needs. Tokens come from a running counter, not from
// list positions, so removing one observer leaves the tokens of the others usable.
quint64 VKTEphemeralQueryTerm::addChangeObserver(ChangeObserver observer)
{
    const quint64 token = m_nextChangeObserver++;
    m_changeObservers.append({ token, std::move(observer) });
    return token;
}

void VKTEphemeralQueryTerm::removeChangeObserver(quint64 token)
{
    m_changeObservers.removeIf([token](const auto &entry) { return entry.first == token; });
}

void VKTEphemeralQueryTerm::didChange(Key key)
{
    if (m_changeObservers.isEmpty())
        return;
    // Over a copy: an observer may add or remove observers; one removed meanwhile is not told.
    const QList<std::pair<quint64, ChangeObserver>> observers = m_changeObservers;
    for (const auto &[observerToken, observer] : observers) {
        // A named copy: lambdas cannot capture a structured binding with every compiler.
        const quint64 token = observerToken;
        // Looks in the live list, not in the copy, just before each call, which is how a removal
        // by an earlier observer takes effect at once. An observer added during the loop is not in
        // the copy and first hears of the next change.
        const bool stillObserving
            = std::any_of(m_changeObservers.cbegin(), m_changeObservers.cend(),
                          [token](const auto &entry) { return entry.first == token; });
        if (stillObserving && observer)
            observer(*this, key);
    }
}

// Copies the tree below this node and keeps its shape: a sub-term reached by two paths is copied
// once and shared again in the result. Observers, outside parents and the cached computation term
// are not taken over, so the copy builds its own term when asked.
VKTEphemeralQueryTermPointer VKTEphemeralQueryTerm::deepCopy() const
{
    QHash<const VKTEphemeralQueryTerm *, VKTEphemeralQueryTermPointer> copies;
    const std::function<VKTEphemeralQueryTermPointer(const VKTEphemeralQueryTerm &)> copyOf
        = [&](const VKTEphemeralQueryTerm &node) {
              // A node met before yields its existing copy; without this lookup a shared sub-term
              // would be split into one copy per path.
              if (VKTEphemeralQueryTermPointer done = copies.value(&node))
                  return done;
              VKTEphemeralQueryTermPointer copy = make();
              copy->m_resultType = node.m_resultType;
              copy->m_operation = node.m_operation;
              copy->m_entity = node.m_entity;
              copy->m_color = node.m_color;
              copy->m_number = node.m_number;
              copy->m_string = node.m_string;
              copy->m_date = node.m_date;
              copy->m_flag = node.m_flag;
              copy->m_comparator = node.m_comparator;
              copy->m_comparatorOptions = node.m_comparatorOptions;
              // An empty list is passed on as an empty list and a missing one stays missing, since
              // the two build differently.
              if (node.m_hasSubTermList) {
                  VKTEphemeralQueryTerms subTerms;
                  subTerms.reserve(node.m_subTerms.size());
                  for (const VKTEphemeralQueryTermPointer &subTerm : node.m_subTerms)
                      subTerms.append(copyOf(*subTerm));
                  // Goes through the setter, unlike the plain fields above, because the setter
                  // also enters the copy in the parent sets of its new sub-terms.
                  copy->setSubTerms(subTerms);
              }
              copies.insert(&node, copy);
              return copy;
          };
    return copyOf(*this);
}

// Compares what the two trees build to, not how they are put together. A union whose only operand
// is X builds to X's own term, so it equals X. Both sides may be rebuilt and cached by the call,
// which is why neither is const.
bool VKTEphemeralQueryTerm::isEqualToTerm(VKTEphemeralQueryTerm &other,
                                          Platform::ManagedObjectContext *context)
{
    if (&other == this)
        return true;
    const VKTComputationQueryTermPointer mine
        = computationQueryTermForManagedObjectContext(context);
    const VKTComputationQueryTermPointer theirs
        = other.computationQueryTermForManagedObjectContext(context);
    return mine == theirs || (mine && theirs && mine->isEqual(*theirs));
}

// Gives the result type that the operands of an operation must have, for a node with the given
// result type. For example, the operand of a group membership test yields groups of the node's
// entity type, while the operand of a group content test yields entities of the group's item type.
VKTResultType VKTEphemeralQueryTerm::inputTypeForOperation(quint64 operation,
                                                           const VKTResultType &resultType)
{
    switch (operation) {
    case VKTComputationQueryOperationMemberOfGroup:
        return VKTEphemeralResultTypes::groupsOf(resultType.entityType);
    case VKTComputationQueryOperationGroupContains:
        return VKTEphemeralResultTypes::entitiesOf(resultType.itemEntityType);
    case VKTComputationQueryOperationMemberOfDocument:
        return VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeDocument);
    case VKTComputationQueryOperationDocumentContains:
    case VKTComputationQueryOperationHasLinkToQuotation:
    case VKTComputationQueryOperationQuotationCooccurrence:
    case VKTComputationQueryOperationQuotationEncloses:
    case VKTComputationQueryOperationQuotationIsEnclosedBy:
    case VKTComputationQueryOperationQuotationOverlapAtStart:
    case VKTComputationQueryOperationQuotationOverlapAtEnd:
    case VKTComputationQueryOperationQuotationFollows:
    case VKTComputationQueryOperationQuotationPrecedes:
        return VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeQuotation);
    case VKTComputationQueryOperationHasLinkToTag:
    case VKTComputationQueryOperationAllDescendantsOfTag:
    case VKTComputationQueryOperationAllAncestorsOfTag:
    case VKTComputationQueryOperationSiblingsOfTag:
        return VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeTag);
    case VKTComputationQueryOperationHasLinkToMemo:
        return VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeMemo);
    case VKTComputationQueryOperationCreatingUser:
    case VKTComputationQueryOperationModifyingUser:
        return VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeUser);
    case VKTComputationQueryOperationSetComplement:
    case VKTComputationQueryOperationSetIntersect:
    case VKTComputationQueryOperationSetUnion:
    case VKTComputationQueryOperationSetExactlyOne:
    case VKTComputationQueryOperationSetDifference:
        // Set operations combine results of one type, so the operands have the type of the node
        // itself.
        return resultType;
    case VKTComputationQueryOperationLinkSource:
        return VKTEphemeralResultTypes::entitiesOf(
            VKTLinkSourceTypeFromLinkType(resultType.linkType));
    case VKTComputationQueryOperationLinkTarget:
        return VKTEphemeralResultTypes::entitiesOf(
            VKTLinkTargetTypeFromLinkType(resultType.linkType));
    case VKTComputationQueryOperationRelation:
        // The type may come from a user or from saved state, so it is checked before the link type
        // is converted. A type out of range, or one without a link type, yields the unknown type.
        if (!isPossibleResultType(resultType) || resultType.linkType == VKTLinkTypeUnknown)
            return VKTResultTypeUnknown;
        return VKTResultTypeWithRelationType(VKTRelationTypeFromLinkType(resultType.linkType));
    default:
        return VKTResultTypeUnknown;
    }
}

// Checks each of the four numbers against its range, not whether they make sense together;
// resultTypeName therefore still expects the naming to fail. For link and relation types, 3 and 5
// pass while 4 and 8 do not.
bool VKTEphemeralQueryTerm::isPossibleResultType(const VKTResultType &resultType)
{
    const auto linkOrRelation = [](quint64 type) { return type <= 7 && type != 4; };
    return resultType.entityType <= VKTEntityTypeSynchroEntry
        && resultType.itemEntityType <= VKTEntityTypeSynchroEntry
        && linkOrRelation(resultType.linkType) && linkOrRelation(resultType.relationType);
}

// Returns the cached term while it is valid and belongs to the given context, and otherwise
// rebuilds it first. A missing context fails the assertion.
VKTComputationQueryTermPointer VKTEphemeralQueryTerm::computationQueryTermForManagedObjectContext(
    Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context != nullptr);
    // A term built for another query context cannot be reused. Going through invalidate() rather
    // than just rebuilding also marks the parents, whose cached terms were built on top of this
    // one.
    if (m_valid
        && (!m_computationQueryTerm
            || m_computationQueryTerm->context() != VKTComputationQueries::queryContext(context)))
        invalidate();
    if (!m_valid)
        updateComputationQueryTermForManagedObjectContext(context);
    return m_computationQueryTerm;
}

VKTComputationQueryTermPointer
VKTEphemeralQueryTerm::undefinedTerm(Platform::ManagedObjectContext *context) const
{
    // A result type that names no kind of entity (restored or user-built) has no undefined
    // term of its own; the unknown type's stands in.
    try {
        return VKTComputationQueries::queryTermWithResultType(
            context, m_resultType, VKTComputationQueryOperationUndefined);
    } catch (const Platform::InternalInconsistency &failure) {
        TAVREL_LOG(lcQuery, Info).noquote() << QString::fromUtf8(failure.what());
        return VKTComputationQueries::queryTermWithResultType(
            context, VKTResultTypeUnknown, VKTComputationQueryOperationUndefined);
    }
}

// Converts the sub-terms first, in list order, and then the node itself, so buildComputationTerm
// only sees defined operands.
void VKTEphemeralQueryTerm::updateComputationQueryTermForManagedObjectContext(
    Platform::ManagedObjectContext *context)
{
    VKTComputationQueryTerms converted;
    converted.reserve(m_subTerms.size());
    bool undefinedSubTerm = false;
    for (const VKTEphemeralQueryTermPointer &subTerm : std::as_const(m_subTerms)) {
        VKTComputationQueryTermPointer term
            = subTerm->computationQueryTermForManagedObjectContext(context);
        // One undefined operand makes the whole node undefined, even in a union. Stopping here may
        // leave later sub-terms unbuilt, but the result does not depend on them, and a change to
        // this operand, which has just been built, still reaches this node.
        if (!term || term->operation() == VKTComputationQueryOperationUndefined) {
            undefinedSubTerm = true;
            break;
        }
        converted.append(std::move(term));
    }
    VKTComputationQueryTermPointer built;
    if (undefinedSubTerm) {
        built = undefinedTerm(context);
    } else {
        built = buildComputationTerm(context, converted);
        // A refusal is logged with the description of the subtree and then stored as an undefined
        // term, so it is cached too and not tried again until something invalidates the node.
        if (!built) {
            TAVREL_LOG(lcQuery, Info).noquote()
                << u"No computation query term for %1"_s.arg(descriptionWithContext(context));
            built = undefinedTerm(context);
        }
    }
    m_computationQueryTerm = std::move(built);
    // Building the sub-terms announced their validity to this node; it is now built.
    m_valid = true;
}

namespace {

QString resultTypeName(const VKTResultType &resultType);

// Tests two ranges of operation numbers, so a new operation numbered within either range is
// treated as taking no operands.
bool operationTakesNoSubTerms(quint64 operation)
{
    return (operation >= VKTComputationQueryOperationIdentity
            && operation <= VKTComputationQueryOperationModificationDate)
        || (operation >= VKTComputationQueryOperationHasQueryTerm
            && operation <= VKTComputationQueryOperationHasColor);
}

VKTQueryArgument unsignedArgument(quint64 value)
{
    // Values above the signed range come out negative, which the factory refuses.
    return VKTQueryArgument::number(qint64(value));
}

} // namespace

// Checks the fields that the operation needs, gathers its arguments and operands, and hands them
// to the factory at the end. A null result means that no term can be made, and the caller then
// puts the undefined term in its place. The argument order matters: comparator, then options where
// the operation has them, then the value.
VKTComputationQueryTermPointer
VKTEphemeralQueryTerm::buildComputationTerm(Platform::ManagedObjectContext *context,
                                            const VKTComputationQueryTerms &converted)
{
    const quint64 operation = m_operation;
    // Tests for the presence of a list, not its length: a name rule with an empty list is refused
    // as well, and the log then reports 0 sub-terms.
    if (operationTakesNoSubTerms(operation) && m_hasSubTermList) {
        TAVREL_LOG(lcQuery, Info).noquote()
            << u"Unexpected number of sub-terms: %1"_s.arg(m_subTerms.size());
        return nullptr;
    }
    VKTResultType resultType = m_resultType;
    VKTQueryArguments arguments;
    VKTComputationQueryTerms subTerms;
    const qsizetype count = converted.size();

    switch (operation) {
    case VKTComputationQueryOperationUndefined:
        return undefinedTerm(context);
    case VKTComputationQueryOperationIdentity: {
        VKTEntity *own = m_entity.get();
        if (!own)
            return nullptr;
        // The entity is looked up again by its ID because the stored object need not belong to
        // this context. One that is gone or deleted here gives no term.
        Platform::ManagedObject *found = context->existingObjectWithID(own->objectID());
        if (!found || found->isDeleted())
            return nullptr;
        const VKTResultType entityType = VKTResultTypeFromEntity(found);
        if (!VKTResultTypeEquals(entityType, m_resultType)) {
            TAVREL_LOG(lcQuery, Info).noquote() << u"Unexpected result type %1 != %2"_s.arg(
                NSStringFromVKTResultType(m_resultType), NSStringFromVKTResultType(entityType));
            return nullptr;
        }
        resultType = entityType;
        arguments = { VKTQueryArgument::objectID(found->objectID()) };
        break;
    }
    case VKTComputationQueryOperationNumber:
        // Only an unset number is refused; a stored 0 is a valid value to compare with.
        if (!m_number)
            return nullptr;
        arguments = { unsignedArgument(m_comparator), unsignedArgument(m_comparatorOptions),
                      VKTQueryArgument::number(*m_number) };
        break;
    // Unlike an unset number or date, an unset string is no reason to refuse here; a null string
    // goes to the factory.
    case VKTComputationQueryOperationName:
    case VKTComputationQueryOperationComment:
    case VKTComputationQueryOperationTextContent:
        arguments = { unsignedArgument(m_comparator), unsignedArgument(m_comparatorOptions),
                      VKTQueryArgument::string(m_string.value_or(QString())) };
        break;
    case VKTComputationQueryOperationRendererType:
        // This operation takes no comparator options, so m_comparatorOptions has no effect on it.
        arguments = { unsignedArgument(m_comparator),
                      VKTQueryArgument::string(m_string.value_or(QString())) };
        break;
    case VKTComputationQueryOperationCreationDate:
    case VKTComputationQueryOperationModificationDate:
        if (!m_date || !m_date->isValid())
            return nullptr;
        arguments = { unsignedArgument(m_comparator), unsignedArgument(m_comparatorOptions),
                      VKTQueryArgument::date(*m_date) };
        break;
    case VKTComputationQueryOperationMemberOfGroup:
    case VKTComputationQueryOperationGroupContains:
    case VKTComputationQueryOperationMemberOfDocument:
    case VKTComputationQueryOperationDocumentContains:
    case VKTComputationQueryOperationHasLinkToTag:
    case VKTComputationQueryOperationHasLinkToQuotation:
    case VKTComputationQueryOperationHasLinkToMemo:
    case VKTComputationQueryOperationCreatingUser:
    case VKTComputationQueryOperationModifyingUser:
    case VKTComputationQueryOperationLinkSource:
    case VKTComputationQueryOperationLinkTarget:
    case VKTComputationQueryOperationRelation:
        if (count == 0)
            return nullptr;
        // These operations take a single operand, so several sub-terms are joined by an implied
        // intersection. Membership of a document with sub-terms A and B becomes membership of a
        // document that meets both A and B. The intersection has the type of the operand, not that
        // of this node.
        if (count == 1) {
            subTerms = converted;
        } else {
            try {
                subTerms = { VKTComputationQueries::queryTermWithResultType(
                    context, inputType(), VKTComputationQueryOperationSetIntersect, {},
                    converted) };
            } catch (const Platform::InternalInconsistency &failure) {
                TAVREL_LOG(lcQuery, Info).noquote() << QString::fromUtf8(failure.what());
                return nullptr;
            }
        }
        break;
    case VKTComputationQueryOperationHasQueryTerm:
    case VKTComputationQueryOperationHasComment:
        arguments = { VKTQueryArgument::flag(m_flag) };
        break;
    case VKTComputationQueryOperationHasColor:
        // No color is a valid choice here, passed on as a null argument, and not a missing value
        // that makes the node undefined.
        if (VKTColor *color = m_color.get())
            arguments = { VKTQueryArgument::color(color->objectID()) };
        else
            arguments = { VKTQueryArgument::null() };
        break;
    case VKTComputationQueryOperationSetComplement:
        subTerms = converted;
        break;
    case VKTComputationQueryOperationSetIntersect:
    case VKTComputationQueryOperationSetUnion:
    case VKTComputationQueryOperationSetExactlyOne:
    case VKTComputationQueryOperationSetDifference:
        // A combination of nothing has no term. With one operand the combination falls away and
        // the operand's own term is returned, so the result type set on this node plays no part.
        if (count == 0)
            return nullptr;
        if (count == 1)
            return converted.first();
        subTerms = converted;
        break;
    case VKTComputationQueryOperationAllDescendantsOfTag:
    case VKTComputationQueryOperationAllAncestorsOfTag:
    case VKTComputationQueryOperationSiblingsOfTag:
        if (count != 1)
            return nullptr;
        subTerms = converted;
        break;
    case VKTComputationQueryOperationQuotationCooccurrence:
    case VKTComputationQueryOperationQuotationEncloses:
    case VKTComputationQueryOperationQuotationIsEnclosedBy:
    case VKTComputationQueryOperationQuotationOverlapAtStart:
    case VKTComputationQueryOperationQuotationOverlapAtEnd:
        // These compare two sets of quotations, so exactly two operands are needed. They are
        // passed in list order, and swapping the sub-terms swaps their roles.
        if (count != 2)
            return nullptr;
        subTerms = converted;
        break;
    case VKTComputationQueryOperationQuotationFollows:
    case VKTComputationQueryOperationQuotationPrecedes:
        // Besides the two operands, these need the number, which holds the distance; unset, it
        // gives no term, while 0 is accepted.
        if (count != 2 || !m_number)
            return nullptr;
        arguments = { VKTQueryArgument::number(*m_number) };
        subTerms = converted;
        break;
    case VKTComputationQueryOperationEmpty:
    case VKTComputationQueryOperationAll:
        break;
    default:
        return nullptr;
    }

    // The factory's checks are hard assertions; a tree built by a user or read from saved state
    // reaches them with any values, so a refusal makes this node undefined instead.
    VKTComputationQueryTermPointer term;
    try {
        term = VKTComputationQueries::queryTermWithResultType(context, resultType, operation,
                                                              arguments, subTerms);
    } catch (const Platform::InternalInconsistency &failure) {
        TAVREL_LOG(lcQuery, Info).noquote() << QString::fromUtf8(failure.what());
        return nullptr;
    }
    // For these two operations the factory can answer with an undefined term instead of an
    // assertion. Turning that into null sends it down the same path as other refusals, so that it
    // is logged.
    if ((operation == VKTComputationQueryOperationTextContent
         || operation == VKTComputationQueryOperationRendererType)
        && term->operation() == VKTComputationQueryOperationUndefined)
        return nullptr;
    return term;
}

// Searches this node and everything below it by object pointer, so another object with the same ID
// is not found. A null entity gives false, even if some node has no entity.
bool VKTEphemeralQueryTerm::usingEntity(const VKTEntity *entity) const
{
    if (entity && m_entity.get() == entity)
        return true;
    for (const VKTEphemeralQueryTermPointer &subTerm : m_subTerms) {
        if (subTerm->usingEntity(entity))
            return true;
    }
    return false;
}

// A term contains itself, which setSubTerms relies on to refuse a node as its own sub-term.
bool VKTEphemeralQueryTerm::containsTerm(const VKTEphemeralQueryTerm *term) const
{
    if (term == this)
        return true;
    for (const VKTEphemeralQueryTermPointer &subTerm : m_subTerms) {
        if (subTerm->containsTerm(term))
            return true;
    }
    return false;
}

// Prints the node's address and then the tree. It reads the fields only and builds nothing, so
// updateComputationQueryTermForManagedObjectContext can log it while the node is still invalid.
QString VKTEphemeralQueryTerm::descriptionWithContext(Platform::ManagedObjectContext *context) const
{
    return u"<VKTEphemeralQueryTerm: 0x%1>"_s.arg(quintptr(this), 0, 16)
        + subtreeDescriptionWithDepth(0, context);
}

namespace {

// The entity's name, the entity taken into \a context when there is one.
QString entityNameInContext(VKTEntity *entity, Platform::ManagedObjectContext *context)
{
    if (!entity)
        return QString();
    if (context) {
        // When a context is given, an entity it does not have yields a null string, with no
        // fallback to the name held by the stored object.
        if (auto *found
            = dynamic_cast<VKTEntity *>(context->existingObjectWithID(entity->objectID())))
            return found->name();
        return QString();
    }
    return entity->name();
}

// The name of a result type; restored and user-built terms may hold types without one (the
// model's naming asserts on those), which print as their four numbers.
QString resultTypeName(const VKTResultType &resultType)
{
    // The range check comes first, and the catch then covers numbers that are each in range but
    // have no name together. A type with entity type 99 and zeros elsewhere prints as (99,0,0,0).
    if (VKTEphemeralQueryTerm::isPossibleResultType(resultType)) {
        try {
            return NSStringFromVKTResultType(resultType);
        } catch (const Platform::InternalInconsistency &) { }
    }
    return u"(%1,%2,%3,%4)"_s.arg(resultType.entityType)
        .arg(resultType.itemEntityType)
        .arg(resultType.linkType)
        .arg(resultType.relationType);
}

// The comparator's name; a number outside the table prints as itself.
QString comparatorName(quint64 comparator)
{
    if (comparator <= VKTQueryComparatorEndsWith || comparator == VKTQueryComparatorContains)
        return NSStringFromVKTQueryComparator(comparator);
    return QString::number(comparator);
}

// Follows the same lookup as entityNameInContext, but writes a missing color out as (null),
// because the result is printed without quotes around it.
QString colorNameInContext(VKTColor *color, Platform::ManagedObjectContext *context)
{
    if (!color)
        return u"(null)"_s;
    if (context) {
        if (auto *found
            = dynamic_cast<VKTColor *>(context->existingObjectWithID(color->objectID())))
            return found->name();
        return u"(null)"_s;
    }
    return color->name();
}

// The heading of the operations 9 to 40 that print no argument ("%1" is the result type).
QString operationHeading(quint64 operation, const QString &type)
{
    // Operations 16 to 18, 34 and 35 are left out because subtreeDescriptionWithDepth prints them
    // itself with their values. A number that is not in the table gives an empty heading.
    static const QHash<quint64, QString> headings {
        { 9, u"%1 MEMBER OF GROUP:"_s },
        { 10, u"%1 CONTAINS:"_s },
        { 11, u"%1 MEMBER OF DOCUMENT:"_s },
        { 12, u"%1 CONTAINS:"_s },
        { 13, u"%1 HAS LINK TO TAG OF:"_s },
        { 14, u"%1 HAS LINK TO QUOTATION OF:"_s },
        { 15, u"%1 HAS LINK TO MEMO OF:"_s },
        { 19, u"%1 HAS CREATING USER OF:"_s },
        { 20, u"%1 HAS MODIFYING USER OF:"_s },
        { 21, u"Complement of:"_s },
        { 22, u"Intersection of:"_s },
        { 23, u"Union of:"_s },
        { 24, u"Exactly one of:"_s },
        { 25, u"Difference of:"_s },
        { 26, u"All descendants of:"_s },
        { 27, u"All ancestors of:"_s },
        { 28, u"Siblings of:"_s },
        { 29, u"Cooccurrence of:"_s },
        { 30, u"Encloses:"_s },
        { 31, u"Is enclosed by:"_s },
        { 32, u"Overlaps at start:"_s },
        { 33, u"Overlaps at end:"_s },
        { 36, u"%1 HAS SOURCE:"_s },
        { 37, u"%1 HAS TARGET:"_s },
        { 38, u"%1 HAS RELATION:"_s },
        { 39, u"EMPTY"_s },
        { 40, u"ALL"_s },
    };
    const QString heading = headings.value(operation);
    // Only headings with a placeholder go through arg(), which would otherwise warn about a
    // missing one. With type T, 10 gives "T CONTAINS:", while 22 stays "Intersection of:".
    return heading.contains(u"%1"_s) ? heading.arg(type) : heading;
}

} // namespace

// Writes this node and then its sub-terms one level deeper, in list order. The case numbers below
// are the values of m_operation, and the remaining ones get their text from operationHeading.
QString
VKTEphemeralQueryTerm::subtreeDescriptionWithDepth(quint64 depth,
                                                   Platform::ManagedObjectContext *context) const
{
    QString text;
    // Identity and number terms stay on the line of their parent; the others start a new line,
    // indented by two spaces per level, so depth 3 gives 6 spaces. The cap at depth 1000 limits
    // the indent to 2000 spaces.
    if (m_operation != VKTComputationQueryOperationIdentity
        && m_operation != VKTComputationQueryOperationNumber)
        text += u"\n"_s + QString(qsizetype(qMin<quint64>(depth, 1000) * 2), u' ');
    const QString type = resultTypeName(m_resultType);
    const QString comparator = comparatorName(m_comparator);
    const QString options = NSStringFromVKTQueryComparatorOptions(m_comparatorOptions);
    const QString string = m_string.value_or(QString());
    // Converted to UTC because the format writes a fixed +0000: 14:30 in a zone two hours ahead
    // prints as 12:30:00 +0000.
    const QString date
        = m_date ? m_date->toUTC().toString(u"yyyy-MM-dd HH:mm:ss +0000"_s) : u"(null)"_s;
    // An unset number prints as 0, so the text does not tell it from a stored 0, although
    // buildComputationTerm treats the two differently.
    const quint64 number = quint64(m_number.value_or(0));
    switch (m_operation) {
    case 0:
        text += u"(UNDEFINED OPERATION)"_s;
        break;
    case 1:
        text += u" (%1 \"%2\")"_s.arg(type, entityNameInContext(m_entity.get(), context));
        break;
    case 2:
        text += u" (%1.number %2%3 %4)"_s.arg(type, comparator, options).arg(number);
        break;
    case 3:
        // The texts go into one arg() call, which fills the placeholders in a single pass. With
        // chained calls, a search string that itself contains %1 would be taken for a placeholder.
        text += u" (%1.name %2%3 \"%4\")"_s.arg(type, comparator, options, string);
        break;
    case 4:
        text += u" (%1.comment %2%3 \"%4\")"_s.arg(type, comparator, options, string);
        break;
    case 5:
        text += u" (%1.textContent %2%3 \"%4\")"_s.arg(type, comparator, options, string);
        break;
    case 6:
        text += u" (%1.rendererType %2 \"%3\")"_s.arg(type, comparator, string);
        break;
    case 7:
        text += u" (%1.creationDate %2%3 %4)"_s.arg(type, comparator, options, date);
        break;
    case 8:
        text += u" (%1.modificationDate %2%3 %4)"_s.arg(type, comparator, options, date);
        break;
    case 16:
        text += u" (%1 HAS QUERYTERM %2)"_s.arg(type).arg(int(m_flag));
        break;
    case 17:
        text += u" (%1 HAS COMMENT %2)"_s.arg(type).arg(int(m_flag));
        break;
    case 18:
        text += u" (%1 HAS COLOR %2)"_s.arg(type, colorNameInContext(m_color.get(), context));
        break;
    case 34:
        text += u"Follows(Distance=%1):"_s.arg(number);
        break;
    case 35:
        text += u"Precedes(Distance=%1):"_s.arg(number);
        break;
    default:
        text += operationHeading(m_operation, type);
        break;
    }
    // The four raw numbers follow the text of each node, so the exact type can be read even where
    // the heading does not mention it.
    text += u"{%1,%2,%3,%4}"_s.arg(m_resultType.entityType)
                .arg(m_resultType.itemEntityType)
                .arg(m_resultType.linkType)
                .arg(m_resultType.relationType);
    for (const VKTEphemeralQueryTermPointer &subTerm : m_subTerms)
        text += subTerm->subtreeDescriptionWithDepth(depth + 1, context);
    return text;
}
