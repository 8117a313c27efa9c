// The geographic preview with a map that records what it is asked, over a real headless
// project: one quotation centred at its distance, two fitted, the oldest layer only, a global
// filter that lets none through, places that are no places, a quotation on its own, and no map
// without a maker.

#include "PreviewsUI/VKTEntityGeoDocPreviewArea.h"

#include "../ActionsUI/PipelineFixture.h"

#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTGeoLocator.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "PreviewsUI/VKTPreviewMapView.h"
#include "Query/VKTEntityFilter.h"
#include "Query/VKTQueryModelHooks.h"
#include "TestSupport/TavrelTest.h"

#include <QDateTime>

#include <cmath>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The calls a preview made, as text.
QStringList geoMapCalls;

class RecordingMapView : public VKTPreviewMapView
{
public:
    QWidget *widget() override { return &m_widget; }
    void removeAllAnnotations() override
    {
        m_pins.clear();
        geoMapCalls << u"remove"_s;
    }
    void addAnnotations(const QList<VKTPreviewMapPin> &pins) override
    {
        m_pins += pins;
        QStringList places;
        for (const VKTPreviewMapPin &pin : pins)
            places << u"%1,%2"_s.arg(pin.latitude).arg(pin.longitude);
        geoMapCalls << u"add "_s + places.join(u' ');
    }
    qsizetype numberOfAnnotations() const override { return m_pins.size(); }
    void showAllAnnotations(bool) override { geoMapCalls << u"show all %1"_s.arg(m_pins.size()); }
    void centerMap(double latitude, double longitude, double distance, bool) override
    {
        geoMapCalls << u"centre %1,%2 %3"_s.arg(latitude).arg(longitude).arg(distance);
    }
    void setZoomEnabled(bool enabled) override { zoom = enabled; }
    void setScrollEnabled(bool enabled) override { scroll = enabled; }
    void setShowsScale(bool) override { }
    void setRotateEnabled(bool) override { }
    bool zoom = false;
    bool scroll = false;

private:
    QWidget m_widget;
    QList<VKTPreviewMapPin> m_pins;
};

class GeoPreview : public ::testing::Test, public PipelineTest::PipelineFixture
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(controller);
        VKTPresentationModelHooks::install();
        VKTQueryModelHooks::install();
        VKTPreviewMapView::setMaker([] { return std::make_unique<RecordingMapView>(); });
        geoMapCalls.clear();
    }
    void TearDown() override
    {
        VKTPreviewMapView::setMaker({});
        controller->setGlobalFilters({});
        delete preview;
        window.reset();
        controller->backgroundOperationQueue().waitUntilAllOperationsAreFinished(
            Platform::RunLoopMode::Default);
    }

    void show()
    {
        // Passed off and grey: the preview pans, zooms and stays white all the same.
        preview = new VKTEntityGeoDocPreviewArea(controller, false, false, Qt::gray);
        window = std::make_unique<Platform::Window>();
        auto *content = new WZView(Platform::Rect(0, 0, 300, 300));
        window->setContentView(content);
        window->resize(300, 300);
        preview->view()->setParent(content);
        preview->view()->setGeometry(0, 0, 300, 300);
        window->show();
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return preview->view()->isVisible(); }));
    }
    VKTDocument *document()
    {
        auto *made = VKTDocument::insertInManagedObjectContext(projectContext().get());
        made->setName(u"Walks"_s);
        made->setRendererType(VKTRendererTypeGeo);
        return made;
    }
    VKTLayer *layer(VKTDocument *document, const QString &name, int daysAgo)
    {
        auto *made = VKTLayer::insertInManagedObjectContext(projectContext().get());
        made->setName(name);
        made->setCreationDate(QDateTime::currentDateTimeUtc().addDays(-daysAgo));
        made->setDocument(document);
        return made;
    }
    VKTQuotation *place(VKTLayer *layer, double latitude, double longitude, double distance,
                        int daysAgo = 1)
    {
        auto *made = VKTQuotation::insertInManagedObjectContext(projectContext().get());
        made->setName(u"Place %1"_s.arg(latitude));
        made->setCreationDate(QDateTime::currentDateTimeUtc().addDays(-daysAgo));
        const VKTGeoLocator locator(latitude, longitude, 0, 0, 0, distance, 0);
        made->setLocatorObject(&locator);
        made->setLayer(layer);
        return made;
    }
    // The calls made by the next update of \a entity.
    QStringList shownFor(Platform::ManagedObject *entity)
    {
        projectContext()->processPendingChanges();
        geoMapCalls.clear();
        preview->setEntity(entity);
        TavrelTest::processEventsUntil(
            [&] { return !preview->updateViewInvocation()->isPending(); });
        return geoMapCalls;
    }

    QPointer<VKTEntityGeoDocPreviewArea> preview;
    std::unique_ptr<Platform::Window> window;
};

} // namespace

