/*
 * Holds what a document editor needs around its content: the split view of document and margin,
 * the strip of global filters, the selection and the transcript being shown. Store changes arrive
 * in contextDidChange(), which drops deleted objects and refreshes layer and quotations while the
 * view is installed. Selections pass through setters that ignore an equal value and otherwise emit
 * a signal, which publishActiveSelection() turns into the window-wide selection. Global filters
 * are observed only between viewDidInstall() and viewWillUninstall(), and are read afresh at each
 * install.
 */
#include "EditorsUI/VKTDocumentEditorArea.h"

#include "Common/VKTInterfaceColor.h"
#include "Editors/VKTDocumentEditorRules.h"
#include "EditorsUI/Printing/VKTDocumentPrintingView.h"
#include "EditorsUI/VKTSynchroListController.h"
#include "Externals/WZFoundation/ActionBar/WZActionBarItem.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Externals/WZFoundation/SplitView/WZPrioritySplitViewItem.h"
#include "Externals/WZFoundation/Views/NSToolbar+WZValidation.h"
#include "Externals/WZFoundation/Views/WZSeparator.h"
#include "Externals/WZFoundation/Views/WZValidatedButton.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Inspectors/Selection/NSResponder+VKTSelection.h"
#include "InterfaceUI/Views/VKTPlaceholderView.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/PrintOperation.h"
#include "Platform/AppKit/Toolbar.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectControllerUI/VKTPopoverController.h"
#include "ProjectControllerUI/VKTProjectWindowControlling.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTEntityFilter.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QSet>

#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace VKTDocumentEditorRules;

namespace {

// The context of the observation that keeps the filter strip as high as its rows.
void *const documentEditorStripHeightContext
    = const_cast<void **>(&documentEditorStripHeightContext);

// Keeps a shown placeholder over the split view: it follows the split view's frame from the
// moment it shows until it hides again.
class PlaceholderFollower : public QObject
{
public:
    // The follower is a child of the placeholder and goes with it. It watches both widgets,
    // because either one's events can make the placeholder's frame out of date.
    PlaceholderFollower(QWidget *placeholder, QWidget *splitView)
        : QObject(placeholder)
        , m_placeholder(placeholder)
        , m_splitView(splitView)
    {
        placeholder->installEventFilter(this);
        splitView->installEventFilter(this);
    }

    // Changes of the split view are ignored while the placeholder is hidden; the Show event then
    // catches up. Both widgets sit in the same parent view, so the geometry can be copied without
    // mapping. The answer is false in every case, so the widgets still get their events.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (m_placeholder && m_splitView && !m_placeholder->isHidden()
            && ((watched == m_placeholder && type == QEvent::Show)
                || (watched == m_splitView.data()
                    && (type == QEvent::Resize || type == QEvent::Move))))
            m_placeholder->setGeometry(m_splitView->geometry());
        return false;
    }

private:
    QPointer<QWidget> m_placeholder;
    QPointer<QWidget> m_splitView;
};

// The three Margin keys are written by stateDataForRestoration() and read by
// restoreStateWithData(). Changing one makes that part of an already saved state go unread.
const QString MarginCollapsedKey = u"MarginCollapsed"_s;
const QString MarginPositionKey = u"MarginPosition"_s;
const QString MarginKey = u"Margin"_s;
const QString ActiveQuotationsDidChange = u"VKTActiveQuotationsDidChange"_s;
const QString ActiveTagsDidChange = u"VKTActiveTagsDidChange"_s;

} // namespace

const Platform::ObjectClass &VKTDocumentEditorArea::staticObjectClass()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const auto info
        = Platform::ObjectClass::Builder<VKTDocumentEditorArea>(u"VKTDocumentEditorArea"_s).build();
    return info;
}

// The view is not built here: loadView() does that later, so the view members are null until then.
// Methods that can run earlier check them for that reason.
VKTDocumentEditorArea::VKTDocumentEditorArea(VKTDocument *document,
                                             VKTWindowedProjectController *projectController,
                                             QObject *parent)
    : VKTArea(QString(), parent)
    , m_document(document)
    , m_projectController(projectController)
{
    TAVREL_PARAMETER_ASSERT(document);
    TAVREL_PARAMETER_ASSERT(projectController);
    setTitle(document->name());
    setMinSize(QSizeF(401, 100));
    setPriorityIndex(VKTPriorityWorkArea);
    setCloseable(true);
    setActivatable(true);
    registerCommands();
    // All three selections lead to the same method, which publishes them together. A change of one
    // therefore sends the current state of the others along with it.
    for (auto signal : { &VKTDocumentEditorArea::selectedQuotationsChanged,
                         &VKTDocumentEditorArea::selectedQuotationAssociationsChanged,
                         &VKTDocumentEditorArea::selectedSynchroListEntriesChanged })
        connect(this, signal, this, &VKTDocumentEditorArea::publishActiveSelection);

    // The title follows the document's name; deleting the document closes the editor.
    QPointer<VKTDocumentEditorArea> self(this);
    // The observer is limited to the document's own context. Its block holds a QPointer, and the
    // token is kept so that the destructor can remove the observer.
    m_contextObserver = Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification,
        document->managedObjectContext(),
        [self](const Platform::Notification &notification) {
            if (self)
                self->contextDidChange(
                    Platform::objectsInNotification(notification, Platform::NSDeletedObjectsKey));
        },
        u"VKTDocumentEditorArea document"_s);
}

