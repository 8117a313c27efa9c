#pragma once

#include "EditingActions/VKTChangeNodeFlagAction.h"

/*!
    \brief Shows or hides the preview of the given nodes of documents, quotations and memos; other
   nodes have no preview and keep their flag. See VKTChangeNodeFlagAction.
*/
class VKTChangeShowNodePreviewAction : public VKTChangeNodeFlagAction
{
public:
    VKTChangeShowNodePreviewAction(const QList<VKTNode *> &nodes, bool showPreview);
    ~VKTChangeShowNodePreviewAction() override;

    QString className() const override;

protected:
    QString flagKey() const override;
    bool servesNode(const VKTNode &node) const override;
};
