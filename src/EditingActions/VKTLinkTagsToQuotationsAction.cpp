/*
 * Assigns codes to quotations by inserting a link for each pair that still lacks one and
 * collecting those that exist. Validation finds the codes, the quotations and the acting user in
 * the run's context and keeps them for perform, which fails without them. The project's duplicate
 * setting decides when a pair lacks a link: normally one link by anyone is enough, with duplicates
 * the acting user needs one of their own. Finishing looks the collected links up in the context it
 * is given. The names of the codes used last are shared by all instances and guarded by a mutex.
 */
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Validation/VKTLinkMap.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

#include <QMutex>
#include <QMutexLocker>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

constexpr qint64 VKTErrorCodeMissingLocalEntities = 269;

QMutex lastUsedMutex;
// No value until a perform first stores its names, which keeps "nothing used yet" apart from a
// list.
std::optional<QStringList> lastUsedNames;

Platform::Error missingLocalEntitiesError()
{
    return Platform::Error::make(VKTErrorDomain, VKTErrorCodeMissingLocalEntities,
                                 Support::localized("Missing local entities"));
}

// The duplicate setting of the run: the acting user's project, else the first code's.
bool allowsDuplicates(VKTUser *user, VKTTag *code)
{
    VKTProject *project = user ? user->project() : nullptr;
    if (!project && code)
        project = code->project();
    // Without any project to ask, duplicates count as not allowed.
    return project && project->allowsDuplicateTagQuotationLinksValue();
}

} // namespace

// A null user is stored as a null id, which makes validation take the acting user instead.
VKTLinkTagsToQuotationsAction::VKTLinkTagsToQuotationsAction(
    const QList<VKTTag *> &sourceTags, const QList<VKTQuotation *> &targetQuotations, VKTUser *user)
    : m_tagIDs(Support::objectIDs(sourceTags))
    , m_quotationIDs(Support::objectIDs(targetQuotations))
    , m_userID(user ? user->objectID() : Platform::ObjectID())
    , m_givenTags(sourceTags.size())
    , m_givenQuotations(targetQuotations.size())
{ }

VKTLinkTagsToQuotationsAction::~VKTLinkTagsToQuotationsAction() = default;

QString VKTLinkTagsToQuotationsAction::className() const
{
    return u"VKTLinkTagsToQuotationsAction"_s;
}

// Returns a copy made while the lock is held, so a perform on another thread cannot change it
// under the caller.
std::optional<QStringList> VKTLinkTagsToQuotationsAction::lastUsedTagNames()
{
    QMutexLocker locker(&lastUsedMutex);
    return lastUsedNames;
}

VKTTagQuotationLink *
VKTLinkTagsToQuotationsAction::linkFromTag(VKTTag *tag, VKTQuotation *quotation,
                                           VKTRelation *relation, const QDateTime &date,
                                           VKTUser *user, Platform::ManagedObjectContext *context)
{
    auto *link = VKTTagQuotationLink::insertInManagedObjectContext(context);
    link->setRelation(relation);
    Support::stampCreated(*link, date, user);
    link->setSource(tag);
    link->setTarget(quotation);
    // Noted only after source and target are set, because the map is searched by that pair. A
    // later lookup in the same run then finds this link.
    if (const auto map = VKTLinkMap::linkMapForLinkType(VKTLinkTypeTagQuotation, context))
        map->noteInsertedLink(*link);
    return link;
}

// Returns the links of a pair rather than just one, since with duplicates several users may each
// have their own. A null map, code or quotation gives an empty list.
QList<VKTTagQuotationLink *>
VKTLinkTagsToQuotationsAction::notDeletedExistingLinksInMap(const VKTLinkMap *map, VKTTag *source,
                                                            VKTQuotation *target)
{
    QList<VKTTagQuotationLink *> existing;
    if (!map || !source || !target)
        return existing;
    const auto links = map->linksForSource(source, target);
    if (!links)
        return existing;
    for (VKTLink *link : *links)
        if (auto *coding = dynamic_cast<VKTTagQuotationLink *>(link);
            coding && !coding->isDeleted())
            existing.append(coding);
    return existing;
}

