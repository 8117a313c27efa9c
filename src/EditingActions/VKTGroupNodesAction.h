#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QList>

class VKTNode;

/*!
    \brief Groups the entities behind the selected nodes into a new group, shown by one new node
    of the network at (0, 0); the grouped nodes stay.

    Document, memo, code and network nodes offer their entity, a quotation node its document;
    the first entity offered sets the kind of the group and entities of other kinds are left out.
    Fewer than two entries: Unchanged. The group is made by VKTCreateGroupAndAddEntitiesAction,
    its node by VKTCreateNetworkNodesAction; the undo step takes the node creation's name. A node
    gone before the run fails it with the lookup error. Progress "Grouping node(s)…".
*/
class VKTGroupNodesAction : public VKTProjectAction
{
public:
    explicit VKTGroupNodesAction(const QList<VKTNode *> &nodes);
    ~VKTGroupNodesAction() override;

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString className() const override;

    // The new group's node: in the run's context after performing, in the main context after a
    // successful finish; none otherwise.
    VKTNode *groupNode() const;

private:
    QList<Platform::ObjectID> m_nodes;
    Platform::WeakRef<VKTNode> m_groupNode;
};
