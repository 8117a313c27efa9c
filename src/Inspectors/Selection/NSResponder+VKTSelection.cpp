/*
 * Keeps the selection each responder published in one shared table and answers queries by walking
 * up the responder chain. setActiveSelection() stores first and then notifies the window, while
 * both query functions share selectionWalk() and differ only in whether the starting responder may
 * answer as a provider. The table has no lock, so its use is bound to one thread.
 */
#include "Inspectors/Selection/NSResponder+VKTSelection.h"

#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowController.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QHash>
#include <QObject>
#include <QSet>

namespace {

// The lists the responders published, by responder. An entry goes with its responder's object.
using SelectionStore = QHash<const Platform::Responder *, std::optional<VKTSelectionList>>;

SelectionStore &selectionStore()
{
    static SelectionStore store;
    return store;
}

std::optional<VKTSelectionList> selectionWalk(Platform::Responder *start, bool askStart)
{
    QSet<const Platform::Responder *> seen;
    for (Platform::Responder *link = start; link; link = link->nextResponder()) {
        // A responder met twice means that the chain loops; without this test the walk would never
        // end.
        if (seen.contains(link))
            return std::nullopt;
        seen.insert(link);
        // Skipping the start lets a provider call inheritedActiveSelection() on itself from
        // activeSelection() without endless recursion. Its stored list is still read below.
        if (link != start || askStart) {
            if (auto *provider = dynamic_cast<VKTActiveSelectionProviding *>(link))
                return provider->activeSelection();
        }
        const auto entry = selectionStore().constFind(link);
        // An empty list does not stop the walk, so a responder that cleared its selection lets the
        // one further up show through.
        if (entry != selectionStore().cend() && entry->has_value() && !(*entry)->isEmpty())
            return *entry;
        // Tested after the stored list, so a list published on the window controller itself still
        // counts but nothing beyond it does.
        if (dynamic_cast<Platform::WindowController *>(link))
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

namespace VKTSelection {

void setActiveSelection(Platform::Responder *responder,
                        const std::optional<VKTSelectionList> &selection)
{
    if (!responder)
        return;
    // Stored before the post, so an observer that asks for the selection while handling the
    // notification reads the new list.
    setPrivateActiveSelection(responder, selection);
    if (Platform::Window *window = windowInResponderChain(responder))
        Platform::NotificationCenter::defaultCenter().post(VKTActiveSelectionDidChange,
                                                           static_cast<const void *>(window));
}

std::optional<VKTSelectionList> activeSelection(Platform::Responder *responder)
{
    return selectionWalk(responder, true);
}

std::optional<VKTSelectionList> inheritedActiveSelection(Platform::Responder *responder)
{
    return selectionWalk(responder, false);
}

Platform::Window *windowInResponderChain(Platform::Responder *responder)
{
    QSet<const Platform::Responder *> seen;
    for (Platform::Responder *link = responder; link; link = link->nextResponder()) {
        if (seen.contains(link))
            return nullptr;
        seen.insert(link);
        if (auto *window = dynamic_cast<Platform::Window *>(link))
            return window;
        if (auto *controller = dynamic_cast<Platform::WindowController *>(link))
            return controller->window();
    }
    return nullptr;
}

std::optional<VKTSelectionList> privateActiveSelection(const Platform::Responder *responder)
{
    // A responder without an entry gives nullopt, and the lookup adds none.
    return selectionStore().value(responder);
}

void setPrivateActiveSelection(Platform::Responder *responder,
                               const std::optional<VKTSelectionList> &selection)
{
    if (!responder)
        return;
    SelectionStore &store = selectionStore();
    // Connects only on the first store for a responder. Clearing with nullopt keeps the entry, so
    // later calls find it and do not pile up further connections.
    if (!store.contains(responder)) {
        // The entry leaves with the responder's object; the key is only compared, never read.
        if (QObject *object = responder->responderObject()) {
            QObject::connect(object, &QObject::destroyed,
                             [responder] { selectionStore().remove(responder); });
        }
    }
    store.insert(responder, selection);
}

} // namespace VKTSelection
