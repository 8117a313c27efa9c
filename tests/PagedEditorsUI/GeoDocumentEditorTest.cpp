// The map view and the geographic document editor: clicks that place the marker and those that
// must not (double clicks, drags, no delegate), Shift-wheel zoom against trackpad scrolling,
// snapshots without the marker, the pins and their colours; over an opened project, quotations
// made at the marker and by a search pick, the map types, the margin following the map and the
// map following the margin, the one-time fit and printing.

#include "PagedEditorsUI/VKTGeoDocumentEditorArea.h"
#include "PagedEditorsUI/VKTMKMapView.h"
#include "PagedEditorsUI/VKTMKPinAnnotationView.h"
#include "PagedEditorsUI/VKTMapSuggestionController.h"
#include "PagedEditorsUI/VKTPagedEditorsUI.h"

#include "../EditorsUI/StoredDocumentProject.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditorsUI/Printing/VKTMKMapPrintingView.h"
#include "InterfaceUI/Pasteboard/VKTManagedObjectPasteboardSupport.h"
#include "InterfaceUI/Suggestions/VKTSuggestionsWindowController.h"
#include "MarginUI/VKTMarginView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "PagedEditors/VKTMapRules.h"
#include "Platform/AppKit/DraggingSession.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Map/MapData.h"
#include "Platform/Map/MapRenderer.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTGeoLocator.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "TestSupport/TavrelTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cmath>

using namespace Qt::StringLiterals;
using Platform::Coordinate;
using Platform::MapRect;

