// A headless program has no fonts (this suite runs a QCoreApplication): new nodes are still
// sized, with one nominal line for the title, and made, instead of the text layout stopping the
// program. One code shown in a new network is enough to show it.

#include "EditingActions/VKTCreateNetworkNodesAction.h"

#include "../Library/ContentActionFixture.h"

#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTTag.h"
#include "Presentation/VKTNodeLayoutAttributes.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

using NetworkNodesWithoutFonts = LibraryTest::ContentActionFixture;

TEST_F(NetworkNodesWithoutFonts, NodesAreSizedWithANominalLine)
{
    ASSERT_FALSE(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
    auto *network = VKTNetwork::insertInManagedObjectContext(stores.project());
    network->setName(u"Sketch"_s);
    network->setProject(project);
    auto *code = VKTTag::insertInManagedObjectContext(stores.project());
    code->setName(u"A code with a name long enough to wrap where fonts were known"_s);
    code->setProject(project);
    Platform::Error error;
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();

    const auto action = std::make_shared<VKTCreateNetworkNodesAction>(
        network, QList<VKTEntity *> { code }, QPointF(0, 0));
    const VKTNodeLayoutAttributes record = VKTNodeLayoutAttributesBoxing::nodeLayoutAttributesValue(
        action->layoutAttributes().first());
    EXPECT_EQ(record.height, 34 + 16);
    EXPECT_EQ(record.y, -25);

    VKTActionContext context;
    ASSERT_TRUE(perform(action, context)->isSuccess());
    EXPECT_EQ(context.undoActionName(), u"Create Node(s)"_s);
}

} // namespace
