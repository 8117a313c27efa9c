#pragma once

#include "Platform/AppKit/DragOperation.h"

class VKTNKView;

namespace Platform {
class DraggingInfo;
}

/*!
    \brief What a network kit view asks of the pointer dragging something over it (the network
    editor area answers for the canvas). Without an implementation: no operation on entering and
    moving, no preparing and no performing; the rest do nothing.

    \note Main thread only.
*/
class VKTViewDraggingDelegate
{
public:
    virtual ~VKTViewDraggingDelegate();

    virtual Platform::DragOperation draggingEntered(VKTNKView *view, Platform::DraggingInfo &info)
    {
        return Platform::DragOperationNone;
    }
    virtual Platform::DragOperation draggingUpdated(VKTNKView *view, Platform::DraggingInfo &info)
    {
        return Platform::DragOperationNone;
    }
    virtual void draggingEnded(VKTNKView *view, Platform::DraggingInfo &info) { }
    virtual void draggingExited(VKTNKView *view, Platform::DraggingInfo &info) { }
    virtual bool prepareForDragOperation(VKTNKView *view, Platform::DraggingInfo &info)
    {
        return false;
    }
    virtual bool performDragOperation(VKTNKView *view, Platform::DraggingInfo &info)
    {
        return false;
    }
    virtual void concludeDragOperation(VKTNKView *view, Platform::DraggingInfo &info) { }
};
