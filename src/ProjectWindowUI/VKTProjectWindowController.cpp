// The project window: its window and area tree, the saved layout, the minimum size, the jump
// bar's strip, the title and the close rules.

#include "ProjectWindowUI/VKTProjectWindowController.h"

#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTDropAction.h"
#include "Externals/WZFoundation/ViewController/WZContainerView.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InspectorsUI/VKTInspectorWindowController.h"
#include "InterfaceUI/NSWindow+VKTAdditions.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "NavigatorsUI/VKTEntityBrowserWindowController.h"
#include "NavigatorsUI/VKTEntityExplorerWindowController.h"
#include "NavigatorsUI/VKTEntityGroupBrowserWindowController.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Toolbar.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectControllerUI/VKTEditorAreas.h"
#include "ProjectControllerUI/VKTProjectWindow.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectWindowUI/ProjectWindowUILogging.h"
#include "ProjectWindowUI/VKTEntitiesWindowController.h"
#include "ProjectWindowUI/VKTPlaceholderArea.h"

#include <QEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Gives a widget a filled background. It returns early when both the colour and the fill flag are
// already in place, which spares a palette change on repeated calls. A widget that has the colour
// but does not fill itself still goes through. A null view is ignored.
void setBackground(QWidget *view, const QColor &color)
{
    if (!view)
        return;
    QPalette palette = view->palette();
    if (palette.color(QPalette::Window) == color && view->autoFillBackground())
        return;
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
}

// Lays the content view's children out again whenever it is resized.
class ContentResizeFilter : public QObject
{
public:
    ContentResizeFilter(QObject *parent, std::function<void()> relayout)
        : QObject(parent)
        , m_relayout(std::move(relayout))
    { }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_relayout();
        // The event is passed on and not consumed, so the content view still handles its own
        // resize.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_relayout;
};

// Reads a text from saved layout data. A value of another type counts as missing: a stored number
// 5 gives an empty string, not "5".
QString stringValue(const QVariantMap &node, const QString &key)
{
    const QVariant value = node.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool boolValue(const QVariantMap &node, const QString &key)
{
    const QVariant value = node.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toBool();
    default:
        return false;
    }
}

} // namespace

VKTProjectWindowController::VKTProjectWindowController(QObject *parent)
    : VKTProjectWindowControlling(parent)
{ }

// Takes the controller out of the objects that were given a pointer to it, before its members are
// destroyed. Connections go first, so that no signal reaches a controller that is partly torn
// down.
VKTProjectWindowController::~VKTProjectWindowController()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    if (m_toolbar)
        m_toolbar->setWindow(nullptr);
    if (m_jumpBarController) {
        // The bar is a member and is destroyed after this body, while the container view was given
        // a bare pointer to it. Both links are cut here so that neither side calls the other
        // during the teardown.
        m_jumpBarController->setDelegate(nullptr);
        if (m_jumpBarContainerView)
            m_jumpBarContainerView->setChildViewController(nullptr);
        // A bar still in a view tree belongs to that tree.
        if (m_jumpBarController->isViewLoaded() && m_jumpBarController->view()->parentWidget())
            m_jumpBarController->view()->removeFromSuperview();
    }
    if (m_projectNavigatorArea)
        m_projectNavigatorArea->setDelegate(nullptr);
    for (const QPointer<VKTArea> &area : std::as_const(m_navigatorAreas)) {
        // The list also holds the project navigator and possibly placeholders, and an entry may
        // already be null. The cast picks out the entity navigators.
        if (auto *navigator = qobject_cast<VKTEntityNavigatorArea *>(area.data()))
            navigator->setDelegate(nullptr);
    }
    if (m_areaHost) {
        // The host loses its delegate before its tree is deleted, so that changes caused by the
        // deletion are not reported to a controller in its destructor.
        m_areaHost->setDelegate(nullptr);
        // The window's area tree goes with it: a root the host lets go would only be freed at a
        // later turn of the event loop, which need not come (the last window of a run).
        delete m_areaHost->area();
    }
}

