/*
 * Imports a project file into the library through stages that can be undone until the project
 * stands in its place. performWithContext lets importXML or importQDPX work on a private child of
 * the library context and pushes the child's changes to the caller's context after success.
 * importXML spools the XML into a hidden building folder, opens a store there, then parses,
 * validates, migrates and saves. finishSuccessfully saves the library and renames the folder; a
 * transient import does this at the end of performing. A valid m_buildingURL marks a folder still
 * to be moved or removed.
 */
#include "ProjectImport/VKTImportProjectFromFileAction.h"

#include "Actions/NSManagedObjectContext+VKTActions.h"
#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/NSFileManager+VKTDebug.h"
#include "Library/VKTCreateProjectAction.h"
#include "Migration/VKTProjectImportMigrationAction.h"
#include "Migration/VKTValidateNamesMigrationAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/ZipReader.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Platform/ObjectStore/SQLiteStore.h"
#include "Platform/XML/TextSpool.h"
#include "Platform/XML/XMLEventParser.h"
#include "ProjectExchange/HPRX/VKTHPRXDefinition.h"
#include "ProjectExchange/QDPX/VKTQDPXDefinition.h"
#include "ProjectImport/ProjectImportLogging.h"
#include "ProjectImport/VKTHPRXCreatorPlatform.h"
#include "ProjectImport/VKTHPRXParser.h"
#include "Shell/VKTApplicationVersion.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStorageInfo>

#include <unistd.h>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

QString importLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// "(Error code: %llu)" texts are filled with their own code.
Platform::Error importCodedError(qint64 code, const char *description,
                                 const QString &recoverySuggestion,
                                 const Platform::Error &underlying = {})
{
    // The number goes in after the lookup, so a translation has to keep the literal %llu. With
    // code 262 the text ends in "(Error code: 262)"; a text without the placeholder stays as it
    // is.
    QString text = importLocalized(description);
    text.replace(u"%llu"_s, QString::number(code));
    return Platform::Error(
        VKTErrorDomain, code,
        VKTImportProjectFromFileAction::userInfoForError(text, recoverySuggestion, underlying));
}

// The library's store options for a store made here.
Platform::SQLiteStoreOptions importStoreOptions()
{
    Platform::SQLiteStoreOptions options;
    options.readOnly = VKTResourceManager::sharedResourceManager()
                           .defaultStoreOptions()
                           .value(VKTResourceManager::readOnlyPersistentStoreOptionKey())
                           .toBool();
    // The two options are opposites: a store opened read-only must exist already, since nothing
    // could be written into a new one.
    options.createIfMissing = !options.readOnly;
    return options;
}

// Reads the root's version and creator, then stops.
class ImportVersionPass : public Platform::XMLEventHandler
{
public:
    // Tells a file without the header element from one whose header has empty attributes.
    // runVersionPass also needs it to accept the stop that abort() causes.
    bool found = false;
    QString version;
    QString creator;
    QString creatorVersion;

    void startElement(Platform::XMLEventParser &parser, const QString &name,
                      const Platform::XMLAttributes &attributes) override
    {
        // The match is by name alone, not by depth: elements before the header are passed over,
        // and the first header ends the pass.
        if (name != VKTHPRXDefinition::classHPRXHeader())
            return;
        found = true;
        version = attributes.value(VKTHPRXDefinition::classAttHPRXVersion());
        creator = attributes.value(VKTHPRXDefinition::classAttHPRXCreator());
        creatorVersion = attributes.value(VKTHPRXDefinition::classAttHPRXCreatorVersion());
        // The stop reaches runVersionPass as a parser error with the reason Handler. It counts as
        // success there because found is set first, and the rest of a large file need not be
        // parsed.
        parser.abort();
    }
};

} // namespace

// The format comes from the last suffix of the path, in any case: "a.HPRX" is plain, while
// "a.hprx.zip" or a name without a suffix is taken as a container.
VKTImportProjectFromFileAction::VKTImportProjectFromFileAction(const QUrl &URL, bool transient)
    : m_URL(URL)
    , m_transient(transient)
    , m_projectFormat(QFileInfo(URL.path()).suffix().compare(u"hprx"_s, Qt::CaseInsensitive) == 0
                          ? PlainFormat
                          : ContainerFormat)
    , m_abortedByActionResult(VKTActionResult::unchanged())
{ }

VKTImportProjectFromFileAction::~VKTImportProjectFromFileAction()
{
    // Users go before what they use: the parser works on the contexts, and the child action
    // context holds the project context. The lock goes last, so the folder stays held until this
    // action has let go of its contexts.
    m_parser.reset();
    m_childActionContext.reset();
    m_projectContext.reset();
    releaseBuildingFolder();
}

// Gives up the hold on the building folder without touching the folder. A negative value means
// that no lock is held, and setting it back to -1 allows repeated calls without closing a
// descriptor twice.
void VKTImportProjectFromFileAction::releaseBuildingFolder()
{
    if (m_buildingLock >= 0)
        ::close(m_buildingLock);
    m_buildingLock = -1;
}

