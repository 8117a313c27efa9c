/*
 * Shows a scrollable, zoomable world map with pins and turns mouse, wheel and gesture input into
 * changes of one rectangle in map points, m_visibleMapRect. Requests to move the map come together
 * in setVisibleMapRect(), which bounds the rectangle, applies it at once or by animation, and
 * tells the delegate before and after. Each applied rectangle repositions the pins, which are
 * child widgets, and repaints the map through a cached image. A single click is held back by a
 * timer, so that a double click, a drag or a click on a pin can cancel the marker it would place.
 */
#include "PagedEditorsUI/VKTMKMapView.h"

#include "Common/VKTInterfaceColor.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "PagedEditors/VKTMapRules.h"
#include "PagedEditorsUI/VKTMKPinAnnotationView.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Map/MapData.h"
#include "Platform/Map/MapRenderer.h"
#include "Positions/VKTGeoLocator.h"

#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSet>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace Qt::StringLiterals;

namespace {

constexpr int MapAnimationMilliseconds = 250;
constexpr double CtrlWheelStep = 0.1; // magnification a wheel notch

// Gives the rectangle at t between a (t = 0) and b (t = 1). Both sizes must be above 0 because
// they are divided and raised to a power. From a width of 400 to one of 100, t = 0.5 gives 400 *
// 0.25^0.5 = 200, where a straight line would give 250.
Platform::MapRect interpolated(const Platform::MapRect &a, const Platform::MapRect &b, double t)
{
    // Sizes change geometrically so that zooming looks even.
    const double width = a.size.width * std::pow(b.size.width / a.size.width, t);
    const double height = a.size.height * std::pow(b.size.height / a.size.height, t);
    // The centre moves in a straight line while the size does not, so the origin has to be worked
    // out from the two at the end.
    const double cx = a.midX() + (b.midX() - a.midX()) * t;
    const double cy = a.midY() + (b.midY() - a.midY()) * t;
    return Platform::MapRect(cx - width / 2, cy - height / 2, width, height);
}

// What a map's first frame would otherwise make on the main thread, made once per map type
// and pixel ratio on the global queue as soon as a map view is: the map's data (read from the
// resources and simplified per level) and the images of the names and corner texts. A frame
// asked for before it ends waits for the data as it would have read it itself, and makes any
// text it does not find. The application waits for a running preparation before its fonts go.
class MapPreparation
{
public:
    // Queues the preparation for one pair of type and ratio and returns at once. A pair that was
    // queued before is skipped, as is any pair once the application is ending.
    static void start(Platform::MapType type, double ratio)
    {
        MapPreparation &self = shared();
        {
            const std::lock_guard guard(self.m_lock);
            // The stop flag is tested first, so nothing is recorded after it is set; insert() both
            // tests and records the pair in one step under the lock.
            if (self.m_stop || !self.m_started.insert({ int(type), ratio }).second)
                return;
            if (!self.m_cleanupAdded) {
                self.m_cleanupAdded = true;
                // The routine runs when the application object is destroyed. Adding it once is
                // enough, since finish() waits for every run that was counted.
                qAddPostRoutine(&MapPreparation::finish);
            }
            // Counted here and not in the queued block, so that finish() also waits for a block
            // that has not begun yet.
            ++self.m_running;
        }
        Platform::DispatchQueue::global().async([type, ratio] {
            MapPreparation &self = shared();
            // A block that starts after the stop flag is set skips the work but must still reach
            // the count below, or finish() would wait forever.
            if (!self.m_stop) {
                const std::shared_ptr<const Platform::MapData> data = Platform::MapData::shared();
                Platform::MapRenderer::prepareText(*data, type, ratio, &self.m_stop);
            }
            // The count goes down under the lock that finish() tests it with; otherwise the
            // notification could fall between that test and the wait, and be missed.
            const std::lock_guard guard(self.m_lock);
            --self.m_running;
            self.m_idle.notify_all();
        });
    }

private:
    // The instance is made at the first call, and the language makes that safe from several
    // threads at once.
    static MapPreparation &shared()
    {
        static MapPreparation preparation;
        return preparation;
    }
    static void finish()
    {
        MapPreparation &self = shared();
        // Set before taking the lock, so that a running block can see it while this thread waits
        // for the count to reach 0.
        self.m_stop = true;
        std::unique_lock guard(self.m_lock);
        self.m_idle.wait(guard, [&self] { return self.m_running == 0; });
    }

    // Guards m_started, m_running and m_cleanupAdded. m_stop is atomic instead because the queued
    // block reads it without the lock.
    std::mutex m_lock;
    std::condition_variable m_idle;
    // Pairs are not taken out again, so each pair of map type and pixel ratio is prepared at most
    // once in the life of the process.
    std::set<std::pair<int, double>> m_started;
    std::atomic<bool> m_stop = false;
    int m_running = 0;
    bool m_cleanupAdded = false;
};

} // namespace

VKTMKMapViewDelegate::~VKTMKMapViewDelegate() = default;

VKTMKMapView::VKTMKMapView(const Platform::Rect &frame, QWidget *parent)
    : Platform::View(frame, parent)
{
    setObjectName(u"mapView"_s);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button down too: mouseMoveEvent() uses them to put the arrow
    // cursor back.
    setMouseTracking(true);
    // Qt no longer clears the background before painting, so paintEvent() has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A view made without a frame has size 0; the floor of 1 keeps the aspect ratio defined until
    // the first real resize.
    const QSizeF size(std::max(1.0, frame.size.width), std::max(1.0, frame.size.height));
    m_visibleMapRect = Platform::Map::mapRectFittingAspect(worldRect(), size);
    m_targetMapRect = m_visibleMapRect;
    // One timer serves all clicks. mouseReleaseEvent() connects it anew for each click, and
    // stopDoubleclickTimer() takes that connection off again.
    m_doubleClickTimer = new QTimer(this);
    m_doubleClickTimer->setSingleShot(true);
    MapPreparation::start(m_mapType, qApp ? qApp->devicePixelRatio() : 1.0);
}