VKTDocumentEditorArea::~VKTDocumentEditorArea()
{
    Platform::NotificationCenter::defaultCenter().removeObserver(m_contextObserver);
    // Removed here too, as the editor can be destroyed while its view is still installed, without
    // viewWillUninstall() having run.
    Platform::NotificationCenter::defaultCenter().removeObserver(m_globalFiltersObserver);
    WZObservations::removeAllObservationsForContext(this, documentEditorStripHeightContext);
    // The strip is a child object and is deleted only in the QObject base's destructor, when this
    // class's part is already gone. Without clearing the delegate it could still call into that
    // part.
    if (m_globalFilterEditorArea)
        m_globalFilterEditorArea->setDelegate(nullptr);
    // A print still running ends with the editor: its panel closes unanswered.
    m_printOperation.reset();
    if (m_marginViewForPrint)
        m_marginViewForPrint->setDataSource(nullptr);
    // The margin and split views belong to the view tree and can outlive this destructor's body,
    // so they must stop asking the editor for data and reporting to it.
    if (m_marginView) {
        m_marginView->setDataSource(nullptr);
        m_marginView->setDelegate(nullptr);
    }
    if (m_splitView)
        m_splitView->setDelegate(nullptr);
}

// The holder is returned without a parent, so the caller has to place it in a view or delete it.
// With margins and spacing of 0 it adds nothing to the control's size.
Platform::View *VKTDocumentEditorArea::actionBarHolderOf(QWidget *control)
{
    auto *holder = new Platform::View;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(control);
    return holder;
}

std::shared_ptr<WZActionBarItem>
VKTDocumentEditorArea::actionBarViewItem(Platform::View *view, Platform::Size minSize,
                                         Platform::Size maxSize, Platform::EdgeInsets insets)
{
    auto item = std::make_shared<WZActionBarItem>();
    item->setView(view);
    item->setMinSize(minSize);
    item->setMaxSize(maxSize);
    item->setEdgeInsets(insets);
    item->setAutovalidates(false);
    return item;
}

Platform::ToolbarItem *VKTDocumentEditorArea::createToolbarItem(const QString &title,
                                                                const QString &selector,
                                                                const QString &identifier)
{
    auto *button = new WZValidatedButton(title);
    button->setObjectName(identifier);
    button->setTarget(this);
    button->setAction(selector);
    button->adjustSize();
    // The fixed size is the button's natural size plus 2 in each direction: a button adjusted to
    // 60 x 24 becomes 62 x 26.
    button->setFixedSize(button->size() + QSize(2, 2));
    auto *item = new Platform::ToolbarItem(identifier, this);
    item->setLabel(identifier);
    item->setView(button);
    return item;
}

// Remembers the items before handing them on, because validateToolbarItemsNow() and
// removeOwnToolbarItems() work from this list. It appends, so a second call without a removal in
// between keeps the earlier items listed as well.
void VKTDocumentEditorArea::setOwnToolbarItems(const QList<Platform::ToolbarItem *> &items)
{
    for (Platform::ToolbarItem *item : items)
        m_ownToolbarItems.append(item);
    setToolbarItems(items);
}

void VKTDocumentEditorArea::validateToolbarItemsNow()
{
    // A set, so that a toolbar holding several of the editor's items is validated once and not
    // once per item.
    QSet<Platform::Toolbar *> toolbars;
    for (const QPointer<Platform::ToolbarItem> &item : std::as_const(m_ownToolbarItems)) {
        if (item && item->toolbar())
            toolbars.insert(item->toolbar());
    }
    for (Platform::Toolbar *toolbar : std::as_const(toolbars))
        toolbar->validateVisibleItems();
    // When none of the items sits in a toolbar, there is nothing to validate directly, so the
    // general notification asks for validation instead.
    if (toolbars.isEmpty())
        Platform::NotificationCenter::defaultCenter().post(WZValidateItemsNotification);
}

