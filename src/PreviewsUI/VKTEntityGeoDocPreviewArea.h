#pragma once

#include "Areas/VKTArea.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ManagedObject.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class VKTPlaceholderView;
class VKTPreviewMapView;
class VKTProjectController;
class VKTQuotation;
class WZDelayedInvocation;
struct VKTPreviewMapPin;

/*!
    \brief A map of a geographic document or of one of its quotations: a pin for each quotation
    (of the document's oldest layer with quotations, narrowed by the global filters), the region
    fitted to them or, for a single one, centred on it at its distance. Pins come from the
    quotations' geographic locators on the main thread; a locator whose latitude or longitude is
    not a number or lies outside the globe gives no pin. Always pans and zooms, on white.

    Updates are coalesced ("VKTEntityGeoDocPreviewArea UVI") and follow, while the view is
    installed, the entity, the changes of the project's main context and the finished passes of
    its query context. Without a map (no maker installed) only "No Preview Available" shows.

    \note Main thread only.
*/
class VKTEntityGeoDocPreviewArea : public VKTArea
{
    Q_OBJECT
    TAVREL_OBJECT(VKTEntityGeoDocPreviewArea, VKTArea)

public:
    // \a scrollable, \a allowsManualZooming and \a backgroundColor are taken as on, on and white
    // whatever is given.
    VKTEntityGeoDocPreviewArea(const std::shared_ptr<VKTProjectController> &projectController,
                               bool scrollable, bool allowsManualZooming,
                               const QColor &backgroundColor, QObject *parent = nullptr);
    ~VKTEntityGeoDocPreviewArea() override;

    Platform::ManagedObject *entity() const { return m_entity.get(); }
    void setEntity(Platform::ManagedObject *entity);

    VKTPreviewMapView *mapView() const { return m_mapView.get(); }
    VKTPlaceholderView *placeholderView() const;
    const std::shared_ptr<WZDelayedInvocation> &updateViewInvocation() const
    {
        return m_updateViewInvocation;
    }

    void updateView();
    // The map could not load: it is hidden, and the placeholder is left as it stands.
    void mapViewDidFailLoadingMap();

    // The pin of a geographic locator with a latitude and a longitude on the globe, else none.
    static std::optional<VKTPreviewMapPin> pinForQuotation(const VKTQuotation *quotation);

protected:
    void loadView() override;
    void viewWillUnload() override;
    void viewDidInstall() override;
    void viewWillUninstall() override;

private:
    void showMap();

    std::weak_ptr<VKTProjectController> m_projectController;
    Platform::WeakRef<Platform::ManagedObject> m_entity;
    std::unique_ptr<VKTPreviewMapView> m_mapView;
    QPointer<VKTPlaceholderView> m_placeholderView;
    bool m_managesPlaceholder = true;
    std::shared_ptr<WZDelayedInvocation> m_updateViewInvocation;
    QList<Platform::NotificationCenter::ObserverToken> m_observers;
    bool m_installed = false;
};
