/*
 * Runs the editor for geographic documents: quotations appear as pins on a map, beside a margin
 * that scrolls in step with it. updateView is the hub, rebuilding the tables between quotations
 * and annotations, the highlighted pin and the margin selection. Clicks, drags, drops and search
 * picks arrive through delegate methods, while menu and toolbar commands arrive by action name. A
 * single insert marker on the map is the temporary selection from which commands create or code a
 * quotation. One flag shared by both scroll directions keeps map and margin from driving each
 * other in a loop.
 */
#include "PagedEditorsUI/VKTGeoDocumentEditorArea.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTCreateGeoDocumentAction.h"
#include "EditingActions/VKTCreateQuotationAndDropAction.h"
#include "EditingActions/VKTCreateQuotationAndTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTCreateQuotationsAction.h"
#include "EditingActions/VKTCreateTagsAndLinkToQuotationsAction.h"
#include "EditingActions/VKTDropAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActionsUI/VKTDropPasteboardReading.h"
#include "EditorsUI/Printing/VKTMKMapPrintingView.h"
#include "Externals/WZFoundation/ActionBar/WZActionBar.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitView.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "InterfaceUI/Controls/VKTNonAnimatedSearchField.h"
#include "InterfaceUI/NSApplication+VKTErrorPresentation.h"
#include "InterfaceUI/NSView+VKTScreen.h"
#include "Library/VKTUpdateQuotationAction.h"
#include "MarginUI/VKTMarginView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "PagedEditors/VKTMapRules.h"
#include "PagedEditorsUI/PagedEditorsUILogging.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/ScrollView.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTGeoLocator.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Shell/VKTConstants.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double GeoActionBarHeight = 21;
constexpr qint64 MapLoadErrorCode = 128;

void geoBeep()
{
    Platform::Application::shared().beep();
}

// A null result counts as not completed, so callers need no separate check before they change
// selection, marker or pins.
bool geoCompleted(const VKTActionResultPtr &result)
{
    return result && result->hasCompleted();
}

// Shared by the in-vivo command and its validation, so both judge a name by the same text: a name
// made up of white space alone is empty for both.
QString geoCleaned(const QString &text)
{
    return VKTAdditions::vkt_stringByRemovingLineBreaksAndTrimmingWhitespace(text);
}

// Scales the widget's own font by 11/13 instead of setting a fixed size: a 13 point font becomes
// 11 points, and a 26 point one 22.
QFont geoActionBarFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    return font;
}

} // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const Platform::ObjectClass &VKTGeoDocumentEditorArea::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTGeoDocumentEditorArea>(u"VKTGeoDocumentEditorArea"_s)
              .build();
    return info;
}

// Nothing here can fail: the error argument is left untouched and the result is not null.
VKTGeoDocumentEditorArea *
VKTGeoDocumentEditorArea::make(VKTDocument *document,
                               VKTWindowedProjectController *projectController, Platform::Error *)
{
    // A geographic document has no content to read: its map is the program's own.
    return new VKTGeoDocumentEditorArea(document, projectController);
}

VKTGeoDocumentEditorArea::VKTGeoDocumentEditorArea(VKTDocument *document,
                                                   VKTWindowedProjectController *projectController,
                                                   QObject *parent)
    : VKTDocumentEditorArea(document, projectController, parent)
{
    // The delayed block holds a guarded pointer, so a call that comes after the area has gone does
    // nothing.
    const QPointer<VKTGeoDocumentEditorArea> self(this);
    m_updateViewInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [self] {
            if (self)
                self->updateView();
        },
        u"VKTGeoDocumentEditorArea UVI"_s);
    registerGeoCommands();
}

// Cuts the ways back into this object first: the pending update, the signal connections and the
// two delegates. The suggestion controller is a member and still exists while this body runs, so
// without the reset it could call a half-destroyed area.
VKTGeoDocumentEditorArea::~VKTGeoDocumentEditorArea()
{
    m_updateViewInvocation->cancel();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    if (m_suggestionController)
        m_suggestionController->setDelegate(nullptr);
    if (m_mapView)
        m_mapView->setDelegate(nullptr);
    removeOwnToolbarItems();
    // The guarded pointers turn null when the action bar has already deleted a widget as its
    // child, so just the views that are still alive are deleted here. Taking the list out first
    // leaves the member empty during the deletions.
    for (const QPointer<QWidget> &widget : std::exchange(m_actionBarViews, {}))
        delete widget.data();
}

// Ties action names to methods. The toolbar, insertionMenu and validateUserInterfaceItem use the
// same strings, so a name changed here must change there too.
void VKTGeoDocumentEditorArea::registerGeoCommands()
{
    addActionHandler(u"newQuotationFromSelection:"_s,
                     [this](QObject *) { newGeoQuotationFromSelection(); });
    addActionHandler(u"assignTags:"_s, [this](QObject *) { assignGeoTags(); });
    addActionHandler(u"assignTagsAgain:"_s, [this](QObject *) { assignGeoTagsAgain(); });
    addActionHandler(u"assignTagInVivo:"_s, [this](QObject *) { assignGeoTagInVivo(); });
    addActionHandler(u"createMapSnapshotDocument:"_s,
                     [this](QObject *) { createMapSnapshotDocument(); });
    addActionHandler(u"performFindPanelAction:"_s, [this](QObject *sender) {
        // A missing sender, or one without a "tag" property, gives an invalid variant and so tag
        // 1. A sender whose tag is 7 passes 7 on to the map.
        const QVariant tag = sender ? sender->property("tag") : QVariant();
        if (m_mapView)
            m_mapView->performFindPanelAction(tag.isValid() ? tag.toLongLong() : 1);
    });
}

// --- Views ---

void VKTGeoDocumentEditorArea::loadView()
{
    // The base must run first: loadActionBar appends its widgets to the layout of view().
    VKTDocumentEditorArea::loadView();
    loadActionBar();
    configureToolbar();
}

Platform::View *
VKTGeoDocumentEditorArea::loadDocumentViewForScreenWithFrame(const Platform::Rect &frame)
{
    // A newly loaded map has not been zoomed yet, so viewDidAppear must do its first zoom again.
    m_initialZoomed = false;
    auto *container = new WZView(frame);
    container->setObjectName(u"geoDocumentView"_s);
    // Adding the map to this layout makes it a child of the container, which then owns it.
    // m_mapView is just a reference to it.
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    // The map starts at the origin because its frame is relative to the container, while the given
    // frame places the container itself.
    auto *map = new VKTMKMapView(Platform::Rect(Platform::Point(), frame.size));
    map->setRotateEnabled(false);
    map->setPitchEnabled(false);
    map->setShowsZoomControls(true);
    map->setShowsScale(true);
    map->setDelegate(this);
    map->setShowSearchField(true);
    layout->addWidget(map);
    m_mapView = map;
    // On a reload this assignment destroys the earlier controller, which was tied to the search
    // field of the earlier map.
    m_suggestionController = std::make_unique<VKTMapSuggestionController>(map->searchField());
    m_suggestionController->setDelegate(this);
    return container;
}

