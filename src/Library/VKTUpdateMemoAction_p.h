#pragma once

// What the memo and comment actions share: the lookups in the action's contexts and the step that
// turns the rich text into a content handle.

#include "Actions/VKTActionResult.h"
#include "Library/VKTCreateContentHandleFromDataAction.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QString>

#include <optional>

class VKTActionContext;
class VKTActionProgressTask;
class VKTContentHandle;
class VKTProgressMonitor;

namespace VKTTextContentActionDetail {

// The thread's current monitor; none without one.
VKTProgressMonitor *currentMonitor();
QString localized(const char *english);

// The object of \a id in \a context; none with the lookup's error (Cocoa 133000 when the lookup
// gives none).
Platform::ManagedObject *objectIn(Platform::ManagedObjectContext *context,
                                  const Platform::ObjectID &id, Platform::Error *error);
template<class T>
T *objectAs(Platform::ManagedObjectContext *context, const Platform::ObjectID &id,
            Platform::Error *error)
{
    Platform::ManagedObject *object = objectIn(context, id, error);
    auto *typed = dynamic_cast<T *>(object);
    if (object && !typed && error)
        *error = Platform::Error(Platform::CocoaErrorDomain, 133000);
    return typed;
}

struct CreatedHandle
{
    VKTActionResultPtr result; // set when the run ends here
    VKTContentHandle *handle = nullptr;
};

// Converts \a contentHTML and stores it as a content handle in a step of \a context: with the
// infos when set, else with \a subContents found in the library context. Advances \a task by one
// unit; a result in the answer ends the caller's run.
CreatedHandle createContentHandle(VKTActionContext &context, VKTActionProgressTask &task,
                                  const QString &contentHTML,
                                  const std::optional<QList<VKTSubContentInfo>> &subContentInfos,
                                  const QList<Platform::ObjectID> &subContents);

} // namespace VKTTextContentActionDetail
