/*
 * Plugs the paged editors and the map preview into the program. install() stores one maker per
 * renderer type with VKTEditorAreas and one map maker with VKTPreviewMapView, so areas and maps
 * are built only when those makers are called. The editor makers forward their document,
 * controller and error pointer unchanged, while PreviewMap adapts a VKTMKMapView to the preview's
 * interface.
 */
#include "PagedEditorsUI/VKTPagedEditorsUI.h"

#include "ModelKit/Model/VKTModelTypes.h"
#include "PagedEditors/VKTGeoContentImage.h"
#include "PagedEditorsUI/VKTGeoDocumentEditorArea.h"
#include "PagedEditorsUI/VKTImageDocumentEditorArea.h"
#include "PagedEditorsUI/VKTMKPinAnnotationView.h"
#include "PagedEditorsUI/VKTPDFDocumentEditorArea.h"
#include "PreviewsUI/VKTPreviewMapView.h"
#include "ProjectControllerUI/VKTEditorAreas.h"

namespace {

// The geographic preview's map: the offline map with pins that can be neither selected nor
// moved.
class PreviewMap : public VKTPreviewMapView
{
public:
    PreviewMap()
        : m_map(new VKTMKMapView(Platform::Rect(0, 0, 200, 200)))
    { }
    // The map starts without a parent. Once its widget has been put into another one, Qt's parent
    // deletes it, so it is deleted here only while it has no parent; if the parent went first, the
    // QPointer is null and nothing is left to do.
    ~PreviewMap() override
    {
        if (m_map && !m_map->parentWidget())
            delete m_map.data();
    }
    QWidget *widget() override { return m_map; }
    void removeAllAnnotations() override { m_map->removeAllAnnotations(); }
    void addAnnotations(const QList<VKTPreviewMapPin> &pins) override
    {
        for (const VKTPreviewMapPin &pin : pins) {
            auto annotation = std::make_shared<VKTMKPointAnnotation>(
                Platform::Coordinate { pin.latitude, pin.longitude });
            m_map->addAnnotation(annotation);
            // The view is asked for after the pin has been added to the map. When there is none,
            // the pin stays on the map without these two settings.
            if (VKTMKPinAnnotationView *view = m_map->viewForAnnotation(annotation)) {
                view->setEnabled(false);
                view->setDraggable(false);
            }
        }
    }
    qsizetype numberOfAnnotations() const override { return m_map->annotations().size(); }
    void showAllAnnotations(bool animated) override
    {
        // Takes in the annotations on the map now, including those of earlier addAnnotations()
        // calls.
        m_map->showAnnotations(m_map->annotations(), animated);
    }
    void centerMap(double latitude, double longitude, double distance, bool animated) override
    {
        m_map->centerMap({ latitude, longitude }, distance, animated);
    }
    void setZoomEnabled(bool enabled) override { m_map->setZoomEnabled(enabled); }
    void setScrollEnabled(bool enabled) override { m_map->setScrollEnabled(enabled); }
    void setShowsScale(bool shows) override { m_map->setShowsScale(shows); }
    void setRotateEnabled(bool enabled) override { m_map->setRotateEnabled(enabled); }

private:
    // Cleared by Qt when a parent deletes the map. The destructor tests for that; the forwarding
    // calls above need a live map.
    QPointer<VKTMKMapView> m_map;
};

} // namespace

void VKTPagedEditorsUI::install()
{
    VKTEditorAreas::registerDocumentEditorMaker(
        VKTRendererTypeImage,
        [](VKTDocument *document, VKTWindowedProjectController *projectController,
           Platform::Error *error) -> VKTArea * {
            return VKTImageDocumentEditorArea::make(document, projectController, error);
        });
    VKTEditorAreas::registerDocumentEditorMaker(
        VKTRendererTypePDF,
        [](VKTDocument *document, VKTWindowedProjectController *projectController,
           Platform::Error *error) -> VKTArea * {
            return VKTPDFDocumentEditorArea::make(document, projectController, error);
        });
    VKTEditorAreas::registerDocumentEditorMaker(
        VKTRendererTypeGeo,
        [](VKTDocument *document, VKTWindowedProjectController *projectController,
           Platform::Error *error) -> VKTArea * {
            return VKTGeoDocumentEditorArea::make(document, projectController, error);
        });
    // A new PreviewMap comes from each call, so previews do not share a map widget or its pins.
    VKTPreviewMapView::setMaker([] { return std::make_unique<PreviewMap>(); });
    VKTGeoContentImage::install();
}
