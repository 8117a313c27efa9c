#pragma once

#include "Platform/AppKit/Event.h"

#include <QEvent>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace Platform {

/*!
    \brief What a local event monitor's handler does with an event: pass it on unchanged,
    swallow it, or put another event in its place.
*/
class EventMonitorReply
{
public:
    enum class Kind { Pass, Swallow, Replace };

    static EventMonitorReply pass() { return EventMonitorReply(Kind::Pass, nullptr); }
    static EventMonitorReply swallow() { return EventMonitorReply(Kind::Swallow, nullptr); }
    // \a replacement (not null) is delivered instead of the event; the monitor owns it.
    static EventMonitorReply replace(std::unique_ptr<QEvent> replacement);

    Kind kind() const { return m_kind; }
    std::unique_ptr<QEvent> takeReplacement() { return std::move(m_replacement); }

private:
    EventMonitorReply(Kind kind, std::unique_ptr<QEvent> replacement)
        : m_kind(kind)
        , m_replacement(std::move(replacement))
    { }

    Kind m_kind;
    std::unique_ptr<QEvent> m_replacement;
};

/*!
    \brief Local event monitors: handlers that see the application's input events before they
    are dispatched, one handler per event mask.

        auto token = Platform::EventMonitor::shared().addLocalMonitorForEvents(
            Platform::eventMaskForType(Platform::EventType::KeyDown),
            [](QEvent &event, Platform::EventType) { return Platform::EventMonitorReply::pass(); });
        ...
        Platform::EventMonitor::shared().removeMonitor(token);

    The monitor is an application event filter that looks at input events as the window system
    delivers them to a window (a QWindow receiver), before Qt hands them to a widget, so every
    user action is seen exactly once. Events sent straight to a widget by program code are not
    input and are not seen. Handlers run in the order they were added; each sees the event the
    handlers before it left (a replacement is matched against the later handlers' masks by its
    own type). A swallowed event reaches no later handler and no widget. A replacement is
    delivered to the same window in place of the original and is not shown to the monitors
    again.

    \note Main thread only. Handlers may add and remove monitors (themselves too): a monitor
    added during an event first sees the next one, a removed one is not called again.
*/
class EventMonitor : public QObject
{
    Q_OBJECT

public:
    // A registration; 0 is never one.
    using Token = quint64;
    using Handler = std::function<EventMonitorReply(QEvent &event, EventType type)>;

    static EventMonitor &shared();

    // Hard parameter assertion on an empty handler.
    Token addLocalMonitorForEvents(EventMask mask, Handler handler);
    // Unknown and removed tokens are ignored.
    void removeMonitor(Token token);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EventMonitor();
    ~EventMonitor() override;

    struct Entry
    {
        Token token = 0;
        EventMask mask = 0;
        Handler handler;
        bool removed = false;
    };

    std::vector<std::shared_ptr<Entry>> m_entries;
    Token m_nextToken = 1;
    const QEvent *m_replacementInDelivery = nullptr;
};

} // namespace Platform
