#pragma once

#include "EditorsUI/VKTDocumentEditorArea.h"
#include "PagedEditorsUI/VKTMKPinAnnotationView.h"
#include "PagedEditorsUI/VKTMapSuggestionController.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QLabel;
class WZActionBar;
class WZCancellable;
class WZDelayedInvocation;

/*!
    \brief The editor of geographic documents: the offline map with one red pin a quotation of
    the selected layer beside the coding margin, the location search on the map, an action bar
    (map, satellite, hybrid; "Show buildings"; the margin toggle) and the insert marker (a blue
    pin placed by a click or a search pick) from which quotations are made, coded or dropped on.

    The margin lays the quotations out along the world's vertical extent in map points and
    scrolls with the map (VKTMapRules::marginGeometry); printing shows the visible map with its
    pins beside a margin for print.

    The saved state is the base's; the map type, the buildings setting, the region and the
    marker are not kept.

    \note Main thread only.
*/
class VKTGeoDocumentEditorArea : public VKTDocumentEditorArea,
                                 public VKTMKMapViewDelegate,
                                 public VKTDropReceiveDelegate,
                                 public VKTMapSuggestionControllerDelegate
{
    Q_OBJECT
    TAVREL_OBJECT(VKTGeoDocumentEditorArea, VKTDocumentEditorArea)

public:
    static VKTGeoDocumentEditorArea *make(VKTDocument *document,
                                          VKTWindowedProjectController *projectController,
                                          Platform::Error *error);
    VKTGeoDocumentEditorArea(VKTDocument *document, VKTWindowedProjectController *projectController,
                             QObject *parent = nullptr);
    ~VKTGeoDocumentEditorArea() override;

    VKTMKMapView *mapView() const { return m_mapView; }
    WZActionBar *actionBar() const { return m_actionBar; }
    QCheckBox *buildingsButton() const { return m_buildingsButton; }
    QAbstractButton *marginButton() const { return m_marginButton; }
    QList<QAbstractButton *> mapTypeButtons() const { return m_mapTypeButtons; }
    VKTMapSuggestionController *suggestionController() const
    {
        return m_suggestionController.get();
    }
    QString optionalQuotationName() const { return m_optionalQuotationName; }
    bool initialZoomed() const { return m_initialZoomed; }
    VKTMKAnnotationPtr annotationForQuotation(VKTQuotation *quotation) const;
    VKTQuotation *quotationForAnnotation(const VKTMKAnnotationPtr &annotation) const;
    VKTMKAnnotationPtr currentHighlightedAnnotation() const
    {
        return m_currentHighlightedAnnotation;
    }

    // The one-time fit of the first display; then the map becomes the first responder.
    void viewDidAppear();
    void ensureFirstResponder();
    void updateView();
    void scheduleUpdateView();
    void updateMarginButton();
    void selectMapType(int tag);
    void updateMarginViewFrame();

    // --- The marker and the commands ---
    bool hasTemporarySelection() const override;
    VKTLocatorPtr temporarySelectionLocator() const override;
    void newGeoQuotationFromSelection();
    void assignGeoTags();
    void assignGeoTagsAgain();
    void assignGeoTagInVivo();
    void createMapSnapshotDocument();
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
    void scrollToQuotation(VKTQuotation *quotation, bool animated) override;

    // --- Map delegate ---
    VKTMKPinAnnotationView *viewForAnnotation(VKTMKMapView *map,
                                              const VKTMKAnnotationPtr &annotation) override;
    void didSelectAnnotationView(VKTMKMapView *map, VKTMKPinAnnotationView *view) override;
    void didDeselectAnnotationView(VKTMKMapView *map, VKTMKPinAnnotationView *view) override;
    void regionDidChange(VKTMKMapView *map, bool animated) override;
    void didChangeDragState(VKTMKMapView *map, VKTMKPinAnnotationView *view,
                            VKTMKAnnotationDragState state, VKTMKAnnotationDragState old) override;
    void insertMarker(const Platform::Coordinate &coordinate) override;
    void magnified() override;
    void scrolledToLocationWithY(double latitude) override;
    // An error 128 "Unable to load map. There may be network issues." on the map's window; the
    // offline map never fails to load, so nothing calls this but a failing map source.
    void mapViewDidFailLoadingMap();

    // --- Drops and menus of the pins ---
    void handleDropEvent(Platform::Pasteboard *pasteboard,
                         const VKTMKAnnotationPtr &annotation) override;
    void handleDropFromInsertEvent(Platform::Pasteboard *pasteboard,
                                   const VKTMKAnnotationPtr &annotation) override;
    Platform::Menu *insertionMenu() override;
    Platform::Menu *menuForAnnotation(const VKTMKAnnotationPtr &annotation) override;

    // --- Search ---
    void mapSuggestionControllerDidSelectMapItem(VKTMapSuggestionController *controller,
                                                 const VKTMapRules::Place &place) override;

    // --- Margin ---
    VKTLocationRange marginViewLocationRangeForQuotation(VKTMarginView *margin,
                                                         VKTQuotation *quotation) override;
    void marginViewDidSelectQuotations(VKTMarginView *margin,
                                       const QList<VKTQuotation *> &quotations) override;
    void marginViewDidChangeScrollLocation(VKTMarginView *margin, double location) override;
    Platform::Rect boundsForLocator(const VKTLocatorPtr &locator) const;
    Platform::Rect boundsForLocatorForPrinting(const VKTLocatorPtr &locator) const;
    void didCollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) override;
    void didUncollapseItem(WZPrioritySplitView *splitView, WZPrioritySplitViewItem *item) override;

    // --- Printing ---
    void loadPrintingView() override;
    void loadDocumentViewForPrint() override;
    QLabel *printPageView() const { return m_printPageView.get(); }
    Platform::Rect pageViewBounds() const { return m_pageViewBounds; }

