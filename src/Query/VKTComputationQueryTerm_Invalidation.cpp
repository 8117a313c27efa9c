#include "Query/VKTComputationQueryTerm.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "Query/VKTComputationQueryOperation.h"
#include "Query/VKTQueryChanges.h"

namespace {

constexpr VKTResultType invalidationLinkType(VKTLinkType linkType)
{
    return { VKTEntityTypeLink, 0, linkType, 0 };
}

constexpr VKTResultType invalidationEntityType(VKTEntityType entityType)
{
    return { entityType, 0, 0, 0 };
}

template<class T> bool invalidationSetsHold(const VKTQueryChanges &changes)
{
    for (const Platform::ObjectSet *objects :
         { &changes.inserted(), &changes.updated(), &changes.deleted() }) {
        for (Platform::Object *object : *objects) {
            if (dynamic_cast<const T *>(object))
                return true;
        }
    }
    return false;
}

// Attribute tests whose value is read through other objects than the tested entity: a
// quotation's name shows its document's number, its text is its document's text under its
// locator and its renderer type its document's; a document's text comes from its medium and
// the medium's lookup tables. Changes of those objects make the tests stale too.
bool attributeTestReadsChangedObjects(quint64 operation, const VKTResultType &resultType,
                                      const VKTQueryChanges &changes)
{
    const bool quotations = resultType.entityType == VKTEntityTypeQuotation;
    const bool documents = resultType.entityType == VKTEntityTypeDocument;
    const auto holds = [&changes](VKTEntityType entityType) {
        return changes.holdsEntity(invalidationEntityType(entityType));
    };
    switch (operation) {
    case VKTComputationQueryOperationName:
        return quotations && (holds(VKTEntityTypeDocument) || holds(VKTEntityTypeLayer));
    case VKTComputationQueryOperationRendererType:
        return quotations && (holds(VKTEntityTypeDocument) || holds(VKTEntityTypeLayer));
    case VKTComputationQueryOperationTextContent:
        if (quotations)
            return holds(VKTEntityTypeDocument) || holds(VKTEntityTypeLayer)
                || invalidationSetsHold<VKTMedium>(changes)
                || invalidationSetsHold<VKTMediumMetadatum>(changes);
        if (documents)
            return invalidationSetsHold<VKTMedium>(changes)
                || invalidationSetsHold<VKTMediumMetadatum>(changes);
        return false;
    default:
        return false;
    }
}

} // namespace

bool VKTComputationQueryTerm::shouldInvalidateForInsertedObjects(
    const Platform::ObjectSet &inserted, const Platform::ObjectSet &updated,
    const Platform::ObjectSet &deleted) const
{
    return shouldInvalidateForChanges(VKTQueryChanges(inserted, updated, deleted));
}

bool VKTComputationQueryTerm::shouldInvalidateForChanges(const VKTQueryChanges &changes) const
{
    return invalidationRuleHolds(changes, InvalidationScope::Whole);
}

bool VKTComputationQueryTerm::shouldInvalidateRegardlessOfEntity(
    const VKTQueryChanges &changes) const
{
    return invalidationRuleHolds(changes, InvalidationScope::RegardlessOfEntity);
}

Platform::ObjectID VKTComputationQueryTerm::followedEntityID() const
{
    const auto identityArgument = [](const VKTComputationQueryTerm &term) {
        if (term.m_operation != VKTComputationQueryOperationIdentity || term.m_arguments.isEmpty()
            || term.m_arguments.at(0).kind() != VKTQueryArgument::Kind::ObjectID)
            return Platform::ObjectID();
        return term.m_arguments.at(0).objectIDValue();
    };
    switch (m_operation) {
    case VKTComputationQueryOperationIdentity:
        return identityArgument(*this);
    case VKTComputationQueryOperationGroupContains:
    case VKTComputationQueryOperationMemberOfDocument:
    case VKTComputationQueryOperationHasLinkToTag:
    case VKTComputationQueryOperationHasLinkToQuotation:
    case VKTComputationQueryOperationHasLinkToMemo:
        if (m_subTerms.size() == 1 && m_subTerms.at(0))
            return identityArgument(*m_subTerms.at(0));
        return {};
    default:
        return {};
    }
}