VKTMKMapView::~VKTMKMapView()
{
    // Cleared first, so that nothing set off by the teardown calls back into the delegate.
    m_delegate = nullptr;
    if (m_animation)
        m_animation->stop();
}

// --- Settings ---

void VKTMKMapView::setMapType(Platform::MapType type)
{
    if (m_mapType == type)
        return;
    m_mapType = type;
    // No need to drop the cached image: paintEvent() compares the type it was drawn for with the
    // current one.
    update();
}

void VKTMKMapView::setShowsScale(bool shows)
{
    m_showsScale = shows;
    update();
}

void VKTMKMapView::setShowsZoomControls(bool shows)
{
    m_showsZoomControls = shows;
    if (shows && !m_zoomInButton) {
        // The factor scales the visible rectangle and not the picture, so 0.5 shows half the width
        // and height and zooms in, while 2.0 zooms out.
        const auto button = [this](const QString &name, const QString &text, double factor) {
            auto *made = new QToolButton(this);
            made->setObjectName(name);
            made->setText(text);
            made->setFixedSize(22, 22);
            // Without this a click on a button could take the keyboard focus away from the map or
            // the search field.
            made->setFocusPolicy(Qt::NoFocus);
            connect(made, &QToolButton::clicked, this, [this, factor] {
                zoomBy(factor, QPointF(width() / 2.0, height() / 2.0));
                if (m_delegate)
                    m_delegate->magnified();
            });
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            made->show();
            return made;
        };
        m_zoomInButton = button(u"zoomInButton"_s, u"+"_s, 0.5);
        m_zoomOutButton = button(u"zoomOutButton"_s, u"−"_s, 2.0);
    } else if (!shows) {
        // Deleting a null pointer does nothing, so hiding controls that were not made needs no
        // test.
        delete m_zoomInButton.data();
        delete m_zoomOutButton.data();
    }
    layoutSubviewsOfMap();
}

// Asking for the field while one is there replaces it with a new, empty one, so typed text and
// signal connections of the old field are lost.
void VKTMKMapView::setShowSearchField(bool show)
{
    m_showSearchField = show;
    if (show) {
        delete m_searchField.data();
        auto *field = new VKTNonAnimatedSearchField(this);
        field->setObjectName(u"mapSearchField"_s);
        QFont font = field->font();
        // Scales the default font by 11/13, so a 13 point font becomes 11 points and other
        // defaults shrink in the same proportion.
        font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
        field->setFont(font);
        field->setToolTip(tr("Enter address or location to search"));
        field->setPlaceholderText(tr("Enter address or location to search"));
        field->setFixedSize(240, 19);
        field->show();
        m_searchField = field;
        layoutSubviewsOfMap();
    } else if (m_searchField) {
        delete m_searchField.data();
        m_searchField = nullptr;
    }
}

void VKTMKMapView::layoutSubviewsOfMap()
{
    // "V:|-6-[searchField(==19)]", "H:[searchField(==240)]-11-|"
    if (m_searchField)
        m_searchField->setGeometry(width() - 11 - 240, 6, 240, 19);
    // The plus button stands right above the minus button: in a view 400 high their tops are at
    // 332 and 354, which leaves 24 below the pair.
    if (m_zoomInButton && m_zoomOutButton) {
        m_zoomInButton->move(width() - 22 - 8, height() - 2 * 22 - 24);
        m_zoomOutButton->move(width() - 22 - 8, height() - 22 - 24);
    }
}

// --- Geometry ---

Platform::MapRect VKTMKMapView::worldRect()
{
    return Platform::Map::worldRect();
}

// Turns any requested rectangle into one the map can show. The order of the steps matters: first
// the height is brought into its range with the width scaled alike, then the origin is moved,
// since its limits depend on the final height.
Platform::MapRect VKTMKMapView::boundedRect(const Platform::MapRect &rect) const
{
    Platform::MapRect bounded = rect;
    // Written as "not above 0" so that NaN is caught as well. A rectangle that makes no sense
    // leaves the map where it is.
    if (!(bounded.size.width > 0) || !(bounded.size.height > 0)
        || !std::isfinite(bounded.size.width) || !std::isfinite(bounded.size.height)
        || !std::isfinite(bounded.origin.x) || !std::isfinite(bounded.origin.y))
        return m_visibleMapRect;
    // Never less than 500 m high (and at least half a map point a view point), never more
    // than the world high.
    const double latitude
        = Platform::Map::coordinateForMapPoint(
              { bounded.midX(), std::clamp(bounded.midY(), 0.0, Platform::Map::WorldSize) })
              .latitude;
    // The larger of two floors, both in map points. The metres must be converted at the latitude
    // of the centre because a map point covers fewer metres towards the poles.
    const double minimumHeight = std::max(
        std::max(1.0, double(height())) * 0.5,
        VKTMapRules::MinimumVisibleDistance / Platform::Map::metersPerMapPointAtLatitude(latitude));
    if (bounded.size.height < minimumHeight) {
        // Width and height grow by the same factor about the centre, so the aspect ratio of the
        // view is kept.
        const double scale = minimumHeight / bounded.size.height;
        bounded = Platform::MapRect(bounded.midX() - bounded.size.width * scale / 2,
                                    bounded.midY() - minimumHeight / 2, bounded.size.width * scale,
                                    minimumHeight);
    }
    // A request two worlds high and three wide comes out one world high and one and a half wide.
    // The width has no limit of its own.
    if (bounded.size.height > Platform::Map::WorldSize) {
        const double scale = Platform::Map::WorldSize / bounded.size.height;
        bounded.size.width *= scale;
        bounded.size.height = Platform::Map::WorldSize;
        bounded.origin.x = rect.midX() - bounded.size.width / 2;
    }
    // The upper limit is 0 or more because the height was cut to the world's above; std::clamp
    // needs its limits in that order. A map of full height therefore always has its top at 0.
    bounded.origin.y
        = std::clamp(bounded.origin.y, 0.0, Platform::Map::WorldSize - bounded.size.height);
    // East and west the world repeats: the origin stays within one world of it.
    bounded.origin.x = std::fmod(bounded.origin.x, Platform::Map::WorldSize);
    // fmod keeps the sign, so the origin lies between minus one and plus one world here. An origin
    // of -1.7 worlds becomes -0.7 and then 0.3, the same place on the map.
    if (bounded.origin.x < -Platform::Map::WorldSize / 2)
        bounded.origin.x += Platform::Map::WorldSize;
    return bounded;
}

