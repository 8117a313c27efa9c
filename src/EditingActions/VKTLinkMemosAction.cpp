/*
 * Links each memo of one list with each target of another and leaves out the pairs that a link
 * already joins. Validation turns the stored ids into entities of the run's context and ends the
 * run early when no pair lacks a link; perform walks the same pairs again and has the subclass
 * insert the missing ones. Both steps use one walk, so the links come out in the same order.
 * Perform needs the local lists that validation fills, and finishing clears them and looks the
 * links up in the context it is given.
 */
#include "EditingActions/VKTLinkMemosAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTLinkMap.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 memoLinkMissingCode = 269;

Platform::Error memoLinkError(const char *text)
{
    return Platform::Error::make(VKTErrorDomain, memoLinkMissingCode, Support::localized(text));
}

} // namespace

// Ids are kept instead of entity pointers so that validation can find the entities in the run's
// own context. The given counts travel separately because the id lists may be shorter once
// duplicates are gone.
VKTLinkMemosAction::VKTLinkMemosAction(const Kind &kind, const QList<Platform::ObjectID> &memos,
                                       const QList<Platform::ObjectID> &targets,
                                       qsizetype givenMemos, qsizetype givenTargets)
    : m_kind(kind)
    , m_memoIDs(memos)
    , m_targetIDs(targets)
    , m_givenMemos(givenMemos)
    , m_givenTargets(givenTargets)
{ }

VKTLinkMemosAction::~VKTLinkMemosAction() = default;

// Nothing is filtered out: a reference that yields null stays in the list as null, so positions
// still match the walk order.
QList<VKTLink *> VKTLinkMemosAction::links() const
{
    QList<VKTLink *> list;
    for (const Platform::WeakRef<VKTLink> &link : m_links)
        list.append(link.get());
    return list;
}

void VKTLinkMemosAction::setLinks(const QList<VKTLink *> &links)
{
    m_links.clear();
    for (VKTLink *link : links)
        m_links.append(link);
}

// Looks in one direction only; callers with a symmetric kind ask a second time with the ends
// swapped. Without a map the pair counts as not linked.
VKTLink *VKTLinkMemosAction::existingLink(const VKTLinkMap *map, VKTEntity *source,
                                          VKTEntity *target) const
{
    if (!map)
        return nullptr;
    if (const auto found = map->linksForSource(source, target)) {
        // The map can still list links that were deleted in the context, so the first one not
        // deleted is taken.
        for (VKTLink *link : *found)
            if (link && !link->isDeleted())
                return link;
    }
    return nullptr;
}

// With memos A, B and targets B, C of a symmetric kind the pairs are (A,B), (A,C), (B,C): B with
// itself is skipped and leaves no entry, so the result can be shorter than the product of the two
// sizes.
QList<VKTLink *> VKTLinkMemosAction::walk(Platform::ManagedObjectContext &context,
                                          QList<std::pair<VKTEntity *, VKTEntity *>> *pairs) const
{
    const auto map = VKTLinkMap::linkMapForLinkType(m_kind.linkType, &context);
    QList<VKTLink *> found;
    found.reserve(m_localMemos.size() * m_localTargets.size());
    for (VKTEntity *target : m_localTargets) {
        for (VKTEntity *memo : m_localMemos) {
            if (m_kind.eitherDirection && memo == target)
                continue;
            VKTLink *link = existingLink(map.get(), memo, target);
            if (!link && m_kind.eitherDirection)
                link = existingLink(map.get(), target, memo);
            found.append(link);
            // Appended together with the entry of found, so one index serves both lists in
            // perform.
            if (pairs)
                pairs->append(std::make_pair(memo, target));
        }
    }
    return found;
}

VKTActionResultPtr VKTLinkMemosAction::checkGivenRelation(Platform::ManagedObjectContext *) const
{
    return nullptr;
}

VKTActionResultPtr VKTLinkMemosAction::validateWithContext(VKTActionContext &context)
{
    // Asked before the test for empty lists, so a refusal wins over Unchanged even when nothing
    // was given.
    if (const VKTActionResultPtr refusal = checkGivenRelation(nullptr))
        return refusal;
    if (m_memoIDs.isEmpty() || m_targetIDs.isEmpty())
        return VKTActionResult::unchanged();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    m_localMemos.clear();
    m_localTargets.clear();
    // An id that is no longer found in the context is dropped quietly, and the remaining entities
    // are still linked.
    for (const Platform::ObjectID &id : std::as_const(m_memoIDs))
        if (auto *memo = Support::existing<VKTEntity>(id, projectContext))
            m_localMemos.append(memo);
    for (const Platform::ObjectID &id : std::as_const(m_targetIDs))
        if (auto *target = Support::existing<VKTEntity>(id, projectContext))
            m_localTargets.append(target);
    m_hasLocals = true;
    if (const VKTActionResultPtr refusal = checkGivenRelation(&projectContext))
        return refusal;
    if (m_localMemos.isEmpty() || m_localTargets.isEmpty())
        return VKTActionResult::unchanged();
    const QList<VKTLink *> found = walk(projectContext, nullptr);
    // A null entry stands for a pair without a link, so perform has work. An empty walk, such as
    // one memo given as both source and target, holds no null and ends as Unchanged with no links.
    if (found.contains(nullptr))
        return VKTActionResult::success();
    setLinks(found);
    return VKTActionResult::unchanged();
}

