/*
 * Carries out the library's menu commands and keeps the Open Recent submenu up to date. A single
 * object, owned by the application, registers one handler per selector and sits in the
 * application's responder chain between install() and uninstall(). Handlers look up the shared
 * library controller when they run, so a library that has gone turns them into no-ops. The submenu
 * is rebuilt just before it opens, and the tags given to its entries there are what
 * openRecentProject() later passes to the library.
 */
#include "ShellUI/VKTProjectLibraryCommands.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "ProjectController/VKTProjectOpening.h"
#include "ProjectImport/VKTImportProjectFromFileAction.h"
#include "Shell/Launch/VKTApplicationLauncher.h"
#include "ShellUI/ShellUILogging.h"
#include "ShellUI/VKTAppDelegate.h"
#include "ShellUI/VKTImportProjectPrompts.h"
#include "ShellUI/VKTMainMenu.h"
// The window controller's header holds its views by QPointer: their classes must be known.
#include "ShellUI/VKTProjectLibraryButtonTableView.h"
#include "ShellUI/VKTProjectLibraryWindowController.h"
#include "ShellUI/VKTSwitchLibraryWizardController.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// One constant serves both to register the handler and to tag the entries, because
// removeAllRecentProjectsFromMenu() recognises the entries it may delete by this selector alone.
const QString OpenRecentProjectSelector = u"openRecentProject:"_s;

// An exception of an unknown type is reported with a null pointer in place of the exception, so
// the selector or menu name passed here is then the one clue to what failed.
void libraryCommandsGuarded(const QString &name, const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &exception) {
        VKTAppDelegate::reportException(name.toUtf8().constData(), &exception);
    } catch (...) {
        VKTAppDelegate::reportException(name.toUtf8().constData(), nullptr);
    }
}

} // namespace

VKTProjectLibraryCommands &VKTProjectLibraryCommands::shared()
{
    // The application is the parent and deletes the object with itself. The QPointer then reads
    // null, so a later call builds a new instance instead of returning a dangling one.
    static QPointer<VKTProjectLibraryCommands> instance;
    if (!instance)
        instance = new VKTProjectLibraryCommands;
    return *instance;
}

VKTProjectLibraryCommands::VKTProjectLibraryCommands()
{
    setObjectName(u"VKTProjectLibraryCommands"_s);
    setParent(&Platform::Application::shared());
    addCommand(u"newProject:"_s, &VKTProjectLibraryCommands::newProject);
    addCommand(u"openProject:"_s, &VKTProjectLibraryCommands::openProject);
    addCommand(u"importProject:"_s, &VKTProjectLibraryCommands::importProject);
    addCommand(u"switchLibrary:"_s, &VKTProjectLibraryCommands::switchLibrary);
    addCommand(OpenRecentProjectSelector, &VKTProjectLibraryCommands::openRecentProject);
    addCommand(u"clearRecentProjects:"_s, &VKTProjectLibraryCommands::clearRecentProjects);
    // The empty handler gives the Open Recent item's selector somewhere to arrive in the chain;
    // the item itself just opens its submenu.
    addActionHandler(u"_recentProjects:"_s, [](QObject *) {});
}

VKTProjectLibraryCommands::~VKTProjectLibraryCommands() = default;

void VKTProjectLibraryCommands::addCommand(const QString &selector,
                                           void (VKTProjectLibraryCommands::*command)(QObject *))
{
    // The selector is captured by value, since the handler runs long after the constructor's
    // temporary strings are gone. It doubles as the name under which a failure is reported.
    addActionHandler(selector, [this, selector, command](QObject *sender) {
        libraryCommandsGuarded(selector, [&] { (this->*command)(sender); });
    });
}

void VKTProjectLibraryCommands::install()
{
    Platform::Application &application = Platform::Application::shared();
    if (application.nextResponder() != this)
        application.setNextResponder(this);
}

void VKTProjectLibraryCommands::uninstall()
{
    Platform::Application &application = Platform::Application::shared();
    // The slot is cleared when this object holds it and otherwise left alone, so a responder that
    // was installed later is not thrown out.
    if (application.nextResponder() == this)
        application.setNextResponder(nullptr);
}

