// The network view models: edges and their siblings (offsets, order by the links they show,
// removal closing the gap), node removal, the archive round trip and what a damaged archive
// reads as, and the sample network's file.

#include "Networks/VKTNKNetworkViewModel.h"
#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKEdgeViewModel.h"
#include "Networks/VKTNKNetworkTester.h"
#include "Networks/VKTNKNodeLayoutAttributes.h"
#include "Networks/VKTNKNodeViewModel.h"

#include "../ModelKit/ModelStores.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Foundation/Error.h"

#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// A network with two 40 × 40 nodes, centred at (0, 0) and (100, 0). The struct holds its own
// references to the nodes, so a test can still inspect one after the network has removed it.
struct Pair
{
    std::shared_ptr<VKTNKNetworkViewModel> network = std::make_shared<VKTNKNetworkViewModel>();
    std::shared_ptr<VKTNKNodeViewModel> a = std::make_shared<VKTNKNodeViewModel>();
    std::shared_ptr<VKTNKNodeViewModel> b = std::make_shared<VKTNKNodeViewModel>();

    Pair()
    {
        a->layoutAttributes()->setFrame(QRectF(-20, -20, 40, 40));
        b->layoutAttributes()->setFrame(QRectF(80, -20, 40, 40));
        network->addNodeViewModel(a);
        network->addNodeViewModel(b);
    }
    // Forward runs from a to b, a being the tail. The represented object is what the edge shows,
    // such as a link; most tests pass none.
    std::shared_ptr<VKTNKEdgeViewModel> edge(bool forward = true,
                                             Platform::Object *represented = nullptr)
    {
        return forward ? network->addEdgeViewModelFromNodeViewModel(a, b, represented)
                       : network->addEdgeViewModelFromNodeViewModel(b, a, represented);
    }
};

// Sorted, so a test can check how the edges are spaced without assuming which edge got which
// place.
std::vector<double> offsets(const std::vector<std::shared_ptr<VKTNKEdgeViewModel>> &edges)
{
    std::vector<double> result;
    for (const auto &edge : edges)
        result.push_back(edge->layoutAttributes()->offset());
    std::sort(result.begin(), result.end());
    return result;
}

// A refused edge must leave no trace: neither the network, nor the node that was given, nor that
// node's layout attributes may list it.
TEST(VKTNKNetworkViewModel, EdgeNeedsBothNodes)
{
    Pair pair;
    EXPECT_EQ(pair.network->addEdgeViewModelFromNodeViewModel(pair.a, nullptr, nullptr), nullptr);
    EXPECT_TRUE(pair.network->edgeViewModels().empty());
    EXPECT_TRUE(pair.a->edges().empty());
    EXPECT_TRUE(pair.a->layoutAttributes()->layoutAttributesOfEdges().empty());
    EXPECT_EQ(VKTNKEdgeViewModel::make(nullptr, pair.b), nullptr);
}

// Offsets are 15 apart and balanced about 0: two edges lie at -7.5 and 7.5, three at -15, 0 and
// 15. These values are exact in binary, so they are compared without a tolerance.
TEST(VKTNKNetworkViewModel, ParallelEdgesSpreadAboutTheCentreLine)
{
    Pair pair;
    const auto first = pair.edge();
    EXPECT_EQ(first->layoutAttributes()->offset(), 0);
    const auto second = pair.edge();
    // Called on the first edge only, yet the offsets of both are checked afterwards.
    first->updateSiblings();
    EXPECT_EQ(offsets({ first, second }), (std::vector<double> { -7.5, 7.5 }));
    // An edge and its layout attributes go by the same UUID, so either can be looked up from the
    // other's.
    EXPECT_EQ(first->layoutAttributes()->UUID(), first->UUID());
    EXPECT_EQ(first->networkUUID(), pair.network->UUID());

    // The middle one of three goes; the other two close the gap.
    const auto third = pair.edge();
    for (const auto &edge : pair.network->edgeViewModels())
        edge->updateSiblings();
    EXPECT_EQ(offsets(pair.network->edgeViewModels()), (std::vector<double> { -15, 0, 15 }));
    // Found by its offset of 0, because nothing here fixes which of the three edges takes the
    // middle place.
    std::shared_ptr<VKTNKEdgeViewModel> middle;
    for (const auto &edge : pair.network->edgeViewModels()) {
        if (edge->layoutAttributes()->offset() == 0)
            middle = edge;
    }
    // No updateSiblings() follows: the removal itself has to move the remaining two from -15 and
    // 15 to -7.5 and 7.5.
    pair.network->removeEdgeViewModel(middle);
    EXPECT_EQ(offsets(pair.network->edgeViewModels()), (std::vector<double> { -7.5, 7.5 }));
    // The edge outlives its removal through this pointer, and must no longer refer to the network.
    EXPECT_EQ(middle->network(), nullptr);
}