namespace geoeditortest {

// Sends one left-button event straight to the widget, handled before the call returns. The point
// is in the widget's own coordinates. A release always reports no buttons held, as Qt does, so the
// buttons argument counts only for the other types; a hover passes NoButton.
void sendMouse(QWidget *widget, QEvent::Type type, const QPointF &at,
               Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The map inserts its marker with a delay, so a caller that expects one has to process events
// after this returns.
void click(QWidget *widget, const QPointF &at)
{
    sendMouse(widget, QEvent::MouseButtonPress, at);
    sendMouse(widget, QEvent::MouseButtonRelease, at);
}

// Angles are in Qt's eighths of a degree, so 120 is a turn of 15 degrees. Non-empty pixels stand
// for a device with precise deltas, such as a trackpad. The event's constructor takes the pixels
// before the angle, the reverse of the order here.
void sendWheel(QWidget *widget, const QPointF &at, QPoint angle, QPoint pixels,
               Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(at, widget->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

// Stands in for the editor as the map's delegate. It keeps the coordinates of requested markers
// and counts the zoom and scroll reports, so that a test can also show that a report did not come.
class Recorder : public VKTMKMapViewDelegate
{
public:
    void insertMarker(const Coordinate &coordinate) override { markers.append(coordinate); }
    void magnified() override { ++magnifications; }
    void scrolledToLocationWithY(double) override { ++scrolls; }
    QList<Coordinate> markers;
    int magnifications = 0;
    int scrolls = 0;
};

class MapViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        map = std::make_unique<VKTMKMapView>(Platform::Rect(0, 0, 400, 300));
        map->resize(400, 300);
        // The rectangle is a quarter of the world wide and 3/16 high. That is 4:3 like the 400 by
        // 300 view, so one scale holds in both directions and the tests can reckon with exact
        // fractions.
        map->setVisibleMapRect(MapRect(0, Platform::Map::WorldSize / 4,
                                       Platform::Map::WorldSize / 4,
                                       Platform::Map::WorldSize * 3 / 16));
        map->setDelegate(&recorder);
    }
    // Declared before the map and so destroyed after it: the map's delegate pointer stays valid
    // for the whole life of the map.
    Recorder recorder;
    std::unique_ptr<VKTMKMapView> map;
};

TEST_F(MapViewTest, OnlyASingleClickPlacesAMarker)
{
    // A single click: the marker at the clicked point, after half the double-click interval.
    click(map.get(), { 200, 150 });
    EXPECT_TRUE(map->hasPendingInsertion());
    // The insertion runs off a timer, so the marker arrives only while events are processed.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return recorder.markers.size() == 1; }));
    // A click does not move the map, so converting the same point afterwards gives the coordinate
    // the delegate must have received.
    const Coordinate expected = map->convertPointToCoordinate({ 200, 150 });
    EXPECT_NEAR(recorder.markers.first().latitude, expected.latitude, 1e-9);
    EXPECT_NEAR(recorder.markers.first().longitude, expected.longitude, 1e-9);

    // A double click: the second press cancels the first click's insertion.
    click(map.get(), { 100, 100 });
    // Qt sends a double click as press, release, double-click press, release. The second press
    // therefore arrives as its own event type, while the first click's insertion is still pending.
    sendMouse(map.get(), QEvent::MouseButtonDblClick, { 100, 100 });
    sendMouse(map.get(), QEvent::MouseButtonRelease, { 100, 100 });
    EXPECT_FALSE(map->hasPendingInsertion());
    EXPECT_EQ(recorder.markers.size(), 1);

    // A click that turns into a drag pans and places nothing.
    const MapRect before = map->visibleMapRect();
    // The pointer moves 40 to the right and 20 down, and the map's content goes with it, so the
    // left edge of the visible rectangle moves west.
    sendMouse(map.get(), QEvent::MouseButtonPress, { 100, 100 });
    sendMouse(map.get(), QEvent::MouseMove, { 140, 120 });
    sendMouse(map.get(), QEvent::MouseButtonRelease, { 140, 120 });
    EXPECT_FALSE(map->hasPendingInsertion());
    EXPECT_LT(map->visibleMapRect().minX(), before.minX());
    EXPECT_GE(recorder.scrolls, 1);

    // A scroll between press and release.
    sendMouse(map.get(), QEvent::MouseButtonPress, { 100, 100 });
    // The button is down while the wheel turns. The release at the same point would otherwise look
    // like a plain click.
    sendWheel(map.get(), { 100, 100 }, { 0, 120 }, {}, Qt::NoModifier);
    sendMouse(map.get(), QEvent::MouseButtonRelease, { 100, 100 });
    EXPECT_FALSE(map->hasPendingInsertion());

    // Without a delegate no insertion starts.
    map->setDelegate(nullptr);
    click(map.get(), { 50, 50 });
    // The pending flag is checked straight after the click, so the test needs no waiting time to
    // show that no marker will come.
    EXPECT_FALSE(map->hasPendingInsertion());
    EXPECT_EQ(recorder.markers.size(), 1);
}

TEST_F(MapViewTest, APointOnACopyOfTheWorldHasTheWorldsLongitude)
{
    // Panned west beyond the antimeridian: the left part shows the world's eastern edge again.
    const double world = Platform::Map::WorldSize;
    map->setVisibleMapRect(MapRect(-world / 8, world / 4, world / 4, world * 3 / 16));
    ASSERT_LT(map->visibleMapRect().minX(), 0);
    // One pixel is 1/1600 of the world here. Point 10 lies at −1/8 + 10/1600 = −0.11875 of the
    // world's width, which is 0.88125 on the world itself, a longitude of 137.25 degrees.
    const Coordinate west = map->convertPointToCoordinate({ 10, 150 });
    EXPECT_GE(west.longitude, -180);
    EXPECT_LE(west.longitude, 180);
    // The way back has to choose the copy of the world that is visible. The world's own position
    // for this longitude would be a whole world, 1600 pixels, further right at x = 1610.
    const QPointF back = map->convertCoordinateToPoint(west);
    EXPECT_NEAR(back.x(), 10, 1e-6);
    EXPECT_NEAR(back.y(), 150, 1e-6);
}

TEST_F(MapViewTest, ShiftWithAMouseWheelZoomsAndWithATrackpadScrolls)
{
    struct Case
    {
        const char *name;
        QPoint angle;
        QPoint pixels;
        // The visible width after the event divided by the width before; 1 means the event scrolls
        // and must not zoom.
        double factor;
    };
    // 30 degrees of wheel double the visible size, −15 halve it; a trackpad (precise deltas)
    // scrolls.
    const Case cases[] = {
        { "wheel 30", { 240, 0 }, {}, 2.0 },
        { "wheel −15", { -120, 0 }, {}, 0.5 },
        { "wheel −45", { -360, 0 }, {}, 0.1 },
        { "trackpad", { 0, 0 }, { 0, 20 }, 1.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases run on one map and each starts from the size the last one left, so the checks
        // are relative. The width goes from 1/4 of the world to 1/2, back to 1/4 and then to 1/40,
        // clear of both limits until the loops further down.
        const MapRect before = map->visibleMapRect();
        const int magnifications = recorder.magnifications;
        // The expected factors fit 1 + degrees / 30 with a floor of 0.1. An angle of −120 is −15
        // degrees and gives 0.5; −360 is −45 degrees and would give −0.5, so the floor applies.
        sendWheel(map.get(), { 100, 75 }, c.angle, c.pixels, Qt::ShiftModifier);
        const MapRect after = map->visibleMapRect();
        EXPECT_NEAR(after.size.width, before.size.width * c.factor, 1e-6);
        // A zoom is reported exactly once, and scrolling with Shift held is not reported as a
        // zoom.
        EXPECT_EQ(recorder.magnifications, magnifications + (c.factor != 1.0 ? 1 : 0));
        if (c.factor != 1.0) {
            // About the pointer at a quarter of the width and height.
            EXPECT_NEAR(after.minX() + after.size.width / 4, before.minX() + before.size.width / 4,
                        1e-3);
        } else {
            // Positive pixel deltas move the view towards the top of the map, so its upper edge
            // falls in map points.
            EXPECT_LT(after.minY(), before.minY());
        }
    }
    // However far it is turned, the map shows between 500 m and the world's height.
    for (int step = 0; step < 12; ++step)
        sendWheel(map.get(), { 100, 75 }, { -360, 0 }, {}, Qt::ShiftModifier);
    // Each of the twelve turns asks for a tenth of the size, which is far beyond the limit, so the
    // map must have stopped at it. The tolerance is 5 metres.
    EXPECT_NEAR(map->distance(), VKTMapRules::MinimumVisibleDistance, 5);
    // 2400 is 300 degrees and asks for eleven times the size at each step, so the world's height
    // is passed long before the last one.
    for (int step = 0; step < 12; ++step)
        sendWheel(map.get(), { 100, 75 }, { 2400, 0 }, {}, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(map->visibleMapRect().size.height, Platform::Map::WorldSize);
}

TEST_F(MapViewTest, CtrlWithTheWheelAndAPinchZoomAboutThePointer)
{
    const MapRect before = map->visibleMapRect();
    // With Ctrl the vertical wheel axis zooms, and a positive turn makes the visible part smaller.
    // The pointer is at the middle of the view, so zooming about it leaves the centre where it
    // was.
    sendWheel(map.get(), { 200, 150 }, { 0, 120 }, {}, Qt::ControlModifier);
    const MapRect zoomedIn = map->visibleMapRect();
    EXPECT_LT(zoomedIn.size.width, before.size.width);
    EXPECT_NEAR(zoomedIn.midX(), before.midX(), 1e-3);
    EXPECT_EQ(recorder.magnifications, 1);
    // A native zoom gesture carries the change of scale as its value. The value 1.0 means a scale
    // of 1 + 1 = 2, which halves the visible width.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                              QPointF(200, 150), QPointF(200, 150),
                              map->mapToGlobal(QPointF(200, 150)), 1.0, QPointF());
    QCoreApplication::sendEvent(map.get(), &pinch);
    EXPECT_NEAR(map->visibleMapRect().size.width, zoomedIn.size.width / 2, 1e-3);
    EXPECT_EQ(recorder.magnifications, 2);
}

TEST_F(MapViewTest, TheSnapshotLeavesTheMarkerOutAndTheFindCommandNeedsTheField)
{
    auto marker
        = std::make_shared<VKTMKPointAnnotation>(map->convertPointToCoordinate({ 200, 150 }));
    // An annotation is left out of the snapshot only while it is registered as the insert marker.
    // The test draws the same annotation twice, first in that role and then, with the role
    // cleared, as an ordinary pin.
    map->setInsertMarker(marker);
    map->addAnnotation(marker);
    const QImage withMarkerOnly = map->createGeoDocSnapshot();
    map->setInsertMarker(nullptr);
    const QImage withPin = map->createGeoDocSnapshot();
    // The same pixel is read from both images below, so they have to have the expected size first.
    ASSERT_EQ(withMarkerOnly.size(), QSize(400, 300));
    // The pin's head stands above the point.
    const QPoint head
        = (QPointF(200, 150) - Platform::MapRenderer::pinTip(VKTMKPinAnnotationView::PinSize)
           + QPointF(7, 7))
              .toPoint();
    // The tip's offset taken from the annotated point gives the pin's top left corner, and 7 in
    // from there on both axes lies on its head. That pixel must change once the pin is drawn.
    EXPECT_NE(withMarkerOnly.pixel(head), withPin.pixel(head));
    // A map without a size has nothing to draw and gives a null image.
    EXPECT_TRUE(VKTMKMapView().createGeoDocSnapshot().isNull());

    // Action 1 depends on the search field being shown. Action 2 is refused even then.
    EXPECT_FALSE(map->validatesFindPanelAction(1));
    map->setShowSearchField(true);
    EXPECT_TRUE(map->validatesFindPanelAction(1));
    EXPECT_FALSE(map->validatesFindPanelAction(2));
    ASSERT_TRUE(map->searchField());
    // The field is placed from the right edge: 400 − 11 − 240 puts its left side at 149.
    EXPECT_EQ(map->searchField()->geometry(), QRect(400 - 11 - 240, 6, 240, 19));
    map->setShowSearchField(false);
    EXPECT_FALSE(map->searchField());
}

TEST_F(MapViewTest, TheOpenHandShowsOverTheQuotationPinOnly)
{
    // The pin is a child of the map, which owns and deletes it and whose cursor it changes.
    auto *pin = new VKTMKQuotationPinAnnotationView(std::make_shared<VKTMKPointAnnotation>(),
                                                    QString(), map.get());
    // The pin is made directly and not through the map's annotations, so the test gives it the
    // size that the hover points refer to.
    pin->resize(VKTMKPinAnnotationView::PinSize.toSize());
    // A move without buttons is a hover; with a button held it would count as part of a drag.
    const auto hover
        = [pin](const QPointF &at) { sendMouse(pin, QEvent::MouseMove, at, Qt::NoButton); };
    hover({ 7, 7 });
    EXPECT_EQ(map->currentCursor().kind(), Platform::Cursor::Kind::OpenHand);
    // The shadow at the right and the top left tenth are not the pin.
    hover({ 27, 30 });
    EXPECT_EQ(map->currentCursor().kind(), Platform::Cursor::Kind::Arrow);
    hover({ 1, 1 });
    EXPECT_EQ(map->currentCursor().kind(), Platform::Cursor::Kind::Arrow);
    // A disabled pin leaves the cursor alone.
    pin->setEnabled(false);
    // The cursor is already the arrow from the step before. The check shows that the point which
    // gave the open hand above no longer does so.
    hover({ 7, 7 });
    EXPECT_EQ(map->currentCursor().kind(), Platform::Cursor::Kind::Arrow);
}

TEST_F(MapViewTest, ADisabledQuotationPinKeepsItsColour)
{
    VKTMKQuotationPinAnnotationView pin(std::make_shared<VKTMKPointAnnotation>(), QString());
    EXPECT_EQ(pin.pinTintColor(), VKTInterfaceColor::red());
    pin.setSelected(true);
    EXPECT_EQ(pin.pinTintColor(), VKTMKQuotationPinAnnotationView::selectedColor());
    pin.setSelected(false);
    // Selecting an enabled pin changes its colour, as the lines above show. Selected while
    // disabled, it stays red.
    pin.setEnabled(false);
    pin.setSelected(true);
    EXPECT_EQ(pin.pinTintColor(), VKTInterfaceColor::red());
    // A right click on a marker without a delegate has no menu; nothing crashes.
    VKTMKInsertPinAnnotationView marker(std::make_shared<VKTMKPointAnnotation>(),
                                        u"insertMarker"_s);
    // The event goes straight to the marker's view, which has no parent here. Without a menu to
    // show it must leave the event unaccepted.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QCoreApplication::sendEvent(&marker, &event);
    EXPECT_FALSE(event.isAccepted());
}

// The annotations of the shown pin views, from the bottom up.
QList<VKTMKAnnotationPtr> stackedAnnotations(const VKTMKMapView &map)
{
    QList<VKTMKAnnotationPtr> stacked;
    // Qt keeps child widgets in stacking order, and raising one moves it to the end of this list.
    // Reading the children in order therefore gives the pins from the bottom up.
    for (QObject *child : map.children()) {
        auto *view = qobject_cast<VKTMKPinAnnotationView *>(child);
        // Asks for visibility relative to the map, because these tests also use maps that are
        // never shown themselves. Hidden views, such as replaced ones that still exist, are left
        // out.
        if (view && view->isVisibleTo(&map))
            stacked.append(view->annotation());
    }
    return stacked;
}

// The shown child widgets of the map from the bottom up: a pin by its annotation, another by its
// name.
QStringList stackedWidgets(const VKTMKMapView &map)
{
    QStringList stacked;
    for (QObject *child : map.children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || !widget->isVisibleTo(&map))
            continue;
        // The annotation's address names the pin. Two maps that hold the same annotation objects
        // give equal lists although their views are different widgets.
        if (auto *view = qobject_cast<VKTMKPinAnnotationView *>(widget))
            stacked.append(u"pin %1"_s.arg(quintptr(view->annotation().get()), 0, 16));
        else
            stacked.append(widget->objectName());
    }
    return stacked;
}

// Two maps get the same pins and selection. One then takes the new list in a single call, the
// other removes everything and adds the list. Annotations, stacking and geometry must agree, and
// the first map must also have kept the view of each annotation that stayed.
TEST(MapViewAnnotations, SettingThemLeavesTheMapAsRemovingAndAddingWouldKeepingShownViews)
{
    QList<VKTMKAnnotationPtr> pins;
    for (int i = 0; i < 5; ++i)
        pins.append(std::make_shared<VKTMKPointAnnotation>(Coordinate { 10.0 * i, 20.0 * i }));
    const auto fresh = [] { return std::make_shared<VKTMKPointAnnotation>(Coordinate { -5, 7 }); };
    // Annotations are told apart by pointer, so the new one is made once and shared by the cases
    // and by both maps.
    const VKTMKAnnotationPtr added = fresh();
    struct Case
    {
        const char *name;
        QList<VKTMKAnnotationPtr> next;
        int selectedBefore; // index into pins, or -1
        // Shows the zoom controls after the pins were added. They then lie above the old pins, an
        // order that the single call has to end up with in the same way as rebuilding does.
        bool zoomControlsAfterPins = false;
    };
    // In the case with null and a repeated pin, the map that is rebuilt decides what the result
    // should be. Null must leave no entry behind, as each listed annotation is asserted to have a
    // view.
    const QList<Case> cases {
        { "the same again", pins, -1 },
        { "the same with the selected pin raised", pins, 2 },
        { "one new in the middle", { pins[0], added, pins[2], pins[3], pins[4] }, -1 },
        { "reversed", { pins[4], pins[3], pins[2], pins[1], pins[0] }, 4 },
        { "one gone, one new at the bottom", { added, pins[0], pins[1], pins[3], pins[4] }, 3 },
        { "null and twice", { pins[1], nullptr, pins[0], pins[1], added }, -1 },
        { "none", {}, 1 },
        { "the zoom controls made after the pins", { pins[1], pins[0], added }, -1, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VKTMKMapView setting(Platform::Rect(0, 0, 400, 300));
        VKTMKMapView rebuilt(Platform::Rect(0, 0, 400, 300));
        QHash<VKTMKPointAnnotation *, VKTMKPinAnnotationView *> before;
        // Both maps go through the same steps in the same order, so that a difference found later
        // can come only from the way the new list was set.
        for (VKTMKMapView *map : { &setting, &rebuilt }) {
            map->resize(400, 300);
            map->setShowSearchField(true);
            map->addAnnotations(pins);
            if (c.zoomControlsAfterPins)
                map->setShowsZoomControls(true);
            // Selecting raises the pin, so the stacking no longer follows the list when the new
            // annotations arrive.
            if (c.selectedBefore >= 0)
                map->selectAnnotation(pins[c.selectedBefore], false);
        }
        // Remembers the views of the map that is changed in place. Comparing these pointers later
        // tells a kept view from one made anew at the same place.
        for (const VKTMKAnnotationPtr &pin : pins)
            before.insert(pin.get(), setting.viewForAnnotation(pin));
        setting.setAnnotations(c.next);
        rebuilt.removeAllAnnotations();
        rebuilt.addAnnotations(c.next);

        EXPECT_EQ(setting.annotations(), rebuilt.annotations());
        EXPECT_EQ(stackedAnnotations(setting), stackedAnnotations(rebuilt));
        // The list order is the stacking order again, so a pin that the selection had raised must
        // go back to its place.
        EXPECT_EQ(stackedAnnotations(setting), setting.annotations());
        // Removing all annotations ends the selection, so setting a list ends it too, even when
        // the selected pin is part of the new list.
        EXPECT_TRUE(setting.selectedAnnotations().isEmpty());
        // The last child lies on top: new and restacked pins must stay below the search field.
        EXPECT_EQ(setting.children().last(), setting.searchField());
        for (const VKTMKAnnotationPtr &annotation : setting.annotations()) {
            VKTMKPinAnnotationView *view = setting.viewForAnnotation(annotation);
            ASSERT_TRUE(view);
            EXPECT_EQ(view->geometry(), rebuilt.viewForAnnotation(annotation)->geometry());
            // Only annotations that were on the map before can have kept a view; the added one has
            // none to compare with.
            if (before.contains(annotation.get()))
                EXPECT_EQ(view, before.value(annotation.get()));
        }
        EXPECT_EQ(stackedWidgets(setting), stackedWidgets(rebuilt));

        // A second change, back to the first pins, from the map the first one left.
        setting.setAnnotations(pins);
        rebuilt.removeAllAnnotations();
        rebuilt.addAnnotations(pins);
        EXPECT_EQ(setting.annotations(), pins);
        EXPECT_EQ(stackedWidgets(setting), stackedWidgets(rebuilt));
        for (const VKTMKAnnotationPtr &pin : pins) {
            ASSERT_TRUE(setting.viewForAnnotation(pin));
            EXPECT_EQ(setting.viewForAnnotation(pin)->geometry(),
                      rebuilt.viewForAnnotation(pin)->geometry());
            // A pin that was in the list between the two changes keeps its view through both. One
            // that was gone in between has got a new view, so only its geometry is compared.
            if (c.next.contains(pin))
                EXPECT_EQ(setting.viewForAnnotation(pin), before.value(pin.get()));
        }
    }
}

// Reusing a view that is in the middle of a press would carry its drag state over to the new
// annotations. Such a view is therefore replaced, while a free one is kept.
TEST(MapViewAnnotations, APinHeldByTheMouseIsMadeAnew)
{
    VKTMKMapView map(Platform::Rect(0, 0, 400, 300));
    map.resize(400, 300);
    const QList<VKTMKAnnotationPtr> pins { std::make_shared<VKTMKPointAnnotation>(),
                                           std::make_shared<VKTMKPointAnnotation>(
                                               Coordinate { 20, 30 }) };
    map.addAnnotations(pins);
    // A guarded pointer, because the map gives this view up below and the test still has to ask
    // whether it exists.
    const QPointer<VKTMKPinAnnotationView> held = map.viewForAnnotation(pins[0]);
    VKTMKPinAnnotationView *free = map.viewForAnnotation(pins[1]);
    // The press has no matching release, so the view still counts as held when the annotations are
    // set.
    sendMouse(held, QEvent::MouseButtonPress, VKTMKPinAnnotationView::tipOffset());
    ASSERT_TRUE(held->isHeldByMouse());
    map.setAnnotations(pins);
    EXPECT_NE(map.viewForAnnotation(pins[0]), held.data());
    EXPECT_FALSE(map.viewForAnnotation(pins[0])->isHeldByMouse());
    // The old view still exists after the call, but hidden. This is why the stacking check below,
    // which skips hidden views, finds only the new one.
    EXPECT_TRUE(held && held->isHidden());
    EXPECT_EQ(map.viewForAnnotation(pins[1]), free);
    EXPECT_EQ(stackedAnnotations(map), pins);
}

// Logs the name of each place handed over, in order, repeats included, so the tests can count how
// often the controller calls its delegate.
class PickedPlaces : public VKTMapSuggestionControllerDelegate
{
public:
    void mapSuggestionControllerDidSelectMapItem(VKTMapSuggestionController *,
                                                 const VKTMapRules::Place &place) override
    {
        picked.append(place.name);
    }
    QStringList picked;
};

TEST(MapSuggestions, TypedTextCompletionsAndKeys)
{
    QLineEdit field;
    field.resize(240, 19);
    field.show();
    PickedPlaces places;
    VKTMapSuggestionController controller(&field);
    controller.setDelegate(&places);
    // "S" lists ten countries and the note; arrowing completes the field inline.
    field.setText(u"S"_s);
    controller.startSearch();
    ASSERT_TRUE(controller.suggestionsController());
    // The extra row is the note that follows the suggestions.
    EXPECT_EQ(controller.suggestionsController()->suggestions().size(),
              VKTMapRules::MaximumSuggestions + 1);
    EXPECT_TRUE(controller.doCommand(Qt::Key_Down));
    const QString first = field.text();
    EXPECT_TRUE(first.startsWith(u"S"_s));
    // The typed "S" stays unselected and the rest of the completed name is selected, so typing on
    // replaces the completion.
    EXPECT_EQ(field.selectedText(), first.mid(1));
    // With the completion selected only the typed part is searched.
    controller.startSearch();
    EXPECT_EQ(controller.originalSearch(), u"S"_s);
    // Escape gives back what was typed.
    EXPECT_TRUE(controller.doCommand(Qt::Key_Down));
    // Escape both closes the list and restores the field. It is handled by the controller, as the
    // return value says.
    EXPECT_TRUE(controller.doCommand(Qt::Key_Escape));
    EXPECT_EQ(field.text(), u"S"_s);
    EXPECT_FALSE(controller.suggestionsController()->isVisible());

    // Arrowing chose each row in turn (the map follows the list).
    EXPECT_EQ(places.picked.size(), 2);
    places.picked.clear();
    // A chosen suggestion of the list is taken as it is; a whole text typed is resolved once,
    // then remembered.
    field.setText(u"Kenya"_s);
    controller.startSearch();
    auto kenya = std::make_shared<VKTSuggestionItem>();
    kenya->title = u"Kenya"_s;
    controller.didSelectSuggestion(controller.suggestionsController(), kenya);
    // A title that comes from the list already has its place, so no search by text is counted.
    EXPECT_EQ(controller.resolvedSearches(), 0);
    auto typed = std::make_shared<VKTSuggestionItem>();
    typed->title = u"-1.5, 36"_s;
    controller.didSelectSuggestion(controller.suggestionsController(), typed);
    controller.didSelectSuggestion(controller.suggestionsController(), typed);
    // The same coordinates were chosen twice but looked up once; the second time the remembered
    // place is used. The delegate still hears of both choices.
    EXPECT_EQ(controller.resolvedSearches(), 1);
    EXPECT_EQ(places.picked, (QStringList { u"Kenya"_s, u"-1.5, 36"_s, u"-1.5, 36"_s }));
    // Null stands for no choice and clears the selected suggestion.
    controller.didSelectSuggestion(controller.suggestionsController(), nullptr);
    EXPECT_FALSE(controller.selectedSuggestion());
}

// Opens a project with one geographic document. Tests add their quotations first and then call
// show(), because the editor fits the map once when it opens and should find them.
class GeoEditorInProject : public StoredDocumentProjectTest
{
protected:
    void SetUp() override { openWithDocument(u"Places"_s, VKTRendererTypeGeo); }
    void TearDown() override
    {
        // The window goes first and may take the editor with it. The guarded pointer is then null
        // and the delete does nothing; otherwise the editor is deleted here. The project closes
        // last because the editor works on its document.
        window.reset();
        delete editor.data();
        closeProject();
    }

    // Stores a quotation through the same action as the interface uses. The distance is the
    // visible height in metres at which the quotation is shown. Returns null when the action made
    // none.
    VKTQuotation *addQuotation(double latitude, double longitude, double distance)
    {
        auto action = std::make_shared<VKTCreateQuotationsAction>(
            layer,
            QList<VKTLocatorPtr> {
                std::make_shared<VKTGeoLocator>(latitude, longitude, 0, 1, 0, distance, 0) });
        // Undo registration is off while the setup runs, so the undo stack holds only what a test
        // does itself. The drop test relies on this when it expects nothing to undo.
        controller->undoManager()->disableUndoRegistration();
        Platform::Error error;
        EXPECT_TRUE(VKTActions::performActionFromInterface(windowed, action)->hasCompleted());
        controller->undoManager()->enableUndoRegistration();
        return action->quotations().value(0);
    }

    void show()
    {
        editor = new VKTGeoDocumentEditorArea(document, windowed);
        window = std::make_unique<Platform::Window>();
        auto *host = new VKTAreaHost(QRect(0, 0, 800, 500));
        window->setContentView(host);
        window->resize(800, 500);
        // Puts the project's controller after the window in the responder chain, so that actions
        // which the editor does not handle can reach it.
        window->setNextResponder(windowed);
        host->setArea(editor);
        window->show();
        // The view is installed and the map first fitted while events are processed. Coordinates
        // and distances read earlier would not be the final ones. A failed assertion leaves only
        // this helper, and the test itself goes on.
        ASSERT_TRUE(TavrelTest::processEventsUntil(
            [&] { return editor->viewInstalled() && editor->initialZoomed(); }));
    }

    // Returns borrowed pointers to the geographic locators in the layer, in the order of its
    // quotations. Locators of another kind are skipped.
    QList<const VKTGeoLocator *> storedLocators() const
    {
        QList<const VKTGeoLocator *> found;
        for (VKTQuotation *quotation : layer->quotations()) {
            // Holding the locator keeps the returned pointer valid. The list only grows, so
            // pointers from an earlier call stay usable after a quotation has been given a new
            // position.
            m_held.append(quotation->locatorObject());
            if (auto *geo = dynamic_cast<const VKTGeoLocator *>(m_held.last().get()))
                found.append(geo);
        }
        return found;
    }

    // Guarded, because the window or the test's end may delete the editor first.
    QPointer<VKTGeoDocumentEditorArea> editor;
    std::unique_ptr<Platform::Window> window;
    mutable QList<VKTLocatorPtr> m_held;
};

// A menu item reduced to its action, which is what the editor's validation is asked about.
class GeoItem : public Platform::UserInterfaceItem
{
public:
    explicit GeoItem(QString action)
        : m_action(std::move(action))
    { }
    QString action() const override { return m_action; }

private:
    QString m_action;
};

// Asks the editor in the way a menu does before it opens, without building the menu.
bool enabled(VKTGeoDocumentEditorArea *editor, const QString &action)
{
    GeoItem item(action);
    return editor->validateUserInterfaceItem(item);
}

TEST_F(GeoEditorInProject, AClickPlacesTheMarkerAndCreateQuotationStoresItsPosition)
{
    show();
    VKTMKMapView *map = editor->mapView();
    ASSERT_TRUE(map);
    // Nothing is selected and no marker stands yet, so there is no position a quotation could be
    // made from.
    EXPECT_FALSE(enabled(editor, u"newQuotationFromSelection:"_s));
    // Centre the map on Africa and click in its middle.
    map->centerMap({ 2, 20 }, 4'000'000, false);
    const QPointF at = map->convertCoordinateToPoint({ 2, 20 });
    click(map, at);
    // The marker follows after the map's delay for telling single from double clicks.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return map->insertMarker() != nullptr; }));
    // The marker counts as a temporary selection: it is what the create command works on until the
    // quotation is stored.
    EXPECT_TRUE(editor->hasTemporarySelection());
    EXPECT_TRUE(enabled(editor, u"newQuotationFromSelection:"_s));
    // No place name: "Code In Vivo" is off.
    EXPECT_FALSE(enabled(editor, u"assignTagInVivo:"_s));
    // Read before the quotation is made, because the stored distance must be the height visible at
    // that moment.
    const double distance = map->distance();
    editor->newGeoQuotationFromSelection();
    const QList<const VKTGeoLocator *> stored = storedLocators();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_NEAR(stored.first()->latitude(), 2, 1.0);
    EXPECT_NEAR(stored.first()->longitude(), 20, 1.0);
    EXPECT_NEAR(stored.first()->distance(), distance, 1.0);
    EXPECT_EQ(stored.first()->targetAltitudeMode(), 1);
    // Making the quotation uses the marker up. A pin of its own takes the marker's place, and the
    // next lines wait for it.
    EXPECT_FALSE(map->insertMarker());
    // The new pin, selected (dark red).
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return map->annotations().size() == 1; }));
    EXPECT_EQ(editor->selectedQuotations().size(), 1);
    auto *pin = dynamic_cast<VKTMKQuotationPinAnnotationView *>(
        map->viewForAnnotation(map->annotations().first()));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->pinTintColor(), VKTMKQuotationPinAnnotationView::selectedColor());

    // A second click places a marker, a third removes it instead of moving it.
    click(map, { 50, 50 });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return map->insertMarker() != nullptr; }));
    auto *marker = map->viewForAnnotation(map->insertMarker());
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->pinTintColor(), VKTInterfaceColor::blue());
    // The marker is in place, so this click toggles it off. Nothing may appear at the new point.
    click(map, { 80, 80 });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return map->insertMarker() == nullptr; }));
}

