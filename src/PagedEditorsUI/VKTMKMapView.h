#pragma once

#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "Platform/AppKit/Cursor.h"
#include "Platform/AppKit/View.h"
#include "Platform/Map/MapGeometry.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>

#include <memory>

class QTimer;
#include <QToolButton>
class QVariantAnimation;
class VKTGeoLocator;
class VKTMKMapView;
class VKTMKPinAnnotationView;

// A point on the map (a quotation's pin, the insert marker). Identity is the object's.
class VKTMKPointAnnotation
{
public:
    explicit VKTMKPointAnnotation(const Platform::Coordinate &coordinate = {})
        : coordinate(coordinate)
    { }
    Platform::Coordinate coordinate;
    QString title;
};
using VKTMKAnnotationPtr = std::shared_ptr<VKTMKPointAnnotation>;

// The drag states of a pin: none, starting, dragging, canceling, ending.
enum class VKTMKAnnotationDragState {
    None = 0,
    Starting = 1,
    Dragging = 2,
    Canceling = 3,
    Ending = 4
};

/*!
    \brief What a map tells its delegate. The map's own questions (the view of an annotation,
    selection, region changes, drags of pins) and the three of the map editors: a single click
    asks for a marker, a zoom and a scroll are reported.
*/
class VKTMKMapViewDelegate
{
public:
    virtual ~VKTMKMapViewDelegate();
    // A new pin view for \a annotation (the map owns it); null for the map's default pin.
    virtual VKTMKPinAnnotationView *viewForAnnotation(VKTMKMapView *, const VKTMKAnnotationPtr &)
    {
        return nullptr;
    }
    virtual void didSelectAnnotationView(VKTMKMapView *, VKTMKPinAnnotationView *) { }
    virtual void didDeselectAnnotationView(VKTMKMapView *, VKTMKPinAnnotationView *) { }
    virtual void regionWillChange(VKTMKMapView *, bool) { }
    virtual void regionDidChange(VKTMKMapView *, bool) { }
    virtual void didChangeDragState(VKTMKMapView *, VKTMKPinAnnotationView *,
                                    VKTMKAnnotationDragState, VKTMKAnnotationDragState)
    { }
    virtual void insertMarker(const Platform::Coordinate &) { }
    virtual void magnified() { }
    virtual void scrolledToLocationWithY(double) { }
};

