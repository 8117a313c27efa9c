/*
 * Carries an editing action from its start to its finish: beginRun() finds the project and acting
 * user, performStep() runs inner actions and merges their results, the stamp and delete helpers
 * record who changed what and when, and objectsInContext() finds the outputs again in another
 * context. Lookups return null or no value on failure and fill the caller's error, if one is
 * given, with missingObjectError() where the store reported none.
 */
#include "EditingActions/VKTProjectActionSupport.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTDeletedEntity.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTEntityNameMap.h"
#include "ModelKit/Validation/VKTLinkMap.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Presentation/VKTEntity+VKTGrouping.h"

#include <algorithm>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Store = Platform::ObjectStoreConvenience;

namespace VKTProjectActionSupport {

Platform::Error missingObjectError()
{
    return Platform::Error(Platform::CocoaErrorDomain,
                           Platform::ManagedObjectReferentialIntegrityError);
}

Platform::Error errorOrMissingObject(const Platform::Error &error)
{
    return error.isNull() ? missingObjectError() : error;
}

QString localized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

VKTProgressMonitor *currentMonitor()
{
    return VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
}

VKTProject *projectInContext(Platform::ManagedObjectContext &context, Platform::Error *error)
{
    // Kept locally because the caller may pass no error, and because the choice below depends on
    // whether the fetch itself reported one.
    Platform::Error fetchError;
    auto *project = dynamic_cast<VKTProject *>(
        Store::findFirst(context, VKTProject::entityName(), {}, {}, &fetchError));
    if (!project && error)
        *error = fetchError.isNull() ? missingObjectError() : fetchError;
    return project;
}

VKTProject *projectOrProjectInContext(VKTProject *project, Platform::ManagedObjectContext &context,
                                      Platform::Error *error)
{
    // A given project is returned as it is, without a check that it belongs to the context; the
    // error is then left untouched.
    return project ? project : projectInContext(context, error);
}

Platform::ManagedObject *existingObject(const Platform::ObjectID &id,
                                        Platform::ManagedObjectContext &context,
                                        Platform::Error *error)
{
    if (id.isNull()) {
        if (error)
            *error = missingObjectError();
        return nullptr;
    }
    Platform::Error lookupError;
    Platform::ManagedObject *object = context.existingObjectWithID(id, &lookupError);
    // An object marked as deleted can still be found by its ID until the deletion is saved, so it
    // is treated as missing here.
    if (object && object->isDeleted())
        object = nullptr;
    if (!object && error)
        *error = lookupError.isNull() ? missingObjectError() : lookupError;
    return object;
}

ActingUser actingUser(VKTActionContext &context, VKTProject *project)
{
    const auto step = std::make_shared<VKTCheckOrCreateUserAction>(project);
    ActingUser acting;
    acting.result = context.performAction(step);
    // The user is read only from a completed step; otherwise it stays null and the result says
    // why.
    if (acting.result->hasCompleted())
        acting.user = step->user();
    return acting;
}

QList<std::pair<VKTResultType, QList<VKTEntity *>>>
entitiesByResultType(const QList<VKTEntity *> &entities)
{
    const QHash<QByteArray, QSet<VKTEntity *>> byType
        = VKTEntityGroupings::sortEntitiesByResultType(entities);
    QList<std::pair<VKTResultType, QList<VKTEntity *>>> kinds;
    for (auto it = byType.begin(); it != byType.end(); ++it) {
        QList<VKTEntity *> members;
        members.reserve(it.value().size());
        QSet<VKTEntity *> taken;
        // The sets have lost the order of the input, so each kind is rebuilt by walking the input
        // again. With B, A, B of one type the members become B, A: the second B is already in the
        // taken set.
        for (VKTEntity *entity : entities) {
            if (it.value().contains(entity) && !taken.contains(entity)) {
                taken.insert(entity);
                members.append(entity);
            }
        }
        kinds.append({ VKTResultTypeBoxing::resultTypeFromBytes(it.key()), members });
    }
    // A QHash has no dependable iteration order, so without this sort the kinds could come out
    // differently from one run to the next.
    std::sort(kinds.begin(), kinds.end(), [](const auto &a, const auto &b) {
        return VKTResultTypeCompare(a.first, b.first) < 0;
    });
    return kinds;
}

Run beginRun(VKTActionContext &context)
{
    Run run;
    Platform::Error error;
    run.project = projectInContext(*context.projectContext(), &error);
    if (!run.project) {
        run.stop = VKTActionResult::failureWithError(error);
        return run;
    }
    const ActingUser acting = actingUser(context, run.project);
    // Set before the check, so the step's result is there for the caller whether or not the run
    // stops.
    run.userResult = acting.result;
    // A run stopped here has its project set, but a null user and an invalid date; callers must
    // look at stop before using either.
    if (acting.result->hasNotCompleted()) {
        run.stop = acting.result;
        return run;
    }
    run.user = acting.user;
    // Taken once for the run, so that everything stamped with it bears the same time.
    run.date = QDateTime::currentDateTimeUtc();
    return run;
}

std::optional<VKTActionResultPtr> performStep(VKTActionContext &context,
                                              const std::shared_ptr<VKTAction> &inner,
                                              VKTActionResultPtr &result,
                                              VKTActionProgressTask &task)
{
    const VKTActionResultPtr step = context.performAction(inner);
    // The outer result is left as it was when the step does not complete.
    if (step->hasNotCompleted())
        return step;
    // Combined before the cancellation check, so the outer result includes this step even when
    // cancelled is returned; the task advances only if the run goes on.
    result = result->resultByCombiningWithResult(*step);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    return std::nullopt;
}

QString filledFormat(const QString &format, const QStringList &values)
{
    static const QRegularExpression placeholder(u"%(@|d|u|ld|lu|li|lld|llu)"_s);
    QString out;
    qsizetype from = 0;
    qsizetype next = 0;
    // Matches are sought in the format, never in the output, so inserted values are not scanned
    // again. The loop ends when the values run out and the rest is copied below: "Copy %lu of %@"
    // with the single value "2" gives "Copy 2 of %@". Surplus values are ignored.
    for (auto match = placeholder.globalMatch(format); match.hasNext() && next < values.size();) {
        const QRegularExpressionMatch found = match.next();
        out += QStringView(format).mid(from, found.capturedStart() - from);
        out += values.at(next++);
        from = found.capturedEnd();
    }
    out += QStringView(format).mid(from);
    return out;
}

VKTActionResultPtr validateGivenName(std::optional<QString> &name, const VKTEntityNameRule &rule)
{
    // Only an absent name skips the rule; an empty string is a given name and is validated.
    if (!name)
        return VKTActionResult::success();
    QString cleaned = *name;
    Platform::Error error;
    const bool valid = rule.validateName(cleaned, false, &error);
    // The rule edits the copy in place, and the edited text is written back even when it is not
    // valid.
    name = cleaned;
    return valid ? VKTActionResult::success() : VKTActionResult::failureWithError(error);
}

VKTActionResultPtr validateGivenName(std::optional<QString> &name, const VKTResultType &resultType,
                                     VKTActionContext &context, bool smart)
{
    if (!name)
        return VKTActionResult::success();
    return validateGivenName(name,
                             VKTEntityNameRule::ruleWithResultType(
                                 resultType, context.projectContext().get(), nullptr, smart));
}

// Leaves owner, creating user and creation date alone, so it suits entities that already exist;
// stampCreated() overwrites all of these.
void stampChanged(VKTEntity &entity, const QDateTime &date, VKTUser *user)
{
    entity.setModificationDate(date);
    entity.setModifyingUser(user);
}

void stampCreated(VKTEntity &entity, const QDateTime &date, VKTUser *user)
{
    entity.setCreationDate(date);
    entity.setModificationDate(date);
    entity.setOwner(user);
    entity.setCreatingUser(user);
    entity.setModifyingUser(user);
}

void noteName(VKTEntity &entity)
{
    VKTEntityNameMap::noteNameOfEntity(entity);
}

void deleteWithTombstone(VKTEntity &entity, const QDateTime &date, VKTUser *user)
{
    // An entity without a context is left alone and gets no tombstone.
    Platform::ManagedObjectContext *context = entity.managedObjectContext();
    if (!context)
        return;
    // The tombstone copies what it needs while the entity is still in its context, so this must
    // stay ahead of deleteObject(). The user is kept as plain text, empty when there is none.
    auto *tombstone = VKTDeletedEntity::insertInManagedObjectContext(context);
    tombstone->setDeletionDate(date);
    tombstone->setEntityTypeValue(entity.entityType());
    tombstone->setUuidData(entity.uuidData());
    tombstone->setUserName(user ? user->name() : QString());
    // The link map is told before the deletion as well, because it is handed the link itself. A
    // link type without a map is skipped.
    if (const auto *link = dynamic_cast<const VKTLink *>(&entity)) {
        if (const auto map = VKTLinkMap::linkMapForLinkType(link->linkType(), context))
            map->noteDeletedLink(*link);
    }
    context->deleteObject(&entity);
}

std::optional<QList<Platform::ManagedObject *>>
objectsInContext(const QList<Platform::ManagedObject *> &objects,
                 Platform::ManagedObjectContext &context, Platform::Error *error)
{
    QList<Platform::ManagedObject *> found;
    found.reserve(objects.size());
    // All or nothing: the first object not found discards those collected so far. Duplicates in
    // the input are kept, so the result matches it position by position.
    for (Platform::ManagedObject *object : objects) {
        Platform::ManagedObject *same
            = object ? existingObject(object->objectID(), context, error) : nullptr;
        if (!same) {
            // existingObject() has already filled the error for a failed lookup; only a null
            // entry, which was never looked up, needs one here.
            if (!object && error)
                *error = missingObjectError();
            return std::nullopt;
        }
        found.append(same);
    }
    return found;
}

} // namespace VKTProjectActionSupport

Platform::ManagedObject *
VKTProjectActionSupport::objectNamedExactly(Platform::ManagedObjectContext &context,
                                            const QString &entityName, const QString &name)
{
    // Fetches every object of the kind and compares names in memory, so the cost grows with their
    // number. Among several with the same name, the first in fetch order wins.
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(context, entityName)) {
        if (object && !object->isDeleted() && object->valueForKey(u"name"_s).toString() == name)
            return object;
    }
    return nullptr;
}