protected:
    void loadView() override;
    Platform::View *loadDocumentViewForScreenWithFrame(const Platform::Rect &frame) override;
    VKTMarginView *loadMarginViewForScreenWithFrame(const Platform::Rect &frame) override;
    void viewDidInstall() override;
    void viewWillUninstall() override;

private:
    // The current quotations the map can place: those whose position is a number.
    QList<VKTQuotation *> placedQuotations() const;
    void registerGeoCommands();
    void loadActionBar();
    void configureToolbar();
    void removeMarker();
    void setMarker(const VKTMKAnnotationPtr &marker);
    void afterMarkerChange();
    VKTLocatorPtr locatorForAnnotation(const VKTMKAnnotationPtr &annotation) const;
    QPointF dropPointForAnnotation(const VKTMKAnnotationPtr &annotation) const;
    void codeAtMarker(const VKTLocatorPtr &locator, const QStringList &names, bool inVivo,
                      bool keepMarker);
    void loadGeoMarginViewForPrint();

    QPointer<VKTMKMapView> m_mapView;
    QPointer<WZActionBar> m_actionBar;
    QPointer<QCheckBox> m_buildingsButton;
    QPointer<QAbstractButton> m_marginButton;
    QList<QAbstractButton *> m_mapTypeButtons;
    QList<QPointer<QWidget>> m_actionBarViews;
    std::shared_ptr<WZDelayedInvocation> m_updateViewInvocation;
    QString m_optionalQuotationName;
    std::unique_ptr<VKTMapSuggestionController> m_suggestionController;
    QHash<VKTMKPointAnnotation *, VKTQuotation *> m_quotationAnnotations;
    QHash<VKTQuotation *, VKTMKAnnotationPtr> m_annotationQuotations;
    VKTMKAnnotationPtr m_currentHighlightedAnnotation;
    bool m_initialZoomed = false;
    bool m_updatingMarginScrollLocation = false;
    Platform::Rect m_pageViewBounds;
    std::unique_ptr<QLabel> m_printPageView;
    QList<QMetaObject::Connection> m_connections;
    std::shared_ptr<WZCancellable> m_activeObservation;
};
