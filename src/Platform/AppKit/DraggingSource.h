#pragma once

#include "Platform/AppKit/DragOperation.h"
#include "Platform/Foundation/Point.h"

namespace Platform {

class DraggingSession;

/*!
    \brief The source of a drag: which operations it allows where, and how its drag went.

    Points are screen coordinates (Qt's, top-left origin). draggingSessionEndedAt() comes
    exactly once per drag, with the operation performed (none for a refused or cancelled drop).
    The default mask is copy everywhere.
*/
class DraggingSource
{
public:
    virtual ~DraggingSource();

    virtual DragOperation sourceOperationMaskForDraggingContext(DraggingSession &session,
                                                                DraggingContext context);
    virtual void draggingSessionWillBeginAt(DraggingSession &session, const Point &screenPoint);
    virtual void draggingSessionMovedTo(DraggingSession &session, const Point &screenPoint);
    virtual void draggingSessionEndedAt(DraggingSession &session, const Point &screenPoint,
                                        DragOperation operation);
};

} // namespace Platform
