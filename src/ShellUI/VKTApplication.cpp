#include "ShellUI/VKTApplication.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "ActionsUI/VKTConverterPasswordAlert.h"
#include "ActionsUI/VKTProgressWindowController.h"
#include "AgreementUI/VKTAgreementUI.h"
#include "AnalysisTablesUI/VKTTagCooccurrenceTableWindowController.h"
#include "AnalysisTablesUI/VKTTagDocumentTableWindowController.h"
#include "CodingToolsUI/VKTAutoCodingWindowController.h"
#include "CodingToolsUI/VKTFocusGroupsWizardController.h"
#include "CodingToolsUI/VKTRedundantCodingsAnalyzerWindowController.h"
#include "CodingToolsUI/VKTSplitTagWindowController.h"
#include "Common/NSString+VKTLocalization.h"
#include "Conversion/VKTQHTML2Converter.h"
#include "DataImportUI/VKTDataImportUI.h"
#include "EditingActionsUI/VKTActionQuestionAlert.h"
#include "EditingActionsUI/VKTDropMenuPresenter.h"
#include "EditorsUI/VKTCommentPopover.h"
#include "EditorsUI/VKTEditorsUI.h"
#include "EntityListsUI/VKTEntitiesArea.h"
#include "ExportsUI/VKTExportsUI.h"
#include "Externals/WZFoundation/Views/WZPlatformHooks.h"
#include "Externals/WZFoundation/Windows/NSResponder+WZErrorPresentationAdditions.h"
#include "Inspectors/Model/VKTInspectorTransformers.h"
#include "InspectorsUI/VKTLinkedEntityInspector.h"
#include "InterfaceUI/NSApplication+VKTErrorPresentation.h"
#include "InterfaceUI/NSWindow+VKTAdditions.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Library/VKTBackupAction.h"
#include "Library/VKTGarbageCollectionAction.h"
#include "Library/VKTProjectLibraryController.h"
#include "LibraryUI/VKTFeedbackDragFileWindowController.h"
#include "MediaUI/VKTMediaUI.h"
#include "ModelKit/VKTResourceManager.h"
#include "NetworkEditorUI/VKTNetworkEditorUI.h"
#include "PagedEditorsUI/VKTPagedEditorsUI.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Event.h"
#include "Platform/AppKit/MediaPlayer.h"
#include "Platform/AppKit/ModifierSource.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Process/MailComposer.h"
#include "Platform/System/SystemUser.h"
#include "Platform/XML/XMLSchema.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTPreviewsUI.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectController/VKTProjectOpening.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectMergeUI/VKTProjectMergeUI.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"
#include "Query/VKTQueryModelHooks.h"
#include "QueryWindowsUI/VKTQueryEditorWindowController.h"
#include "QueryWindowsUI/VKTQueryToolWindowController.h"
#include "Shell/VKTLogger.h"
#include "Shell/VKTMetricsEvent.h"
#include "ShellUI/VKTAppDelegate.h"
#include "ShellUI/VKTEnterPasswordWindowController.h"
#include "ShellUI/VKTImportProjectPrompts.h"
#include "ShellUI/VKTMergeUserWindowController.h"
// The window controller's header holds its views by QPointer: their classes must be known.
#include "ShellUI/VKTProjectLibraryButtonTableView.h"
#include "ShellUI/VKTProjectLibraryWindowController.h"
#include "ShellUI/VKTRenameProjectWindowController.h"
#include "ShellUI/VKTSetPasswordWindowController.h"
#include "ShellUI/VKTShellProjectSheets.h"
#include "WordFrequenciesUI/VKTWordFrequenciesWindowController.h"
#include "WordFrequenciesUI/VKTWordListsWindowController.h"

#include <QCoreApplication>
#include <QIcon>
#include <QStringList>

#include <memory>

using namespace Qt::StringLiterals;

VKTApplication::VKTApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

VKTApplication::~VKTApplication() = default;

namespace {
void applicationInstallBundleInfo()
{
    const Platform::Bundle &bundle = Platform::Bundle::mainBundle();
    VKTResourceManager::setBundleInfo(
        { bundle.bundleName(), bundle.bundleIdentifier(), bundle.shortVersionString() });
}
} // namespace

