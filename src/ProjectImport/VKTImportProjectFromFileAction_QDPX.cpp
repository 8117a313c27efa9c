// The REFI-QDA branch of the exchange import: the importer of the container fills the new store.

#include "ProjectImport/VKTImportProjectFromFileAction.h"

#include "Actions/NSManagedObjectContext+VKTActions.h"
#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTCreateProjectAction.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/ZipReader.h"
#include "Platform/FileSystem/FileSystem.h"
#include "ProjectImport/VKTImportProjectPrompts.h"
#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include <optional>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

// Runs the import of a REFI-QDA container from the project document to the stored project. The
// document is read first, then the hidden building folder and the working contexts are set up, and
// the importer fills the project on the project context's queue while this call waits. The outcome
// is kept in m_abortedByActionResult, and each later step (cancellation check, save, finish of the
// child context, record check) may turn a completed result into another one. The steps must stay
// in this order, since each tests what the earlier ones left there.
VKTActionResultPtr VKTImportProjectFromFileAction::importQDPX(VKTActionContext &context)
{
    Platform::Error error;
    if (!m_container)
        return VKTActionResult::failureWithError(defaultErrorWithUnderlyingError({}));
    // Read before anything is created, so a container without a usable document fails without
    // leaving a folder behind.
    std::optional<QByteArray> xml
        = VKTImportQDPXProjectFromFile::projectXMLData(*m_container, m_URL, &error);
    if (!xml)
        return VKTActionResult::failureWithError(error);

    // The new project's folder is built hidden beside its place, as for the other formats.
    m_projectProxyUUID = QUuid::createUuid();
    const QUrl folder = VKTResourceManager::sharedResourceManager().projectPersistentURLForUUID(
        m_projectProxyUUID, m_dataURL);
    const QString building = VKTCreateProjectAction::buildingPathForFolder(folder.toLocalFile());
    if (!FS::ensureDirectory(building, &error))
        return VKTActionResult::failureWithError(error);
    // The members are set only once the folder exists.
    m_projectURL = folder;
    m_buildingURL = QUrl::fromLocalFile(building);
    m_buildingLock = VKTCreateProjectAction::holdBuildingFolder(building);
    // Must succeed before the lines below, which dereference the child action context and the
    // project context.
    if (!setupWorkingContext(context, &error))
        return VKTActionResult::failureWithError(error);

    // Ends the task on every way out from here on, and does nothing without a monitor.
    struct TaskGuard
    {
        VKTProgressMonitor *monitor;
        ~TaskGuard()
        {
            if (monitor)
                monitor->endTask();
        }
    } task { m_monitor };
    if (m_monitor) {
        m_monitor->setTaskName(
            VKTLocalization::VKTLocalizedString("Importing project…", u"Importing project…"_s));
        m_monitor->beginTask(100);
    }

    VKTActionContext &child = *m_childActionContext;
    Platform::ManagedObjectContext &project = *m_projectContext;
    VKTProjectProxy *proxy = nullptr;
    // Kept until the project is stored: the record's password verifier is derived meanwhile.
    std::optional<VKTImportQDPXProjectFromFile> importer;
    // The block may capture locals by reference because the call returns only after it has run.
    // The bytes are moved into the importer, so xml must not be used afterwards.
    m_abortedByActionResult = VKTActions::performActionBlockAndWait(project, [&] {
        // The importer holds the only copy of the bytes, which it lets go once they are parsed.
        importer.emplace(m_URL, std::move(*xml), m_container.get(), child, m_projectProxyUUID);
        // The linked-documents folder panel of the installed prompts; without one, none.
        if (const auto &choose = VKTImportProjectPrompts::hooks().chooseLinkedDocumentsFolder)
            importer->setFolderQuestion(
                [choose](const QString &message,
                         const QString &startFolder) -> std::optional<QString> {
                    const std::optional<QUrl> chosen = choose(message, startFolder);
                    // A dismissed panel and a choice that is no local folder are treated alike:
                    // the importer gets no folder.
                    if (!chosen || !chosen->isLocalFile())
                        return std::nullopt;
                    return chosen->toLocalFile();
                });
        return importer->importFromQDPX(child, &proxy);
    });
    m_projectProxy = proxy;

    // The importer may complete although the user cancelled meanwhile; turning the result here
    // keeps such a project from being saved.
    if (m_abortedByActionResult->hasCompleted() && m_monitor && m_monitor->isCancelled())
        m_abortedByActionResult = VKTActionResult::cancelled();
    if (m_abortedByActionResult->hasCompleted()) {
        if (m_monitor)
            m_monitor->setTaskName(
                VKTLocalization::VKTLocalizedString("Storing project…", u"Storing project…"_s));
        Platform::Error saveError;
        if (!saveProject(&saveError))
            m_abortedByActionResult = VKTActionResult::failureWithError(saveError);
    }
    // The verifier goes into the record before the record is stored, however the import ended.
    if (importer) {
        importer->storePasswordVerifier();
        // The importer holds pointers to the container and the child context, so it is released
        // before that context is finished.
        importer.reset();
    }
    // Taken after the save, so the child context is told of a failed save as well and not only of
    // a failed import.
    const bool completed = m_abortedByActionResult->hasCompleted();
    const VKTActionResultPtr finished = VKTActions::performActionBlockAndWait(
        project, [&] { return child.finishSuccessfully(completed); });
    if (finished->hasNotCompleted())
        m_abortedByActionResult = finished;
    // A transient import is exempt from the need for a library record.
    if (m_abortedByActionResult->hasCompleted() && !m_projectProxy.get() && !m_transient)
        m_abortedByActionResult
            = VKTActionResult::failureWithError(Platform::Error(VKTErrorDomain, 182));
    // A failure must carry an error to show, so one that came without gets the general import
    // error. A cancellation is left as it is.
    if (m_abortedByActionResult->hasNotCompleted() && !m_abortedByActionResult->isCancelled()
        && m_abortedByActionResult->error().isNull())
        m_abortedByActionResult
            = VKTActionResult::failureWithError(defaultErrorWithUnderlyingError({}));
    return m_abortedByActionResult;
}