// Registers this window kind and the other window kinds that belong with it, and routes drops in a
// document's margin to the editor under the pointer.
void VKTProjectWindowController::install()
{
    VKTProjectWindowKind kind;
    // The key is the same empty one for any controller, so nothing tells two project windows of
    // one project apart.
    kind.keyOf = [](const VKTWindowController *) { return VKTWindowKindKey {}; };
    kind.make = [](VKTWindowedProjectController &project, const VKTWindowKindKey &) {
        auto *controller = new VKTProjectWindowController;
        // The context and the project are set before the window is loaded, because loadWindow()
        // passes the context on to the jump bar.
        controller->setManagedObjectContext(project.managedObjectContext());
        controller->setProject(project.project());
        return static_cast<VKTWindowController *>(controller);
    };
    VKTProjectWindowKinds::registerKind("VKTProjectWindowControlling", std::move(kind));
    VKTEntitiesWindows::install();
    VKTEntityBrowserWindowController::install();
    VKTEntityGroupBrowserWindowController::install();
    VKTEntityExplorerWindowController::install();
    VKTInspectorWindowController::install();
    VKTDropAction::setMarginDropHandler([](const QPointF &globalPoint) {
        activateDocumentEditorAtScreenPoint(globalPoint.toPoint());
    });
}

// Makes the document editor under a screen point the active area. The point is resolved to a
// window, then to the view hit in it, and then to the first loaded document editor whose view is
// that view or contains it. If a step finds nothing, the active area stays as it was.
void VKTProjectWindowController::activateDocumentEditorAtScreenPoint(const QPoint &globalPoint)
{
    Platform::Window *window = Platform::Window::windowAtScreenPoint(globalPoint);
    if (!window)
        return;
    // The window under the point may belong to another kind of controller; the cast then gives
    // null and the call ends below.
    auto *controller = dynamic_cast<VKTProjectWindowController *>(window->windowController());
    Platform::View *hit = window->hitTest(globalPoint);
    if (!controller || !hit || !controller->areaHost())
        return;
    for (VKTArea *editor : controller->allDocumentEditorAreas()) {
        // An editor without a loaded view cannot be under the pointer, and asking for view() here
        // would load it needlessly.
        if (!editor->isViewLoaded())
            continue;
        Platform::View *view = editor->view();
        if (view == hit || view->isAncestorOf(hit)) {
            controller->areaHost()->makeAreaActive(editor);
            return;
        }
    }
}

std::shared_ptr<VKTManagedObjectContext> VKTProjectWindowController::managedObjectContext() const
{
    return m_context;
}

// May be called before or after the window is loaded. Before, there is no jump bar yet and
// loadWindow() hands it the stored context; after, the bar is updated here.
void VKTProjectWindowController::setManagedObjectContext(
    const std::shared_ptr<VKTManagedObjectContext> &context)
{
    m_context = context;
    if (m_jumpBarController)
        m_jumpBarController->setManagedObjectContext(context);
}

// --- Window ---

void VKTProjectWindowController::loadWindow()
{
    auto *window = new VKTProjectWindow;
    window->resize(1200, 800);
    // A minimum size set by hand keeps the layout from imposing its own on the window.
    // updateMinimumSize() enlarges the window where the content needs more room.
    window->setMinimumSize(1, 1);

    m_toolbar = std::make_unique<Platform::Toolbar>(u"VKTProjectWindowToolbar"_s);
    m_toolbar->widget()->setMovable(false);
    m_toolbar->widget()->setContextMenuPolicy(Qt::PreventContextMenu);

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar->widget());
    m_contentView = new QWidget(window);
    m_contentView->setObjectName(u"contentView"_s);
    // The stretch factor of 1 gives the content view the height that the toolbar leaves.
    layout->addWidget(m_contentView, 1);

    m_jumpBarContainerView = new WZContainerView(m_contentView);
    m_jumpBarContainerView->setObjectName(u"jumpBarContainerView"_s);
    m_jumpBarContainerView->setGeometry(0, 0, 1200, int(JumpBarHeight));
    m_jumpBarController = std::make_unique<VKTJumpBarController>();
    m_jumpBarController->setManagedObjectContext(m_context);
    m_jumpBarController->setDelegate(this);
    m_jumpBarController->setShowsLeftSidebar(m_showsLeftSidebar);
    m_jumpBarController->setShowsRightSidebar(m_showsRightSidebar);
    m_jumpBarContainerView->setChildViewController(m_jumpBarController.get());

    m_areaHost = new VKTAreaHost({}, m_contentView);
    m_areaHost->setObjectName(u"areaHost"_s);
    m_areaHost->setDelegate(this);
    // The content view has no layout: the jump bar's strip and the area host are placed by hand in
    // updateJumpBarAnimated(), which therefore has to run at each resize. The filter is a child of
    // the content view and is freed with it.
    m_contentView->installEventFilter(
        new ContentResizeFilter(m_contentView, [this] { updateJumpBarAnimated(false); }));

    setWindow(window);
    m_toolbar->setWindow(window);
    // The project's commands are in the main menu: the window shows it as its menu bar.
    Platform::MainMenu::showInWindow(window);
    window->setWindowTitle(windowTitle());
}

