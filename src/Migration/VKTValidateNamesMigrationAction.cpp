#include "Migration/VKTValidateNamesMigrationAction.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "Migration/VKTRepairStepSupport.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/Validation/VKTEntityNameMap.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;

QString VKTValidateNamesMigrationAction::className() const
{
    return u"VKTValidateNamesMigrationAction"_s;
}

VKTActionResultPtr VKTValidateNamesMigrationAction::performWithContext(VKTActionContext &context)
{
    // Only an entity given its kind's base name made free depends on those before it: every
    // other value is its own name cleaned, and a kind's refusal holds for its whole stage.
    return VKTRepairStep::performNameStages(
        context, [this](const QList<VKTEntity *> &e) { return makeEntityNamesValid(e); },
        [this](const QList<VKTEntity *> &e) { return makeEntitySymbolicNamesValid(e); },
        [this](const QList<VKTEntity *> &e) { return makeEntityShortNamesValid(e); },
        [](VKTEntity &entity) { return takesFreeBaseName(entity); });
}

bool VKTValidateNamesMigrationAction::takesFreeBaseName(VKTEntity &entity)
{
    if (VKTEntityNameRule::allowsNilForEntityType(VKTResultTypeFromEntity(&entity).entityType,
                                                  false))
        return false;
    return VKTEntityNameRule::vkt_cleanedStringAccordingToEntityNameRule(entity.name()).isEmpty();
}

VKTActionResultPtr
VKTValidateNamesMigrationAction::makeEntityNamesValid(const QList<VKTEntity *> &entities)
{
    if (entities.isEmpty())
        return VKTActionResult::unchanged();
    VKTRepairStep::Task task(entities.size(), false);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    // From the first base name handed out on, every name the kind bears counts as taken: the
    // unsaved ones (an import's are all unsaved) and those given during this walk.
    bool notingNames = false;
    for (VKTEntity *entity : entities) {
        const VKTEntityNameRule rule(entity);
        const QString stored = entity->name();
        const QString cleaned = rule.cleanNameForName(stored);
        QString name;
        if (cleaned.isEmpty() && !rule.allowsNilOrEmptyName()) {
            if (!notingNames) {
                notingNames = true;
                for (VKTEntity *other : entities)
                    VKTEntityNameMap::noteNameOfEntity(*other);
            }
            name = rule.uniqueNameWithBaseName(rule.baseName());
        } else {
            name = stored;
            Platform::Error error;
            if (!rule.validateName(name, true, &error))
                return VKTActionResult::failureWithError(error);
        }
        if (!VKTRepairStep::sameString(name, stored)) {
            entity->setName(name);
            if (notingNames)
                VKTEntityNameMap::noteNameOfEntity(*entity);
            result = VKTActionResult::success();
        }
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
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
    VKTRepairStep::Task task(relations.size(), false);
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
            if (!rule.validateName(value, true, &error))
                return VKTActionResult::failureWithError(error);
            if (!VKTRepairStep::sameString(value, stored)) {
                if (key == u"symbolicName"_s)
                    relation->setSymbolicName(value);
                else
                    relation->setShortName(value);
                result = VKTActionResult::success();
            }
        }
        if (task.cancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    return result;
}