QString VKTImportProjectFromFileAction::className() const
{
    return u"VKTImportProjectFromFileAction"_s;
}

VKTActionResultPtr VKTImportProjectFromFileAction::validateWithContext(VKTActionContext &)
{
    // Nothing is checked up front; what is wrong with the file shows in the result of
    // performWithContext.
    return VKTActionResult::success();
}

// Each line goes to the log, but only the first 1000 are kept, which bounds the memory a very
// faulty file can take. After 1003 calls the list has 1000 lines and m_warningsLeftOut is 3.
void VKTImportProjectFromFileAction::warn(const QString &line)
{
    TAVREL_LOG(lcProjectImport, Warning).noquote() << line;
    if (m_warnings.size() < 1000)
        m_warnings.append(line);
    else
        ++m_warningsLeftOut;
}

QString VKTImportProjectFromFileAction::warningsMessage() const
{
    if (warningCount() == 0)
        return {};
    return importLocalized("The project was imported with %lu warnings.")
        .replace(u"%lu"_s, QString::number(warningCount()));
}

QString VKTImportProjectFromFileAction::warningsDetails() const
{
    // With 1003 warnings this gives the 1000 kept lines and a last one saying that 3 more were
    // left out.
    QString details = m_warnings.join(u'\n');
    if (m_warningsLeftOut > 0)
        details += u'\n'
            + importLocalized("… and %lu more.")
                  .replace(u"%lu"_s, QString::number(m_warningsLeftOut));
    return details;
}

// Empty until performWithContext has read the data URL from the library context.
QString VKTImportProjectFromFileAction::dataFolder() const
{
    return m_dataURL.toLocalFile();
}

VKTActionResultPtr VKTImportProjectFromFileAction::performWithContext(VKTActionContext &context)
{
    // Stays null when the import runs without a progress monitor, so the uses below test it first.
    m_monitor = VKTProgressMonitor::hasCurrentProgressMonitor()
        ? VKTProgressMonitor::currentProgressMonitor()
        : nullptr;
    if (m_monitor)
        m_monitor->setTaskName(importLocalized("Importing project…"));

    Platform::ManagedObjectContext &library = *context.libraryContext();
    library.performAndWait([&] {
        m_dataURL = VKTModel::dataURL(&library);
        // Remembers what the caller had inserted but not yet saved. If the import fails after its
        // changes were pushed, discardImportedContents must spare these objects and delete only
        // newer ones.
        const QList<Platform::ManagedObject *> inserted = library.insertedObjects();
        m_libraryInsertedBefore
            = QSet<Platform::ManagedObject *>(inserted.cbegin(), inserted.cend());
    });
    TAVREL_ASSERT(!m_dataURL.isEmpty(), u"Missing data URL"_s);

    Platform::Error error;
    // No import context and no building folder exist yet, so this return can skip the clean-up
    // further down.
    if (m_projectFormat == ContainerFormat && !openContainerFile(m_URL, &error))
        return VKTActionResult::failureWithError(error);
    setupImportLibraryContext(context.libraryContext());

    // The readers and the actions they perform see the import's own library context, whose
    // queue this thread holds while they run. A REFI-QDA container is read by its own importer.
    VKTActionContext importContext(context);
    importContext.setLibraryContext(m_libraryContext);
    VKTActionResultPtr result;
    m_libraryContext->performAndWait([&] {
        result = VKTQDPXDefinition::isQDPXContainerFormat(m_URL) ? importQDPX(importContext)
                                                                 : importXML(importContext);
    });

    // Clean-up on every way out.
    if (m_projectContext) {
        // Observations are stopped on the context's own queue and while the context is still
        // alive. An XML import that ended before setupWorkingContext has no project context here.
        m_projectContext->performAndWait(
            [&] { VKTModel::stopObservationsIfNecessary(m_projectContext.get()); });
    }
    // The spool lies in the building folder, so it has to go before that folder becomes the
    // project's folder.
    if (m_spool)
        m_spool->remove();
    if (m_container)
        m_container->close();
    // Linked files written into the user's folder go with an import that does not complete, at
    // whatever step it ended.
    if (result->hasNotCompleted() && m_parser)
        m_parser->removeWrittenLinkedFiles();
    // The store is closed with its contexts: the finish renames its folder (or removes it), and
    // the project controller opens the store afresh.
    m_parser.reset();
    m_childActionContext.reset();
    m_projectContext.reset();
    // The import's library changes go into the caller's context (on its queue), the record with
    // them.
    if (result->hasCompleted()) {
        // A failed push turns the result into a failure: the transient step is skipped and the
        // clean-up below runs as for a failed import.
        Platform::Error pushError;
        if (!pushImportLibraryContext(library, &pushError))
            result = VKTActionResult::failureWithError(pushError);
    }
    // Has to follow the push: only then does m_projectProxy name the record in the caller's
    // context, which is the context that moveIntoPlace saves.
    if (result->hasCompleted() && m_transient)
        result = placeTransientProject(context);
    if (result->hasNotCompleted()) {
        m_projectProxy.clear();
        // What was not pushed goes with the import's own context; what was, from the caller's.
        if (m_libraryPushed)
            discardImportedContents(library, m_libraryInsertedBefore);
        else
            discardImportedContents(*m_libraryContext, {});
        removeBuildingFolder();
    }
    // These are bare pointers into the caller's context and are of no use once performing ends, so
    // none are kept that could outlive their objects.
    m_libraryInsertedBefore.clear();
    m_libraryContext.reset();
    return result;
}

