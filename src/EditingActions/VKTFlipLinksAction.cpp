/*
 * Turns directed links round in two passes over the same stored ids: one that judges and one that
 * changes. Both rely on classify, so what validation reports and what the run alters follow one
 * rule. The run takes a flippable link out of the link map, swaps its ends, puts it back and
 * stamps it; links that no longer exist are passed over in both passes.
 */
#include "EditingActions/VKTFlipLinksAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTLinkMap.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 unableToFlipCode = 128;

enum class Flip { Flippable, Symmetric, Refused };

// The order of the tests counts: the relation's type is settled first, then a formal type of 0
// ends as Symmetric before the link's own type is looked at. A link without a relation fails the
// cast and is refused.
Flip classify(const VKTLink &link)
{
    const auto *relation = dynamic_cast<const VKTRelation *>(link.relationObject());
    if (!relation)
        return Flip::Refused;
    const quint64 type = relation->relationTypeValue();
    if (type != VKTRelationTypeTagTag && type != VKTRelationTypeQuotationQuotation)
        return Flip::Refused;
    if (relation->formalType() == 0)
        return Flip::Symmetric;
    // Only the two directed kinds can take each other's ends.
    if (link.linkType() != VKTLinkTypeTagTag && link.linkType() != VKTLinkTypeQuotationQuotation)
        return Flip::Refused;
    return Flip::Flippable;
}

// Both ends are read before either is set; for a link from A to B, setting the source to B first
// would otherwise leave no A to use as the target.
template<class Link> void exchangeEnds(Link &link)
{
    auto *source = link.source();
    auto *target = link.target();
    link.setSource(target);
    link.setTarget(source);
}

} // namespace

// Keeps ids rather than pointers, so each pass finds the links in the context it is given. The
// count is stored for the metrics and does not shrink when links vanish.
VKTFlipLinksAction::VKTFlipLinksAction(const QList<VKTLink *> &links)
    : m_linkIDs(Support::objectIDs(links))
    , m_givenCount(links.size())
{ }

VKTFlipLinksAction::~VKTFlipLinksAction() = default;

QString VKTFlipLinksAction::className() const
{
    return u"VKTFlipLinksAction"_s;
}

QVariantMap VKTFlipLinksAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_givenCount) } };
}

VKTActionResultPtr VKTFlipLinksAction::validateWithContext(VKTActionContext &context)
{
    const Platform::Error refusal = Platform::Error::make(
        VKTErrorDomain, unableToFlipCode, Support::localized("Unable to flip link(s)."));
    bool flippable = false;
    bool refused = false;
    for (const Platform::ObjectID &id : std::as_const(m_linkIDs)) {
        const VKTLink *link = Support::existing<VKTLink>(id, *context.projectContext());
        if (!link)
            continue;
        switch (classify(*link)) {
        case Flip::Flippable:
            flippable = true;
            break;
        case Flip::Refused:
            refused = true;
            break;
        case Flip::Symmetric:
            break;
        }
    }
    // Mixed has to be tested before the single flags. One flippable, one symmetric and one refused
    // link give Mixed; symmetric or vanished links alone leave both flags false and give
    // Unchanged.
    if (flippable && refused)
        return VKTActionResult::mixedWithError(refusal);
    if (refused)
        return VKTActionResult::failureWithError(refusal);
    return flippable ? VKTActionResult::success() : VKTActionResult::unchanged();
}

VKTActionResultPtr VKTFlipLinksAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 1,
                               Support::localized("Flipping link(s)…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    VKTProject *project = Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    VKTUser *user = project->currentUser();
    const QDateTime date = QDateTime::currentDateTimeUtc();
    VKTActionResultPtr result = VKTActionResult::unchanged();
    for (const Platform::ObjectID &id : std::as_const(m_linkIDs)) {
        VKTLink *link = Support::existing<VKTLink>(id, projectContext);
        if (!link || classify(*link) != Flip::Flippable)
            continue;
        const auto map = VKTLinkMap::linkMapForLinkType(link->linkType(), &projectContext);
        // The removal is noted while the link still has its old ends and the insertion after the
        // swap; moving either call across exchangeEnds would tell the map the wrong ends.
        if (map)
            map->noteDeletedLink(*link);
        if (auto *codeLink = dynamic_cast<VKTTagTagLink *>(link))
            exchangeEnds(*codeLink);
        else if (auto *quotationLink = dynamic_cast<VKTQuotationQuotationLink *>(link))
            exchangeEnds(*quotationLink);
        if (map)
            map->noteInsertedLink(*link);
        Support::stampChanged(*link, date, user);
        result = VKTActionResult::success();
    }
    // Cancellation is read once, after the loop, and then outweighs the loop's result.
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized("Flip Link(s)"));
    return result;
}
