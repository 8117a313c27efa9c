// References from project objects into the library: the stored UUID data is the truth and the
// remembered handle only a cache. Cases: nothing set, setting and re-setting (no notification
// for an unchanged reference), a change of the stored data by another road, a handle deleted in
// the library (never handed out again), and a project context without a library context (no
// handle and a Warning line, never a stop).

#include "TestSupport/TavrelTest.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTMemo.h"
#include "../ModelStores.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/KeyValueObserver.h"

using namespace Qt::StringLiterals;

namespace {

class Counter : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, Platform::Object *,
                                const Platform::KeyValueChangeRecord &, void *) override
    {
        paths.append(keyPath);
    }
    QStringList paths;
};

class CrossStore : public ::testing::Test
{
protected:
    ModelKitTest::ModelStores stores;
    VKTContentHandle *handle(const QByteArray &data)
    {
        return VKTContentHandle::contentHandleWithData(data, QString(), u"public.plain-text"_s,
                                                       stores.library());
    }
};

TEST_F(CrossStore, CommentReferenceFollowsItsStoredData)
{
    VKTComment *comment = VKTComment::insertInManagedObjectContext(stores.project());
    EXPECT_EQ(comment->contentHandle(), nullptr);
    VKTContentHandle *first = handle("first");
    VKTContentHandle *second = handle("second");
    comment->setContentHandle(first);
    EXPECT_EQ(comment->contentHandleUUIDData(), first->uuidData());
    EXPECT_EQ(comment->contentHandle(), first);

    Counter counter;
    comment->addObserver(&counter, u"contentHandleUUIDData"_s, 0, nullptr);
    comment->addObserver(&counter, u"contentHandle"_s, 0, nullptr);
    comment->setContentHandle(first);
    EXPECT_TRUE(counter.paths.isEmpty());
    comment->setContentHandleUUIDData(second->uuidData());
    EXPECT_TRUE(counter.paths.contains(u"contentHandle"_s));
    EXPECT_EQ(comment->contentHandle(), second);
    comment->setContentHandle(nullptr);
    EXPECT_TRUE(comment->contentHandleUUIDData().isNull());
    EXPECT_EQ(comment->contentHandle(), nullptr);
    comment->removeObserver(&counter, u"contentHandleUUIDData"_s);
    comment->removeObserver(&counter, u"contentHandle"_s);
}

TEST_F(CrossStore, DeletedHandleIsNotHandedOutAgain)
{
    VKTMemo *memo = VKTMemo::insertInManagedObjectContext(stores.project());
    VKTContentHandle *text = handle("memo text");
    memo->setContentHandle(text);
    ASSERT_TRUE(stores.library()->save());
    stores.library()->deleteObject(text);
    ASSERT_TRUE(stores.library()->save());
    EXPECT_EQ(memo->contentHandle(), nullptr);
}

TEST_F(CrossStore, WithoutLibraryContextAnswersNothingAndWarns)
{
    VKTComment *comment = VKTComment::insertInManagedObjectContext(stores.project());
    comment->setContentHandle(handle("text"));
    VKTModel::setLibraryManagedObjectContext(stores.project(), nullptr);
    const QByteArray stored = comment->contentHandleUUIDData();
    comment->setContentHandleUUIDData(QByteArray(16, '\x7f'));
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_EQ(comment->contentHandle(), nullptr);
    ASSERT_FALSE(sink.lines().isEmpty());
    EXPECT_EQ(sink.lines().first().level, Platform::LogLevel::Warning);
    EXPECT_EQ(comment->contentHandleInLibraryContext(stores.library()), nullptr);
    comment->setContentHandleUUIDData(stored);
    EXPECT_EQ(comment->contentHandleInLibraryContext(stores.library())->uuidData(), stored);
}

} // namespace