// Takes the rectangle as it is, without bounding it, so callers pass one from boundedRect() or a
// step between two such rectangles. The pins have to follow in the same call, or they would lag
// behind the map.
void VKTMKMapView::applyVisibleMapRect(const Platform::MapRect &rect)
{
    m_visibleMapRect = rect;
    layoutPins();
    update();
}

// The common way to move the map. The delegate hears regionWillChange() first, and
// regionDidChange() once the target is reached, which is before this returns when nothing is
// animated.
void VKTMKMapView::setVisibleMapRect(const Platform::MapRect &rect, bool animated)
{
    const Platform::MapRect target = boundedRect(rect);
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        // Cleared before the delegate is told, so isAnimating() no longer speaks of the stopped
        // animation. The finished handler compares against this member too and ignores an
        // animation that was replaced.
        m_animation = nullptr;
    }
    if (m_delegate)
        m_delegate->regionWillChange(this, animated);
    m_targetMapRect = target;
    // A hidden view, or one that already shows the target, has nothing to animate, and its end is
    // reported at once.
    if (!animated || !isVisible() || target == m_visibleMapRect) {
        applyVisibleMapRect(target);
        regionChanged(false);
        return;
    }
    // Copied by value into the handler: each step is computed from this fixed start, not from the
    // rectangle of the step before.
    const Platform::MapRect start = m_visibleMapRect;
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(MapAnimationMilliseconds);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, start, target](const QVariant &value) {
                applyVisibleMapRect(interpolated(start, target, value.toDouble()));
            });
    connect(animation, &QVariantAnimation::finished, this, [this, animation, target] {
        if (m_animation != animation)
            return;
        // Cleared before the end is reported, so that a delegate which asks isAnimating() gets
        // false and may start a new move from its callback.
        m_animation = nullptr;
        animation->deleteLater();
        // Sets the exact target, as the last interpolated step may differ from it by rounding.
        applyVisibleMapRect(target);
        regionChanged(true);
    });
    m_animation = animation;
    animation->start();
}

bool VKTMKMapView::isAnimating() const
{
    return m_animation != nullptr;
}

// Where the map will stand once a running animation ends; without one it equals the visible
// rectangle.
Platform::MapRect VKTMKMapView::targetMapRect() const
{
    return m_targetMapRect;
}

void VKTMKMapView::regionChanged(bool animated)
{
    if (m_delegate)
        m_delegate->regionDidChange(this, animated);
}

Platform::CoordinateRegion VKTMKMapView::region() const
{
    return Platform::Map::regionForMapRect(m_visibleMapRect);
}

// The region is fitted to the aspect ratio of the view, so the map may show more than was asked
// for in one direction.
void VKTMKMapView::setRegion(const Platform::CoordinateRegion &region, bool animated)
{
    const QSizeF size(std::max(1, width()), std::max(1, height()));
    setVisibleMapRect(
        Platform::Map::mapRectFittingAspect(Platform::Map::mapRectForRegion(region), size),
        animated);
}

// The latitude of the top edge, because map points grow downwards from the origin.
double VKTMKMapView::scrollPositionAsLatitude() const
{
    return Platform::Map::coordinateForMapPoint(m_visibleMapRect.origin).latitude;
}

// The height of the visible region in metres, measured along its right edge. drawScale() divides
// it by the view's height.
double VKTMKMapView::distance() const
{
    return Platform::Map::metersBetweenMapPoints(
        { m_visibleMapRect.maxX(), m_visibleMapRect.minY() },
        { m_visibleMapRect.maxX(), m_visibleMapRect.maxY() });
}

void VKTMKMapView::centerMap(const Platform::Coordinate &center, double distance, bool animated)
{
    const Platform::Coordinate shown = Platform::Map::clampedForDisplay(center);
    // NaN, infinity, zero and negative distances all fall back to the default.
    const double metres
        = std::isfinite(distance) && distance > 0 ? distance : VKTMapRules::DefaultDistance;
    setRegion(Platform::Map::regionWithDistance(shown, metres, metres), animated);
}

// Centres the pin at the current scale. Near the top or bottom of the world boundedRect() shifts
// the map back, and the pin then stands off the centre.
void VKTMKMapView::scrollToAnnotation(const VKTMKAnnotationPtr &annotation, bool animated)
{
    if (!annotation)
        return;
    const Platform::MapPoint point = Platform::Map::mapPointForCoordinate(
        Platform::Map::clampedForDisplay(annotation->coordinate));
    const Platform::MapSize size = m_visibleMapRect.size;
    setVisibleMapRect(Platform::MapRect(point.x - size.width * 0.5, point.y - size.height * 0.5,
                                        size.width, size.height),
                      animated);
}