/*!
    \brief The offline map (Web Mercator, MapData and the world texture): a visible map rect in
    map points drawn into the bounds, pins as child views at their coordinates, dragging to pan,
    the wheel to scroll, Shift with a mouse wheel, Ctrl with the wheel and a pinch to zoom,
    animated region changes, an optional location search field in the top right corner, a
    single click that asks the delegate for a marker (after half the double-click interval, not
    for a double click, a drag or a scroll), and a rendered image of the visible map with its
    pins.

    \note Main thread. The map owns its pin views; annotations are shared.
*/
class VKTMKMapView : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTMKMapView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTMKMapView() override;

    VKTMKMapViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VKTMKMapViewDelegate *delegate) { m_delegate = delegate; }

    Platform::MapType mapType() const { return m_mapType; }
    void setMapType(Platform::MapType type);
    bool showsBuildings() const { return m_showsBuildings; }
    void setShowsBuildings(bool shows) { m_showsBuildings = shows; }
    void toggleBuildings() { m_showsBuildings = !m_showsBuildings; }
    bool showsScale() const { return m_showsScale; }
    void setShowsScale(bool shows);
    bool showsZoomControls() const { return m_showsZoomControls; }
    void setShowsZoomControls(bool shows);
    bool isRotateEnabled() const { return m_rotateEnabled; }
    void setRotateEnabled(bool enabled) { m_rotateEnabled = enabled; }
    bool isPitchEnabled() const { return m_pitchEnabled; }
    void setPitchEnabled(bool enabled) { m_pitchEnabled = enabled; }
    bool isZoomEnabled() const { return m_zoomEnabled; }
    void setZoomEnabled(bool enabled) { m_zoomEnabled = enabled; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }

    bool showSearchField() const { return m_showSearchField; }
    void setShowSearchField(bool show);
    VKTNonAnimatedSearchField *searchField() const { return m_searchField; }

    // --- Geometry, in map points ---
    static Platform::MapRect worldRect();
    Platform::MapRect visibleMapRect() const { return m_visibleMapRect; }
    // Kept inside the world's height (the map wraps east and west).
    void setVisibleMapRect(const Platform::MapRect &rect, bool animated = false);
    Platform::CoordinateRegion region() const;
    // The region fitted to the view's aspect.
    void setRegion(const Platform::CoordinateRegion &region, bool animated);
    // The latitude of the visible rect's top left corner.
    double scrollPositionAsLatitude() const;
    // The visible height in metres, along the right edge.
    double distance() const;
    void centerMap(const Platform::Coordinate &center, double distance, bool animated = true);
    void scrollToAnnotation(const VKTMKAnnotationPtr &annotation, bool animated);
    // The region that shows every annotation (an empty list keeps the region).
    void showAnnotations(const QList<VKTMKAnnotationPtr> &annotations, bool animated);
    bool isAnimating() const;
    // The map as shown once the running animation ends.
    Platform::MapRect targetMapRect() const;

    // The coordinate at \a point (view points); its longitude within ±180 on every copy of
    // the world.
    Platform::Coordinate convertPointToCoordinate(const QPointF &point) const;
    QPointF convertCoordinateToPoint(const Platform::Coordinate &coordinate) const;

    // --- Annotations ---
    static VKTMKAnnotationPtr createAnnotationFrom(const VKTGeoLocator &locator);
    QList<VKTMKAnnotationPtr> annotations() const { return m_annotations; }
    QList<VKTMKAnnotationPtr> annotationsInMapRect(const Platform::MapRect &rect) const;
    void addAnnotation(const VKTMKAnnotationPtr &annotation);
    void addAnnotations(const QList<VKTMKAnnotationPtr> &annotations);
    void removeAnnotation(const VKTMKAnnotationPtr &annotation);
    void removeAllAnnotations();
    // Leaves the map as removeAllAnnotations() and then addAnnotations(\a annotations) would:
    // these annotations, stacked in this order from the bottom up, none selected. The view of
    // an annotation the map already shows stays (placed anew, as the delegate left it) unless
    // the mouse holds it; the others are made and go as adding and removing make and drop them.
    void setAnnotations(const QList<VKTMKAnnotationPtr> &annotations);
    VKTMKPinAnnotationView *viewForAnnotation(const VKTMKAnnotationPtr &annotation) const;
    QList<VKTMKAnnotationPtr> selectedAnnotations() const;
    void selectAnnotation(const VKTMKAnnotationPtr &annotation, bool animated);
    void deselectAnnotation(const VKTMKAnnotationPtr &annotation, bool animated);
    VKTMKAnnotationPtr insertMarker() const { return m_insertMarker; }
    void setInsertMarker(const VKTMKAnnotationPtr &marker) { m_insertMarker = marker; }

    // --- Clicks ---
    bool createQuotation() const { return m_createQuotation; }
    bool hasPendingInsertion() const;
    void stopDoubleclickTimer();
    // The cursor the map and its pins last set (the open hand over a quotation pin).
    Platform::Cursor currentCursor() const { return m_currentCursor; }
    void setCurrentCursor(const Platform::Cursor &cursor);

    // The visible map at the bounds' size, every pin but the marker's drawn alike; null when
    // the map has no size.
    QImage createGeoDocSnapshot() const;

    // The Find command (tag 1) moves the focus into the search field.
    void performFindPanelAction(qint64 tag);
    bool validatesFindPanelAction(qint64 tag) const { return m_searchField && tag == 1; }

    bool acceptsFirstResponder() const override { return true; }

    // Pin views report their clicks and drags here.
    void pinViewClicked(VKTMKPinAnnotationView *view);
    // Whether the selection being reported comes from a click on its pin (not from a caller).
    bool isSelectingFromPinClick() const { return m_selectingFromPinClick; }
    // The topmost pin view whose image covers \a point (view points), null for none.
    VKTMKPinAnnotationView *pinViewAt(const QPointF &point) const;
    void pinViewDragStateChanged(VKTMKPinAnnotationView *view, VKTMKAnnotationDragState state,
                                 VKTMKAnnotationDragState old);
    // Zooms as a Shift-wheel step of \a deltaX degrees about \a position (view points).
    void magnifyWithScrollDelta(double deltaX, bool inverted, const QPointF &position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    void didScroll();
    void regionChanged(bool animated);
    void layoutSubviewsOfMap();
    void layoutPins();
    // Puts \a view, the pin of \a annotation, at its coordinate (left alone while dragged).
    void layoutPin(const VKTMKAnnotationPtr &annotation, VKTMKPinAnnotationView *view);
    // The view the delegate makes for \a annotation (the map's default pin without one), a
    // shown child of the map.
    VKTMKPinAnnotationView *makeViewForAnnotation(const VKTMKAnnotationPtr &annotation);
    // Puts \a views, children of the map, in this order from the bottom up above the map's
    // other widgets, moving as few as it can.
    void stackPinViews(const QList<VKTMKPinAnnotationView *> &views);
    void applyVisibleMapRect(const Platform::MapRect &rect);
    Platform::MapRect boundedRect(const Platform::MapRect &rect) const;
    void zoomBy(double factor, const QPointF &position);
    void drawScale(QPainter &painter);

    VKTMKMapViewDelegate *m_delegate = nullptr;
    Platform::MapType m_mapType = Platform::MapType::Standard;
    bool m_showsBuildings = false;
    bool m_showsScale = false;
    bool m_showsZoomControls = false;
    bool m_rotateEnabled = true;
    bool m_pitchEnabled = true;
    bool m_zoomEnabled = true;
    bool m_scrollEnabled = true;
    bool m_showSearchField = false;
    QPointer<VKTNonAnimatedSearchField> m_searchField;
    QPointer<QToolButton> m_zoomInButton;
    QPointer<QToolButton> m_zoomOutButton;
    Platform::MapRect m_visibleMapRect;
    Platform::MapRect m_targetMapRect;
    QVariantAnimation *m_animation = nullptr;
    QList<VKTMKAnnotationPtr> m_annotations;
    QHash<VKTMKPointAnnotation *, QPointer<VKTMKPinAnnotationView>> m_views;
    VKTMKAnnotationPtr m_selected;
    VKTMKAnnotationPtr m_insertMarker;
    bool m_createQuotation = false;
    QTimer *m_doubleClickTimer = nullptr;
    QPointF m_lastDragPosition;
    bool m_dragging = false;
    bool m_doubleClicked = false;
    bool m_selectingFromPinClick = false;
    Platform::Cursor m_currentCursor;
    mutable QImage m_cache;
    mutable Platform::MapRect m_cacheRect;
    mutable Platform::MapType m_cacheType = Platform::MapType::Standard;
};
