#include "PreviewsUI/VKTEntityGeoDocPreviewArea.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTGeoLocator.h"
#include "PreviewsUI/VKTPreviewMapView.h"
#include "ProjectController/VKTProjectController.h"
#include "Query/NSManagedObjectContext+VKTComputationQueries.h"
#include "Query/VKTComputationQueryContext.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Oldest first, ties by name.
template<typename T> bool geoPreviewCreatedBefore(const T *a, const T *b)
{
    const QDateTime first = a->creationDate();
    const QDateTime second = b->creationDate();
    if (first != second)
        return first < second;
    return a->name() < b->name();
}

// Keeps the map and the placeholder over the container.
class GeoPreviewLayoutFilter : public QObject
{
public:
    GeoPreviewLayoutFilter(VKTEntityGeoDocPreviewArea *area)
        : QObject(area)
        , m_area(area)
    { }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            const QRect bounds = static_cast<QWidget *>(watched)->rect();
            if (QWidget *placeholder = m_area->placeholderView())
                placeholder->setGeometry(bounds);
            if (VKTPreviewMapView *map = m_area->mapView())
                map->widget()->setGeometry(bounds);
        }
        return false;
    }

private:
    VKTEntityGeoDocPreviewArea *m_area;
};

} // namespace

const Platform::ObjectClass &VKTEntityGeoDocPreviewArea::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTEntityGeoDocPreviewArea>(
                                 u"VKTEntityGeoDocPreviewArea"_s)
                                 .build();
    return info;
}

VKTEntityGeoDocPreviewArea::VKTEntityGeoDocPreviewArea(
    const std::shared_ptr<VKTProjectController> &projectController, bool, bool, const QColor &,
    QObject *parent)
    : VKTArea({}, parent)
    , m_projectController(projectController)
    , m_mapView(VKTPreviewMapView::make())
{
    if (m_mapView) {
        m_mapView->setShowsScale(true);
        m_mapView->setRotateEnabled(false);
    }
}

VKTEntityGeoDocPreviewArea::~VKTEntityGeoDocPreviewArea()
{
    for (const auto token : std::as_const(m_observers))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (m_updateViewInvocation)
        m_updateViewInvocation->cancel();
    // The map's widget lies in the view, which the view controller deletes: the map goes first
    // without it.
    if (m_mapView && m_mapView->widget())
        m_mapView->widget()->setParent(nullptr);
}

VKTPlaceholderView *VKTEntityGeoDocPreviewArea::placeholderView() const
{
    return m_placeholderView;
}

void VKTEntityGeoDocPreviewArea::setEntity(Platform::ManagedObject *entity)
{
    if (m_entity.get() == entity)
        return;
    m_entity = entity;
    if (m_installed && m_updateViewInvocation)
        m_updateViewInvocation->schedule();
}

void VKTEntityGeoDocPreviewArea::loadView()
{
    auto *container = new WZView(Platform::Rect(0, 0, 200, 200));
    container->resize(200, 200);
    container->setBackgroundColor(VKTInterfaceColor::white());
    auto *placeholder = new VKTPlaceholderView(Platform::Rect(0, 0, 200, 200), container);
    placeholder->setString(
        QCoreApplication::translate("VKTEntityGeoDocPreviewArea", "No Preview Available"));
    m_placeholderView = placeholder;
    if (m_mapView) {
        m_mapView->setZoomEnabled(true);
        m_mapView->setScrollEnabled(true);
        QWidget *map = m_mapView->widget();
        map->setParent(container);
        map->setGeometry(container->rect());
        map->raise();
    }
    container->installEventFilter(new GeoPreviewLayoutFilter(this));
    const QPointer<VKTEntityGeoDocPreviewArea> self(this);
    m_updateViewInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (self)
                self->updateView();
        },
        u"VKTEntityGeoDocPreviewArea UVI"_s);
    setView(container);
}

void VKTEntityGeoDocPreviewArea::viewWillUnload()
{
    if (m_updateViewInvocation)
        m_updateViewInvocation->cancel();
    VKTArea::viewWillUnload();
}

void VKTEntityGeoDocPreviewArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
    m_installed = true;
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    const QPointer<VKTEntityGeoDocPreviewArea> self(this);
    const auto schedule = [self](const Platform::Notification &) {
        if (self && self->m_updateViewInvocation)
            self->m_updateViewInvocation->schedule();
    };
    if (const auto controller = m_projectController.lock()) {
        const auto context = controller->managedObjectContext();
        m_observers << center.addObserver(
            Platform::NSManagedObjectContextObjectsDidChangeNotification, context.get(), schedule,
            u"VKTEntityGeoDocPreviewArea"_s);
        if (const auto queries = VKTComputationQueries::queryContext(context.get()))
            m_observers << center.addObserver(
                VKTComputationQueryContextDidFinishComputation, queries.get(),
                [schedule](const Platform::Notification &notification) {
                    TAVREL_SOFT_ASSERT_MSG(QThread::currentThread()
                                               == QCoreApplication::instance()->thread(),
                                           u"Expected result on main thread"_s, return );
                    schedule(notification);
                },
                u"VKTEntityGeoDocPreviewArea"_s);
    }
    Platform::RunLoop::main().perform([self] {
        if (self && self->m_installed)
            self->updateView();
    });
}

void VKTEntityGeoDocPreviewArea::viewWillUninstall()
{
    m_installed = false;
    for (const auto token : std::as_const(m_observers))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_observers.clear();
    if (m_updateViewInvocation)
        m_updateViewInvocation->cancel();
    VKTArea::viewWillUninstall();
}

std::optional<VKTPreviewMapPin>
VKTEntityGeoDocPreviewArea::pinForQuotation(const VKTQuotation *quotation)
{
    if (!quotation)
        return std::nullopt;
    const auto locator = std::dynamic_pointer_cast<const VKTGeoLocator>(quotation->locatorObject());
    if (!locator)
        return std::nullopt;
    const double latitude = locator->latitude();
    const double longitude = locator->longitude();
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90
        || std::abs(longitude) > 180)
        return std::nullopt;
    return VKTPreviewMapPin { latitude, longitude };
}

void VKTEntityGeoDocPreviewArea::showMap()
{
    m_mapView->widget()->show();
    if (m_managesPlaceholder && m_placeholderView)
        m_placeholderView->hide();
}

void VKTEntityGeoDocPreviewArea::updateView()
{
    if (!m_mapView || !isViewLoaded())
        return;
    Platform::ManagedObject *entity = m_entity.get();
    if (auto *quotation = dynamic_cast<VKTQuotation *>(entity)) {
        const std::optional<VKTPreviewMapPin> pin = pinForQuotation(quotation);
        if (!pin)
            return;
        m_mapView->removeAllAnnotations();
        m_mapView->addAnnotations({ *pin });
        m_mapView->showAllAnnotations(true);
        showMap();
        return;
    }
    auto *document = dynamic_cast<VKTDocument *>(entity);
    if (!document)
        return;
    QList<VKTLayer *> layers = document->layers();
    std::sort(layers.begin(), layers.end(), geoPreviewCreatedBefore<VKTLayer>);
    const auto layer = std::find_if(layers.cbegin(), layers.cend(),
                                    [](const VKTLayer *l) { return !l->quotations().isEmpty(); });
    m_mapView->removeAllAnnotations();
    if (layer == layers.cend())
        return;
    QList<VKTQuotation *> quotations = (*layer)->quotations();
    if (const auto controller = m_projectController.lock()) {
        if (const std::optional<QSet<VKTEntity *>> passing
            = controller->globalFilteredEntitiesWithResultType(VKTResultTypeWithEntityType(6))) {
            quotations.removeIf([&](VKTQuotation *q) { return !passing->contains(q); });
        }
    }
    std::sort(quotations.begin(), quotations.end(), geoPreviewCreatedBefore<VKTQuotation>);
    QList<VKTPreviewMapPin> pins;
    for (const VKTQuotation *quotation : std::as_const(quotations))
        if (const std::optional<VKTPreviewMapPin> pin = pinForQuotation(quotation))
            pins.append(*pin);
    // Quotations whose places are no places give no pins: the map keeps its region.
    if (pins.isEmpty() && !quotations.isEmpty())
        return;
    m_mapView->addAnnotations(pins);
    showMap();
    const auto first = quotations.isEmpty()
        ? nullptr
        : std::dynamic_pointer_cast<const VKTGeoLocator>(quotations.first()->locatorObject());
    if (m_mapView->numberOfAnnotations() == 1 && first && pinForQuotation(quotations.first())
        && std::isfinite(first->distance()) && first->distance() > 0)
        m_mapView->centerMap(first->latitude(), first->longitude(), first->distance(), true);
    else
        m_mapView->showAllAnnotations(true);
}

void VKTEntityGeoDocPreviewArea::mapViewDidFailLoadingMap()
{
    if (m_mapView)
        m_mapView->widget()->hide();
    m_managesPlaceholder = false;
}