VKTMarginView *
VKTGeoDocumentEditorArea::loadMarginViewForScreenWithFrame(const Platform::Rect &frame)
{
    VKTMarginView *margin = VKTDocumentEditorArea::loadMarginViewForScreenWithFrame(frame);
    // Locations in this margin are y values of the map's world rectangle, so the margin has to run
    // in the same direction as the map. loadGeoMarginViewForPrint sets the same for the printed
    // margin.
    if (margin)
        margin->setFlipped(true);
    return margin;
}

// Builds the bar below the document: map type segments, buildings checkbox, flexible space and
// margin button. If the view has no box layout nothing is built and the button members stay unset,
// which is why other methods test them before use.
void VKTGeoDocumentEditorArea::loadActionBar()
{
    auto *layout = qobject_cast<QBoxLayout *>(view()->layout());
    if (!layout)
        return;
    auto *separator = new WZSeparator;
    separator->setLevel(2);
    separator->setFixedHeight(1);
    layout->addWidget(separator);
    auto *bar = new WZActionBar(Platform::Rect(0, 0, view()->bounds().width(), GeoActionBarHeight));
    bar->setObjectName(u"geoActionBar"_s);
    bar->setFixedHeight(int(GeoActionBarHeight));
    bar->setBackgroundColor(VKTInterfaceColor::white());
    bar->setEdgeInsets({ 0, 6, 0, 6 });
    layout->addWidget(bar);
    m_actionBar = bar;

    // The map types as three segments, one checked at a time.
    auto *segments = new QWidget;
    auto *segmentsLayout = new QHBoxLayout(segments);
    segmentsLayout->setContentsMargins(0, 0, 0, 0);
    segmentsLayout->setSpacing(0);
    // A button group is exclusive by default, which is what keeps one segment checked. The ids
    // given to it are the tags that selectMapType takes.
    auto *group = new QButtonGroup(segments);
    const struct
    {
        QString title;
        QString toolTip;
    } types[] = {
        { tr("Map"), tr("Show the classic map") },
        { tr("Satellite"), tr("Show the satellite view") },
        { tr("Hybrid"), tr("Show the satellite view with map overlay") },
    };
    m_mapTypeButtons.clear();
    for (int tag = 0; tag < 3; ++tag) {
        auto *button = new QToolButton;
        button->setObjectName(u"mapTypeSegment%1"_s.arg(tag));
        button->setText(types[tag].title);
        button->setToolTip(types[tag].toolTip);
        button->setCheckable(true);
        // Tag 0 is the standard map in selectMapType, so the first segment starts out checked.
        button->setChecked(tag == 0);
        button->setFont(geoActionBarFont(bar));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        group->addButton(button, tag);
        segmentsLayout->addWidget(button);
        m_mapTypeButtons.append(button);
    }
    // idClicked comes from a click and not from setChecked, so selectMapType can check a button in
    // code without being called again.
    connect(group, &QButtonGroup::idClicked, this, [this](int tag) { selectMapType(tag); });

    const QString buildings = tr("Show buildings");
    auto *checkbox = new QCheckBox(buildings);
    checkbox->setObjectName(u"buildingsButton"_s);
    checkbox->setFont(geoActionBarFont(bar));
    checkbox->setToolTip(tr("Show building outlines in standard view when zoomed in"));
    // The map is told to flip its setting, not which state to take, so box and map must start out
    // in agreement. toggled also fires when the box is changed in code, which would flip the map
    // as well.
    connect(checkbox, &QCheckBox::toggled, this, [this] {
        if (m_mapView)
            m_mapView->toggleBuildings();
    });
    m_buildingsButton = checkbox;
    // The width follows the translated label: a text 90 wide asks for 90 + 24 = 114, so a longer
    // translation gets a wider item.
    const double checkboxWidth = QFontMetrics(checkbox->font()).horizontalAdvance(buildings) + 24.0;

    auto *margin = new QToolButton;
    margin->setObjectName(u"marginButton"_s);
    margin->setAutoRaise(true);
    margin->setCheckable(true);
    margin->setChecked(true);
    const QString icon = Platform::Bundle::mainBundle().pathForResource(
        u"Icons/VKTToggleViewRightTemplate"_s, u"svg"_s);
    if (!icon.isEmpty())
        margin->setIcon(QIcon(icon));
    margin->setIconSize(QSize(15, 15));
    margin->setToolTip(tr("Show/Hide Margin"));
    // A click checks or unchecks the button by itself at once. updateMarginButton later sets it
    // from the real state of the margin, and as setChecked emits no clicked signal, that does not
    // toggle the margin again.
    connect(margin, &QToolButton::clicked, this, [this] { toggleMargin(m_marginButton); });
    m_marginButton = margin;

    // The flexible space between the controls and the margin button.
    const auto space = actionBarViewItem(actionBarHolderOf(new QWidget), {}, {}, {});
    space->setPriorityIndex(1);
    QList<std::shared_ptr<WZActionBarItem>> items {
        actionBarViewItem(actionBarHolderOf(segments), { 130, 0 }, { 130, 0 }, { 0, 0, 0, 0 }),
        separatorActionBarItem(),
        actionBarViewItem(actionBarHolderOf(checkbox), { checkboxWidth, 14 }, { checkboxWidth, 0 },
                          { 0, 4, 0, 4 }),
        space,
        actionBarViewItem(actionBarHolderOf(margin), { 23, 0 }, { 23, 0 }, {}),
    };
    // Remembers the views that have no parent yet, before the bar gets the items. Until something
    // adopts them nobody else would delete them, and the destructor works from this list.
    for (const auto &item : std::as_const(items)) {
        if (item->view() && item->view()->parentWidget() == nullptr)
            m_actionBarViews.append(item->view());
    }
    bar->setItems(items);
    // Views that the bar did not take as children in setItems are adopted here, so that they go
    // away with the bar.
    for (const QPointer<QWidget> &widget : std::as_const(m_actionBarViews)) {
        if (widget && !widget->parentWidget())
            widget->setParent(bar);
    }
}

// The items send action names registered in registerGeoCommands, and validateUserInterfaceItem
// decides by the same names whether they are enabled. The destructor takes the items out again.
void VKTGeoDocumentEditorArea::configureToolbar()
{
    setOwnToolbarItems({
        createToolbarItem(tr("Quotation from Selection Pin"), u"newQuotationFromSelection:"_s,
                          u"QuotationFromSelection"_s),
        createToolbarItem(tr("Add Coding"), u"assignTags:"_s, u"AddCoding"_s),
        createToolbarItem(tr("Quick Coding"), u"assignTagsAgain:"_s, u"QuickCoding"_s),
        createToolbarItem(tr("Create Snapshot Document"), u"createMapSnapshotDocument:"_s,
                          u"Snapshot"_s),
    });
}

