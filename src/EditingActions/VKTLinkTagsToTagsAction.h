#pragma once

#include "EditingActions/VKTRelateEntitiesAction.h"

class VKTTag;

/*!
    \brief Relates codes with codes under a chosen relation: code-code links (the shape:
    VKTRelateEntitiesAction). Progress "Linking code(s) with code(s)…", undo name "Link Codes".
*/
class VKTLinkTagsToTagsAction : public VKTRelateEntitiesAction
{
public:
    VKTLinkTagsToTagsAction(const QList<VKTTag *> &sourceTags, VKTRelation *relation,
                            const QList<VKTTag *> &targetTags);
    ~VKTLinkTagsToTagsAction() override;

    QString className() const override;

protected:
    VKTLink *insertLink(VKTEntity *source, VKTEntity *target, VKTRelation *relation,
                        Platform::ManagedObjectContext *context) const override;
};