VKTSwitchLibraryWizardController *VKTProjectLibraryCommands::switchLibraryController() const
{
    return m_switchLibrary;
}

bool VKTProjectLibraryCommands::isInstalled() const
{
    return Platform::Application::shared().nextResponder() == this;
}

bool VKTProjectLibraryCommands::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    // Validation also covers the clearing item and the recent entries, so a modal window disables
    // the whole set at once, whatever the library would answer.
    if (!library || Platform::Application::shared().isModalWindowShowing())
        return false;
    return VKTProjectOpening::validateCommand(*library, item.action());
}

void VKTProjectLibraryCommands::newProject(QObject *sender)
{
    if (VKTProjectLibraryController::sharedProjectLibraryController())
        VKTProjectLibraryWindowController::newProject(sender);
}

void VKTProjectLibraryCommands::openProject(QObject *)
{
    if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController())
        library->openProject();
}

void VKTProjectLibraryCommands::importProject(QObject *)
{
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    if (!library)
        return;
    Platform::OpenPanel panel;
    panel.setCanChooseFiles(true);
    panel.setCanChooseDirectories(false);
    panel.setAllowsMultipleSelection(false);
    // REFI-QDA containers ("qdpx") are left out until their importer exists.
    panel.setAllowedFileTypes({ u"vrqpac"_s, u"vrqproj"_s, u"hprm"_s, u"hprx"_s, u"qdpx"_s });
    if (panel.runModal() != Platform::ModalResponseOK || panel.path().isEmpty())
        return;
    const QString path = panel.path();
    bool isDirectory = false;
    // The panel's answer is checked again on disk: a path that has vanished or names a directory
    // ends the command without a message.
    if (!Platform::FileSystem::exists(path, &isDirectory) || isDirectory)
        return;
    const auto action = std::make_shared<VKTImportProjectFromFileAction>(QUrl::fromLocalFile(path));
    VKTPerformOptions options;
    const VKTActionResultPtr result = VKTActions::performAction(*library, action, options);
    // A completed action is not enough, as the steps below need the proxy of the imported project.
    // Cancelled and failed imports both leave here, with the library window still open.
    if (!result || !result->hasCompleted() || !action->projectProxy())
        return;
    // What the import passed by or mended is shown before the project opens.
    if (action->warningCount() > 0)
        VKTShowImportWarnings(action->warningsMessage(), action->warningsDetails());
    // The library window is asked to close after the project has opened, so a failed opening
    // leaves the user in the library.
    if (VKTProjectOpening::openProjectController(*library, action->projectProxy(), 0, true))
        VKTProjectLibraryWindowController::closeLibraryWindow();
}

void VKTProjectLibraryCommands::switchLibrary(QObject *sender)
{
    if (!VKTProjectLibraryController::sharedProjectLibraryController())
        return;
    // This class assigns m_switchLibrary nowhere else: the wizard call receives it, and
    // switchLibraryController() reads it back. As a QPointer it turns null once the wizard is
    // destroyed.
    VKTSwitchLibraryWizardController::switchLibrary(
        m_switchLibrary,
        [](const QUrl &url, unsigned mode) {
            // The delegate and its launcher are looked up when the wizard reports its choice, not
            // when it starts. If either is missing, the chosen location is dropped.
            VKTAppDelegate *delegate = VKTAppDelegate::sharedDelegate();
            if (VKTApplicationLauncher *launcher
                = delegate ? delegate->applicationLauncher() : nullptr)
                launcher->switchApplicationFilesURL(url, mode);
        },
        this);
    Q_UNUSED(sender);
}

void VKTProjectLibraryCommands::openRecentProject(QObject *sender)
{
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    auto *item = qobject_cast<QAction *>(sender);
    if (!library || !item)
        return;
    // Closes the library window through its closer when a project controller results.
    library->openRecentProject(Platform::ActionItem(item).tag());
}

void VKTProjectLibraryCommands::clearRecentProjects(QObject *)
{
    if (const auto library = VKTProjectLibraryController::sharedProjectLibraryController())
        library->clearRecentProjects();
}

// --- Open Recent ---

