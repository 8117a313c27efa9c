#pragma once

#include "Platform/AppKit/SheetCompletion.h"
#include "Platform/Foundation/RunLoop.h"

#include <QHash>

#include <functional>

namespace WZSheetSupport {

// A sheet completion for the application-modal forms: stops the modal loop, then calls
// \a handler from the zero-second timer, after the loop's caller has returned.
inline std::function<void(Platform::ModalResponse)>
stoppingModalLoop(std::function<void(Platform::ModalResponse)> handler)
{
    return [handler = std::move(handler)](Platform::ModalResponse response) {
        Platform::RunLoop::main().stopModal();
        Platform::callSheetHandlerLater(handler, response);
    };
}

// Handlers parked on owners (window controllers, alerts) for their callers: one per owner, kept
// while \a isAlive says the owner lives. An owner that has gone takes its handler with it, also
// when a new owner comes to live at its address. Main thread only.
class ParkedHandlers
{
public:
    using Handler = std::function<void(Platform::ModalResponse)>;

    void set(const void *owner, std::function<bool()> isAlive, Handler handler);
    Handler get(const void *owner);

private:
    void dropGoneOwners();

    struct Entry
    {
        std::function<bool()> isAlive;
        Handler handler;
    };
    QHash<const void *, Entry> m_entries;
};

} // namespace WZSheetSupport