TEST_F(GeoEditorInProject, ASearchPickNamesTheQuotation)
{
    show();
    VKTMKMapView *map = editor->mapView();
    const auto places = VKTMapRules::placesForText(*Platform::MapData::shared(), u"Ken"_s);
    ASSERT_FALSE(places.isEmpty());
    // Calls the editor as the suggestion controller would after a pick. The marker is there at
    // once, without the delay of a click.
    editor->mapSuggestionControllerDidSelectMapItem(editor->suggestionController(), places.first());
    ASSERT_TRUE(map->insertMarker());
    EXPECT_EQ(editor->optionalQuotationName(), u"Kenya"_s);
    // A plain click leaves this command off because it gives no name. The place picked here
    // supplies one.
    EXPECT_TRUE(enabled(editor, u"assignTagInVivo:"_s));
    // The map moves there.
    const MapRect target = map->targetMapRect();
    // Reads the rectangle the map is heading for, so the check need not wait for an animation to
    // end.
    const Coordinate centre
        = Platform::Map::coordinateForMapPoint({ target.midX(), target.midY() });
    EXPECT_NEAR(centre.longitude, places.first().coordinate.longitude, 0.5);
    editor->newGeoQuotationFromSelection();
    ASSERT_EQ(layer->quotations().size(), 1);
    EXPECT_EQ(layer->quotations().first()->name(), u"Kenya"_s);

    // The search field's suggestions: "Ken" offers Kenya, then the offline note.
    VKTMapSuggestionController *suggestions = editor->suggestionController();
    map->searchField()->setFocus();
    map->searchField()->setText(u"Ken"_s);
    suggestions->startSearch();
    ASSERT_TRUE(suggestions->suggestionsController());
    const QList<VKTSuggestion> rows = suggestions->suggestionsController()->suggestions();
    // One row for the single match and one for the note.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(std::get<std::shared_ptr<VKTSuggestionItem>>(rows.at(0))->title, u"Kenya"_s);
    const auto note = std::get<std::shared_ptr<VKTSuggestionGroup>>(rows.at(1));
    EXPECT_EQ(note->title, VKTMapSuggestionController::offlineNote());
    // The note is wider than the list: it is shown whole, in lines that each fit the row as a
    // group row draws it (bold, two points smaller, 6 in from either side).
    ASSERT_TRUE(note->attributedTitle);
    const QStringList lines = note->attributedTitle->string().split(u'\n');
    EXPECT_GT(lines.size(), 1);
    // Joining the lines with spaces gives back the whole note, so lines break only at spaces and
    // no word is lost.
    EXPECT_EQ(lines.join(u' '), VKTMapSuggestionController::offlineNote());
    const QWidget *list = suggestions->suggestionsController()->window();
    ASSERT_TRUE(list);
    // Builds the font that a group row is drawn in, so the measured widths are those of the drawn
    // text.
    QFont font = list->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() - 2);
    for (const QString &line : lines)
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), list->width() - 12)
            << line.toStdString();
    // All lines together must also fit the height of the note's row, less 2.
    EXPECT_LE(double(lines.size()) * QFontMetricsF(font).height(),
              suggestions->suggestionsController()->heightOfRow(1) - 2);
    // Return with the list closed resolves the whole text; a text that finds nothing hands
    // nothing.
    suggestions->suggestionsController()->cancelSuggestions();
    map->searchField()->setText(u"Nowhereland"_s);
    const QString before = editor->optionalQuotationName();
    // The key is handled although no place was found. The name from the earlier pick must then
    // stay.
    EXPECT_TRUE(suggestions->doCommand(Qt::Key_Return));
    EXPECT_EQ(editor->optionalQuotationName(), before);
    // Text in the form of two numbers is taken as latitude and longitude, so the marker stands
    // exactly there.
    map->searchField()->setText(u"-1.2921, 36.8219"_s);
    EXPECT_TRUE(suggestions->doCommand(Qt::Key_Return));
    ASSERT_TRUE(map->insertMarker());
    EXPECT_NEAR(map->insertMarker()->coordinate.latitude, -1.2921, 1e-9);
    // Backspace in an empty field forgets the typed text; in a full one it deletes as usual.
    EXPECT_FALSE(suggestions->doCommand(Qt::Key_Backspace));
    map->searchField()->clear();
    // Returning true means the controller has dealt with the key; the false above leaves deleting
    // to the field itself.
    EXPECT_TRUE(suggestions->doCommand(Qt::Key_Backspace));
    EXPECT_TRUE(suggestions->originalSearch().isEmpty());
}

