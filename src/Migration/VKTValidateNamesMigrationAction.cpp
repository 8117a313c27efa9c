#include "Migration/VKTValidateNamesMigrationAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;

namespace {

VKTProgressMonitor *validateNamesMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

bool validateNamesCancelled(VKTProgressMonitor *monitor)
{
    return monitor && monitor->isCancelled();
}

struct ValidateNamesStage
{
    VKTResultType type;
    bool byNumber = false;
};

QList<VKTEntity *> validateNamesFetch(Platform::ManagedObjectContext *context,
                                      const ValidateNamesStage &stage, Platform::Error *error)
{
    Platform::FetchRequest request;
    if (!VKTEntity::fetchRequestWithResultType(stage.type, &request))
        return {};
    if (stage.byNumber)
        request.sortDescriptors.append(Platform::SortDescriptor(u"number"_s));
    request.sortDescriptors.append(Platform::SortDescriptor(u"creationDate"_s));
    QList<VKTEntity *> entities;
    const auto objects = context->fetch(request, error);
    if (!objects)
        return {};
    for (Platform::ManagedObject *object : *objects) {
        if (auto *entity = dynamic_cast<VKTEntity *>(object))
            entities.append(entity);
    }
    return entities;
}

// Two missing values count as equal; texts compare exactly.
bool validateNamesSame(const QString &a, const QString &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

QString VKTValidateNamesMigrationAction::className() const
{
    return u"VKTValidateNamesMigrationAction"_s;
}

VKTActionResultPtr VKTValidateNamesMigrationAction::performWithContext(VKTActionContext &context)
{
    VKTProgressMonitor *monitor = validateNamesMonitor();
    if (monitor) {
        monitor->beginTask(16);
        monitor->setTaskName(
            VKTLocalization::VKTLocalizedString("Migrating project…", u"Migrating project…"_s));
    }
    const auto end = [&](const VKTActionResultPtr &result) {
        if (monitor)
            monitor->endTask();
        return result;
    };
    Platform::ManagedObjectContext *project = context.projectContext().get();
    QList<ValidateNamesStage> stages = {
        { VKTResultTypeWithEntityType(VKTEntityTypeDocument), true },
        { VKTResultTypeWithEntityType(VKTEntityTypeQuotation), true },
        { VKTResultTypeWithEntityType(VKTEntityTypeTag) },
        { VKTResultTypeWithEntityType(VKTEntityTypeMemo) },
        { VKTResultTypeWithEntityType(VKTEntityTypeNetwork) },
    };
    for (const VKTEntityType item :
         { VKTEntityTypeDocument, VKTEntityTypeTag, VKTEntityTypeMemo, VKTEntityTypeNetwork })
        stages.append({ VKTResultTypeWithItemEntityType(item) });
    const qsizetype relationStagesFrom = stages.size();
    for (const VKTRelationType relation : { 1, 2, 3, 5, 6, 7 })
        stages.append({ VKTResultTypeWithRelationType(relation) });

    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (qsizetype i = 0; i < stages.size(); ++i) {
        Platform::Error error;
        const QList<VKTEntity *> entities = validateNamesFetch(project, stages.at(i), &error);
        if (!error.isNull())
            return end(VKTActionResult::failureWithError(error));
        QList<std::function<VKTActionResultPtr()>> operations
            = { [&] { return makeEntityNamesValid(entities); } };
        if (i >= relationStagesFrom) {
            operations.append([&] { return makeEntitySymbolicNamesValid(entities); });
            operations.append([&] { return makeEntityShortNamesValid(entities); });
        }
        for (const auto &operation : operations) {
            result = result->resultByCombiningWithResult(*operation());
            if (result->hasNotCompleted())
                return end(result);
        }
        if (validateNamesCancelled(monitor))
            return end(VKTActionResult::cancelled());
        if (monitor)
            monitor->updateTask(1);
    }
    return end(result);
}

VKTActionResultPtr
VKTValidateNamesMigrationAction::makeEntityNamesValid(const QList<VKTEntity *> &entities)
{
    if (entities.isEmpty())
        return VKTActionResult::unchanged();
    VKTProgressMonitor *monitor = validateNamesMonitor();
    if (monitor)
        monitor->beginTask(quint64(entities.size()));
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (VKTEntity *entity : entities) {
        const VKTEntityNameRule rule(entity);
        const QString stored = entity->name();
        const QString cleaned = rule.cleanNameForName(stored);
        QString name;
        if (cleaned.isEmpty() && !rule.allowsNilOrEmptyName()) {
            name = rule.uniqueNameWithBaseName(rule.baseName());
        } else {
            name = stored;
            Platform::Error error;
            if (!rule.validateName(name, true, &error)) {
                if (monitor)
                    monitor->endTask();
                return VKTActionResult::failureWithError(error);
            }
        }
        if (!validateNamesSame(name, stored)) {
            entity->setName(name);
            result = VKTActionResult::success();
        }
        if (validateNamesCancelled(monitor)) {
            monitor->endTask();
            return VKTActionResult::cancelled();
        }
        if (monitor)
            monitor->updateTask(1);
    }
    if (monitor)
        monitor->endTask();
    return result;
}

VKTActionResultPtr
VKTValidateNamesMigrationAction::makeEntitySymbolicNamesValid(const QList<VKTEntity *> &relations)
{
    return makeRelationFieldValid(relations, u"symbolicName"_s);
}

VKTActionResultPtr
VKTValidateNamesMigrationAction::makeEntityShortNamesValid(const QList<VKTEntity *> &relations)
{
    return makeRelationFieldValid(relations, u"shortName"_s);
}

VKTActionResultPtr
VKTValidateNamesMigrationAction::makeRelationFieldValid(const QList<VKTEntity *> &relations,
                                                        const QString &key)
{
    if (relations.isEmpty())
        return VKTActionResult::unchanged();
    VKTProgressMonitor *monitor = validateNamesMonitor();
    if (monitor)
        monitor->beginTask(quint64(relations.size()));
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (VKTEntity *entity : relations) {
        auto *relation = dynamic_cast<VKTRelation *>(entity);
        if (relation) {
            Platform::ManagedObjectContext *context = relation->managedObjectContext();
            const VKTEntityNameRule rule(
                VKTResultTypeWithRelationType(relation->relationType().toULongLong()), false, true,
                context, VKTModel::libraryManagedObjectContext(context).get());
            const QString stored
                = key == u"symbolicName"_s ? relation->symbolicName() : relation->shortName();
            QString value = stored;
            Platform::Error error;
            if (!rule.validateName(value, true, &error)) {
                if (monitor)
                    monitor->endTask();
                return VKTActionResult::failureWithError(error);
            }
            if (!validateNamesSame(value, stored)) {
                if (key == u"symbolicName"_s)
                    relation->setSymbolicName(value);
                else
                    relation->setShortName(value);
                result = VKTActionResult::success();
            }
        }
        if (validateNamesCancelled(monitor)) {
            monitor->endTask();
            return VKTActionResult::cancelled();
        }
        if (monitor)
            monitor->updateTask(1);
    }
    if (monitor)
        monitor->endTask();
    return result;
}
