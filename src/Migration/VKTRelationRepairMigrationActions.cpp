/*
 * Repairs the relations and links of a project store by changing managed objects in the project
 * context that the action context supplies. The two larger relation repairs drive their own
 * progress task, while the legacy identifier and link steps hand a lambda to VKTRepairStep::walk,
 * which takes care of progress, cancelling and the undo name. Making the default relations is left
 * to VKTRelation. The "supports" UUID ties together the lookup, the relation created here and the
 * table of formal flags, so these have to agree with each other.
 */
#include "Migration/VKTRelationRepairMigrationActions.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSDate+VKTAdditions.h"
#include "Migration/VKTRepairStepSupport.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// The code-code and the quotation-quotation "supports" relation both carry this UUID, so it
// identifies a relation only together with relationType.
const QUuid &supportsRelationUUID()
{
    static const QUuid uuid(u"BD8B7539-3D5E-4858-A047-56712B397F38"_s);
    return uuid;
}

// The "supports" relation of \a relationType, or null.
Platform::ManagedObject *supportsRelation(Platform::ManagedObjectContext &context,
                                          quint64 relationType)
{
    // Matches on the 16 bytes of toRfc4122(), the same form in which uuidData is written below; a
    // textual UUID would not compare equal to them. Both conditions have to hold, so a relation
    // that was given another UUID is no longer found.
    return Platform::ObjectStoreConvenience::findFirst(
        context, VKTRelation::entityName(),
        Platform::Predicate::andPredicate(
            { Platform::Predicate::equal(u"uuidData"_s, supportsRelationUUID().toRfc4122()),
              Platform::Predicate::equal(u"relationType"_s, QVariant::fromValue(relationType)) }));
}

// symmetric, transitive by relation UUID; any other UUID: neither.
std::pair<bool, bool> formalFlagsForRelation(const QUuid &uuid)
{
    // Filled once, on the first call, and constant after that. No entry sets both flags and
    // neither does the fallback, so a relation repaired from this table no longer meets the
    // condition that selected it.
    static const QHash<QUuid, std::pair<bool, bool>> flags = [] {
        QHash<QUuid, std::pair<bool, bool>> table;
        for (const char *symmetric :
             { "F3F21804-E4C7-49B4-A388-A5D1717AC91D", "90F7C728-6FC5-421F-A471-A6A8820FFFFC",
               "C3A770B0-18E8-43C2-ABBE-C30FCACA976B" })
            table.insert(QUuid(QString::fromLatin1(symmetric)), { true, false });
        for (const char *transitive :
             { "B80963F8-DB80-461F-90B0-22724F908EA6", "E41DDE00-9CC5-4695-81FA-338286917B78",
               "EA6DAECD-298C-4786-B098-EE3F730DE48F", "E9AC2A72-0ECA-42F3-891D-C2C80699E38A",
               "03361EC9-F8F1-49AB-B5E9-21F35EF6BAF7", "91BFB206-3868-4B22-9C5E-900441333239",
               "44181F64-79F8-45EC-8FD8-CD7428589CEB", "3EE1C7A3-99BF-44A7-AABF-1A722F4C381A",
               "BD8B7539-3D5E-4858-A047-56712B397F38" })
            table.insert(QUuid(QString::fromLatin1(transitive)), { false, true });
        return table;
    }();
    return flags.value(uuid, { false, false });
}

} // namespace

QString VKTEnsureDefaultRelationsMigrationAction::className() const
{
    return u"VKTEnsureDefaultRelationsMigrationAction"_s;
}

// The error decides before the returned flag does: false without an error means that no relation
// was made, and gives Unchanged rather than a failure.
VKTActionResultPtr
VKTEnsureDefaultRelationsMigrationAction::performWithContext(VKTActionContext &context)
{
    // The relations are made for the project object; a store without one is damaged.
    if (!VKTRepairStep::projectObject(*context.projectContext()))
        return VKTRepairStep::missingProjectFailure();
    Platform::Error error;
    const bool created = VKTRelation::createDefaultRelationsForManagedObjectContext(
        context.projectContext().get(), &error);
    if (!error.isNull())
        return VKTActionResult::failureWithError(error);
    return created ? VKTActionResult::success() : VKTActionResult::unchanged();
}

