/*
 * Repairs stored attribute values of a project in place, in four independent actions that work on
 * the project context of the action they are given. The date and relation name repairs fetch
 * objects and pass them to VKTRepairStep::walk with a function that fixes one object and tells
 * whether it changed. The UUID repair makes its own pass over the entities of the model, and the
 * proxy repair compares two records that refer to each other, one in the project and one in the
 * library. Values that are already right are not written, so an Unchanged result means that
 * nothing was stored.
 */
#include "Migration/VKTAttributeRepairMigrationActions.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSDate+VKTAdditions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Migration/MigrationLogging.h"
#include "Migration/VKTRepairStepSupport.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectModel.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/Predicate.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The entities of the date repair, each a stage: an entity name and, for groups and relations,
// the item or relation type.
struct DateRepairStage
{
    // Both type fields stay at their defaults for a plain entity; an empty typeKey is what marks a
    // stage as having no type filter.
    QString entity;
    QString typeKey;
    quint64 type = 0;
};

// Builds the list in the order the repair runs: ten plain entities, four group types, six link
// entities, six relation types and the two synchro entities, 28 in all.
QList<DateRepairStage> dateRepairStages()
{
    QList<DateRepairStage> stages;
    for (const char *name : { "Project", "User", "Comment", "Medium", "Document", "Layer",
                              "Quotation", "Tag", "Memo", "Network" })
        stages.append({ QString::fromLatin1(name) });
    for (const quint64 item : { 3, 8, 7, 12 })
        stages.append({ u"EntityGroup"_s, u"itemEntityType"_s, item });
    for (const char *name : { "MemoMemoLink", "MemoQuotationLink", "MemoTagLink",
                              "QuotationQuotationLink", "TagQuotationLink", "TagTagLink" })
        stages.append({ QString::fromLatin1(name) });
    for (const quint64 relation : { 1, 2, 3, 5, 6, 7 })
        stages.append({ u"Relation"_s, u"relationType"_s, relation });
    stages.append({ u"SynchroList"_s });
    stages.append({ u"SynchroListEntry"_s });
    return stages;
}

// The code is used twice, as the error's code and as the number put into the text: code 132 with a
// format ending in "(Error code: %1)" gives "(Error code: 132)". The format, translated or not,
// therefore needs a %1.
Platform::Error attributeRepairError(qint64 code, const char *key, const QString &format)
{
    return Platform::Error::make(VKTErrorDomain, code,
                                 VKTLocalization::VKTLocalizedString(key, format).arg(code));
}

