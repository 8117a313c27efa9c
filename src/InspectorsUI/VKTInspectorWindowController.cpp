/*
 * Runs the project's floating inspector from registration to deletion. install() tells the project
 * windows how to identify, make and restore this kind, and the builder registered by the
 * constructor makes the window with its area host. When the window loads, the host gets an
 * inspector area fixed on the project, and from then on the area's size limits drive the window's
 * minimum size. The project must be set before loading, because the area's selection is filled
 * from it once. Moves and resizes only mark the saved state as out of date, and a close may end in
 * the controller deleting itself.
 */
#include "InspectorsUI/VKTInspectorWindowController.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "InspectorsUI/VKTAbstractLinkInspector.h"
#include "InspectorsUI/VKTAttributesInspectorArea.h"
#include "InspectorsUI/VKTCommentInspector.h"
#include "InspectorsUI/VKTDocumentInspector.h"
#include "InspectorsUI/VKTGroupInspector.h"
#include "InspectorsUI/VKTInspectorWindow.h"
#include "InspectorsUI/VKTLinkRelationInspector.h"
#include "InspectorsUI/VKTMemberInspector.h"
#include "InspectorsUI/VKTMemoInspector.h"
#include "InspectorsUI/VKTNetworkInspector.h"
#include "InspectorsUI/VKTOwnershipInspector.h"
#include "InspectorsUI/VKTProjectInspector.h"
#include "InspectorsUI/VKTQuotationInspector.h"
#include "InspectorsUI/VKTRelationInspector.h"
#include "InspectorsUI/VKTTagInspector.h"
#include "InspectorsUI/VKTUserInspector.h"
#include "InterfaceUI/NSWindow+VKTAdditions.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Nib.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The observations of the area's size limits.
const void *const AreaSizeContext = &AreaSizeContext;

// The largest minimum size taken from an area (points): beyond it no screen holds the window.
constexpr double LargestMinimumSide = 16384;

int minimumSide(double value)
{
    // NaN, infinity, zero and negative limits all count as no minimum, so an infinite limit gives
    // 0 and not the largest side.
    if (!std::isfinite(value) || value <= 0)
        return 0;
    // Rounded up so that the area never gets less than it asks for: 160.2 becomes 161. Capping
    // comes before the conversion, which keeps the value within int.
    return int(std::ceil(std::min(value, LargestMinimumSide)));
}

VKTWindowKindKey projectKey()
{
    // Both make and readKey in install() use this key, so a key read from saved state is one that
    // make accepts.
    VKTWindowKindKey key;
    key.resultType = VKTResultTypeWithEntityType(1);
    return key;
}

} // namespace

VKTInspectorWindowController::VKTInspectorWindowController(QObject *parent)
    : VKTWindowController(u"VKTInspectorWindowController"_s, parent)
{
    // Builders are kept by nib name, so only the first controller registers one. The lambda
    // captures nothing and therefore keeps working for later controllers, each of which arrives as
    // the owner.
    if (!Platform::Nib::hasBuilder(windowNibName()))
        Platform::Nib::registerBuilder(windowNibName(), [](QObject *owner) {
            return buildWindow(qobject_cast<VKTInspectorWindowController *>(owner));
        });
}

VKTInspectorWindowController::~VKTInspectorWindowController()
{
    // The observation's callback captures this controller, so it has to go before the controller
    // does. The context picks out just the observations added in windowDidLoad().
    WZObservations::removeAllObservationsForContext(this, AreaSizeContext);
    if (m_areaHost) {
        // The host must not call back into a controller under destruction while its area is being
        // deleted.
        m_areaHost->setDelegate(nullptr);
        // The window's area tree goes with it: a root the host lets go would only be freed at a
        // later turn of the event loop, which need not come (the last window of a run).
        delete m_areaHost->area();
    }
}