TEST_F(GeoPreview, PinsAndRegionsOfDocumentsAndQuotations)
{
    show();
    auto *map = static_cast<RecordingMapView *>(preview->mapView());
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->zoom && map->scroll);

    VKTDocument *one = document();
    place(layer(one, u"Walk"_s, 3), 48.5, 9.25, 800);
    EXPECT_EQ(shownFor(one).mid(0, 3),
              (QStringList { u"remove"_s, u"add 48.5,9.25"_s, u"centre 48.5,9.25 800"_s }))
        << "one place: centred at its distance";
    EXPECT_FALSE(preview->placeholderView()->isVisible());

    VKTDocument *two = document();
    VKTLayer *older = layer(two, u"B"_s, 5);
    place(older, 10, 20, 100, 2);
    place(older, 11, 21, 100, 1);
    place(layer(two, u"A"_s, 1), 30, 40, 100);
    EXPECT_EQ(shownFor(two).mid(0, 3),
              (QStringList { u"remove"_s, u"add 10,20 11,21"_s, u"show all 2"_s }))
        << "the oldest layer's places, oldest first, fitted";

    // Places that are no places: no pins, and the map keeps its region.
    VKTDocument *nowhere = document();
    VKTLayer *bad = layer(nowhere, u"Bad"_s, 1);
    place(bad, std::numeric_limits<double>::quiet_NaN(), 9, 100);
    place(bad, 1000, -1000, 100);
    EXPECT_EQ(shownFor(nowhere).mid(0, 2), QStringList { u"remove"_s });

    // A quotation on its own; one without a place changes nothing.
    VKTQuotation *alone = place(layer(document(), u"L"_s, 1), -33.5, 151.25, 50);
    EXPECT_EQ(shownFor(alone).mid(0, 3),
              (QStringList { u"remove"_s, u"add -33.5,151.25"_s, u"show all 1"_s }));
    VKTQuotation *lost = place(layer(document(), u"L"_s, 1), 95, 0, 50);
    EXPECT_TRUE(shownFor(lost).isEmpty());
}

TEST_F(GeoPreview, AGlobalFilterThatLetsNoneThroughShowsNoPins)
{
    show();
    VKTDocument *walks = document();
    place(layer(walks, u"Walk"_s, 3), 48.5, 9.25, 800);
    VKTDocument *other = document();
    place(layer(other, u"Other"_s, 3), 1, 2, 3);
    projectContext()->processPendingChanges();
    // Only the quotations of the other document pass: a document group holding it.
    auto *group = VKTEntityGroup::insertInManagedObjectContext(projectContext().get());
    group->setName(u"Others"_s);
    group->setItemEntityTypeValue(3);
    group->setIncludedDocuments({ other });
    projectContext()->processPendingChanges();
    controller->setGlobalFilters({ VKTEntityFilter::make(
        { group }, VKTResultTypeWithItemEntityType(3), VKTEntityFilterModeAny) });
    ASSERT_TRUE(controller->globalFilteredEntitiesWithResultType(VKTResultTypeWithEntityType(6)));
    EXPECT_EQ(shownFor(walks).mid(0, 3), (QStringList { u"remove"_s, u"add "_s, u"show all 0"_s }));
}

TEST_F(GeoPreview, WithoutAMapOnlyThePlaceholder)
{
    VKTPreviewMapView::setMaker({});
    show();
    EXPECT_EQ(preview->mapView(), nullptr);
    EXPECT_TRUE(preview->placeholderView()->isVisible());
    VKTDocument *walks = document();
    place(layer(walks, u"Walk"_s, 3), 48.5, 9.25, 800);
    EXPECT_TRUE(shownFor(walks).isEmpty());
    EXPECT_TRUE(preview->placeholderView()->isVisible());
}
