// A video snapshot through the pipeline: performed on the project's queue, saved, one undo step
// that takes the image document, its medium and layer away again and a redo that brings them
// back, one usage event.

#include "EditingActions/VKTCreateVideoSnapshotDocumentAction.h"

#include "GroupFixture.h"

#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "TestSupport/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace GroupTest;

namespace {

// Writes a real clip, stores it as a video document and drives a snapshot action through perform,
// undo and redo. The clip's bytes go into a content handle in the library context, which is saved
// before a medium in the project context refers to it. The results are read back as entity counts
// from the project context and compared with counts taken just before the action, so the checks do
// not depend on what the fixture's project already holds.
class VideoSnapshotPipeline : public Groups
{
protected:
    qint64 count(const QString &entityName) const
    {
        return Platform::ObjectStoreConvenience::countOf(*projectContext(), entityName);
    }
    QTemporaryDir folder;
};

TEST_F(VideoSnapshotPipeline, IsOneUndoStep)
{
    const QString path = QDir(folder.path()).filePath(u"clip.mp4"_s);
    ASSERT_EQ(TavrelTest::writeMediaFile(path, { TavrelTest::VideoTrackSpec() }, {}), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    VKTContentHandle *handle = VKTContentHandle::contentHandleWithData(
        file.readAll(), QString(), u"public.mpeg-4"_s, libraryContext().get());
    ASSERT_TRUE(handle);
    Platform::Error error;
    ASSERT_TRUE(libraryContext()->save(&error)) << error.debugDescription().toStdString();
    VKTDocument *video = nullptr;
    // The lambda assigns the outer pointer by reference, so it has to have run before the action
    // below is built from that pointer.
    stored([&](Platform::ManagedObjectContext *c) {
        video = VKTDocument::insertInManagedObjectContext(c);
        video->setName(u"Clip"_s);
        video->setNumberValue(4);
        video->setRendererType(VKTRendererTypeVideo);
        video->setProject(project());
        auto *medium = VKTMedium::insertInManagedObjectContext(c);
        medium->setContentHandle(handle);
        video->setMedium(medium);
    });
    // Counted once the source video and its medium are in place. Taken any earlier, the counts
    // would miss them, and the comparison after undo would fail.
    const qint64 documentsBefore = count(VKTDocument::entityName());
    const qint64 mediaBefore = count(VKTMedium::entityName());
    const qint64 layersBefore = count(VKTLayer::entityName());

    // One unit at a scale of one is one second, which appears as 00:01.00 in the new document's
    // name.
    const auto action = std::make_shared<VKTCreateVideoSnapshotDocumentAction>(
        video, Platform::MediaTime::make(1, 1));
    ASSERT_TRUE(perform(action)->isSuccess());
    ASSERT_TRUE(action->document());
    EXPECT_EQ(action->document()->managedObjectContext(), projectContext().get());
    EXPECT_EQ(action->document()->name(), u"Clip @ 00:01.00"_s);
    // The source carries number 4, and the snapshot takes the number after it.
    EXPECT_EQ(action->document()->numberValue(), 5u);
    EXPECT_EQ(undoName(), u"Create Video Snapshot Document"_s);
    EXPECT_TRUE(events->events().contains(u"VKTCreateVideoSnapshotDocumentAction success"_s));
    expectSaves();

    // A single call has to bring back the three counts. If the layer or the medium were registered
    // as a step of its own, one of them would still be one too high here.
    controller->undoManager()->undo();
    EXPECT_EQ(count(VKTDocument::entityName()), documentsBefore);
    EXPECT_EQ(count(VKTMedium::entityName()), mediaBefore);
    EXPECT_EQ(count(VKTLayer::entityName()), layersBefore);
    controller->undoManager()->redo();
    EXPECT_EQ(count(VKTDocument::entityName()), documentsBefore + 1);
    EXPECT_EQ(count(VKTMedium::entityName()), mediaBefore + 1);
    EXPECT_EQ(count(VKTLayer::entityName()), layersBefore + 1);
    expectSaves();
}

} // namespace