// Fills the loaded window. The order matters: the default tree must exist before the host gets its
// root, the minimum size is read from that root, and the background and strip are set once the
// areas are in place.
void VKTProjectWindowController::windowDidLoad()
{
    VKTProjectWindowControlling::windowDidLoad();
    for (Platform::ToolbarItem *item : m_toolbar->items())
        m_allToolbarItems.append(item);
    // The window's own items: the new-entity pull-down and the undo/redo group.
    if (m_allToolbarItems.isEmpty()) {
        for (const QString &identifier : { u"new-entity"_s, u"undoRedoGroup"_s }) {
            // An identifier for which no item is made is left out of the toolbar and of the list.
            if (Platform::ToolbarItem *item = toolbarItemForItemIdentifier(identifier)) {
                m_toolbar->addItem(item);
                m_allToolbarItems.append(item);
            }
        }
    }

    setBackground(m_areaHost, VKTInterfaceColor::standardBackground());
    // Creates m_mainArea, which the next call hands to the host. updateMinimumSize() would return
    // without effect while the host has no root.
    buildDefaultTree();
    m_areaHost->setArea(m_mainArea);
    updateMinimumSize();

    m_areaHost->enumerateAreaWithOptions(
        VKTCompoundArea::VisibleAreasOnly, [this](VKTArea *area, bool *) {
            // Containers and areas outside the primary area, such as navigators and the inspector,
            // are passed over. The walk is not stopped, so of several matching areas the last one
            // visited remains in m_activeWorkArea. Calling view() loads the area's view.
            if (qobject_cast<VKTCompoundArea *>(area) || !isInsidePrimaryArea(area))
                return;
            area->view();
            m_activeWorkArea = area;
        });
    updateUI();
    registerCommands();
    updateNavigationBackground();
    updateJumpBarAnimated(false);
    // A window that opens has no view as its first responder: the window itself takes the keys
    // and the Undo item until the user or an opening editor picks a view. Left to itself, Qt
    // would focus the first widget that takes Tab (the navigator's search field).
    window()->setFocus(Qt::OtherFocusReason);
}

