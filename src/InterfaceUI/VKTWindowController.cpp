/*
 * Joins a window to the editor host and to a weakly held project controller, and decides where
 * errors are shown. With a project controller errors go to the shared library controller, without
 * one to the kit's presentation; presentErrorFromResponder() first looks for a window controller
 * on the responder's chain and uses its route. Closing can take two attempts: a close during
 * editing is refused, the editors are committed, and the window is then asked to close again.
 */
#include "InterfaceUI/VKTWindowController.h"

#include "Externals/WZFoundation/Windows/NSResponder+WZErrorPresentationAdditions.h"
#include "InterfaceUI/InterfaceUILogging.h"
#include "Library/VKTProjectLibraryController.h"
#include "Platform/AppKit/Nib.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Project/VKTUndoManager.h"
#include "ProjectController/VKTProjectController.h"

#include <QMetaObject>
#include <QPointer>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

VKTWindowController *windowControllerOnChain(Platform::Responder *responder)
{
    // A responder already visited ends the walk, so a looped chain gives null instead of running
    // forever. The start itself counts if it is a window controller.
    QSet<const Platform::Responder *> seen;
    for (Platform::Responder *link = responder; link != nullptr && !seen.contains(link);
         link = link->nextResponder()) {
        seen.insert(link);
        if (auto *controller = dynamic_cast<VKTWindowController *>(link))
            return controller;
    }
    return nullptr;
}

} // namespace

const Platform::ObjectClass &VKTWindowController::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTWindowController>(u"VKTWindowController"_s)
              .readOnly(u"editing"_s, &VKTWindowController::editingValue)
              .manual(u"editing"_s)
              .build();
    return info;
}

VKTWindowController::VKTWindowController(Platform::Window *window, QObject *parent)
    : WZWindowController(window, parent)
{ }

VKTWindowController::VKTWindowController(const QString &windowNibName, QObject *parent)
    : WZWindowController(windowNibName, parent)
{ }

VKTWindowController::~VKTWindowController()
{
    if (isWindowLoaded() && window()->isVisible())
        Platform::softAssertionFailed(
            __FILE__, __LINE__,
            u"Window of %1 is still visible during dealloc"_s.arg(description()));
}

QString VKTWindowController::windowNibName() const
{
    return WZWindowController::windowNibName();
}

void VKTWindowController::loadWindow()
{
    const QString name = windowNibName();
    QWidget *widget = Platform::Nib::instantiate(name, this);
    auto *loaded = qobject_cast<Platform::Window *>(widget);
    // qobject_cast gives null for null, so a null widget passes without this warning; a widget of
    // another kind is deleted, as nothing here would take it over. In both cases setWindow() gets
    // null.
    if (widget && !loaded) {
        TAVREL_LOG(lcInterfaceUI, Warning) << "the interface" << name << "is not a window";
        delete widget;
    }
    setWindow(loaded);
}

std::shared_ptr<VKTProjectController> VKTWindowController::projectController() const
{
    // The strong reference returned keeps the project controller alive while the caller uses it;
    // it is null once that controller has gone or when none was set.
    return m_projectController.lock();
}

void VKTWindowController::setProjectController(
    const std::shared_ptr<VKTProjectController> &projectController)
{
    m_projectController = projectController;
}

VKTUndoManager *VKTWindowController::undoManager() const
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    return controller ? controller->undoManager() : nullptr;
}

Platform::UndoManager *VKTWindowController::windowWillReturnUndoManager(Platform::Window *) const
{
    return undoManager();
}

Platform::Error VKTWindowController::willPresentError(const Platform::Error &error) const
{
    // Both presentError() overloads show what this returns, not the error they were given; here it
    // is passed on unchanged.
    return error;
}

bool VKTWindowController::presentError(const Platform::Error &error)
{
    const Platform::Error presented = willPresentError(error);
    if (projectController()) {
        // The headless project controller hands every error to the library controller.
        if (const std::shared_ptr<VKTProjectLibraryController> library
            = VKTProjectLibraryController::sharedProjectLibraryController())
            return library->presentError(presented, nullptr);
        TAVREL_LOG(lcInterfaceUI, Warning).noquote()
            << u"Error without library controller: %1"_s.arg(presented.debugDescription());
        return false;
    }
    bool recovered = false;
    // The lambda writes to a local variable by reference, so the result relies on the callback
    // running before this call returns.
    WZErrorPresentationAdditions::presentError(
        this, presented, nullptr, [&recovered](bool didRecover) { recovered = didRecover; });
    return recovered;
}

