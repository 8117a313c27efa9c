// Geographic documents and map snapshots, in an action context over saved stores, finished as a
// run does: unique names after "Geo Document", numbers after the highest, the English layer
// name; the snapshot's PNG content, medium, position and cleaned name; a missing image.

#include "EditingActions/VKTCreateGeoDocumentAction.h"

#include "../Library/ContentActionFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"

#include <QImage>

using namespace Qt::StringLiterals;

namespace {

class GeoDocuments : public LibraryTest::ContentActionFixture
{
protected:
    void save()
    {
        Platform::Error error;
        ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }
    // Finishes the context whether the action completed or not. The caller owns the context, so it
    // can still read the undo name afterwards.
    VKTActionResultPtr run(const VKTActionPtr &action, VKTActionContext &context)
    {
        VKTActionResultPtr result = perform(action, context);
        context.finishSuccessfully(result->hasCompleted());
        return result;
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; callers check
    // the pointer themselves. The save at the end lets the next creation start from saved stores.
    VKTDocument *createGeoDocument()
    {
        const auto action = std::make_shared<VKTCreateGeoDocumentAction>(project);
        VKTActionContext context;
        const VKTActionResultPtr result = run(action, context);
        EXPECT_EQ(result->type(), VKTActionResult::Success) << result->description().toStdString();
        EXPECT_EQ(context.undoActionName(), u"Create Geo Document"_s);
        save();
        return action->document();
    }
};

TEST_F(GeoDocuments, AreNamedUniquelyAndNumberedAfterTheHighest)
{
    // A text document with number 4 sets the highest number, so the two geographic documents that
    // follow get 5 and 6. Numbers are counted across kinds of documents, not for each kind.
    textDocument(u"<html><body><p id=\"1\">x</p></body></html>"_s)->setNumberValue(4);
    save();

    VKTDocument *first = createGeoDocument();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->managedObjectContext(), stores.project());
    EXPECT_EQ(first->name(), u"Geo Document"_s);
    EXPECT_EQ(first->numberValue(), 5u);
    EXPECT_EQ(first->rendererType(), VKTRendererTypeGeo);
    EXPECT_FALSE(first->medium());
    ASSERT_EQ(first->layers().size(), 1);
    EXPECT_EQ(first->layers().first()->name(), u"Layer 1 for Document 5"_s);
    EXPECT_EQ(first->owner(), user);

    VKTDocument *second = createGeoDocument();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name(), u"Geo Document (2)"_s);
    EXPECT_EQ(second->numberValue(), 6u);

    // Renaming the first document frees the plain name. The third one takes it although "Geo
    // Document (2)" still exists, so the suffix depends on the names in use and not on a count.
    first->setName(u"Vienna"_s);
    save();
    VKTDocument *third = createGeoDocument();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->name(), u"Geo Document"_s);
}

TEST_F(GeoDocuments, ASnapshotBecomesAnImageDocumentAtTheMapsCentre)
{
    VKTDocument *map = createGeoDocument();
    ASSERT_TRUE(map);
    // The sides differ, so a stored image with width and height swapped would fail the size check.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);

    struct Case
    {
        const char *name;
        QString given;
        QString expected;
    };
    // Spaces and the zero-width space U+200B are stripped from the ends. The second row yields the
    // same name as the first, and the third the name the map already has; neither gets a number,
    // unlike the names of new geographic documents.
    const Case cases[] = {
        { "as given", u"Vienna"_s, u"Vienna"_s },
        { "cleaned", u"  Vienna\u200B  "_s, u"Vienna"_s },
        { "nothing left", u" \u200B "_s, u"Geo Document"_s },
    };
    // Carried across the rows: each snapshot must be numbered one above the previous document,
    // starting from the map. The increment in the check below therefore has to run exactly once in
    // each pass.
    quint64 number = map->numberValue();
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const auto action = std::make_shared<VKTCreateMapSnapshotDocumentAction>(
            map, VKTMapSnapshotSource { image, 48.2, 16.4, row.given });
        VKTActionContext context;
        const VKTActionResultPtr result = run(action, context);
        ASSERT_EQ(result->type(), VKTActionResult::Success) << result->description().toStdString();
        EXPECT_EQ(context.undoActionName(), u"Create Geodoc Snapshot Document"_s);
        VKTDocument *snapshot = action->document();
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(snapshot->name(), row.expected);
        EXPECT_EQ(snapshot->numberValue(), ++number);
        EXPECT_EQ(snapshot->rendererType(), VKTRendererTypeImage);
        EXPECT_DOUBLE_EQ(snapshot->latitudeValue(), 48.2);
        EXPECT_DOUBLE_EQ(snapshot->longitudeValue(), 16.4);
        ASSERT_TRUE(snapshot->medium());
        EXPECT_EQ(snapshot->medium()->name(), row.expected + u".png"_s);
        VKTContentHandle *handle = snapshot->medium()->contentHandle();
        ASSERT_TRUE(handle);
        QImage stored;
        // The format is named, so bytes stored in another image format fail to load here.
        ASSERT_TRUE(stored.loadFromData(fileBytes(handle), "PNG"));
        EXPECT_EQ(stored.size(), image.size());
        EXPECT_EQ(snapshot->layers().first()->name(),
                  u"Layer 1 for Document %1"_s.arg(snapshot->numberValue()));
        save();
    }
}

TEST_F(GeoDocuments, ASnapshotWithoutAnImageFails)
{
    VKTDocument *map = createGeoDocument();
    ASSERT_TRUE(map);
    // Only the image is unusable; the map exists and the name is a good one, so the failure can
    // come from nothing else in the source.
    const auto action = std::make_shared<VKTCreateMapSnapshotDocumentAction>(
        map, VKTMapSnapshotSource { QImage(), 0, 0, u"Vienna"_s });
    VKTActionContext context;
    const VKTActionResultPtr result = run(action, context);
    ASSERT_EQ(result->type(), VKTActionResult::Failure);
    EXPECT_EQ(result->error().domain(), VKTErrorDomain);
    EXPECT_EQ(result->error().code(), 134);
    EXPECT_EQ(result->error().localizedDescription(), u"Could not load image."_s);
    // A failed action must not hand out a half-made document.
    EXPECT_FALSE(action->document());
}

} // namespace
