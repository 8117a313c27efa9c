#include "Query/VKTComputationQueryTerm.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"

namespace {

constexpr VKTResultType invalidationLinkType(VKTLinkType linkType)
{
    return { VKTEntityTypeLink, 0, linkType, 0 };
}

constexpr VKTResultType invalidationEntityType(VKTEntityType entityType)
{
    return { entityType, 0, 0, 0 };
}

} // namespace

bool VKTComputationQueryTerm::shouldInvalidateForInsertedObjects(
    const Platform::ObjectSet &inserted, const Platform::ObjectSet &updated,
    const Platform::ObjectSet &deleted) const
{
    // Each rule tries the inserted, the updated and the deleted objects and stops at the first
    // hit. Changes of sub-terms are the query context's business, not this test's.
    const auto anySet = [&](auto test) { return test(inserted) || test(updated) || test(deleted); };
    const auto holdsEntity = [&](const VKTResultType &type) {
        return anySet([&type](const Platform::ObjectSet &objects) {
            return containsEntityWithResultType(type, objects);
        });
    };
    const auto holdsQueryTerm = [&] {
        return anySet(
            [](const Platform::ObjectSet &objects) { return containsQueryTermInSet(objects); });
    };
    const auto insertedOrDeletedHoldEntity = [&](const VKTResultType &type) {
        return containsEntityWithResultType(type, inserted)
            || containsEntityWithResultType(type, deleted);
    };

    switch (m_operation) {
    case VKTComputationQueryOperationIdentity: {
        // Updates never count: only the entity's coming or going changes who it is.
        const VKTResultIDs ids = resultIDs();
        if (!ids.isEmpty()) {
            for (Platform::Object *object : deleted) {
                const auto *managed = dynamic_cast<const Platform::ManagedObject *>(object);
                if (managed && ids.contains(managed->objectID()))
                    return true;
            }
        }
        if (m_arguments.isEmpty())
            return false;
        const Platform::ObjectID id = m_arguments.at(0).objectIDValue();
        for (Platform::Object *object : inserted) {
            const auto *managed = dynamic_cast<const Platform::ManagedObject *>(object);
            if (managed && managed->objectID() == id)
                return true;
        }
        return false;
    }
    case VKTComputationQueryOperationNumber:
    case VKTComputationQueryOperationName:
    case VKTComputationQueryOperationTextContent:
    case VKTComputationQueryOperationRendererType:
    case VKTComputationQueryOperationCreationDate:
    case VKTComputationQueryOperationModificationDate:
    case VKTComputationQueryOperationHasQueryTerm:
    case VKTComputationQueryOperationHasComment:
    case VKTComputationQueryOperationHasColor:
    case VKTComputationQueryOperationDocumentContains:
    case VKTComputationQueryOperationCreatingUser:
    case VKTComputationQueryOperationModifyingUser:
    case VKTComputationQueryOperationLinkSource:
    case VKTComputationQueryOperationLinkTarget:
    case VKTComputationQueryOperationRelation:
        return holdsEntity(m_resultType);
    case VKTComputationQueryOperationComment:
        return holdsEntity(m_resultType) || anySet([this](const Platform::ObjectSet &objects) {
                   return containsCommentToEntityWithResultType(m_resultType, objects);
               });
    case VKTComputationQueryOperationMemberOfGroup:
        // The groups of the result's kind (built as is: a kind without groups simply finds none).
        return holdsEntity({ VKTEntityTypeGroup, m_resultType.entityType, 0, 0 })
            || holdsQueryTerm();
    case VKTComputationQueryOperationGroupContains:
        return holdsEntity(m_resultType) || holdsQueryTerm();
    case VKTComputationQueryOperationMemberOfDocument:
    case VKTComputationQueryOperationQuotationCooccurrence:
    case VKTComputationQueryOperationQuotationEncloses:
    case VKTComputationQueryOperationQuotationIsEnclosedBy:
    case VKTComputationQueryOperationQuotationOverlapAtStart:
    case VKTComputationQueryOperationQuotationOverlapAtEnd:
    case VKTComputationQueryOperationQuotationFollows:
    case VKTComputationQueryOperationQuotationPrecedes:
        return holdsEntity(invalidationEntityType(VKTEntityTypeQuotation));
    case VKTComputationQueryOperationHasLinkToTag:
        switch (m_resultType.entityType) {
        case VKTEntityTypeQuotation:
            if (holdsEntity(invalidationLinkType(VKTLinkTypeTagQuotation)))
                return true;
            break;
        case VKTEntityTypeMemo:
            if (holdsEntity(invalidationLinkType(VKTLinkTypeMemoTag)))
                return true;
            break;
        case VKTEntityTypeTag:
            if (holdsEntity(invalidationLinkType(VKTLinkTypeTagTag)))
                return true;
            break;
        default:
            break;
        }
        return holdsQueryTerm();
    case VKTComputationQueryOperationHasLinkToQuotation:
        switch (m_resultType.entityType) {
        case VKTEntityTypeTag:
            return holdsEntity(invalidationLinkType(VKTLinkTypeTagQuotation)) || holdsQueryTerm();
        case VKTEntityTypeMemo:
            return holdsEntity(invalidationLinkType(VKTLinkTypeMemoQuotation));
        case VKTEntityTypeQuotation:
            return holdsEntity(invalidationLinkType(VKTLinkTypeQuotationQuotation));
        default:
            return false;
        }
    case VKTComputationQueryOperationHasLinkToMemo:
        switch (m_resultType.entityType) {
        case VKTEntityTypeQuotation:
            return holdsEntity(invalidationLinkType(VKTLinkTypeMemoQuotation));
        case VKTEntityTypeMemo:
            return holdsEntity(invalidationLinkType(VKTLinkTypeMemoMemo));
        case VKTEntityTypeTag:
            return holdsEntity(invalidationLinkType(VKTLinkTypeMemoTag)) || holdsQueryTerm();
        default:
            return false;
        }
    case VKTComputationQueryOperationSetComplement:
    case VKTComputationQueryOperationAll:
        // Updates never count: membership in all entities of a type changes only by insertion
        // and deletion.
        return insertedOrDeletedHoldEntity(m_resultType);
    case VKTComputationQueryOperationAllDescendantsOfTag:
    case VKTComputationQueryOperationAllAncestorsOfTag:
    case VKTComputationQueryOperationSiblingsOfTag:
        return holdsEntity(invalidationLinkType(VKTLinkTypeTagTag))
            || holdsEntity({ VKTEntityTypeRelation, 0, 0, VKTRelationTypeTagTag });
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
