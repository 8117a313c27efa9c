/*
 * Describes a smart entity's query and builds it as a term tree on demand. A query carries either
 * a ready term or an operation over a list of IDs; termInContext returns the first or assembles
 * the second, and newStoredTerm writes the outcome into a new stored term. The operands are
 * resolved only while building, so the tree belongs to the context it was built for.
 */
#include "EditingActions/VKTSmartEntityQuery.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Query/VKTQueryTerm+VKTEphemeral.h"

namespace {

VKTEphemeralQueryTermPointer smartQueryNode(const VKTResultType &type, quint64 operation,
                                            const QDateTime &date)
{
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    term->setResultType(type);
    term->setOperation(operation);
    term->setDate(date);
    return term;
}

// Null for a null ID, an object not found, one marked deleted, or one that is not an entity.
VKTEntity *liveEntity(const Platform::ObjectID &id, Platform::ManagedObjectContext &context)
{
    Platform::ManagedObject *object = id.isNull() ? nullptr : context.existingObjectWithID(id);
    if (!object || object->isDeleted())
        return nullptr;
    return dynamic_cast<VKTEntity *>(object);
}

} // namespace

VKTSmartEntityQuery VKTSmartEntityQuery::combination(quint64 operation, Operands operands,
                                                     QList<Platform::ObjectID> ids,
                                                     quint64 itemEntityType, QDateTime date)
{
    VKTSmartEntityQuery query;
    query.operation = operation;
    query.operands = operands;
    query.ids = std::move(ids);
    query.itemEntityType = itemEntityType;
    query.date = std::move(date);
    return query;
}

VKTEphemeralQueryTermPointer
VKTSmartEntityQuery::termInContext(Platform::ManagedObjectContext &context) const
{
    // Tests whether an operation was set, not its value: an operation of 0 would still build a
    // tree.
    if (!operation)
        return given;
    using namespace VKTEphemeralResultTypes;
    const bool groups = operands == Operands::Groups;
    const VKTResultType rootType
        = groups ? entitiesOf(VKTEntityType(itemEntityType)) : entitiesOf(VKTEntityTypeQuotation);
    VKTEphemeralQueryTermPointer root = smartQueryNode(rootType, *operation, date);
    VKTEphemeralQueryTerms leaves;
    // Each ID becomes one leaf wrapping one identity term. For groups G1 and G2 the root stands
    // over MemberOfGroup(Identity G1) and MemberOfGroup(Identity G2); tags use HasLinkToTag in the
    // same way.
    for (const Platform::ObjectID &id : ids) {
        VKTEphemeralQueryTermPointer identity;
        VKTEphemeralQueryTermPointer leaf;
        if (groups) {
            identity = smartQueryNode(groupsOf(VKTEntityType(itemEntityType)),
                                      VKTComputationQueryOperationIdentity, date);
            // An ID that no longer leads to a group sets a null entity; the leaf stays, so there
            // are as many leaves as IDs.
            identity->setEntity(dynamic_cast<VKTEntityGroup *>(liveEntity(id, context)));
            leaf = smartQueryNode(rootType, VKTComputationQueryOperationMemberOfGroup, date);
        } else {
            identity = smartQueryNode(entitiesOf(VKTEntityTypeTag),
                                      VKTComputationQueryOperationIdentity, date);
            identity->setEntity(dynamic_cast<VKTTag *>(liveEntity(id, context)));
            leaf = smartQueryNode(rootType, VKTComputationQueryOperationHasLinkToTag, date);
        }
        leaf->setSubTerms({ identity });
        leaves.append(leaf);
    }
    root->setSubTerms(leaves);
    return root;
}

VKTQueryTerm *VKTSmartEntityQuery::newStoredTerm(Platform::ManagedObjectContext &context,
                                                 Platform::Error *error) const
{
    VKTQueryTerm *stored = VKTQueryTerm::emptyTermInManagedObjectContext(&context);
    const VKTEphemeralQueryTermPointer term = termInContext(context);
    // A null term skips the copy, and the empty stored term is returned as it is. When the copy
    // fails, the new object is deleted again so that no partly filled term stays in the context.
    if (term && !VKTQueryTermEphemeral::updateWithEphemeralQueryTerm(stored, *term, error)) {
        context.deleteObject(stored);
        return nullptr;
    }
    return stored;
}