void VKTGeoDocumentEditorArea::updateMarginButton()
{
    if (m_marginButton)
        m_marginButton->setChecked(!isMarginCollapsed());
}

// The margin can collapse by other means than the button, so the button is set from the split
// view's callbacks. The base goes first, so that isMarginCollapsed is read after it has handled
// the change.
void VKTGeoDocumentEditorArea::didCollapseItem(WZPrioritySplitView *splitView,
                                               WZPrioritySplitViewItem *item)
{
    VKTDocumentEditorArea::didCollapseItem(splitView, item);
    updateMarginButton();
}

void VKTGeoDocumentEditorArea::didUncollapseItem(WZPrioritySplitView *splitView,
                                                 WZPrioritySplitViewItem *item)
{
    VKTDocumentEditorArea::didUncollapseItem(splitView, item);
    updateMarginButton();
}

// Tag 1 is satellite and tag 2 hybrid; other tags, such as 0 or 7, give the standard map. The
// range check keeps a tag like 7 from reaching into the button list.
void VKTGeoDocumentEditorArea::selectMapType(int tag)
{
    if (!m_mapView)
        return;
    const Platform::MapType type = tag == 1 ? Platform::MapType::Satellite
        : tag == 2                          ? Platform::MapType::Hybrid
                                            : Platform::MapType::Standard;
    m_mapView->setMapType(type);
    if (tag >= 0 && tag < m_mapTypeButtons.size() && !m_mapTypeButtons.at(tag)->isChecked())
        m_mapTypeButtons.at(tag)->setChecked(true);
    // Buildings belong to the standard map; the setting stays for when it comes back.
    if (m_buildingsButton)
        m_buildingsButton->setEnabled(type == Platform::MapType::Standard);
}

// --- Installation ---

QList<VKTQuotation *> VKTGeoDocumentEditorArea::placedQuotations() const
{
    QList<VKTQuotation *> placed;
    for (VKTQuotation *quotation : currentQuotations()) {
        const VKTLocatorPtr locator = locatorForQuotation(quotation);
        const auto *geo = dynamic_cast<const VKTGeoLocator *>(locator.get());
        if (geo && !std::isnan(geo->latitude()) && !std::isnan(geo->longitude()))
            placed.append(quotation);
    }
    return placed;
}

void VKTGeoDocumentEditorArea::viewDidInstall()
{
    VKTDocumentEditorArea::viewDidInstall();
    // A position that is no number has no place on the map, and so none in the margin.
    if (marginView())
        marginView()->setQuotations(placedQuotations());
    // The connections are kept so that viewWillUninstall can drop them. Without that, a second
    // installation would run each handler twice.
    m_connections = {
        connect(this, &VKTDocumentEditorArea::currentQuotationsChanged, this,
                [this] {
                    // The margin gets the new list at once, while the pins wait for the scheduled
                    // update, which also reloads the margin's locations.
                    if (marginView())
                        marginView()->setQuotations(placedQuotations());
                    scheduleUpdateView();
                }),
        connect(this, &VKTDocumentEditorArea::selectedQuotationsChanged, this,
                [this] { scheduleUpdateView(); }),
        connect(this, &VKTDocumentEditorArea::highlightedQuotationChanged, this,
                [this] { scheduleUpdateView(); }),
        // Moved quotations (an undo, another editor) come with a change of the context.
        connect(this, &VKTDocumentEditorArea::documentContextDidChange, this,
                [this] {
                    scheduleUpdateView();
                    updateMarginViewFrame();
                }),
    };
    // Runs directly and not through the delayed invocation, because the viewDidAppear queued below
    // reads the pins it builds.
    updateView();
    updateMarginViewFrame();
    updateMarginButton();
    const QPointer<VKTGeoDocumentEditorArea> self(this);
    // An editor made active again gives the map the keys.
    m_activeObservation = WZBlockObservation::observationWithObject(
        this, u"active"_s, WZKeyValueObservingOptionEqualCheck,
        [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (self)
                self->ensureFirstResponder();
        });
    // Queued so that the first zoom and the change of focus happen from the event loop, after the
    // whole installation has returned.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->viewDidAppear();
        },
        Qt::QueuedConnection);
}

// Undoes viewDidInstall before the base takes its turn: connections, pending update and
// observation go first, so none of them can reach a view that is being taken down. The exchanged
// list is left empty, and the destructor then finds nothing more to disconnect.
void VKTGeoDocumentEditorArea::viewWillUninstall()
{
    for (const QMetaObject::Connection &connection : std::exchange(m_connections, {}))
        disconnect(connection);
    m_updateViewInvocation->cancel();
    if (m_activeObservation)
        m_activeObservation->cancel();
    m_activeObservation.reset();
    VKTDocumentEditorArea::viewWillUninstall();
}

// Does the first zoom once for a loaded map and then takes the focus. Without a map the flag stays
// false, so the zoom is still open for a later call.
void VKTGeoDocumentEditorArea::viewDidAppear()
{
    if (!m_initialZoomed && m_mapView) {
        const QList<VKTMKAnnotationPtr> annotations = m_annotationQuotations.values();
        // A lone pin has no extent to fit, so the map is centred on it at the distance stored in
        // its locator. With three pins, or none, the whole list goes to showAnnotations instead.
        if (annotations.size() == 1) {
            VKTQuotation *quotation = m_annotationQuotations.keys().first();
            const VKTLocatorPtr locator = locatorForQuotation(quotation);
            if (const auto *geo = dynamic_cast<const VKTGeoLocator *>(locator.get()))
                m_mapView->centerMap({ geo->latitude(), geo->longitude() }, geo->distance());
        } else {
            m_mapView->showAnnotations(annotations, true);
        }
        m_initialZoomed = true;
    }
    ensureFirstResponder();
}

// Gives the map the keys unless the focus is already somewhere inside this editor. An inactive
// area, or a map without a window, leaves the focus alone.
void VKTGeoDocumentEditorArea::ensureFirstResponder()
{
    if (!isActive() || !m_mapView)
        return;
    Platform::Window *window = m_mapView->platformWindow();
    if (!window)
        return;
    // The nearest area above the current responder decides. If it is this one, the focus stays
    // where it is, for instance in a field inside the editor; if it is another area, or there is
    // none, the map takes over.
    for (Platform::Responder *responder = window->firstResponder(); responder;
         responder = responder->nextResponder()) {
        if (auto *area = dynamic_cast<VKTArea *>(responder)) {
            if (area == this)
                return;
            break;
        }
    }
    window->makeFirstResponder(m_mapView);
}

// --- Pins ---

void VKTGeoDocumentEditorArea::scheduleUpdateView()
{
    m_updateViewInvocation->schedule();
}

VKTMKAnnotationPtr VKTGeoDocumentEditorArea::annotationForQuotation(VKTQuotation *quotation) const
{
    return m_annotationQuotations.value(quotation);
}