// An empty list leaves the map as it is. The entries are used without a test, so none may be null.
void VKTMKMapView::showAnnotations(const QList<VKTMKAnnotationPtr> &annotations, bool animated)
{
    if (annotations.isEmpty())
        return;
    QList<VKTMapRules::Position> positions;
    for (const VKTMKAnnotationPtr &annotation : annotations)
        positions.append({ annotation->coordinate.latitude, annotation->coordinate.longitude, 0 });
    const QSizeF size(std::max(1, width()), std::max(1, height()));
    setVisibleMapRect(
        Platform::Map::mapRectFittingAspect(VKTMapRules::mapRectForPositions(positions), size),
        animated);
}

Platform::Coordinate VKTMKMapView::convertPointToCoordinate(const QPointF &point) const
{
    // The point is taken as a fraction of the view: x = 100 in a view 400 wide lies a quarter of
    // the way into the visible rectangle. The longitude is then folded into -180 to 180, so 190
    // becomes -170.
    const double w = std::max(1, width()), h = std::max(1, height());
    Platform::Coordinate coordinate = Platform::Map::coordinateForMapPoint(
        { m_visibleMapRect.minX() + point.x() / w * m_visibleMapRect.size.width,
          m_visibleMapRect.minY() + point.y() / h * m_visibleMapRect.size.height });
    // The world repeats east and west: a point on a copy of it has the longitude of the world.
    coordinate.longitude = std::remainder(coordinate.longitude, 360.0);
    return coordinate;
}

QPointF VKTMKMapView::convertCoordinateToPoint(const Platform::Coordinate &coordinate) const
{
    Platform::MapRenderRequest request;
    request.mapRect = m_visibleMapRect;
    // The size is given in the view's own points and not in device pixels, so the result can be
    // used directly as a widget position.
    request.pixelSize = QSize(std::max(1, width()), std::max(1, height()));
    return Platform::MapRenderer::pointForCoordinate(request, coordinate);
}

// --- Annotations ---

VKTMKAnnotationPtr VKTMKMapView::createAnnotationFrom(const VKTGeoLocator &locator)
{
    return std::make_shared<VKTMKPointAnnotation>(
        Platform::Coordinate { locator.latitude(), locator.longitude() });
}

QList<VKTMKAnnotationPtr> VKTMKMapView::annotationsInMapRect(const Platform::MapRect &rect) const
{
    QList<VKTMKAnnotationPtr> found;
    for (const VKTMKAnnotationPtr &annotation : m_annotations) {
        Platform::MapPoint point = Platform::Map::mapPointForCoordinate(
            Platform::Map::clampedForDisplay(annotation->coordinate));
        // Moves the point by whole worlds to the copy nearest the rectangle's centre. With the
        // centre at 1.1 worlds and a point at 0.05, round(1.05) is 1 and the point is tested at
        // 1.05.
        point.x += std::round((rect.midX() - point.x) / Platform::Map::WorldSize)
            * Platform::Map::WorldSize;
        if (rect.containsPoint(point))
            found.append(annotation);
    }
    return found;
}

VKTMKPinAnnotationView *VKTMKMapView::makeViewForAnnotation(const VKTMKAnnotationPtr &annotation)
{
    // The delegate may supply the view; without a delegate, or when it returns null, the pin is a
    // plain red one.
    VKTMKPinAnnotationView *view
        = m_delegate ? m_delegate->viewForAnnotation(this, annotation) : nullptr;
    if (!view) {
        view = new VKTMKPinAnnotationView(annotation, QString());
        view->setPinTintColor(VKTInterfaceColor::red());
    }
    // setParent() hides a widget, so show() has to come after it.
    view->setParent(this);
    view->show();
    // The key is the bare address. It stays valid as long as m_annotations holds the shared
    // pointer, so entries must leave both containers together.
    m_views.insert(annotation.get(), view);
    return view;
}

void VKTMKMapView::addAnnotation(const VKTMKAnnotationPtr &annotation)
{
    // Adding the same annotation again changes nothing, which keeps one view for each annotation.
    if (!annotation || m_annotations.contains(annotation))
        return;
    m_annotations.append(annotation);
    VKTMKPinAnnotationView *view = makeViewForAnnotation(annotation);
    // Only the new pin moves: the others stand where they stood.
    layoutPin(annotation, view);
    if (m_searchField)
        m_searchField->raise();
}

// Replaces the whole set but reuses the views of annotations that stay, so a change of a few pins
// among many does not rebuild them all. The result stacks as if the pins had been added one by one
// in list order.
void VKTMKMapView::setAnnotations(const QList<VKTMKAnnotationPtr> &annotations)
{
    // As adding takes them: no null, each once.
    QList<VKTMKAnnotationPtr> shown;
    shown.reserve(annotations.size());
    // A set of addresses finds duplicates in constant time, where searching the list for each
    // entry would grow with the square of its length.
    QSet<const VKTMKPointAnnotation *> wanted;
    wanted.reserve(annotations.size());
    for (const VKTMKAnnotationPtr &annotation : annotations) {
        if (annotation && !wanted.contains(annotation.get())) {
            wanted.insert(annotation.get());
            shown.append(annotation);
        }
    }
    // Removing every annotation leaves none selected.
    m_selected.reset();
    for (const VKTMKAnnotationPtr &annotation : std::as_const(m_annotations)) {
        const auto found = m_views.constFind(annotation.get());
        if (found == m_views.constEnd())
            continue;
        const VKTMKPinAnnotationView *view = found->data();
        // A view pressed by the mouse is not reused even if its annotation stays; it is replaced
        // by a new one, which ends its mouse handling.
        if (wanted.contains(annotation.get()) && view && !view->isHeldByMouse())
            continue;
        // Taken out of the table first, so the loop below makes a new view where one is wanted.
        // The old view is hidden now and deleted later because it may be in the middle of handling
        // an event.
        if (QPointer<VKTMKPinAnnotationView> gone = m_views.take(annotation.get())) {
            gone->hide();
            gone->deleteLater();
        }
    }
    m_annotations = shown;
    QList<VKTMKPinAnnotationView *> views;
    views.reserve(shown.size());
    for (const VKTMKAnnotationPtr &annotation : std::as_const(shown)) {
        VKTMKPinAnnotationView *view = viewForAnnotation(annotation);
        if (!view)
            view = makeViewForAnnotation(annotation);
        layoutPin(annotation, view);
        views.append(view);
    }
    stackPinViews(views);
    if (m_searchField)
        m_searchField->raise();
}