void VKTImportProjectFromFileAction::setupImportLibraryContext(
    const std::shared_ptr<Platform::ManagedObjectContext> &library)
{
    // Until the push has gone through, a failure has to be undone in the import's own context and
    // not in the caller's.
    m_libraryPushed = false;
    const auto own = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    // As a child of the caller's context, it hands its changes to that context when saved. Until
    // then a failed import can be dropped without a trace in the caller's objects; writing the
    // library's store is left to moveIntoPlace.
    own->setParentContext(library);
    own->performAndWait([&] {
        own->setName(u"Library Context of VKTImportProjectFromFileAction"_s);
        own->setUndoManager(nullptr);
        VKTModel::setDataURL(own.get(), m_dataURL);
    });
    m_libraryContext = own;
}

// Moves the changes up one level and makes m_projectProxy point to the caller's copy of the
// record. The two contexts have separate queues, so the record crosses between them as an object
// ID and not as a pointer.
bool VKTImportProjectFromFileAction::pushImportLibraryContext(
    Platform::ManagedObjectContext &library, Platform::Error *error)
{
    Platform::ManagedObjectContext &own = *m_libraryContext;
    bool saved = true;
    Platform::ObjectID recordID;
    own.performAndWait([&] {
        own.processPendingChanges();
        if (VKTProjectProxy *proxy = m_projectProxy.get())
            recordID = proxy->objectID();
        // An import without library changes counts as pushed, because saved is still true.
        if (!own.hasChanges())
            return;
        // If the permanent IDs cannot be obtained, the save is not tried. Either failure leaves
        // m_libraryPushed false, so the caller cleans up the import's own context.
        saved = VKTModel::obtainPermanentIDsForInsertedObjects(&own, error) && own.save(error);
    });
    if (!saved) {
        TAVREL_LOG(lcProjectImport, Warning).noquote()
            << u"Could not store the imported project's library changes: %1"_s.arg(
                   error ? error->debugDescription() : QString());
        return false;
    }
    // Set before the record is looked up: if the lookup fails, the changes are already in the
    // caller's context and have to be discarded there.
    m_libraryPushed = true;
    m_projectProxy.clear();
    // No record is no error at this point. importXML has already refused a completed import
    // without one, unless it is transient.
    if (recordID.isNull())
        return true;
    VKTProjectProxy *record = nullptr;
    library.performAndWait([&] {
        record = dynamic_cast<VKTProjectProxy *>(library.existingObjectWithID(recordID, error));
    });
    if (!record)
        return false;
    m_projectProxy = record;
    return true;
}

// Deletes the contents and content handles that the import inserted, with the contents' files;
// other kinds of objects are left alone. With an empty set, everything inserted in the context is
// treated as the import's.
void VKTImportProjectFromFileAction::discardImportedContents(
    Platform::ManagedObjectContext &library, const QSet<Platform::ManagedObject *> &before)
{
    library.performAndWait([&] {
        QList<Platform::ManagedObject *> handles;
        QList<VKTContent *> contents;
        for (Platform::ManagedObject *object : library.insertedObjects()) {
            // If the caller had two unsaved objects and the import added three, only those three
            // get past this test.
            if (before.contains(object) || object->isDeleted())
                continue;
            if (auto *content = dynamic_cast<VKTContent *>(object))
                contents.append(content);
            else if (dynamic_cast<VKTContentHandle *>(object))
                handles.append(object);
        }
        // Objects are gathered first and deleted afterwards, so the walk above does not run over a
        // list that deletions could change. Handles go before contents.
        for (Platform::ManagedObject *handle : std::as_const(handles))
            library.deleteObject(handle);
        for (VKTContent *content : std::as_const(contents)) {
            // A new content's file is its own: an existing content of the same bytes would have
            // been reused instead.
            const QString file
                = content->isLinked() ? QString() : content->currentURL().toLocalFile();
            // The path was read before this deletion, while the content could still be asked. For
            // a linked content it is empty, which keeps the user's own file; linked files written
            // by the import are removed by the parser. A file that cannot be removed is only
            // logged.
            library.deleteObject(content);
            Platform::Error error;
            if (!file.isEmpty() && FS::exists(file)
                && !VKTDebug::vkt_removeItemAtURL(QUrl::fromLocalFile(file), &error))
                TAVREL_LOG(lcProjectImport, Warning).noquote()
                    << u"Could not remove the content file of a failed import: %1"_s.arg(
                           error.debugDescription());
        }
    });
}

