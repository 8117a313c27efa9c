#pragma once

#include <Qt>
#include <QtGlobal>

namespace Platform {

// Drag operations as bit masks, numbered as AppKit numbers them.
using DragOperation = quint64;
inline constexpr DragOperation DragOperationNone = 0;
inline constexpr DragOperation DragOperationCopy = 1;
inline constexpr DragOperation DragOperationLink = 2;
inline constexpr DragOperation DragOperationGeneric = 4;
inline constexpr DragOperation DragOperationPrivate = 8;
inline constexpr DragOperation DragOperationMove = 16;
inline constexpr DragOperation DragOperationDelete = 32;
inline constexpr DragOperation DragOperationEvery = ~DragOperation(0);

// Where a drag's destination is, as the source is asked about it.
enum class DraggingContext : int { OutsideApplication = 0, WithinApplication = 1 };

// The source's mask as the held modifiers narrow it: Alt (Option) asks for a copy, Control
// (Command) for a generic operation, Meta (AppKit's Control) for a link; several held narrow
// to the union of what they ask for. No modifier leaves the mask as it is.
DragOperation dragOperationMaskForModifiers(DragOperation sourceMask,
                                            Qt::KeyboardModifiers modifiers);

// Conversions for QDrag and QDropEvent. Generic counts as a move (Qt has no generic action);
// private and delete have no Qt action.
Qt::DropActions dropActionsForOperation(DragOperation operations);
DragOperation operationForDropActions(Qt::DropActions actions);
// The one operation a finished Qt drag performed (move for Qt::MoveAction).
DragOperation operationForDropAction(Qt::DropAction action);
// The single Qt action to report for \a operations: copy, then move (or generic), then link;
// Qt::IgnoreAction for none of them.
Qt::DropAction preferredDropAction(DragOperation operations);

} // namespace Platform
