// Video snapshots, in an action context over saved stores, finished as a run does: the frame at
// exactly the time (not the key frame before it), upright for a rotated track, stored as PNG; the
// name made from the source and the time in whole hundredths, a given name only cleaned; the
// number after the highest; no frame at the time, no name, a source gone; the time texts.

#include "EditingActions/VKTCreateVideoSnapshotDocumentAction.h"

#include "../Library/ContentActionFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "TestSupport/MediaFixtures.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <limits>

using namespace Qt::StringLiterals;
using Platform::MediaTime;

namespace {

class VideoSnapshots : public LibraryTest::ContentActionFixture
{
protected:
    // Writes the library store first, then the project store. The assertions here end only this
    // helper and not the calling test, so a failed save is reported while the test runs on.
    void save()
    {
        Platform::Error error;
        ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }
    // A video document "Interview" of 2 s at 10 frames a second: red up to 1.4 s, blue from
    // 1.5 s; 64 × 48 pixels stored, shown turned by \a rotation degrees.
    VKTDocument *videoDocument(quint64 number, double rotation = 0)
    {
        TavrelTest::VideoTrackSpec picture;
        picture.rotation = rotation;
        // Picks the colour by frame index. At 10 frames a second, frame 14 covers 1.4 s to 1.5 s
        // and is the last red one, and frame 15 starts at exactly 1.5 s and is the first blue one.
        // The tests rely on this edge to tell neighbouring frames apart.
        picture.colour = [](int index) { return index < 15 ? QColor(Qt::red) : QColor(Qt::blue); };
        const QString path = QDir(folder.path()).filePath(u"interview-%1.mp4"_s.arg(number));
        // The checks in this helper are EXPECT and not ASSERT because it returns a value, which a
        // fatal assertion does not allow.
        EXPECT_EQ(TavrelTest::writeMediaFile(path, { picture }, {}), QString());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        document->setNumberValue(number);
        document->setName(u"Interview"_s);
        document->setRendererType(VKTRendererTypeVideo);
        document->setProject(project);
        auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
        medium->setName(u"interview.mp4"_s);
        // The medium gets the bytes of the finished file through a content handle, so the snapshot
        // reads the video from the library and not from the path in the temporary folder.
        medium->setContentHandle(handleFor(file.readAll(), u"public.mpeg-4"_s));
        document->setMedium(medium);
        stores.project()->processPendingChanges();
        // Saved before any action runs, so each test starts from a source that is already in the
        // stores.
        save();
        return document;
    }
    // Performs one snapshot in a context of its own, finishes that context according to the result
    // and saves both stores. Failures go the same way, so what a failed run leaves behind would be
    // saved and show in the counts afterwards. An empty \a name asks for the derived name.
    VKTActionResultPtr
    snapshot(VKTDocument *source, const MediaTime &time, std::optional<QString> name,
             std::shared_ptr<VKTCreateVideoSnapshotDocumentAction> *made = nullptr)
    {
        const auto action
            = std::make_shared<VKTCreateVideoSnapshotDocumentAction>(source, time, name);
        VKTActionContext context;
        const VKTActionResultPtr result = perform(action, context);
        context.finishSuccessfully(result->hasCompleted());
        if (result->isSuccess())
            EXPECT_EQ(context.undoActionName(), u"Create Video Snapshot Document"_s);
        // Handed out for failures too, so a test can check that a failed action has no document.
        if (made)
            *made = action;
        save();
        return result;
    }
    // Decodes the picture a document holds. The image stays null when the document, its medium or
    // the content handle is absent, or when the bytes cannot be decoded, so callers check the size
    // or the colour of what comes back.
    static QImage stored(VKTDocument *document)
    {
        QImage image;
        if (document && document->medium() && document->medium()->contentHandle())
            image.loadFromData(fileBytes(document->medium()->contentHandle()), "PNG");
        return image;
    }
    static bool isBlue(const QImage &image)
    {
        // One pixel in the middle is enough because each frame has a single colour. The limits
        // leave room for the small shifts that video coding brings: pure blue has blue 255 and red
        // 0, and a red frame fails both conditions.
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        return centre.blue() > 200 && centre.red() < 60;
    }
    // Counts the handles in the library store, where picture data would remain if a failed
    // snapshot had already stored it.
    qint64 contentHandles() const
    {
        return Platform::ObjectStoreConvenience::countOf(*stores.library(),
                                                         VKTContentHandle::entityName());
    }

