#pragma once

#include "AgreementUI/General/VKTSelectableBackgroundView.h"
#include "Platform/AppKit/DraggingDestination.h"

#include <QList>
#include <QPointer>

class VKTAgreementViewController;

namespace Platform {
class ManagedObject;
} // namespace Platform

/*!
    \brief A selectable background that takes drops of entity references for its controller.

    Only drags holding VKTPasteboardTypeManagedObjects enter. The controller decides once, when
    the drag enters (which entities it takes, through its dragOperationForPasteboard()); moves
    answer from that decision, and leaving, ending or dropping forgets it. A drop hands the
    accepted entities to the controller's performDragOperationWithItemsForDrop().

    \note Main thread only.
*/
class VKTAgreementEntityDraggingDestinationView : public VKTSelectableBackgroundView,
                                                  public Platform::DraggingDestination
{
    Q_OBJECT

public:
    explicit VKTAgreementEntityDraggingDestinationView(QWidget *parent = nullptr);
    ~VKTAgreementEntityDraggingDestinationView() override;

    VKTAgreementViewController *draggingDelegate() const { return m_delegate; }
    void setDraggingDelegate(VKTAgreementViewController *delegate) { m_delegate = delegate; }
    quint64 currentDragOperation() const { return m_operation; }
    const QList<Platform::ManagedObject *> &currentValidItemsForDrop() const { return m_items; }
    void resetDragCache();

    QObject *destinationObject() override { return this; }
    Platform::DragOperation draggingEntered(Platform::DraggingInfo &info) override;
    Platform::DragOperation draggingUpdated(Platform::DraggingInfo &info) override;
    void draggingExited(Platform::DraggingInfo &info) override;
    bool performDragOperation(Platform::DraggingInfo &info) override;
    void draggingEnded(Platform::DraggingInfo &info) override;

private:
    QPointer<VKTAgreementViewController> m_delegate;
    quint64 m_operation = 0;
    QList<Platform::ManagedObject *> m_items;
};
