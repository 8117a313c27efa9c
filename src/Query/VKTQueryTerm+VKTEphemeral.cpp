/*
 * Translates query definitions in both directions between stored terms and ephemeral nodes.
 * Reading is one recursive walk, which wraps the code or group that a stored term represents in
 * identity nodes. Writing runs in two passes: canStoreEphemeralQueryTerm() walks the ephemeral
 * tree without changing anything, then write(), writeOne() and writeSubTerms() call each other
 * down the tree and reuse stored sub-terms by position. The write pass takes operands without
 * testing them, so it depends on the check having accepted the same tree against the same object
 * context. A shape added to one of the two passes has to be added to the other.
 */
#include "Query/VKTQueryTerm+VKTEphemeral.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/VKTQueryTerm+VKTComputation.h"

#include <QSet>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// A null entity is allowed: a stored term whose represented code or group is unset converts to an
// identity that names nothing, and the tree keeps its shape.
VKTEphemeralQueryTermPointer identityNode(const VKTResultType &resultType, VKTEntity *entity)
{
    VKTEphemeralQueryTermPointer node = VKTEphemeralQueryTerm::make();
    node->setResultType(resultType);
    node->setOperation(VKTComputationQueryOperationIdentity);
    node->setEntity(entity);
    return node;
}

// Wraps a single operand. The result type is that of the new node, not of the operand: members of
// a group are codes, while the identity below them is a group.
VKTEphemeralQueryTermPointer nodeOver(const VKTResultType &resultType, quint64 operation,
                                      const VKTEphemeralQueryTermPointer &subTerm)
{
    VKTEphemeralQueryTermPointer node = VKTEphemeralQueryTerm::make();
    node->setResultType(resultType);
    node->setOperation(operation);
    node->setSubTerms({ subTerm });
    return node;
}

// The entity of an identity node as it is in \a context; null when it has none or the context
// does not know it.
Platform::ManagedObject *entityInContext(const VKTEphemeralQueryTerm &identity,
                                         Platform::ManagedObjectContext *context)
{
    // The entity may live in another object context, so only its object ID is used to look up this
    // context's own instance. A deleted instance counts as absent, which keeps a definition from
    // being tied to an object about to disappear.
    VKTEntity *entity = identity.entity();
    if (!entity || !context)
        return nullptr;
    Platform::ManagedObject *found = context->existingObjectWithID(entity->objectID());
    return found && !found->isDeleted() ? found : nullptr;
}