// Direction counts: only edges with the same tail and the same head share out the space. One edge
// each way therefore leaves both at offset 0.
TEST(VKTNKNetworkViewModel, OppositeEdgesAreNoSiblings)
{
    Pair pair;
    const auto there = pair.edge(true);
    const auto back = pair.edge(false);
    there->updateSiblings();
    EXPECT_TRUE(there->siblingEdges().empty());
    EXPECT_TRUE(back->siblingEdges().empty());
    EXPECT_EQ(there->layoutAttributes()->offset(), 0);
    EXPECT_EQ(back->layoutAttributes()->offset(), 0);
}

TEST(VKTNKNetworkViewModel, EdgeToItselfIsListedOnce)
{
    Pair pair;
    const auto loop = pair.network->addEdgeViewModelFromNodeViewModel(pair.a, pair.a, nullptr);
    EXPECT_EQ(pair.a->edges().size(), 1u);
    // Two entries for a single edge, whereas edges() has one, so code that walks the layout
    // attributes of a node meets a loop twice.
    EXPECT_EQ(pair.a->layoutAttributes()->layoutAttributesOfEdges().size(), 2u);
    // Removing the node takes the loop away although both its ends are the same node, and clears
    // the edge's reference to the network.
    pair.network->removeNodeViewModel(pair.a);
    EXPECT_TRUE(pair.network->edgeViewModels().empty());
    EXPECT_EQ(loop->network(), nullptr);
}

TEST(VKTNKNetworkViewModel, RemovingANodeRemovesItsEdgesEverywhere)
{
    Pair pair;
    auto c = std::make_shared<VKTNKNodeViewModel>();
    pair.network->addNodeViewModel(c);
    pair.edge();
    // Shares node b with the edge that will go, so the test can tell removing the edges of a from
    // clearing all the edges of b.
    const auto kept = pair.network->addEdgeViewModelFromNodeViewModel(c, pair.b, nullptr);
    pair.network->removeNodeViewModel(pair.a);
    EXPECT_EQ(pair.network->nodeViewModelCount(), 2u);
    EXPECT_EQ(pair.network->edgeViewModels(), (std::vector { kept }));
    EXPECT_EQ(pair.b->edges(), (std::vector { kept }));
    // An assertion that stops the test, because the next line indexes the list.
    ASSERT_EQ(pair.b->layoutAttributes()->layoutAttributesOfEdges().size(), 1u);
    EXPECT_EQ(pair.b->layoutAttributes()->layoutAttributesOfEdges()[0], kept->layoutAttributes());
    EXPECT_EQ(pair.a->network(), nullptr);
    // The lookup by UUID must forget the node as well as the ordered list does.
    EXPECT_EQ(pair.network->nodeViewModelForUUID(pair.a->UUID()), nullptr);
}