// Takes back what setOwnToolbarItems() gave out. The area's list is emptied first, so that it no
// longer names items that are about to be deleted.
void VKTDocumentEditorArea::removeOwnToolbarItems()
{
    setToolbarItems({});
    // The exchange empties the member before the loop starts, so code that runs during the
    // deletions finds no half-deleted list. Items that are already gone show up as null and are
    // skipped.
    for (const QPointer<Platform::ToolbarItem> &item : std::exchange(m_ownToolbarItems, {})) {
        if (!item)
            continue;
        // An item leaves its toolbar before it is deleted, so the toolbar keeps no pointer to it.
        // The view is deleted first because it is reached through the item.
        if (Platform::Toolbar *toolbar = item->toolbar())
            toolbar->takeItemAtIndex(int(toolbar->items().indexOf(item.data())));
        delete item->view();
        delete item.data();
    }
}

std::shared_ptr<WZActionBarItem> VKTDocumentEditorArea::separatorActionBarItem()
{
    auto item = std::make_shared<WZActionBarItem>();
    item->setType(WZActionBarItemTypeSeparator);
    item->setEdgeInsets({ 4, 0, 4, 0 });
    item->setMinSize(Platform::Size(1, 19));
    item->setMaxSize(Platform::Size(1, 0));
    item->setAutovalidates(false);
    return item;
}

QString VKTDocumentEditorArea::description() const
{
    return u"%1{documentUUID=%2}"_s.arg(VKTArea::description(),
                                        m_document->UUID().toString(QUuid::WithoutBraces));
}

// Runs for each change of the context, also when nothing was deleted; a rename, for example,
// arrives with an empty list and only reaches the title and refresh steps at the end.
void VKTDocumentEditorArea::contextDidChange(const QList<Platform::ManagedObject *> &deleted)
{
    for (Platform::ManagedObject *object : deleted) {
        if (object == m_document) {
            documentWillClose();
            removeShadowLocators();
            // The layer is cleared directly: updateSelectedLayer() would ask the deleted document
            // for its layers. Emptying the current quotations next also empties the margin and
            // filters the selection.
            m_selectedLayer = nullptr;
            setCurrentQuotations({});
            removeFromParentArea();
            // Leaves at once, because the steps below read the document's name and layers.
            return;
        }
    }
    // Deleted objects stay readable until the context resets; the editor lets go of them now.
    if (!deleted.isEmpty()) {
        const QSet<const Platform::ManagedObject *> deletedSet(deleted.begin(), deleted.end());
        const auto isDeleted = [&deletedSet](const Platform::ManagedObject *object) {
            return deletedSet.contains(object);
        };
        if (m_highlightedQuotation && isDeleted(m_highlightedQuotation))
            setHighlightedQuotation(nullptr);
        // A transcript deleted while open is closed in all its editors: its controller, pane
        // and editing go with it.
        if (m_currentSynchroList && isDeleted(m_currentSynchroList))
            closeSynchroList();
        // Works on a copy. Removing from the member itself would make the setter compare two equal
        // lists, and no change signal would be sent.
        QList<VKTSynchroListEntry *> entries = m_selectedSynchroListEntries;
        entries.removeIf([&](VKTSynchroListEntry *entry) { return isDeleted(entry); });
        setSelectedSynchroListEntries(entries);
        if (m_highlightedSynchroListEntry && isDeleted(m_highlightedSynchroListEntry))
            setHighlightedSynchroListEntry(nullptr);
    }
    if (title() != m_document->name())
        setTitle(m_document->name());
    // Without an installed view the lists are left as they are; viewDidInstall() brings them up to
    // date later.
    if (viewInstalled()) {
        updateSelectedLayer();
        updateCurrentQuotations();
    }
    Q_EMIT documentContextDidChange();
}

void VKTDocumentEditorArea::publishActiveSelection()
{
    // Inspectors and lists follow the selection of the editor in a window only.
    if (!viewInstalled())
        return;
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    center.post(ActiveQuotationsDidChange, static_cast<Platform::Object *>(this));
    center.post(ActiveTagsDidChange, static_cast<Platform::Object *>(this));
    // The list is rebuilt in full each time, in the order quotations, associations, transcript
    // entries. Two selected quotations and one association give three objects, with the
    // association last.
    VKTSelectionList selection;
    for (VKTQuotation *quotation : m_selectedQuotations)
        selection.append(VKTSelectedObject(quotation));
    for (const auto &association : m_selectedQuotationAssociations)
        selection.append(VKTSelectedObject(association));
    for (VKTSynchroListEntry *entry : m_selectedSynchroListEntries)
        selection.append(VKTSelectedObject(entry));
    VKTSelection::setActiveSelection(this, selection);
}

// --- View ---