// Gives null for a null annotation and for the insert marker, which updateView does not enter in
// the table. Callers rely on that to tell the marker from a quotation's pin.
VKTQuotation *
VKTGeoDocumentEditorArea::quotationForAnnotation(const VKTMKAnnotationPtr &annotation) const
{
    return annotation ? m_quotationAnnotations.value(annotation.get()) : nullptr;
}

// Brings pins, highlight and margin in line with currentQuotations and selectedQuotations. Code
// that creates or moves a quotation calls updateCurrentQuotations and sets the selection first,
// since this method just reads them.
void VKTGeoDocumentEditorArea::updateView()
{
    // A quotation whose position did not change keeps its pin (and the map the pin's view).
    const QHash<VKTQuotation *, VKTMKAnnotationPtr> previous
        = std::exchange(m_annotationQuotations, {});
    // Both tables are rebuilt together, as each is the reverse of the other. Without a map they
    // stay empty.
    m_quotationAnnotations.clear();
    m_currentHighlightedAnnotation.reset();
    if (!m_mapView)
        return;
    const QList<VKTQuotation *> selected = selectedQuotations();
    // Read before the margin is changed further down, because setSelectedQuotations there replaces
    // this selection.
    const QList<VKTQuotation *> marginSelected
        = marginView() ? marginView()->selectedQuotations() : QList<VKTQuotation *>();
    QList<VKTMKAnnotationPtr> annotations;
    for (VKTQuotation *quotation : currentQuotations()) {
        const VKTLocatorPtr locator = locatorForQuotation(quotation);
        const auto *geo = dynamic_cast<const VKTGeoLocator *>(locator.get());
        // A position that is no number has no place on the map (the stored value stays).
        if (!geo || std::isnan(geo->latitude()) || std::isnan(geo->longitude()))
            continue;
        VKTMKAnnotationPtr annotation = previous.value(quotation);
        // Exact comparison is enough, since an unmoved quotation gives back the same stored
        // numbers. The NaN test above has to come first: NaN differs from itself, so such a pin
        // would be made anew on each update.
        if (!annotation || annotation->coordinate.latitude != geo->latitude()
            || annotation->coordinate.longitude != geo->longitude())
            annotation = VKTMKMapView::createAnnotationFrom(*geo);
        // A selected quotation overrides a highlight taken from the margin, which merely fills a
        // gap. With A, B and C on the map, A selected in the margin and B in the editor, A is
        // taken first, B replaces it and C changes nothing. Of several selected quotations the
        // last one wins.
        if (selected.contains(quotation))
            m_currentHighlightedAnnotation = annotation;
        else if (!m_currentHighlightedAnnotation && marginSelected.contains(quotation))
            m_currentHighlightedAnnotation = annotation;
        // The key is a bare pointer. It stays valid because the other table holds the shared
        // pointer for as long as this entry exists.
        m_quotationAnnotations.insert(annotation.get(), quotation);
        m_annotationQuotations.insert(quotation, annotation);
        annotations.append(annotation);
    }
    // setAnnotations gets the complete list, so the marker has to be added or it would be missing
    // from it. It stays out of both tables.
    if (VKTMKAnnotationPtr marker = m_mapView->insertMarker())
        annotations.append(marker);
    if (marginView())
        marginView()->reloadLocations();
    // The highlight is settled before this call, because viewForAnnotation reads it for the views
    // of new pins.
    m_mapView->setAnnotations(annotations);
    // A kept pin shows whether it is the highlighted one, as a new one is made to.
    for (const VKTMKAnnotationPtr &annotation : std::as_const(annotations)) {
        if (annotation == m_mapView->insertMarker())
            continue;
        if (VKTMKPinAnnotationView *view = m_mapView->viewForAnnotation(annotation))
            view->setSelected(annotation == m_currentHighlightedAnnotation);
    }
    if (marginView())
        marginView()->setSelectedQuotations(selected);
    m_mapView->setCurrentCursor(Platform::Cursor::arrowCursor());
}

VKTMKPinAnnotationView *
VKTGeoDocumentEditorArea::viewForAnnotation(VKTMKMapView *map, const VKTMKAnnotationPtr &annotation)
{
    // The null test matters: without a marker insertMarker() is null too, and a null annotation
    // would otherwise be taken for the marker.
    if (annotation && annotation == map->insertMarker()) {
        auto *view = new VKTMKInsertPinAnnotationView(annotation, u"insertMarker"_s);
        view->setDraggable(true);
        view->setDelegate(this);
        view->setPinTintColor(VKTInterfaceColor::blue());
        return view;
    }
    auto *view = new VKTMKQuotationPinAnnotationView(annotation, QString());
    view->setDraggable(true);
    view->setDelegate(this);
    view->setSelected(annotation == m_currentHighlightedAnnotation);
    return view;
}

void VKTGeoDocumentEditorArea::didSelectAnnotationView(VKTMKMapView *map,
                                                       VKTMKPinAnnotationView *view)
{
    // Only a click on the pin counts: a selection the editor asked for itself is not handled
    // again. The cursor the pins set is for display only.
    if (!map->isSelectingFromPinClick())
        return;
    map->stopDoubleclickTimer();
    const VKTMKAnnotationPtr annotation = view->annotation();
    VKTQuotation *quotation = quotationForAnnotation(annotation);
    // A click on the marker finds no quotation, so this clears the highlight and the marker stays.
    // A click on a quotation's pin highlights it, and the marker is removed below.
    setHighlightedQuotation(quotation);
    if (map->insertMarker() && annotation != map->insertMarker()) {
        map->removeAnnotation(map->insertMarker());
        map->setInsertMarker(nullptr);
        TAVREL_LOG(lcPagedEditorsUI, Info) << "remove insertmarker";
    }
    if (quotation) {
        m_currentHighlightedAnnotation = annotation;
        setSelectedQuotations({ quotation });
        if (marginView())
            marginView()->setSelectedQuotations({ quotation });
    }
}

// Clears the highlight just when it still belongs to the pin being deselected. If pin B was
// highlighted before pin A reports its deselection, the highlight on B remains.
void VKTGeoDocumentEditorArea::didDeselectAnnotationView(VKTMKMapView *,
                                                         VKTMKPinAnnotationView *view)
{
    if (VKTQuotation *quotation = quotationForAnnotation(view->annotation());
        quotation && quotation == highlightedQuotation())
        setHighlightedQuotation(nullptr);
}

// A quotation without a pin, for instance one whose position is not a number, leaves the map where
// it is.
void VKTGeoDocumentEditorArea::scrollToQuotation(VKTQuotation *quotation, bool animated)
{
    if (m_mapView)
        if (const VKTMKAnnotationPtr annotation = annotationForQuotation(quotation))
            m_mapView->scrollToAnnotation(annotation, animated);
}

// The three callbacks for region, magnification and scrolling all lead to updateMarginViewFrame.
// Its guard ignores them while the margin itself is moving the map.
void VKTGeoDocumentEditorArea::regionDidChange(VKTMKMapView *, bool)
{
    updateMarginViewFrame();
}