bool VKTComputationQueryTerm::invalidationRuleHolds(const VKTQueryChanges &changes,
                                                    InvalidationScope scope) const
{
    // Each rule is the operation's row of the table. A term that follows one entity (an
    // identity, or operations 10, 11, 13, 14 and 15 over an identity) is stale through the
    // entity-dependent part of its row only when the change touches that entity: the links of
    // the row's kind with it at an end, the groups of the row's kind with it as a member, the
    // quotations of its document. RegardlessOfEntity answers only the rest of the row (the part
    // every term of the operation and result type shares). Changes of sub-terms are the query
    // context's business, not this test's.
    const Platform::ObjectID followed = followedEntityID();
    const bool whole = scope == InvalidationScope::Whole;
    const auto linksTouched = [&](const VKTResultType &type) {
        if (!changes.holdsEntity(type))
            return false;
        if (followed.isNull())
            return true;
        return whole && changes.touchesLinks(type.linkType, followed);
    };

    switch (m_operation) {
    case VKTComputationQueryOperationIdentity: {
        // Updates never count: only the entity's coming or going changes who it is. Its going
        // is told by its argument as well as by the result: while a pass computes the term, the
        // stored result is still the one from before (empty for a new term), and the terms
        // over it that the pass computed from the entity must still be reached.
        if (!whole)
            return false;
        if (changes.hasDeletions()) {
            for (const Platform::ObjectID &id : resultIDs())
                if (changes.isDeleted(id))
                    return true;
        }
        if (m_arguments.isEmpty())
            return false;
        const Platform::ObjectID argument = m_arguments.at(0).objectIDValue();
        return changes.isInserted(argument) || changes.isDeleted(argument);
    }
    case VKTComputationQueryOperationName:
    case VKTComputationQueryOperationTextContent:
    case VKTComputationQueryOperationRendererType:
        return changes.holdsEntity(m_resultType)
            || attributeTestReadsChangedObjects(m_operation, m_resultType, changes);
    case VKTComputationQueryOperationNumber:
    case VKTComputationQueryOperationCreationDate:
    case VKTComputationQueryOperationModificationDate:
    case VKTComputationQueryOperationHasQueryTerm:
    case VKTComputationQueryOperationHasComment:
    case VKTComputationQueryOperationHasColor:
    case VKTComputationQueryOperationCreatingUser:
    case VKTComputationQueryOperationModifyingUser:
    case VKTComputationQueryOperationLinkSource:
    case VKTComputationQueryOperationLinkTarget:
    case VKTComputationQueryOperationRelation:
        return changes.holdsEntity(m_resultType);
    case VKTComputationQueryOperationComment:
        return changes.holdsEntity(m_resultType) || changes.holdsCommentToEntity(m_resultType);
    case VKTComputationQueryOperationDocumentContains: {
        if (changes.holdsEntity(m_resultType))
            return true;
        // The documents are read through the quotations' layers: a quotation moved to another
        // document reports the quotation and both layers, never a document. Such a change
        // concerns only the terms whose operand holds the quotation (one that enters or leaves
        // the operand makes the operand stale), so it is asked per term.
        if (!whole || !changes.holdsEntity(invalidationEntityType(VKTEntityTypeLayer)))
            return false;
        const VKTComputationQueryTermPointer &subTerm = m_subTerms.value(0);
        // An operand without a valid result (one a running pass is computing, whose stored
        // result is the one from before) cannot tell which quotations it holds.
        if (subTerm && !subTerm->isValid())
            return true;
        const VKTResultIDs quotations = subTerm ? subTerm->resultIDs() : VKTResultIDs();
        if (quotations.isEmpty())
            return false;
        for (const Platform::ObjectSet *objects :
             { &changes.inserted(), &changes.updated(), &changes.deleted() }) {
            for (Platform::Object *object : *objects) {
                const auto *quotation = dynamic_cast<const VKTQuotation *>(object);
                if (quotation && quotations.contains(quotation->objectID()))
                    return true;
            }
        }
        return false;
    }
    case VKTComputationQueryOperationMemberOfGroup:
        // The groups of the result's kind (built as is: a kind without groups simply finds none).
        return changes.holdsEntity({ VKTEntityTypeGroup, m_resultType.entityType, 0, 0 })
            || changes.holdsQueryTerm();
    case VKTComputationQueryOperationGroupContains: {
        if (changes.holdsQueryTerm())
            return true;
        if (!changes.holdsEntity(m_resultType))
            return false;
        if (followed.isNull())
            return true;
        return whole && changes.touchesGroupMembership(m_resultType.itemEntityType, followed);
    }
    case VKTComputationQueryOperationMemberOfDocument:
        // A layer moved to another document takes its quotations along without reporting them.
        if (!changes.holdsEntity(invalidationEntityType(VKTEntityTypeQuotation))
            && !changes.holdsEntity(invalidationEntityType(VKTEntityTypeLayer)))
            return false;
        if (followed.isNull())
            return true;
        return whole && changes.touchesQuotationsOfDocument(followed);
    case VKTComputationQueryOperationQuotationCooccurrence:
    case VKTComputationQueryOperationQuotationEncloses:
    case VKTComputationQueryOperationQuotationIsEnclosedBy:
    case VKTComputationQueryOperationQuotationOverlapAtStart:
    case VKTComputationQueryOperationQuotationOverlapAtEnd:
    case VKTComputationQueryOperationQuotationFollows:
    case VKTComputationQueryOperationQuotationPrecedes:
        // Quotations compare within one document only, and a layer moved to another document
        // changes which quotations share one without reporting them.
        return changes.holdsEntity(invalidationEntityType(VKTEntityTypeQuotation))
            || changes.holdsEntity(invalidationEntityType(VKTEntityTypeLayer));
    case VKTComputationQueryOperationHasLinkToTag:
        switch (m_resultType.entityType) {
        case VKTEntityTypeQuotation:
            if (linksTouched(invalidationLinkType(VKTLinkTypeTagQuotation)))
                return true;
            break;
        case VKTEntityTypeMemo:
            if (linksTouched(invalidationLinkType(VKTLinkTypeMemoTag)))
                return true;
            break;
        case VKTEntityTypeTag:
            if (linksTouched(invalidationLinkType(VKTLinkTypeTagTag)))
                return true;
            break;
        default:
            break;
        }
        return changes.holdsQueryTerm();
    case VKTComputationQueryOperationHasLinkToQuotation:
        switch (m_resultType.entityType) {
        case VKTEntityTypeTag:
            return linksTouched(invalidationLinkType(VKTLinkTypeTagQuotation))
                || changes.holdsQueryTerm();
        case VKTEntityTypeMemo:
            return linksTouched(invalidationLinkType(VKTLinkTypeMemoQuotation));
        case VKTEntityTypeQuotation:
            return linksTouched(invalidationLinkType(VKTLinkTypeQuotationQuotation));
        default:
            return false;
        }
    case VKTComputationQueryOperationHasLinkToMemo:
        switch (m_resultType.entityType) {
        case VKTEntityTypeQuotation:
            return linksTouched(invalidationLinkType(VKTLinkTypeMemoQuotation));
        case VKTEntityTypeMemo:
            return linksTouched(invalidationLinkType(VKTLinkTypeMemoMemo));
        case VKTEntityTypeTag:
            return linksTouched(invalidationLinkType(VKTLinkTypeMemoTag))
                || changes.holdsQueryTerm();
        default:
            return false;
        }
    case VKTComputationQueryOperationSetComplement:
    case VKTComputationQueryOperationAll:
        // Updates never count: membership in all entities of a type changes only by insertion
        // and deletion.
        return changes.insertedOrDeletedHoldEntity(m_resultType);
    case VKTComputationQueryOperationAllDescendantsOfTag:
    case VKTComputationQueryOperationAllAncestorsOfTag:
    case VKTComputationQueryOperationSiblingsOfTag:
        return changes.holdsEntity(invalidationLinkType(VKTLinkTypeTagTag))
            || changes.holdsEntity({ VKTEntityTypeRelation, 0, 0, VKTRelationTypeTagTag });
    default:
        // Undefined, set algebra, empty and operations above the table: never through changes
        // of their own.
        return false;
    }
}

bool VKTComputationQueryTerm::containsEntityWithResultType(const VKTResultType &resultType,
                                                           const Platform::ObjectSet &objects)
{
    for (Platform::Object *object : objects) {
        const auto *entity = dynamic_cast<const VKTEntity *>(object);
        if (entity && VKTResultTypeEquals(VKTResultTypeFromEntity(entity), resultType))
            return true;
    }
    return false;
}

bool VKTComputationQueryTerm::containsQueryTermInSet(const Platform::ObjectSet &objects)
{
    for (Platform::Object *object : objects) {
        if (dynamic_cast<const VKTQueryTerm *>(object))
            return true;
    }
    return false;
}

bool VKTComputationQueryTerm::containsCommentToEntityWithResultType(
    const VKTResultType &resultType, const Platform::ObjectSet &objects)
{
    for (Platform::Object *object : objects) {
        const auto *comment = dynamic_cast<const VKTComment *>(object);
        if (!comment)
            continue;
        // A comment without a commented entity has the all-zero result type, which no term
        // with comments has: it matches nothing.
        const Platform::ManagedObject *commented = comment->commentedEntity();
        if (commented && VKTResultTypeEquals(VKTResultTypeFromEntity(commented), resultType))
            return true;
    }
    return false;
}