void VKTDocumentEditorArea::loadView()
{
    // The starting size must not be empty: loadSplitViewWithFrame() divides these bounds and
    // asserts that both parts have a width and a height.
    auto *view = new WZView(Platform::Rect(0, 0, 600, 250));
    view->setBackgroundColor(Qt::white);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    loadGlobalFilterEditorArea();
    layout->addWidget(m_globalFilterEditorArea->view());
    layout->addWidget(m_globalFilterEditorSeparator);
    loadSplitViewWithFrame(view->bounds());
    layout->addWidget(m_splitView);
    // Comes after the split view, because the follower is only created when there is a split view
    // to follow. Raising the placeholder puts it above its sibling.
    loadPlaceholderView(view);
    if (m_placeholderView)
        m_placeholderView->raise();
    setView(view);
    // Filters may have been collected before the strip existed. This hands them over and sets the
    // strip's first height.
    updateGlobalFilterEditorArea();
}

VKTPlaceholderView *VKTDocumentEditorArea::placeholderView() const
{
    return m_placeholderView;
}

void VKTDocumentEditorArea::loadPlaceholderView(QWidget *view)
{
    // Starts with an empty frame and hidden. The follower gives it the split view's frame when it
    // is shown, and for that reason it is not put into the layout.
    auto *placeholder = new VKTPlaceholderView(Platform::Rect(), view);
    placeholder->setBackgroundColor(VKTInterfaceColor::windowBackground());
    placeholder->hide();
    if (m_splitView)
        new PlaceholderFollower(placeholder, m_splitView);
    m_placeholderView = placeholder;
}

// Makes the strip and its separator but places neither; loadView() adds both to the layout. The
// strip is owned by the editor, while its view goes into the view tree.
void VKTDocumentEditorArea::loadGlobalFilterEditorArea()
{
    // The document's context is the project's main context.
    auto *strip = VKTGlobalFilterEditing::makeFilterEditor(
        m_projectController->managedObjectContext(), false);
    strip->setParent(this);
    strip->setDelegate(this);
    strip->setCollapsible(true);
    m_globalFilterEditorArea = strip;
    // The strip's height follows its rows once they are laid out.
    const QPointer<VKTDocumentEditorArea> self(this);
    // Changes of the strip's minimum size lead to updateGlobalFilterEditorHeight(). The context
    // pointer marks this observation, so that the destructor can remove it without touching
    // others.
    WZObservations::addObservationWithObject(
        this, strip, u"minSize"_s, WZKeyValueObservingOptionEqualCheck,
        [self](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (self)
                self->updateGlobalFilterEditorHeight();
        },
        documentEditorStripHeightContext);
    auto *separator = new WZSeparator(Platform::Rect(0, 0, 0, 1));
    separator->setLevel(2);
    separator->setFixedHeight(1);
    m_globalFilterEditorSeparator = separator;
}

QWidget *VKTDocumentEditorArea::globalFilterEditorSeparator() const
{
    return m_globalFilterEditorSeparator;
}

// --- Global filters ---

void VKTDocumentEditorArea::updateConcreteEntityFilters()
{
    QList<VKTConcreteEntityFilterPointer> filters;
    const QList<VKTEntityFilterPointer> &globalFilters = m_projectController->globalFilters();
    // Codes, quotations, memos, networks; within each the global filters in order.
    for (const VKTEntityType type :
         { VKTEntityType(8), VKTEntityType(6), VKTEntityType(7), VKTEntityType(12) }) {
        const VKTResultType resultType = VKTResultTypeWithEntityType(type);
        for (const VKTEntityFilterPointer &filter : globalFilters) {
            // A filter that has no concrete form for this kind yields null and is left out, as is
            // a null entry in the global list.
            if (VKTConcreteEntityFilterPointer concrete
                = filter ? filter->concreteEntityFilterForResultType(resultType) : nullptr)
                filters.append(concrete);
        }
    }
    m_concreteEntityFilters = filters;
    updateGlobalFilterEditorArea();
    updateMarginViewConcreteEntityFilters();
}

void VKTDocumentEditorArea::updateGlobalFilterEditorArea()
{
    VKTConcreteEntityFilterEditorArea *strip = m_globalFilterEditorArea;
    if (!strip)
        return;
    strip->setConcreteEntityFilters(m_concreteEntityFilters);
    updateGlobalFilterEditorHeight();
}

void VKTDocumentEditorArea::updateGlobalFilterEditorHeight()
{
    VKTConcreteEntityFilterEditorArea *strip = m_globalFilterEditorArea;
    if (!strip)
        return;
    // The strip is as high as its rows need, none without filters; the separator under it
    // shows only when it has height.
    const int height = int(std::ceil(strip->minSize().height()));
    if (strip->isViewLoaded())
        strip->view()->setFixedHeight(height);
    if (m_globalFilterEditorSeparator)
        m_globalFilterEditorSeparator->setVisible(height > 0);
}