void VKTGeoDocumentEditorArea::magnified()
{
    updateMarginViewFrame();
}

void VKTGeoDocumentEditorArea::scrolledToLocationWithY(double)
{
    updateMarginViewFrame();
}

// The error is presented for the window that holds the map. The window is null when there is no
// map or the map is in no window.
void VKTGeoDocumentEditorArea::mapViewDidFailLoadingMap()
{
    const Platform::Error error = Platform::Error::make(
        VKTErrorDomain, MapLoadErrorCode, tr("Unable to load map. There may be network issues."));
    Platform::Window *window = m_mapView ? m_mapView->platformWindow() : nullptr;
    VKTErrorPresentation::presentError(Platform::Application::shared(), error, window, {});
}

// --- The marker ---

bool VKTGeoDocumentEditorArea::hasTemporarySelection() const
{
    return m_mapView && m_mapView->insertMarker();
}

// Joins the pin's coordinate with the distance the map has at this moment. The same pin therefore
// gives a different locator after zooming, and viewDidAppear uses a stored distance to restore the
// view.
VKTLocatorPtr
VKTGeoDocumentEditorArea::locatorForAnnotation(const VKTMKAnnotationPtr &annotation) const
{
    if (!annotation || !m_mapView)
        return nullptr;
    return VKTMapRules::locatorForCoordinate(annotation->coordinate, m_mapView->distance());
}

VKTLocatorPtr VKTGeoDocumentEditorArea::temporarySelectionLocator() const
{
    return m_mapView ? locatorForAnnotation(m_mapView->insertMarker()) : nullptr;
}

// The annotation must leave the map before the reference is cleared, because insertMarker() is
// what names it. The name from a search pick is not touched here.
void VKTGeoDocumentEditorArea::removeMarker()
{
    if (!m_mapView || !m_mapView->insertMarker())
        return;
    m_mapView->removeAnnotation(m_mapView->insertMarker());
    m_mapView->setInsertMarker(nullptr);
}

// Needs a map; both callers have checked for one. The marker is registered before it is added, so
// that viewForAnnotation recognises it when the map asks for its view.
void VKTGeoDocumentEditorArea::setMarker(const VKTMKAnnotationPtr &marker)
{
    m_mapView->setInsertMarker(marker);
    m_mapView->addAnnotation(marker);
}

// Ends a change of the marker: the old highlight is dropped, then updateView rebuilds the pins
// together with the marker, if there is one.
void VKTGeoDocumentEditorArea::afterMarkerChange()
{
    if (marginView())
        marginView()->setSelectedQuotations({});
    if (m_mapView && m_currentHighlightedAnnotation)
        m_mapView->deselectAnnotation(m_currentHighlightedAnnotation, false);
    m_currentHighlightedAnnotation.reset();
    updateView();
    // The marker came without an input event (a timer, a pick).
    validateToolbarItemsNow();
}

// Handles a click at a coordinate, with three outcomes: on a quotation's pin nothing is placed,
// with a marker present the marker goes, and otherwise a new one appears.
void VKTGeoDocumentEditorArea::insertMarker(const Platform::Coordinate &coordinate)
{
    // The name belongs to a place picked from the search. It is cleared before the early returns,
    // so a marker placed by a click has no name.
    m_optionalQuotationName.clear();
    if (!m_mapView)
        return;
    // A click on a quotation pin's image places no marker.
    if (VKTMKPinAnnotationView *pin
        = m_mapView->pinViewAt(m_mapView->convertCoordinateToPoint(coordinate));
        pin && quotationForAnnotation(pin->annotation()))
        return;
    // A click while a marker exists takes it away rather than moving it.
    if (m_mapView->insertMarker())
        removeMarker();
    else
        setMarker(std::make_shared<VKTMKPointAnnotation>(coordinate));
    afterMarkerChange();
}

void VKTGeoDocumentEditorArea::mapSuggestionControllerDidSelectMapItem(
    VKTMapSuggestionController *, const VKTMapRules::Place &place)
{
    if (!m_mapView)
        return;
    // A pick replaces the old marker, unlike a click, which would just take it away.
    removeMarker();
    auto marker = std::make_shared<VKTMKPointAnnotation>(place.coordinate);
    setMarker(marker);
    // Kept for the commands: it names a quotation created at the marker and is the text for
    // in-vivo coding.
    m_optionalQuotationName = place.name;
    afterMarkerChange();
    m_mapView->scrollToAnnotation(marker, true);
}

// --- Commands ---

void VKTGeoDocumentEditorArea::newGeoQuotationFromSelection()
{
    if (!hasTemporarySelection() || !selectedLayer()) {
        geoBeep();
        return;
    }
    // No name is passed as nullopt and not as a list holding an empty string. A place picked as
    // "Harbour" gives a list with that one name.
    const std::optional<QStringList> names = m_optionalQuotationName.isEmpty()
        ? std::nullopt
        : std::optional<QStringList>(QStringList { m_optionalQuotationName });
    auto action = std::make_shared<VKTCreateQuotationsAction>(
        selectedLayer(), names, QList<VKTLocatorPtr> { temporarySelectionLocator() });
    if (!geoCompleted(VKTActions::performActionFromInterface(this, action)))
        return;
    setSelectedQuotations(action->quotations());
    // The order counts. The marker goes before updateView, which would add it again; the list is
    // refreshed before updateView reads it; and the margin step comes last because it looks up the
    // new quotation's pin, which updateView has just made.
    removeMarker();
    updateCurrentQuotations();
    updateView();
    marginViewDidSelectQuotations(marginView(), action->quotations());
}

// Creates a quotation at the locator and links the named tags to it in one action. The locator is
// passed in because assignGeoTags takes it before its sheet opens. Without a selected layer
// nothing happens.
void VKTGeoDocumentEditorArea::codeAtMarker(const VKTLocatorPtr &locator, const QStringList &names,
                                            bool inVivo, bool keepMarker)
{
    if (!selectedLayer())
        return;
    const QStringList quotationNames = m_optionalQuotationName.isEmpty()
        ? QStringList()
        : QStringList { m_optionalQuotationName };
    auto action = std::make_shared<VKTCreateQuotationAndTagsAndLinkToQuotationsAction>(
        selectedLayer(),
        quotationNames.isEmpty() ? std::nullopt : std::optional<QStringList>(quotationNames),
        QList<VKTLocatorPtr> { locator }, names);
    action->setInVivoCoding(inVivo);
    if (!geoCompleted(VKTActions::performActionFromInterface(this, action)))
        return;
    // Selected before updateView, which reads the selection to decide which pin is highlighted.
    setSelectedQuotations(action->quotations());
    if (!keepMarker)
        removeMarker();
    updateCurrentQuotations();
    updateView();
}