TEST_F(GeoEditorInProject, OnePinOpensCentredAtItsDistanceAndTheMarginFollowsTheMap)
{
    VKTQuotation *quotation = addQuotation(-1.29, 36.82, 200'000);
    ASSERT_TRUE(quotation);
    show();
    VKTMKMapView *map = editor->mapView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !map->isAnimating(); }));
    // The stored 200 km become the visible height again, within one per cent.
    EXPECT_NEAR(map->distance(), 200'000, 2'000);
    ASSERT_EQ(map->annotations().size(), 1);

    // Margin ranges: the world as location range; zooming in by two doubles the scroll range.
    VKTMarginView *margin = editor->marginView();
    const double h = map->height();
    // The world's height divided by the visible height. Times the view's height this is the length
    // of the whole world in pixels at this zoom: with an eighth of the world shown in 400 pixels,
    // the margin scrolls over 3200.
    const double r = Platform::Map::WorldSize / map->visibleMapRect().size.height;
    EXPECT_NEAR(margin->scrollRange().maximum, r * h, 1e-3);
    EXPECT_DOUBLE_EQ(margin->locationRange().maximum, Platform::Map::WorldSize);
    // The location range is in map points. A bar keeps its length on screen, so its length in map
    // points must halve when the map zooms in by two.
    const VKTLocationRange before = editor->marginViewLocationRangeForQuotation(margin, quotation);
    // A turn of −15 degrees with Shift halves the visible size, about the middle of the view.
    sendWheel(map, { map->width() / 2.0, h / 2 }, { -120, 0 }, {}, Qt::ShiftModifier);
    EXPECT_NEAR(margin->scrollRange().maximum, 2 * r * h, 1e-3);
    const VKTLocationRange after = editor->marginViewLocationRangeForQuotation(margin, quotation);
    EXPECT_NEAR(after.maximum - after.minimum, (before.maximum - before.minimum) / 2, 1e-6);

    // Scrolling the margin moves the map up or down only.
    const MapRect shown = map->visibleMapRect();
    // The scroll location is in pixels, the map in map points. 100 pixels are 100 times the
    // visible height divided by the view's height.
    editor->marginViewDidChangeScrollLocation(margin, margin->scrollLocation() + 100);
    EXPECT_DOUBLE_EQ(map->visibleMapRect().minX(), shown.minX());
    EXPECT_DOUBLE_EQ(map->visibleMapRect().size.width, shown.size.width);
    EXPECT_NEAR(map->visibleMapRect().minY(), shown.minY() + 100 * shown.size.height / h, 1e-3);

    // A quotation whose locator is missing stands at (0, 0).
    EXPECT_EQ(editor->boundsForLocator(nullptr), Platform::Rect());

    // Printing: the same region, bars 300 map points longer.
    editor->loadPrintingView();
    auto *printing = dynamic_cast<VKTMKMapPrintingView *>(editor->printingView());
    ASSERT_TRUE(printing);
    EXPECT_EQ(printing->pageView(), static_cast<QWidget *>(editor->printPageView()));
    EXPECT_EQ(editor->pageViewBounds().size, Platform::Size(map->width(), map->height()));
    const VKTLocationRange printed
        = editor->marginViewLocationRangeForQuotation(editor->marginViewForPrint(), quotation);
    // The bar on screen at the same zoom is the measure for the printed one, so it is read again
    // after the scrolling and zooming above.
    const VKTLocationRange screen = editor->marginViewLocationRangeForQuotation(margin, quotation);
    EXPECT_NEAR((printed.maximum - printed.minimum) - (screen.maximum - screen.minimum), 300, 1e-6);
    // The print uses the ratio of the world's height to the height now shown, so it reproduces the
    // current zoom and not the one at opening.
    EXPECT_NEAR(printing->mapScale(), Platform::Map::WorldSize / map->visibleMapRect().size.height,
                1e-6);
}