// Fifty nodes with fresh UUIDs make it practically impossible for a hash order to match the order
// of adding by luck.
TEST(VKTNKNetworkViewModel, MembersKeepTheOrderTheyWereAddedIn)
{
    auto network = std::make_shared<VKTNKNetworkViewModel>();
    std::vector<std::shared_ptr<VKTNKNodeViewModel>> nodes;
    for (int i = 0; i < 50; ++i) {
        nodes.push_back(std::make_shared<VKTNKNodeViewModel>());
        network->addNodeViewModel(nodes.back());
    }
    network->removeNodeViewModel(nodes[10]);
    nodes.erase(nodes.begin() + 10);
    EXPECT_EQ(network->nodeViewModels(), nodes);
    // This node was added at index 31 and moved down by one when index 10 was removed; the lookup
    // must still lead to it.
    EXPECT_EQ(network->nodeViewModelForUUID(nodes[30]->UUID()), nodes[30]);
}

// Links of one code to another, under three relations, shown by parallel edges: the edges take
// their places by the links' order, whatever order they were added in.
class LinkedEdges : public ::testing::Test
{
protected:
    // The three links have the same source and target and differ only in their relation, so
    // nothing but the relation can tell them apart when siblings are sorted.
    LinkedEdges()
    {
        auto *context = stores.project();
        auto *source = VKTTag::insertInManagedObjectContext(context);
        source->setName(u"Anger"_s);
        auto *target = VKTTag::insertInManagedObjectContext(context);
        target->setName(u"Fear"_s);
        for (const QString &name : { u"is associated with"_s, u"is cause of"_s, u"is part of"_s }) {
            auto *relation = VKTRelation::insertInManagedObjectContext(context);
            relation->setName(name);
            auto *link = dynamic_cast<VKTLink *>(
                context->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagTag)));
            link->setToOne(u"source"_s, source);
            link->setToOne(u"target"_s, target);
            link->setToOne(u"relation"_s, relation);
            links.emplace_back(name, link);
        }
    }

    // Declared before the links so that it is destroyed after them; the links are plain pointers
    // to objects made in its context.
    ModelKitTest::ModelStores stores;
    std::vector<std::pair<QString, VKTLink *>> links;
};

TEST_F(LinkedEdges, SiblingsSortByTheirLinksInEveryOrder)
{
    // A fixed seed, so a failing order comes up again when the test is repeated.
    std::mt19937 random(7);
    std::map<QString, double> first;
    for (int run = 0; run < 20; ++run) {
        auto order = links;
        std::shuffle(order.begin(), order.end(), random);
        // New nodes and edges in every run, hence new UUIDs: an order that leaned on them would
        // differ between runs.
        Pair pair;
        std::map<QString, std::shared_ptr<VKTNKEdgeViewModel>> edges;
        for (const auto &[name, link] : order)
            edges[name] = pair.edge(true, link);
        // Done once all three edges exist, so that each is placed among its full set of siblings.
        for (const auto &[name, edge] : edges)
            edge->updateSiblings();
        std::map<QString, double> placed;
        for (const auto &[name, edge] : edges)
            placed[name] = edge->layoutAttributes()->offset();
        // The first of three places, index 0, is at -15. The other two relations are held to the
        // places they got in run 0.
        EXPECT_EQ(placed[u"is associated with"_s], -15);
        EXPECT_EQ(edges[u"is associated with"_s]->siblingIndex(), 0u);
        if (run == 0)
            first = placed;
        EXPECT_EQ(placed, first) << "run " << run;
    }
}

// Archives the network and reads it straight back, returning null if reading fails, so callers
// assert on the result first. The check inside is an EXPECT because GoogleTest's ASSERT macros
// work only in functions returning void.
std::shared_ptr<VKTNKNetworkViewModel> readBack(const VKTNKNetworkViewModel &network)
{
    Platform::Error error;
    const QByteArray data = VKTNKNetworkViewModel::archivedData(network, &error);
    EXPECT_FALSE(data.isEmpty()) << error.localizedDescription().toStdString();
    return VKTNKNetworkViewModel::unarchivedNetwork(data, &error);
}