void VKTWindowController::presentError(const Platform::Error &error, Platform::Window *window,
                                       std::function<void(bool didRecover)> completion)
{
    const Platform::Error presented = willPresentError(error);
    if (projectController()) {
        // On this route the library answers by return value, so the completion runs before this
        // function returns; without a library it still runs, with false.
        bool recovered = false;
        if (const std::shared_ptr<VKTProjectLibraryController> library
            = VKTProjectLibraryController::sharedProjectLibraryController()) {
            recovered = library->presentError(presented, window);
        } else {
            TAVREL_LOG(lcInterfaceUI, Warning).noquote()
                << u"Error without library controller: %1"_s.arg(presented.debugDescription());
        }
        if (completion)
            completion(recovered);
        return;
    }
    WZErrorPresentationAdditions::presentError(
        this, presented, window, [completion = std::move(completion)](bool didRecover) {
            if (completion)
                completion(didRecover);
        });
}

bool VKTWindowController::presentErrorFromResponder(Platform::Responder *responder,
                                                    const Platform::Error &error)
{
    // Going through the controller applies its willPresentError() and its choice of route;
    // otherwise the kit is handed the error as given.
    if (VKTWindowController *controller = windowControllerOnChain(responder))
        return controller->presentError(error);
    bool recovered = false;
    WZErrorPresentationAdditions::presentError(
        responder, error, nullptr, [&recovered](bool didRecover) { recovered = didRecover; });
    return recovered;
}

void VKTWindowController::presentErrorFromResponder(Platform::Responder *responder,
                                                    const Platform::Error &error,
                                                    Platform::Window *window,
                                                    std::function<void(bool didRecover)> completion)
{
    if (VKTWindowController *controller = windowControllerOnChain(responder)) {
        // Moved only on the branch that returns, so the fallback below still has the completion.
        controller->presentError(error, window, std::move(completion));
        return;
    }
    WZErrorPresentationAdditions::presentError(
        responder, error, window, [completion = std::move(completion)](bool didRecover) {
            if (completion)
                completion(didRecover);
        });
}

bool VKTWindowController::windowShouldClose(Platform::Window *window)
{
    // isEditing() compacts first, so editors that went away without ending do not hold the window
    // open.
    if (!isEditing())
        return true;
    // The commit may answer after either object has gone, so the callback holds guarded pointers.
    const QPointer<VKTWindowController> weakSelf(this);
    const QPointer<Platform::Window> weakWindow(window);
    WZEditorAdditions::commitEditingWithCompletion(*this, [weakSelf, weakWindow](bool committed) {
        if (!committed || !weakSelf || !weakWindow)
            return;
        // On the next pass: the close that asked is still under way when the commit answers at
        // once.
        QMetaObject::invokeMethod(
            weakWindow.data(),
            [weakWindow] {
                if (weakWindow)
                    weakWindow->performClose();
            },
            Qt::QueuedConnection);
    });
    // Refused in any case while editing: when the commit succeeds, the queued performClose() makes
    // the second attempt; when it fails, the window stays open.
    return false;
}

void VKTWindowController::windowDidClose(Platform::Window *window)
{
    // The base class goes first: the registry may give up its hold on this object in the last
    // call, after which no member is used.
    WZWindowController::windowDidClose(window);
    // The project's registry lets the controller go.
    if (const std::shared_ptr<VKTProjectController> controller = projectController())
        controller->windowControllerDidClose(this);
}

QString VKTWindowController::vkt_nameForMetrics() const
{
    // metaObject() is virtual, so a derived class with its own Q_OBJECT macro reports its own
    // name.
    return QString::fromLatin1(metaObject()->className());
}

void VKTWindowController::editingWillChange()
{
    // Reached from VKTEditorHost, which calls this and editingDidChange() as a pair around the
    // first filling and the emptying of its list.
    willChangeValueForKey(u"editing"_s);
}

void VKTWindowController::editingDidChange()
{
    didChangeValueForKey(u"editing"_s);
}
