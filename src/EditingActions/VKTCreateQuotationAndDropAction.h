#pragma once

#include "Actions/VKTAction.h"
#include "EditingActions/VKTDropAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"
#include "Positions/VKTLocatorDataTransformer.h"

#include <QPointF>

class VKTLayer;
class VKTQuotation;

/*!
    \brief A drop on a passage that is no quotation yet: the quotation is created at the locator
    (an existing one at an equal locator is reused) and the drag dropped on it, as one undo step;
    when the drop fails or is cancelled, nothing of either stays.

    After a successful finish quotation() is the quotation in the main project context.
*/
class VKTCreateQuotationAndDropAction : public VKTProjectAction
{
public:
    VKTCreateQuotationAndDropAction(VKTLayer *layer, const VKTLocatorPtr &locator,
                                    const VKTDropPasteboard &draggingPasteboard,
                                    const QPointF &dropPoint);
    ~VKTCreateQuotationAndDropAction() override;

    VKTQuotation *quotation() const { return m_quotation.get(); }

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // Once a quotation exists, with those of its quotation metric.
    QVariantMap metricProperties() const override;
    QVariantMap metricMeasurements() const override;
    QString className() const override;

private:
    Platform::ObjectID m_layerID;
    VKTLocatorPtr m_locator;
    VKTDropPasteboard m_pasteboard;
    QPointF m_dropPoint;
    Platform::WeakRef<VKTQuotation> m_quotation;
};