VKTActionResultPtr VKTLinkMemosAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 1, Support::localized(m_kind.taskName));
    if (!m_hasLocals || m_localMemos.isEmpty() || m_localTargets.isEmpty())
        return VKTActionResult::failureWithError(memoLinkError("Missing local entities"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    VKTRelation *relation = nullptr;
    // The place of this lookup decides which failure is reported when both the relation and the
    // acting user are unavailable.
    if (m_kind.relationBeforeUser && !(relation = builtInRelation(&projectContext)))
        return VKTActionResult::failureWithError(memoLinkError("Could not get relation"));

    // The first entity alone decides the project. Only memos and codes are asked for it; an owner
    // of another type, such as a quotation, leaves it null and the context's project is used.
    VKTEntity *owner = m_kind.projectOf == ProjectOf::FirstTarget ? m_localTargets.first()
                                                                  : m_localMemos.first();
    VKTProject *project = nullptr;
    if (auto *memo = dynamic_cast<VKTMemo *>(owner))
        project = memo->project();
    else if (auto *code = dynamic_cast<VKTTag *>(owner))
        project = code->project();
    Platform::Error error;
    // An entity cut off from its project is linked in the context's project.
    if (!project && !(project = Support::projectInContext(projectContext, &error)))
        return VKTActionResult::failureWithError(error);
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    if (!m_kind.relationBeforeUser && !(relation = builtInRelation(&projectContext)))
        return VKTActionResult::failureWithError(memoLinkError("Could not get relation"));
    // Taken once, so all links of the run carry the same creation time.
    const QDateTime date = QDateTime::currentDateTimeUtc();

    QList<std::pair<VKTEntity *, VKTEntity *>> pairs;
    // This snapshot is taken before the first insertion, so the loop must ask the map again for
    // links it has made itself.
    QList<VKTLink *> found = walk(projectContext, &pairs);
    const auto map = VKTLinkMap::linkMapForLinkType(m_kind.linkType, &projectContext);
    bool created = false;
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (found.at(i))
            continue;
        // A pair given twice over a symmetric kind (N with M, M with N) is linked once.
        if (VKTLink *earlier = m_kind.eitherDirection
                ? existingLink(map.get(), pairs.at(i).second, pairs.at(i).first)
                : nullptr) {
            // With N and M on both sides the pairs are (M,N) and (N,M). The first inserts a link
            // from M to N, the second finds it here, and both entries then hold that one link.
            found[i] = earlier;
            continue;
        }
        VKTLink *link
            = insertLink(pairs.at(i).first, pairs.at(i).second, relation, &projectContext);
        Support::stampCreated(*link, date, acting.user);
        // Without this note the reversed pair would not be found later in the loop and would get a
        // second link.
        if (map)
            map->noteInsertedLink(*link);
        found[i] = link;
        created = true;
    }
    setLinks(found);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized(m_kind.undoName));
    return created ? VKTActionResult::success() : VKTActionResult::unchanged();
}

VKTActionResultPtr VKTLinkMemosAction::finishSuccessfully(bool successfully,
                                                          VKTActionContext &context)
{
    // Copied first, because the member list is emptied next. The local lists hold plain pointers
    // into the run's context and are dropped whatever the outcome.
    const QList<VKTLink *> current = links();
    m_links.clear();
    m_localMemos.clear();
    m_localTargets.clear();
    m_hasLocals = false;
    if (!successfully)
        return VKTActionResult::unchanged();
    QList<Platform::ManagedObject *> objects(current.begin(), current.end());
    Platform::Error error;
    const auto inMain = Support::objectsInContext(objects, *context.projectContext(), &error);
    if (!inMain)
        return VKTActionResult::failureWithError(error);
    QList<VKTLink *> links;
    for (Platform::ManagedObject *object : *inMain)
        links.append(dynamic_cast<VKTLink *>(object));
    setLinks(links);
    return VKTActionResult::unchanged();
}

// Reports the sizes of the lists as given, not the number of entities found or links made.
QVariantMap VKTLinkMemosAction::metricMeasurements() const
{
    return { { VKTMetricsSourceItemsCountMeasurementsKey, qint64(m_givenMemos) },
             { VKTMetricsTargetItemsCountMeasurementsKey, qint64(m_givenTargets) } };
}
