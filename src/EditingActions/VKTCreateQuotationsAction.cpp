/*
 * Turns a list of locators into quotations on one layer, through validation, perform and
 * finishing. Validation and perform both find the layer again from its stored ID and look in a
 * locator map for quotations that already exist, so reuse is decided the same way in both. The
 * output travels between the steps in m_quotations, as weak references in locator order, and
 * m_hasQuotations tells a set output from none. Finishing swaps the objects for those of the
 * context it is given, and the metrics read whatever output is then held.
 */
#include "EditingActions/VKTCreateQuotationsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTAdditions.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTQuotationLocatorMap.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTQuotation+VKTTruncatedText.h"
#include "Shell/VKTMetricsEvent.h"
#include "Shell/VKTQuotationMetric.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 VKTErrorCodeZeroSizeLocator = 180;

// Gives null without a map, without a locator or when the map knows nothing at that place. When
// several stored quotations share the locator, the first in the map's list is taken.
VKTQuotation *quotationAt(const VKTLocator *locator, const VKTQuotationLocatorMap *map,
                          Platform::ManagedObjectContext *context)
{
    if (!map || !locator)
        return nullptr;
    const auto found = map->quotationsByLocator(locator, context);
    return found && !found->isEmpty() ? found->first() : nullptr;
}

} // namespace

VKTCreateQuotationsAction::VKTCreateQuotationsAction(VKTLayer *layer,
                                                     const std::optional<QStringList> &names,
                                                     const QList<VKTLocatorPtr> &locators)
    : m_names(names)
    , m_locators(locators)
{
    TAVREL_ASSERT(layer, Platform::invalidParameterMessage("layer"));
    // Names and locators are paired by index, and the perform reads m_names->at(i) without a
    // bounds check, so the sizes must agree from here on.
    TAVREL_ASSERT(!names || names->size() == locators.size(),
                  Platform::invalidParameterMessage("!names || names.count == locators.count"));
    // Only the ID is kept: each step looks the layer up in the context it is handed instead of
    // using the caller's object.
    m_layerID = layer->objectID();
}

VKTCreateQuotationsAction::VKTCreateQuotationsAction(VKTLayer *layer,
                                                     const QList<VKTLocatorPtr> &locators)
    : VKTCreateQuotationsAction(layer, std::nullopt, locators)
{ }

VKTCreateQuotationsAction::~VKTCreateQuotationsAction() = default;

QString VKTCreateQuotationsAction::className() const
{
    return u"VKTCreateQuotationsAction"_s;
}

// A null locator counts as zero size; an empty list gives false.
bool VKTCreateQuotationsAction::checkLocatorsForZeroDimensions(const QList<VKTLocatorPtr> &locators)
{
    for (const VKTLocatorPtr &locator : locators)
        if (!locator || locator->hasZeroSize())
            return true;
    return false;
}

// An entry is null when its quotation is gone. It stays in the list, so that index i still belongs
// to locator i.
QList<VKTQuotation *> VKTCreateQuotationsAction::quotations() const
{
    QList<VKTQuotation *> list;
    for (const Platform::WeakRef<VKTQuotation> &quotation : m_quotations)
        list.append(quotation.get());
    return list;
}

// The flag is raised here only, together with a complete list, so finishing can trust it instead
// of testing the list for emptiness.
void VKTCreateQuotationsAction::setQuotations(const QList<VKTQuotation *> &quotations)
{
    m_quotations.clear();
    for (VKTQuotation *quotation : quotations)
        m_quotations.append(quotation);
    m_hasQuotations = true;
}

// The layer is looked up before the locators are counted: a request without locators on a missing
// layer fails, while on an existing layer it is unchanged.
VKTActionResultPtr VKTCreateQuotationsAction::findLayer(Platform::ManagedObjectContext &context,
                                                        VKTLayer **layer) const
{
    Platform::Error error;
    *layer = Support::existing<VKTLayer>(m_layerID, context, &error);
    if (!*layer)
        return VKTActionResult::failureWithError(error);
    if (m_locators.isEmpty())
        return VKTActionResult::unchanged();
    return nullptr;
}

// A handed-in map wins over building one. It is not released here, because validation and the
// perform both come through this method; the perform drops it.
std::shared_ptr<const VKTQuotationLocatorMap>
VKTCreateQuotationsAction::locatorMap(const VKTLayer *layer) const
{
    if (m_locatorMap)
        return m_locatorMap;
    return VKTQuotationLocatorMap::quotationLocatorMapForLayer(layer);
}

// One locator without a stored quotation is enough for success, and the search stops there. With
// three locators of which the first two are stored, the third ends the loop and the two found so
// far are discarded, since the perform collects the full list itself.
VKTActionResultPtr VKTCreateQuotationsAction::validateWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    VKTLayer *layer = nullptr;
    if (const VKTActionResultPtr stop = findLayer(*projectContext, &layer))
        return stop;
    // Comes before the map is fetched, so an unusable request costs no map, and the loop below
    // meets no null locator.
    if (checkLocatorsForZeroDimensions(m_locators))
        return VKTActionResult::failureWithError(
            Platform::Error(VKTErrorDomain, VKTErrorCodeZeroSizeLocator));

    const auto map = locatorMap(layer);
    QList<VKTQuotation *> existing;
    for (const VKTLocatorPtr &locator : std::as_const(m_locators)) {
        VKTQuotation *quotation = quotationAt(locator.get(), map.get(), projectContext);
        if (!quotation)
            return VKTActionResult::success();
        existing.append(quotation);
    }
    setQuotations(existing);
    return VKTActionResult::unchanged();
}

