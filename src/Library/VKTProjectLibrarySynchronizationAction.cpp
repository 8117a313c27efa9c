#include "Library/VKTProjectLibrarySynchronizationAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

constexpr qint64 MissingProjectCode = 133;
constexpr qint64 MissingProjectProxyCode = 132;

Platform::Error corruptionError(qint64 code, const char *key, const QString &format)
{
    return Platform::Error::make(VKTErrorDomain, code,
                                 VKTLocalization::VKTLocalizedString(key, format).arg(code));
}

// Absent (null) and present names differ; two absent names are equal.
bool namesDiffer(const QString &a, const QString &b)
{
    if (a.isNull() != b.isNull())
        return true;
    return a != b;
}

} // namespace

VKTProjectLibrarySynchronizationAction::VKTProjectLibrarySynchronizationAction() = default;
VKTProjectLibrarySynchronizationAction::~VKTProjectLibrarySynchronizationAction() = default;

QString VKTProjectLibrarySynchronizationAction::className() const
{
    return u"VKTProjectLibrarySynchronizationAction"_s;
}

VKTActionResultPtr
VKTProjectLibrarySynchronizationAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(
        VKTProgressMonitor::hasCurrentProgressMonitor()
            ? VKTProgressMonitor::currentProgressMonitor()
            : nullptr,
        1,
        VKTLocalization::VKTLocalizedString("Synchronizing project library…",
                                            u"Synchronizing project library…"_s));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::ManagedObjectContext *libraryContext = context.libraryContext().get();

    Platform::Error error;
    auto *project = dynamic_cast<VKTProject *>(
        Store::findFirst(projectContext, VKTProject::entityName(), {}, {}, &error));
    if (!project) {
        if (!error.isNull())
            return VKTActionResult::failureWithError(error);
        return VKTActionResult::failureWithError(corruptionError(
            MissingProjectCode,
            "Missing project information. Project data seems to be corrupted. (Error code: %llu)",
            u"Missing project information. Project data seems to be corrupted. (Error code: %1)"_s));
    }
    VKTProjectProxy *record = project->projectProxyInLibraryContext(libraryContext);
    if (!record) {
        return VKTActionResult::failureWithError(corruptionError(
            MissingProjectProxyCode,
            "Missing project proxy. Project data seems to be corrupted. (Error code: %llu)",
            u"Missing project proxy. Project data seems to be corrupted. (Error code: %1)"_s));
    }

    const QString name = project->name();
    if (namesDiffer(record->name(), name))
        record->setName(name);
    const VKTUser *owner = project->owner();
    const QString ownerName = owner ? owner->name() : QString();
    if (namesDiffer(record->ownerName(), ownerName))
        record->setOwnerName(ownerName);

    struct Count
    {
        QString entityName;
        quint64 (VKTProjectProxy::*get)() const;
        void (VKTProjectProxy::*set)(quint64);
    };
    const Count counts[] = {
        { VKTDocument::entityName(), &VKTProjectProxy::numberOfDocumentsValue,
          &VKTProjectProxy::setNumberOfDocumentsValue },
        { VKTQuotation::entityName(), &VKTProjectProxy::numberOfQuotationsValue,
          &VKTProjectProxy::setNumberOfQuotationsValue },
        { VKTTag::entityName(), &VKTProjectProxy::numberOfTagsValue,
          &VKTProjectProxy::setNumberOfTagsValue },
        { VKTMemo::entityName(), &VKTProjectProxy::numberOfMemosValue,
          &VKTProjectProxy::setNumberOfMemosValue },
    };
    for (const Count &count : counts) {
        const qint64 number = Store::countOf(projectContext, count.entityName, {}, &error);
        if (number < 0)
            return VKTActionResult::failureWithError(error);
        if ((record->*count.get)() != quint64(number))
            (record->*count.set)(quint64(number));
    }

    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(VKTLocalization::VKTLocalizedString(
        "Synchronize Project Library", u"Synchronize Project Library"_s));
    return VKTActionResult::success();
}
