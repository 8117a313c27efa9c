// Geographic documents and map snapshots through the pipeline: each run is one undo step whose
// undo gives the project's documents, media, layers and tombstones of before the run and whose
// redo gives those of after it, saved each time.

#include "EditingActions/VKTCreateGeoDocumentAction.h"

#include "GroupFixture.h"

#include "ModelKit/Model/VKTDeletedEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"

#include <QImage>

using namespace GroupTest;

namespace {

class GeoDocumentPipeline : public Groups
{
protected:
    // One line per document (name, number, kind, medium), medium, layer (with its document) and
    // tombstone of the project, sorted.
    QStringList rows() const
    {
        QStringList lines;
        const auto all = [&](const QString &entityName) {
            return Platform::ObjectStoreConvenience::findAll(*projectContext(), entityName);
        };
        for (Platform::ManagedObject *object : all(VKTDocument::entityName())) {
            auto *document = static_cast<VKTDocument *>(object);
            lines.append(u"document %1 %2 %3 medium %4"_s.arg(document->name())
                             .arg(document->numberValue())
                             .arg(document->rendererType(),
                                  document->medium() ? document->medium()->name() : u"-"_s));
            // Where a snapshot was taken, which the user cannot recreate from the image.
            lines.append(u"place of %1 %2 %3"_s.arg(document->name())
                             .arg(document->latitudeValue())
                             .arg(document->longitudeValue()));
        }
        for (Platform::ManagedObject *object : all(VKTMedium::entityName())) {
            auto *medium = static_cast<VKTMedium *>(object);
            // The image itself: a medium that lost its content shows nothing.
            lines.append(u"medium %1 content %2"_s.arg(
                medium->name(), medium->contentHandleUUID().isNull() ? u"none"_s : u"stored"_s));
        }
        for (Platform::ManagedObject *object : all(VKTLayer::entityName())) {
            auto *layer = static_cast<VKTLayer *>(object);
            lines.append(u"layer %1 of %2"_s.arg(
                layer->name(), layer->document() ? layer->document()->name() : u"-"_s));
        }
        for (Platform::ManagedObject *object : all(VKTDeletedEntity::entityName()))
            lines.append(
                u"tombstone %1"_s.arg(static_cast<VKTDeletedEntity *>(object)->entityTypeValue()));
        lines.sort();
        return lines;
    }
    // Performs \a action, then undoes and redoes it, comparing the rows each time; the rows
    // after the run.
    QStringList performUndoAndRedo(const VKTActionPtr &action, const QString &undoActionName)
    {
        const QStringList before = rows();
        const VKTActionResultPtr result = perform(action);
        EXPECT_TRUE(result->isSuccess()) << result->description().toStdString();
        EXPECT_EQ(undoName(), undoActionName);
        expectSaves();
        const QStringList after = rows();
        EXPECT_NE(after, before);

        controller->undoManager()->undo();
        EXPECT_EQ(rows(), before);
        expectSaves();
        controller->undoManager()->redo();
        EXPECT_EQ(rows(), after);
        expectSaves();
        return after;
    }
};

TEST_F(GeoDocumentPipeline, CreatingAGeoDocumentIsOneUndoStep)
{
    const auto action = std::make_shared<VKTCreateGeoDocumentAction>(project());
    const QStringList after = performUndoAndRedo(action, u"Create Geo Document"_s);
    EXPECT_TRUE(after.contains(u"document Geo Document 4 VKTRendererTypeGeo medium -"_s))
        << after.join(u'\n').toStdString();
    EXPECT_TRUE(after.contains(u"layer Layer 1 for Document 4 of Geo Document"_s))
        << after.join(u'\n').toStdString();
    EXPECT_TRUE(events->events().contains(u"VKTCreateGeoDocumentAction success"_s));
}

TEST_F(GeoDocumentPipeline, AMapSnapshotIsOneUndoStep)
{
    const auto geo = std::make_shared<VKTCreateGeoDocumentAction>(project());
    ASSERT_TRUE(perform(geo)->isSuccess());
    ASSERT_TRUE(geo->document());
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);

    const auto snapshot = std::make_shared<VKTCreateMapSnapshotDocumentAction>(
        geo->document(), VKTMapSnapshotSource { image, 48.2, 16.4, u"Vienna"_s });
    const QStringList after = performUndoAndRedo(snapshot, u"Create Geodoc Snapshot Document"_s);
    EXPECT_TRUE(after.contains(u"document Vienna 5 VKTRendererTypeImage medium Vienna.png"_s))
        << after.join(u'\n').toStdString();
    EXPECT_TRUE(after.contains(u"medium Vienna.png content stored"_s));
    EXPECT_TRUE(after.contains(u"place of Vienna 48.2 16.4"_s)) << after.join(u'\n').toStdString();
    // Undoing the snapshot leaves the map it was taken of.
    controller->undoManager()->undo();
    EXPECT_TRUE(rows().contains(u"document Geo Document 4 VKTRendererTypeGeo medium -"_s));
}

} // namespace
