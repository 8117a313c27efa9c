/*
 * Translates between AppKit-style operation masks and Qt's drop actions, and narrows a mask by the
 * held modifiers. The functions share no state and can be called in any order. The two directions
 * are not inverses: Generic and Move both become Qt::MoveAction, and bits without a Qt action are
 * dropped.
 */
#include "Platform/AppKit/DragOperation.h"

namespace Platform {

DragOperation dragOperationMaskForModifiers(DragOperation sourceMask,
                                            Qt::KeyboardModifiers modifiers)
{
    DragOperation asked = DragOperationNone;
    if (modifiers & Qt::AltModifier)
        asked |= DragOperationCopy;
    if (modifiers & Qt::ControlModifier)
        asked |= DragOperationGeneric;
    if (modifiers & Qt::MetaModifier)
        asked |= DragOperationLink;
    // The intersection can be empty: a source mask of Copy (1) with Control held gives 1 & 4 = 0,
    // so nothing can be dropped while that key is down.
    return asked == DragOperationNone ? sourceMask : (sourceMask & asked);
}

Qt::DropActions dropActionsForOperation(DragOperation operations)
{
    Qt::DropActions actions;
    if (operations & DragOperationCopy)
        actions |= Qt::CopyAction;
    if (operations & (DragOperationMove | DragOperationGeneric))
        actions |= Qt::MoveAction;
    if (operations & DragOperationLink)
        actions |= Qt::LinkAction;
    return actions;
}

DragOperation operationForDropActions(Qt::DropActions actions)
{
    DragOperation operations = DragOperationNone;
    if (actions & Qt::CopyAction)
        operations |= DragOperationCopy;
    if (actions & (Qt::MoveAction | Qt::TargetMoveAction))
        operations |= DragOperationMove | DragOperationGeneric;
    if (actions & Qt::LinkAction)
        operations |= DragOperationLink;
    return operations;
}

DragOperation operationForDropAction(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return DragOperationCopy;
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        // A single bit (16), unlike the Move | Generic pair (20) of operationForDropActions(),
        // because this value reports what was done rather than what is allowed.
        return DragOperationMove;
    case Qt::LinkAction:
        return DragOperationLink;
    default:
        return DragOperationNone;
    }
}

Qt::DropAction preferredDropAction(DragOperation operations)
{
    if (operations & DragOperationCopy)
        return Qt::CopyAction;
    if (operations & (DragOperationMove | DragOperationGeneric))
        return Qt::MoveAction;
    if (operations & DragOperationLink)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

} // namespace Platform