// Asks for tag names and applies them to the marker, or to the selected quotations if there is no
// marker. Which of the two is settled before the sheet opens, so a later change of selection does
// not redirect the tags.
void VKTGeoDocumentEditorArea::assignGeoTags()
{
    const bool marker = hasTemporarySelection();
    if (!marker && selectedQuotations().isEmpty()) {
        geoBeep();
        return;
    }
    const VKTLocatorPtr locator = marker ? temporarySelectionLocator() : nullptr;
    // The sheet answers later, when quotations, project or this editor may be gone. Weak
    // references let the answer skip what no longer exists.
    QList<Platform::WeakRef<VKTQuotation>> quotations;
    for (VKTQuotation *quotation : selectedQuotations())
        quotations.append(quotation);
    const Platform::WeakRef<VKTProject> project(document()->project());
    const QPointer<VKTGeoDocumentEditorArea> self(this);
    projectController()->showAddCodingSheet(
        [self, marker, locator, quotations, project](const QStringList &names) {
            if (!self || names.isEmpty())
                return;
            if (marker) {
                self->codeAtMarker(locator, names, false, false);
                return;
            }
            QList<VKTQuotation *> live;
            for (const auto &quotation : quotations) {
                // A quotation can still be in memory and yet be deleted, so both are tested. With
                // three chosen and one deleted meanwhile, the other two get the tags.
                if (VKTQuotation *object = quotation.get(); object && !object->isDeleted())
                    live.append(object);
            }
            if (!project.get() || live.isEmpty())
                return;
            if (geoCompleted(VKTActions::performActionFromInterface(
                    self,
                    std::make_shared<VKTCreateTagsAndLinkToQuotationsAction>(project.get(), names,
                                                                             live)))) {
                self->removeMarker();
                self->updateView();
            }
        });
}

// Applies the last used tag names without asking. The marker comes first; otherwise exactly one
// quotation must be selected, and none or several lead to a beep.
void VKTGeoDocumentEditorArea::assignGeoTagsAgain()
{
    const QStringList names
        = VKTLinkTagsToQuotationsAction::lastUsedTagNames().value_or(QStringList());
    if (names.isEmpty())
        return;
    if (hasTemporarySelection()) {
        codeAtMarker(temporarySelectionLocator(), names, false, false);
        return;
    }
    if (selectedQuotations().size() != 1) {
        geoBeep();
        return;
    }
    VKTQuotation *quotation = selectedQuotations().first();
    VKTActions::performActionFromInterface(
        this,
        std::make_shared<VKTCreateTagsAndLinkToQuotationsAction>(
            quotation->layer()->document()->project(), names, QList<VKTQuotation *> { quotation }));
    removeMarker();
    updateView();
}

// Uses a name as the tag: that of the picked place for the marker, or the cleaned name of the one
// selected quotation. An empty name ends in a beep.
void VKTGeoDocumentEditorArea::assignGeoTagInVivo()
{
    if (hasTemporarySelection()) {
        if (m_optionalQuotationName.isEmpty()) {
            geoBeep();
            return;
        }
        // The marker stays on the map after an in-vivo code.
        codeAtMarker(temporarySelectionLocator(), { m_optionalQuotationName }, true, true);
        return;
    }
    if (selectedQuotations().size() != 1) {
        geoBeep();
        return;
    }
    VKTQuotation *quotation = selectedQuotations().first();
    const QString name = geoCleaned(quotation->name());
    if (name.isEmpty()) {
        geoBeep();
        return;
    }
    auto action = std::make_shared<VKTCreateTagsAndLinkToQuotationsAction>(
        quotation->layer()->document()->project(), QStringList { name },
        QList<VKTQuotation *> { quotation });
    action->setInVivoCoding(true);
    VKTActions::performActionFromInterface(this, action);
}

// Hands over the map's picture with the coordinate at its centre and the document's name, so that
// the action can create a document from them.
void VKTGeoDocumentEditorArea::createMapSnapshotDocument()
{
    if (!m_mapView)
        return;
    VKTMapSnapshotSource source;
    source.image = m_mapView->createGeoDocSnapshot();
    const Platform::MapRect visible = m_mapView->visibleMapRect();
    // The centre is found in map points and then converted, so it is the middle of the visible
    // picture. Halving between two latitudes would differ, as latitude is not spread evenly over
    // the map.
    const Platform::Coordinate center
        = Platform::Map::coordinateForMapPoint({ visible.midX(), visible.midY() });
    source.latitude = center.latitude;
    // Brings the longitude into the range from -180 to 180: 190 becomes 190 - 360 = -170, and -185
    // becomes 175. Values already inside, such as 12.5, stay as they are.
    source.longitude = std::remainder(center.longitude, 360.0);
    source.documentName = document()->name();
    VKTActions::performActionFromInterface(
        this, std::make_shared<VKTCreateMapSnapshotDocumentAction>(document(), source));
}

// Mirrors the conditions of the commands, with the marker taking precedence over the selection.
// Actions not named here go to the base.
bool VKTGeoDocumentEditorArea::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    const bool marker = hasTemporarySelection();
    const QList<VKTQuotation *> selected = selectedQuotations();
    if (action == u"newQuotationFromSelection:"_s)
        return marker;
    if (action == u"assignTags:"_s)
        return marker || !selected.isEmpty();
    if (action == u"assignTagsAgain:"_s)
        return (marker || !selected.isEmpty())
            && !VKTLinkTagsToQuotationsAction::lastUsedTagNames().value_or(QStringList()).isEmpty();
    if (action == u"assignTagInVivo:"_s) {
        // A marker placed by a click has no name and disables the command, even if a named
        // quotation is selected, because the command would use the marker.
        if (marker)
            return !m_optionalQuotationName.isEmpty();
        return selected.size() == 1 && !geoCleaned(selected.first()->name()).isEmpty();
    }
    if (action == u"createMapSnapshotDocument:"_s)
        return m_mapView != nullptr;
    if (action == u"performFindPanelAction:"_s)
        return m_mapView && m_mapView->validatesFindPanelAction(item.tag());
    return VKTDocumentEditorArea::validateUserInterfaceItem(item);
}

// Follows a drag: the pin becomes the highlighted one, the hand closes at the start, and the new
// position is stored at the end. For the insert marker just highlight and cursor change, as it has
// no quotation to update.
void VKTGeoDocumentEditorArea::didChangeDragState(VKTMKMapView *map, VKTMKPinAnnotationView *view,
                                                  VKTMKAnnotationDragState state,
                                                  VKTMKAnnotationDragState old)
{
    m_currentHighlightedAnnotation = view->annotation();
    view->setSelected(true);
    if (old == VKTMKAnnotationDragState::None && state == VKTMKAnnotationDragState::Starting)
        map->setCurrentCursor(Platform::Cursor(Platform::Cursor::Kind::ClosedHand));
    if (old == VKTMKAnnotationDragState::Dragging && state == VKTMKAnnotationDragState::Ending) {
        map->setCurrentCursor(Platform::Cursor::arrowCursor());
        if (VKTQuotation *quotation = quotationForAnnotation(view->annotation())) {
            // Reads the pin's coordinate together with the map's current distance, so dragging a
            // quotation also replaces its stored distance.
            const VKTLocatorPtr locator = locatorForAnnotation(view->annotation());
            VKTActions::performActionFromInterface(
                map, std::make_shared<VKTUpdateQuotationAction>(quotation, locator));
            updateCurrentQuotations();
            // updateView compares the pin with the stored position. If the update was stored, the
            // dragged pin is kept; if not, the two differ and a new pin appears at the stored
            // place.
            updateView();
        }
    }
}