// The caller of a transient import opens the project right after performing, before the finish:
// its record (transient, so the library's clean-up at the next start deletes it with its folder)
// is saved and the folder moved into place now, in the order the finish keeps.
VKTActionResultPtr VKTImportProjectFromFileAction::placeTransientProject(VKTActionContext &context)
{
    VKTProjectProxy *proxy = m_projectProxy.get();
    Platform::ManagedObjectContext *library = context.libraryContext().get();
    // Without a record or a building folder there is nothing to place, and that is no failure. A
    // folder left without its record is removed by finishSuccessfully.
    if (!proxy || !library || !m_buildingURL.isValid())
        return VKTActionResult::success();
    Platform::Error error;
    if (!moveIntoPlace(*library, proxy, &error))
        return VKTActionResult::failureWithError(error);
    // Tells an unsuccessful finish to take the placed project away again. A successful one sees
    // the cleared m_buildingURL and does not move the folder a second time.
    m_placedBeforeFinish = true;
    return VKTActionResult::success();
}

// own must belong to library, and error must not be null, because the warnings read it. After
// success m_buildingURL is empty and the lock released, which turns a later removeBuildingFolder
// into a no-op.
bool VKTImportProjectFromFileAction::moveIntoPlace(Platform::ManagedObjectContext &library,
                                                   VKTProjectProxy *own, Platform::Error *error)
{
    // The record first, then the folder: a project's folder never comes before its record.
    bool saved = true;
    library.performAndWait([&] {
        // Changes still pending have to be registered first, or hasChanges could miss the record.
        // The save writes all unsaved changes of this context, not the record alone.
        library.processPendingChanges();
        if (library.hasChanges())
            saved = library.save(error);
    });
    if (!saved) {
        TAVREL_LOG(lcProjectImport, Warning).noquote()
            << u"Could not save the record of the imported project %1: %2"_s.arg(
                   own->name(), error->localizedDescription());
        return false;
    }
    if (!FS::moveItem(m_buildingURL.toLocalFile(), m_projectURL.toLocalFile(), error)) {
        TAVREL_LOG(lcProjectImport, Warning).noquote()
            << u"Could not move the imported project into place %1: %2"_s.arg(
                   m_projectURL.toLocalFile(), error->localizedDescription());
        // The import failed, so the library stays as it was: the record goes again, then the
        // building folder. Should the record stay saved, it names the building folder's project
        // and the next clean-up finishes it; the folder is kept for that.
        m_projectProxy.clear();
        bool recordRemoved = false;
        // Kept apart from error, so that the caller is told why the move failed and not how
        // undoing it went.
        Platform::Error removeError;
        library.performAndWait([&] {
            library.deleteObject(own);
            library.processPendingChanges();
            recordRemoved = library.save(&removeError);
        });
        if (recordRemoved) {
            removeBuildingFolder();
        } else {
            TAVREL_LOG(lcProjectImport, Warning).noquote()
                << u"Could not remove the record of the imported project: %1"_s.arg(
                       removeError.localizedDescription());
            releaseBuildingFolder();
        }
        return false;
    }
    // Cleared only after the rename succeeded; until then this URL is the one way to find the
    // folder for removal.
    m_buildingURL.clear();
    releaseBuildingFolder();
    return true;
}

// A transient project placed before the finish goes again when the work it was for does not
// complete: its folder first, then its record (a transient record left behind is deleted at the
// next start; a folder without a record would be kept for the user).
void VKTImportProjectFromFileAction::removePlacedProject(VKTActionContext &context,
                                                         VKTProjectProxy *proxy)
{
    // Reset first, so a second unsuccessful finish does not try to remove the project again.
    m_placedBeforeFinish = false;
    Platform::Error error;
    if (FS::exists(m_projectURL.toLocalFile())
        && !VKTDebug::vkt_removeItemAtURL(m_projectURL, &error)) {
        TAVREL_LOG(lcProjectImport, Warning).noquote()
            << u"Could not remove the imported project's folder %1: %2"_s.arg(
                   m_projectURL.toLocalFile(), error.localizedDescription());
        // The record stays when the folder could not be removed, since a folder must not be left
        // without its record.
        return;
    }
    Platform::ManagedObjectContext *library = context.libraryContext().get();
    if (!proxy || !library)
        return;
    library->performAndWait([&] {
        // Looked up afresh by ID, because the record may have been deleted since the project was
        // placed; then nothing is left to do.
        auto *own = dynamic_cast<VKTProjectProxy *>(
            library->existingObjectWithID(proxy->objectID(), &error));
        if (!own || own->isDeleted())
            return;
        library->deleteObject(own);
        library->processPendingChanges();
        if (!library->save(&error)) {
            TAVREL_LOG(lcProjectImport, Warning).noquote()
                << u"Could not remove the record of the imported project: %1"_s.arg(
                       error.localizedDescription());
        }
    });
}