// Brings the pins into list order, the last on top, moving as few widgets as it can. It relies on
// children() listing the widgets from the bottom up, the order raise() and stackUnder() maintain.
// The views must be children of this map and differ from each other.
void VKTMKMapView::stackPinViews(const QList<VKTMKPinAnnotationView *> &views)
{
    if (views.isEmpty())
        return;
    QHash<const QObject *, qsizetype> wantedIndex;
    wantedIndex.reserve(views.size());
    for (qsizetype i = 0; i < views.size(); ++i)
        wantedIndex.insert(views.at(i), i);
    // The map's other widgets (controls made after some pins) stand under the pins, in their
    // order, as they would under pins made anew.
    QWidget *lowestPin = nullptr;
    QList<QWidget *> above;
    // Collects the other widgets that stand above the lowest wanted pin. Pin views that are not
    // wanted, such as those waiting for deletion, stay where they are.
    for (QObject *child : children()) {
        if (wantedIndex.contains(child)) {
            if (!lowestPin)
                lowestPin = static_cast<QWidget *>(child);
        } else if (auto *widget = qobject_cast<QWidget *>(child);
                   lowestPin && widget && !qobject_cast<VKTMKPinAnnotationView *>(widget)) {
            above.append(widget);
        }
    }
    // Each widget goes directly under the lowest pin, hence above the one placed before it, which
    // preserves their order among themselves.
    for (QWidget *widget : std::as_const(above))
        widget->stackUnder(lowestPin);
    if (views.size() < 2)
        return;
    // The wanted places of the pins as they stand now, from the bottom up.
    QList<qsizetype> standing;
    standing.reserve(views.size());
    // The children are read again because the loop above may have moved some of them.
    for (const QObject *child : children()) {
        const auto found = wantedIndex.constFind(child);
        if (found != wantedIndex.constEnd())
            standing.append(*found);
    }
    // The longest run of pins already in order stays; the others move (patience sorting).
    QList<qsizetype> tails; // per run length, the index in standing of its smallest last place
    // For each pin, the index in standing of the pin before it in its run, or -1 at the start of a
    // run. The run to keep is read back through these links.
    QList<qsizetype> previous(standing.size(), -1);
    for (qsizetype i = 0; i < standing.size(); ++i) {
        // The places that tails points to rise with the run length, which is what makes a binary
        // search possible. With pins standing as 2, 0, 1, 3 the tails end up at the places 0, 1,
        // 3, so only pin 2 has to move.
        const auto at = std::lower_bound(
            tails.begin(), tails.end(), standing.at(i),
            [&standing](qsizetype tail, qsizetype place) { return standing.at(tail) < place; });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.append(i);
        else
            *at = i;
    }
    // The longest run holds every pin, so the order is right already and no widget is touched.
    if (tails.size() == views.size())
        return;
    QList<bool> staying(views.size(), false);
    for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous.at(i))
        staying[standing.at(i)] = true;
    // From the top down each pin that moves goes right under the one above it, which stands
    // in its place by then.
    for (qsizetype i = views.size() - 1; i >= 0; --i) {
        if (staying.at(i))
            continue;
        // The top pin has none above it to go under and is raised over everything, the search
        // field included; setAnnotations() raises that field again afterwards.
        if (i == views.size() - 1)
            views.at(i)->raise();
        else
            views.at(i)->stackUnder(views.at(i + 1));
    }
}

void VKTMKMapView::addAnnotations(const QList<VKTMKAnnotationPtr> &annotations)
{
    for (const VKTMKAnnotationPtr &annotation : annotations)
        addAnnotation(annotation);
}

void VKTMKMapView::removeAnnotation(const VKTMKAnnotationPtr &annotation)
{
    if (!annotation || !m_annotations.removeOne(annotation))
        return;
    // The selection is dropped without a call to the delegate.
    if (m_selected == annotation)
        m_selected.reset();
    if (QPointer<VKTMKPinAnnotationView> view = m_views.take(annotation.get())) {
        // A pin may remove itself while it handles its own event.
        view->hide();
        view->deleteLater();
    }
}

void VKTMKMapView::removeAllAnnotations()
{
    // A copy, because removeAnnotation() takes entries out of m_annotations while the loop runs.
    const QList<VKTMKAnnotationPtr> all = m_annotations;
    for (const VKTMKAnnotationPtr &annotation : all)
        removeAnnotation(annotation);
}

// Null for a null or unknown annotation and also when the view has been deleted elsewhere, so
// callers have to test the result.
VKTMKPinAnnotationView *VKTMKMapView::viewForAnnotation(const VKTMKAnnotationPtr &annotation) const
{
    return annotation ? m_views.value(annotation.get()).data() : nullptr;
}

