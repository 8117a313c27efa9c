/*
 * Fetches the project's tag-quotation links, groups them by tag and quotation, and thins each
 * group of two or more through inner unlink and link actions run on the same context. A group that
 * holds a link of the current user keeps that one; otherwise the whole group is unlinked and the
 * pair linked again. An inner action that does not complete ends the run with its own result.
 */
#include "EditingActions/VKTMergeDuplicateTagToQuotationLinksAction.h"

#include "Actions/VKTActionContext.h"
#include "Actions/VKTActionProgressTask.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTProjectActionSupport.h"
#include "EditingActions/VKTUnlinkTagsFromQuotationsAction.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QHash>

using namespace Qt::StringLiterals;
namespace Support = VKTProjectActionSupport;

VKTMergeDuplicateTagToQuotationLinksAction::VKTMergeDuplicateTagToQuotationLinksAction() = default;
VKTMergeDuplicateTagToQuotationLinksAction::~VKTMergeDuplicateTagToQuotationLinksAction() = default;

QString VKTMergeDuplicateTagToQuotationLinksAction::className() const
{
    return u"VKTMergeDuplicateTagToQuotationLinksAction"_s;
}

VKTActionResultPtr
VKTMergeDuplicateTagToQuotationLinksAction::performWithContext(VKTActionContext &context)
{
    Platform::ManagedObjectContext &projectContext = *context.projectContext();
    QList<VKTTagQuotationLink *> links;
    for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
             projectContext, VKTTagQuotationLink::entityName())) {
        if (auto *link = dynamic_cast<VKTTagQuotationLink *>(object))
            links.append(link);
    }
    // The total is an upper bound: five links give 11 steps, while the run advances once for the
    // grouping and at most twice for each pair with several links.
    VKTActionProgressTask task(Support::currentMonitor(), 2 * quint64(links.size()) + 1,
                               Support::localized("Merging duplicate links…"));

    using Pair = std::pair<VKTTag *, VKTQuotation *>;
    QList<Pair> pairs; // in the order of the fetch
    QHash<Pair, QList<VKTTagQuotationLink *>> byPair;
    for (VKTTagQuotationLink *link : std::as_const(links)) {
        VKTQuotation *quotation = link->target();
        // This cheap test counts the links from all tags. A quotation linked once from each of two
        // tags passes it, gives two groups of one, and both are skipped by the size test further
        // down.
        if (!link->source() || !quotation || quotation->linksFromTags().size() < 2)
            continue;
        const Pair key { link->source(), quotation };
        // QHash has no dependable iteration order, so the list records each key the first time it
        // turns up.
        if (!byPair.contains(key))
            pairs.append(key);
        byPair[key].append(link);
    }
    if (task.isCancelled())
        return VKTActionResult::cancelled();
    task.advance();

    VKTUser *current = nullptr;
    if (!links.isEmpty() && links.first()->source() && links.first()->source()->project())
        current = links.first()->source()->project()->currentUser();

    for (const Pair &key : std::as_const(pairs)) {
        QList<VKTTagQuotationLink *> group = byPair.value(key);
        if (group.size() < 2)
            continue;
        // Only the first link of the current user is spared; a second one of that user is unlinked
        // with the rest. Testing current first keeps links without a creator from matching when
        // there is no current user.
        const auto own = std::find_if(group.begin(), group.end(), [&](VKTTagQuotationLink *link) {
            return current && link->creatingUser() == current;
        });
        const bool keepsOwn = own != group.end();
        if (keepsOwn)
            group.erase(own);
        // At most one link was taken out of a group of two or more, so this list is never empty.
        const VKTActionResultPtr unlinked
            = context.performAction(std::make_shared<VKTUnlinkTagsFromQuotationsAction>(
                QList<VKTLink *>(group.begin(), group.end()), false));
        if (unlinked->hasNotCompleted())
            return unlinked;
        if (task.isCancelled())
            return VKTActionResult::cancelled();
        task.advance();
        if (!keepsOwn) {
            const VKTActionResultPtr coded
                = context.performAction(std::make_shared<VKTLinkTagsToQuotationsAction>(
                    QList { key.first }, QList { key.second }));
            if (coded->hasNotCompleted())
                return coded;
            if (task.isCancelled())
                return VKTActionResult::cancelled();
            task.advance();
        }
    }
    context.setUndoActionName(Support::localized("Merge Duplicate Links"));
    return VKTActionResult::unchanged();
}
