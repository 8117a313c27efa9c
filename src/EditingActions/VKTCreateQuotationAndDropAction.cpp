/*
 * Runs two nested actions in one context: VKTCreateQuotationsAction at a single locator, then
 * VKTDropAction on the quotation it answers, so the creation has to finish before the drop can be
 * built. The quotation is kept as a weak reference: performing fills it, finishing exchanges it
 * for the object of its own context or clears it, and the metrics read it.
 */
#include "EditingActions/VKTCreateQuotationAndDropAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTQuotationMetric.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

// The initialisers run before the assertions in the body, so they have to cope with a null layer
// or locator themselves. The action keeps a copy of the locator, not the caller's object.
VKTCreateQuotationAndDropAction::VKTCreateQuotationAndDropAction(
    VKTLayer *layer, const VKTLocatorPtr &locator, const VKTDropPasteboard &draggingPasteboard,
    const QPointF &dropPoint)
    : m_layerID(layer ? layer->objectID() : Platform::ObjectID())
    , m_locator(locator ? locator->copy() : nullptr)
    , m_pasteboard(draggingPasteboard)
    , m_dropPoint(dropPoint)
{
    TAVREL_ASSERT(layer, Platform::invalidParameterMessage("layer"));
    TAVREL_ASSERT(locator, Platform::invalidParameterMessage("locator"));
}

VKTCreateQuotationAndDropAction::~VKTCreateQuotationAndDropAction() = default;

QString VKTCreateQuotationAndDropAction::className() const
{
    return u"VKTCreateQuotationAndDropAction"_s;
}

VKTActionResultPtr VKTCreateQuotationAndDropAction::validateWithContext(VKTActionContext &context)
{
    Platform::Error error;
    auto *layer = Support::existing<VKTLayer>(m_layerID, *context.projectContext(), &error);
    if (!layer)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    // Only the creation is validated. The drop needs a quotation that may not exist until the run,
    // so its problems surface in performWithContext.
    const VKTActionResultPtr created = context.validateAction(
        std::make_shared<VKTCreateQuotationsAction>(layer, QList { m_locator }));
    // A quotation at the locator already: nothing to create, but the drop on it is still to do.
    return created->isUnchanged() ? VKTActionResult::success() : created;
}

VKTActionResultPtr VKTCreateQuotationAndDropAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 2);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    Platform::Error error;
    auto *layer = Support::existing<VKTLayer>(m_layerID, *context.projectContext(), &error);
    if (!layer)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    const auto create = std::make_shared<VKTCreateQuotationsAction>(layer, QList { m_locator });
    const VKTActionResultPtr created = context.performAction(create);
    // An unchanged result goes on: the quotation existed already and becomes the target of the
    // drop.
    if (created->isFailure() || created->isCancelled())
        return created;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    const QList<VKTQuotation *> quotations = create->quotations();
    // One locator must answer one quotation, also when an existing one is reused; first() below
    // relies on it.
    TAVREL_ASSERT(quotations.size() == 1, u"Unexpected number of quotations"_s);
    m_quotation = quotations.first();

    const auto drop
        = std::make_shared<VKTDropAction>(quotations.first(), m_pasteboard, m_dropPoint);
    const VKTActionResultPtr dropped = context.performAction(drop);
    if (dropped->isFailure() || dropped->isCancelled())
        return dropped;
    // The pair counts as changed when either step changed something: a drop that ends unchanged
    // after a new quotation still reports the creation's success. The result is unchanged only
    // when both steps are.
    const VKTActionResultPtr result = dropped->isSuccess() ? dropped : created;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    return result;
}

VKTActionResultPtr VKTCreateQuotationAndDropAction::finishSuccessfully(bool successfully,
                                                                       VKTActionContext &context)
{
    // A failed run may have left m_quotation set, since it is stored before the drop; clearing it
    // keeps quotation() from answering an object of the abandoned run.
    if (!successfully || !m_quotation) {
        m_quotation = nullptr;
        return VKTActionResult::unchanged();
    }
    Platform::Error error;
    auto *quotation = Support::existing<VKTQuotation>(m_quotation->objectID(),
                                                      *context.projectContext(), &error);
    // Assigned before the check, so a failed lookup leaves quotation() null as well.
    m_quotation = quotation;
    if (!quotation)
        return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
    return VKTActionResult::unchanged();
}

QVariantMap VKTCreateQuotationAndDropAction::metricProperties() const
{
    QVariantMap properties = VKTProjectAction::metricProperties();
    // The reference is weak, so it is tested on each call; without a quotation only the base
    // properties remain. A key present in both maps takes the quotation metric's value.
    if (m_quotation)
        properties.insert(VKTQuotationMetric(m_quotation.get()).metricProperties());
    return properties;
}

QVariantMap VKTCreateQuotationAndDropAction::metricMeasurements() const
{
    QVariantMap measurements = VKTProjectAction::metricMeasurements();
    if (m_quotation)
        measurements.insert(VKTQuotationMetric(m_quotation.get()).metricMeasurements());
    return measurements;
}