// A stored position that is no number gets neither a pin nor a bar in the margin (the bar stood
// at the equator).
TEST_F(GeoEditorInProject, APositionThatIsNoNumberHasNoBarInTheMargin)
{
    VKTQuotation *placed = addQuotation(-1.29, 36.82, 200'000);
    // The latitude is not a number while the longitude is an ordinary one, so a single bad value
    // must be enough to leave the quotation out.
    VKTQuotation *unplaced = addQuotation(std::nan(""), 36.82, 200'000);
    ASSERT_TRUE(placed && unplaced);
    show();
    EXPECT_EQ(editor->mapView()->annotations().size(), 1);
    EXPECT_EQ(editor->marginView()->quotations(), QList<VKTQuotation *> { placed });
    // The stored value stays as it is.
    const QList<const VKTGeoLocator *> stored = storedLocators();
    // Not a number compares unequal even to itself, so the value is looked for with isnan.
    // Counting keeps the check independent of the quotations' order.
    EXPECT_EQ(std::count_if(stored.cbegin(), stored.cend(),
                            [](const VKTGeoLocator *geo) { return std::isnan(geo->latitude()); }),
              1);
}

// Prints to a PDF file instead of showing the print panel.
class GeoPDFPanel : public Platform::PrintPanelPresenter
{
public:
    // Takes the place of the panel: it sets the printer up and accepts at once. The answer is
    // given inside the call, so no user and no event loop is needed before printing goes on.
    void beginSheet(Platform::PrintOperation &, QPrinter &printer, Platform::Window *,
                    std::function<void(bool)> done) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        done(true);
    }
    QString path;
};

TEST_F(GeoEditorInProject, PrintingDrawsTheMapWithItsPinsBesideTheMargin)
{
    // The whole print: the map shown, its pin and the margin on a sheet of a PDF file.
    addQuotation(-1.29, 36.82, 2'000'000);
    show();
    VKTMKMapView *map = editor->mapView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !map->isAnimating(); }));
    QTemporaryDir folder;
    const auto panel = std::make_shared<GeoPDFPanel>();
    panel->path = folder.filePath(u"map.pdf"_s);
    // The presenter is shared by all print operations. It is taken back right after printing and
    // before the assertions, so a failure cannot leave it in place for later tests.
    Platform::PrintOperation::setPrintPanelPresenter(panel);
    editor->printDocument(nullptr);
    Platform::PrintOperation::setPrintPanelPresenter(nullptr);
    const auto pdf = Platform::PDFDocument::documentWithContentsOfFile(panel->path);
    ASSERT_TRUE(pdf);
    ASSERT_GE(pdf->pageCount(), 1);
    // A fixed size in pixels, so that the counts below have a fixed scale: 612 × 792 is 484,704
    // pixels.
    const QImage sheet = pdf->pageAtIndex(0)->renderedImage(QSize(612, 792));
    int water = 0, land = 0, pin = 0;
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            const QColor colour = sheet.pixelColor(x, y);
            // Two colours count as the same when their three channels differ by less than 12 in
            // sum, which leaves room for the rendering of the page.
            const auto near = [&](const QColor &other) {
                return std::abs(colour.red() - other.red())
                    + std::abs(colour.green() - other.green())
                    + std::abs(colour.blue() - other.blue())
                    < 12;
            };
            water += near(Platform::MapRenderer::WaterColor);
            land += near(Platform::MapRenderer::LandColor);
            // The pin is recognised by any strong red and not by one exact colour.
            pin += colour.red() > 150 && colour.green() < 90 && colour.blue() < 90;
        }
    }
    // The bounds are far below what a map covers, about 0.2 per cent of the sheet. They tell a
    // drawn map from a blank page without fixing the layout.
    EXPECT_GT(water, 1000);
    EXPECT_GT(land, 1000);
    EXPECT_GT(pin, 5);
    // The printing view exists only for the print and is gone when it has ended.
    EXPECT_FALSE(editor->printingView());
}

