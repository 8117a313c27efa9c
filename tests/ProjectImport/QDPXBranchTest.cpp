// The REFI-QDA branch of the exchange import: a peer program's container becomes a stored
// project of the library with its users and codes; a broken one leaves nothing behind.

#include "ImportFixture.h"

#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "TestSupport/TestEnvironment.h"

using namespace Qt::StringLiterals;

namespace {

using ImportTest::ImportProject;

TEST_F(ImportProject, ARefiQdaContainerBecomesAStoredProject)
{
    const QString peer = TavrelTest::fixturesPath() + u"/refi-qda/qc-demo.qdpx"_s;
    const QString file = path(u"qc-demo.qdpx"_s);
    ASSERT_TRUE(QFile::copy(peer, file));
    const VKTActionResultPtr result = import(file);
    ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
    VKTProjectProxy *proxy = lastAction->projectProxy();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->name(), u"qc project"_s);
    EXPECT_EQ(proxy->numberOfTags().toLongLong(), 262);
    EXPECT_EQ(importedCount(VKTTag::entityName()), 262);
    // cp, the current user and the super user.
    EXPECT_EQ(importedCount(VKTUser::entityName()), 3);
    EXPECT_EQ(recordCount(), recordsBefore + 1);
}

TEST_F(ImportProject, ABrokenRefiQdaContainerLeavesNothing)
{
    TavrelTest::ZipBuilder zip;
    zip.add(u"project.qde"_s, "<?xml version=\"1.0\"?><Project name=\"x\"/>");
    const QString file = writeZip(u"Broken.qdpx"_s, zip);
    const VKTActionResultPtr result = import(file);
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 179);
    expectLibraryUnchanged("no version");
    TavrelTest::ZipBuilder none;
    none.add(u"sources/a.txt"_s, "text");
    const VKTActionResultPtr missing = import(writeZip(u"Empty.qdpx"_s, none));
    ASSERT_TRUE(missing->isFailure());
    EXPECT_EQ(missing->error().code(), 141);
    expectLibraryUnchanged("no project entry");
}

} // namespace