void VKTInstallApplicationHooks()
{
    applicationInstallBundleInfo();
    WZPlatformHooks::install();
    VKTAdditions::installOrderingPause();
    // Errors that responders, actions and windows without a project present end in the
    // application's presentation too, so that each is counted.
    WZErrorPresentationAdditions::setApplicationPresenter([](const Platform::Error &error,
                                                             Platform::Window *window,
                                                             std::function<void(bool)> completion) {
        VKTErrorPresentation::presentError(Platform::Application::shared(), error, window,
                                           std::move(completion));
    });
    VKTQueryModelHooks::install();
    VKTPresentationModelHooks::install();
    // The words of flags and relation attributes, which layouts and presentations read by name.
    VKTInspectorTransformers::registerTransformers();
    VKTMetricsEvent::setSenderNameFunction(
        [](const Platform::Object &sender) -> std::optional<QString> {
            if (const auto *naming = dynamic_cast<const VKTMetricsNaming *>(&sender)) {
                const QString name = naming->vkt_nameForMetrics();
                return name.isEmpty() ? QString() : name;
            }
            if (dynamic_cast<const Platform::Responder *>(&sender))
                return QString();
            return std::nullopt;
        });
}

namespace {
// The default library folder, made when it is missing and no other one was chosen.
void applicationPrepareDefaultLibraryFolder()
{
    if (Platform::SystemUser::isSuperUser())
        return;
    if (!Platform::UserDefaults::standardUserDefaults()
             .stringForKey(VKTResourceManager::applicationFilesPathDefaultsKey())
             .isEmpty())
        return;
    const QString folder
        = VKTResourceManager::sharedResourceManager().defaultApplicationFilesURL().toLocalFile();
    // A failure shows later: the log says it cannot open its file, the lock step fails.
    Platform::FileSystem::ensureDirectory(folder);
}

// The command line and the superuser's refusal need no display: they run over a core
// application, never make the widget one, and end the process.
int applicationRunCommandLineWithoutDisplay(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(Platform::Bundle::mainBundle().bundleName());
    applicationInstallBundleInfo();
    applicationPrepareDefaultLibraryFolder();
    VKTLogger::sharedInstance();
    VKTAppDelegate delegate;
    delegate.announceLaunchAndHandleCommandLine();
    return 0;
}

QStringList applicationArgumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    return arguments;
}
} // namespace

namespace {
// The per-controller part: everything the starting controller needs before it restores the
// last run's windows.
void applicationInstallLibraryControllerHooks(VKTProjectLibraryController &library)
{
    library.setErrorPresenter([](const Platform::Error &error, QObject *window) {
        // A sheet answers after this returns: the answer is shared, and only a presentation
        // that ended here (modal, or a conversion report) can tell of a recovery.
        const auto recovered = std::make_shared<bool>(false);
        auto *platformWindow = qobject_cast<Platform::Window *>(window);
        VKTErrorPresentation::presentError(
            Platform::Application::shared(), error, platformWindow,
            [recovered](bool didRecover) { *recovered = didRecover; });
        return *recovered;
    });
    library.setWindowHooks(VKTApplicationWindowHooks());
    VKTProjectOpening::install(library);
}
} // namespace

VKTProjectLibraryController::WindowHooks VKTApplicationWindowHooks()
{
    VKTProjectLibraryController::WindowHooks windowHooks;
    windowHooks.projectControllerOfWindow
        = [](QObject *window) -> VKTProjectLibraryController::ProjectControllerPtr {
        auto *platformWindow = qobject_cast<Platform::Window *>(window);
        const auto *controller = platformWindow
            ? dynamic_cast<const VKTWindowController *>(platformWindow->windowController())
            : nullptr;
        return controller ? controller->projectController() : nullptr;
    };
    windowHooks.sheetParent = [](QObject *window) -> QObject * {
        auto *platformWindow = qobject_cast<Platform::Window *>(window);
        return platformWindow ? platformWindow->sheetParent() : nullptr;
    };
    windowHooks.mainWindow
        = []() -> QObject * { return Platform::Application::shared().mainWindow(); };
    windowHooks.parentWindow = [](QObject *window) -> QObject * {
        if (auto *widget = qobject_cast<QWidget *>(window))
            return widget->parentWidget() ? widget->parentWidget()->window() : nullptr;
        return nullptr;
    };
    return windowHooks;
}