// --- Drops and menus ---

QPointF VKTGeoDocumentEditorArea::dropPointForAnnotation(const VKTMKAnnotationPtr &annotation) const
{
    if (!m_mapView || !annotation)
        return {};
    const QPointF point = m_mapView->convertCoordinateToPoint(annotation->coordinate);
    // In the map's unflipped coordinates, then on the screen.
    const Platform::Point unflipped(point.x(), m_mapView->height() - point.y());
    const Platform::Point screen = VKTScreen::vkt_convertPointToScreen(m_mapView, unflipped);
    return { screen.x, screen.y };
}

// Handles a drop on a quotation's pin. A deleted quotation is treated like none, and a drop that
// the quotation cannot take is ignored without a beep. Drops that create a quotation at the marker
// go through handleDropFromInsertEvent.
void VKTGeoDocumentEditorArea::handleDropEvent(Platform::Pasteboard *pasteboard,
                                               const VKTMKAnnotationPtr &annotation)
{
    Platform::ManagedObjectContext *context = document()->managedObjectContext();
    if (!context || !pasteboard)
        return;
    const VKTDropPasteboard dropped = vkt_dropPasteboardFromPasteboard(pasteboard);
    VKTQuotation *quotation = quotationForAnnotation(annotation);
    if (quotation && quotation->isDeleted())
        quotation = nullptr;
    if (quotation
        && VKTDropAction::dragOperationWithDestinationEntity(quotation, dropped, *context)
            == Platform::DragOperationNone)
        return;
    if (quotation) {
        VKTActions::performActionFromInterface(
            this,
            std::make_shared<VKTDropAction>(quotation, dropped,
                                            dropPointForAnnotation(annotation)));
    } else if (!hasTemporarySelection()) {
        geoBeep();
    }
}

void VKTGeoDocumentEditorArea::handleDropFromInsertEvent(Platform::Pasteboard *pasteboard,
                                                         const VKTMKAnnotationPtr &annotation)
{
    if (!pasteboard || !selectedLayer())
        return;
    const VKTDropPasteboard dropped = vkt_dropPasteboardFromPasteboard(pasteboard);
    // Locator and drop point are worked out while the marker is still there; after removeMarker
    // the temporary locator would be null.
    const auto action = std::make_shared<VKTCreateQuotationAndDropAction>(
        selectedLayer(), temporarySelectionLocator(), dropped, dropPointForAnnotation(annotation));
    VKTActions::performActionFromInterface(this, action);
    removeMarker();
    m_currentHighlightedAnnotation = annotationForQuotation(action->quotation());
    if (m_mapView && m_currentHighlightedAnnotation)
        m_mapView->selectAnnotation(m_currentHighlightedAnnotation, true);
}

// The menu for the marker. Its first four actions are names registered in registerGeoCommands, and
// Copy is the one item aimed directly at this area.
Platform::Menu *VKTGeoDocumentEditorArea::insertionMenu()
{
    auto *menu = new Platform::Menu();
    menu->addItemWithTitle(tr("Create Quotation"), u"newQuotationFromSelection:"_s, u"h"_s);
    menu->addItemWithTitle(tr("Add Coding"), u"assignTags:"_s, u"j"_s);
    menu->addItemWithTitle(tr("Add Last Used Codes"), u"assignTagsAgain:"_s, u"l"_s);
    menu->addItemWithTitle(tr("Code In Vivo"), u"assignTagInVivo:"_s, u"V"_s);
    menu->addSeparatorItem();
    Platform::MenuItem *copy = menu->addItemWithTitle(tr("Copy"), u"copy:"_s);
    copy->setTarget(this);
    menu->addSeparatorItem();
    menu->addItemWithTitle(tr("Show Margin"), u"toggleMargin:"_s);
    return menu;
}

// Gives null for the insert marker or an unknown annotation, so a menu is built just for a
// quotation's pin.
Platform::Menu *VKTGeoDocumentEditorArea::menuForAnnotation(const VKTMKAnnotationPtr &annotation)
{
    VKTQuotation *quotation = quotationForAnnotation(annotation);
    if (!quotation)
        return nullptr;
    auto *menu = new Platform::Menu();
    for (Platform::MenuItem *item : contextMenuItemsForEntities({ quotation }, 2, this))
        menu->addItem(item);
    return menu;
}

// --- Margin ---

void VKTGeoDocumentEditorArea::updateMarginViewFrame()
{
    if (m_updatingMarginScrollLocation || !m_mapView || !marginView())
        return;
    m_updatingMarginScrollLocation = true;
    const VKTMapRules::MarginGeometry geometry = VKTMapRules::marginGeometry(
        VKTMKMapView::worldRect(), m_mapView->visibleMapRect(), m_mapView->height());
    marginView()->setLocationRange(
        VKTLocationRangeMake(geometry.locationMinimum, geometry.locationMaximum));
    marginView()->setScrollRange(
        VKTLocationRangeMake(geometry.scrollMinimum, geometry.scrollMaximum));
    marginView()->setScrollLocation(geometry.scrollLocation);
    m_updatingMarginScrollLocation = false;
}

// The opposite direction: scrolling the margin moves the map vertically. Horizontal position and
// zoom stay, since just the y of the visible rectangle is replaced.
void VKTGeoDocumentEditorArea::marginViewDidChangeScrollLocation(VKTMarginView *, double location)
{
    // While the map moves by itself the margin follows it, not the other way round.
    if (m_updatingMarginScrollLocation || !m_mapView || m_mapView->isAnimating())
        return;
    Platform::MapRect rect = m_mapView->visibleMapRect();
    const double y = VKTMapRules::visibleOriginYForScrollLocation(
        location, VKTMKMapView::worldRect(), rect, m_mapView->height());
    // Differences this small come from rounding in the conversion, and acting on them would move
    // the map for nothing.
    if (std::abs(y - rect.origin.y) < 1e-6)
        return;
    rect.origin.y = y;
    // Moving the map reports back through regionDidChange, and the flag stops that from setting
    // the margin again while it is being scrolled.
    m_updatingMarginScrollLocation = true;
    m_mapView->setVisibleMapRect(rect, false);
    m_updatingMarginScrollLocation = false;
}

