/*
 * Runs the four-stage wizard that switches libraries and hands the result to a switch handler. The
 * controller holds the agreed option, location, copy flag and URLs; its setters pass changes on to
 * the stages that need them. Stages 2 and 3 collect the user's choices in their own fields, and
 * the window's delegate calls copy these into the controller when a stage is left in either
 * direction. The confirmation stage shows the controller's values, and finished() turns them into
 * a mode and a destination for the handler.
 */
#include "ShellUI/VKTSwitchLibraryWizardController.h"

#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"
#include "Library/VKTSwitchLibraryAction.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Shell/Launch/VKTApplicationLauncher.h"
#include "ShellUI/ShellUILogging.h"
#include "ShellUI/VKTSwitchLibraryStage1Controller.h"
#include "ShellUI/VKTSwitchLibraryStage2Controller.h"
#include "ShellUI/VKTSwitchLibraryStage3Controller.h"
#include "ShellUI/VKTSwitchLibraryStage4Controller.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The stages by index.
constexpr int switchLibraryIntroductionStage = 0;
constexpr int switchLibraryActionStage = 1;
constexpr int switchLibraryDestinationStage = 2;
constexpr int switchLibraryConfirmationStage = 3;

// An invalid URL counts as not existing. Any file or folder at the path counts as existing; its
// contents are not looked at.
bool switchLibraryExists(const QUrl &url)
{
    return url.isValid() && QFileInfo::exists(url.toLocalFile());
}

} // namespace

VKTSwitchLibraryWizardController::VKTSwitchLibraryWizardController(VKTApplicationLauncher *launcher,
                                                                   QObject *parent)
    : VKTSwitchLibraryWizardController(SwitchHandler([launcher](const QUrl &url, unsigned mode) {
                                           // With a null launcher the wizard still runs, but
                                           // finishing it switches nothing.
                                           if (launcher)
                                               launcher->switchApplicationFilesURL(url, mode);
                                       }),
                                       parent)
{ }