// At most one annotation is selected at a time, so the list is empty or holds one entry.
QList<VKTMKAnnotationPtr> VKTMKMapView::selectedAnnotations() const
{
    return m_selected ? QList<VKTMKAnnotationPtr> { m_selected } : QList<VKTMKAnnotationPtr>();
}

void VKTMKMapView::selectAnnotation(const VKTMKAnnotationPtr &annotation, bool)
{
    if (!annotation || !m_annotations.contains(annotation) || m_selected == annotation)
        return;
    if (m_selected)
        deselectAnnotation(m_selected, false);
    // Set before the delegate is told, so that selectedAnnotations() already gives the new
    // annotation during the callback.
    m_selected = annotation;
    if (VKTMKPinAnnotationView *view = viewForAnnotation(annotation)) {
        // Lifts the selected pin over the ones that overlap it.
        view->raise();
        if (m_delegate)
            m_delegate->didSelectAnnotationView(this, view);
    }
}

void VKTMKMapView::deselectAnnotation(const VKTMKAnnotationPtr &annotation, bool)
{
    if (!annotation || m_selected != annotation)
        return;
    m_selected.reset();
    if (VKTMKPinAnnotationView *view = viewForAnnotation(annotation); view && m_delegate)
        m_delegate->didDeselectAnnotationView(this, view);
}

void VKTMKMapView::layoutPins()
{
    for (const VKTMKAnnotationPtr &annotation : std::as_const(m_annotations))
        layoutPin(annotation, viewForAnnotation(annotation));
    if (m_searchField)
        m_searchField->raise();
}

void VKTMKMapView::layoutPin(const VKTMKAnnotationPtr &annotation, VKTMKPinAnnotationView *view)
{
    // A pin being dragged follows the mouse; placing it by its stored coordinate would pull it
    // back whenever the map moves.
    if (!view || view->dragState() == VKTMKAnnotationDragState::Dragging)
        return;
    // The tip of the pin marks the coordinate, so the widget's top left corner is set off from it
    // by the tip's offset.
    const QPointF point
        = convertCoordinateToPoint(annotation->coordinate) - VKTMKPinAnnotationView::tipOffset();
    view->setGeometry(QRectF(point, VKTMKPinAnnotationView::PinSize).toRect());
}

void VKTMKMapView::pinViewClicked(VKTMKPinAnnotationView *view)
{
    if (!view || !view->annotation())
        return;
    // A click on a pin must not also place the marker a click on the map was waiting to place.
    stopDoubleclickTimer();
    // True while selectAnnotation() and the delegate calls made from it run; the old value returns
    // on leaving the function.
    const QScopedValueRollback clicked(m_selectingFromPinClick, true);
    selectAnnotation(view->annotation(), true);
}

VKTMKPinAnnotationView *VKTMKMapView::pinViewAt(const QPointF &point) const
{
    const QObjectList &views = children();
    // Searched from the end of the children because the last one is on top, so overlapping pins
    // give the one the user sees. Hidden views that await deletion are passed over.
    for (auto it = views.crbegin(); it != views.crend(); ++it) {
        auto *view = qobject_cast<VKTMKPinAnnotationView *>(*it);
        if (view && view->isVisibleTo(this) && QRectF(view->geometry()).contains(point))
            return view;
    }
    return nullptr;
}

void VKTMKMapView::pinViewDragStateChanged(VKTMKPinAnnotationView *view,
                                           VKTMKAnnotationDragState state,
                                           VKTMKAnnotationDragState old)
{
    if (view && view->annotation() && state == VKTMKAnnotationDragState::Ending) {
        // The reverse of layoutPin(): the corner plus the tip's offset is the point the pin was
        // dropped on. The coordinate is stored before the delegate is told, so the delegate finds
        // the new one.
        const QPointF tip = view->geometry().topLeft() + VKTMKPinAnnotationView::tipOffset();
        view->annotation()->coordinate = convertPointToCoordinate(tip);
    }
    if (m_delegate && view)
        m_delegate->didChangeDragState(this, view, state, old);
    // After a drop this sets the pin on its new coordinate. After a cancelled drag the coordinate
    // is unchanged, so the same call sends the pin back to where it was.
    if (state == VKTMKAnnotationDragState::Ending || state == VKTMKAnnotationDragState::Canceling)
        layoutPins();
}

// --- Clicks, scrolling and zooming ---

bool VKTMKMapView::hasPendingInsertion() const
{
    // A click waits in the timer until it is known not to be the first half of a double click.
    return m_doubleClickTimer->isActive();
}

void VKTMKMapView::stopDoubleclickTimer()
{
    m_doubleClickTimer->stop();
    // Stopping alone would keep the old connection, and the next click would then place a marker
    // at the earlier position as well.
    m_doubleClickTimer->disconnect();
}

void VKTMKMapView::setCurrentCursor(const Platform::Cursor &cursor)
{
    // Remembered because mouseMoveEvent() has to know whether the cursor differs from the arrow.
    m_currentCursor = cursor;
    setCursor(cursor.qCursor());
}

void VKTMKMapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        Platform::View::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // A press may become a click that places a marker until didScroll() clears this.
    m_createQuotation = true;
    m_dragging = false;
    m_lastDragPosition = event->position();
    event->accept();
}

void VKTMKMapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click: the first click places nothing.
    if (event->button() == Qt::LeftButton) {
        m_createQuotation = true;
        stopDoubleclickTimer();
        m_lastDragPosition = event->position();
        // Qt sends this event in place of the second press. The release that follows reads the
        // flag and places no marker.
        m_doubleClicked = true;
    }
    event->accept();
}

void VKTMKMapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        // With no button down, a cursor left over from something else returns to the arrow, but
        // not while the mouse is over a child, such as a pin.
        if (m_currentCursor.kind() != Platform::Cursor::Kind::Arrow
            && !childAt(event->position().toPoint()))
            setCurrentCursor(Platform::Cursor::arrowCursor());
        return;
    }
    const QPointF delta = event->position() - m_lastDragPosition;
    // Small movements within the start distance still count as a click. The last position is not
    // updated here, so the first step of a drag covers the whole way from the press.
    if (!m_dragging && delta.manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    m_lastDragPosition = event->position();
    if (m_scrollEnabled && width() > 0 && height() > 0) {
        // Map points for each view point. With 4000 map points across 400 view points, a drag of
        // 10 to the right moves the origin 100 to the left, and the map stays under the mouse.
        const double sx = m_visibleMapRect.size.width / width();
        const double sy = m_visibleMapRect.size.height / height();
        Platform::MapRect rect = m_visibleMapRect;
        rect.origin.x -= delta.x() * sx;
        rect.origin.y -= delta.y() * sy;
        setVisibleMapRect(rect, false);
    }
    didScroll();
    event->accept();
}

void VKTMKMapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        Platform::View::mouseReleaseEvent(event);
        return;
    }
    // Read and cleared in one place, so the next click starts as a single one.
    const bool single = !m_doubleClicked;
    m_doubleClicked = false;
    m_dragging = false;
    // No marker after a drag, after a double click or without a delegate.
    if (!m_delegate || !m_createQuotation || !single)
        return;
    stopDoubleclickTimer();
    const QPointF position = event->position();
    const QPointer<VKTMKMapView> self(this);
    connect(m_doubleClickTimer, &QTimer::timeout, this, [self, position] {
        if (!self)
            return;
        const Platform::Coordinate coordinate = self->convertPointToCoordinate(position);
        // The connection served this one click; the next release makes its own with its own
        // position.
        self->m_doubleClickTimer->disconnect();
        if (self->m_delegate)
            self->m_delegate->insertMarker(coordinate);
    });
    // Waits half the system's double-click interval, 200 ms for one of 400, to let a second press
    // cancel the marker. The floor of 1 keeps a tiny interval from becoming 0.
    m_doubleClickTimer->start(
        std::max(1, int(QGuiApplication::styleHints()->mouseDoubleClickInterval() * 0.5)));
}

// Called for drags and wheel turns even when scrolling is disabled, so those movements do not end
// in a marker either.
void VKTMKMapView::didScroll()
{
    m_createQuotation = false;
    if (m_delegate)
        m_delegate->scrolledToLocationWithY(scrollPositionAsLatitude());
}

// Scales the visible rectangle about a position in the view; a factor below 1 zooms in. The
// position is passed on as a fraction, so (100, 50) in a view of 400 by 200 becomes (0.25, 0.25).
void VKTMKMapView::zoomBy(double factor, const QPointF &position)
{
    if (!m_zoomEnabled || width() <= 0 || height() <= 0)
        return;
    const QPointF relative(position.x() / width(), position.y() / height());
    setVisibleMapRect(Platform::Map::zoomedMapRect(m_visibleMapRect, factor, relative), false);
}

void VKTMKMapView::magnifyWithScrollDelta(double deltaX, bool inverted, const QPointF &position)
{
    zoomBy(VKTMapRules::scrollZoomFactor(deltaX, inverted), position);
    if (m_delegate)
        m_delegate->magnified();
}

// Shift with a wheel that reports no pixels zooms, Control zooms with either kind of device, and
// the rest scrolls. A touchpad used with Shift falls through to the later cases because it reports
// pixels.
void VKTMKMapView::wheelEvent(QWheelEvent *event)
{
    // Qt gives the angle in eighths of a degree, so a usual notch of 120 is 15 degrees.
    const QPoint angle = event->angleDelta();
    // Degrees of the wheel: 15 a notch.
    const double degreesX = angle.x() / 8.0, degreesY = angle.y() / 8.0;
    if ((event->modifiers() & Qt::ShiftModifier) && event->pixelDelta().isNull()) {
        // A mouse wheel turned with Shift comes horizontal on some systems, vertical on others.
        magnifyWithScrollDelta(degreesX != 0 ? degreesX : degreesY, event->inverted(),
                               event->position());
        event->accept();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        const double notches = (degreesY != 0 ? degreesY : degreesX) / 15.0;
        // One notch forward shows 0.9 of the rectangle and two show 0.81. One back divides by 0.9,
        // so turning there and back ends at the same scale unless a limit was reached.
        zoomBy(std::pow(1.0 - CtrlWheelStep, notches), event->position());
        if (m_delegate)
            m_delegate->magnified();
        event->accept();
        return;
    }
    if (m_scrollEnabled && width() > 0 && height() > 0) {
        // A wheel notch scrolls 40 points, while a device that reports pixels scrolls by exactly
        // those.
        const QPointF points = event->pixelDelta().isNull()
            ? QPointF(degreesX, degreesY) * (40.0 / 15.0)
            : QPointF(event->pixelDelta());
        Platform::MapRect rect = m_visibleMapRect;
        rect.origin.x -= points.x() * m_visibleMapRect.size.width / width();
        rect.origin.y -= points.y() * m_visibleMapRect.size.height / height();
        setVisibleMapRect(rect, false);
    }
    didScroll();
    event->accept();
}

bool VKTMKMapView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // A spread of 0.25 gives the factor 1 / 1.25 = 0.8 and zooms in. The floor of 0.05
            // keeps the divisor above 0 for a strong pinch and limits one event to a factor of 20.
            zoomBy(1.0 / std::max(0.05, 1.0 + gesture->value()), gesture->position());
            if (m_delegate)
                m_delegate->magnified();
            return true;
        }
    }
    return Platform::View::event(event);
}