// Returns false in every case, so that a check can refuse and leave in one statement. The reason
// is optional.
bool refuse(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

// The single identity operand of \a node, checked to name an entity of class T (or none).
template<class T>
bool checkIdentityOperand(const VKTEphemeralQueryTerm &node,
                          Platform::ManagedObjectContext *context, const QString &expected,
                          QString *reason)
{
    if (node.subTerms().size() != 1)
        return refuse(reason, u"Unexpected count of sub terms"_s);
    const VKTEphemeralQueryTerm &identity = *node.subTerms().first();
    if (identity.operation() != VKTComputationQueryOperationIdentity)
        return refuse(reason, u"Expected identity sub term"_s);
    // An entity that this context does not know passes the check, because its kind cannot be
    // tested here. writeIdentity() later stores such an operand as an undefined term.
    if (Platform::ManagedObject *found = entityInContext(identity, context)) {
        if (!dynamic_cast<T *>(found))
            return refuse(reason, expected);
    }
    return true;
}

void writeOperation(VKTQueryTerm *term, quint64 operation)
{
    // Validity is tested first, so an unset operation is written even if its plain value would
    // compare equal to the new one.
    if (!term->operation().isValid() || term->operationValue() != operation)
        term->setOperationValue(operation);
}

// Callers pass at most one of the two non-null. Both fields are compared on each call, so a term
// that changes from a code to a group also loses its old code.
void writeRepresented(VKTQueryTerm *term, VKTTag *tag, VKTEntityGroup *group)
{
    if (term->representedTag() != tag)
        term->setRepresentedTag(tag);
    if (term->representedGroup() != group)
        term->setRepresentedGroup(group);
}

// No distance means the field is unset, which differs from a distance of 0. With 5 stored, 5
// writes nothing, 0 writes 0 and no value clears the field; with nothing stored, 0 is still
// written.
void writeMaxDistance(VKTQueryTerm *term, std::optional<qint64> distance)
{
    const QVariant stored = term->maxDistance();
    if (!distance) {
        if (stored.isValid())
            term->setMaxDistance(QVariant());
        return;
    }
    if (!stored.isValid() || term->maxDistanceValue() != *distance)
        term->setMaxDistanceValue(*distance);
}

// A stored tree that loops (a damaged store) ends where it repeats: the repeated node converts
// to a node of operation 0.
VKTEphemeralQueryTermPointer convertStoredTerm(const VKTQueryTerm *term,
                                               QSet<const VKTQueryTerm *> &path)
{
    VKTEphemeralQueryTermPointer converted = VKTEphemeralQueryTerm::make();
    const VKTResultType resultType = term->resultType();
    converted->setResultType(resultType);
    // The path holds only the terms between the root and this one, as each is taken out again
    // after its sub-terms. A term met twice in separate branches is therefore converted twice, and
    // only a real loop is cut. The result type is already set by then, so the cut node keeps it.
    if (path.contains(term))
        return converted;
    path.insert(term);
    VKTEphemeralQueryTerms list;
    // Null entries are left out, so the list can be dereferenced without a test. Only the set and
    // position operations use it; the others build their operands from the represented code or
    // group.
    for (VKTQueryTerm *subTerm : term->subTerms()) {
        if (subTerm)
            list.append(convertStoredTerm(subTerm, path));
    }
    path.remove(term);

    const VKTResultType codes = VKTEphemeralResultTypes::entitiesOf(VKTEntityTypeTag);
    // An unset operation is read as 0 and leaves the node without an operation.
    const quint64 operation = term->operation().isValid() ? term->operationValue() : 0;
    switch (operation) {
    case VKTQueryOperationUndefined:
        break;
    case VKTQueryOperationGroup:
        // For quotations the group is one of codes: the node asks for a link to a code that is a
        // member of it, giving link over member-of-group over identity. For other result types the
        // entities themselves are the members, so the link level is missing. writeOne() folds both
        // shapes back into the same stored operation.
        if (resultType.entityType == VKTEntityTypeQuotation) {
            converted->setOperation(VKTComputationQueryOperationHasLinkToTag);
            converted->setSubTerms(
                { nodeOver(codes, VKTComputationQueryOperationMemberOfGroup,
                           identityNode(VKTEphemeralResultTypes::groupsOf(VKTEntityTypeTag),
                                        term->representedGroup())) });
        } else {
            converted->setOperation(VKTComputationQueryOperationMemberOfGroup);
            converted->setSubTerms(
                { identityNode(VKTEphemeralResultTypes::groupsOf(resultType.entityType),
                               term->representedGroup()) });
        }
        break;
    case VKTQueryOperationTag:
        converted->setOperation(VKTComputationQueryOperationHasLinkToTag);
        converted->setSubTerms({ identityNode(codes, term->representedTag()) });
        break;
    case VKTQueryOperationComplement:
    case VKTQueryOperationIntersection:
    case VKTQueryOperationUnion:
    case VKTQueryOperationExactlyOneOf:
        // Complement is mapped by name, the other three by their distance from intersection: union
        // minus intersection plus the computation intersection must give the computation union.
        // Both enumerations have to keep these three in the same order and spacing.
        converted->setOperation(operation == VKTQueryOperationComplement
                                    ? VKTComputationQueryOperationSetComplement
                                    : operation - VKTQueryOperationIntersection
                                        + VKTComputationQueryOperationSetIntersect);
        converted->setSubTerms(list);
        break;
    case VKTQueryOperationAllDescendants:
    case VKTQueryOperationAllAncestors:
    case VKTQueryOperationSiblings:
        converted->setOperation(VKTComputationQueryOperationHasLinkToTag);
        // The inner node yields codes and the outer one what is linked to them. The offset needs
        // descendants, ancestors and siblings to be in the same order and spacing in both
        // enumerations.
        converted->setSubTerms({ nodeOver(codes,
                                          operation - VKTQueryOperationAllDescendants
                                              + VKTComputationQueryOperationAllDescendantsOfTag,
                                          identityNode(codes, term->representedTag())) });
        break;
    case VKTQueryOperationCooccurrence:
    case VKTQueryOperationEncloses:
    case VKTQueryOperationIsEnclosedBy:
    case VKTQueryOperationOverlapsAtStart:
    case VKTQueryOperationOverlapsAtEnd:
    case VKTQueryOperationFollows:
    case VKTQueryOperationPrecedes:
        // The seven position operations are shifted as one block, so their order must match in
        // both enumerations. writeOne() applies the reverse shift.
        converted->setOperation(operation - VKTQueryOperationCooccurrence
                                + VKTComputationQueryOperationQuotationCooccurrence);
        // A distance stored with another operation is ignored. Where it is unset, the number is
        // not set either, so that no limit and a limit of 0 stay apart.
        if (operation == VKTQueryOperationFollows || operation == VKTQueryOperationPrecedes) {
            if (term->maxDistance().isValid())
                converted->setNumber(term->maxDistanceValue());
        }
        converted->setSubTerms(list);
        break;
    case VKTQueryOperationEmpty:
        converted->setOperation(VKTComputationQueryOperationEmpty);
        break;
    default:
        break;
    }
    return converted;
}

// Declared ahead because writeSubTerms() and write() call each other.
bool write(VKTQueryTerm *term, const VKTEphemeralQueryTerm &ephemeral, Platform::Error *error);

bool writeSubTerms(VKTQueryTerm *term, const VKTEphemeralQueryTerms &subTerms,
                   Platform::Error *error)
{
    // The count is settled before the list is read, so each index below has a stored term. With
    // three stored and two wanted, the third is deleted and the first two are rewritten in place.
    if (!VKTQueryTermEphemeral::ensureNumberOfSubTerms(term, subTerms.size(), error))
        return false;
    const QList<VKTQueryTerm *> stored = term->subTerms();
    for (qsizetype index = 0; index < subTerms.size(); ++index) {
        // The first failure ends the loop, and the sub-terms after it keep their previous content.
        if (!write(stored.at(index), *subTerms.at(index), error))
            return false;
    }
    return true;
}

// An identity written as the stored operation \a operation, or as operation 0 when its entity
// is not in the term's context.
template<class T>
bool writeIdentity(VKTQueryTerm *term, const VKTEphemeralQueryTerm &identity, quint64 operation,
                   Platform::Error *error)
{
    // The check has already refused entities of the wrong kind, so null here means that the
    // identity names nothing, or nothing this context has.
    T *entity = dynamic_cast<T *>(entityInContext(identity, term->managedObjectContext()));
    if (entity) {
        writeOperation(term, operation);
        // Decided at compile time, since the entity pointer fits only one of the two parameters
        // for a given T and the other call would not compile.
        if constexpr (std::is_same_v<T, VKTTag>)
            writeRepresented(term, entity, nullptr);
        else
            writeRepresented(term, nullptr, entity);
    } else {
        writeOperation(term, VKTQueryOperationUndefined);
        writeRepresented(term, nullptr, nullptr);
    }
    // The term may have held another operation before. A union of two codes rewritten as a single
    // code must drop both sub-terms here, and a former distance is cleared as well.
    writeMaxDistance(term, std::nullopt);
    return VKTQueryTermEphemeral::ensureNumberOfSubTerms(term, 0, error);
}

// Sets the operation, the represented entity, the distance and the sub-terms in each form it
// writes, so nothing of a reused term's former definition remains. Taking the first sub-term is
// valid only because the check has confirmed that there is exactly one.
bool writeOne(VKTQueryTerm *term, const VKTEphemeralQueryTerm &ephemeral, Platform::Error *error)
{
    const quint64 operation = ephemeral.operation();
    switch (operation) {
    case VKTComputationQueryOperationMemberOfGroup:
        return writeIdentity<VKTEntityGroup>(term, *ephemeral.subTerms().first(),
                                             VKTQueryOperationGroup, error);
    case VKTComputationQueryOperationHasLinkToTag: {
        const VKTEphemeralQueryTerm &operand = *ephemeral.subTerms().first();
        switch (operand.operation()) {
        case VKTComputationQueryOperationIdentity:
            return writeIdentity<VKTTag>(term, operand, VKTQueryOperationTag, error);
        // The member-of-group level is skipped and its identity is stored directly. Reading the
        // term back rebuilds that level when the result type is quotations.
        case VKTComputationQueryOperationMemberOfGroup:
            return writeIdentity<VKTEntityGroup>(term, *operand.subTerms().first(),
                                                 VKTQueryOperationGroup, error);
        case VKTComputationQueryOperationAllDescendantsOfTag:
            return writeIdentity<VKTTag>(term, *operand.subTerms().first(),
                                         VKTQueryOperationAllDescendants, error);
        case VKTComputationQueryOperationAllAncestorsOfTag:
            return writeIdentity<VKTTag>(term, *operand.subTerms().first(),
                                         VKTQueryOperationAllAncestors, error);
        case VKTComputationQueryOperationSiblingsOfTag:
            return writeIdentity<VKTTag>(term, *operand.subTerms().first(),
                                         VKTQueryOperationSiblings, error);
        default:
            return true; // refused by the check
        }
    }
    case VKTComputationQueryOperationSetComplement:
    case VKTComputationQueryOperationSetIntersect:
    case VKTComputationQueryOperationSetUnion:
    case VKTComputationQueryOperationSetExactlyOne:
    case VKTComputationQueryOperationQuotationCooccurrence:
    case VKTComputationQueryOperationQuotationEncloses:
    case VKTComputationQueryOperationQuotationIsEnclosedBy:
    case VKTComputationQueryOperationQuotationOverlapAtStart:
    case VKTComputationQueryOperationQuotationOverlapAtEnd:
    case VKTComputationQueryOperationQuotationFollows:
    case VKTComputationQueryOperationQuotationPrecedes: {
        quint64 stored = 0;
        // The set operations are mapped by name, the position operations by offset: follows minus
        // co-occurrence plus the stored co-occurrence gives the stored follows.
        switch (operation) {
        case VKTComputationQueryOperationSetComplement:
            stored = VKTQueryOperationComplement;
            break;
        case VKTComputationQueryOperationSetIntersect:
            stored = VKTQueryOperationIntersection;
            break;
        case VKTComputationQueryOperationSetUnion:
            stored = VKTQueryOperationUnion;
            break;
        case VKTComputationQueryOperationSetExactlyOne:
            stored = VKTQueryOperationExactlyOneOf;
            break;
        default:
            stored = operation - VKTComputationQueryOperationQuotationCooccurrence
                + VKTQueryOperationCooccurrence;
        }
        writeOperation(term, stored);
        writeRepresented(term, nullptr, nullptr);
        // Only follows and precedes keep a distance. If a stored follows with distance 3 becomes
        // encloses, the 3 is cleared, and a number on the ephemeral node is not carried over.
        const bool distance = operation == VKTComputationQueryOperationQuotationFollows
            || operation == VKTComputationQueryOperationQuotationPrecedes;
        writeMaxDistance(term, distance ? ephemeral.number() : std::nullopt);
        return writeSubTerms(term, ephemeral.subTerms(), error);
    }
    case VKTComputationQueryOperationEmpty:
        writeOperation(term, VKTQueryOperationEmpty);
        writeRepresented(term, nullptr, nullptr);
        writeMaxDistance(term, std::nullopt);
        return VKTQueryTermEphemeral::ensureNumberOfSubTerms(term, 0, error);
    default:
        return true; // refused by the check
    }
}

bool write(VKTQueryTerm *term, const VKTEphemeralQueryTerm &ephemeral, Platform::Error *error)
{
    // Each node collects its own modifications and rebuilds once at the end of its window; a
    // sub-term's new computation term reaches it while the window is still open.
    VKTQueryTermComputation::setPostponeUpdates(term, true);
    // Starts the window with no mark, so closing it rebuilds only if something was marked inside
    // it. For a union whose two sub-terms both change, that is one rebuild instead of two.
    VKTQueryTermComputation::setModifiedDuringPostponement(term, false);
    const bool written = writeOne(term, ephemeral, error);
    // Reached after a failed write too; otherwise the term would stay postponed and stop following
    // later changes.
    VKTQueryTermComputation::setPostponeUpdates(term, false);
    return written;
}

} // namespace