TEST_F(GeoEditorInProject, DraggingAPinStoresTheNewPositionAndTheVisibleHeight)
{
    // On the equator, so that a drag downwards must give a negative latitude.
    VKTQuotation *quotation = addQuotation(0, 20, 3'000'000);
    ASSERT_TRUE(quotation);
    show();
    VKTMKMapView *map = editor->mapView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !map->isAnimating(); }));
    // Zoomed in first: the stored distance becomes the new visible height.
    sendWheel(map, map->convertCoordinateToPoint({ 0, 20 }), { -120, 0 }, {}, Qt::ShiftModifier);
    // No longer the stored 3,000 km: the wheel has halved the visible height, and moving the pin
    // must store this new value.
    const double distance = map->distance();
    ASSERT_EQ(map->annotations().size(), 1);
    VKTMKPinAnnotationView *pin = map->viewForAnnotation(map->annotations().first());
    ASSERT_TRUE(pin);
    const QPointF tip = VKTMKPinAnnotationView::tipOffset();
    // The press is at the tip, the part of the pin that marks the position. The moves that follow
    // are given from the same point of the pin.
    sendMouse(pin, QEvent::MouseButtonPress, tip);
    sendMouse(pin, QEvent::MouseMove, tip + QPointF(20, 0));
    sendMouse(pin, QEvent::MouseMove, tip + QPointF(40, 30));
    // Taken while the pin is still held at its final place. The release stores the position and
    // may replace the pins, after which this view must not be used.
    const Coordinate target = map->convertPointToCoordinate(pin->geometry().topLeft() + tip);
    sendMouse(pin, QEvent::MouseButtonRelease, tip + QPointF(40, 30));
    const QList<const VKTGeoLocator *> stored = storedLocators();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_NEAR(stored.first()->latitude(), target.latitude, 1e-6);
    EXPECT_NEAR(stored.first()->longitude(), target.longitude, 1e-6);
    EXPECT_NEAR(stored.first()->distance(), distance, 1e-3);
    // The pin was moved 30 pixels down from the equator, which is south.
    EXPECT_LT(stored.first()->latitude(), 0);

    // A drag cancelled with Escape leaves the quotation where it was.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return map->annotations().size() == 1; }));
    // The stored move may have given the quotation a new pin, so its view is looked up again.
    pin = map->viewForAnnotation(map->annotations().first());
    const double latitude = stored.first()->latitude();
    sendMouse(pin, QEvent::MouseButtonPress, tip);
    sendMouse(pin, QEvent::MouseMove, tip + QPointF(50, 50));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape arrives while the button is still down. The release that follows belongs to a drag
    // already given up and must not store a position.
    QCoreApplication::sendEvent(pin, &escape);
    sendMouse(pin, QEvent::MouseButtonRelease, tip + QPointF(50, 50));
    ASSERT_EQ(storedLocators().size(), 1);
    EXPECT_NEAR(storedLocators().first()->latitude(), latitude, 1e-9);
}

// One quotation is moved, one stays and one stays selected. The test compares view pointers before
// and after, since a pin rebuilt in the same place would look the same.
TEST_F(GeoEditorInProject, AQuotationMovedInTheStoreMovesOnlyItsPin)
{
    VKTQuotation *moved = addQuotation(0, 20, 3'000'000);
    VKTQuotation *staying = addQuotation(5, 25, 3'000'000);
    VKTQuotation *selected = addQuotation(-5, 15, 3'000'000);
    show();
    VKTMKMapView *map = editor->mapView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !map->isAnimating(); }));
    editor->setSelectedQuotations({ selected });
    // The selection reaches the pins later, so the test waits for the colour before it takes the
    // views to compare.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        auto *view = map->viewForAnnotation(editor->annotationForQuotation(selected));
        return view && view->pinTintColor() == VKTMKQuotationPinAnnotationView::selectedColor();
    }));
    const VKTMKAnnotationPtr stayingPin = editor->annotationForQuotation(staying);
    VKTMKPinAnnotationView *stayingView = map->viewForAnnotation(stayingPin);
    VKTMKPinAnnotationView *selectedView
        = map->viewForAnnotation(editor->annotationForQuotation(selected));

    const VKTGeoLocator locator(-2, 18, 0, 1, 0, 3'000'000, 0);
    // Changes the model directly, with no action of the editor, as a change from elsewhere in the
    // program would.
    moved->setLocatorObject(&locator);
    // Makes the context announce the change now; the editor then updates while events are
    // processed.
    controller->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        // Looked up anew on each try, because the moved quotation may get another annotation.
        const VKTMKAnnotationPtr pin = editor->annotationForQuotation(moved);
        return pin && pin->coordinate.latitude == -2 && map->viewForAnnotation(pin);
    }));
    const VKTMKAnnotationPtr movedPin = editor->annotationForQuotation(moved);
    const QPointF tip = map->viewForAnnotation(movedPin)->geometry().topLeft()
        + VKTMKPinAnnotationView::tipOffset();
    // Views stand on whole pixels while the converted point does not, so the tip may be off by a
    // rounding error in each direction.
    EXPECT_LE((tip - map->convertCoordinateToPoint({ -2, 18 })).manhattanLength(), 1.5);
    // The others keep their pins and views, the selected one its colour; the moved one stands
    // in its place in the stack.
    EXPECT_EQ(editor->annotationForQuotation(staying), stayingPin);
    EXPECT_EQ(map->viewForAnnotation(stayingPin), stayingView);
    EXPECT_EQ(map->viewForAnnotation(editor->annotationForQuotation(selected)), selectedView);
    EXPECT_EQ(selectedView->pinTintColor(), VKTMKQuotationPinAnnotationView::selectedColor());
    EXPECT_EQ(stayingView->pinTintColor(), VKTInterfaceColor::red());
    // The pins must be stacked in the order of the editor's quotations. A moved pin that was
    // simply added again would end up on top.
    QList<VKTMKAnnotationPtr> expected;
    for (VKTQuotation *quotation : editor->currentQuotations())
        expected.append(editor->annotationForQuotation(quotation));
    EXPECT_EQ(stackedAnnotations(*map), expected);
    EXPECT_EQ(expected.size(), 3);

    // Another selection recolours the kept pins.
    editor->setSelectedQuotations({ staying });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
        // The kept view has to take the new colour itself; the pointer check below confirms that
        // it was not replaced for this.
        return stayingView->pinTintColor() == VKTMKQuotationPinAnnotationView::selectedColor();
    }));
    EXPECT_EQ(map->viewForAnnotation(stayingPin), stayingView);
    EXPECT_EQ(selectedView->pinTintColor(), VKTInterfaceColor::red());
}

