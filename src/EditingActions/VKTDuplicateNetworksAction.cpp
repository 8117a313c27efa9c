/*
 * Duplicates networks in a project context: the originals are held as object IDs, looked up again
 * during the run, and each one found is copied with its nodes and comments. performWithContext
 * inserts a network, hands its nodes to copyNode and its comments to createCommentWithComment, and
 * hooks the results to the copy. The member list of copies is filled only once the loop has ended
 * without failure or cancel. networks() and metricMeasurements() read that list, and
 * finishSuccessfully, which belongs after the run, passes it on with the outcome.
 */
#include "EditingActions/VKTDuplicateNetworksAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EntityActions/VKTEntityNameRule.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTProject.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Presentation/VKTNode+VKTView.h"
#include "Shell/VKTMetricsEvent.h"

#include <QDateTime>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

namespace {

// The node sets of a network, in the order they are copied.
const QStringList &nodeKeys()
{
    // Keys of to-many relationships, read through toMany() in the copying loop; nodes under a key
    // that is not listed here would be left out of the copy.
    static const QStringList keys { u"documentNodes"_s, u"entityGroupNodes"_s, u"layerNodes"_s,
                                    u"memoNodes"_s,     u"networkNodes"_s,     u"quotationNodes"_s,
                                    u"tagNodes"_s };
    return keys;
}

// A node like \a node, of its class, in \a copy.
bool copyNode(VKTNode &node, VKTNetwork &copy, Platform::ManagedObjectContext &context)
{
    // Inserting by the source's entity name gives a node of the same class without a switch over
    // the classes. If the new object is no VKTNode the answer is false, and the whole run fails.
    auto *made = dynamic_cast<VKTNode *>(context.insertNewObject(node.entityName()));
    if (!made)
        return false;
    made->setToOne(u"color"_s, node.toOne(u"color"_s));
    // The represented entity is shared, not duplicated: the node in the source and the node in the
    // copy stand for the same object.
    made->setToOne(u"representedEntity"_s, node.representedEntity());
    VKTNodeView::setLayoutAttributes(*made, VKTNodeView::layoutAttributes(node));
    made->setToOne(u"network"_s, &copy);
    return true;
}

} // namespace

VKTDuplicateNetworksAction::VKTDuplicateNetworksAction(const QList<VKTNetwork *> &originalNetworks)
    : m_originalNetworks(Support::objectIDs(originalNetworks))
{ }

VKTDuplicateNetworksAction::~VKTDuplicateNetworksAction() = default;

QString VKTDuplicateNetworksAction::className() const
{
    return u"VKTDuplicateNetworksAction"_s;
}

QList<VKTNetwork *> VKTDuplicateNetworksAction::networks() const
{
    return Support::liveOutputs(m_networks);
}

QVariantMap VKTDuplicateNetworksAction::metricMeasurements() const
{
    return { { VKTMetricsItemCountMeasurementsKey, qint64(networks().size()) } };
}

VKTActionResultPtr VKTDuplicateNetworksAction::validateWithContext(VKTActionContext &)
{
    return m_originalNetworks.isEmpty() ? VKTActionResult::unchanged() : VKTActionResult::success();
}

VKTComment *VKTDuplicateNetworksAction::createCommentWithComment(VKTComment *comment, VKTProject *,
                                                                 VKTActionContext &context,
                                                                 Platform::Error *error)
{
    Platform::ManagedObjectContext *projectContext = context.projectContext().get();
    // A null comment is an error here, so a null entry among a network's comments fails the run,
    // whereas a null node is passed over.
    if (!comment || !projectContext) {
        if (error)
            *error = Support::missingObjectError();
        return nullptr;
    }
    auto *copy = VKTComment::insertInManagedObjectContext(projectContext);
    copy->setContentHandleUUIDData(comment->contentHandleUUIDData());
    copy->setCreationDate(comment->creationDate());
    copy->setCreatingUser(comment->creatingUser());
    copy->setModificationDate(comment->modificationDate());
    copy->setModifyingUser(comment->modifyingUser());
    copy->setName(comment->name());
    copy->setPlainText(comment->plainText());
    copy->setType(comment->type());
    // The comment belongs to no owner yet; the caller has to attach it, as the run does with
    // setNetwork().
    return copy;
}

VKTActionResultPtr VKTDuplicateNetworksAction::performWithContext(VKTActionContext &context)
{
    // Cleared first, so that a run that fails or is cancelled does not leave the copies of an
    // earlier run in networks().
    m_networks.clear();
    if (m_originalNetworks.isEmpty())
        return VKTActionResult::unchanged();
    // The total is one more than the number of networks: for three networks it is 4, while the
    // loop advances 3 times at most. A network that is gone does not advance it.
    VKTActionProgressTask task(Support::currentMonitor(), quint64(m_originalNetworks.size()) + 1,
                               Support::localized("Duplicating network(s)…"));
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    // A project gone from the store is the lookup's failure, not an abort.
    const Support::Run run = Support::beginRun(context);
    if (run.stop)
        return run.stop;
    VKTProject *project = run.project;
    // This stays the answer when none of the originals is found; the first finished copy turns it
    // into a success.
    VKTActionResultPtr result = run.userResult;
    Platform::Error error;
    const VKTResultType networks = VKTResultTypeWithEntityType(VKTEntityTypeNetwork);
    // One rule serves the whole run, which is why every new name has to be reported through
    // noteName() before the next one is asked for.
    const VKTEntityNameRule rule = VKTEntityNameRule::ruleWithResultType(
        networks, &projectContext, context.libraryContext().get());

    QList<Platform::WeakRef<VKTNetwork>> copies;
    for (const Platform::ObjectID &id : std::as_const(m_originalNetworks)) {
        auto *source = Support::existing<VKTNetwork>(id, projectContext);
        if (!source)
            continue;
        const QString name = rule.uniqueNameWithBaseName(source->name());
        auto *copy = VKTNetwork::insertInManagedObjectContext(&projectContext);
        copy->setName(name);
        copy->setProject(project);
        Support::stampCreated(*copy, run.date, run.user);
        // The next copy of the run sees this name taken.
        Support::noteName(*copy);
        for (const QString &key : nodeKeys()) {
            for (Platform::ManagedObject *object : source->toMany(key)) {
                auto *node = dynamic_cast<VKTNode *>(object);
                if (node && !copyNode(*node, *copy, projectContext))
                    return VKTActionResult::failureWithError(Support::missingObjectError());
            }
        }
        for (VKTComment *comment : source->comments()) {
            VKTComment *made = createCommentWithComment(comment, project, context, &error);
            if (!made)
                return VKTActionResult::failureWithError(Support::errorOrMissingObject(error));
            made->setNetwork(copy);
        }
        copies.append(copy);
        result = VKTActionResult::success();
        // Checked after each copy, the last included. Returning here leaves m_networks empty,
        // since the copies are still in the local list only.
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
    }
    m_networks = copies;
    context.setUndoActionName(Support::localized("Duplicate Network(s)"));
    return result;
}

VKTActionResultPtr VKTDuplicateNetworksAction::finishSuccessfully(bool successfully,
                                                                  VKTActionContext &context)
{
    return Support::finishOutputs(m_networks, successfully, *context.projectContext());
}
