/*
 * Supplies the attribute name and the node filter that VKTChangeNodeFlagAction uses in its run;
 * the loop, the progress and the result come from that base class.
 */
#include "EditingActions/VKTChangeNodePositionedManuallyAction.h"

using namespace Qt::StringLiterals;

VKTChangeNodePositionedManuallyAction::VKTChangeNodePositionedManuallyAction(
    const QList<VKTNode *> &nodes, bool positionedManually)
    : VKTChangeNodeFlagAction(nodes, positionedManually)
{ }

VKTChangeNodePositionedManuallyAction::~VKTChangeNodePositionedManuallyAction() = default;

QString VKTChangeNodePositionedManuallyAction::className() const
{
    return u"VKTChangeNodePositionedManuallyAction"_s;
}

QString VKTChangeNodePositionedManuallyAction::flagKey() const
{
    return u"positionedManually"_s;
}

// Nodes refused here are passed over by the base run without failing it.
bool VKTChangeNodePositionedManuallyAction::servesNode(const VKTNode &node) const
{
    return representsDocumentQuotationOrMemo(node);
}
