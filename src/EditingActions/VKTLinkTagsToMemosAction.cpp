/*
 * Supplies what the shared linking action needs for memo-code links: the settings of the kind, the
 * built-in relation and the insertion of the link object.
 */
#include "EditingActions/VKTLinkTagsToMemosAction.h"

#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"

using namespace Qt::StringLiterals;

// Despite the order in the class name, the memos are the sources and the codes the targets.
// FirstTarget therefore takes the project from the first code, and the flags make only links from
// memo to code count and look up the relation before the user.
VKTLinkTagsToMemosAction::VKTLinkTagsToMemosAction(const QList<VKTMemo *> &sourceMemos,
                                                   const QList<VKTTag *> &targetTags)
    : VKTLinkMemosAction({ VKTLinkTypeMemoTag, false, true, ProjectOf::FirstTarget,
                           "Linking code(s) with memo(s)…", "Link Memo(s) to Code(s)" },
                         VKTProjectActionSupport::objectIDs(sourceMemos),
                         VKTProjectActionSupport::objectIDs(targetTags), sourceMemos.size(),
                         targetTags.size())
{ }

QString VKTLinkTagsToMemosAction::className() const
{
    return u"VKTLinkTagsToMemosAction"_s;
}

VKTRelation *
VKTLinkTagsToMemosAction::builtInRelation(Platform::ManagedObjectContext *context) const
{
    return VKTRelation::memoTagRelationForManagedObjectContext(context);
}

VKTLink *VKTLinkTagsToMemosAction::insertLink(VKTEntity *memo, VKTEntity *target,
                                              VKTRelation *relation,
                                              Platform::ManagedObjectContext *context) const
{
    auto *link = VKTMemoTagLink::insertInManagedObjectContext(context);
    link->setRelation(relation);
    // Source must be the memo and target the code: existing links are searched in that direction
    // only, so swapped ends would not be found again.
    link->setSource(static_cast<VKTMemo *>(memo));
    link->setTarget(static_cast<VKTTag *>(target));
    return link;
}
