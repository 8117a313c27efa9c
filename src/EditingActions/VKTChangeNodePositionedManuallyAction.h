#pragma once

#include "EditingActions/VKTChangeNodeFlagAction.h"

/*!
    \brief Sets or clears positionedManually on the nodes of documents, quotations and memos (the
   command that resets manual positioning, for all nodes of a network); the nodes of codes, groups
   and networks keep theirs. See VKTChangeNodeFlagAction.
*/
class VKTChangeNodePositionedManuallyAction : public VKTChangeNodeFlagAction
{
public:
    VKTChangeNodePositionedManuallyAction(const QList<VKTNode *> &nodes, bool positionedManually);
    ~VKTChangeNodePositionedManuallyAction() override;

    QString className() const override;

protected:
    QString flagKey() const override;
    bool servesNode(const VKTNode &node) const override;
};