VKTActionResultPtr VKTImportProjectFromFileAction::importXML(VKTActionContext &context)
{
    Platform::Error error;
    if (m_container) {
        const QStorageInfo volume(dataFolder());
        // -1 stands for unknown free space and skips the check, so an unreadable volume does not
        // block the import. A total size equal to the free space still passes. A plain XML file
        // has no container and is not checked.
        const qint64 available = volume.isValid() ? volume.bytesAvailable() : -1;
        if (available >= 0 && m_container->totalSize() > available) {
            return VKTActionResult::failureWithError(importCodedError(
                262, "There is not enough free space to import this project. (Error code: %llu)",
                VKTLocalizationErrorImportFailedRecoverySuggestion()));
        }
    }

    // The new project's folder is built hidden beside its place; the spool lives in it, so
    // whatever a kill leaves is one building folder for the next clean-up.
    m_projectProxyUUID = QUuid::createUuid();
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl folder = resources.projectPersistentURLForUUID(m_projectProxyUUID, m_dataURL);
    TAVREL_ASSERT(!FS::exists(folder.toLocalFile()), u"Project direcory exists already"_s);
    TAVREL_ASSERT(
        !FS::exists(
            resources.projectWorkingCopyURLForUUID(m_projectProxyUUID, m_dataURL).toLocalFile()),
        u"Project working copy direcory exists already"_s);
    const QString building = VKTCreateProjectAction::buildingPathForFolder(folder.toLocalFile());
    if (!FS::ensureDirectory(building, &error))
        return VKTActionResult::failureWithError(error);
    // Set only once the folder exists. From here on a failing return can rely on
    // performWithContext to remove the folder through m_buildingURL.
    m_projectURL = folder;
    m_buildingURL = QUrl::fromLocalFile(building);
    // Nothing in the folder changes while the reader runs or a question waits: the lock tells
    // the clean-up of another process that the import is alive.
    m_buildingLock = VKTCreateProjectAction::holdBuildingFolder(building);

    // Each phase's time goes to the log ("Import phase …"), for reading where a large project's
    // import spends it.
    QElapsedTimer phase;
    phase.start();
    // restart() returns the elapsed time and starts again from zero, so each line gives the time
    // since the previous one. Phases that end 200 ms and 250 ms after the start are logged with
    // 200 and 50.
    const auto phaseDone = [&](const QString &name) {
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"Import phase %1: %2 ms"_s.arg(name).arg(phase.restart());
    };

    m_spool = std::make_unique<Platform::TextSpool>();
    if (!spoolXMLData(building, *m_spool, &error))
        return VKTActionResult::failureWithError(error);
    phaseDone(u"spool"_s);

    m_lineCount = m_spool->lineCount();
    // Ends the monitor's task on each return below, early failures included, so that beginTask
    // always gets its endTask.
    struct TaskGuard
    {
        VKTProgressMonitor *monitor;
        ~TaskGuard()
        {
            if (monitor)
                monitor->endTask();
        }
    } task { m_monitor };
    // The total is the line count plus five percent in integer arithmetic: 1000 lines give 1050
    // units, 10 lines give 10.
    if (m_monitor)
        m_monitor->beginTask(quint64(m_lineCount) * 105 / 100);

    // Runs before the store and parser are set up, because the parser is chosen by the version and
    // creator found here.
    const VKTActionResultPtr version = runVersionPass();
    if (version->hasNotCompleted())
        return version;
    phaseDone(u"version"_s);
    // No definition means that the header element is missing or its version string is unknown. The
    // user gets the same error for both.
    if (!m_definition)
        return VKTActionResult::failureWithError(requiresUpdateError());
    if (!setupWorkingContext(context, &error))
        return VKTActionResult::failureWithError(error);
    m_abortedByActionResult = VKTActionResult::success();

    m_parser
        = VKTHPRXParser::make(m_definition->HPRXVersion(), m_creator, *m_spool, m_transient, this);
    if (!m_parser)
        return VKTActionResult::failureWithError(requiresUpdateError());

    VKTActionContext &child = *m_childActionContext;
    Platform::ManagedObjectContext &project = *m_projectContext;
    m_abortedByActionResult = VKTActions::performActionBlockAndWait(
        project, [&] { return m_parser->parseInContext(child, m_projectProxyUUID); });
    // Taken over whether or not the parse completed; performWithContext clears it again after a
    // failure.
    m_projectProxy = m_parser->projectProxy();
    phaseDone(u"passes"_s);

    // Folds the result of a step into the overall one. The steps below test that result first, so
    // a failure or cancellation skips the later ones, except for the finish.
    const auto combine = [&](const VKTActionResultPtr &next) {
        m_abortedByActionResult = m_abortedByActionResult->resultByCombiningWithResult(*next);
    };
    if (m_abortedByActionResult->hasCompleted()) {
        combine(VKTActions::performActionBlockAndWait(project, [&] {
            return child.performAction(std::make_shared<VKTValidateNamesMigrationAction>());
        }));
        phaseDone(u"names"_s);
    }
    if (m_abortedByActionResult->hasCompleted()) {
        Platform::Error migrationError;
        const auto migration = VKTProjectImportMigrationAction::makeWithCreatorInfo(
            VKTHPRXCreatorPlatformOfCreator(m_parser->creatorInfo()), m_parser->creatorInfo(),
            &migrationError);
        // A creator for which no migration can be made fails the import before anything is saved,
        // instead of storing a project that was not migrated.
        if (!migration)
            combine(VKTActionResult::failureWithError(migrationError));
        else
            combine(VKTActions::performActionBlockAndWait(
                project, [&] { return child.performAction(migration); }));
        phaseDone(u"migration"_s);
    }
    // The last look at a cancel request in this method: once the save below has begun, the import
    // runs to its end.
    if (m_abortedByActionResult->hasCompleted() && m_monitor && m_monitor->isCancelled())
        m_abortedByActionResult = VKTActionResult::cancelled();
    if (m_abortedByActionResult->hasCompleted()) {
        if (m_monitor)
            m_monitor->setTaskName(importLocalized("Storing project…"));
        Platform::Error saveError;
        if (!saveProject(&saveError))
            m_abortedByActionResult = VKTActionResult::failureWithError(saveError);
        phaseDone(u"save"_s);
    }
    // Fixed before the finish, because the child's actions are to be told how the import went up
    // to here. They are finished after a failure too, so they can undo their part. A failing
    // finish replaces the result, while a successful one does not hide an earlier failure.
    const bool completed = m_abortedByActionResult->hasCompleted();
    const VKTActionResultPtr finished = VKTActions::performActionBlockAndWait(
        project, [&] { return child.finishSuccessfully(completed); });
    if (finished->hasNotCompleted())
        m_abortedByActionResult = finished;
    phaseDone(u"finish"_s);
    // A project without a library record could not be reached by the user, so only a transient
    // import may complete without one.
    if (m_abortedByActionResult->hasCompleted() && !m_projectProxy.get() && !m_transient) {
        m_abortedByActionResult
            = VKTActionResult::failureWithError(Platform::Error(VKTErrorDomain, 182));
    }
    // A failure that carries no error gets the general one, so the caller has something to show. A
    // cancellation passes unchanged.
    if (m_abortedByActionResult->hasNotCompleted() && !m_abortedByActionResult->isCancelled()
        && m_abortedByActionResult->error().isNull()) {
        m_abortedByActionResult
            = VKTActionResult::failureWithError(defaultErrorWithUnderlyingError({}));
    }
    return m_abortedByActionResult;
}

