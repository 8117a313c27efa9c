/*
 * Codes passages in three nested steps run in one context: quotations are created at the locators,
 * tags from the names, and the tags are then linked to the quotations, so the first two steps
 * supply the input of the third. The running result and the progress task are handed to each step,
 * and a step that stops the run ends it at once. Outputs are held as weak references, exchanged on
 * finishing for objects of that context, and read by the metrics.
 */
#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"
#include "Shell/VKTQuotationMetric.h"

#include <utility>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// Order and length are kept: a reference whose object is gone becomes a null entry, so callers
// must test the pointers they take from the list.
template<class T> QList<T *> alive(const QList<Platform::WeakRef<T>> &list)
{
    QList<T *> objects;
    for (const Platform::WeakRef<T> &object : list)
        objects.append(object.get());
    return objects;
}

template<class T> QList<Platform::WeakRef<T>> held(const QList<T *> &objects)
{
    QList<Platform::WeakRef<T>> list;
    for (T *object : objects)
        list.append(object);
    return list;
}

// \a objects found again in \a context; nothing, with the error, when one is missing.
template<class T>
std::optional<QList<T *>> inContext(const QList<T *> &objects,
                                    Platform::ManagedObjectContext &context, Platform::Error *error)
{
    // The lookup helper works on the base class, so the pointers are widened for the call and cast
    // back afterwards; the cast gives null for an object that is not a T.
    QList<Platform::ManagedObject *> list(objects.cbegin(), objects.cend());
    const auto found = Support::objectsInContext(list, context, error);
    if (!found)
        return std::nullopt;
    QList<T *> typed;
    for (Platform::ManagedObject *object : *found)
        typed.append(dynamic_cast<T *>(object));
    return typed;
}

} // namespace

// Names and locators are paired by index, so three locators need three names. Passing no list of
// names is accepted, but an empty list is not, because there must be at least one locator. The
// layer's ID is read in the body, after the assertion has checked the pointer.
VKTCreateQuotationAndTagsAndLinkToQuotationsAction::
    VKTCreateQuotationAndTagsAndLinkToQuotationsAction(
        VKTLayer *layer, const std::optional<QStringList> &quotationNames,
        const QList<VKTLocatorPtr> &locators, const QStringList &tagNames)
    : m_quotationNames(quotationNames)
    , m_locators(locators)
    , m_tagNames(tagNames)
{
    TAVREL_ASSERT(layer, Platform::invalidParameterMessage("layer"));
    TAVREL_ASSERT(!quotationNames || quotationNames->size() == locators.size(),
                  Platform::invalidParameterMessage(
                      "!quotationNames || quotationNames.count == locators.count"));
    TAVREL_ASSERT(!locators.isEmpty(), Platform::invalidParameterMessage("locators.count > 0"));
    TAVREL_ASSERT(!tagNames.isEmpty(), Platform::invalidParameterMessage("tagNames.count > 0"));
    m_layerID = layer->objectID();
}

VKTCreateQuotationAndTagsAndLinkToQuotationsAction::
    VKTCreateQuotationAndTagsAndLinkToQuotationsAction(VKTLayer *layer,
                                                       const QList<VKTLocatorPtr> &locators,
                                                       const QStringList &tagNames)
    : VKTCreateQuotationAndTagsAndLinkToQuotationsAction(layer, std::nullopt, locators, tagNames)
{ }

VKTCreateQuotationAndTagsAndLinkToQuotationsAction::
    ~VKTCreateQuotationAndTagsAndLinkToQuotationsAction()
    = default;

QString VKTCreateQuotationAndTagsAndLinkToQuotationsAction::className() const
{
    return u"VKTCreateQuotationAndTagsAndLinkToQuotationsAction"_s;
}

// Only the metric name tells in vivo coding apart; className() is the same for both.
QString VKTCreateQuotationAndTagsAndLinkToQuotationsAction::metricEventName() const
{
    return m_inVivoCoding ? u"VKTCreateQuotationAndTagsInVivoAndLinkToQuotationsAction"_s
                          : className();
}

QList<VKTQuotation *> VKTCreateQuotationAndTagsAndLinkToQuotationsAction::quotations() const
{
    return alive(m_quotations);
}

QList<VKTTag *> VKTCreateQuotationAndTagsAndLinkToQuotationsAction::tags() const
{
    return alive(m_tags);
}