// Each step that can fail with an error (layer, project, acting user) comes before the first
// insert. Once the loop has begun, cancelling is the only early way out.
VKTActionResultPtr VKTCreateQuotationsAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    VKTLayer *layer = nullptr;
    if (const VKTActionResultPtr stop = findLayer(*projectContext, &layer))
        return stop;
    // The extra unit stands for the lookups before the loop. Three locators make four units: one
    // is advanced after the acting user is known, and one follows for each locator.
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_locators.size()) + 1,
                               Support::localized("Creating quotations…"));
    Platform::Error error;
    // The project of the layer's document, else the context's one project.
    VKTDocument *document = layer->document();
    VKTProject *project = Support::projectOrProjectInContext(
        document ? document->project() : nullptr, *projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    // Read once, so that the quotations made in one run carry the same creation date.
    const QDateTime date = QDateTime::currentDateTimeUtc();
    // The highest number of the layer's quotations, deleted ones aside.
    quint64 number = 0;
    if (m_highestNumber) {
        // The exchange empties the member, so a second perform reads the layer again instead of
        // numbering on from an outdated value.
        number = *std::exchange(m_highestNumber, std::nullopt);
    } else {
        for (VKTQuotation *quotation : layer->quotations())
            if (quotation && !quotation->isDeleted())
                number = std::max(number, quotation->numberValue());
    }
    const auto map = locatorMap(layer);
    // The local shared pointer keeps the map alive for the loop. Clearing the member makes a later
    // perform build a map from the layer as it is then.
    m_locatorMap.reset();

    // Stays unchanged when each locator finds a stored quotation; a single insert turns it into
    // success. The output is set in both cases.
    VKTActionResultPtr result = VKTActionResult::unchanged();
    QList<VKTQuotation *> list;
    for (qsizetype i = 0; i < m_locators.size(); ++i) {
        const VKTLocator *locator = m_locators.at(i).get();
        // A reused quotation keeps its own name, number and stamps, so a name given for this index
        // has no effect.
        if (VKTQuotation *stored = quotationAt(locator, map.get(), projectContext)) {
            list.append(stored);
        } else {
            auto *quotation = VKTQuotation::insertInManagedObjectContext(projectContext);
            // Counts up before use, and only for new quotations. With a highest number of 9 and
            // three locators, the second already stored, the new ones get 10 and 11; on a layer
            // without quotations the first gets 1.
            quotation->setNumberValue(++number);
            if (m_names)
                quotation->setName(
                    VKTAdditions::vkt_stringByRemovingLineBreaksAndTrimmingWhitespace(
                        m_names->at(i)));
            Support::stampCreated(*quotation, date, acting.user);
            quotation->setLocatorObject(locator);
            quotation->setLayer(layer);
            const QString text
                = document ? VKTDocumentView::textContentForLocator(document, locator) : QString();
            // A null string is passed on as an invalid QVariant, which keeps "no text here" apart
            // from text that is merely empty. A layer without a document takes the same path.
            VKTQuotationTruncatedText::updateTruncatedTextContentFromOriginalText(
                *quotation, text.isNull() ? QVariant() : QVariant(text));
            list.append(quotation);
            result = VKTActionResult::success();
        }
        // Leaves before setQuotations, so a cancelled loop does not publish a partial list.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        // Many locators (an import's thousands) would post an update each.
        task.advanceCoalesced();
    }
    setQuotations(list);
    context.setUndoActionName(Support::localized("Create Quotation(s)"));
    return result;
}

// An unsuccessful run is no error at this point: the output is dropped and the result is
// unchanged. A failed lookup in the new context also drops it, so that quotations() does not go on
// handing out objects of the run's context.
VKTActionResultPtr VKTCreateQuotationsAction::finishSuccessfully(bool successfully,
                                                                 VKTActionContext &context)
{
    if (!successfully || !m_hasQuotations) {
        m_quotations.clear();
        m_hasQuotations = false;
        return VKTActionResult::unchanged();
    }
    QList<Platform::ManagedObject *> objects;
    for (VKTQuotation *quotation : quotations())
        objects.append(quotation);
    Platform::Error error;
    const auto found = Support::objectsInContext(objects, *context.projectContext(), &error);
    if (!found) {
        m_quotations.clear();
        m_hasQuotations = false;
        return VKTActionResult::failureWithError(error);
    }
    // The cast gives null for an object that is not a quotation, and that entry keeps its place in
    // the list.
    QList<VKTQuotation *> list;
    for (Platform::ManagedObject *object : *found)
        list.append(dynamic_cast<VKTQuotation *>(object));
    setQuotations(list);
    return VKTActionResult::unchanged();
}

QVariantMap VKTCreateQuotationsAction::metricProperties() const
{
    QVariantMap properties;
    const QList<VKTQuotation *> list = quotations();
    // Depends on the number of locators, not on the output: value(0) yields null when no quotation
    // is held, and the metric is then built with null.
    if (m_locators.size() == 1)
        properties.insert(VKTQuotationMetric(list.value(0)).metricProperties());
    return properties;
}

QVariantMap VKTCreateQuotationsAction::metricMeasurements() const
{
    const QList<VKTQuotation *> list = quotations();
    // Stays 0 for several quotations, for none, and for a single one that is gone. The item count
    // beside it is the number of locators, so reused quotations are counted too.
    const qint64 nameLength = list.size() == 1 && list.first() ? list.first()->name().size() : 0;
    QVariantMap measurements { { VKTMetricsItemCountMeasurementsKey, qint64(m_locators.size()) },
                               { VKTMetricsNameLengthMeasurementsKey, nameLength } };
    // Inserting a map replaces equal keys, so the quotation metric's values would win over the two
    // set above.
    if (m_locators.size() == 1)
        measurements.insert(VKTQuotationMetric(list.value(0)).metricMeasurements());
    return measurements;
}