// Reads just far enough to fill m_creator and m_definition. It succeeds without a definition when
// the header is missing or its version unknown; importXML turns that into an error.
VKTActionResultPtr VKTImportProjectFromFileAction::runVersionPass()
{
    ImportVersionPass pass;
    Platform::XMLEventParserLimits limits;
    limits.ignoreDeclaredEncoding = true;
    Platform::XMLEventParser parser(pass, limits);
    Platform::Error error;
    Platform::Error readError;
    // Records whether the parser took the last block. If reading stops while this is still true,
    // the spool itself failed and readError is the one to report; otherwise error already holds
    // the parser's reason.
    bool fed = true;
    const bool read = m_spool->read(
        [&](QByteArrayView bytes) { return fed = parser.feed(bytes, &error); }, &readError);
    // The parser is finished only after all bytes were read, so stopping at the header does not
    // reach this call.
    bool parsed = read && parser.finish(&error);
    if (!read && fed)
        error = readError;
    // Separates the stop requested by ImportVersionPass from other errors. Both this and a found
    // header are needed to go on: a syntax error ahead of the header still fails the import.
    const bool ownStop = error.hasDomainAndCode(Platform::XMLEventParserErrorDomain,
                                                Platform::XMLEventParserStoppedError)
        && error.userInfoValue(Platform::XMLStopReasonErrorKey).toInt()
            == int(Platform::XMLEventParserStop::Handler);
    if (!parsed && !(pass.found && ownStop)) {
        if (error.hasDomainAndCode(Platform::XMLEventParserErrorDomain,
                                   Platform::XMLEventParserStoppedError)
            && error.userInfoValue(Platform::XMLStopReasonErrorKey).toInt()
                == int(Platform::XMLEventParserStop::DocumentType)) {
            QString text = importLocalized("The project XML has a document type declaration, "
                                           "which exchange files never have.");
            return VKTActionResult::failureWithError(Platform::Error(
                VKTErrorDomain, 262,
                userInfoForError(text, VKTLocalizationErrorImportFailedRecoverySuggestion(),
                                 error)));
        }
        TAVREL_LOG(lcProjectImport, Info).noquote()
            << u"The project XML could not be read: %1"_s.arg(error.debugDescription());
        return VKTActionResult::failureWithError(error);
    }
    m_rootFound = pass.found;
    if (!pass.found)
        return VKTActionResult::success();
    m_creator
        = VKTHPRXCreatorInfo::creatorOfFileWithPlatformString(pass.creator, pass.creatorVersion);
    const quint64 version = VKTHPRXDefinition::versionForVersionString(pass.version);
    // Version 0 means that the string was not recognized. m_definition then stays null, while
    // m_creator is already set.
    if (version != 0)
        m_definition = std::make_unique<VKTHPRXDefinition>(version, m_creator);
    return VKTActionResult::success();
}