VKTProjectController::CloseAnswer VKTAskToSaveProjectChanges(const QString &displayName)
{
    const auto text = [](const char *english) {
        return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
    };
    Platform::Alert alert;
    alert.setAlertStyle(Platform::AlertStyle::Warning);
    alert.setMessageText(
        text("Do you want to save the changes to \"%@\"?").replace(u"%@"_s, displayName));
    alert.setInformativeText(text("If you don't save the changes, they will be lost."));
    alert.addButton(text("Yes"));
    alert.addButton(text("No"));
    alert.addButton(text("Cancel"));
    const Platform::ModalResponse response = alert.runModal();
    // A run ended by the quitting application answers no button: nothing is decided for the
    // user, and the project stays open.
    if (Platform::Application::shared().isTerminationApproved())
        return VKTProjectController::CloseAnswerCancel;
    switch (response) {
    case Platform::ModalResponseFirstButton:
        return VKTProjectController::CloseAnswerSave;
    case Platform::ModalResponseFirstButton + 1:
        return VKTProjectController::CloseAnswerDiscard;
    default:
        return VKTProjectController::CloseAnswerCancel;
    }
}

void VKTInstallLibraryHooks()
{
    VKTProjectOpening::Hooks opening;
    opening.alert
        = [](const QString &message, const QString &informativeText, const QStringList &buttons) {
              Platform::Alert alert;
              alert.setAlertStyle(Platform::AlertStyle::Critical);
              alert.setMessageText(message);
              alert.setInformativeText(informativeText);
              for (const QString &button : buttons)
                  alert.addButton(button);
              return int(alert.runModal() - Platform::ModalResponseFirstButton);
          };
    opening.performBackup = [](const QUrl &destination, Platform::Error *error) {
        VKTPerformOptions options;
        options.showHUD = false;
        options.presentError = false;
        options.windowForSheet = nullptr;
        const VKTActionResultPtr result
            = VKTActions::performAction(&Platform::Application::shared(),
                                        std::make_shared<VKTBackupAction>(destination), options);
        if (result && result->hasCompleted())
            return true;
        if (result)
            Platform::setError(error, result->error());
        return false;
    };
    opening.createFeedbackMail = [] {
        if (VKTAppDelegate *delegate = VKTAppDelegate::sharedDelegate())
            delegate->createFeedbackMail();
    };
    opening.terminate = [] { Platform::Application::shared().terminate(nullptr); };
    opening.modalWindowShown
        = [] { return Platform::Application::shared().isModalWindowShowing(); };
    // A project opened with display whose window could not be made brings the library window.
    opening.windowsShown
        = [] { VKTProjectLibraryWindowController::showLibraryWindowWhenNoWindowShows(); };
    VKTProjectOpening::setHooks(std::move(opening));

    VKTProjectLibraryController::LifecycleHooks hooks;
    hooks.performCleanUp = [](VKTProjectLibraryController &library) {
        VKTActions::performAction(library, std::make_shared<VKTGarbageCollectionAction>());
    };
    hooks.installRecentProjectsMenu = [] {
        if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController())
            applicationInstallLibraryControllerHooks(*library);
    };
    hooks.restorationSuppressedByKeys = [] {
        const Platform::ModifierFlags flags = Platform::ModifierSource::currentFlags();
        return flags.testFlag(Platform::ModifierFlag::Option)
            && flags.testFlag(Platform::ModifierFlag::Command);
    };
    // The library window adds its own (show and release the window, its state hooks).
    VKTProjectLibraryWindowController::installLibraryHooks(std::move(hooks));
}

