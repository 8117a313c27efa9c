/*
 * Starts a project library in a temporary folder for the window tests, plays the user at its
 * alerts, fields and sheets, and takes down the program-wide state it set. The constructor sets
 * the folder and the hooks before it starts the library; the destructor shuts the library down
 * before it clears them. Alerts land in a recorder that answers modal ones at once and holds
 * sheets until a test finishes them. The project lookups read the library window's controller, so
 * without that window they find nothing.
 */
#include "LibraryWindowFixture.h"

#include "ShellUI/VKTProjectLibraryWindowController.h"

#include "Actions/VKTActionContext.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "ActionsUI/VKTProgressWindowController.h"
#include "Library/VKTCreateProjectAction.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/UserDefaults.h"
#include "ProjectController/VKTProjectController.h"
#include "Shell/VKTApplicationState.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimeZone>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace ShellUITest {

Platform::ModalResponse ScriptedAlerts::runModal(Platform::Alert &alert)
{
    shown.append({ alert.messageText(), alert.informativeText(), alert.buttonTitles() });
    return Platform::ModalResponseFirstButton;
}

void ScriptedAlerts::beginSheet(Platform::Alert &alert, Platform::Window *,
                                std::function<void(Platform::ModalResponse)> done)
{
    shown.append({ alert.messageText(), alert.informativeText(), alert.buttonTitles() });
    // The callback is kept, not called, so the sheet counts as open until finish() takes it.
    m_open.append(std::move(done));
}

void ScriptedAlerts::finish(int index)
{
    // Taken off the list before it is called, so a callback that opens another sheet finds the
    // list in order. At least one sheet must be open.
    const auto done = m_open.takeFirst();
    done(Platform::Alert::responseForButton(index));
}

LibraryWindowFixture::LibraryWindowFixture()
    : m_folder(TavrelTest::sandboxPath() + u"/library-window-XXXXXX"_s)
{
    // Has to come before the start below, so that the library starts in the temporary folder.
    Platform::UserDefaults::standardUserDefaults().setObject(
        m_folder.path(), VKTResourceManager::applicationFilesPathDefaultsKey());
    VKTApplicationState::sharedInstance().setInStateRestoration(false);
    VKTProgressWindowController::installAsUserInteractionHandler();
    Platform::Application::shared().setBeepSink(&beeps);
    VKTProjectLibraryWindowController::installLibraryHooks();
    // Gives null on failure, with the reason in error; tests check the pointer before they use it.
    library = VKTProjectLibraryController::makeStarted(0, &error);
}

LibraryWindowFixture::~LibraryWindowFixture()
{
    // A test may have shut the library down itself, and then only the clearing below is left to
    // do.
    if (library && library->isStarted()) {
        library->closeAll();
        library->shutdown();
    }
    library.reset();
    VKTProjectLibraryWindowController::releaseLibraryWindow();
    VKTProjectLibraryController::setSharedProjectLibraryController(nullptr);
    VKTProjectLibraryController::setLifecycleHooks({});
    VKTActionContext::setUserInteractionHandler({});
    // The sink is a member of this fixture, so the application must let go of it before the member
    // is destroyed.
    Platform::Application::shared().setBeepSink(nullptr);
    Platform::Application::shared().removeActionHandler(u"newProject:"_s);
    VKTApplicationState::sharedInstance().setInStateRestoration(false);
    VKTResourceManager::sharedResourceManager().resetApplicationFilesLocation();
    // Objects given to deleteLater() wait for an event loop, and none need run after a test, so
    // they are deleted here while the folder still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

VKTProjectLibraryWindowController *LibraryWindowFixture::window() const
{
    return VKTProjectLibraryWindowController::sharedController();
}

QStringList LibraryWindowFixture::listedNames() const
{
    QStringList names;
    if (VKTProjectLibraryWindowController *controller = window()) {
        const QAbstractItemModel *model = controller->tableView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
    }
    return names;
}

VKTProjectProxy *LibraryWindowFixture::createProject(const QString &name, int lastOpened)
{
    const auto action = std::make_shared<VKTCreateProjectAction>(name);
    const VKTActionResultPtr result = VKTActions::performAction(*library, action);
    EXPECT_TRUE(result && result->isSuccess())
        << (result ? result->description().toStdString() : std::string("no result"));
    VKTProjectProxy *proxy = action->projectProxy();
    if (proxy) {
        // The offset fixes the order of projects without a clock: 10 gives 09:00:10 UTC on the
        // fixed date.
        proxy->setLastOpened(
            QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC).addSecs(lastOpened));
        EXPECT_TRUE(library->save(&error)) << error.debugDescription().toStdString();
    }
    return proxy;
}

