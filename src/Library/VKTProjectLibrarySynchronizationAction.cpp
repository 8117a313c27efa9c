/*
 * Keeps the library's record of a project (its name, owner name and four object counts) equal to
 * the project's own data. There are two ways in: the action updates the record of the project in
 * its context, and a static pass goes over all records and compares them with the working copies
 * on disk. Both end in synchronizeRecord(), which copies from the project to the record and never
 * the other way. Neither saves the library; that is left to the caller.
 */
#include "Library/VKTProjectLibrarySynchronizationAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/LibraryLogging.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"

#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include <tuple>

using namespace Qt::StringLiterals;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// These codes go into the error and also into its message, where the user can read them.
constexpr qint64 MissingProjectCode = 133;
constexpr qint64 MissingProjectProxyCode = 132;

// The localized text needs a %1, which is replaced by the code.
Platform::Error corruptionError(qint64 code, const char *key, const QString &format)
{
    return Platform::Error::make(VKTErrorDomain, code,
                                 VKTLocalization::VKTLocalizedString(key, format).arg(code));
}

// Absent (null) and present names differ; two absent names are equal.
bool namesDiffer(const QString &a, const QString &b)
{
    // QString treats a null and an empty string as equal, so the comparison below alone would not
    // notice a name changing from absent to empty.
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

// Finds the project object, then its record in the library, and brings the record in line. The
// context must supply a project context, which is dereferenced without a test.
VKTActionResultPtr
VKTProjectLibrarySynchronizationAction::performWithContext(VKTActionContext &context)
{
    // Without a current progress monitor the task gets a null pointer. The whole action counts as
    // one unit of progress.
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
        // Separates a failed fetch, whose error is passed on, from a store that was read but holds
        // no project, which is reported as corruption.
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

    if (!synchronizeRecord(projectContext, *project, *record, &error))
        return VKTActionResult::failureWithError(error);

    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(VKTLocalization::VKTLocalizedString(
        "Synchronize Project Library", u"Synchronize Project Library"_s));
    return VKTActionResult::success();
}

// Compares before each assignment, so a record that already matches is not marked as changed and
// needs no save. When a count fails it returns false at once; what was set up to then stays set,
// and callers must not take false to mean an untouched record.
bool VKTProjectLibrarySynchronizationAction::synchronizeRecord(
    Platform::ManagedObjectContext &projectContext, VKTProject &project, VKTProjectProxy &record,
    Platform::Error *error)
{
    const QString name = project.name();
    if (namesDiffer(record.name(), name))
        record.setName(name);
    const VKTUser *owner = project.owner();
    // A project without an owner gives a null name, which namesDiffer() tells apart from an empty
    // one.
    const QString ownerName = owner ? owner->name() : QString();
    if (namesDiffer(record.ownerName(), ownerName))
        record.setOwnerName(ownerName);

    // Ties an entity to the getter and setter of its count through member pointers, so one loop
    // serves all four. A further count needs one more row here and a place in both tuples of
    // synchronizeRecordsWithWorkingCopies().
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
        // The context's count: the store's COUNT(*) with the pending inserts and deletions.
        const qint64 number = Store::countOf(projectContext, count.entityName, {}, error);
        // A negative number means the count failed. It has to be caught before the cast, which
        // would turn -1 into 18446744073709551615.
        if (number < 0)
            return false;
        if ((record.*count.get)() != quint64(number))
            (record.*count.set)(quint64(number));
    }
    return true;
}

// Returns how many records were changed, or 0 if the records could not be read. It must run on the
// library context's queue, as startup() does through performAndWait(), because it reads and writes
// the records directly. A problem with one project is no reason to stop; the loop goes on to the
// next.
int VKTProjectLibrarySynchronizationAction::synchronizeRecordsWithWorkingCopies(
    Platform::ManagedObjectContext &libraryContext)
{
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl dataURL = resources.applicationDataURL();
    Platform::Error error;
    const auto records
        = libraryContext.fetch(Platform::FetchRequest(VKTProjectProxy::entityName()), &error);
    if (!records) {
        TAVREL_LOG(lcLibrary, Warning).noquote()
            << u"Could not read the project records: %1"_s.arg(error.debugDescription());
        return 0;
    }
    int changed = 0;
    for (Platform::ManagedObject *object : *records) {
        auto *record = dynamic_cast<VKTProjectProxy *>(object);
        if (!record || record->UUID().isNull())
            continue;
        QString storePath
            = resources.projectWorkingCopyStoreURLForUUID(record->UUID(), dataURL).toLocalFile();
        // Only projects whose working copy exists as a regular file are compared; the others keep
        // their record as it is.
        const auto attributes = Platform::FileSystem::attributes(storePath);
        if (!attributes || attributes->type != Platform::FileSystem::FileType::Regular)
            continue;
        auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
            VKTProjectModel::currentManagedObjectModel());
        Platform::SQLiteStoreOptions options;
        // The working copy is just read here. Together with the next option this keeps the pass
        // from altering it, or from creating an empty store if the file disappears after the test
        // above.
        options.readOnly = true;
        options.createIfMissing = false;
        // Reused for each record, so it is cleared to keep an earlier project's error out of this
        // one's log line.
        error = Platform::Error();
        if (!coordinator->addPersistentStore(Platform::SQLiteStoreType, storePath, options,
                                             &error)) {
            TAVREL_LOG(lcLibrary, Info).noquote()
                << u"Not bringing the record of %1 in line: %2"_s.arg(storePath,
                                                                      error.debugDescription());
            continue;
        }
        const auto context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        context->setPersistentStoreCoordinator(coordinator);
        bool synchronized = false;
        bool recordChanged = false;
        // Runs on the project context's queue while the calling thread waits, so the library
        // record is not used from two threads at once and the locals can be captured by reference.
        context->performAndWait([&] {
            context->setUndoManager(nullptr);
            auto *project = dynamic_cast<VKTProject *>(
                Store::findFirst(*context, VKTProject::entityName(), {}, {}, nullptr));
            if (project) {
                // The values are compared before and after because the result of
                // synchronizeRecord() does not tell whether anything changed: it is true for a
                // record that already matched, and false after a partial update.
                const auto before = std::make_tuple(
                    record->name(), record->ownerName(), record->numberOfDocumentsValue(),
                    record->numberOfQuotationsValue(), record->numberOfTagsValue(),
                    record->numberOfMemosValue());
                synchronized = synchronizeRecord(*context, *project, *record, &error);
                recordChanged = before
                    != std::make_tuple(record->name(), record->ownerName(),
                                       record->numberOfDocumentsValue(),
                                       record->numberOfQuotationsValue(),
                                       record->numberOfTagsValue(), record->numberOfMemosValue());
            }
            VKTModel::stopObservationsIfNecessary(context.get());
        });
        // A record showing 12 documents against 15 in the working copy is set to 15 and counted
        // here once, however many of its values differed.
        if (recordChanged) {
            ++changed;
            TAVREL_LOG(lcLibrary, Warning).noquote()
                << u"The record of project %1 did not match its working copy; brought in line"_s
                       .arg(record->UUID().toString(QUuid::WithoutBraces).toUpper());
        }
        // Logged in addition to the message above if some values were set before a count failed. A
        // working copy in which no project was found leaves the error null and is passed over
        // silently.
        if (!synchronized && !error.isNull())
            TAVREL_LOG(lcLibrary, Info).noquote()
                << u"Not bringing the record of %1 in line: %2"_s.arg(storePath,
                                                                      error.debugDescription());
    }
    return changed;
}
