#include "EditingActions/VKTUnlinkTagsFromQuotationsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/VKTProgressMonitor.h"
#include "EditingActions/VKTActionQuestion.h"
#include "EditingActions/VKTDeleteQuotationsAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"
#include "Platform/ObjectStore/RelationshipPrefetch.h"
#include "Presentation/VKTQuotation+VKTView.h"
#include "Shell/VKTMetricsEvent.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

QMutex rememberedMutex;
std::optional<bool> remembered;

template<class Link> bool hasLiveLink(const QList<Link *> &links)
{
    return std::any_of(links.cbegin(), links.cend(),
                       [](const Link *link) { return link && !link->isDeleted(); });
}

bool isOrphaned(const VKTQuotation &quotation)
{
    return !hasLiveLink(quotation.linksFromTags()) && !hasLiveLink(quotation.linksFromMemos())
        && !hasLiveLink(quotation.linksFromQuotations())
        && !hasLiveLink(quotation.linksToQuotations());
}

// The user's answer about \a orphans: true delete, false keep; none when the run is cancelled.
std::optional<bool> decideAboutOrphans(VKTActionContext &context,
                                       const QList<VKTQuotation *> &orphans)
{
    // A headless run keeps them, whatever was remembered.
    if (const auto library = context.projectLibraryController(); library && library->isHeadless())
        return false;
    if (const std::optional<bool> answer
        = VKTUnlinkTagsFromQuotationsAction::rememberedOrphanAnswer())
        return answer;
    VKTProgressMonitor *monitor = Support::currentMonitor();
    if (monitor && monitor->isCancelled())
        return std::nullopt;
    VKTActionQuestion question = VKTUnlinkTagsFromQuotationsAction::orphanQuestion(orphans);
    question.suppressionText = Support::localized("Do not ask me again during this session.");
    const std::optional<VKTActionQuestionAnswer> answer
        = VKTActionQuestions::ask(context, question);
    if (!answer)
        return false;
    if (answer->button == 0 || answer->button == 1) {
        const bool remove = answer->button == 0;
        if (answer->suppressed)
            VKTUnlinkTagsFromQuotationsAction::setRememberedOrphanAnswer(remove);
        return remove;
    }
    if (monitor)
        monitor->cancel();
    return std::nullopt;
}

// The run reads, for every coding, the codings of both ends (to take the coding out of them)
// and the coding's comments (which go with it); when it may ask about the quotations left
// without links, also the other links of its quotation (to find them).
const QStringList &runKeyPaths(bool findingOrphans)
{
    static const QStringList deleting { u"target.linksFromTags"_s, u"source.linksToQuotations"_s,
                                        u"comments"_s };
    static const QStringList orphans = deleting
        + QStringList { u"target.linksFromMemos"_s, u"target.linksFromQuotations"_s,
                        u"target.linksToQuotations"_s };
    return findingOrphans ? orphans : deleting;
}

// Reads them for all the codings at once in the context over the store beneath (the run's own
// when it has no parent), so that the run's reads find them there without a query.
void prefetchBelowRun(Platform::ManagedObjectContext &context, const QList<Platform::ObjectID> &ids,
                      const QStringList &keyPaths)
{
    Platform::ManagedObjectContext *below
        = context.parentContext() ? context.parentContext() : &context;
    if (below->parentContext() || ids.size() < 2)
        return;
    below->performAndWait([&] {
        // Only the links there are below: those made in this run (an action that makes codings
        // and removes some) are not, and no object below may take their IDs. The fetch brings
        // the rows of those it finds with it.
        Platform::FetchRequest request(VKTTagQuotationLink::entityName());
        request.predicate = Platform::Predicate::comparison(
            Platform::Expression::evaluatedObject(), Platform::Predicate::Operator::In,
            Platform::Expression::constant(QVariant::fromValue(ids)));
        const std::optional<QList<Platform::ManagedObject *>> objects = below->fetch(request);
        if (!objects)
            return; // each is read when the run needs it
        Platform::RelationshipPrefetch::prefetch(*below, *objects, keyPaths);
    });
}

} // namespace

VKTUnlinkTagsFromQuotationsAction::VKTUnlinkTagsFromQuotationsAction(
    const QList<VKTLink *> &links, bool askToDeleteOrphanedQuotations)
    : m_linkIDs(Support::objectIDs(links))
    , m_givenCount(links.size())
    , m_askToDeleteOrphanedQuotations(askToDeleteOrphanedQuotations)
{ }

VKTUnlinkTagsFromQuotationsAction::VKTUnlinkTagsFromQuotationsAction(
    IDsTag, const QList<Platform::ObjectID> &linkIDs)
    : m_givenCount(linkIDs.size())
{
    QSet<Platform::ObjectID> seen;
    seen.reserve(linkIDs.size());
    m_linkIDs.reserve(linkIDs.size());
    for (const Platform::ObjectID &id : linkIDs) {
        if (!id.isNull() && !seen.contains(id)) {
            seen.insert(id);
            m_linkIDs.append(id);
        }
    }
}