bool VKTImportProjectFromFileAction::setupWorkingContext(VKTActionContext &context,
                                                         Platform::Error *error)
{
    const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    TAVREL_ASSERT(!model.isNull(), u"No model found"_s);
    auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(model);
    // Only the file name comes from the final store URL. The store is created in the building
    // folder and reaches its place when that folder is renamed, so the name has to be right from
    // the start.
    const QUrl storeURL
        = VKTResourceManager::sharedResourceManager().projectPersistentStoreURLForUUID(
            m_projectProxyUUID, m_dataURL);
    if (!coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                         m_buildingURL.toLocalFile() + u'/' + storeURL.fileName(),
                                         importStoreOptions(), error))
        return false;
    const auto project = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    project->setPersistentStoreCoordinator(coordinator);
    project->performAndWait([&] {
        project->setName(u"Project Context of VKTImportProjectFromFileAction"_s);
        // This is the import's own library context, not the caller's, so library objects made
        // during the parse stay there until the push.
        VKTModel::setLibraryManagedObjectContext(project.get(), context.libraryContext());
        VKTModel::setDataURL(project.get(), m_dataURL);
        VKTModel::setUseExtendedValidations(project.get(), true);
    });
    // The members are set only after everything above has worked; a store that cannot be added
    // leaves both null, and the clean-up skips them.
    m_projectContext = project;
    m_childActionContext = std::make_unique<VKTActionContext>(context);
    m_childActionContext->setProjectContext(project);
    return true;
}

bool VKTImportProjectFromFileAction::saveProject(Platform::Error *error)
{
    bool saved = false;
    m_projectContext->performAndWait([&] {
        // saved is read right after the block, so performBlock must have run the save by the time
        // it returns; otherwise the project counts as not saved.
        const auto save = [&] { saved = m_projectContext->save(error); };
        if (m_monitor)
            m_monitor->performBlock(save);
        else
            save();
    });
    if (!saved) {
        TAVREL_LOG(lcProjectImport, Warning).noquote()
            << u"Could not save project: %1"_s.arg(error ? error->debugDescription() : QString());
    }
    return saved;
}

// May be called repeatedly: without a valid URL it does nothing. The lock is held until the
// removal is over, so no other process's clean-up steps in. If the removal fails, the folder is
// given up to a later clean-up.
void VKTImportProjectFromFileAction::removeBuildingFolder()
{
    if (!m_buildingURL.isValid())
        return;
    const QString building = m_buildingURL.toLocalFile();
    Platform::Error error;
    if (FS::exists(building) && !VKTDebug::vkt_removeItemAtURL(m_buildingURL, &error)) {
        TAVREL_LOG(lcProjectImport, Warning).noquote()
            << u"Could not remove the imported project's folder %1: %2"_s.arg(
                   building, error.localizedDescription());
    }
    m_buildingURL.clear();
    releaseBuildingFolder();
}

VKTActionResultPtr VKTImportProjectFromFileAction::finishSuccessfully(bool successfully,
                                                                      VKTActionContext &context)
{
    // The pointer is taken before the reference is cleared, since both branches need it.
    // m_projectProxy is set again only when the record is found in the library.
    VKTProjectProxy *proxy = m_projectProxy.get();
    m_projectProxy.clear();
    // Only one of the two removals has work to do: the folder is either still being built or
    // already placed. Undoing counts as success, as there is no further result to report.
    if (!successfully) {
        removeBuildingFolder();
        if (m_placedBeforeFinish)
            removePlacedProject(context, proxy);
        return VKTActionResult::success();
    }
    Platform::ManagedObjectContext *library = context.libraryContext().get();
    Platform::Error error;
    VKTProjectProxy *own = nullptr;
    if (proxy && library) {
        library->performAndWait([&] {
            // The record is fetched anew because it may have been deleted between performing and
            // finishing.
            own = dynamic_cast<VKTProjectProxy *>(
                library->existingObjectWithID(proxy->objectID(), &error));
        });
    }
    // Without a record the folder must not be put in place. For a transient import that is
    // acceptable; otherwise the lookup's error is returned, or code 182 when the lookup gave none.
    if (!own || own->isDeleted()) {
        removeBuildingFolder();
        if (m_transient)
            return VKTActionResult::success();
        if (error.isNull())
            error = Platform::Error(VKTErrorDomain, 182);
        return VKTActionResult::failureWithError(error);
    }
    m_projectProxy = own;
    // An invalid URL means that no folder waits to be moved, as after placeTransientProject.
    if (!m_buildingURL.isValid())
        return VKTActionResult::success();
    if (!moveIntoPlace(*library, own, &error))
        return VKTActionResult::failureWithError(error);
    return VKTActionResult::success();
}

