// Networks and their nodes: all nodes of a network across the seven node sets, the nodes that
// show a network inside others, and the node scalars where their widths matter (32-bit frames
// past the 16-bit range, stored numbers beyond 32 bits, a negative stored z-index).

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoNode.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNetworkNode.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagNode.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

class Networks : public ::testing::Test
{
protected:
    VKTManagedObjectContext *context() const { return stores.project(); }

    ModelKitTest::ModelStores stores;
};

TEST_F(Networks, AllNodesSpanTheNodeSets)
{
    VKTNetwork *network = VKTNetwork::insertInManagedObjectContext(context());
    QSet<VKTNode *> expected;
    for (int i = 0; i < 2; ++i) {
        VKTTagNode *node = VKTTagNode::insertInManagedObjectContext(context());
        node->setRepresentedEntity(VKTTag::insertInManagedObjectContext(context()));
        node->setNetwork(network);
        expected.insert(node);
    }
    VKTMemoNode *memoNode = VKTMemoNode::insertInManagedObjectContext(context());
    memoNode->setRepresentedEntity(VKTMemo::insertInManagedObjectContext(context()));
    memoNode->setNetwork(network);
    expected.insert(memoNode);

    EXPECT_EQ(network->numberOfAllNodes(), 3);
    const QList<VKTNode *> all = network->allNodes();
    EXPECT_EQ(all.size(), 3);
    EXPECT_EQ(QSet<VKTNode *>(all.cbegin(), all.cend()), expected);
    EXPECT_EQ(all.first(), memoNode); // memo nodes come before code nodes
    EXPECT_TRUE(network->allRepresentingNodes().isEmpty());
    EXPECT_EQ(VKTNetwork::insertInManagedObjectContext(context())->numberOfAllNodes(), 0);
}

TEST_F(Networks, ANetworkShownInTwoOthersHasTwoRepresentingNodes)
{
    VKTNetwork *shown = VKTNetwork::insertInManagedObjectContext(context());
    QSet<VKTNetworkNode *> expected;
    for (int i = 0; i < 2; ++i) {
        VKTNetworkNode *node = VKTNetworkNode::insertInManagedObjectContext(context());
        node->setNetwork(VKTNetwork::insertInManagedObjectContext(context()));
        node->setRepresentedEntity(shown);
        expected.insert(node);
    }
    const QList<VKTNetworkNode *> representing = shown->allRepresentingNodes();
    EXPECT_EQ(QSet<VKTNetworkNode *>(representing.cbegin(), representing.cend()), expected);
    // Shown elsewhere, the network holds none of those nodes itself.
    EXPECT_EQ(shown->numberOfAllNodes(), 0);
    ASSERT_TRUE(context()->save());
}

TEST_F(Networks, NodeScalarsReadTheirWidths)
{
    VKTTagNode *node = VKTTagNode::insertInManagedObjectContext(context());
    node->setFrameXValue(70000);
    EXPECT_EQ(node->frameX().toLongLong(), 70000);
    EXPECT_EQ(node->frameXValue(), 70000);
    node->setFrameY(QVariant(qint64(0x100000005)));
    EXPECT_EQ(node->frameYValue(), 5);
    node->setZIndex(QVariant(qint64(-1)));
    EXPECT_EQ(node->zIndexValue(), 4294967295u);
}

} // namespace
