#pragma once

#include "Actions/VKTAction.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>
#include <QPointF>
#include <QUrl>

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
} // namespace Platform
class VKTEntity;
class VKTLink;
class VKTQuotation;
class VKTTagQuotationLink;

// The drag operations of a drop.
enum VKTDragOperation : quint64 {
    VKTDragOperationNone = 0,
    VKTDragOperationCopy = 1,
    VKTDragOperationLink = 2,
    VKTDragOperationGeneric = 4,
    VKTDragOperationMove = 16,
};

/*!
    \brief The references a drag carries, read from its pasteboard on the main thread: the
    object-ID URIs of the dragged objects, of the quotation the dragged labels were taken from and
    of the dragged link. They are resolved in each context the drop works in; references of
    another store or of objects gone resolve to nothing.
*/
struct VKTDropPasteboard
{
    QList<QUrl> managedObjects;
    QList<QUrl> dragSourceManagedObjects;
    QList<QUrl> dragSourceLink;
};

/*!
    \brief A drop of entities on an entity, performed as the change it means: coding, linking,
    merging, adding to a group, moving a code or memo between quotations.

    The dropped entities are those of the pasteboard (a network node stands for the entity it
    shows, other objects are left out). Quotations dropped on a quotation and codes dropped on a
    code ask with a menu (VKTDropMenus); validation never asks and takes the linking with a
    default relation. A drop that leaves nothing to do fails with VKTErrorDomain 128 "Drag not
    possible."; a dismissed menu cancels it.

    The same class answers the drag operation a drop would perform, for the cursor while a drag
    hovers (main thread, main context).
*/
class VKTDropAction : public VKTProjectAction
{
public:
    VKTDropAction(VKTEntity *destinationEntity, VKTTagQuotationLink *destinationLink,
                  const VKTDropPasteboard &draggingPasteboard, const QPointF &dropPoint,
                  bool destinationIsMargin, bool modifierIsPressed,
                  VKTQuotation *dragTargetQuotation);
    VKTDropAction(VKTEntity *destinationEntity, const VKTDropPasteboard &draggingPasteboard,
                  const QPointF &dropPoint);
    ~VKTDropAction() override;

    // The dropped entities in \a context, in pasteboard order, each once.
    static QList<VKTEntity *> entitiesFromPasteboard(const VKTDropPasteboard &pasteboard,
                                                     Platform::ManagedObjectContext &context);
    static VKTQuotation *dragSourceQuotationFromPasteboard(const VKTDropPasteboard &pasteboard,
                                                           Platform::ManagedObjectContext &context);
    static VKTLink *dragSourceLinkFromPasteboard(const VKTDropPasteboard &pasteboard,
                                                 Platform::ManagedObjectContext &context);

    static VKTDragOperation
    dragOperationWithDestinationEntity(VKTEntity *destination, const VKTDropPasteboard &pasteboard,
                                       bool destinationIsMargin, bool modifierIsPressed,
                                       Platform::ManagedObjectContext &context);
    static VKTDragOperation
    dragOperationWithDestinationEntity(VKTEntity *destination, const VKTDropPasteboard &pasteboard,
                                       Platform::ManagedObjectContext &context);
    // For a place where a quotation would first be created.
    static VKTDragOperation
    dragOperationForDestinationResultTypeQuotation(const VKTDropPasteboard &pasteboard,
                                                   Platform::ManagedObjectContext &context);

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    // "destinationIsMargin", "sourceResultType", "destinationResultType".
    QVariantMap metricProperties() const override;
    QString className() const override;

    // The inner action the drop stands for, or null; \a cancelled set when the user chose
    // nothing. The validation form never asks.
    VKTActionPtr actionForValidation(bool validation, bool *cancelled, VKTActionContext &context);

    QList<VKTEntity *> sourceEntities() const;
    VKTDragOperation dragOperation() const { return m_dragOperation; }
    VKTResultType sourceResultType() const { return m_sourceResultType; }
    VKTResultType destinationResultType() const { return m_destinationResultType; }

    // Called on the main thread after a margin drop is performed, with the drop point: activates
    // the editor there (installed by the widget layer; none by default).
    using MarginDropHandler = std::function<void(const QPointF &globalPoint)>;
    static void setMarginDropHandler(MarginDropHandler handler);

private:
    void updateCalculatedProperties(Platform::ManagedObjectContext &context);
    // The inner action in \a context, or null with \a refusal the drop's result.
    VKTActionPtr innerAction(bool validation, VKTActionContext &context,
                             VKTActionResultPtr &refusal);
    VKTActionPtr quotationReceiveDropFromTags(Platform::ManagedObjectContext &context);
    VKTActionPtr quotationReceiveDropFromMemos(Platform::ManagedObjectContext &context);
    VKTActionPtr quotationReceiveDropFromQuotations(bool validation, bool *cancelled,
                                                    VKTActionContext &context);
    VKTActionPtr tagReceiveDropFromTags(bool validation, bool *cancelled,
                                        VKTActionContext &context);

    Platform::ObjectID m_destinationID;
    Platform::ObjectID m_destinationLinkID;
    Platform::ObjectID m_dragTargetQuotationID;
    VKTDropPasteboard m_pasteboard;
    QPointF m_dropPoint;
    bool m_destinationIsMargin = false;
    bool m_modifierIsPressed = false;

    // Computed in the context last worked in.
    Platform::WeakRef<VKTEntity> m_destination;
    Platform::WeakRef<VKTTagQuotationLink> m_destinationLink;
    Platform::WeakRef<VKTQuotation> m_dragTargetQuotation;
    QList<Platform::WeakRef<VKTEntity>> m_sourceEntities;
    Platform::WeakRef<VKTLink> m_sourceLink;
    VKTResultType m_sourceResultType;
    VKTResultType m_destinationResultType;
    VKTDragOperation m_dragOperation = VKTDragOperationNone;
};