    // Holds the written video files and removes them when the fixture is destroyed.
    QTemporaryDir folder;
};

TEST_F(VideoSnapshots, TakeTheFrameAtTheTimeAsAnImageDocument)
{
    textDocument(u"<html><body><p id=\"1\">x</p></body></html>"_s);
    textDocument(u"<html><body><p id=\"1\">y</p></body></html>"_s);
    // The number 9 leaves a gap after the two text documents. The snapshot must get 10, the
    // highest plus one; counting the three documents would give 4.
    VKTDocument *source = videoDocument(9);

    std::shared_ptr<VKTCreateVideoSnapshotDocumentAction> action;
    // 150/100 is 1.5 s, the very start of the first blue frame, so a frame picked slightly too
    // early comes out red.
    const VKTActionResultPtr result = snapshot(source, MediaTime::make(150, 100), {}, &action);
    ASSERT_EQ(result->type(), VKTActionResult::Success) << result->description().toStdString();
    VKTDocument *made = action->document();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->managedObjectContext(), stores.project());
    EXPECT_EQ(made->name(), u"Interview @ 00:01.50"_s);
    EXPECT_EQ(made->numberValue(), 10u);
    EXPECT_EQ(made->rendererType(), VKTRendererTypeImage);
    EXPECT_EQ(made->owner(), user);
    ASSERT_TRUE(made->medium());
    EXPECT_EQ(made->medium()->name(), u"Interview @ 00:01.50.png"_s);
    EXPECT_TRUE(made->medium()->temporaryValue());
    ASSERT_EQ(made->layers().size(), 1);
    EXPECT_EQ(made->layers().first()->name(), u"Layer 1 for Document 10"_s);
    // The measurement is the length of the final name: "Interview @ 00:01.50" has 20 characters.
    EXPECT_EQ(action->metricMeasurements().value(u"NameLength"_s).toLongLong(),
              made->name().size());
    EXPECT_TRUE(action->asset());
    const QImage frame = stored(made);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.size(), QSize(64, 48));
    EXPECT_TRUE(isBlue(frame));

    // A row without a given name expects one derived from the source and the time; otherwise the
    // given text is used.
    struct Case
    {
        const char *name;
        MediaTime time;
        std::optional<QString> given;
        QString expected;
        bool blue;
    };
    // The rows share one project and depend on their order, because each snapshot stays and takes
    // its name. The first row gets "(2)" since the snapshot above holds the plain name, and the
    // three rows that fall back to the start count up from no suffix to "(3)". 149/100 is 1.49 s,
    // inside red frame 14, though the blue frame is nearer. The given name loses its outer blanks
    // but gets no number, even though the source is called the same.
    const Case cases[] = {
        // The frame before 1.5 s, not the key frame before it nor the nearest one.
        { "again at the same time",
          MediaTime::make(150, 100),
          {},
          u"Interview @ 00:01.50 (2)"_s,
          true },
        { "just before", MediaTime::make(149, 100), {}, u"Interview @ 00:01.49"_s, false },
        { "given, taken already", MediaTime::make(3, 2), u"  Interview  "_s, u"Interview"_s, true },
        { "invalid time: the start", MediaTime::invalid(), {}, u"Interview @ 00:00.00"_s, false },
        { "indefinite time: the start",
          MediaTime::indefinite(),
          {},
          u"Interview @ 00:00.00 (2)"_s,
          false },
        { "negative time: the start",
          MediaTime::make(-5, 1),
          {},
          u"Interview @ 00:00.00 (3)"_s,
          false },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // The action from the row before is replaced here, so the checks below read this row's
        // document.
        ASSERT_TRUE(snapshot(source, row.time, row.given, &action)->isSuccess());
        ASSERT_TRUE(action->document());
        EXPECT_EQ(action->document()->name(), row.expected);
        EXPECT_EQ(isBlue(stored(action->document())), row.blue);
    }
}

TEST_F(VideoSnapshots, ARotatedTrackGivesAnUprightFrame)
{
    // The stored picture is 64 by 48. Turned by 90 degrees it must come out as 48 by 64; pixels
    // copied without the rotation would keep the stored size.
    VKTDocument *source = videoDocument(1, 90);
    std::shared_ptr<VKTCreateVideoSnapshotDocumentAction> action;
    ASSERT_TRUE(snapshot(source, MediaTime::make(1, 1), {}, &action)->isSuccess());
    EXPECT_EQ(stored(action->document()).size(), QSize(48, 64));
}

