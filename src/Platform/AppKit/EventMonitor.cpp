/*
 * Offers the application's input events to a list of handlers through one event filter on the
 * application object. eventFilter() classifies an event with eventTypeOf(), passes it along the
 * matching handlers, and returns true to stop Qt's own delivery when it was swallowed or replaced.
 * A replacement is sent from inside the filter, and m_replacementInDelivery lets it through when
 * it comes back to the same filter.
 */
#include "Platform/AppKit/EventMonitor.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/MainThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

namespace Platform {

EventMonitorReply EventMonitorReply::replace(std::unique_ptr<QEvent> replacement)
{
    TAVREL_PARAMETER_ASSERT(replacement);
    return EventMonitorReply(Kind::Replace, std::move(replacement));
}

EventMonitor &EventMonitor::shared()
{
    // The application owns the monitor and deletes it; the QPointer then reads null, so a later
    // application object gets a new monitor.
    static QPointer<EventMonitor> instance;
    if (!instance) {
        TAVREL_ASSERT(QCoreApplication::instance(),
                      QStringLiteral("The event monitor needs the application object"));
        instance = new EventMonitor;
        instance->setParent(QCoreApplication::instance());
    }
    return *instance;
}

EventMonitor::EventMonitor()
{
    QCoreApplication::instance()->installEventFilter(this);
}

EventMonitor::~EventMonitor()
{
    // The instance is already null when the application deletes its children.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

EventMonitor::Token EventMonitor::addLocalMonitorForEvents(EventMask mask, Handler handler)
{
    TAVREL_ASSERT_MAIN_THREAD();
    TAVREL_PARAMETER_ASSERT(handler);
    auto entry = std::make_shared<Entry>();
    // Tokens only count up, so an old one cannot remove a newer monitor.
    entry->token = m_nextToken++;
    entry->mask = mask;
    entry->handler = std::move(handler);
    m_entries.push_back(entry);
    return entry->token;
}

void EventMonitor::removeMonitor(Token token)
{
    TAVREL_ASSERT_MAIN_THREAD();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if ((*it)->token == token) {
            (*it)->removed = true;
            (*it)->handler = nullptr; // what it captured goes now, even during delivery
            m_entries.erase(it);
            return;
        }
    }
}

bool EventMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (m_entries.empty() || event == m_replacementInDelivery)
        return false;
    // The event's type first: the receiver of an event no monitor takes (a child added while it
    // is still being built, say) is never touched.
    EventType type = eventTypeOf(*event);
    if (type == EventType::None || !watched->isWindowType())
        return false;

    // The copy shares the entries, so a removal during delivery still shows in it.
    const std::vector<std::shared_ptr<Entry>> entries = m_entries; // handlers may change the list
    QEvent *current = event;
    std::unique_ptr<QEvent> replacement;
    for (const std::shared_ptr<Entry> &entry : entries) {
        if (entry->removed || !(entry->mask & eventMaskForType(type)))
            continue;
        const Handler handler = entry->handler; // the handler may remove its own monitor
        EventMonitorReply reply = handler(*current, type);
        if (reply.kind() == EventMonitorReply::Kind::Swallow)
            return true;
        if (reply.kind() == EventMonitorReply::Kind::Replace) {
            replacement = reply.takeReplacement();
            current = replacement.get();
            type = eventTypeOf(*current);
            // Bit 0 of EventMaskAny would otherwise match None; the replacement is still
            // delivered.
            if (type == EventType::None)
                break;
        }
    }
    if (!replacement)
        return false;

    QPointer<QObject> receiver(watched);
    // Delivery can run this filter again with another replacement, so the outer pointer is kept
    // and put back afterwards.
    const QEvent *outer = m_replacementInDelivery;
    m_replacementInDelivery = replacement.get();
    if (receiver)
        QCoreApplication::sendEvent(receiver, replacement.get());
    m_replacementInDelivery = outer;
    return true;
}

} // namespace Platform