void VKTProjectLibraryCommands::installOpenRecentMenus(Platform::Menu &mainMenu)
{
    const QList<Platform::MenuItem *> top = mainMenu.items();
    // The File menu is found by position, so index 1 of the main menu has to stay the one that
    // holds the Open Recent item. A menu bar with fewer than two items ends in the soft assertion
    // below.
    Platform::Menu *fileMenu = top.size() > 1 ? top.at(1)->submenu() : nullptr;
    Platform::MenuItem *recentItem
        = fileMenu ? fileMenu->itemWithTag(VKTMainMenu::OpenRecentMenuItemTag) : nullptr;
    TAVREL_SOFT_ASSERT_MSG(recentItem, u"Missing menu item"_s, return );
    recentItem->setTarget(nullptr);
    recentItem->setSelector(u"_recentProjects:"_s);
    Platform::Menu *recent = recentItem->submenu();
    TAVREL_SOFT_ASSERT_MSG(recent && !recent->items().isEmpty(), u"Unexpected count of items"_s,
                           return );
    // The clearing item is known by being last. This holds on repeated calls too, because rebuilds
    // insert the separator and the projects at the front.
    Platform::MenuItem *clear = recent->items().constLast();
    TAVREL_SOFT_ASSERT_MSG(clear && !clear->isSeparator(), u"Missing menu item"_s, return );
    clear->setTarget(nullptr);
    clear->setSelector(u"clearRecentProjects:"_s);
    // The property marks a submenu that is already connected. A second call sets targets and
    // selectors again but stops here, otherwise the rebuild would run twice per opening.
    if (recent->property("tavrelRecentProjectsWired").toBool())
        return;
    recent->setProperty("tavrelRecentProjectsWired", true);
    QObject::connect(recent, &QMenu::aboutToShow, recent, [recent] {
        libraryCommandsGuarded(u"Open Recent"_s, [&] { updateRecentProjectsMenu(recent); });
    });
}

void VKTProjectLibraryCommands::removeAllRecentProjectsFromMenu(Platform::Menu &menu)
{
    // The loop runs over a copy of the item list, so removing from the menu does not disturb the
    // iteration. Removing an action merely detaches it, hence the separate deferred deletion.
    const QList<Platform::MenuItem *> items = menu.items();
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        if ((*it)->selector() == OpenRecentProjectSelector) {
            menu.removeAction(*it);
            (*it)->deleteLater();
        }
    }
}

void VKTProjectLibraryCommands::updateRecentProjectsMenu(Platform::Menu *menu)
{
    TAVREL_PARAMETER_ASSERT(menu);
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    const QList<VKTProjectProxy *> projects
        = library ? library->recentProjects() : QList<VKTProjectProxy *>();
    const qsizetype count = projects.size();
    removeAllRecentProjectsFromMenu(*menu);
    const QList<Platform::MenuItem *> rest = menu->items();
    // With the old entries gone, a separator at the front can only be the one that divided them
    // from the rest. It is added when projects appear and dropped when none are left: Clear
    // becomes separator, Clear, and the reverse. A menu with no other items gets no separator.
    if (!rest.isEmpty()) {
        const bool separatorFirst = rest.constFirst()->isSeparator();
        if (count > 0 && !separatorFirst) {
            menu->insertItem(Platform::MenuItem::separatorItem(), 0);
        } else if (count == 0 && separatorFirst) {
            menu->removeAction(rest.constFirst());
            rest.constFirst()->deleteLater();
        }
    }
    // Inserting at position 0 from the last project to the first yields list order: for three
    // projects the inserts run 2, 1, 0 and the menu reads 0, 1, 2.
    for (qsizetype index = count - 1; index >= 0; --index) {
        auto *item = new Platform::MenuItem(projects.at(index)->name(), OpenRecentProjectSelector);
        // The tag is the index in the list read above, and openRecentProject() hands it back to
        // the library as it stands. It is meaningful just as long as that list keeps its order,
        // which is why the menu is rebuilt at each opening.
        item->setTag(index);
        menu->insertItem(item, 0);
        // The menu validated its items before this rebuild ran.
        Platform::UserInterfaceValidation::validateAction(item);
    }
}
