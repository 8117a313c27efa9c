#pragma once

#include <QList>

#include <functional>
#include <memory>

class QWidget;

// A pin of the geographic preview, at a latitude and a longitude in degrees.
struct VKTPreviewMapPin
{
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const VKTPreviewMapPin &, const VKTPreviewMapPin &) = default;
};

/*!
    \brief What the geographic preview needs of a map: pins that can be neither selected nor
    moved, a region fitted to the pins, a region centred on a point, zooming and panning. The
    map editors' map view provides one through setMaker(); without a maker make() gives none and
    the preview shows only its placeholder.

    \note Main thread only.
*/
class VKTPreviewMapView
{
public:
    using Maker = std::function<std::unique_ptr<VKTPreviewMapView>()>;

    virtual ~VKTPreviewMapView();

    static void setMaker(Maker maker);
    static std::unique_ptr<VKTPreviewMapView> make();

    // The map's widget, owned by the map.
    virtual QWidget *widget() = 0;
    virtual void removeAllAnnotations() = 0;
    virtual void addAnnotations(const QList<VKTPreviewMapPin> &pins) = 0;
    virtual qsizetype numberOfAnnotations() const = 0;
    // The region that shows every pin (an empty map keeps its region).
    virtual void showAllAnnotations(bool animated) = 0;
    // A region of \a distance metres in both directions around the point.
    virtual void centerMap(double latitude, double longitude, double distance, bool animated) = 0;
    virtual void setZoomEnabled(bool enabled) = 0;
    virtual void setScrollEnabled(bool enabled) = 0;
    virtual void setShowsScale(bool shows) = 0;
    virtual void setRotateEnabled(bool enabled) = 0;
};