void VKTInspectorWindowController::install()
{
    VKTProjectWindowKind kind;
    kind.keyOf = [](const VKTWindowController *controller) {
        VKTWindowKindKey key;
        // The cast is unchecked: keyOf relies on being given only controllers of this class.
        key.resultType
            = static_cast<const VKTInspectorWindowController *>(controller)->resultType();
        return key;
    };
    kind.make = [](VKTWindowedProjectController &project,
                   const VKTWindowKindKey &key) -> VKTWindowController * {
        // The window inspects the project, and only the project.
        if (key.resultType != projectKey().resultType)
            return nullptr;
        auto *controller = new VKTInspectorWindowController;
        controller->setResultType(*key.resultType);
        // Set before anything asks for the window, since makeInspectorArea() reads the project
        // only while the window loads.
        controller->setProject(project.project());
        controller->setManagedObjectContext(project.managedObjectContext());
        return controller;
    };
    // One window per project, however many entries a saved state holds.
    kind.readKey = [](VKTWindowedProjectController &project,
                      const QVariantMap &) -> std::optional<VKTWindowKindKey> {
        if (project.activeProjectInspectorWindowController())
            return std::nullopt;
        // The saved map is not read for the key, because the key is the same for any entry.
        return projectKey();
    };
    VKTProjectWindowKinds::registerKind("VKTInspectorWindowController", std::move(kind));
}

// Leaves the host in m_areaHost, which windowDidLoad() needs to go on. With a null owner the
// window and its host are still built, but no controller refers to them.
QWidget *VKTInspectorWindowController::buildWindow(VKTInspectorWindowController *owner)
{
    auto *window = new VKTInspectorWindow;
    auto *host = new VKTAreaHost;
    host->setObjectName(u"areaHost"_s);
    window->setContentView(host);
    if (owner)
        owner->m_areaHost = host;
    return window;
}

void VKTInspectorWindowController::setManagedObjectContext(
    const std::shared_ptr<VKTManagedObjectContext> &context)
{
    m_context = context;
}

VKTInspectorArea *VKTInspectorWindowController::inspectorArea() const
{
    // Null as well when the host holds an area of another class.
    return m_areaHost ? qobject_cast<VKTInspectorArea *>(m_areaHost->area()) : nullptr;
}

VKTInspectorWindow *VKTInspectorWindowController::inspectorWindow() const
{
    // Checks isWindowLoaded() first, so that saving state or updating sizes before loading gets
    // null and does not reach window(). The cast is there because window() is not const.
    return isWindowLoaded() ? qobject_cast<VKTInspectorWindow *>(
               const_cast<VKTInspectorWindowController *>(this)->window())
                            : nullptr;
}

void VKTInspectorWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    window()->setWindowTitle(tr("Project"));
    if (!m_areaHost)
        return;
    m_areaHost->setDelegate(this);
    m_areaHost->setBackgroundColor(VKTInterfaceColor::clear());
    makeInspectorArea();
    // The callback comes later and only for changes, so the area is put in first and its present
    // limits are taken by the direct call below.
    WZObservations::addObservationWithObject(
        this, m_areaHost, { u"area.minSize"_s, u"area.maxSize"_s },
        WZKeyValueObservingOptionEqualCheck | WZKeyValueObservingOptionDeferred,
        [this](auto &, const auto &) { updateMinimumSize(); }, AreaSizeContext);
    updateMinimumSize();
}