TEST_F(VideoSnapshots, FailWithoutAFrameANameOrTheSource)
{
    VKTDocument *source = videoDocument(1);
    // Both counts are taken after the source is saved, so any later difference comes from the
    // snapshots alone.
    const qint64 handles = contentHandles();
    const qint64 documents
        = Platform::ObjectStoreConvenience::countOf(*stores.project(), VKTDocument::entityName());
    struct Case
    {
        const char *name;
        MediaTime time;
        std::optional<QString> given;
        qint64 code;
    };
    // Each row has one thing wrong. 60 s lies far behind the end of the 2 s video, while the
    // second row has a usable time and only its name fails. That name contains a zero-width space,
    // which ordinary trimming does not treat as white space, so the cleaning has to remove it as
    // well.
    const Case cases[] = {
        { "after the end", MediaTime::make(60, 1), {}, 134 },
        { "a name of blanks", MediaTime::make(1, 1), u" \u200B "_s, 515 },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        std::shared_ptr<VKTCreateVideoSnapshotDocumentAction> action;
        const VKTActionResultPtr result = snapshot(source, row.time, row.given, &action);
        ASSERT_EQ(result->type(), VKTActionResult::Failure);
        EXPECT_EQ(result->error().domain(), VKTErrorDomain);
        EXPECT_EQ(result->error().code(), row.code);
        EXPECT_FALSE(action->document());
    }
    EXPECT_EQ(contentHandles(), handles);
    EXPECT_EQ(
        Platform::ObjectStoreConvenience::countOf(*stores.project(), VKTDocument::entityName()),
        documents);

    // A source deleted after the action was made.
    const auto late
        = std::make_shared<VKTCreateVideoSnapshotDocumentAction>(source, MediaTime::make(1, 1));
    // The action above was made while the source still existed. The deletion is saved before the
    // run, so the action must find out for itself that its source is gone.
    stores.project()->deleteObject(source->medium());
    stores.project()->deleteObject(source);
    save();
    VKTActionContext context;
    const VKTActionResultPtr gone = perform(late, context);
    ASSERT_EQ(gone->type(), VKTActionResult::Failure);
    EXPECT_FALSE(gone->error().isNull());
    // Deleting the medium leaves its content handle in the library, so the count still matches the
    // one taken at the beginning.
    EXPECT_EQ(contentHandles(), handles);
}

TEST(VideoSnapshotTimeText, CountsWholeHundredthsOfTheRationalTime)
{
    struct Case
    {
        MediaTime time;
        const char *text;
    };
    // Parts of a hundredth are dropped, not rounded: 3599.999 s stays "59:59.99" and does not
    // become an hour. Hours appear only once there is one, so 3725.25 s gives "1:02:05.25". Both
    // 0.29 s rows guard against floating point, where 0.29 times 100 falls just under 29 and would
    // be cut to 28. The last row has the largest 64-bit count of seconds, which would overflow if
    // it were simply multiplied by 100. Negative and invalid times read as zero.
    const Case cases[] = {
        { MediaTime::make(755, 10), "01:15.50" },
        { MediaTime::make(372525, 100), "1:02:05.25" },
        { MediaTime::make(29, 100), "00:00.29" },
        { MediaTime::makeWithSeconds(0.29, 600), "00:00.29" },
        { MediaTime::make(1, 3), "00:00.33" },
        { MediaTime::make(3599999, 1000), "59:59.99" },
        { MediaTime::make(36000000, 100), "100:00:00.00" },
        { MediaTime::make(-1, 100), "00:00.00" },
        { MediaTime::negativeInfinity(), "00:00.00" },
        { MediaTime::invalid(), "00:00.00" },
        { MediaTime(std::numeric_limits<qint64>::max(), 1, MediaTime::Valid, 0),
          "2562047788015215:30:07.00" },
    };
    for (const Case &row : cases)
        EXPECT_EQ(VKTCreateVideoSnapshotDocumentAction::timeText(row.time).toStdString(), row.text)
            << row.time.debugDescription().toStdString();
}

} // namespace