// --- Creator check and errors ---

void VKTImportProjectFromFileAction::applicationVersion(quint64 &major, quint64 &minor,
                                                        quint64 &revision)
{
    // Exactly three parts are expected: "24.3.1" gives 24, 3 and 1, while "24.3" leaves all three
    // at 0. A part that is not a number is read as 0.
    const QStringList parts
        = QString::fromLatin1(VKTApplicationVersion::exchangeReleaseString).split(u'.');
    major = minor = revision = 0;
    if (parts.size() != 3)
        return;
    major = parts.at(0).toULongLong();
    minor = parts.at(1).toULongLong();
    revision = parts.at(2).toULongLong();
}

// Only creators on the Mac are held to a version; Windows, iOS and Cloud files pass with any.
// error may be null and is filled only when the answer is false.
bool VKTImportProjectFromFileAction::isCreatorCompatible(const VKTHPRXCreatorInfo &creator,
                                                         Platform::Error *error) const
{
    switch (VKTHPRXCreatorPlatformOfCreator(creator)) {
    case VKTHPRXCreatorPlatformAndroid:
        if (error) {
            *error = Platform::Error(
                VKTErrorDomain, 262,
                userInfoForError(
                    importLocalized("Android projects are not yet supported"),
                    importLocalized("If you need to import this project, please contact support"),
                    {}));
        }
        return false;
    case VKTHPRXCreatorPlatformMac: {
        quint64 major = 0, minor = 0, revision = 0;
        applicationVersion(major, minor, revision);
        // Compares major, then minor, then revision, where a later part counts only if the earlier
        // ones are equal. Against 24.2.1, a creator 24.1.9 or 24.2.1 passes and 24.2.2 does not.
        const bool notNewer = creator.majorVersion() < major
            || (creator.majorVersion() == major && creator.minorVersion() < minor)
            || (creator.majorVersion() == major && creator.minorVersion() == minor
                && creator.revisionVersion() <= revision);
        if (!notNewer && error)
            *error = requiresUpdateError();
        return notNewer;
    }
    case VKTHPRXCreatorPlatformWindows:
    case VKTHPRXCreatorPlatformiOS:
    case VKTHPRXCreatorPlatformCloud:
        return true;
    default:
        if (error)
            *error = defaultErrorWithUnderlyingError({});
        return false;
    }
}

Platform::Error VKTImportProjectFromFileAction::defaultErrorWithUnderlyingError(
    const Platform::Error &underlying) const
{
    return importCodedError(262, "Project import could not be completed. (Error code: %llu)",
                            VKTLocalizationErrorImportFailedRecoverySuggestion(), underlying);
}

Platform::Error VKTImportProjectFromFileAction::requiresUpdateError()
{
    return importCodedError(145, "Project requires a newer version of Tavrel. (Error code: %llu)",
                            importLocalized("Please update Tavrel."));
}

QString VKTImportProjectFromFileAction::defaultErrorRecoverySuggestionForCreatorInfo(
    const VKTHPRXCreatorInfo *creator) const
{
    constexpr quint64 minWindowsMajor = 7, minWindowsMinor = 5, minWindowsRevision = 11;
    if (creator && VKTHPRXCreatorPlatformOfCreator(*creator) == VKTHPRXCreatorPlatformWindows) {
        const quint64 major = creator->majorVersion();
        const quint64 minor = creator->minorVersion();
        // The same part-by-part comparison against 7.5.11: 7.5.10 and 6.9.20 are old, 7.5.11 and
        // 7.6.0 are not. A null creator or another platform gets the general suggestion.
        const bool old = major < minWindowsMajor
            || (major == minWindowsMajor && minor < minWindowsMinor)
            || (major == minWindowsMajor && minor == minWindowsMinor
                && creator->revisionVersion() < minWindowsRevision);
        if (old)
            return importLocalized(
                "Please update Tavrel for Windows to the newest version and export again.");
    }
    return VKTLocalizationErrorImportFailedRecoverySuggestion();
}

// Only null values are left out, so a missing key means that nothing was given. A string that is
// empty but not null is still stored.
QVariantMap VKTImportProjectFromFileAction::userInfoForError(const QString &description,
                                                             const QString &recoverySuggestion,
                                                             const Platform::Error &underlying)
{
    QVariantMap info;
    if (!description.isNull())
        info.insert(Platform::LocalizedDescriptionKey, description);
    if (!recoverySuggestion.isNull())
        info.insert(Platform::LocalizedRecoverySuggestionErrorKey, recoverySuggestion);
    if (!underlying.isNull())
        info.insert(Platform::UnderlyingErrorKey, QVariant::fromValue(underlying));
    return info;
}

// Null before performing and after a failed import. After a successful one this is the record in
// the caller's library context, and it may be null for a transient import.
VKTProjectProxy *VKTImportProjectFromFileAction::projectProxy() const
{
    return m_projectProxy.get();
}
