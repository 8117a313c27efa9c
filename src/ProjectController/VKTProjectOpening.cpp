#include "ProjectController/VKTProjectOpening.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSURL+VKTSameFile.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "ProjectController/ProjectControllerLogging.h"
#include "ProjectController/VKTProjectController.h"
#include "Shell/VKTMetricsEvent.h"

#include <exception>

using namespace Qt::StringLiterals;
using Platform::Error;

namespace VKTProjectOpening {

namespace {

Hooks &hooks()
{
    static Hooks installed;
    return installed;
}

// Without an alert installed the answer is \a unattended, the choice that changes nothing.
int runAlert(const QString &message, const QString &informativeText, const QStringList &buttons,
             int unattended = 0)
{
    if (hooks().alert)
        return hooks().alert(message, informativeText, buttons);
    TAVREL_LOG(lcProjectController, Warning).noquote()
        << u"%1 %2 (no alert: \"%3\")"_s.arg(message, informativeText, buttons.value(unattended));
    return unattended;
}

void createFeedbackMail()
{
    if (hooks().createFeedbackMail)
        hooks().createFeedbackMail();
}

QString localized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

void supportAlert(const char *message, const char *informativeText)
{
    if (runAlert(localized(message), localized(informativeText),
                 { localized("Close"), localized("Contact Support") })
        == 1)
        createFeedbackMail();
}

QUuid recordUUID(VKTProjectProxy *proxy)
{
    QUuid uuid;
    if (Platform::ManagedObjectContext *context = proxy->managedObjectContext())
        context->performAndWait([&] { uuid = proxy->UUID(); });
    else
        uuid = proxy->UUID();
    return uuid;
}

class OpenProjectMetrics : public VKTMetricsProvider
{
public:
    explicit OpenProjectMetrics(QVariantMap measurements)
        : m_measurements(std::move(measurements))
    { }
    QString metricEventName() const override { return VKTMetricsOpenProjectEventName; }
    QVariantMap metricProperties() const override { return {}; }
    QVariantMap metricMeasurements() const override { return m_measurements; }

private:
    QVariantMap m_measurements;
};

void postOpenProject(const VKTMetricsEvent &event, VKTProjectController &controller)
{
    try {
        const auto context = controller.managedObjectContext();
        if (!context)
            return;
        QVariantMap measurements;
        context->performAndWait(
            [&] { measurements = openProjectMeasurements(*context, controller.project()); });
        const OpenProjectMetrics metrics(measurements);
        event.postWithMetricsProvider(&metrics);
    } catch (const std::exception &exception) {
        // The event is dropped; the opening is not affected.
        TAVREL_LOG(lcProjectController, Info).noquote()
            << u"OpenProject event dropped: %1"_s.arg(QString::fromUtf8(exception.what()));
    }
}

// Whether the project of \a uuid keeps its stores in the folders of an open project under
// another record (a project folder that is a link to another one): two controllers would then
// save over each other's copies.
bool sharesFoldersWithAnOpenProject(const VKTProjectLibraryController &library, const QUuid &uuid)
{
    if (uuid.isNull())
        return false;
    const VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    const QUrl dataURL = resources.applicationDataURL();
    const QUrl persistent = resources.projectPersistentURLForUUID(uuid, dataURL);
    const QUrl workingCopy = resources.projectWorkingCopyURLForUUID(uuid, dataURL);
    for (const auto &open : library.projectControllers()) {
        VKTProjectProxy *openProxy = open->projectProxy();
        const QUuid openUUID = openProxy ? recordUUID(openProxy) : QUuid();
        if (openUUID.isNull() || openUUID == uuid)
            continue;
        if (VKTSameFile::sameFile(persistent,
                                  resources.projectPersistentURLForUUID(openUUID, dataURL))
            || VKTSameFile::sameFile(workingCopy,
                                     resources.projectWorkingCopyURLForUUID(openUUID, dataURL)))
            return true;
    }
    return false;
}

std::shared_ptr<VKTProjectController>
registerController(VKTProjectLibraryController &library,
                   const std::shared_ptr<VKTProjectController> &controller)
{
    library.addProjectController(controller);
    controller->makeWindowControllers();
    return controller;
}

std::shared_ptr<VKTProjectController> repairOffer(VKTProjectLibraryController &library,
                                                  VKTProjectProxy *proxy, const Error &error)
{
    QString name;
    if (Platform::ManagedObjectContext *context = proxy->managedObjectContext())
        context->performAndWait([&] { name = proxy->name(); });
    const QString message
        = VKTLocalization::VKTLocalizedString("Project \"%@\" needs to be repaired.",
                                              u"Project \"%1\" needs to be repaired."_s)
              .arg(name);
    const QString informative
        = localized(
              "Tavrel has encountered an issue trying to open the project. Click \"Repair\" to "
              "attempt to restore and open it.")
        + u"\n\n"_s + localized("Error: ") + error.localizedDescription();
    if (runAlert(message, informative, { localized("Repair"), localized("Don't Open") }, 1) != 0)
        return nullptr;
    if (!createRepairBackup())
        return nullptr;
    // The alerts and the backup wait for the user: the project may have been opened meanwhile,
    // and a repair must never run on a store another controller holds.
    if (const auto open = openProjectControllerForProjectProxy(library, proxy))
        return open;
    Error repairError;
    // The opening that found the damage asked for the password first (or skipped it): the
    // repair does not ask again.
    const auto controller = VKTProjectController::make(proxy,
                                                       VKTProjectControllerOptionRepair
                                                           | VKTProjectControllerOptionSkipPassword
                                                           | (library.isHeadless() ? 1 : 0),
                                                       &repairError);
    if (!controller) {
        TAVREL_LOG(lcProjectController, Warning).noquote()
            << u"Unable to repair project: %1"_s.arg(repairError.debugDescription());
        supportAlert("Project data could not be repaired.",
                     "Tavrel could not automatically repair the project. Please click \"Contact "
                     "Support\" to generate a report.");
        return nullptr;
    }
    return registerController(library, controller);
}

} // namespace

void setHooks(Hooks installed)
{
    hooks() = std::move(installed);
}

void install(VKTProjectLibraryController &library)
{
    const std::weak_ptr<VKTProjectLibraryController> weak = library.weak_from_this();
    library.setProjectOpener(
        [weak](VKTProjectProxy *proxy,
               bool display) -> VKTProjectLibraryController::ProjectControllerPtr {
            const auto strong = weak.lock();
            if (!strong)
                return nullptr;
            return openProjectController(*strong, proxy, 0, display && !strong->isHeadless());
        });
    VKTProjectController::setReopener([weak](VKTProjectProxy *proxy) {
        if (const auto strong = weak.lock())
            openProjectController(*strong, proxy, 0, !strong->isHeadless());
    });
    VKTProjectController::setRepairBackupPerformer([](const QUrl &destination, Error *error) {
        if (!hooks().performBackup)
            return Platform::setError(
                error,
                Error::make(VKTErrorDomain, 133, u"The backup of the library is not available."_s));
        return hooks().performBackup(destination, error);
    });
}

std::shared_ptr<VKTProjectController>
openProjectControllerForProjectProxy(const VKTProjectLibraryController &library,
                                     VKTProjectProxy *proxy)
{
    if (!proxy)
        return nullptr;
    const QUuid uuid = recordUUID(proxy);
    for (const auto &open : library.projectControllers()) {
        VKTProjectProxy *openProxy = open->projectProxy();
        if (openProxy == proxy || (!uuid.isNull() && openProxy && recordUUID(openProxy) == uuid))
            return std::dynamic_pointer_cast<VKTProjectController>(open);
    }
    return nullptr;
}

std::shared_ptr<VKTProjectController> createProjectController(VKTProjectLibraryController &library,
                                                              VKTProjectProxy *proxy,
                                                              VKTProjectControllerOptions options,
                                                              Error *error)
{
    TAVREL_ASSERT(proxy, Platform::invalidParameterMessage("projectProxy"));
    if (openProjectControllerForProjectProxy(library, proxy)) {
        Platform::setError(error,
                           Error::make(VKTErrorDomain, ErrorCodeProjectAlreadyOpen,
                                       u"The project is open already."_s));
        return nullptr;
    }
    if (sharesFoldersWithAnOpenProject(library, recordUUID(proxy))) {
        Platform::setError(
            error,
            Error::make(VKTErrorDomain, ErrorCodeProjectAlreadyOpen,
                        u"The project's folder is the folder of an open project."_s));
        return nullptr;
    }
    const auto controller = VKTProjectController::make(proxy, options, error);
    if (!controller)
        return nullptr;
    return registerController(library, controller);
}

std::shared_ptr<VKTProjectController>
createProjectControllerWithDialogs(VKTProjectLibraryController &library, VKTProjectProxy *proxy,
                                   VKTProjectControllerOptions options)
{
    Error error;
    if (const auto controller = createProjectController(library, proxy, options, &error))
        return controller;
    TAVREL_LOG(lcProjectController, Warning).noquote()
        << u"Unable to open project %1: %2"_s.arg(quintptr(proxy), 0, 16)
               .arg(error.debugDescription());
    if (error.hasDomainAndCode(VKTErrorDomain, VKTErrorCodeProjectInvalid))
        return repairOffer(library, proxy, error);
    if (error.isUserCancelled())
        return nullptr;
    supportAlert("Could not open project.",
                 "Tavrel could not open the project. Please click \"Contact Support\" to "
                 "generate a report.");
    return nullptr;
}

std::shared_ptr<VKTProjectController> openProjectController(VKTProjectLibraryController &library,
                                                            VKTProjectProxy *proxy,
                                                            VKTProjectControllerOptions options,
                                                            bool display)
{
    TAVREL_ASSERT(proxy, Platform::invalidParameterMessage("projectProxy"));
    TAVREL_ASSERT(!library.isHeadless() || !display,
                  Platform::invalidParameterMessage("!self.headless || !display"));
    const VKTMetricsEvent event;
    std::shared_ptr<VKTProjectController> controller
        = openProjectControllerForProjectProxy(library, proxy);
    if (!controller)
        controller = createProjectControllerWithDialogs(library, proxy,
                                                        options | (library.isHeadless() ? 1 : 0));
    if (!controller)
        return nullptr;
    if (display) {
        controller->showWindows();
        if (hooks().windowsShown)
            hooks().windowsShown();
        library.noteRecentProject(controller->projectProxy());
    }
    postOpenProject(event, *controller);
    return controller;
}

std::shared_ptr<VKTProjectController> openProjectController(VKTProjectLibraryController &library,
                                                            VKTProjectProxy *proxy,
                                                            VKTProjectControllerOptions options,
                                                            bool display, Error *error)
{
    TAVREL_ASSERT(proxy, Platform::invalidParameterMessage("projectProxy"));
    TAVREL_ASSERT(!library.isHeadless() || !display,
                  Platform::invalidParameterMessage("!self.headless || !display"));
    std::shared_ptr<VKTProjectController> controller
        = openProjectControllerForProjectProxy(library, proxy);
    if (!controller)
        controller = createProjectController(library, proxy,
                                             options | (library.isHeadless() ? 1 : 0), error);
    if (controller && display) {
        controller->showWindows();
        if (hooks().windowsShown)
            hooks().windowsShown();
        library.noteRecentProject(controller->projectProxy());
    }
    return controller;
}

bool createRepairBackup()
{
    VKTResourceManager &resources = VKTResourceManager::sharedResourceManager();
    qint64 index = 0;
    while (Platform::FileSystem::exists(resources.repairBackupURLWithIndex(index).toLocalFile()))
        ++index;
    const QUrl destination = resources.repairBackupURLWithIndex(index);
    for (;;) {
        Error error;
        if (hooks().performBackup && hooks().performBackup(destination, &error))
            return true;
        if (!hooks().performBackup)
            error = Error::make(VKTErrorDomain, 133,
                                u"The backup of the library is not available."_s);
        const QString informative
            = VKTLocalization::vkt_stringByAppendingLocalizedDescriptionForError(
                VKTLocalization::VKTLocalizedString(
                    "backup.alert.unableToCreateBackup.informativeText",
                    u"This backup is created as a safety net for possible failures in application "
                    u"updates. You can skip the backup, but this may result in future data loss."_s),
                error, true);
        switch (
            runAlert(localized("Could not create backup of project library."), informative,
                     { localized("Feedback & Quit"), localized("Skip"), localized("Try Again") })) {
        case 1:
            return true;
        case 2:
            continue;
        default:
            createFeedbackMail();
            if (hooks().terminate)
                hooks().terminate();
            return false;
        }
    }
}

bool openSelectedProjectProxies(VKTProjectLibraryController &library,
                                const QList<VKTProjectProxy *> &proxies)
{
    bool allOpened = true;
    for (VKTProjectProxy *proxy : proxies)
        allOpened = openProjectController(library, proxy, 0, !library.isHeadless()) && allOpened;
    return allOpened;
}

bool validateCommand(VKTProjectLibraryController &library, const QString &command)
{
    if (hooks().modalWindowShown && hooks().modalWindowShown())
        return false;
    if (command == u"clearRecentProjects:"_s)
        return !library.recentProjects().isEmpty();
    return true;
}

QVariantMap openProjectMeasurements(Platform::ManagedObjectContext &context, VKTProject *project)
{
    const Platform::Clock::TimePoint start = Platform::Clock::currentTime();
    auto count = [&](const QString &entity, const Platform::Predicate &predicate = {}) {
        return context.count(Platform::FetchRequest(entity, predicate)).value_or(0);
    };
    auto documentsOf = [&](const QString &rendererType) {
        return count(u"Document"_s, Platform::Predicate::equal(u"rendererType"_s, rendererType));
    };
    QVariantMap measurements {
        { u"NumDocs"_s, count(u"Document"_s) },
        { u"NumTextDocs"_s, documentsOf(VKTRendererTypeText) },
        { u"NumPDFDocs"_s, documentsOf(VKTRendererTypePDF) },
        { u"NumAudioDocs"_s, documentsOf(VKTRendererTypeAudio) },
        { u"NumVideoDocs"_s, documentsOf(VKTRendererTypeVideo) },
        { u"NumImageDocs"_s, documentsOf(VKTRendererTypeImage) },
        { u"NumGeoDocs"_s, documentsOf(VKTRendererTypeGeo) },
        { u"NumQuotations"_s, count(u"Quotation"_s) },
        { u"NumMemos"_s, count(u"Memo"_s) },
        { u"NumCodes"_s, count(u"Tag"_s) },
        { u"NumNetworks"_s, count(u"Network"_s) },
        { u"NumComments"_s, count(u"Comment"_s) },
        { u"NumGroups"_s, count(u"EntityGroup"_s) },
        { u"NumUsers"_s, count(u"User"_s) },
        { u"NumMemoMemoLinks"_s, count(u"MemoMemoLink"_s) },
        { u"NumMemoQuotationLinks"_s, count(u"MemoQuotationLink"_s) },
        { u"NumMemoTagLinks"_s, count(u"MemoTagLink"_s) },
        { u"NumTagTagLinks"_s, count(u"TagTagLink"_s) },
        { u"NumQuotationQuotationLinks"_s, count(u"QuotationQuotationLink"_s) },
        { u"NumTagQuotationLinks"_s, count(u"TagQuotationLink"_s) },
        { u"NumRelations"_s, count(u"Relation"_s) },
        { u"NameLength"_s, project ? project->name().size() : 0 },
        { u"ProjectIsInIntercoderMode"_s,
          project && project->isInIntercoderAgreementMode() ? 1 : 0 },
    };
    measurements.insert(
        u"MetricDuration"_s,
        std::chrono::duration<double>(Platform::Clock::currentTime() - start).count());
    return measurements;
}

} // namespace VKTProjectOpening
