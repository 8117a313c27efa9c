#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"

#include "Externals/WZFoundation/Sheet/WZSheetSupport_p.h"
#include "Externals/WZFoundation/Views/KitUILogging.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/SheetCompletion.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"

#include <QList>
#include <QObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The sheet requests of one controller: whether this group shows its window as a sheet now,
// and the requests waiting behind that sheet. A child of the controller, so it goes with it.
class SheetQueue : public QObject
{
public:
    struct Request
    {
        QPointer<Platform::Window> window;
        WZBlocks::SheetHandler handler;
    };

    explicit SheetQueue(QObject *controller)
        : QObject(controller)
    {
        setObjectName(u"WZSheetQueue"_s);
    }

    static SheetQueue &of(Platform::WindowController &controller)
    {
        auto *queue
            = controller.findChild<SheetQueue *>(u"WZSheetQueue"_s, Qt::FindDirectChildrenOnly);
        return queue ? *queue : *new SheetQueue(&controller);
    }

    bool presenting = false;
    QList<Request> waiting;
};

void warnAlreadyVisible(Platform::WindowController &controller)
{
    TAVREL_LOG(lcKitUI, Warning).noquote() << u"Window of <%1: 0x%2> is already visible"_s.arg(
        QString::fromLatin1(controller.metaObject()->className()),
        QString::number(quintptr(&controller), 16));
}

void beginQueuedSheet(Platform::WindowController &controller, Platform::Window *window,
                      WZBlocks::SheetHandler handler)
{
    Platform::Window *sheet = controller.window();
    SheetQueue &queue = SheetQueue::of(controller);
    queue.presenting = true;
    QPointer<Platform::WindowController> weakController(&controller);
    // The platform orders the sheet out and calls this from the zero-second timer.
    window->beginSheet(
        sheet, [weakController, handler = std::move(handler)](Platform::ModalResponse response) {
            if (weakController)
                SheetQueue::of(*weakController).presenting = false;
            if (handler)
                handler(response);
            if (!weakController)
                return;
            SheetQueue &queue = SheetQueue::of(*weakController);
            // The handler may have shown the window again; the next request then waits on.
            while (!queue.waiting.isEmpty() && !queue.presenting) {
                SheetQueue::Request next = queue.waiting.takeFirst();
                if (next.window)
                    WZBlocks::wz_beginSheetModalForWindow(*weakController, next.window,
                                                          std::move(next.handler));
                else
                    Platform::callSheetHandlerLater(std::move(next.handler),
                                                    Platform::ModalResponseAbort);
            }
        });
}

} // namespace

namespace WZBlocks {

void wz_beginSheetModalForWindow(Platform::WindowController &controller, Platform::Window *window,
                                 SheetHandler handler)
{
    TAVREL_PARAMETER_ASSERT(window);
    Platform::Window *sheet = controller.window();
    TAVREL_ASSERT(sheet != nullptr, u"No window defined"_s);
    if (sheet->isVisible()) {
        SheetQueue &queue = SheetQueue::of(controller);
        if (queue.presenting) {
            queue.waiting.append({ window, std::move(handler) });
            return;
        }
        warnAlreadyVisible(controller);
        Platform::callSheetHandlerLater(std::move(handler), Platform::ModalResponseAbort);
        return;
    }
    beginQueuedSheet(controller, window, std::move(handler));
}

void wz_beginSheetApplicationModalForWindow(Platform::WindowController &controller,
                                            Platform::Window *window, SheetHandler handler)
{
    TAVREL_PARAMETER_ASSERT(window);
    Platform::Window *sheet = controller.window();
    TAVREL_ASSERT(sheet != nullptr, u"No window defined"_s);
    if (sheet->isVisible()) {
        warnAlreadyVisible(controller);
        Platform::callSheetHandlerLater(std::move(handler), Platform::ModalResponseAbort);
        return;
    }
    SheetQueue &queue = SheetQueue::of(controller);
    queue.presenting = true;
    QPointer<Platform::WindowController> weakController(&controller);
    window->beginSheetApplicationModal(
        sheet, [weakController, handler = std::move(handler)](Platform::ModalResponse response) {
            if (weakController)
                SheetQueue::of(*weakController).presenting = false;
            if (handler)
                handler(response);
        });
}

void wz_endSheetWithReturnCode(Platform::WindowController &controller, Platform::ModalResponse code)
{
    QPointer<Platform::WindowController> weakController(&controller);
    Platform::RunLoop::main().perform(
        [weakController, code] {
            if (!weakController || !weakController->isWindowLoaded())
                return;
            Platform::Window *sheet = weakController->window();
            if (Platform::Window *parent = sheet->sheetParent())
                parent->endSheet(sheet, code);
        },
        Platform::Clock::Duration::zero(),
        Platform::RunLoopModes(Platform::RunLoopMode::Default) | Platform::RunLoopMode::ModalPanel);
}

void runModalWithCompletionHandler(Platform::WindowController &controller,
                                   std::function<void(bool)> completion)
{
    const Platform::ModalResponse response
        = Platform::Application::shared().runModalForWindow(controller.window());
    if (completion)
        Platform::RunLoop::main().perform([completion = std::move(completion), response] {
            completion(response == Platform::ModalResponseFirstButton);
        });
}

namespace {

WZSheetSupport::ParkedHandlers &controllerHandlers()
{
    static WZSheetSupport::ParkedHandlers handlers;
    return handlers;
}

} // namespace

SheetHandler completionHandler(const Platform::WindowController &controller)
{
    return controllerHandlers().get(&controller);
}

void setCompletionHandler(Platform::WindowController &controller, SheetHandler handler)
{
    controllerHandlers().set(
        &controller, [alive = QPointer<const QObject>(&controller)] { return !alive.isNull(); },
        std::move(handler));
}

} // namespace WZBlocks