// Builds the layout of a new window: three columns side by side, with navigators on the left, an
// empty tab area for editors in the middle and the inspector on the right. Restoring a saved
// layout later replaces the children of the middle column, m_primaryArea, so that split must exist
// first.
void VKTProjectWindowController::buildDefaultTree()
{
    m_mainArea = new VKTSplitArea;
    m_mainArea->setAreaIdentifier(u"Main"_s);
    m_mainArea->setVertical(true);

    m_leftArea = new VKTSplitArea;
    m_leftArea->setVertical(false);
    m_leftArea->setDefaultCollapsible(true);
    m_leftContainerArea = new VKTTabArea;
    m_leftContainerArea->setAreaIdentifier(u"Left"_s);
    m_leftContainerArea->setStyle(1);
    m_leftContainerArea->setForceCollapsible(true);
    m_leftContainerArea->setDefaultMinSize(EditorTabAreaMinSize);

    // One tab of the left column. An entityType of -1 marks the project navigator. The texts are
    // used for a placeholder's title and content, and the icon is its tab image.
    struct Navigator
    {
        qint64 entityType;
        const char *title;
        const char *placeholder;
        const char16_t *icon;
    };
    // The order of the rows is the order of the tabs. The texts are only marked for translation
    // here, under this class's name as context, and tr() translates them when a placeholder is
    // made, since a constant table cannot do it.
    static constexpr Navigator navigators[] = {
        { -1, QT_TRANSLATE_NOOP("VKTProjectWindowController", "Project"),
          QT_TRANSLATE_NOOP("VKTProjectWindowController", "Project navigator"),
          u"VKTNewIcon_Project" },
        { 3, QT_TRANSLATE_NOOP("VKTProjectWindowController", "Documents"),
          QT_TRANSLATE_NOOP("VKTProjectWindowController", "Documents navigator"),
          u"VKTNewIcon_Document_Generic" },
        { 6, QT_TRANSLATE_NOOP("VKTProjectWindowController", "Quotations"),
          QT_TRANSLATE_NOOP("VKTProjectWindowController", "Quotations navigator"),
          u"VKTNewIcon_Quotation_Generic" },
        { 8, QT_TRANSLATE_NOOP("VKTProjectWindowController", "Codes"),
          QT_TRANSLATE_NOOP("VKTProjectWindowController", "Codes navigator"), u"VKTNewIcon_Code" },
        { 7, QT_TRANSLATE_NOOP("VKTProjectWindowController", "Memos"),
          QT_TRANSLATE_NOOP("VKTProjectWindowController", "Memos navigator"), u"VKTNewIcon_Memo" },
        { 12, QT_TRANSLATE_NOOP("VKTProjectWindowController", "Networks"),
          QT_TRANSLATE_NOOP("VKTProjectWindowController", "Networks navigator"),
          u"VKTNewIcon_NetworkView" },
    };
    QList<VKTArea *> leftTabs;
    m_navigatorAreas.clear();
    // Null for a window without a project controller. The loop then makes placeholders, and the
    // search tab and the inspector below depend on it as well.
    const std::shared_ptr<VKTProjectController> controller = projectController();
    for (const Navigator &navigator : navigators) {
        VKTArea *area = nullptr;
        if (navigator.entityType == -1 && controller) {
            auto *explore = new VKTProjectNavigatorArea(controller.get());
            explore->setPlaceholderEdgeInsets(Platform::EdgeInsets { -21, 0, 0, 0 });
            explore->setDelegate(this);
            m_projectNavigatorArea = explore;
            area = explore;
        } else if (navigator.entityType != -1 && controller) {
            auto *list = new VKTEntityNavigatorArea(
                VKTResultTypeWithEntityType(VKTEntityType(navigator.entityType)), controller.get());
            list->setPlaceholderEdgeInsets(
                Platform::EdgeInsets { navigator.entityType == 3 ? -22.0 : -21.0, 0, 0, 0 });
            list->setDelegate(this);
            area = list;
        } else {
            area = new VKTNavigatorPlaceholderArea(navigator.entityType, tr(navigator.title),
                                                   tr(navigator.placeholder));
            area->setTitleImage(VKTPlaceholderArea::iconNamed(QString::fromUtf16(navigator.icon)));
        }
        // Kept apart from leftTabs, which also receives the search area: navigatorAreas() must
        // return navigators alone.
        m_navigatorAreas.append(area);
        leftTabs.append(area);
    }
    if (controller) {
        m_projectSearchArea = new VKTProjectSearchArea(controller.get());
        leftTabs.append(m_projectSearchArea);
    }
    // The kit tab bar of the column gives each tab 32 points and centres the row: the stand-ins
    // are as wide as the row, so that no tab is cut off.
    const double stripWidth = 32.0 * double(leftTabs.size()) + 8;
    for (VKTArea *tab : std::as_const(leftTabs))
        tab->setMinSize(
            QSizeF(std::max(tab->minSize().width(), stripWidth), tab->minSize().height()));
    m_leftContainerArea->setAreas(leftTabs);
    m_leftArea->setAreas({ m_leftContainerArea });

    m_primaryArea = new VKTSplitArea;
    m_primaryArea->setAreaIdentifier(u"Primary"_s);
    m_primaryArea->setVertical(false);
    auto *editors = new VKTTabArea;
    editors->setDefaultMinSize(EditorTabAreaMinSize);
    editors->setDefaultPriorityIndex(VKTPriorityWorkArea);
    // The editors' tab area starts empty; restoreAreaWithData() swaps it for the saved areas.
    m_primaryArea->setAreas({ editors });

    m_rightArea = new VKTSplitArea;
    m_rightArea->setAreaIdentifier(u"Right"_s);
    m_rightArea->setVertical(false);
    m_rightArea->setForceCollapsible(true);
    // The inspector follows the window's selection; it needs the project controller, which a
    // window made without one (none to inspect) lacks.
    if (controller)
        m_inspectorArea = new VKTAttributesInspectorArea(controller.get());
    else
        m_inspectorArea = new VKTPlaceholderArea(tr("Inspector"), tr("Inspector"));
    m_rightArea->setAreas({ m_inspectorArea });

    m_mainArea->setAreas({ m_leftArea, m_primaryArea, m_rightArea });
    setBackground(m_rightArea->view(), VKTInterfaceColor::standardBackground());
}