// Through a run of changes each placed quotation shows one pin at its stored place, dark red
// while selected and red otherwise, the marker a blue pin of its own above them, stacked in
// the quotations' order; a deleted quotation leaves no pin.
TEST_F(GeoEditorInProject, EachChangeLeavesOnePinPerQuotationInItsPlaceColourAndOrder)
{
    VKTQuotation *first = addQuotation(0, 20, 3'000'000);
    VKTQuotation *second = addQuotation(5, 25, 3'000'000);
    VKTQuotation *third = addQuotation(-5, 15, 3'000'000);
    show();
    VKTMKMapView *map = editor->mapView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !map->isAnimating(); }));

    // Whether the map shows what the store and the selection hold; the first difference in
    // \a why.
    const auto shown = [&](QString *why) {
        QList<VKTMKAnnotationPtr> expected;
        // Where each annotation should stand according to the store, by address, for the check of
        // the views at the end.
        QHash<VKTMKPointAnnotation *, Coordinate> places;
        for (VKTQuotation *quotation : editor->currentQuotations()) {
            // Held in a variable of its own because the pointer cast from it in the next line only
            // borrows the object.
            const VKTLocatorPtr locator = quotation->locatorObject();
            const auto *geo = dynamic_cast<const VKTGeoLocator *>(locator.get());
            const VKTMKAnnotationPtr pin = editor->annotationForQuotation(quotation);
            if (!geo || !pin || pin->coordinate.latitude != geo->latitude()
                || pin->coordinate.longitude != geo->longitude()) {
                *why = u"no pin at the stored place of quotation %1"_s.arg(
                    editor->currentQuotations().indexOf(quotation));
                return false;
            }
            auto *view
                = qobject_cast<VKTMKQuotationPinAnnotationView *>(map->viewForAnnotation(pin));
            const bool selected = editor->selectedQuotations().contains(quotation);
            if (!view || view->isHidden()
                || view->pinTintColor()
                    != (selected ? VKTMKQuotationPinAnnotationView::selectedColor()
                                 : VKTInterfaceColor::red())) {
                *why = u"the pin of quotation %1 is not shown in its colour"_s.arg(
                    editor->currentQuotations().indexOf(quotation));
                return false;
            }
            expected.append(pin);
            places.insert(pin.get(), { geo->latitude(), geo->longitude() });
        }
        // The marker is expected last in the list, which places it above all quotation pins.
        if (const VKTMKAnnotationPtr marker = map->insertMarker()) {
            VKTMKPinAnnotationView *view = map->viewForAnnotation(marker);
            // The marker must have a view of the general kind. A quotation pin in its place would
            // be wrong even if it were blue.
            if (!view || qobject_cast<VKTMKQuotationPinAnnotationView *>(view)
                || view->pinTintColor() != VKTInterfaceColor::blue()) {
                *why = u"the marker is not a blue pin"_s;
                return false;
            }
            expected.append(marker);
            places.insert(marker.get(), marker->coordinate);
        }
        // Compares the map's own list as well as the child widgets, so a leftover view or a wrong
        // stacking is found even when the list is right.
        if (map->annotations() != expected || stackedAnnotations(*map) != expected) {
            *why = u"other pins or another order"_s;
            return false;
        }
        for (const VKTMKAnnotationPtr &pin : std::as_const(expected)) {
            const QPointF tip = map->viewForAnnotation(pin)->geometry().topLeft()
                + VKTMKPinAnnotationView::tipOffset();
            if ((tip - map->convertCoordinateToPoint(places.value(pin.get()))).manhattanLength()
                > 1.5) {
                *why = u"a pin off its place"_s;
                return false;
            }
        }
        return true;
    };
    // Repeats the comparison while events are processed, since the editor updates its pins later.
    // Each try overwrites the reason, so a failure reports what was wrong at the last one.
    const auto settles = [&] {
        QString why;
        const bool settled = TavrelTest::processEventsUntil([&] { return shown(&why); });
        if (!settled)
            ADD_FAILURE() << why.toStdString();
        return settled;
    };
    ASSERT_TRUE(settles());

    // Each trace stays in force until the test ends. A failure in a later step therefore lists the
    // earlier steps too.
    SCOPED_TRACE("a marker");
    editor->insertMarker({ 10, 10 });
    ASSERT_TRUE(map->insertMarker());
    ASSERT_TRUE(settles());

    SCOPED_TRACE("a quotation made at the marker");
    editor->newGeoQuotationFromSelection();
    // Three from the setup and the one made at the marker.
    ASSERT_EQ(editor->currentQuotations().size(), 4);
    EXPECT_FALSE(map->insertMarker());
    ASSERT_TRUE(settles());

    // The pin a drag holds shows highlighted until the editor next shows its quotations.
    SCOPED_TRACE("a drag given up, then another selection");
    // Fetched for this step only, since the earlier changes may have replaced views.
    VKTMKPinAnnotationView *pin = map->viewForAnnotation(editor->annotationForQuotation(first));
    ASSERT_TRUE(pin);
    const QPointF tip = VKTMKPinAnnotationView::tipOffset();
    sendMouse(pin, QEvent::MouseButtonPress, tip);
    sendMouse(pin, QEvent::MouseMove, tip + QPointF(50, 50));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(pin, &escape);
    sendMouse(pin, QEvent::MouseButtonRelease, tip + QPointF(50, 50));
    editor->setSelectedQuotations({ second });
    ASSERT_TRUE(settles());

    SCOPED_TRACE("a selected quotation moved in the store");
    const VKTGeoLocator moved(-2, 18, 0, 1, 0, 3'000'000, 0);
    // The moved quotation is the selected one, so its pin has to stay dark red at the new place.
    second->setLocatorObject(&moved);
    controller->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(settles());

    SCOPED_TRACE("a quotation deleted");
    // Kept before the deletion, because afterwards the quotation can no longer be used to find its
    // annotation.
    const VKTMKAnnotationPtr gone = editor->annotationForQuotation(third);
    controller->managedObjectContext()->deleteObject(third);
    controller->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(settles());
    EXPECT_FALSE(map->viewForAnnotation(gone));
    EXPECT_EQ(editor->currentQuotations().size(), 3);
}

TEST_F(GeoEditorInProject, SelectingInTheMarginScrollsTheMapOnlyToPinsOffScreen)
{
    VKTQuotation *near = addQuotation(0, 20, 3'000'000);
    VKTQuotation *far = addQuotation(50, -100, 3'000'000);
    show();
    VKTMKMapView *map = editor->mapView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !map->isAnimating(); }));
    // Shows 3,000 km of height around the first pin without animation, so the second one, in
    // another part of the world, is certainly out of view.
    map->centerMap({ 0, 20 }, 3'000'000, false);
    const MapRect shown = map->visibleMapRect();
    editor->marginViewDidSelectQuotations(editor->marginView(), { near });
    // The pin is in view already, so selecting it must not even start a movement. The target
    // rectangle shows that at once.
    EXPECT_EQ(map->targetMapRect(), shown);
    EXPECT_EQ(editor->highlightedQuotation(), near);
    EXPECT_EQ(map->selectedAnnotations().value(0), editor->annotationForQuotation(near));
    editor->marginViewDidSelectQuotations(editor->marginView(), { far });
    // The target is read instead of the visible rectangle, which may still be on its way there.
    const MapRect moved = map->targetMapRect();
    const MapRect centred = moved;
    const Coordinate middle
        = Platform::Map::coordinateForMapPoint({ centred.midX(), centred.midY() });
    EXPECT_NEAR(middle.longitude, -100, 0.5);
    // Nothing selected: the pin is deselected and the highlight goes.
    editor->marginViewDidSelectQuotations(editor->marginView(), {});
    EXPECT_TRUE(map->selectedAnnotations().isEmpty());
    EXPECT_EQ(editor->highlightedQuotation(), nullptr);
}

TEST_F(GeoEditorInProject, MenusSnapshotsAndTheDocumentsImage)
{
    addQuotation(-1.29, 36.82, 500'000);
    show();
    // The menu is handed over to the caller, who has to delete it.
    std::unique_ptr<Platform::Menu> menu(editor->insertionMenu());
    QStringList titles;
    for (Platform::MenuItem *item : menu->items())
        titles.append(item->isSeparator() ? u"-"_s : item->title());
    EXPECT_EQ(titles,
              (QStringList { u"Create Quotation"_s, u"Add Coding"_s, u"Add Last Used Codes"_s,
                             u"Code In Vivo"_s, u"-"_s, u"Copy"_s, u"-"_s, u"Show Margin"_s }));
    // An annotation that belongs to no quotation of this editor has no menu.
    EXPECT_EQ(editor->menuForAnnotation(std::make_shared<VKTMKPointAnnotation>()), nullptr);

    // The snapshot document: an image document of the map shown, named after this one.
    const auto documents = [&] {
        return Platform::ObjectStoreConvenience::countOf(*controller->managedObjectContext(),
                                                         VKTDocument::entityName());
    };
    const qint64 before = documents();
    editor->createMapSnapshotDocument();
    // The new document appears only after events have been processed, so the count is polled. It
    // must rise by exactly one.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return documents() == before + 1; }));

    // The document content draws the geo document's map once the renderer is installed.
    VKTPagedEditorsUI::install();
    const QImage image = VKTDocumentView::imageContent(document);
    EXPECT_FALSE(image.isNull());
}

TEST_F(GeoEditorInProject, AClickOnAPinSelectsItAndTakesTheMarkerAway)
{
    VKTQuotation *quotation = addQuotation(0, 20, 3'000'000);
    show();
    VKTMKMapView *map = editor->mapView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !map->isAnimating(); }));
    editor->insertMarker({ 10, 10 });
    ASSERT_TRUE(map->insertMarker());
    const VKTMKAnnotationPtr marker = map->insertMarker();
    VKTMKPinAnnotationView *pin = map->viewForAnnotation(editor->annotationForQuotation(quotation));
    ASSERT_TRUE(pin);
    // The pin's head, whatever cursor shows (offscreen the pointer never hovers): the map's
    // click there asks for no marker, the pin's own click selects its quotation and removes the
    // marker.
    const QPointF head(7, 7);
    // The arrow shows that no hover has marked the pin, so refusing the marker below must rest on
    // the pin's position and not on the cursor.
    ASSERT_EQ(map->currentCursor().kind(), Platform::Cursor::Kind::Arrow);
    // Asks for a marker at a coordinate covered by the pin. A request on free map would have taken
    // the existing marker away, so finding it unchanged shows that this one was ignored.
    editor->insertMarker(map->convertPointToCoordinate(pin->geometry().topLeft() + head));
    EXPECT_EQ(map->insertMarker(), marker);
    // The click goes to the pin's own view, and the map must not start a delayed insertion because
    // of it.
    click(pin, head);
    EXPECT_FALSE(map->hasPendingInsertion());
    EXPECT_FALSE(map->insertMarker());
    EXPECT_EQ(editor->selectedQuotations(), QList<VKTQuotation *> { quotation });
    EXPECT_EQ(editor->highlightedQuotation(), quotation);
    // The margin has to follow a selection that was made on the map.
    EXPECT_EQ(editor->marginView()->selectedQuotations(), QList<VKTQuotation *> { quotation });

    // Collapsing the margin turns its toggle off.
    ASSERT_TRUE(editor->marginButton());
    editor->toggleMargin(nullptr);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return editor->isMarginCollapsed(); }));
    EXPECT_FALSE(editor->marginButton()->isChecked());
}

