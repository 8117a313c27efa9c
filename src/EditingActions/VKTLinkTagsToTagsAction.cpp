/*
 * Supplies the code-to-code variant of relating entities. The constructor hands the base class a
 * fixed description, the relation and the object IDs of both lists, and insertLink() makes the
 * concrete link for one source and one target.
 */
#include "EditingActions/VKTLinkTagsToTagsAction.h"

#include "EditingActions/VKTProjectActionSupport.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagTagLink.h"

using namespace Qt::StringLiterals;

// The two counts are taken from the lists as given, not from the ID lists built beside them.
VKTLinkTagsToTagsAction::VKTLinkTagsToTagsAction(const QList<VKTTag *> &sourceTags,
                                                 VKTRelation *relation,
                                                 const QList<VKTTag *> &targetTags)
    : VKTRelateEntitiesAction({ VKTLinkTypeTagTag, true, true, ProjectOf::FirstTarget,
                                "Linking code(s) with code(s)…", "Link Codes" },
                              VKTProjectActionSupport::objectIDs(sourceTags), relation,
                              VKTProjectActionSupport::objectIDs(targetTags), sourceTags.size(),
                              targetTags.size())
{ }

VKTLinkTagsToTagsAction::~VKTLinkTagsToTagsAction() = default;

QString VKTLinkTagsToTagsAction::className() const
{
    return u"VKTLinkTagsToTagsAction"_s;
}

VKTLink *VKTLinkTagsToTagsAction::insertLink(VKTEntity *source, VKTEntity *target,
                                             VKTRelation *relation,
                                             Platform::ManagedObjectContext *context) const
{
    auto *link = VKTTagTagLink::insertInManagedObjectContext(context);
    link->setRelation(relation);
    // Both casts are unchecked. They rely on the constructor taking nothing but codes for either
    // side.
    link->setSource(static_cast<VKTTag *>(source));
    link->setTarget(static_cast<VKTTag *>(target));
    return link;
}