// Lets another action finish by coding the entities it has at hand: the coding runs as a nested
// step, and a stop reported by that step is returned in place of the caller's result.
VKTActionResultPtr VKTLinkTagsToQuotationsAction::codeAsLastStep(
    VKTActionContext &context, const QList<VKTTag *> &tags, const QList<VKTQuotation *> &quotations,
    bool inVivo, VKTActionResultPtr result, VKTActionProgressTask &task)
{
    const auto coding = std::make_shared<VKTLinkTagsToQuotationsAction>(tags, quotations);
    if (const auto stop = Support::performStep(context, coding, result, task))
        return *stop;
    // Must follow the step, because the nested perform sets its own undo name, "Assign Code(s) to
    // Quotation", which this one replaces.
    context.setUndoActionName(
        Support::localized(inVivo ? "In Vivo Coding" : "Create and Assign Code(s)"));
    return result;
}

QList<VKTTagQuotationLink *> VKTLinkTagsToQuotationsAction::links() const
{
    QList<VKTTagQuotationLink *> list;
    for (const Platform::WeakRef<VKTTagQuotationLink> &link : m_links)
        list.append(link.get());
    return list;
}

void VKTLinkTagsToQuotationsAction::setLinks(const QList<VKTTagQuotationLink *> &links)
{
    m_links.clear();
    for (VKTTagQuotationLink *link : links)
        m_links.append(link);
    // Kept apart from the list so that finishing can tell a run that set an empty list from one
    // that never set any.
    m_hasLinks = true;
}

// Smart codes and ids no longer found are left out quietly. If that empties either list the answer
// is false, so a choice of smart codes only ends validation as Unchanged.
bool VKTLinkTagsToQuotationsAction::findLocals(Platform::ManagedObjectContext &context)
{
    m_localTags.clear();
    m_localQuotations.clear();
    for (const Platform::ObjectID &id : std::as_const(m_tagIDs))
        if (auto *code = Support::existing<VKTTag>(id, context); code && !code->isSmart())
            m_localTags.append(code);
    for (const Platform::ObjectID &id : std::as_const(m_quotationIDs))
        if (auto *quotation = Support::existing<VKTQuotation>(id, context))
            m_localQuotations.append(quotation);
    return !m_localTags.isEmpty() && !m_localQuotations.isEmpty();
}

VKTActionResultPtr VKTLinkTagsToQuotationsAction::validateWithContext(VKTActionContext &context)
{
    if (m_tagIDs.isEmpty() || m_quotationIDs.isEmpty())
        return VKTActionResult::unchanged();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    if (!findLocals(projectContext))
        return VKTActionResult::unchanged();

    // A user given to the constructor must still exist in this context, otherwise the run fails
    // instead of crediting the links to someone else. With no user given, the acting user is
    // determined from the first code's project.
    VKTUser *user = nullptr;
    if (!m_userID.isNull()) {
        user = Support::existing<VKTUser>(m_userID, projectContext);
        if (!user)
            return VKTActionResult::failureWithError(missingLocalEntitiesError());
    } else {
        VKTProject *project = m_localTags.first()->project();
        if (!project)
            return VKTActionResult::failureWithError(Support::missingObjectError());
        const Support::ActingUser acting = Support::actingUser(context, project);
        if (acting.result->hasNotCompleted())
            return acting.result;
        user = acting.user;
    }
    // Perform does not look the user up again; it fails when this reference is null.
    m_localUser = user;

    const bool duplicates = allowsDuplicates(user, m_localTags.first());
    const auto map = VKTLinkMap::linkMapForLinkType(VKTLinkTypeTagQuotation, &projectContext);
    QList<VKTTagQuotationLink *> collected;
    for (VKTTag *code : std::as_const(m_localTags)) {
        for (VKTQuotation *quotation : std::as_const(m_localQuotations)) {
            const QList<VKTTagQuotationLink *> existing
                = notDeletedExistingLinksInMap(map.get(), code, quotation);
            // One pair without a link is enough to need perform, so the remaining pairs are not
            // looked at and no links are set.
            if (existing.isEmpty())
                return VKTActionResult::success();
            if (duplicates) {
                // If only user X has linked a code to a quotation and Y is acting, the pair still
                // needs a link when duplicates are allowed. When they are not, X's link settles
                // it.
                const bool own = std::any_of(existing.cbegin(), existing.cend(),
                                             [user](VKTTagQuotationLink *link) {
                                                 return user && link->creatingUser() == user;
                                             });
                if (!own)
                    return VKTActionResult::success();
                collected.append(existing);
            } else {
                collected.append(existing.first());
            }
        }
    }
    // Reached only when no pair needs a new link, so the caller gets the existing ones although
    // perform has nothing to do.
    setLinks(collected);
    return VKTActionResult::unchanged();
}