TEST_F(GeoEditorInProject, SatelliteDisablesBuildingsAndTheSettingStays)
{
    show();
    QCheckBox *buildings = editor->buildingsButton();
    ASSERT_TRUE(buildings);
    buildings->setChecked(true);
    EXPECT_TRUE(editor->mapView()->showsBuildings());
    // Both map types switch the buildings option off but leave its check mark, so the choice is
    // still known when the standard map returns.
    for (const int tag : { 1, 2 }) {
        editor->selectMapType(tag);
        EXPECT_FALSE(buildings->isEnabled());
        EXPECT_TRUE(buildings->isChecked());
    }
    // The loop ended with type 2, which is the hybrid map.
    EXPECT_EQ(editor->mapView()->mapType(), Platform::MapType::Hybrid);
    editor->selectMapType(0);
    EXPECT_TRUE(buildings->isEnabled());
    // Returning to the standard map applies the remembered choice again without another click.
    EXPECT_TRUE(editor->mapView()->showsBuildings());
    EXPECT_EQ(editor->mapView()->mapType(), Platform::MapType::Standard);
}

TEST_F(GeoEditorInProject, TheMakerIsRegisteredForGeoDocuments)
{
    VKTPagedEditorsUI::install();
    Platform::Error error;
    const VKTEditorAreas::DocumentEditorMaker *maker
        = VKTEditorAreas::documentEditorMaker(VKTRendererTypeGeo);
    ASSERT_TRUE(maker);
    // The maker hands over a new editor that is in no window, so the test has to delete it.
    std::unique_ptr<VKTArea> made((*maker)(document, windowed, &error));
    EXPECT_TRUE(dynamic_cast<VKTGeoDocumentEditorArea *>(made.get()));
}

// A geographic document with a code to drag onto its pins and its marker.
class GeoEditorDrops : public GeoEditorInProject
{
protected:
    void SetUp() override
    {
        // The callback adds the code to the project in the document's own context while the
        // fixture is opening it.
        openWithDocument(u"Places"_s, VKTRendererTypeGeo, [&](VKTDocument *places) {
            Platform::ManagedObjectContext *context = places->managedObjectContext();
            // What coding a quotation links with.
            VKTRelation::createDefaultRelationsForManagedObjectContext(context, nullptr);
            code = VKTTag::insertInManagedObjectContext(context);
            code->setName(u"Harbour"_s);
            code->setProject(places->project());
        });
        // A fatal assertion inside the call returns only from there. Without this check the setup
        // would go on with a project that did not open.
        if (HasFatalFailure())
            return;
        Platform::Error error;
        ASSERT_TRUE(controller->managedObjectContext()->save(&error))
            << error.debugDescription().toStdString();
    }
    // A quotation is coded when a link runs from the code to it. Links marked as deleted are
    // passed over, so that the answer is also right after an undo.
    bool isCoded(VKTQuotation *quotation) const
    {
        for (Platform::ManagedObject *object : Platform::ObjectStoreConvenience::findAll(
                 *controller->managedObjectContext(), VKTTagQuotationLink::entityName())) {
            auto *link = dynamic_cast<VKTTagQuotationLink *>(object);
            if (link && !link->isDeleted() && link->source() == code && link->target() == quotation)
                return true;
        }
        return false;
    }

    VKTTag *code = nullptr;
};

// A code dropped on a quotation's pin codes that quotation; dropped on the marker it makes one
// quotation at the marker, codes it and takes the marker away; beside both nothing happens. One
// undo takes back what a drop made.
TEST_F(GeoEditorDrops, ACodeDroppedOnAPinOrOnTheMarkerCodesThere)
{
    VKTQuotation *pinned = addQuotation(0, 20, 3'000'000);
    show();
    VKTMKMapView *map = editor->mapView();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !map->isAnimating(); }));
    // A pasteboard of its own keeps the test away from the ones that other programs share.
    Platform::Pasteboard *pasteboard = Platform::Pasteboard::pasteboardWithUniqueName();
    pasteboard->clearContents();
    VKTManagedObjectPasteboardSupport::putEntities({ code }, pasteboard);
    const Platform::Coordinate markerAt { 10, 10 };

    enum class Over { Pin, Marker, Map };
    struct Case
    {
        const char *name;
        Over over;
        // Whether the place accepts the code, both while the drag is over it and at the drop.
        bool takes;
    };
    const Case cases[] = {
        { "OnAQuotationPin", Over::Pin, true },
        { "OnTheMarker", Over::Marker, true },
        { "BesideBoth", Over::Map, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A click where a marker is takes it away: place one only where none is.
        if (!map->insertMarker())
            editor->insertMarker(markerAt);
        // The marker may have been used up by the case before, so each case makes sure of one and
        // looks up the views again.
        ASSERT_TRUE(map->insertMarker());
        // The pin of a quotation and the marker are both reached through this common type, so the
        // two drops differ only in what they land on.
        auto *pin = dynamic_cast<VKTMKInsertPinAnnotationView *>(
            map->viewForAnnotation(editor->annotationForQuotation(pinned)));
        auto *marker = dynamic_cast<VKTMKInsertPinAnnotationView *>(
            map->viewForAnnotation(map->insertMarker()));
        ASSERT_TRUE(pin && marker);
        // The state that the undo at the end of the case has to bring back.
        const QList<VKTQuotation *> before = layer->quotations();

        Platform::DraggingSession session(pasteboard, Platform::DragOperationEvery);
        session.begin(QPointF(map->mapToGlobal(QPoint(0, 0))));
        switch (c.over) {
        case Over::Pin:
            session.moveOver(pin, pin, VKTMKPinAnnotationView::tipOffset());
            break;
        case Over::Marker:
            session.moveOver(marker, marker, VKTMKPinAnnotationView::tipOffset());
            break;
        case Over::Map:
            // The empty map between them takes no drops.
            session.moveOver(nullptr, map, QPointF(map->width() - 20, 20));
            break;
        }
        // Checked before the release as well: the pointer must already show whether a drop would
        // be taken.
        EXPECT_EQ(session.currentOperation() != Platform::DragOperationNone, c.takes);
        session.release();
        EXPECT_EQ(session.endedOperation() != Platform::DragOperationNone, c.takes);

        switch (c.over) {
        case Over::Pin:
            // Coding an existing quotation must not make a new one, although a marker stands on
            // the map too.
            EXPECT_EQ(layer->quotations(), before);
            EXPECT_TRUE(isCoded(pinned));
            break;
        case Over::Marker: {
            ASSERT_EQ(layer->quotations().size(), before.size() + 1);
            VKTQuotation *made = nullptr;
            // The new quotation is the one that was not there before, wherever the layer has
            // placed it.
            for (VKTQuotation *quotation : layer->quotations())
                if (!before.contains(quotation))
                    made = quotation;
            ASSERT_TRUE(made);
            const VKTLocatorPtr locator = made->locatorObject();
            auto *geo = dynamic_cast<const VKTGeoLocator *>(locator.get());
            ASSERT_TRUE(geo);
            EXPECT_NEAR(geo->latitude(), markerAt.latitude, 1e-6);
            EXPECT_NEAR(geo->longitude(), markerAt.longitude, 1e-6);
            EXPECT_TRUE(isCoded(made));
            // The drop on the marker must leave the other pin's quotation alone.
            EXPECT_FALSE(isCoded(pinned));
            EXPECT_FALSE(map->insertMarker());
            EXPECT_FALSE(editor->hasTemporarySelection());
            break;
        }
        case Over::Map:
            EXPECT_EQ(layer->quotations(), before);
            EXPECT_FALSE(isCoded(pinned));
            EXPECT_TRUE(map->insertMarker());
            // Nothing was changed, so nothing may be undoable. This holds only because the setup
            // was not registered and the earlier cases have undone their drops.
            EXPECT_FALSE(controller->undoManager()->canUndo());
            // Goes on with the next case, since there is no drop to undo here.
            continue;
        }

        // The drop was one step: one undo leaves the document as it was.
        ASSERT_TRUE(controller->undoManager()->canUndo());
        controller->undoManager()->undo();
        EXPECT_EQ(layer->quotations(), before);
        EXPECT_FALSE(isCoded(pinned));
        // Nothing is left after a single undo, so making the quotation and coding it were one
        // step.
        EXPECT_FALSE(controller->undoManager()->canUndo());
        // Waits until the map shows the restored quotations, plus the marker if one is there, so
        // the next case does not pick up a view that is about to go. After the drop on the pin
        // that is 1 + 1 = 2.
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] {
            return map->annotations().size() == before.size() + (map->insertMarker() ? 1 : 0);
        }));
    }
}

} // namespace geoeditortest
