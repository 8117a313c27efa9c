#pragma once

#include "Platform/AppKit/DraggingDestination.h"

#include <QPointer>

class VKTEntitiesArea;

// Takes the drags over an entity list's rows for the list: files on document lists, entities on
// rows, entities between the rows of a group list.
class VKTEntitiesAreaDropDestination : public Platform::DraggingDestination
{
public:
    explicit VKTEntitiesAreaDropDestination(VKTEntitiesArea *area);
    ~VKTEntitiesAreaDropDestination() override;

    QObject *destinationObject() override;
    Platform::DragOperation draggingEntered(Platform::DraggingInfo &info) override;
    Platform::DragOperation draggingUpdated(Platform::DraggingInfo &info) override;
    bool performDragOperation(Platform::DraggingInfo &info) override;

private:
    // The row under the drag and whether the drag is on it (else between rows).
    bool locate(Platform::DraggingInfo &info, qint64 *row, bool *onRow) const;

    QPointer<VKTEntitiesArea> m_area;
    // A document list's answer does not depend on the row: the folders are walked once a drag.
    int m_validatedSequence = -1;
    Platform::DragOperation m_validatedOperation = Platform::DragOperationNone;
};