VKTSwitchLibraryWizardController::VKTSwitchLibraryWizardController(SwitchHandler switchHandler,
                                                                   QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
    , m_switchHandler(std::move(switchHandler))
{
    build();
}

VKTSwitchLibraryWizardController::~VKTSwitchLibraryWizardController() = default;

VKTSwitchLibraryWizardController *
VKTSwitchLibraryWizardController::switchLibrary(QPointer<VKTSwitchLibraryWizardController> &kept,
                                                SwitchHandler switchHandler, QObject *owner)
{
    // While a wizard is on screen it is returned as it is, and the new handler and owner are
    // ignored. One that exists but is not visible is replaced.
    if (kept && kept->wizardWindow() && kept->wizardWindow()->isVisible())
        return kept;
    // The ended wizard goes once its window's last notices have run.
    if (kept)
        kept->deleteLater();
    // kept now points to the new wizard, so the later deletion of the old one does not clear it.
    kept = new VKTSwitchLibraryWizardController(std::move(switchHandler), owner);
    kept->showWindow(nullptr);
    return kept;
}

void VKTSwitchLibraryWizardController::build()
{
    // Children of the controller, so that they outlive the window, which the base deletes.
    m_stage1 = new VKTSwitchLibraryStage1Controller(this);
    m_stage2 = new VKTSwitchLibraryStage2Controller(this);
    m_stage3 = new VKTSwitchLibraryStage3Controller(this);
    m_stage4 = new VKTSwitchLibraryStage4Controller(this);

    // The window's callback holds a guarded pointer, so it does nothing once the controller is
    // gone.
    QPointer<VKTSwitchLibraryWizardController> controller(this);
    m_wizardWindow = VKTWizardWindow::makeWithViewControllers(
        { m_stage1, m_stage2, m_stage3, m_stage4 }, QGuiApplication::primaryScreen(),
        [controller](bool didFinish) {
            if (controller)
                controller->finished(didFinish);
        });
    m_wizardWindow->setWindowTitle(tr("Switch Library"));
    setWindow(m_wizardWindow);
    m_wizardWindow->setDelegate(static_cast<Platform::WindowController *>(this));

    m_option = 1; // so that the first assignment pushes
    setOption(0);
    // Same device as for the option: setLocation() returns early on an equal value, so the field
    // first gets a different one.
    m_location = 1;
    setLocation(0);
    setCurrentURL(VKTResourceManager::sharedResourceManager().applicationFilesURL());
}

void VKTSwitchLibraryWizardController::setOption(unsigned option)
{
    if (m_option == option)
        return;
    m_option = option;
    m_stage2->setOption(option);
    m_stage3->setOption(option);
    m_stage4->setOption(option);
    // Option 0 has no title, so stage 3 keeps the one it had.
    if (option != 0)
        m_stage3->setTitle(destinationTitleForOption(option));
}

void VKTSwitchLibraryWizardController::setLocation(unsigned location)
{
    if (m_location == location)
        return;
    m_location = location;
    // Stage 3 is not told here; windowWillProgressToNextStage() gives it the location just before
    // it is shown.
    m_stage4->setLocation(location);
}

void VKTSwitchLibraryWizardController::setLibraryCopy(bool copy)
{
    if (m_libraryCopy == copy)
        return;
    m_libraryCopy = copy;
    m_stage3->setLibraryCopy(copy);
    m_stage4->setLibraryCopy(copy);
}

void VKTSwitchLibraryWizardController::setCurrentURL(const QUrl &url)
{
    if (m_currentURL == url)
        return;
    m_currentURL = url;
    m_stage1->setCurrentURL(url);
    m_stage4->setCurrentURL(url);
}

void VKTSwitchLibraryWizardController::setDestinationURL(const QUrl &url)
{
    if (m_destinationURL == url)
        return;
    m_destinationURL = url;
    const QUrl defaultURL
        = VKTResourceManager::sharedResourceManager().defaultApplicationFilesURL();
    // Stage 3 holds only a place the user chose: the default location reaches it as an empty URL,
    // while stage 4 gets the real one. Going for the default therefore drops an earlier custom
    // place from stage 3.
    m_stage3->setDestinationURL(
        VKTSwitchLibraryStage3Controller::isSameLocation(url, defaultURL) ? QUrl() : url);
    m_stage4->setDestinationURL(url);
}

// Takes options 1 to 3; anything else, including the initial 0, trips the assertion. The copy flag
// matters for option 2 alone: 2 with true gives the copy mode, 3 with true still gives the create
// mode.
unsigned VKTSwitchLibraryWizardController::switchModeForOption(unsigned option, bool libraryCopy)
{
    switch (option) {
    case 1:
        return VKTSwitchLibraryModeOpen;
    case 2:
        return libraryCopy ? VKTSwitchLibraryModeCopy : VKTSwitchLibraryModeMove;
    case 3:
        return VKTSwitchLibraryModeCreate;
    default:
        break;
    }
    TAVREL_ASSERT(false, u"Unsupported case"_s);
    return VKTSwitchLibraryModeOpen;
}

QString VKTSwitchLibraryWizardController::destinationTitleForOption(unsigned option)
{
    switch (option) {
    case 1:
        return tr("Open an existing library");
    case 2:
        return tr("Move current library to a new location");
    case 3:
        return tr("Create a new empty library");
    default:
        return {};
    }
}

bool VKTSwitchLibraryWizardController::currentIsAtDefaultLocation() const
{
    return VKTSwitchLibraryStage3Controller::isSameLocation(
        m_currentURL, VKTResourceManager::sharedResourceManager().defaultApplicationFilesURL());
}

// Asks stages 2 and 3 directly, because their choices reach the controller only when the stage is
// left.
bool VKTSwitchLibraryWizardController::windowCanContinue(VKTWizardWindow *window)
{
    switch (window->currentStage()) {
    case switchLibraryActionStage:
        return m_stage2->option() != 0;
    case switchLibraryDestinationStage:
        // The default location (1) needs no URL, since takeStage3Choices() supplies it. A custom
        // one (2) needs a valid URL, so after the destination was cleared the user must choose a
        // place again.
        return m_stage3->location() != 0
            && (m_stage3->location() == 1 || m_stage3->destinationURL().isValid());
    case switchLibraryConfirmationStage:
        // The same question that shows stage 4's synchronisation warning, so the warning and the
        // refusal to continue go together.
        return !VKTSwitchLibraryStage4Controller::volumeTests().isSynced(m_destinationURL);
    default:
        return true;
    }
}

QString VKTSwitchLibraryWizardController::windowTitleForContinueButton(VKTWizardWindow *window)
{
    if (window->currentStage() == switchLibraryConfirmationStage)
        return tr("Finish");
    return {};
}

bool VKTSwitchLibraryWizardController::windowShouldProgressToNextStage(VKTWizardWindow *window)
{
    if (window->currentStage() != switchLibraryDestinationStage)
        return true;
    // m_option was taken when the action stage was left, but the location is still only in stage
    // 3. Moving and creating need a free place; opening needs an existing library, so option 1 is
    // not stopped here.
    const bool needsNewFolder = m_option == 2 || m_option == 3;
    if (needsNewFolder && m_stage3->location() == 1
        && switchLibraryExists(
            VKTResourceManager::sharedResourceManager().defaultApplicationFilesURL())) {
        Platform::Alert alert;
        alert.setAlertStyle(Platform::AlertStyle::Informational);
        alert.setMessageText(tr("A Library already exists at this location."));
        alert.setInformativeText(tr("Please choose a different location."));
        alert.addButton(tr("OK"));
        Blocks::wz_beginSheetApplicationModalForWindow(alert, window, {});
        return false;
    }
    return true;
}

void VKTSwitchLibraryWizardController::takeStage3Choices()
{
    setLocation(m_stage3->location());
    setLibraryCopy(m_stage3->libraryCopy());
    // Reads m_location, so setLocation() has to come first.
    setDestinationURL(m_location == 1
                          ? VKTResourceManager::sharedResourceManager().defaultApplicationFilesURL()
                          : m_stage3->destinationURL());
}

void VKTSwitchLibraryWizardController::windowWillProgressToNextStage(VKTWizardWindow *window)
{
    switch (window->currentStage()) {
    case switchLibraryActionStage: {
        setOption(m_stage2->option());
        // Each pass through the action stage starts without copying, so a tick made for an earlier
        // choice does not carry over.
        setLibraryCopy(false);
        // The library in use already occupies the default location, so that choice is withdrawn.
        // With location 0, windowCanContinue() holds the destination stage until the user chooses.
        if (currentIsAtDefaultLocation() && m_location == 1)
            setLocation(0);
        // The stage shows the controller's location.
        m_stage3->setLocation(m_location);
        if (m_destinationURL.isValid()) {
            const bool exists = switchLibraryExists(m_destinationURL);
            // A destination kept from an earlier pass must suit the new option. "/x/new", chosen
            // for a move and not yet existing, is kept for creating but cleared for opening.
            const bool fits = m_option == 1 ? exists : !exists;
            if (!fits)
                setDestinationURL(QUrl());
        }
        break;
    }
    case switchLibraryDestinationStage:
        takeStage3Choices();
        break;
    default:
        break;
    }
}

void VKTSwitchLibraryWizardController::windowWillRevertToPreviousStage(VKTWizardWindow *window)
{
    switch (window->currentStage()) {
    case switchLibraryActionStage:
        setOption(m_stage2->option());
        setLibraryCopy(false);
        // Going back from the action stage forgets the destination but not the location.
        setDestinationURL(QUrl());
        break;
    case switchLibraryDestinationStage:
        // Choices are taken on the way back too, so the controller and stage 3 agree. Otherwise
        // the setters' early return on equal values could leave stage 3 with an old copy flag.
        takeStage3Choices();
        break;
    default:
        break;
    }
}

void VKTSwitchLibraryWizardController::finished(bool didFinish)
{
    // A cancelled wizard needs no undoing: the choices live only in the controller and its stages.
    if (!didFinish)
        return;
    const unsigned mode = switchModeForOption(m_option, m_libraryCopy);
    const QUrl destination = m_destinationURL;
    TAVREL_LOG(lcShellUI, Info).noquote()
        << u"Switching library to %1 (mode %2)"_s.arg(destination.toLocalFile()).arg(mode);
    // After the window has gone and outside the button's handler: the switch shuts the library
    // down, and with it whoever keeps this controller.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [handler = m_switchHandler, destination, mode] {
                           if (handler)
                               handler(destination, mode);
                       });
}