TEST(VKTNKNetworkViewModelArchive, KeepsMembersAndAttributesButNotTheNetworksUUID)
{
    Pair pair;
    // 0.1 and 0.2 have no exact binary form, which makes the precision of the archive visible:
    // they come back as the nearest float widened to double, about 0.1000000015. The size, 100 by
    // 50, is exact in a float and returns unchanged.
    pair.a->layoutAttributes()->setFrame(QRectF(0.1, 0.2, 100, 50));
    pair.a->layoutAttributes()->setZIndex(3);
    pair.a->layoutAttributes()->setPositionedManually(true);
    const auto edge = pair.edge();
    edge->layoutAttributes()->setDashed(true);
    edge->layoutAttributes()->setDrawsArrowToHead(true);

    const auto read = readBack(*pair.network);
    ASSERT_NE(read, nullptr);
    // Nodes and edges keep their UUIDs and can be looked up by them, but the network that is read
    // gets a new one.
    EXPECT_NE(read->UUID(), pair.network->UUID());
    const auto a = read->nodeViewModelForUUID(pair.a->UUID());
    ASSERT_NE(a, nullptr);
    // Null, not merely empty: a title that was never set must not turn into an empty string on the
    // way.
    EXPECT_TRUE(a->title().isNull());
    EXPECT_EQ(a->layoutAttributes()->UUID(), pair.a->UUID());
    EXPECT_EQ(a->layoutAttributes()->frame(), QRectF(double(0.1f), double(0.2f), 100, 50));
    EXPECT_EQ(a->layoutAttributes()->zIndex(), 3u);
    EXPECT_TRUE(a->layoutAttributes()->isPositionedManually());

    const auto readEdge = read->edgeViewModelForUUID(edge->UUID());
    ASSERT_NE(readEdge, nullptr);
    // Compares pointers: the edge must end at the very node objects the network holds, not at
    // equal copies.
    EXPECT_EQ(readEdge->tail(), a);
    EXPECT_EQ(readEdge->head(), read->nodeViewModelForUUID(pair.b->UUID()));
    // The same sharing one level down. Were the edge's layout attributes to hold a copy of the
    // node's, moving the node would leave the edge behind.
    EXPECT_EQ(readEdge->layoutAttributes()->headLayoutAttributes(),
              readEdge->head()->layoutAttributes());
    EXPECT_TRUE(readEdge->layoutAttributes()->isDashed());
    EXPECT_TRUE(readEdge->layoutAttributes()->drawsArrowToHead());
    // Never set above, so it shows that the two arrow flags are archived apart.
    EXPECT_FALSE(readEdge->layoutAttributes()->drawsArrowToTail());
    EXPECT_EQ(a->edges(), (std::vector { readEdge }));
    ASSERT_EQ(a->layoutAttributes()->layoutAttributesOfEdges().size(), 1u);
    EXPECT_EQ(a->layoutAttributes()->layoutAttributesOfEdges()[0], readEdge->layoutAttributes());
    EXPECT_EQ(a->network(), nullptr); // references to the network are not archived
}

TEST(VKTNKNetworkViewModelArchive, EdgeToANodeOutsideTheArchiveIsLeftOut)
{
    // The edge joins a node of the network to one that the network does not hold.
    Pair pair;
    auto network = std::make_shared<VKTNKNetworkViewModel>();
    network->addNodeViewModel(pair.a);
    network->addEdgeViewModelFromNodeViewModel(pair.a, pair.b, nullptr);
    // Makes sure the edge was there before archiving; the empty list further down then comes from
    // the round trip and not from a refused edge.
    ASSERT_EQ(network->edgeViewModels().size(), 1u);

    const auto read = readBack(*network);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->edgeViewModels().empty());
    const auto a = read->nodeViewModelForUUID(pair.a->UUID());
    ASSERT_NE(a, nullptr);
    // The node that was read must not keep the edge either, in its own list or in that of its
    // layout attributes.
    EXPECT_TRUE(a->edges().empty());
    EXPECT_TRUE(a->layoutAttributes()->layoutAttributesOfEdges().empty());
}

