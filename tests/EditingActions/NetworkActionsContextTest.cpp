// The network actions in an action context of their own, as a headless program runs them. Such
// a program has no fonts (this suite runs a QCoreApplication): new nodes are still sized and
// made, instead of the text layout stopping the program, and wherever no line needs wrapping
// they get the frames the application gives them (the node measures' table of NetworksTests, and
// the pipeline's centred node, expect the same).
// Cancelling: a table of the actions that check the monitor, each cancelled before it starts.

#include "EditingActions/VKTCreateNetworkAction.h"
#include "EditingActions/VKTCreateNetworkNodesAction.h"
#include "EditingActions/VKTDuplicateNetworksAction.h"

#include "../Library/ContentActionFixture.h"
#include "../Networks/NodeMeasureCases.h"

#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTTag.h"
#include "Presentation/VKTNodeLayoutAttributes.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

class NetworkActions : public LibraryTest::ContentActionFixture
{
protected:
    void SetUp() override
    {
        LibraryTest::ContentActionFixture::SetUp();
        network = VKTNetwork::insertInManagedObjectContext(stores.project());
        network->setName(u"Sketch"_s);
        network->setProject(project);
        code = VKTTag::insertInManagedObjectContext(stores.project());
        code->setName(u"Anger"_s);
        code->setProject(project);
        Platform::Error error;
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }

    VKTNetwork *network = nullptr;
    VKTTag *code = nullptr;
};

class UnwrappedBlocksWithoutFonts : public ::testing::TestWithParam<NodeMeasureTest::UnwrappedCase>
{
};

TEST_P(UnwrappedBlocksWithoutFonts, MeasureAsWithFonts)
{
    ASSERT_FALSE(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
    EXPECT_NEAR(NodeMeasureTest::measured(GetParam()), GetParam().height, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwrappedBlocksWithoutFonts, NodeMeasureTest::unwrappedCases,
                         NodeMeasureTest::caseName);

TEST_F(NetworkActions, NodesWithoutFontsGetTheApplicationsFrames)
{
    ASSERT_FALSE(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));

    const auto action = std::make_shared<VKTCreateNetworkNodesAction>(
        network, QList<VKTEntity *> { code }, QPointF(0, 0));
    const VKTNodeLayoutAttributes record = VKTNodeLayoutAttributesBoxing::nodeLayoutAttributesValue(
        action->layoutAttributes().first());
    // The insets and one title line (its cap height, rounded up); centred on the point.
    EXPECT_EQ(record.height, 34 + 10);
    EXPECT_EQ(record.y, -22);

    VKTActionContext context;
    ASSERT_TRUE(perform(action, context)->isSuccess());
    EXPECT_EQ(context.undoActionName(), u"Create Node(s)"_s);
}

struct CancelCase
{
    const char *name;
    VKTActionPtr (*make)(VKTProject *project, VKTNetwork *network, VKTTag *code);
};

class CancelledNetworkActions : public NetworkActions,
                                public ::testing::WithParamInterface<CancelCase>
{
};

TEST_P(CancelledNetworkActions, AreCancelled)
{
    const VKTActionPtr action = GetParam().make(project, network, code);
    EXPECT_TRUE(perform(action, true)->isCancelled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CancelledNetworkActions,
    ::testing::Values(
        CancelCase { "CreatingNodes",
                     [](VKTProject *, VKTNetwork *network, VKTTag *code) -> VKTActionPtr {
                         return std::make_shared<VKTCreateNetworkNodesAction>(
                             network, QList<VKTEntity *> { code }, QPointF());
                     } },
        CancelCase { "CreatingANetwork",
                     [](VKTProject *project, VKTNetwork *, VKTTag *code) -> VKTActionPtr {
                         return std::make_shared<VKTCreateNetworkAction>(
                             project, std::nullopt, true, QList<VKTEntity *> { code }, true);
                     } },
        CancelCase { "DuplicatingNetworks",
                     [](VKTProject *, VKTNetwork *network, VKTTag *) -> VKTActionPtr {
                         return std::make_shared<VKTDuplicateNetworksAction>(QList { network });
                     } }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