// The margin gets the filters that are enabled in the strip, not the whole list. This runs when
// the list changes and when the user switches a filter on or off. An empty list is passed on too,
// which takes the previous filters off the margin.
void VKTDocumentEditorArea::updateMarginViewConcreteEntityFilters()
{
    if (!m_marginView)
        return;
    if (m_concreteEntityFilters.isEmpty()) {
        m_marginView->setConcreteEntityFilters({});
        return;
    }
    m_marginView->setConcreteEntityFilters(
        VKTGlobalFilterEditing::enabledFilters(m_globalFilterEditorArea, m_concreteEntityFilters));
}

void VKTDocumentEditorArea::didEnableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                          const VKTConcreteEntityFilterPointer &)
{
    updateMarginViewConcreteEntityFilters();
}

void VKTDocumentEditorArea::didDisableConcreteEntityFilter(VKTConcreteEntityFilterEditorArea *,
                                                           const VKTConcreteEntityFilterPointer &)
{
    updateMarginViewConcreteEntityFilters();
}

void VKTDocumentEditorArea::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *area, const VKTConcreteEntityFilterPointer &filter)
{
    // Removes the filter from the project and leaves the local list alone. That list is rebuilt
    // when the observer from viewDidInstall() calls updateConcreteEntityFilters().
    if (area == m_globalFilterEditorArea)
        VKTGlobalFilterEditing::removeGlobalFilter(m_projectController, filter);
}

void VKTDocumentEditorArea::loadSplitViewWithFrame(const Platform::Rect &frame)
{
    auto *splitView = new WZPrioritySplitView(frame);
    splitView->setVertical(true);
    splitView->setLevel(2);
    splitView->setDelegate(this);
    m_splitView = splitView;

    // The margin gets what the document leaves. If the rule answered 400 for a frame 600 wide, the
    // margin would start 400 to the right of the frame's origin and be 200 wide. An answer of 600
    // or more would fail the assertion below.
    const double documentWidth = initialDocumentWidth(frame.size.width);
    const Platform::Rect documentFrame(frame.origin.x, frame.origin.y, documentWidth,
                                       frame.size.height);
    const Platform::Rect marginFrame(frame.origin.x + documentWidth, frame.origin.y,
                                     frame.size.width - documentWidth, frame.size.height);
    TAVREL_ASSERT(documentFrame.size.width > 0 && documentFrame.size.height > 0
                      && marginFrame.size.width > 0 && marginFrame.size.height > 0,
                  u"Invalid initial frame"_s);

    m_documentView = loadDocumentViewForScreenWithFrame(documentFrame);
    m_documentItem = WZPrioritySplitViewItem::prioritySplitViewItemWithMinLength(
        DocumentItemMinLength, WZPrioritySplitViewItem::unboundedLength, 0, false);
    m_documentItem->setView(m_documentView);
    m_marginView = loadMarginViewForScreenWithFrame(marginFrame);
    m_marginItem = WZPrioritySplitViewItem::prioritySplitViewItemWithMinLength(
        MarginItemMinLength, WZPrioritySplitViewItem::unboundedLength, 1, true);
    m_marginItem->setView(m_marginView);
    splitView->setItems({ m_documentItem, m_marginItem });
    // The computed frames are applied once the split view has its items, so that the panes start
    // with the intended division.
    m_documentView->setFrame(documentFrame);
    m_marginView->setFrame(marginFrame);
}

Platform::View *
VKTDocumentEditorArea::loadDocumentViewForScreenWithFrame(const Platform::Rect &frame)
{
    auto *view = new WZView(frame);
    view->setBackgroundColor(Qt::red);
    return view;
}

VKTMarginView *VKTDocumentEditorArea::loadMarginViewForScreenWithFrame(const Platform::Rect &frame)
{
    auto *margin = new VKTMarginView(frame);
    // The document answers a plain pointer; going through weak_from_this() gives the shared
    // pointer that the margin takes, without creating a second owner count.
    margin->setManagedObjectContext(m_document->managedObjectContext()->weak_from_this().lock());
    margin->setDataSource(this);
    margin->setDelegate(this);
    return margin;
}