// Returns the navigators that still exist. The stored pointers turn null when an area is deleted,
// so the result can be shorter than the stored list and an index need not match a fixed navigator.
QList<VKTArea *> VKTProjectWindowController::navigatorAreas() const
{
    QList<VKTArea *> areas;
    for (const QPointer<VKTArea> &area : m_navigatorAreas)
        if (area)
            areas.append(area);
    return areas;
}

// Gives the window if it is loaded and null otherwise. The check comes first because window() may
// load it, which a const query such as saving state must not cause. The cast is needed because
// window() is not const.
Platform::Window *VKTProjectWindowController::loadedWindow() const
{
    return isWindowLoaded() ? const_cast<VKTProjectWindowController *>(this)->window() : nullptr;
}

// Colours the left column by the window's state. Being main or key is enough for the active
// colour, so the column keeps it while a panel has the keyboard and this window is still main.
void VKTProjectWindowController::updateNavigationBackground()
{
    if (!m_leftArea || !isWindowLoaded())
        return;
    const bool active = window()->isMainWindow() || window()->isKeyWindow();
    setBackground(m_leftArea->view(),
                  active ? VKTInterfaceColor::navigationBackground()
                         : VKTInterfaceColor::disabledNavigationBackground());
}

QString VKTProjectWindowController::windowTitle() const
{
    return VKTProjectWindowControlling::windowTitle();
}

// Decides whether the window may close. The focused view is asked to give up the focus first,
// which ends its edit; if it refuses, the close stops before the editors are asked to save. The
// base class has its say last.
bool VKTProjectWindowController::windowShouldClose(Platform::Window *window)
{
    if (!window->makeFirstResponder(nullptr))
        return false;
    // The window's editors save their open edits, whether or not one holds the focus; one that
    // cannot keeps the window open (it has shown why).
    if (!commitEditing())
        return false;
    return VKTProjectWindowControlling::windowShouldClose(window);
}

void VKTProjectWindowController::windowDidClose(Platform::Window *window)
{
    // A closed window's bar follows nothing more: the project's context may go before the
    // controller does.
    if (m_jumpBarContainerView)
        m_jumpBarContainerView->setChildViewController(nullptr);
    VKTProjectWindowControlling::windowDidClose(window);
}

void VKTProjectWindowController::windowDidBecomeKey(Platform::Window *window)
{
    VKTProjectWindowControlling::windowDidBecomeKey(window);
    // Menu items and the column's colour depend on which window is key, so both are brought up to
    // date here.
    updateMenuItems();
    updateNavigationBackground();
}