// Returns the first match in the controller's order, or null without a window or a match.
VKTProjectProxy *LibraryWindowFixture::projectNamed(const QString &name) const
{
    if (VKTProjectLibraryWindowController *controller = window())
        for (VKTProjectProxy *proxy : controller->projects())
            if (proxy->name() == name)
                return proxy;
    return nullptr;
}

bool LibraryWindowFixture::isOpen(VKTProjectProxy *proxy) const
{
    return library && library->projectControllerForProjectProxy(proxy) != nullptr;
}

std::shared_ptr<VKTProjectController> LibraryWindowFixture::openAlpha()
{
    if (!projectNamed(u"Alpha"_s))
        createProject(u"Alpha"_s, 10);
    // Waits for a list of exactly this one name, so row 0 below is sure to be Alpha; a test with
    // further projects fails here.
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return listedNames() == QStringList({ u"Alpha"_s }); }));
    EXPECT_TRUE(TavrelTest::processEventsUntil([&] { return window()->window()->isVisible(); }));
    window()->doubleClickTableRow(0);
    EXPECT_TRUE(isOpen(projectNamed(u"Alpha"_s)));
    if (library->projectControllers().size() != 1)
        return nullptr;
    return std::dynamic_pointer_cast<VKTProjectController>(library->projectControllers().first());
}

void LibraryWindowFixture::typeInto(QLineEdit *field, const QString &text)
{
    for (const QChar character : text) {
        // The key code is 0 and only the text is set, which is what a line edit inserts.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(field, &press);
    }
}

void LibraryWindowFixture::pressReturn(QLineEdit *field)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
    QCoreApplication::sendEvent(field, &press);
}

void LibraryWindowFixture::runWithSheet(const std::function<void()> &command,
                                        const std::function<void()> &script)
{
    // Held by shared pointer because the queued call can outlive this function if the command
    // never enters an event loop.
    const auto ran = std::make_shared<bool>(false);
    QTimer::singleShot(0, [ran, script] {
        *ran = true;
        script();
    });
    // A script that leaves its sheet up must not hang the suite: abort what is still shown.
    const auto guard = std::make_shared<QTimer>();
    // The guard runs in the sheet's own loop, so aborting the sheet is what lets the command
    // return.
    guard->setSingleShot(true);
    QObject::connect(guard.get(), &QTimer::timeout, [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *sheet = qobject_cast<Platform::Window *>(widget);
            if (sheet && sheet->isSheet() && sheet->isVisible()) {
                ADD_FAILURE() << "a sheet was left open";
                sheet->sheetParent()->endSheet(sheet, Platform::ModalResponseAbort);
            }
        }
    });
    guard->start(60000); // a hang guard, with room for the slower sanitizer builds
    command();
    guard->stop();
    EXPECT_TRUE(*ran) << "the command showed no modal sheet";
}

void LibraryWindowFixture::showProjectWindowStandIn()
{
    m_projectWindowStandIn = std::make_unique<Platform::Window>();
    // Kept in a member so that the window stays up until the fixture ends or a second call
    // replaces it.
    m_projectWindowStandIn->resize(200, 100);
    m_projectWindowStandIn->orderFront();
}

} // namespace ShellUITest
