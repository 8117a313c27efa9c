#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTNode;

/*!
    \brief The shape of the actions that set one display flag on many nodes at once
    (VKTChangeNodePositionedManuallyAction, VKTChangeShowNodeCommentAction,
    VKTChangeShowNodePreviewAction): each node the action serves whose flag differs gets the
    action's value.

    No nodes, or none that changes: Unchanged. A node gone before the run fails it with the
    lookup error. An ad hoc network whose nodes the run went through is marked dirty. Progress
    "Change node(s)…" (one unit per served node), undo name "Change Node(s)". No user step and no
    stamps.
*/
class VKTChangeNodeFlagAction : public VKTProjectAction
{
public:
    ~VKTChangeNodeFlagAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;

protected:
    VKTChangeNodeFlagAction(const QList<VKTNode *> &nodes, bool flag);

    // The node attribute set ("positionedManually", "showsComment", "showsPreview").
    virtual QString flagKey() const = 0;
    // Whether the action sets the flag of \a node; every node unless overridden.
    virtual bool servesNode(const VKTNode &node) const;
    // Nodes of documents, quotations and memos: the nodes whose entity has a position of its own
    // in a text or a preview to show.
    static bool representsDocumentQuotationOrMemo(const VKTNode &node);

private:
    QList<Platform::ObjectID> m_nodes;
    bool m_flag;
};