// Turns a position into a rectangle in world coordinates, depending on the visible part of the
// map. A locator of another kind, or no map, gives an empty rectangle.
Platform::Rect VKTGeoDocumentEditorArea::boundsForLocator(const VKTLocatorPtr &locator) const
{
    const auto *geo = dynamic_cast<const VKTGeoLocator *>(locator.get());
    if (!geo || !m_mapView)
        return {};
    const Platform::MapRect rect
        = VKTMapRules::rectForCoordinate({ geo->latitude(), geo->longitude() },
                                         VKTMKMapView::worldRect(), m_mapView->visibleMapRect());
    return Platform::Rect(rect.minX(), rect.minY(), rect.size.width, rect.size.height);
}

// Same as boundsForLocator, but with the rule for print. marginViewLocationRangeForQuotation
// chooses between the two by the margin that asks.
Platform::Rect
VKTGeoDocumentEditorArea::boundsForLocatorForPrinting(const VKTLocatorPtr &locator) const
{
    const auto *geo = dynamic_cast<const VKTGeoLocator *>(locator.get());
    if (!geo || !m_mapView)
        return {};
    const Platform::MapRect rect = VKTMapRules::printRectForCoordinate(
        { geo->latitude(), geo->longitude() }, VKTMKMapView::worldRect(),
        m_mapView->visibleMapRect());
    return Platform::Rect(rect.minX(), rect.minY(), rect.size.width, rect.size.height);
}

VKTLocationRange
VKTGeoDocumentEditorArea::marginViewLocationRangeForQuotation(VKTMarginView *margin,
                                                              VKTQuotation *quotation)
{
    const VKTLocatorPtr locator = locatorForQuotation(quotation);
    if (!locator)
        return VKTLocationRangeMake(0, 0);
    // The null test keeps a missing margin from matching a print margin that has not been loaded.
    const Platform::Rect rect = margin && margin == marginViewForPrint()
        ? boundsForLocatorForPrinting(locator)
        : boundsForLocator(locator);
    // A rectangle starting at y 100 with height 20 gives the range from 100 to 120.
    return VKTLocationRangeMake(rect.minY(), rect.minY() + rect.height());
}

// Carries a margin selection over to the map. Of several quotations the first is highlighted, and
// an empty list clears both pin and highlight.
void VKTGeoDocumentEditorArea::marginViewDidSelectQuotations(
    VKTMarginView *margin, const QList<VKTQuotation *> &quotations)
{
    VKTDocumentEditorArea::marginViewDidSelectQuotations(margin, quotations);
    if (!m_mapView)
        return;
    if (!quotations.isEmpty()) {
        m_currentHighlightedAnnotation = annotationForQuotation(quotations.first());
        setHighlightedQuotation(quotations.first());
        // A quotation without a pin stays highlighted in the editor, but there is nothing on the
        // map to select or scroll to.
        if (!m_currentHighlightedAnnotation)
            return;
        m_mapView->setCurrentCursor(Platform::Cursor::arrowCursor());
        // This selection does not come from a click on a pin, so didSelectAnnotationView returns
        // early and does not handle it again.
        m_mapView->selectAnnotation(m_currentHighlightedAnnotation, true);
        const Platform::MapPoint point = Platform::Map::mapPointForCoordinate(
            Platform::Map::clampedForDisplay(m_currentHighlightedAnnotation->coordinate));
        Platform::MapRect visible = m_mapView->visibleMapRect();
        // The map moves just when the pin is out of sight, so choosing a visible one leaves the
        // view still.
        if (!m_mapView->annotationsInMapRect(visible).contains(m_currentHighlightedAnnotation)) {
            Q_UNUSED(point);
            m_mapView->scrollToAnnotation(m_currentHighlightedAnnotation, true);
        }
    } else {
        if (m_currentHighlightedAnnotation)
            m_mapView->deselectAnnotation(m_currentHighlightedAnnotation, true);
        m_currentHighlightedAnnotation.reset();
        setHighlightedQuotation(nullptr);
    }
}

// --- Printing ---

void VKTGeoDocumentEditorArea::loadPrintingView()
{
    setPrintingView(std::make_unique<VKTMKMapPrintingView>());
    loadDocumentViewForPrint();
    loadGeoMarginViewForPrint();
    if (auto *printing = dynamic_cast<VKTMKMapPrintingView *>(printingView())) {
        printing->setMarginView(marginViewForPrint());
        printing->setQuotations(currentQuotations());
    }
}

void VKTGeoDocumentEditorArea::loadDocumentViewForPrint()
{
    // The page is a picture of the map as it looks now. Without a map, or with a null snapshot,
    // the label has no pixmap and the page bounds are empty.
    const QImage snapshot = m_mapView ? m_mapView->createGeoDocSnapshot() : QImage();
    m_printPageView = std::make_unique<QLabel>();
    // The label can be laid out and rendered for print without a window appearing on the screen.
    m_printPageView->setAttribute(Qt::WA_DontShowOnScreen);
    if (!snapshot.isNull())
        m_printPageView->setPixmap(QPixmap::fromImage(snapshot));
    m_printPageView->resize(snapshot.size());
    m_pageViewBounds = Platform::Rect(0, 0, snapshot.width(), snapshot.height());
    // The printing view gets a plain pointer; m_printPageView owns the label and has to outlive
    // its use there.
    if (auto *printing = dynamic_cast<VKTMKMapPrintingView *>(printingView()))
        printing->setPageView(m_printPageView.get());
    setDocumentViewForPrint(m_printPageView.get());
}

void VKTGeoDocumentEditorArea::loadGeoMarginViewForPrint()
{
    loadMarginViewForPrint();
    VKTMarginView *margin = marginViewForPrint();
    if (!margin || !m_mapView)
        return;
    const Platform::MapRect world = VKTMKMapView::worldRect();
    const Platform::MapRect visible = m_mapView->visibleMapRect();
    // How many times the visible part fits into the world's height. With a world 1000 high and 250
    // visible, r is 4, and a page 600 high gets a scroll range from 0 to 2400. A visible height of
    // zero gives 1 and avoids the division.
    const double r = visible.size.height > 0 ? world.size.height / visible.size.height : 1.0;
    const double h = m_mapView->height();
    margin->setFlipped(true);
    margin->setLocationRange(VKTLocationRangeMake(world.minY(), world.maxY()));
    margin->setScrollRange(VKTLocationRangeMake(0, m_pageViewBounds.height() * r));
    // Distance from the top of the world to the visible part, in the map view's units. With a view
    // 600 high, 250 visible and a start 500 below the top, that is 600 * 500 / 250 = 1200.
    margin->setScrollLocation(
        visible.size.height > 0 ? h * (visible.minY() - world.minY()) / visible.size.height : 0);
    if (auto *printing = dynamic_cast<VKTMKMapPrintingView *>(printingView())) {
        // The printing view gets the same ratio and scroll location as the margin, so that page
        // and margin line up.
        printing->setMapScale(r);
        printing->setScrollLocation(margin->scrollLocation());
    }
}
