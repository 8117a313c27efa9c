/*
 * Supplies what the shared linking action needs for memo-quotation links: the settings of the
 * kind, the built-in relation and the insertion of the link object.
 */
#include "EditingActions/VKTLinkMemosToQuotationsAction.h"

#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"

using namespace Qt::StringLiterals;

// FirstSource matters here: the shared perform reads a project from memos and codes only, so a
// quotation as owner would always fall back to the context's project. The flags make links count
// from memo to quotation only and look up the relation before the user.
VKTLinkMemosToQuotationsAction::VKTLinkMemosToQuotationsAction(
    const QList<VKTMemo *> &sourceMemos, const QList<VKTQuotation *> &targetQuotations)
    : VKTLinkMemosAction({ VKTLinkTypeMemoQuotation, false, true, ProjectOf::FirstSource,
                           "Linking memo(s) with quotation(s)…", "Link Memo(s) to Quotation(s)" },
                         VKTProjectActionSupport::objectIDs(sourceMemos),
                         VKTProjectActionSupport::objectIDs(targetQuotations), sourceMemos.size(),
                         targetQuotations.size())
{ }

QString VKTLinkMemosToQuotationsAction::className() const
{
    return u"VKTLinkMemosToQuotationsAction"_s;
}

VKTRelation *
VKTLinkMemosToQuotationsAction::builtInRelation(Platform::ManagedObjectContext *context) const
{
    return VKTRelation::memoQuotationRelationForManagedObjectContext(context);
}

VKTLink *VKTLinkMemosToQuotationsAction::insertLink(VKTEntity *memo, VKTEntity *target,
                                                    VKTRelation *relation,
                                                    Platform::ManagedObjectContext *context) const
{
    auto *link = VKTMemoQuotationLink::insertInManagedObjectContext(context);
    link->setRelation(relation);
    // The unchecked casts depend on the order of the constructor's id lists, memos first and
    // quotations second.
    link->setSource(static_cast<VKTMemo *>(memo));
    link->setTarget(static_cast<VKTQuotation *>(target));
    return link;
}
