/*
 * Supplies what the shared linking action needs for memo-memo links: the settings of the kind, the
 * built-in relation and the insertion of the link object.
 */
#include "EditingActions/VKTLinkMemosToMemosAction.h"

#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTRelation.h"

using namespace Qt::StringLiterals;

// The flags are eitherDirection true and relationBeforeUser false, so a link from target to source
// also counts, and a failed user check is reported before a missing relation.
VKTLinkMemosToMemosAction::VKTLinkMemosToMemosAction(const QList<VKTMemo *> &sourceMemos,
                                                     const QList<VKTMemo *> &targetMemos)
    : VKTLinkMemosAction({ VKTLinkTypeMemoMemo, true, false, ProjectOf::FirstTarget,
                           "Linking memo(s) with memo(s)…", "Link Memo(s) to Memo(s)" },
                         VKTProjectActionSupport::objectIDs(sourceMemos),
                         VKTProjectActionSupport::objectIDs(targetMemos), sourceMemos.size(),
                         targetMemos.size())
{ }

QString VKTLinkMemosToMemosAction::className() const
{
    return u"VKTLinkMemosToMemosAction"_s;
}

VKTRelation *
VKTLinkMemosToMemosAction::builtInRelation(Platform::ManagedObjectContext *context) const
{
    return VKTRelation::memoMemoRelationForManagedObjectContext(context);
}

VKTLink *VKTLinkMemosToMemosAction::insertLink(VKTEntity *memo, VKTEntity *target,
                                               VKTRelation *relation,
                                               Platform::ManagedObjectContext *context) const
{
    auto *link = VKTMemoMemoLink::insertInManagedObjectContext(context);
    link->setRelation(relation);
    // The unchecked casts rely on the constructor, which takes ids from VKTMemo lists for both
    // sides. The caller stamps date and user and notes the link in the map.
    link->setSource(static_cast<VKTMemo *>(memo));
    link->setTarget(static_cast<VKTMemo *>(target));
    return link;
}
