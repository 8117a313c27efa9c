#pragma once

#include "EditingActions/VKTChangeNodeFlagAction.h"

/*!
    \brief Shows or hides the comment of every given node. See VKTChangeNodeFlagAction.
*/
class VKTChangeShowNodeCommentAction : public VKTChangeNodeFlagAction
{
public:
    VKTChangeShowNodeCommentAction(const QList<VKTNode *> &nodes, bool showComment);
    ~VKTChangeShowNodeCommentAction() override;

    QString className() const override;

protected:
    QString flagKey() const override;
};