VKTActionResultPtr
VKTCreateQuotationAndTagsAndLinkToQuotationsAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 3, Support::localized("Adding coding…"));
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    VKTActionResultPtr result = VKTActionResult::unchanged();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *layer = Support::existing<VKTLayer>(m_layerID, projectContext, &error);
    if (!layer)
        return VKTActionResult::failureWithError(error);

    const auto quotationStep
        = std::make_shared<VKTCreateQuotationsAction>(layer, m_quotationNames, m_locators);
    // Both values serve a single run: std::exchange takes them out and leaves the members empty,
    // so a repeated run does not work with a number or map meant for the first one.
    quotationStep->setHighestNumberOfLayer(std::exchange(m_highestQuotationNumber, std::nullopt));
    quotationStep->setQuotationLocatorMap(std::exchange(m_quotationLocatorMap, nullptr));
    if (const auto stop = Support::performStep(context, quotationStep, result, task))
        return *stop;
    const QList<VKTQuotation *> quotations = quotationStep->quotations();
    // Stored before the later steps run, so the list can be filled although the run fails
    // afterwards; finishSuccessfully clears it then.
    m_quotations = held(quotations);

    // The project is reached through the layer's document. A layer without a document, or a
    // document without a project, falls back to the project of the context, and the run fails only
    // if that finds none either.
    VKTDocument *document = layer->document();
    VKTProject *project = document ? document->project() : nullptr;
    if (!project)
        project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const auto tagStep = std::make_shared<VKTCreateTagsAction>(project, m_tagNames);
    if (const auto stop = Support::performStep(context, tagStep, result, task))
        return *stop;
    const QList<VKTTag *> codes = tagStep->tags();
    m_tags = held(codes);
    m_preexistingTagsCount = tagStep->preexistingTagsCount();

    // Linking comes last because it needs both lists; it also receives the result gathered so far.
    return VKTLinkTagsToQuotationsAction::codeAsLastStep(context, codes, quotations, m_inVivoCoding,
                                                         result, task);
}

VKTActionResultPtr
VKTCreateQuotationAndTagsAndLinkToQuotationsAction::finishSuccessfully(bool successfully,
                                                                       VKTActionContext &context)
{
    if (!successfully) {
        m_quotations.clear();
        m_tags.clear();
        return VKTActionResult::unchanged();
    }
    Platform::Error error;
    // All or nothing: when one quotation is missing in this context, the whole list is dropped and
    // finishing fails. The tags below follow the same rule.
    const auto quotations = inContext(alive(m_quotations), *context.projectContext(), &error);
    if (!quotations) {
        m_quotations.clear();
        return VKTActionResult::failureWithError(error);
    }
    m_quotations = held(*quotations);
    const auto codes = inContext(alive(m_tags), *context.projectContext(), &error);
    if (!codes) {
        m_tags.clear();
        return VKTActionResult::failureWithError(error);
    }
    m_tags = held(*codes);
    return VKTActionResult::unchanged();
}

QVariantMap VKTCreateQuotationAndTagsAndLinkToQuotationsAction::metricProperties() const
{
    QVariantMap properties;
    // With several locators there is no single quotation to describe, so the map stays empty.
    // value(0) gives null when the list is empty, where first() would need an element.
    if (m_locators.size() == 1)
        properties.insert(VKTQuotationMetric(quotations().value(0)).metricProperties());
    return properties;
}

QVariantMap VKTCreateQuotationAndTagsAndLinkToQuotationsAction::metricMeasurements() const
{
    const QList<VKTTag *> codes = tags();
    // A length is reported for a single living tag only: one tag named "Theme" gives 5, two tags
    // give 0. The null test is needed because tags() can contain null entries.
    const qint64 nameLength = codes.size() == 1 && codes.first() ? codes.first()->name().size() : 0;
    QVariantMap measurements {
        { VKTMetricsItemCountMeasurementsKey, qint64(codes.size()) },
        { VKTMetricsQuotationsCountMeasurementsKey, qint64(m_quotations.size()) },
        { VKTMetricsNameLengthMeasurementsKey, nameLength },
        { VKTMetricsPreexistingItemCountMeasurementsKey, qint64(m_preexistingTagsCount) },
    };
    // Added last, so the quotation metric wins where a key occurs in both maps.
    if (m_locators.size() == 1)
        measurements.insert(VKTQuotationMetric(quotations().value(0)).metricMeasurements());
    return measurements;
}