void VKTMKMapView::performFindPanelAction(qint64 tag)
{
    // Tag 1 puts the focus in the search field when there is one; other tags do nothing.
    if (tag == 1 && m_searchField)
        m_searchField->setFocus(Qt::ShortcutFocusReason);
}

// --- Drawing ---

void VKTMKMapView::resizeEvent(QResizeEvent *event)
{
    Platform::View::resizeEvent(event);
    const QSize old = event->oldSize();
    if (old.width() > 0 && old.height() > 0 && width() > 0 && height() > 0) {
        // The scale stays: the rect grows or shrinks about its centre.
        const double sx = m_visibleMapRect.size.width / old.width();
        // Example: 4000 map points across a width of 400 become 6000 across 600, with the same
        // centre. boundedRect() can still alter the scale, for instance when the taller view would
        // show more than the world's height.
        const double sy = m_visibleMapRect.size.height / old.height();
        const double w = sx * width(), h = sy * height();
        m_visibleMapRect = boundedRect(Platform::MapRect(m_visibleMapRect.midX() - w / 2,
                                                         m_visibleMapRect.midY() - h / 2, w, h));
    } else if (width() > 0 && height() > 0) {
        // The old size was empty, so there is no scale to keep; the rectangle is fitted to the new
        // shape instead.
        m_visibleMapRect
            = Platform::Map::mapRectFittingAspect(m_visibleMapRect, QSizeF(width(), height()));
    }
    // A running animation keeps its target, since its handler will apply that rectangle at the
    // end.
    m_targetMapRect = m_animation ? m_targetMapRect : m_visibleMapRect;
    layoutSubviewsOfMap();
    layoutPins();
    // The visible region changed with the size.
    if (!m_animation)
        regionChanged(false);
}

void VKTMKMapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double ratio = devicePixelRatioF();
    // Rounded up so that a fraction of a pixel at the edge is covered too: 401 points at a ratio
    // of 1.25 are 501.25 pixels and need 502.
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    // The map is rendered again when the pixel size, the rectangle or the type has changed; other
    // repaints, such as those caused by a moving pin, reuse the image.
    if (m_cache.size() != pixels || !(m_cacheRect == m_visibleMapRect)
        || m_cacheType != m_mapType) {
        Platform::MapRenderRequest request;
        request.mapRect = m_visibleMapRect;
        request.pixelSize = pixels;
        request.devicePixelRatio = ratio;
        request.type = m_mapType;
        const std::shared_ptr<const QImage> texture
            = m_mapType == Platform::MapType::Standard ? nullptr : Platform::MapTexture::shared();
        // The last frame's pixels are drawn over rather than a new image made for each.
        Platform::MapRenderer::renderInto(m_cache, *Platform::MapData::shared(), texture, request);
        // Tells the painter that the image is in device pixels, so it is drawn one to one and not
        // enlarged by the ratio.
        m_cache.setDevicePixelRatio(ratio);
        m_cacheRect = m_visibleMapRect;
        m_cacheType = m_mapType;
    }
    painter.drawImage(QPointF(0, 0), m_cache);
    if (m_showsScale)
        drawScale(painter);
}

void VKTMKMapView::drawScale(QPainter &painter)
{
    // A bar of a round number of metres, some 100 points long, in the bottom left corner.
    if (width() <= 0)
        return;
    const double metresPerPoint = distance() / std::max(1, height());
    // Also catches NaN; the logarithm below needs a value above 0.
    if (!(metresPerPoint > 0))
        return;
    // Picks the largest of 1, 2, 5 and 10 times a power of ten that fits in 100 points. At 3
    // metres a point the target is 300, the power is 100 and 200 still fits, so the bar stands for
    // 200 m and is about 67 points long.
    const double target = metresPerPoint * 100;
    const double magnitude = std::pow(10.0, std::floor(std::log10(target)));
    double metres = magnitude;
    for (const double step : { 2.0, 5.0, 10.0 }) {
        if (magnitude * step <= target)
            metres = magnitude * step;
    }
    const double length = metres / metresPerPoint;
    // From 1000 metres on the label changes unit, so 2000 reads "2 km".
    const QString label = metres >= 1000 ? u"%1 km"_s.arg(metres / 1000) : u"%1 m"_s.arg(metres);
    const QPointF origin(10, height() - 14);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x33, 0x33, 0x33), 2));
    painter.drawLine(origin, origin + QPointF(length, 0));
    painter.drawLine(origin, origin + QPointF(0, -5));
    painter.drawLine(origin + QPointF(length, 0), origin + QPointF(length, -5));
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 0.8);
    painter.setFont(font);
    painter.drawText(origin + QPointF(4, -4), label);
}

// Renders the visible region afresh, one pixel for each view point, and not from the paint cache.
// An empty view gives a null image.
QImage VKTMKMapView::createGeoDocSnapshot() const
{
    if (width() <= 0 || height() <= 0)
        return QImage();
    Platform::MapRenderRequest request;
    request.mapRect = m_visibleMapRect;
    request.pixelSize = size();
    request.type = m_mapType;
    // The pins on screen are widgets and not part of the rendered map, so they are handed to the
    // renderer here, all in red. The insert marker is left out.
    for (const VKTMKAnnotationPtr &annotation : annotationsInMapRect(m_visibleMapRect)) {
        if (annotation != m_insertMarker)
            request.pins.append({ annotation->coordinate, VKTInterfaceColor::red() });
    }
    const std::shared_ptr<const QImage> texture
        = m_mapType == Platform::MapType::Standard ? nullptr : Platform::MapTexture::shared();
    return Platform::MapRenderer::render(*Platform::MapData::shared(), texture, request);
}