void VKTInspectorWindowController::makeInspectorArea()
{
    // The area needs the project's controller; a controller made outside a project shows none.
    const std::shared_ptr<VKTProjectController> controller = projectController();
    if (!controller)
        return;
    auto *area = new VKTInspectorArea(controller.get());
    // With this on, the panel would follow the first responder's selection instead of staying on
    // the project.
    area->setUseActiveSelection(false);
    VKTSelectionList selection;
    // When the project is already gone the selection stays empty, and the area shows its
    // placeholder.
    if (VKTProject *project = m_project.get())
        selection.append(VKTSelectedObject(project));
    area->setSelection(selection);
    auto *projectPane = new VKTProjectInspector(controller.get());
    projectPane->setShowTitle(false);
    // The area picks the panes to show by category, so a pane listed here need not appear for the
    // project.
    VKTAttributesInspectorArea::setPanes(area, controller.get(),
                                         {
                                             projectPane,
                                             new VKTDocumentInspector,
                                             new VKTQuotationInspector(controller.get()),
                                             new VKTTagInspector(controller.get()),
                                             new VKTMemoInspector,
                                             new VKTNetworkInspector,
                                             new VKTGroupInspector,
                                             new VKTLinkRelationInspector(controller.get()),
                                             new VKTRelationInspector,
                                             new VKTUserInspector,
                                             new VKTOwnershipInspector,
                                             new VKTGroupMembershipInspector(controller.get()),
                                             new VKTQuotationLinkInspector(controller.get()),
                                             new VKTTagLinkInspector(controller.get()),
                                             new VKTMemoLinkInspector(controller.get()),
                                             new VKTCommentInspector,
                                         });
    // The host gets the area last, when its selection and panes are complete.
    m_areaHost->setArea(area);
}

void VKTInspectorWindowController::updateMinimumSize()
{
    VKTInspectorWindow *window = inspectorWindow();
    VKTArea *area = m_areaHost ? m_areaHost->area() : nullptr;
    if (!window || !area)
        return;
    const QSizeF limit = area->minSize();
    // The area's limit applies to the content, and the window adds its insets: 240.5 by 300
    // becomes 241 by 300, a window minimum of 243 by 327.
    window->setContentMinSize(QSize(minimumSide(limit.width()), minimumSide(limit.height())));
    const QSize minimum = window->minimumSize();
    // The window only grows here. With that minimum, one of 160 by 400 becomes 243 by 400, while a
    // larger one keeps its size even after the limit falls.
    const QSize grown = window->size().expandedTo(minimum);
    if (grown != window->size())
        window->resize(grown);
}

std::optional<QVariantMap> VKTInspectorWindowController::stateDataForRestoration() const
{
    QVariantMap state;
    const VKTInspectorWindow *window = inspectorWindow();
    // Before the window has loaded this saves an empty rectangle, whose zero size
    // restoreStateWithData() ignores.
    state.insert(u"Frame"_s, VKTStringFromRect(window ? QRectF(window->geometry()) : QRectF()));
    if (m_areaHost) {
        if (const std::optional<QVariantMap> host = m_areaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    }
    return state;
}

void VKTInspectorWindowController::restoreStateWithData(const QVariantMap &data)
{
    // The window is asked for before m_areaHost is used below, because the host exists only once
    // the window has been built.
    Platform::Window *window = this->window();
    const QVariant frameValue = data.value(u"Frame"_s);
    const QRectF frame = VKTRectFromString(
        frameValue.typeId() == QMetaType::QString ? frameValue.toString() : QString());
    // The saved place may lie on a screen that is no longer there, hence the move onto some
    // screen.
    if (window && frame.width() > 0 && frame.height() > 0)
        window->setGeometry(VKTAdditions::frameOnSomeScreen(frame.toRect()));
    const QVariant host = data.value(u"AreaHost"_s);
    if (host.typeId() == QMetaType::QVariantMap && m_areaHost)
        m_areaHost->restoreStateWithData(host.toMap());
}

void VKTInspectorWindowController::markRestorableStateInvalid()
{
    VKTRestorable::markRestorableStateInvalid(this);
}

void VKTInspectorWindowController::windowDidMove(Platform::Window *)
{
    // Only the mark is set here; the geometry itself is read when stateDataForRestoration() is
    // next called.
    markRestorableStateInvalid();
}

void VKTInspectorWindowController::windowDidResize(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTInspectorWindowController::windowDidClose(Platform::Window *window)
{
    // Shown again since the close (Project Info on the same pass): the panel is still the
    // project's, and the late notice must neither let it go nor delete it.
    if (window->isVisible())
        return;
    // The project's registry lets the controller go here; once it has, nothing owns it.
    VKTWindowController::windowDidClose(window);
    // A controller that still has a project controller stays, ready to be shown again. Otherwise
    // deletion waits for the event loop, because the close notice is still running in this object.
    if (!projectController())
        deleteLater();
}