QString VKTRelationRepairMigrationAction::className() const
{
    return u"VKTRelationRepairMigrationAction"_s;
}

// Works in two halves of one progress unit each: first the code-code relation (type 1) gives up
// its quotation links and is either given another UUID or deleted, then the links are attached to
// the type 2 relation. Either outcome of the first half takes the relation out of reach of the
// lookup that starts this method, so it is not repaired twice.
VKTActionResultPtr VKTRelationRepairMigrationAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &project = *context.projectContext();
    Platform::ManagedObject *tagTag = supportsRelation(project, 1);
    if (!tagTag)
        return VKTActionResult::unchanged();
    // The quotation relation may have to be made for the project object: without one the store
    // is damaged, and nothing is changed.
    Platform::ManagedObject *owner = VKTRepairStep::projectObject(project);
    if (!owner)
        return VKTRepairStep::missingProjectFailure();
    // Opened only after the early returns, so a project that needs no repair starts no task. The
    // failure returns further down need no end(), because the destructor ends the task.
    VKTRepairStep::Task task(2);
    // Kept in a local list because the links are needed again at the end, when the relation they
    // came from has been emptied and possibly deleted.
    const QList<Platform::ManagedObject *> quotationLinks
        = tagTag->toMany(u"quotationQuotationLinks"_s);
    // The quotation-quotation links leave the code-code relation before it may be deleted, so
    // that no delete rule between a relation and its links can take them along.
    if (!quotationLinks.isEmpty())
        tagTag->removeFromToMany(u"quotationQuotationLinks"_s, quotationLinks);
    // Code-code links still need their relation, so it survives when it has any. With 3 code-code
    // and 5 quotation links it keeps the 3 under the new UUID; with only the 5 quotation links it
    // is empty by now and is deleted.
    if (tagTag->toManyCount(u"tagTagLinks"_s) > 0)
        tagTag->setValue(u"uuidData"_s,
                         QUuid(u"D9B6A038-B889-4C2C-A24F-A5A38219163D"_s).toRfc4122());
    else
        project.deleteObject(tagTag);
    task.advance();

    Platform::Error error;
    Platform::ManagedObject *quotationQuotation = supportsRelation(project, 2);
    // A type 2 relation that already exists is used as it stands: its attributes are left alone
    // and it only receives the links. The values below are for a new one.
    if (!quotationQuotation) {
        // Looked up before the relation is created, so a missing super user does not leave a
        // relation without its users in the context.
        VKTUser *superUser = VKTUser::superUserForManagedObjectContext(&project, &error);
        if (!superUser)
            return VKTActionResult::failureWithError(error);
        quotationQuotation = Platform::ObjectStoreConvenience::createInContext(
            project, VKTRelation::entityName(), &error);
        if (!quotationQuotation)
            return VKTActionResult::failureWithError(error);
        quotationQuotation->setToOne(u"project"_s, owner);
        for (const QString &key : { u"owner"_s, u"creatingUser"_s, u"modifyingUser"_s })
            quotationQuotation->setToOne(key, superUser);
        quotationQuotation->setValue(u"creationDate"_s, VKTAdditions::vkt_nilDate());
        quotationQuotation->setValue(u"modificationDate"_s, VKTAdditions::vkt_nilDate());
        // Together with type 2 on the next line this is the pair that supportsRelation(project, 2)
        // searches for, so later lookups find the new relation.
        quotationQuotation->setValue(u"uuidData"_s, supportsRelationUUID().toRfc4122());
        quotationQuotation->setValue(u"relationType"_s, 2);
        quotationQuotation->setValue(u"name"_s, u"supports"_s);
        quotationQuotation->setValue(u"shortName"_s, u"supp"_s);
        quotationQuotation->setValue(u"symbolicName"_s, u"*>"_s);
        // The same flags that formalFlagsForRelation() gives for this UUID: not symmetric, but
        // transitive.
        quotationQuotation->setValue(u"symmetric"_s, false);
        quotationQuotation->setValue(u"transitive"_s, true);
        quotationQuotation->setValue(u"layoutDirection"_s, 4);
        quotationQuotation->setValue(u"lineWidth"_s, 1);
        quotationQuotation->setValue(u"lineStyle"_s, 0);
        quotationQuotation->setValue(u"legacyID"_s, u"SUPP"_s);
        quotationQuotation->setToOne(u"color"_s, VKTColor::colorForPreset(0, &project));
    }
    if (!quotationLinks.isEmpty())
        quotationQuotation->addToMany(u"quotationQuotationLinks"_s, quotationLinks);
    task.advance();
    task.end();
    context.setUndoActionName(VKTRepairStep::migrateProjectUndoName());
    return VKTActionResult::success();
}