namespace VKTQueryTermEphemeral {

VKTEphemeralQueryTermPointer newEphemeralQueryTerm(const VKTQueryTerm *term)
{
    if (!term)
        return VKTEphemeralQueryTerm::make();
    QSet<const VKTQueryTerm *> path;
    return convertStoredTerm(term, path);
}

// Changes nothing and stops at the first refusal, whose text ends up in the reason. Without a
// context no entity can be looked up, so only the shape of the tree is checked.
bool canStoreEphemeralQueryTerm(const VKTEphemeralQueryTerm &ephemeral,
                                Platform::ManagedObjectContext *context, QString *reason)
{
    const quint64 operation = ephemeral.operation();
    switch (operation) {
    case VKTComputationQueryOperationMemberOfGroup:
        return checkIdentityOperand<VKTEntityGroup>(ephemeral, context, u"Expected group"_s,
                                                    reason);
    case VKTComputationQueryOperationHasLinkToTag: {
        if (ephemeral.subTerms().size() != 1)
            return refuse(reason, u"Unexpected count of sub terms"_s);
        const VKTEphemeralQueryTerm &operand = *ephemeral.subTerms().first();
        switch (operand.operation()) {
        case VKTComputationQueryOperationIdentity:
            // The operand is itself the identity here, so it is tested directly;
            // checkIdentityOperand() looks one level further down.
            if (Platform::ManagedObject *found = entityInContext(operand, context)) {
                if (!dynamic_cast<VKTTag *>(found))
                    return refuse(reason, u"Expected tag"_s);
            }
            return true;
        case VKTComputationQueryOperationMemberOfGroup:
            return checkIdentityOperand<VKTEntityGroup>(operand, context, u"Expected group"_s,
                                                        reason);
        case VKTComputationQueryOperationAllDescendantsOfTag:
        case VKTComputationQueryOperationAllAncestorsOfTag:
        case VKTComputationQueryOperationSiblingsOfTag:
            return checkIdentityOperand<VKTTag>(operand, context, u"Expected tag"_s, reason);
        default:
            return refuse(reason, u"Operation not supported: %1"_s.arg(operand.operation()));
        }
    }
    case VKTComputationQueryOperationSetComplement:
    case VKTComputationQueryOperationSetIntersect:
    case VKTComputationQueryOperationSetUnion:
    case VKTComputationQueryOperationSetExactlyOne:
    case VKTComputationQueryOperationQuotationCooccurrence:
    case VKTComputationQueryOperationQuotationEncloses:
    case VKTComputationQueryOperationQuotationIsEnclosedBy:
    case VKTComputationQueryOperationQuotationOverlapAtStart:
    case VKTComputationQueryOperationQuotationOverlapAtEnd:
    case VKTComputationQueryOperationQuotationFollows:
    case VKTComputationQueryOperationQuotationPrecedes:
        // One sub-term without a stored form refuses the whole tree, however deep it sits, since
        // the refusal is passed up unchanged.
        for (const VKTEphemeralQueryTermPointer &subTerm : ephemeral.subTerms()) {
            if (!canStoreEphemeralQueryTerm(*subTerm, context, reason))
                return false;
        }
        return true;
    case VKTComputationQueryOperationEmpty:
        return true;
    case VKTComputationQueryOperationNumber:
    case VKTComputationQueryOperationName:
    case VKTComputationQueryOperationComment:
    case VKTComputationQueryOperationCreationDate:
    case VKTComputationQueryOperationModificationDate:
    case VKTComputationQueryOperationHasComment:
    case VKTComputationQueryOperationCreatingUser:
    case VKTComputationQueryOperationModifyingUser:
    // These three are accepted only as the operand of a link test, handled above. On their own
    // they yield codes, for which there is no stored operation.
    case VKTComputationQueryOperationAllDescendantsOfTag:
    case VKTComputationQueryOperationAllAncestorsOfTag:
    case VKTComputationQueryOperationSiblingsOfTag:
        return refuse(
            reason,
            u"Operation of term %1 not supported"_s.arg(ephemeral.descriptionWithContext(context)));
    // A bare identity ends here as well, as it can be stored only inside a member-of-group or link
    // node.
    default:
        return refuse(reason,
                      u"Cannot convert ephemeral query term: %1"_s.arg(
                          ephemeral.descriptionWithContext(context)));
    }
}

bool updateWithEphemeralQueryTerm(VKTQueryTerm *term, const VKTEphemeralQueryTerm &ephemeral,
                                  Platform::Error *error)
{
    QString reason;
    // The check uses the stored term's own context, the same one writeIdentity() uses for its
    // lookups. A null term is refused before the check runs.
    if (!term
        || !canStoreEphemeralQueryTerm(ephemeral, term ? term->managedObjectContext() : nullptr,
                                       &reason)) {
        if (error)
            *error = Platform::Error::make(VKTQueryErrorDomain,
                                           VKTQueryErrorCannotConvertEphemeralQueryTerm,
                                           term ? reason : u"No query term"_s);
        return false;
    }
    return write(term, ephemeral, error);
}

// Works at the end of the list only, so the remaining sub-terms keep their positions and their
// objects. The term must not be null.
bool ensureNumberOfSubTerms(VKTQueryTerm *term, qsizetype count, Platform::Error *error)
{
    Platform::ManagedObjectContext *context = term->managedObjectContext();
    QList<VKTQueryTerm *> subTerms = term->subTerms();
    while (subTerms.size() > count) {
        VKTQueryTerm *last = subTerms.takeLast();
        // The local list has already lost its last entry, so its size is the index to remove: of
        // three, two are left and index 2 goes. The sub-term is detached from its parent before it
        // is deleted.
        term->removeObjectFromSubTermsAtIndex(subTerms.size());
        if (context)
            context->deleteObject(last);
    }
    while (subTerms.size() < count) {
        // On failure the sub-terms appended by earlier rounds stay attached.
        VKTQueryTerm *added = VKTQueryTerm::insertInManagedObjectContext(context, error);
        if (!added)
            return false;
        term->addSubTermsObject(added);
        // Keeps the local list in step with the term, as the loop counts on the list and does not
        // read the term again.
        subTerms.append(added);
    }
    return true;
}

} // namespace VKTQueryTermEphemeral