VKTActionResultPtr VKTLinkTagsToQuotationsAction::performWithContext(VKTActionContext &context)
{
    VKTActionProgressTask task(Support::currentMonitor(), 1,
                               Support::localized("Linking code(s) with quotation(s)…"));
    if (m_tagIDs.isEmpty() || m_quotationIDs.isEmpty())
        return VKTActionResult::unchanged();
    VKTUser *user = m_localUser.get();
    // These come from validateWithContext, so perform cannot run on its own.
    if (!user || m_localTags.isEmpty() || m_localQuotations.isEmpty())
        return VKTActionResult::failureWithError(missingLocalEntitiesError());

    // Recorded before the links are made, so the names stay stored even if the run fails or is
    // cancelled afterwards. They are gathered outside the lock, which then covers just the
    // assignment.
    QStringList names;
    for (VKTTag *code : std::as_const(m_localTags))
        names.append(code->name());
    {
        QMutexLocker locker(&lastUsedMutex);
        lastUsedNames = names;
    }

    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    const QDateTime date = QDateTime::currentDateTimeUtc();
    const auto map = VKTLinkMap::linkMapForLinkType(VKTLinkTypeTagQuotation, projectContext);
    const bool duplicates = allowsDuplicates(user, m_localTags.first());
    QList<VKTTagQuotationLink *> list;
    bool made = false;
    for (VKTTag *code : std::as_const(m_localTags)) {
        if (code->isSmart())
            continue;
        // A missing relation ends the run before setLinks, so links made for earlier codes are not
        // published through links().
        VKTRelation *relation
            = VKTRelation::tagQuotationRelationForManagedObjectContext(projectContext);
        if (!relation)
            return VKTActionResult::failureWithError(
                Platform::Error::make(VKTErrorDomain, VKTErrorCodeMissingLocalEntities,
                                      Support::localized("Could not get relation")));
        for (VKTQuotation *quotation : std::as_const(m_localQuotations)) {
            const QList<VKTTagQuotationLink *> existing
                = notDeletedExistingLinksInMap(map.get(), code, quotation);
            if (existing.isEmpty()) {
                list.append(linkFromTag(code, quotation, relation, date, user, projectContext));
                made = true;
            } else if (!duplicates) {
                // Without duplicates one link stands for the pair, whoever created it; with them
                // the whole set is added below.
                list.append(existing.first());
            } else {
                const bool own = std::any_of(
                    existing.cbegin(), existing.cend(),
                    [user](VKTTagQuotationLink *link) { return link->creatingUser() == user; });
                // The existing list was read before this insertion, so the new link is not in it
                // and appears once. Two links by other users give three entries, the new one
                // first.
                if (!own) {
                    list.append(linkFromTag(code, quotation, relation, date, user, projectContext));
                    made = true;
                }
                list.append(existing);
            }
        }
    }
    setLinks(list);
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();
    context.setUndoActionName(Support::localized("Assign Code(s) to Quotation"));
    // Unchanged here means each pair turned out to be linked already; the existing links are still
    // available from links().
    return made ? VKTActionResult::success() : VKTActionResult::unchanged();
}

// The local lists hold plain pointers into the run's context, so they are cleared in every case
// before the links are dealt with.
VKTActionResultPtr VKTLinkTagsToQuotationsAction::finishSuccessfully(bool successfully,
                                                                     VKTActionContext &context)
{
    m_localTags.clear();
    m_localQuotations.clear();
    // The flag is reset along with the list, so results of an earlier run cannot pass for those of
    // the next one.
    if (!successfully || !m_hasLinks) {
        m_links.clear();
        m_hasLinks = false;
        return VKTActionResult::unchanged();
    }
    QList<Platform::ManagedObject *> objects;
    for (VKTTagQuotationLink *link : links())
        objects.append(link);
    Platform::Error error;
    const auto found = Support::objectsInContext(objects, *context.projectContext(), &error);
    // When the lookup fails, the links of the run's context are dropped too, leaving links() empty
    // rather than pointing into the wrong context.
    if (!found) {
        m_links.clear();
        m_hasLinks = false;
        return VKTActionResult::failureWithError(error);
    }
    QList<VKTTagQuotationLink *> list;
    for (Platform::ManagedObject *object : *found)
        list.append(dynamic_cast<VKTTagQuotationLink *>(object));
    setLinks(list);
    return VKTActionResult::unchanged();
}

// Counts the codes and quotations as given, including smart codes and entities that validation
// leaves out.
QVariantMap VKTLinkTagsToQuotationsAction::metricMeasurements() const
{
    return { { VKTMetricsSourceItemsCountMeasurementsKey, qint64(m_givenTags) },
             { VKTMetricsTargetItemsCountMeasurementsKey, qint64(m_givenQuotations) } };
}
