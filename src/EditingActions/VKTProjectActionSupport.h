#pragma once

#include "Actions/VKTActionResult.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform
class VKTAction;
class VKTActionContext;
class VKTActionProgressTask;
class VKTEntity;
class VKTEntityNameRule;
class VKTProgressMonitor;
class VKTProject;
class VKTUser;

/*!
    The steps every editing action shares: its texts, finding the project and its inputs again in
    the action's contexts, the acting user and date of a run, and the stamps of what it creates
    and changes.

    \note Thread: the action's (the contexts' queue while validating and performing, the main
    thread while finishing).
*/
namespace VKTProjectActionSupport {

// \a english looked up in the application's string tables, itself when they have no entry.
QString localized(const char *english);

// \a format with its placeholders (%@, %d, %u, %ld, %lu, %li, %lld, %llu) filled in order by
// \a values, in one pass: a value that holds a placeholder is left as it is. Placeholders
// beyond the values stay.
QString filledFormat(const QString &format, const QStringList &values);

// The calling thread's progress monitor; null when the thread has none.
VKTProgressMonitor *currentMonitor();

// The error of an object the store no longer has: Cocoa error 133000.
Platform::Error missingObjectError();
// \a error, or missingObjectError() when the store gave none.
Platform::Error errorOrMissingObject(const Platform::Error &error);

// The project of \a context (the first VKTProject). Null with the lookup error when the store
// has none any more (Cocoa error 133000 when the store gives no error of its own).
VKTProject *projectInContext(Platform::ManagedObjectContext &context, Platform::Error *error);
// \a project (an entity's own) when there is one, else projectInContext().
VKTProject *projectOrProjectInContext(VKTProject *project, Platform::ManagedObjectContext &context,
                                      Platform::Error *error);

// The object of \a id in \a context, as a T; null when it is gone there (deleted since, or
// never saved where the context sees it), with the lookup error.
Platform::ManagedObject *existingObject(const Platform::ObjectID &id,
                                        Platform::ManagedObjectContext &context,
                                        Platform::Error *error = nullptr);
template<class T>
T *existing(const Platform::ObjectID &id, Platform::ManagedObjectContext &context,
            Platform::Error *error = nullptr)
{
    return dynamic_cast<T *>(existingObject(id, context, error));
}

// The object IDs of \a objects, nulls left out, each once, in their order.
template<class T> QList<Platform::ObjectID> objectIDs(const QList<T *> &objects);

// The acting user of a run: the check-or-create-user step for \a project performed through
// \a context. \a result is the step's; the user is none unless it completed.
struct ActingUser
{
    VKTActionResultPtr result;
    VKTUser *user = nullptr;
};
ActingUser actingUser(VKTActionContext &context, VKTProject *project);

// The start of a run on the project of \a context's project context: the project, the acting
// user with its step's result, and the run's date. stop is what the action returns when it
// cannot go on (the lookup error without a project, the user step's result when it did not
// complete); null otherwise.
struct Run
{
    VKTProject *project = nullptr;
    VKTUser *user = nullptr;
    QDateTime date;
    VKTActionResultPtr userResult;
    VKTActionResultPtr stop;
};
Run beginRun(VKTActionContext &context);

// The kinds of \a entities by full result type (document groups and code groups are two), in
// result-type order, so a compound over them runs the same every time; each kind's entities in
// their order, each once.
QList<std::pair<VKTResultType, QList<VKTEntity *>>>
entitiesByResultType(const QList<VKTEntity *> &entities);

// The entities of \a entities that are a T, in their order, each once.
template<class T> QList<T *> entitiesOfKind(const QList<VKTEntity *> &entities)
{
    QList<T *> list;
    QSet<T *> seen;
    for (VKTEntity *entity : entities) {
        auto *object = dynamic_cast<T *>(entity);
        if (object && !seen.contains(object)) {
            seen.insert(object);
            list.append(object);
        }
    }
    return list;
}

// Performs \a inner through \a context as one step of an outer action with \a task: nothing
// when the outer action goes on (\a result combined with the step's, the task advanced by one);
// otherwise what the outer action returns: the step's result when it did not complete,
// cancelled when the monitor is.
std::optional<VKTActionResultPtr> performStep(VKTActionContext &context,
                                              const std::shared_ptr<VKTAction> &inner,
                                              VKTActionResultPtr &result,
                                              VKTActionProgressTask &task);

// A changed entity: modification date and modifying user.
void stampChanged(VKTEntity &entity, const QDateTime &date, VKTUser *user);
// A created entity: creation and modification date, owner, creating and modifying user.
void stampCreated(VKTEntity &entity, const QDateTime &date, VKTUser *user);

// The name map of \a entity's result type notes that \a entity bears its current name, so that
// the rest of the run sees the name taken (a name map does not see names set after it was built).
void noteName(VKTEntity &entity);

// Deletes \a entity from its context with a tombstone beside it: a VKTDeletedEntity of its
// entity type (9 for every link), UUID data, \a date and the name of \a user. A link is dropped
// from its context's link map at once, so the rest of the run no longer counts it.
void deleteWithTombstone(VKTEntity &entity, const QDateTime &date, VKTUser *user);

// The same objects in \a context, in their order (finishing: the main context). Nothing, with
// the lookup error, when one of them is missing there.
std::optional<QList<Platform::ManagedObject *>>
objectsInContext(const QList<Platform::ManagedObject *> &objects,
                 Platform::ManagedObjectContext &context, Platform::Error *error);

// A given name checked by \a rule in validation: \a name becomes its cleaned form; Success, or
// Failure with the rule's error. No name: Success (the perform chooses one).
VKTActionResultPtr validateGivenName(std::optional<QString> &name, const VKTEntityNameRule &rule);
// The same with the name rule of \a resultType (smart entities when \a smart) in the project
// context of \a context; no rule is made without a name.
VKTActionResultPtr validateGivenName(std::optional<QString> &name, const VKTResultType &resultType,
                                     VKTActionContext &context, bool smart = false);

// Finishing one output held weakly: it becomes the same object of \a context (the main context),
// or none when the run did not complete (Unchanged either way); Failure with the lookup error,
// the output none, when the object is missing there.
template<class T>
VKTActionResultPtr finishOutput(Platform::WeakRef<T> &output, bool successfully,
                                Platform::ManagedObjectContext &context)
{
    T *object = output.get();
    output = nullptr;
    if (!successfully || !object)
        return VKTActionResult::unchanged();
    Platform::Error error;
    T *found = existing<T>(object->objectID(), context, &error);
    if (!found)
        return VKTActionResult::failureWithError(error);
    output = found;
    return VKTActionResult::unchanged();
}

// The first live object of kind \a entityName in \a context whose name is exactly \a name, or
// null (the name rules fold case; this does not).
Platform::ManagedObject *objectNamedExactly(Platform::ManagedObjectContext &context,
                                            const QString &entityName, const QString &name);

// The outputs of a list held weakly that are still alive, in their order.
template<class T> QList<T *> liveOutputs(const QList<Platform::WeakRef<T>> &outputs)
{
    QList<T *> live;
    for (const Platform::WeakRef<T> &output : outputs) {
        if (T *object = output.get())
            live.append(object);
    }
    return live;
}

// Finishing a list of outputs held weakly, as finishOutput does one: the same objects of
// \a context in their order, or none when the run did not complete (Unchanged either way);
// Failure with the lookup error, the list empty, when one is missing there.
template<class T>
VKTActionResultPtr finishOutputs(QList<Platform::WeakRef<T>> &outputs, bool successfully,
                                 Platform::ManagedObjectContext &context)
{
    const QList<T *> made = liveOutputs(outputs);
    outputs.clear();
    if (!successfully)
        return VKTActionResult::unchanged();
    Platform::Error error;
    const auto found = objectsInContext(QList<Platform::ManagedObject *>(made.begin(), made.end()),
                                        context, &error);
    if (!found)
        return VKTActionResult::failureWithError(error);
    for (Platform::ManagedObject *object : *found)
        outputs.append(dynamic_cast<T *>(object));
    return VKTActionResult::unchanged();
}

} // namespace VKTProjectActionSupport

template<class T>
QList<Platform::ObjectID> VKTProjectActionSupport::objectIDs(const QList<T *> &objects)
{
    QList<Platform::ObjectID> ids;
    ids.reserve(objects.size());
    QSet<Platform::ObjectID> seen;
    seen.reserve(objects.size());
    for (T *object : objects) {
        if (!object)
            continue;
        const Platform::ObjectID id = object->objectID();
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    return ids;
}
