#pragma once

#include "Inspectors/Selection/VKTSelectedObject.h"

#include <QString>

#include <optional>

namespace Platform {
class Responder;
class Window;
} // namespace Platform

// Posted by VKTSelection::setActiveSelection(); the object is the publisher's window.
inline const QString VKTActiveSelectionDidChange = QStringLiteral("VKTActiveSelectionDidChange");

/*!
    \brief A responder that answers the active selection itself instead of the walk's own steps
    (a window controller that first asks the editor or list in focus).

    The walk of VKTSelection::activeSelection() hands a providing responder the whole question;
    VKTSelection::inheritedActiveSelection() gives it the answer the walk would have given.
*/
class VKTActiveSelectionProviding
{
public:
    virtual ~VKTActiveSelectionProviding() = default;
    virtual std::optional<VKTSelectionList> activeSelection() = 0;
};

/*!
    What the focused part of a window presents as selected: any responder publishes a list, and
    a walk up the responder chain reads the nearest non-empty one. None (nullopt) and an empty
    list both mean "nothing published here". Main thread only.
*/
namespace VKTSelection {

// Stores \a selection as the responder's own (none clears it) and, when the responder belongs to
// a window, posts VKTActiveSelectionDidChange with that window as object, on every call.
void setActiveSelection(Platform::Responder *responder,
                        const std::optional<VKTSelectionList> &selection);
// The selection seen from \a responder: its own when that holds an element; none at a window
// controller; otherwise the one seen from the next responder (none at the end of the chain). A
// VKTActiveSelectionProviding responder on the way answers in place of these steps.
std::optional<VKTSelectionList> activeSelection(Platform::Responder *responder);
// activeSelection() without asking \a responder itself as a VKTActiveSelectionProviding (the
// answer a providing responder inherits); responders further up are asked as usual.
std::optional<VKTSelectionList> inheritedActiveSelection(Platform::Responder *responder);
// The window the responder belongs to: a window itself, a window controller's window, else the
// one found along the next responders; null when there is none.
Platform::Window *windowInResponderChain(Platform::Responder *responder);

// The storage: the list last set on \a responder, as it was set (none until then).
std::optional<VKTSelectionList> privateActiveSelection(const Platform::Responder *responder);
void setPrivateActiveSelection(Platform::Responder *responder,
                               const std::optional<VKTSelectionList> &selection);

} // namespace VKTSelection