void VKTDocumentEditorArea::viewDidInstall()
{
    VKTArea::viewDidInstall();
    // updateSelectedLayer() refreshes the quotations only if the layer changed, so the next call
    // is needed for changes within the same layer.
    updateSelectedLayer();
    updateCurrentQuotations();
    // The token doubles as a flag: while it is set, another install does not register a second
    // observer. viewWillUninstall() sets it back to 0 for that reason.
    if (!m_globalFiltersObserver) {
        const QPointer<VKTDocumentEditorArea> self(this);
        m_globalFiltersObserver
            = VKTGlobalFilterEditing::observeGlobalFilters(m_projectController, [self] {
                  if (self)
                      self->updateConcreteEntityFilters();
              });
    }
    // Fetches the filters even when the observer is new, as they may have changed while the view
    // was not installed.
    updateConcreteEntityFilters();
}

void VKTDocumentEditorArea::viewWillUninstall()
{
    Platform::NotificationCenter::defaultCenter().removeObserver(m_globalFiltersObserver);
    m_globalFiltersObserver = 0;
    VKTArea::viewWillUninstall();
}

bool VKTDocumentEditorArea::isMarginCollapsed() const
{
    // Answers false as long as the view is not loaded.
    return m_splitView && m_marginItem && m_splitView->isItemCollapsed(m_marginItem.get());
}

// --- Selection ---

void VKTDocumentEditorArea::updateSelectedLayer()
{
    // The rule gets the present choice and the document's layers. It may answer null, in which
    // case the quotations become an empty list.
    VKTLayer *layer = VKTDocumentEditorRules::selectedLayer(m_selectedLayer, m_document->layers());
    if (layer == m_selectedLayer)
        return;
    m_selectedLayer = layer;
    updateCurrentQuotations();
}

void VKTDocumentEditorArea::updateCurrentQuotations()
{
    QList<VKTQuotation *> quotations;
    if (m_selectedLayer) {
        for (VKTQuotation *quotation : m_selectedLayer->quotations()) {
            // Deleted quotations can still be listed by the layer and are skipped here, so that
            // they reach neither the margin nor the selection.
            if (!quotation->isDeleted())
                quotations.append(quotation);
        }
    }
    setCurrentQuotations(sortedQuotations(quotations));
}

void VKTDocumentEditorArea::setCurrentQuotations(const QList<VKTQuotation *> &quotations)
{
    // The margin gets the new list before the signal goes out, so listeners find both in step.
    if (!VKTSameList(quotations, m_currentQuotations)) {
        m_currentQuotations = quotations;
        if (m_marginView)
            m_marginView->setQuotations(quotations);
        Q_EMIT currentQuotationsChanged();
    }
    // Runs even when the list itself is unchanged, and so the selection is checked against the
    // current quotations on each call.
    const QList<VKTQuotation *> kept = keptSelection(m_selectedQuotations, m_currentQuotations);
    if (!VKTSameList(kept, m_selectedQuotations))
        setSelectedQuotations(kept);
}

void VKTDocumentEditorArea::setSelectedQuotations(const QList<VKTQuotation *> &quotations)
{
    // Stops echoes: when a listener hands the same selection back, as the margin may do after a
    // click, nothing is emitted again.
    if (VKTSameList(quotations, m_selectedQuotations))
        return;
    m_selectedQuotations = quotations;
    Q_EMIT selectedQuotationsChanged();
}

void VKTDocumentEditorArea::setActiveQuotations(const QList<VKTQuotation *> &quotations)
{
    // Quotations that the rule does not count to this document are dropped. If none is left, the
    // selection is cleared and nothing scrolls; otherwise the first one is scrolled to.
    const QList<VKTQuotation *> own = quotationsOfDocument(quotations, m_document);
    setSelectedQuotations(own);
    if (!own.isEmpty())
        scrollToQuotation(own.first(), true);
}

// Directly selected quotations win. Without them the source of the first selected association is
// answered, so selecting a code's label in the margin still gives its quotation. Further
// associations are not considered.
QList<VKTQuotation *> VKTDocumentEditorArea::activeQuotations() const
{
    if (!m_selectedQuotations.isEmpty())
        return m_selectedQuotations;
    if (!m_selectedQuotationAssociations.isEmpty()) {
        if (auto *quotation
            = dynamic_cast<VKTQuotation *>(m_selectedQuotationAssociations.first()->source()))
            return { quotation };
    }
    return {};
}

QList<VKTTag *> VKTDocumentEditorArea::activeTags() const
{
    if (!m_selectedQuotationAssociations.isEmpty()) {
        // The cast gives null for a target that is not a code, and the answer is then empty.
        if (auto *tag = dynamic_cast<VKTTag *>(m_selectedQuotationAssociations.first()->target()))
            return { tag };
    }
    return {};
}

void VKTDocumentEditorArea::setHighlightedQuotation(VKTQuotation *quotation)
{
    if (quotation == m_highlightedQuotation)
        return;
    m_highlightedQuotation = quotation;
    Q_EMIT highlightedQuotationChanged();
}

