/*
 * Runs two other actions as one: the first makes or finds codes for the names, the second links
 * them to the quotations. The codes pass from the first step's tags() to the second, so the order
 * is fixed. Project and quotations are kept as object IDs and looked up again in the context of
 * each step, and validation and performing each build their own first step from the stored names.
 * The codes are also held weakly here for tags(), finishing and the metrics.
 */
#include "EditingActions/VKTCreateTagsAndLinkToQuotationsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTCreateTagsAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTCreateTagsAndLinkToQuotationsAction::VKTCreateTagsAndLinkToQuotationsAction(
    VKTProject *project, const QStringList &tagNames, const QList<VKTQuotation *> &quotations)
    : m_tagNames(tagNames)
    , m_quotationIDs(Support::objectIDs(quotations))
    , m_givenQuotations(quotations.size())
{
    // The names must also be distinct. That is asserted not here but by VKTCreateTagsAction, which
    // validation and performing both build from this list.
    TAVREL_ASSERT(project, Platform::invalidParameterMessage("project"));
    TAVREL_ASSERT(!tagNames.isEmpty(), Platform::invalidParameterMessage("tagNames.count > 0"));
    TAVREL_ASSERT(!quotations.isEmpty(), Platform::invalidParameterMessage("quotations.count > 0"));
    m_projectID = project->objectID();
}

VKTCreateTagsAndLinkToQuotationsAction::~VKTCreateTagsAndLinkToQuotationsAction() = default;

QString VKTCreateTagsAndLinkToQuotationsAction::className() const
{
    return u"VKTCreateTagsAndLinkToQuotationsAction"_s;
}

QString VKTCreateTagsAndLinkToQuotationsAction::metricEventName() const
{
    // In-vivo coding changes only the name reported to the metrics; className() stays the same for
    // both kinds.
    return m_inVivoCoding ? u"VKTCreateTagsInVivoAndLinkToQuotationsAction"_s : className();
}

QList<VKTTag *> VKTCreateTagsAndLinkToQuotationsAction::tags() const
{
    QList<VKTTag *> list;
    for (const Platform::WeakRef<VKTTag> &code : m_tags)
        list.append(code.get());
    return list;
}

namespace {

// Quotations that can no longer be found are left out without an error and the others keep their
// order: three IDs with one gone give two quotations.
QList<VKTQuotation *> quotationsIn(const QList<Platform::ObjectID> &ids,
                                   Platform::ManagedObjectContext &context)
{
    QList<VKTQuotation *> list;
    for (const Platform::ObjectID &id : ids)
        if (auto *quotation = VKTProjectActionSupport::existing<VKTQuotation>(id, context))
            list.append(quotation);
    return list;
}

} // namespace

VKTActionResultPtr
VKTCreateTagsAndLinkToQuotationsAction::validateWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_projectID, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const auto tagStep = std::make_shared<VKTCreateTagsAction>(project, m_tagNames);
    const VKTActionResultPtr result = context.validateAction(tagStep);
    // Success means that some code has yet to be made, so there is nothing complete to check the
    // linking with; that result is returned at once, as is a failure.
    if (!result->isUnchanged())
        return result;
    // All names already have codes, and the first step's validation has put them in tags().
    // Whether the run changes anything now depends on the links alone, so the linking action
    // decides.
    return context.validateAction(std::make_shared<VKTLinkTagsToQuotationsAction>(
        tagStep->tags(), quotationsIn(m_quotationIDs, projectContext)));
}

VKTActionResultPtr
VKTCreateTagsAndLinkToQuotationsAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 2, Support::localized("Adding coding…"));
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    auto *project = Support::existing<VKTProject>(m_projectID, projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    const auto tagStep = std::make_shared<VKTCreateTagsAction>(project, m_tagNames);
    VKTActionResultPtr result = VKTActionResult::unchanged();
    // The result starts as unchanged and is handed through both steps. A value returned here means
    // the run ends before any linking.
    if (const auto stop = Support::performStep(context, tagStep, result, task))
        return *stop;
    // Taken before linking, because the first step exists only within this call, and both the
    // codes and the count of reused ones are needed later by tags() and the metrics.
    const QList<VKTTag *> codes = tagStep->tags();
    m_tags.clear();
    for (VKTTag *code : codes)
        m_tags.append(code);
    m_preexistingTagsCount = tagStep->preexistingTagsCount();

    // The flag that selects the metric name is also handed on to the linking. The quotations are
    // looked up only now, in the context being changed.
    return VKTLinkTagsToQuotationsAction::codeAsLastStep(
        context, codes, quotationsIn(m_quotationIDs, projectContext), m_inVivoCoding, result, task);
}

VKTActionResultPtr
VKTCreateTagsAndLinkToQuotationsAction::finishSuccessfully(bool successfully,
                                                           VKTActionContext &context)
{
    if (!successfully) {
        m_tags.clear();
        return VKTActionResult::unchanged();
    }
    QList<Platform::ManagedObject *> objects;
    for (VKTTag *code : tags())
        objects.append(code);
    Platform::Error error;
    const auto found = Support::objectsInContext(objects, *context.projectContext(), &error);
    // Emptied after its objects were collected but before the outcome is tested, so a failed
    // lookup leaves tags() empty instead of pointing into the other context.
    m_tags.clear();
    if (!found)
        return VKTActionResult::failureWithError(error);
    for (Platform::ManagedObject *object : *found)
        m_tags.append(dynamic_cast<VKTTag *>(object));
    return VKTActionResult::unchanged();
}

QVariantMap VKTCreateTagsAndLinkToQuotationsAction::metricMeasurements() const
{
    const QList<VKTTag *> codes = tags();
    const qint64 nameLength = codes.size() == 1 && codes.first() ? codes.first()->name().size() : 0;
    // The item count is that of the codes held, one for each name, and drops to 0 after an
    // unsuccessful run. The quotation count is the number given at construction, even if some were
    // not found later.
    return { { VKTMetricsItemCountMeasurementsKey, qint64(codes.size()) },
             { VKTMetricsQuotationsCountMeasurementsKey, qint64(m_givenQuotations) },
             { VKTMetricsNameLengthMeasurementsKey, nameLength },
             { VKTMetricsPreexistingItemCountMeasurementsKey, qint64(m_preexistingTagsCount) } };
}