TEST(VKTNKNetworkViewModelArchive, DamagedDataReadsAsNone)
{
    Pair pair;
    pair.edge();
    const QByteArray data = VKTNKNetworkViewModel::archivedData(*pair.network);
    Platform::Error error;
    // Half of a real archive: it begins correctly and then breaks off. Reading gives null and
    // fills in the error.
    EXPECT_EQ(VKTNKNetworkViewModel::unarchivedNetwork(data.left(data.size() / 2), &error),
              nullptr);
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(VKTNKNetworkViewModel::unarchivedNetwork("not an archive"), nullptr);
    // An archive of something else.
    const QByteArray other = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariantMap { { u"mutableNodes"_s, u"none"_s } }, false);
    // This archive is well formed but its root is a map, not a network, so it must be turned down
    // by type.
    EXPECT_EQ(VKTNKNetworkViewModel::unarchivedNetwork(other), nullptr);
}

// The folder is a static setting of the tester, shared by the whole process. Each test points it
// at a temporary directory of its own, so no test finds a file another has saved.
class SampleNetwork : public ::testing::Test
{
protected:
    SampleNetwork() { VKTNKNetworkTester::setSampleNetworkFolder(folder.path()); }
    // Runs before the folder member is destroyed, so the setting lets go of the path before
    // QTemporaryDir deletes the directory.
    ~SampleNetwork() override { VKTNKNetworkTester::setSampleNetworkFolder({}); }
    QTemporaryDir folder;
};

TEST_F(SampleNetwork, IsMadeWhenThereIsNoFileAndReadOnceSaved)
{
    EXPECT_TRUE(VKTNKNetworkTester::URLForSampleNetwork().startsWith(folder.path()));
    EXPECT_TRUE(VKTNKNetworkTester::URLForSampleNetwork().endsWith(u"/NetworkEditorTest.sample"_s));
    const auto made = VKTNKNetworkTester::sampleNetwork();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->nodeViewModelCount(), 5u);
    EXPECT_EQ(made->edgeViewModels().size(), 3u);
    for (const auto &node : made->nodeViewModels()) {
        // Sizes are only held to a range, from 100 up to but not including 200 each way.
        const QSizeF size = node->layoutAttributes()->size();
        EXPECT_TRUE(size.width() >= 100 && size.width() < 200 && size.height() >= 100
                    && size.height() < 200);
        // All five nodes start on top of one another at the origin; placing them is left to a
        // layout.
        EXPECT_EQ(node->layoutAttributes()->center(), QPointF(0, 0));
    }
    // Index 2 is the third node because the network lists nodes in the order they were added.
    EXPECT_TRUE(made->nodeViewModels()[2]->edges().empty()); // C stays unconnected
    // Making the sample does not write it; the file appears only with the save below.
    EXPECT_FALSE(QFile::exists(VKTNKNetworkTester::URLForSampleNetwork()));

    ASSERT_TRUE(VKTNKNetworkTester::saveSampleNetwork(*made));
    // The same call as before, but now there is a file, so this time the network is read from it.
    const auto read = VKTNKNetworkTester::sampleNetwork();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->nodeViewModelCount(), 5u);
    EXPECT_EQ(read->edgeViewModels().size(), 3u);
}

TEST_F(SampleNetwork, DamagedFileReadsAsNone)
{
    QFile file(VKTNKNetworkTester::URLForSampleNetwork());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first eight characters are the usual start of a binary property list, so the data passes
    // a glance at its header and fails only when the rest is parsed.
    file.write("bplist00 garbage");
    // Closing flushes what QFile has buffered; otherwise the reader could meet an empty file.
    file.close();
    // A damaged file is not treated like an absent one: the result is null, and no fresh sample
    // takes its place.
    EXPECT_EQ(VKTNKNetworkTester::sampleNetwork(), nullptr);
}

} // namespace