void VKTDocumentEditorArea::setSelectedQuotationAssociations(
    const VKTMarginView::LabelObjects &associations)
{
    if (VKTSameList(associations, m_selectedQuotationAssociations))
        return;
    m_selectedQuotationAssociations = associations;
    Q_EMIT selectedQuotationAssociationsChanged();
}

void VKTDocumentEditorArea::scrollToQuotation(VKTQuotation *quotation, bool animated)
{
    // Before the view is loaded there is no margin, and the request is dropped, not kept for
    // later.
    if (quotation && m_marginView)
        m_marginView->scrollToQuotation(quotation, animated);
}

void VKTDocumentEditorArea::openSynchroList(VKTSynchroList *synchroList)
{
    TAVREL_PARAMETER_ASSERT(synchroList);
    // This class need not be a delegate itself; the cast asks the object's actual class. For an
    // editor that is none, the call does nothing.
    auto *self = dynamic_cast<VKTSynchroListControllerDelegate *>(this);
    if (!synchroList || !self || synchroList == m_currentSynchroList)
        return;
    VKTDocument *other = synchroList->otherDocumentForDocument(m_document);
    if (!other)
        return;
    // Only one transcript is open per editor. The old one is closed before the new one is set,
    // because closing sets the current transcript to null.
    if (m_currentSynchroListController)
        closeSynchroList();
    // Set before the other document is opened, so that a repeated call for the same transcript
    // during the opening returns at the check above.
    setCurrentSynchroList(synchroList);
    QObject *opened = nullptr;
    auto *window = view() ? qobject_cast<Platform::Window *>(view()->window()) : nullptr;
    // Without a window, or with a window controller of another kind, no second editor is opened
    // and the controller is attached to this editor alone.
    if (auto *controller = dynamic_cast<VKTProjectWindowControlling *>(
            window ? window->windowController() : nullptr))
        opened = controller->openDocumentBesideArea(other, this);
    auto *otherEditor = dynamic_cast<VKTSynchroListControllerDelegate *>(opened);
    // The attached editors hold the controller.
    const std::shared_ptr<VKTSynchroListController> controller
        = VKTSynchroListController::make(synchroList);
    controller->attachDocumentEditor(self);
    // The opened area may turn out to be this editor; it must not be attached twice.
    if (otherEditor && otherEditor != self)
        controller->attachDocumentEditor(otherEditor);
}

void VKTDocumentEditorArea::closeSynchroList()
{
    // The local copy keeps the controller alive until detachAllEditors() returns, even if
    // detaching drops the references that the editors hold.
    if (const std::shared_ptr<VKTSynchroListController> controller = m_currentSynchroListController)
        controller->detachAllEditors();
    m_currentSynchroListController.reset();
    setCurrentSynchroList(nullptr);
}

void VKTDocumentEditorArea::setCurrentSynchroList(VKTSynchroList *synchroList)
{
    if (synchroList == m_currentSynchroList)
        return;
    m_currentSynchroList = synchroList;
    // Selected and highlighted entries belong to the previous transcript. They are cleared before
    // currentSynchroListChanged is sent, so its listeners do not meet entries of the old one.
    setSelectedSynchroListEntries({});
    setHighlightedSynchroListEntry(nullptr);
    Q_EMIT currentSynchroListChanged();
}

void VKTDocumentEditorArea::setSynchroListEditable(bool editable)
{
    if (editable == m_synchroListEditable)
        return;
    m_synchroListEditable = editable;
    Q_EMIT synchroListEditableChanged();
}

void VKTDocumentEditorArea::setSelectedSynchroListEntries(
    const QList<VKTSynchroListEntry *> &entries)
{
    if (VKTSameList(entries, m_selectedSynchroListEntries))
        return;
    m_selectedSynchroListEntries = entries;
    Q_EMIT selectedSynchroListEntriesChanged();
}

void VKTDocumentEditorArea::setHighlightedSynchroListEntry(VKTSynchroListEntry *entry)
{
    if (entry == m_highlightedSynchroListEntry)
        return;
    m_highlightedSynchroListEntry = entry;
    Q_EMIT highlightedSynchroListEntryChanged();
}

// --- Shadow locators ---

void VKTDocumentEditorArea::createShadowLocators()
{
    // Works on the current quotations, those of the selected layer; quotations of other layers are
    // not passed in.
    m_shadowLocators.create(m_currentQuotations, m_document);
}

void VKTDocumentEditorArea::setShadowLocatorForQuotation(const VKTLocatorPtr &locator,
                                                         VKTQuotation *quotation)
{
    // Locators are filed under the object's ID, for quotations and transcript entries alike. The
    // current quotations and the document go along with each call, as the editor keeps them and
    // the locator store is handed them.
    m_shadowLocators.setLocatorForObject(quotation->objectID(), locator, m_currentQuotations,
                                         m_document);
}