int VKTApplicationMain(int argc, char **argv)
{
    // libxml2 is set up once, before any thread can use it; the media back end is named while
    // no other thread reads the environment.
    Platform::XML::initializeParser();
    Platform::MediaPlayer::chooseBackEnd();
    if (Platform::SystemUser::isSuperUser()
        || VKTAppDelegate::argumentsHoldOption(applicationArgumentsOf(argc, argv)))
        return applicationRunCommandLineWithoutDisplay(argc, argv);

    VKTApplication application(argc, argv);
    VKTApplication::setApplicationName(Platform::Bundle::mainBundle().bundleName());
    // The icon windows and the library window show, and the desktop entry the window system
    // groups the windows under.
    VKTApplication::setWindowIcon(
        QIcon(Platform::Bundle::mainBundle().pathForResource(u"ApplicationIcon"_s, u"svg"_s)));
    VKTApplication::setDesktopFileName(u"org.tavrel.Tavrel"_s);
    VKTInstallApplicationHooks();
    VKTInstallLibraryHooks();
    // Protected projects ask for their password when opened and when duplicated.
    VKTEnterPasswordWindowController::installAsProjectPasswordPrompt();
    // The exchange import asks through the same windows.
    VKTInstallImportProjectPrompts();
    // An edited project asks before it closes (closing the window, quitting).
    VKTProjectController::setDefaultCloseQuestion(VKTAskToSaveProjectChanges);
    // Displayed projects get a controller with a registry of their windows.
    VKTWindowedProjectController::install();
    // The project's rename, password and user commands show the shell's dialogs.
    VKTShellProjectSheets::install();
    VKTProjectWindowController::install();
    // The query editor of smart codes and smart groups (opened from their lists and menus, and
    // for each new one), and Project ▸ Query Tool.
    VKTQueryEditorWindowController::install();
    VKTQueryToolWindowController::install();
    // The managers' and the query tool's "Export as Spreadsheet".
    VKTExportsUI::install();
    // Tools ▸ Word Frequencies and the entities' "Open in Word Frequencies".
    VKTWordFrequenciesWindowController::install();
    // Tools ▸ Code Co-Occurrence Table and Tools ▸ Code-Document Table.
    VKTTagCooccurrenceTableWindowController::install();
    VKTTagDocumentTableWindowController::install();
    // Tools ▸ Word Lists and the word frequencies' "Word Lists…".
    VKTWordListsWindowController::install();
    // Tools ▸ Auto Coding….
    VKTAutoCodingWindowController::install();
    // Tools ▸ Code Focus Groups….
    VKTFocusGroupsWizardController::install();
    // A code's context menu ▸ Split Code….
    VKTSplitTagWindowController::install();
    // Tools ▸ Redundant Codings.
    VKTRedundantCodingsAnalyzerWindowController::install();
    // File ▸ Merge Project… with its review sheet and report.
    VKTProjectMergeUI::install();
    // File ▸ Import Data: the survey, code-list and document-groups imports.
    VKTDataImportUI::registerDataImportCommands();
    // Project ▸ Intercoder Agreement Mode… with its confirmation sheet.
    VKTAgreementUI::install();
    // Documents open in their editors (text documents in the text editor), memos in the memo
    // editor; lists and inspector panes show comments in the comment popover.
    VKTEditorsUI::install();
    // Image documents open in the image editor.
    VKTPagedEditorsUI::install();
    // Networks open in the network editor.
    VKTNetworkEditorUI::install();
    // Media previews float over their editors with the media editor's preview view.
    VKTMediaUI::install();
    // The rows of the lists' preview mode show the entity preview.
    VKTPreviewsUI::install();
    // Edited memos and comments are stored as QHTML2.
    VKTQHTML2Converter::install();
    VKTEntitiesArea::setCommentPopoverMaker(&VKTCommentPopover::createPopoverControllerForEntity);
    VKTLinkedEntityInspector::setCommentPopoverMaker(
        &VKTCommentPopover::createPopoverControllerForEntity);
    VKTSetPasswordWindowController::installAsDuplicationPasswordPrompt();
    // A mail whose files the mail program cannot take shows them in the attachment window.
    VKTFeedbackDragFileWindowController::installAttachmentWindowPresenter();
    VKTProgressWindowController::installAsUserInteractionHandler();
    // A protected office document asks for its password while it is imported.
    VKTConverterPasswordAlert::installForSharedProgressWindow();
    // The questions editing actions ask while they run (orphaned quotations of deleted codes…).
    VKTActionQuestionAlert::install();
    // Codes dropped on a code and quotations on a quotation ask with a pop-up menu.
    VKTDropMenuPresenter::install();
    // Deleting users still referenced asks for the user who takes over their work.
    VKTMergeUserWindowController::installAsHeirPrompt();
    Platform::MailComposer::setURLOpener(
        [](const QUrl &url) { return Platform::Workspace::sharedWorkspace().openURL(url); });

    applicationPrepareDefaultLibraryFolder();
    VKTLogger &logger = VKTLogger::sharedInstance();
    VKTMetricsEvent::installAsUsageEventHandler(logger);

    auto delegate = std::make_unique<VKTAppDelegate>();
    Platform::Application &app = Platform::Application::shared();
    app.setDelegate(delegate.get());
    // An exception out of a menu item, key equivalent or button is logged and shown, never
    // thrown through the event loop.
    app.setExceptionHandler([](const QString &what, const std::exception *exception) {
        VKTAppDelegate::reportException(what.toUtf8().constData(), exception);
    });
    app.installTerminationSignalHandler();
    const int status = app.run();
    app.setDelegate(nullptr);
    delegate.reset();
    // The library is shut down and every log line written by now. The process ends here, before
    // static objects of the layers (the kit's event observations among them) would be torn down
    // after the application object they need.
    Platform::UserDefaults::standardUserDefaults().synchronize();
    VKTAppDelegate::exitProcess(status);
    return status;
}