// Used for log lines only; stored values are written as the 16 raw bytes of toRfc4122.
QString uuidText(const QUuid &uuid)
{
    return uuid.isNull() ? u"(null)"_s : uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QString VKTRepairDefaultDatesMigrationAction::className() const
{
    return u"VKTRepairDefaultDatesMigrationAction"_s;
}

VKTActionResultPtr
VKTRepairDefaultDatesMigrationAction::performWithContext(VKTActionContext &context)
{
    VKTRepairStep::Task task(30);
    Platform::ManagedObjectContext &project = *context.projectContext();
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const DateRepairStage &stage : dateRepairStages()) {
        // EntityGroup and Relation come up in several stages, and the type filter keeps these from
        // fetching the same objects again. Other stages pass a default predicate.
        const Platform::Predicate predicate = stage.typeKey.isEmpty()
            ? Platform::Predicate()
            : Platform::Predicate::equal(stage.typeKey, QVariant::fromValue(stage.type));
        Platform::Error error;
        const QList<Platform::ManagedObject *> objects
            = VKTRepairStep::fetchAll(project, stage.entity, predicate, {}, &error);
        // The error is looked at before the list, so a failed fetch is not taken for an entity
        // without objects.
        if (!error.isNull())
            return VKTActionResult::failureWithError(error);
        result = result->resultByCombiningWithResult(*repairDatesForEntities(objects));
        if (result->hasNotCompleted())
            return result;
        // Asked once per stage, after its objects are done. Dates repaired up to then stay changed
        // in the context.
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    return result;
}

// Also callable on its own with any list of objects that have the two date attributes. It neither
// fetches nor saves.
VKTActionResultPtr VKTRepairDefaultDatesMigrationAction::repairDatesForEntities(
    const QList<Platform::ManagedObject *> &objects)
{
    if (objects.isEmpty())
        return VKTActionResult::unchanged();
    const QDateTime epoch = VKTAdditions::vkt_validDate();
    const QDateTime nilDate = VKTAdditions::vkt_nilDate();
    const QDateTime corrupted = VKTAdditions::vkt_corruptedNilDate();
    return VKTRepairStep::walk(
        objects,
        [&](Platform::ManagedObject &item) {
            Platform::ManagedObject *object = &item;
            bool changed = false;
            for (const QString &key : { u"creationDate"_s, u"modificationDate"_s }) {
                const QVariant stored = object->value(key);
                // A date without a value stays without one; it is not turned into the placeholder.
                if (stored.isNull())
                    continue;
                const QDateTime date = stored.toDateTime();
                // Only what differs is stored: the corrupted placeholder is the no-date instant.
                if ((date == epoch || date == corrupted) && date != nilDate) {
                    object->setValue(key, nilDate);
                    changed = true;
                }
            }
            return changed;
        },
        false);
}

QString VKTFixInvalidUUIDsAction::className() const
{
    return u"VKTFixInvalidUUIDsAction"_s;
}

VKTActionResultPtr VKTFixInvalidUUIDsAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &project = *context.projectContext();
    const QList<const Platform::EntityDescription *> entities = project.model().entities();
    VKTRepairStep::Task task(entities.size());
    VKTActionResultPtr result = VKTActionResult::unchanged();
    // Shared by all entities, so a UUID used by objects of two different kinds is found as a
    // duplicate too.
    QSet<QUuid> seen;
    for (const Platform::EntityDescription *entity : entities) {
        // Entities without the attribute are skipped but still advance the task, which has one
        // unit per entity.
        if (entity->hasAttribute(u"uuidData"_s)) {
            Platform::Error error;
            const auto fetched = project.fetch(Platform::FetchRequest(entity->name()), &error);
            if (!fetched)
                return VKTActionResult::failureWithError(error);
            for (Platform::ManagedObject *object : *fetched) {
                const QByteArray data = object->dataValue(u"uuidData"_s);
                // Data of any other length than 16 bytes, including none, becomes the null UUID
                // and so takes the same path as an all-zero one.
                QUuid uuid = data.size() == 16 ? QUuid::fromRfc4122(data) : QUuid();
                // The first holder keeps its UUID. If A and B both hold U, A passes and puts U
                // into the set, then B gets a new one.
                if (uuid.isNull() || seen.contains(uuid)) {
                    uuid = QUuid::createUuid();
                    object->setValue(u"uuidData"_s, uuid.toRfc4122());
                    result = VKTActionResult::success();
                }
                // Fresh UUIDs are recorded as well, so later objects are also compared with those
                // handed out in this run.
                seen.insert(uuid);
            }
        }
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    task.end();
    // Reached only when the whole pass is through; a failed fetch or a cancellation returns
    // without setting the name.
    context.setUndoActionName(VKTRepairStep::migrateProjectUndoName());
    return result;
}

VKTFixProjectProxyUUIDAction::VKTFixProjectProxyUUIDAction(const QUuid &projectProxyUUID)
    : m_projectProxyUUID(projectProxyUUID)
{
    TAVREL_PARAMETER_ASSERT(!projectProxyUUID.isNull());
}

QString VKTFixProjectProxyUUIDAction::className() const
{
    return u"VKTFixProjectProxyUUIDAction"_s;
}

// Mends the two directions of the link in turn: first the project's reference to its record, then
// the UUID the two sides hold for the project.
VKTActionResultPtr VKTFixProjectProxyUUIDAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    auto *project = dynamic_cast<VKTProject *>(
        Platform::ObjectStoreConvenience::findFirst(projectContext, VKTProject::entityName()));
    // The runner migrates the project of this record; a store without either is damaged and
    // fails the step rather than the program.
    if (!project)
        return VKTRepairStep::missingProjectFailure();
    VKTActionResultPtr result = VKTActionResult::unchanged();
    const QString name = project->stringValue(u"name"_s);
    // Corrected before the record is looked up, because projectProxyInLibraryContext is asked of
    // the project and is given no UUID.
    if (project->projectProxyUUID() != m_projectProxyUUID) {
        // Logged before the write, since the message reads the old reference from the project.
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Reset reference of project \"%1\" to proxy: %2 -> %3"_s.arg(
                   name, uuidText(project->projectProxyUUID()), uuidText(m_projectProxyUUID));
        project->setValue(u"projectProxyUUIDData"_s, m_projectProxyUUID.toRfc4122());
        result = VKTActionResult::success();
    }
    VKTProjectProxy *proxy = project->projectProxyInLibraryContext(context.libraryContext().get());
    // The corrected reference stays in the project context even when this failure is returned.
    if (!proxy)
        return VKTActionResult::failureWithError(attributeRepairError(
            132, "Missing project proxy. Project data seems to be corrupted. (Error code: %llu)",
            u"Missing project proxy. Project data seems to be corrupted. (Error code: %1)"_s));
    const QUuid projectUUID = VKTModelObject::UUIDFromData(project->dataValue(u"uuidData"_s));
    const QUuid recorded = proxy->projectUUID();
    // The attribute test comes first, so the hash is not read from a model that lacks it. Such a
    // record counts as having a password, and the project's UUID gives way.
    const bool withoutPassword = proxy->entity().hasAttribute(u"passwordHash"_s)
        && VKTProjectProxy::isEmptyPassword(proxy->dataValue(u"passwordHash"_s), projectUUID);
    // The UUIDs agree, so the result depends on the first half alone: Success if the reference was
    // reset, otherwise Unchanged.
    if (recorded == projectUUID)
        return result;
    // With P in the project and R in the record, a project without a password turns R into P in
    // the library; otherwise P becomes R in the project. One side is written, never both.
    if (withoutPassword) {
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Reset reference to proxy of project \"%1\": %2 -> %3"_s.arg(
                   name, uuidText(recorded), uuidText(projectUUID));
        proxy->setValue(u"projectUUIDData"_s, projectUUID.toRfc4122());
    } else {
        TAVREL_LOG(lcMigration, Warning).noquote()
            << u"Reset reference to proxy of project \"%1\": %2 -> %3"_s.arg(
                   name, uuidText(projectUUID), uuidText(recorded));
        project->setValue(u"uuidData"_s, recorded.toRfc4122());
    }
    return VKTActionResult::success();
}

QString VKTFixOptionalStringAttributesMigrationAction::className() const
{
    return u"VKTFixOptionalStringAttributesMigrationAction"_s;
}

VKTActionResultPtr
VKTFixOptionalStringAttributesMigrationAction::performWithContext(VKTActionContext &context)
{
    const QList<Platform::ManagedObject *> relations
        = VKTRepairStep::fetchAll(*context.projectContext(), VKTRelation::entityName());
    return VKTRepairStep::walk(
        context, relations,
        [&](Platform::ManagedObject &object) {
            Platform::ManagedObject *relation = &object;
            bool changed = false;
            for (const QString &key : { u"shortName"_s, u"symbolicName"_s }) {
                const QVariant stored = relation->value(key);
                // The null test matters because a null value also converts to an empty string;
                // without it a name that is already absent would be written again and reported as
                // a change.
                if (!stored.isNull() && stored.toString().isEmpty()) {
                    relation->setValue(key, QVariant());
                    changed = true;
                }
            }
            return changed;
        },
        false, true);
}