std::shared_ptr<VKTUnlinkTagsFromQuotationsAction>
VKTUnlinkTagsFromQuotationsAction::withLinkIDs(const QList<Platform::ObjectID> &linkIDs)
{
    return std::shared_ptr<VKTUnlinkTagsFromQuotationsAction>(
        new VKTUnlinkTagsFromQuotationsAction(IDsTag {}, linkIDs));
}

VKTUnlinkTagsFromQuotationsAction::~VKTUnlinkTagsFromQuotationsAction() = default;

QString VKTUnlinkTagsFromQuotationsAction::className() const
{
    return u"VKTUnlinkTagsFromQuotationsAction"_s;
}

VKTActionQuestion
VKTUnlinkTagsFromQuotationsAction::orphanQuestion(const QList<VKTQuotation *> &orphans)
{
    VKTActionQuestion question;
    question.messageText = Support::localized("Delete orphaned quotations?");
    question.informativeText = orphans.size() == 1
        ? Support::localized("Delete quotation %@ which has no remaining links?")
              .replace(u"%@"_s,
                       VKTQuotationView::documentAndQuotationNumberAndName(*orphans.first()))
        : Support::localized("Delete %li quotations which have no remaining links?")
              .replace(u"%li"_s, QString::number(orphans.size()));
    question.buttons = { Support::localized("Delete"), Support::localized("Keep"),
                         Support::localized("Cancel") };
    return question;
}

std::optional<bool> VKTUnlinkTagsFromQuotationsAction::rememberedOrphanAnswer()
{
    QMutexLocker locker(&rememberedMutex);
    return remembered;
}

void VKTUnlinkTagsFromQuotationsAction::setRememberedOrphanAnswer(std::optional<bool> answer)
{
    QMutexLocker locker(&rememberedMutex);
    remembered = answer;
}

QVariantMap VKTUnlinkTagsFromQuotationsAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_givenCount) } };
}

VKTActionResultPtr VKTUnlinkTagsFromQuotationsAction::validateWithContext(VKTActionContext &)
{
    return m_linkIDs.isEmpty() ? VKTActionResult::unchanged() : VKTActionResult::success();
}

VKTActionResultPtr VKTUnlinkTagsFromQuotationsAction::performWithContext(VKTActionContext &context)
{
    if (m_linkIDs.isEmpty())
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_linkIDs.size()) + 1,
                               Support::localized("Unlinking quotation(s)…"));
    const Support::Run run = Support::beginRun(context);
    if (run.stop)
        return run.stop;
    VKTActionResultPtr result = run.userResult;
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    // Only a run that may ask about them looks for the quotations left without links.
    const bool findingOrphans = m_askToDeleteOrphanedQuotations;
    const QStringList &keyPaths = runKeyPaths(findingOrphans);
    prefetchBelowRun(projectContext, m_linkIDs, keyPaths);
    if (projectContext.parentContext() && m_linkIDs.size() > 1) {
        // The run's context then takes them from its parent in a few visits, not one or more
        // per coding.
        QList<Platform::ManagedObject *> links;
        links.reserve(m_linkIDs.size());
        for (const Platform::ObjectID &id : std::as_const(m_linkIDs)) {
            if (Platform::ManagedObject *link = projectContext.objectWithID(id))
                links.append(link);
        }
        Platform::RelationshipPrefetch::prefetch(projectContext, links, keyPaths);
    }

    QList<VKTQuotation *> orphans;
    QSet<VKTQuotation *> seen;
    for (const Platform::ObjectID &id : std::as_const(m_linkIDs)) {
        auto *link = Support::existing<VKTTagQuotationLink>(id, projectContext);
        if (!link)
            continue;
        VKTQuotation *quotation = findingOrphans ? link->target() : nullptr;
        Support::deleteWithTombstone(*link, run.date, run.user);
        if (quotation && !quotation->isDeleted() && !seen.contains(quotation)
            && isOrphaned(*quotation)) {
            seen.insert(quotation);
            orphans.append(quotation);
        }
        result = VKTActionResult::success();
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advanceCoalesced();
    }

    if (!orphans.isEmpty() && m_askToDeleteOrphanedQuotations) {
        // The progress shown while the user is asked includes every coding already removed.
        task.advance(0);
        const std::optional<bool> remove = decideAboutOrphans(context, orphans);
        if (!remove || task.isCancelled())
            return VKTActionResult::cancelled();
        if (*remove) {
            const VKTActionResultPtr deleted
                = context.performAction(std::make_shared<VKTDeleteQuotationsAction>(orphans));
            if (deleted->hasNotCompleted())
                return deleted;
        }
    }
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized("Unlink Quotation(s)"));
    return result;
}