QString VKTRelationFormalRepairMigrationAction::className() const
{
    return u"VKTRelationFormalRepairMigrationAction"_s;
}

// Touches only relations with both flags set; one with a single flag or none keeps its values even
// where the table says otherwise. The loop does not ask for a cancel, and the undo name is set
// even when no relation was changed.
VKTActionResultPtr
VKTRelationFormalRepairMigrationAction::performWithContext(VKTActionContext &context)
{
    const QList<Platform::ManagedObject *> relations
        = VKTRepairStep::fetchAll(*context.projectContext(), VKTRelation::entityName());
    VKTRepairStep::Task task(relations.size());
    for (Platform::ManagedObject *relation : relations) {
        if (relation->boolValue(u"symmetric"_s) && relation->boolValue(u"transitive"_s)) {
            // A relation with the "supports" UUID goes from true/true to false/true, and one whose
            // UUID is not in the table goes to false/false.
            const auto [symmetric, transitive] = formalFlagsForRelation(
                VKTModelObject::UUIDFromData(relation->dataValue(u"uuidData"_s)));
            relation->setValue(u"symmetric"_s, symmetric);
            relation->setValue(u"transitive"_s, transitive);
        }
        task.advance();
    }
    task.end();
    context.setUndoActionName(VKTRepairStep::migrateProjectUndoName());
    return VKTActionResult::success();
}

QString VKTRemoveUnnecessaryRelationLegacyIDsMigrationAction::className() const
{
    return u"VKTRemoveUnnecessaryRelationLegacyIDsMigrationAction"_s;
}

VKTActionResultPtr
VKTRemoveUnnecessaryRelationLegacyIDsMigrationAction::performWithContext(VKTActionContext &context)
{
    const QList<Platform::ManagedObject *> relations
        = VKTRepairStep::fetchAll(*context.projectContext(), VKTRelation::entityName());
    // The two flags after the lambda leave the task unnamed but name the undo, which happens even
    // when no identifier was cleared.
    return VKTRepairStep::walk(
        context, relations,
        [&](Platform::ManagedObject &object) {
            Platform::ManagedObject *relation = &object;
            bool changed = false;
            const QString legacyID = relation->stringValue(u"legacyID"_s);
            // QUuid::fromString() gives a null UUID for text that is not a UUID. "SUPP", as set on
            // the relation made above, is therefore kept, while
            // "BD8B7539-3D5E-4858-A047-56712B397F38" would be cleared.
            if (!legacyID.isEmpty() && !QUuid::fromString(legacyID).isNull()) {
                relation->setValue(u"legacyID"_s, QVariant());
                changed = true;
            }
            return changed;
        },
        false, true);
}

QString VKTDeleteInvalidLinksAction::className() const
{
    return u"VKTDeleteInvalidLinksAction"_s;
}

VKTActionResultPtr VKTDeleteInvalidLinksAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &project = *context.projectContext();
    QList<Platform::ManagedObject *> links;
    // The three kinds are gathered before the walk, so that one task counts them together and
    // deletions do not alter the list being walked.
    for (const QString &entity :
         { u"TagTagLink"_s, u"QuotationQuotationLink"_s, u"MemoMemoLink"_s })
        links += VKTRepairStep::fetchAll(project, entity);
    return VKTRepairStep::walk(
        context, links,
        [&](Platform::ManagedObject &object) {
            Platform::ManagedObject *link = &object;
            bool changed = false;
            Platform::ManagedObject *source = link->toOne(u"source"_s);
            // The test for a source matters: a link with neither end would otherwise compare null
            // with null and be deleted as a self-link.
            if (source && source == link->toOne(u"target"_s)) {
                project.deleteObject(link);
                changed = true;
            }
            return changed;
        },
        true, true);
}