// The frame is part of the saved state, so a move makes the stored state out of date, as a resize
// does.
void VKTProjectWindowController::windowDidMove(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTProjectWindowController::windowDidResize(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTProjectWindowController::windowWillEnterFullScreen()
{
    m_topContentBorder = 0;
}

void VKTProjectWindowController::windowDidExitFullScreen()
{
    m_topContentBorder = JumpBarHeight;
}

void VKTProjectWindowController::markRestorableStateInvalid()
{
    VKTRestorable::markRestorableStateInvalid(this);
}

// --- Minimum size and the jump bar's strip ---

void VKTProjectWindowController::updateMinimumSize()
{
    if (!isWindowLoaded() || !m_areaHost || !m_areaHost->area())
        return;
    QSizeF minimum = m_areaHost->area()->minSize();
    minimum.setHeight(minimum.height() + (m_jumpBarContainerView ? JumpBarHeight : 0));
    // Fractions are rounded up so that no area falls short: 400.2 becomes 401. The cap is applied
    // before the conversion, so a huge minimum cannot overflow an int.
    const QSize content(int(std::ceil(std::min(minimum.width(), 16384.0))),
                        int(std::ceil(std::min(minimum.height(), 16384.0))));
    if (m_contentView && m_contentView->minimumSize() != content)
        m_contentView->setMinimumSize(content);
    Platform::Window *window = this->window();
    // The window's hint also covers the toolbar. expandedTo() takes the larger value in each
    // direction, so the window grows but never shrinks here: a 1200 × 800 window that needs 1300 ×
    // 700 becomes 1300 × 800.
    const QSize needed = window->minimumSizeHint().expandedTo(content);
    const QSize current = window->size();
    const QSize grown = current.expandedTo(needed);
    if (grown != current)
        window->resize(grown);
}

// A window whose strip does not exist yet counts as having a hidden one, so callers need no null
// check.
bool VKTProjectWindowController::isJumpBarHidden() const
{
    return !m_jumpBarContainerView || m_jumpBarContainerView->isHidden();
}

// Changes the visibility of the strip and no frames: the area host is laid out for the new state
// when updateJumpBarAnimated() next runs.
void VKTProjectWindowController::setJumpBarHidden(bool hidden)
{
    if (m_jumpBarContainerView)
        m_jumpBarContainerView->setHidden(hidden);
}

// Divides the content view between the jump bar's strip and the area host. With the strip hidden,
// the host takes the whole view and the top border is 0. Otherwise the strip takes JumpBarHeight
// at the top and the host gets the rest.
void VKTProjectWindowController::updateJumpBarAnimated(bool animated)
{
    Q_UNUSED(animated) // the strip has no animation of its own here
    if (!m_contentView || !m_areaHost || !m_jumpBarContainerView)
        return;
    const QRect bounds = m_contentView->rect();
    if (isJumpBarHidden()) {
        // Frames are set only where they differ, so repeated calls cause no further layout work.
        if (m_areaHost->geometry() != bounds)
            m_areaHost->setGeometry(bounds);
        if (m_topContentBorder != 0)
            m_topContentBorder = 0;
        return;
    }
    const int strip = int(JumpBarHeight);
    const QRect slice(bounds.left(), bounds.top(), bounds.width(), strip);
    // In a content view lower than the strip the remaining height would be negative; it is held at
    // 0.
    const QRect rest(bounds.left(), bounds.top() + strip, bounds.width(),
                     std::max(0, bounds.height() - strip));
    if (m_jumpBarContainerView->geometry() != slice)
        m_jumpBarContainerView->setGeometry(slice);
    if (m_areaHost->geometry() != rest)
        m_areaHost->setGeometry(rest);
    if (m_topContentBorder != JumpBarHeight)
        m_topContentBorder = JumpBarHeight;
}

// --- Layout state ---

std::optional<QVariantMap> VKTProjectWindowController::stateDataForRestoration() const
{
    QVariantMap state;
    Platform::Window *window = loadedWindow();
    // Without a loaded window an empty rectangle is written, which restoreStateWithData() ignores
    // because its width and height are 0.
    state.insert(u"Frame"_s, VKTStringFromRect(window ? QRectF(window->geometry()) : QRectF()));
    if (m_primaryArea)
        state.insert(u"PrimaryArea"_s, stateDataForArea(m_primaryArea));
    if (m_areaHost) {
        if (const std::optional<QVariantMap> host = m_areaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    }
    return state;
}

// Describes an area and everything below it as nested maps, the form that restoreAreaWithData()
// reads back. A split holding a tab area with one document gives a "Split" node whose "Children"
// hold a "Tab" node, whose "Children" hold a "DocumentEditor" node with its "DocumentID". The type
// names must match those used in restoreAreaWithData() and restoredEditor().
QVariantMap VKTProjectWindowController::stateDataForArea(const VKTArea *area) const
{
    TAVREL_PARAMETER_ASSERT(area);
    QVariantMap node;
    if (const auto *split = qobject_cast<const VKTSplitArea *>(area)) {
        node.insert(u"Type"_s, u"Split"_s);
        node.insert(u"Vertical"_s, split->isVertical());
    } else if (qobject_cast<const VKTTabArea *>(area)) {
        node.insert(u"Type"_s, u"Tab"_s);
    } else if (const auto *document = dynamic_cast<const VKTDocumentEditor *>(area)) {
        node.insert(u"Type"_s, u"DocumentEditor"_s);
        // An editor without a document is saved without an ID. restoredEditor() then has nothing
        // to look up, and the editor is left out when the layout is restored.
        if (document->document())
            node.insert(u"DocumentID"_s,
                        document->document()->UUID().toString(QUuid::WithoutBraces).toUpper());
    } else if (const auto *network = dynamic_cast<const VKTNetworkEditor *>(area)) {
        node.insert(u"Type"_s, u"NetworkEditor"_s);
        if (network->network())
            node.insert(u"NetworkID"_s,
                        network->network()->UUID().toString(QUuid::WithoutBraces).toUpper());
    } else if (const auto *memo = dynamic_cast<const VKTMemoEditor *>(area)) {
        node.insert(u"Type"_s, u"MemoEditor"_s);
        if (memo->memo())
            node.insert(u"MemoID"_s, memo->memo()->UUID().toString(QUuid::WithoutBraces).toUpper());
    } else {
        // Another kind of area below the primary area trips this assertion. A new kind of editor
        // needs a branch here and an entry in the table of restoredEditor().
        TAVREL_ASSERT(false, u"Unsupported type of area: %1"_s.arg(area->description()));
    }
    if (const auto *compound = qobject_cast<const VKTCompoundArea *>(area)) {
        QVariantList children;
        for (VKTArea *child : compound->areas())
            children.append(stateDataForArea(child));
        node.insert(u"Children"_s, children);
    }
    return node;
}

// Applies a saved layout. The primary area's children are rebuilt before the host's own state is
// applied, so that the host finds the restored areas and not the default ones. Pruning, activation
// and the minimum size follow, since they depend on the finished tree. A key that is missing or of
// the wrong type leaves its part as it is.
void VKTProjectWindowController::restoreStateWithData(const QVariantMap &data)
{
    // Asking for the window loads it if needed, and windowDidLoad() then builds the default tree
    // whose primary area is filled below.
    Platform::Window *window = this->window();
    const QRectF frame = VKTRectFromString(stringValue(data, u"Frame"_s));
    if (frame.width() > 0 && frame.height() > 0)
        window->setGeometry(VKTAdditions::frameOnSomeScreen(frame.toRect()));
    const QVariant primary = data.value(u"PrimaryArea"_s);
    if (primary.typeId() == QMetaType::QVariantMap && m_primaryArea)
        restoreAreaWithData(m_primaryArea, primary.toMap());
    const QVariant host = data.value(u"AreaHost"_s);
    if (host.typeId() == QMetaType::QVariantMap && m_areaHost)
        m_areaHost->restoreStateWithData(host.toMap());
    if (m_areaHost)
        m_areaHost->pruneUnnecessaryAreas();
    activateAfterRestoration();
    updateActiveState();
    updateSplitButtons();
    updateMinimumSize();
}

// Picks an active area after a restore. One that the host already has is kept; otherwise the first
// visible area in the primary area that can be activated is chosen.
void VKTProjectWindowController::activateAfterRestoration()
{
    if (!m_areaHost || m_areaHost->activeArea() || !m_primaryArea)
        return;
    m_primaryArea->enumerateAreaWithOptions(VKTCompoundArea::VisibleAreasOnly,
                                            [this](VKTArea *area, bool *stop) {
                                                // Returning without setting stop moves the walk on
                                                // to the next area.
                                                if (!area->isActivatable())
                                                    return;
                                                area->makeActive();
                                                *stop = true;
                                            });
}

// Starts the recursion at depth 1 and collects in one flag whether anything was cut, so the log
// gets a single warning however many branches were too deep.
void VKTProjectWindowController::restoreAreaWithData(VKTCompoundArea *area, const QVariantMap &node)
{
    bool cut = false;
    restoreAreaWithData(area, node, 1, &cut);
    if (cut)
        TAVREL_LOG(lcProjectWindowUI, Warning).noquote()
            << u"The saved layout nests deeper than %1 levels; the deeper levels are left out"_s
                   .arg(MaximumLayoutDepth);
}

// Replaces an area's children with those described in a saved node, going down through nested
// splits and tab areas. A node without a "Children" list leaves the area untouched, whereas an
// empty list removes its children.
void VKTProjectWindowController::restoreAreaWithData(VKTCompoundArea *area, const QVariantMap &node,
                                                     int depth, bool *cut)
{
    const QVariant children = node.value(u"Children"_s);
    if (children.typeId() != QMetaType::QVariantList)
        return;
    // Limits the recursion on data that comes from outside the program. The children of the
    // primary area are at depth 1. A container at the last permitted depth is still created, but
    // its own children are dropped and it stays empty.
    if (depth > MaximumLayoutDepth) {
        *cut = true;
        return;
    }
    QList<VKTArea *> rebuilt;
    for (const QVariant &childValue : children.toList()) {
        // An entry that is not a map is skipped, and its siblings are still restored.
        if (childValue.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap child = childValue.toMap();
        const QString type = stringValue(child, u"Type"_s);
        if (type == "Split"_L1) {
            auto *split = new VKTSplitArea;
            split->setVertical(boolValue(child, u"Vertical"_s));
            split->setDefaultMinSize(EditorTabAreaMinSize);
            split->setDefaultPriorityIndex(VKTPriorityWorkArea);
            rebuilt.append(split);
            restoreAreaWithData(split, child, depth + 1, cut);
        } else if (type == "Tab"_L1) {
            auto *tab = new VKTTabArea;
            tab->setDefaultMinSize(EditorTabAreaMinSize);
            tab->setDefaultPriorityIndex(VKTPriorityWorkArea);
            tab->setDefaultCollapsible(true);
            rebuilt.append(tab);
            restoreAreaWithData(tab, child, depth + 1, cut);
        } else if (VKTArea *editor = restoredEditor(child)) {
            // An editor that cannot be restored gives null and adds nothing, so the list handed to
            // setAreas() has no gaps: of three saved editors with one deleted document, two
            // remain.
            rebuilt.append(editor);
        }
    }
    // The children are set in one step after all of them are built, so the area's old children
    // stay in place until then.
    area->setAreas(rebuilt);
}

// Finds the entity that a saved editor node names and makes an editor area for it. It returns null
// for an unknown type, without a context, or when the entity no longer exists; the caller then
// leaves the editor out.
VKTArea *VKTProjectWindowController::restoredEditor(const QVariantMap &node)
{
    const QString type = stringValue(node, u"Type"_s);
    // Ties a saved type name to the keys that may identify its entity and to the entity's name in
    // the store.
    struct Kind
    {
        QLatin1StringView type;
        QString nameKey;
        QString idKey;
        QString entity;
    };
    const Kind kinds[] = {
        { "DocumentEditor"_L1, u"Document"_s, u"DocumentID"_s, u"Document"_s },
        { "NetworkEditor"_L1, u"Network"_s, u"NetworkID"_s, u"Network"_s },
        { "MemoEditor"_L1, u"Memo"_s, u"MemoID"_s, u"Memo"_s },
    };
    const Kind *kind = nullptr;
    for (const Kind &candidate : kinds)
        if (type == candidate.type)
            kind = &candidate;
    if (!kind || !m_context)
        return nullptr;
    Platform::Error error;
    Platform::ManagedObject *found = nullptr;
    const QString name = stringValue(node, kind->nameKey);
    const QString identifier = stringValue(node, kind->idKey);
    // A name takes precedence: if the node has one, its ID is not consulted, even when the name
    // matches nothing. stateDataForArea() writes IDs alone, so the layouts it saves take the
    // second branch.
    if (!name.isEmpty()) {
        found = Platform::ObjectStoreConvenience::findFirstByAttribute(*m_context, kind->entity,
                                                                       u"name"_s, name, &error);
    } else if (!identifier.isEmpty()) {
        const QUuid uuid = QUuid::fromString(identifier);
        // Malformed text parses to a null UUID, which identifies no entity, so the store is not
        // queried.
        if (uuid.isNull())
            return nullptr;
        // The layout holds the UUID as text, while the store is searched by its 16 bytes in RFC
        // 4122 order.
        found = Platform::ObjectStoreConvenience::findFirstByAttribute(
            *m_context, kind->entity, u"uuidData"_s, uuid.toRfc4122(), &error);
    }
    // An object deleted in the context may still be found before the deletion is saved, and an
    // editor must not open on it.
    if (!found || found->isDeleted())
        return nullptr;
    // The class of the object found decides which editor is made.
    if (auto *document = dynamic_cast<VKTDocument *>(found))
        return createAreaForDocument(document);
    if (auto *network = dynamic_cast<VKTNetwork *>(found))
        return createAreaForNetwork(network);
    if (auto *memo = dynamic_cast<VKTMemo *>(found))
        return createAreaForMemo(memo);
    return nullptr;
}

// Tells the work area from the side columns. It is false for a null area and before the default
// tree is built.
bool VKTProjectWindowController::isInsidePrimaryArea(const VKTArea *area) const
{
    return area && m_primaryArea && area->hasParentArea(m_primaryArea);
}

// Null is accepted and counts as no editor, because dynamic_cast of a null pointer gives null.
bool VKTProjectWindowController::isEditor(const VKTArea *area) const
{
    return dynamic_cast<const VKTDocumentEditor *>(area)
        || dynamic_cast<const VKTMemoEditor *>(area)
        || dynamic_cast<const VKTNetworkEditor *>(area);
}

// Counts the editors at any depth below the primary area. Unlike the walks that pass
// VisibleAreasOnly, this one passes no options, so editors behind another tab count too: two tab
// areas with two editors and one give 3. The containers themselves are not counted.
int VKTProjectWindowController::editorCountInPrimaryArea() const
{
    int count = 0;
    if (m_primaryArea)
        m_primaryArea->enumerateAreaWithOptions(0, [&](VKTArea *area, bool *) {
            if (isEditor(area))
                ++count;
        });
    return count;
}
