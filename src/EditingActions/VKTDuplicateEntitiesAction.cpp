/*
 * Runs the common part of copying entities and leaves the copying itself to subclasses through
 * copyOriginal. performWithContext settles the project and the acting user, then walks the stored
 * IDs, and calls finishCopying once after the last copy. The Texts given by the subclass choose
 * the wording, the progress units and where the project comes from. The copies are kept as weak
 * references, which finishSuccessfully replaces with the objects found in its own context.
 */
#include "EditingActions/VKTDuplicateEntitiesAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Shell/VKTMetricsEvent.h"

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTDuplicateEntitiesAction::VKTDuplicateEntitiesAction(
    const QList<Platform::ManagedObject *> &originals, Texts texts)
    : m_originalIDs(Support::objectIDs(originals))
    , m_texts(texts)
{ }

VKTDuplicateEntitiesAction::~VKTDuplicateEntitiesAction() = default;

// By default no project is refused; a subclass overrides this to turn a run into one that changes
// nothing.
bool VKTDuplicateEntitiesAction::refusesProject(const VKTProject &) const
{
    return false;
}

void VKTDuplicateEntitiesAction::finishCopying(const QDateTime &, VKTUser *) { }

QList<VKTEntity *> VKTDuplicateEntitiesAction::copies() const
{
    QList<VKTEntity *> list;
    for (const Platform::WeakRef<VKTEntity> &copy : m_copies)
        if (VKTEntity *alive = copy.get())
            list.append(alive);
    return list;
}

QVariantMap VKTDuplicateEntitiesAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(m_copies.size()) } };
}

// The project of any one original still there; none with the lookup error.
VKTProject *VKTDuplicateEntitiesAction::originalsProject(Platform::ManagedObjectContext &context,
                                                         Platform::Error *error) const
{
    for (const Platform::ObjectID &id : m_originalIDs) {
        auto *original = Support::existing<VKTEntity>(id, context);
        if (!original || original->isDeleted())
            continue;
        if (auto *project = Platform::objectCast<VKTProject>(original->valueForKey(u"project"_s)))
            return project;
        // Only the first original still there is asked. If it yields no project, the one of the
        // context is used, and the others are not tried.
        break;
    }
    return Support::projectInContext(context, error);
}

VKTActionResultPtr VKTDuplicateEntitiesAction::validateWithContext(VKTActionContext &context)
{
    if (m_originalIDs.isEmpty())
        return VKTActionResult::unchanged();
    // A missing project is not reported here, hence the null error; performWithContext looks again
    // and fails with the lookup error.
    VKTProject *project = originalsProject(*context.projectContext(), nullptr);
    if (project && refusesProject(*project))
        return VKTActionResult::unchanged();
    return VKTActionResult::success();
}

VKTActionResultPtr VKTDuplicateEntitiesAction::performWithContext(VKTActionContext &context)
{
    m_copies.clear();
    if (m_originalIDs.isEmpty())
        return VKTActionResult::unchanged();
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    Platform::Error error;
    VKTProject *project = m_texts.projectOfOriginals
        ? originalsProject(projectContext, &error)
        : Support::projectInContext(projectContext, &error);
    if (!project)
        return VKTActionResult::failureWithError(error);
    if (refusesProject(*project))
        return VKTActionResult::unchanged();
    VKTActionProgressTask task(Support::currentMonitor(),
                               quint64(m_originalIDs.size()) + (m_texts.extraUnit ? 1 : 0),
                               Support::localized(m_texts.progress));
    const Support::ActingUser acting = Support::actingUser(context, project);
    if (acting.result->hasNotCompleted())
        return acting.result;
    // When the project comes from the originals, a run without copies ends as unchanged; otherwise
    // it ends with the result of finding the user.
    VKTActionResultPtr result
        = m_texts.projectOfOriginals ? VKTActionResult::unchanged() : acting.result;
    // Taken once, so all copies of a run carry the same moment however long it lasts.
    const QDateTime date = QDateTime::currentDateTimeUtc();

    for (const Platform::ObjectID &id : std::as_const(m_originalIDs)) {
        auto *original = Support::existing<VKTEntity>(id, projectContext);
        if (!original || original->isDeleted())
            continue;
        // A null copy means the subclass declined this original: it is not recorded and does not
        // make the run a success, but its progress unit still counts.
        if (VKTEntity *copy = copyOriginal(*original, *project, date, acting.user)) {
            // Must come before the next copyOriginal: two originals called "Topic" would otherwise
            // both find "Topic (2)" free.
            Support::noteName(*copy);
            m_copies.append(copy);
            result = VKTActionResult::success();
        }
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    // Called after the loop so that the subclass can connect copies with each other; a cancelled
    // run does not get here.
    finishCopying(date, acting.user);
    context.setUndoActionName(Support::localized(m_texts.undoName));
    return result;
}

VKTActionResultPtr VKTDuplicateEntitiesAction::finishSuccessfully(bool successfully,
                                                                  VKTActionContext &context)
{
    // The living copies are taken out before m_copies is cleared, then looked up again by ID. A
    // failed run or a single missing copy leaves the list empty.
    const QList<VKTEntity *> made = copies();
    m_copies.clear();
    if (!successfully)
        return VKTActionResult::unchanged();
    for (VKTEntity *copy : made) {
        Platform::Error error;
        auto *found
            = Support::existing<VKTEntity>(copy->objectID(), *context.projectContext(), &error);
        if (!found) {
            m_copies.clear();
            return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
        }
        m_copies.append(found);
    }
    return VKTActionResult::unchanged();
}