void VKTDocumentEditorArea::setShadowLocatorForSynchroListEntry(const VKTLocatorPtr &locator,
                                                                VKTSynchroListEntry *entry)
{
    m_shadowLocators.setLocatorForObject(entry->objectID(), locator, m_currentQuotations,
                                         m_document);
}

VKTLocatorPtr VKTDocumentEditorArea::locatorForQuotation(VKTQuotation *quotation) const
{
    return m_shadowLocators.locatorForQuotation(quotation);
}

VKTLocatorPtr VKTDocumentEditorArea::locatorForSynchroListEntry(VKTSynchroListEntry *entry) const
{
    return m_shadowLocators.locatorForSynchroListEntry(entry, m_document);
}

// --- Restorable state ---

std::optional<QVariantMap> VKTDocumentEditorArea::stateDataForRestoration() const
{
    QVariantMap state = VKTArea::stateDataForRestoration().value_or(QVariantMap());
    const bool collapsed = isMarginCollapsed();
    state.insert(MarginCollapsedKey, collapsed);
    // The divider's position is saved only while the margin is open; when it is collapsed, the key
    // is missing and just the collapsed flag is kept.
    if (!collapsed && m_splitView)
        state.insert(MarginPositionKey, m_splitView->positionOfDividerAtIndex(0));
    if (m_marginView) {
        if (const std::optional<QVariantMap> margin = m_marginView->stateDataForRestoration())
            state.insert(MarginKey, *margin);
    }
    return state;
}

void VKTDocumentEditorArea::restoreStateWithData(const QVariantMap &data)
{
    VKTArea::restoreStateWithData(data);
    // Called for its effect: it loads the view, so that the split view and the margin exist for
    // the steps below.
    view();
    const QVariant collapsed = data.value(MarginCollapsedKey);
    // The type is checked as well as the value: a missing key or a text "true" does not collapse
    // the margin.
    if (collapsed.typeId() == QMetaType::Bool && collapsed.toBool())
        m_splitView->collapseItem(m_marginItem.get());
    // Asks the split view for its actual state and not the saved flag. A collapsed margin keeps
    // its place, as moving the divider would work against the collapse.
    if (!isMarginCollapsed()) {
        // The saved position is judged against the present width, which may differ from the one it
        // was saved at. No value means the divider stays where it is.
        const std::optional<double> position = restorableMarginPosition(
            data.value(MarginPositionKey), m_splitView->bounds().size.width);
        if (position)
            m_splitView->setPositionOfDividerAtIndex(*position, 0);
    }
    const QVariant margin = data.value(MarginKey);
    if (m_marginView && margin.typeId() == QMetaType::QVariantMap)
        m_marginView->restoreStateWithData(margin.toMap());
}

// --- Margin ---

VKTLocationRange VKTDocumentEditorArea::marginViewLocationRangeForQuotation(VKTMarginView *,
                                                                            VKTQuotation *)
{
    return VKTLocationRangeMake(0, 0);
}

const void *VKTDocumentEditorArea::projectController(VKTMarginView *)
{
    return m_projectController;
}

VKTEntityContextMenuProviding *VKTDocumentEditorArea::contextMenuProvider(VKTMarginView *)
{
    // The editor names itself as provider, so the margin's requests come to
    // contextMenuItemsForEntities() below, which passes them on to the project controller.
    return m_projectController ? this : nullptr;
}

QList<Platform::MenuItem *>
VKTDocumentEditorArea::contextMenuItemsForEntities(const QList<Platform::Object *> &entities,
                                                   qint64 context, QObject *target)
{
    if (!m_projectController)
        return {};
    return m_projectController->contextMenuItemsForEntities(entities, context, target);
}

void VKTDocumentEditorArea::marginViewDidSelectQuotations(VKTMarginView *,
                                                          const QList<VKTQuotation *> &quotations)
{
    // Selections made in the margin take the same path as those set by code, so signals and
    // publishing follow from the setter.
    setSelectedQuotations(quotations);
}

void VKTDocumentEditorArea::marginViewDidSelectQuotationAssociations(
    VKTMarginView *, const VKTMarginView::LabelObjects &associations)
{
    setSelectedQuotationAssociations(associations);
}

void VKTDocumentEditorArea::didCollapseItem(WZPrioritySplitView *, WZPrioritySplitViewItem *)
{
    // Whether the margin is collapsed is part of the saved state, so the state saved earlier no
    // longer matches.
    markRestorableStateInvalid();
}

void VKTDocumentEditorArea::didUncollapseItem(WZPrioritySplitView *, WZPrioritySplitViewItem *)
{
    markRestorableStateInvalid();
}
