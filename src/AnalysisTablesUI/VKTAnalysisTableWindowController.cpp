// The parts of the two analysis table windows that read only what both hold.

#include "AnalysisTablesUI/VKTAnalysisTableWindowController.h"

#include "AnalysisTablesUI/VKTAnalysisTableWindowSupport_p.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/Assertions.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTPinnableWindow.h"

#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace Support = VKTAnalysisTableWindowSupport;

// Builds the window with its area host and command bar, and turns what happens in them into calls
// to the subclass. Enabling or disabling a filter leads to updateValues(), and collapsing,
// expanding or toggling an area to updateButtons(). Moving, resizing or pinning the window marks
// the saved state as outdated. loadTableWindow() has to run before the host and the buttons are
// there; the window's widgets are held through QPointer members, which turn null when the widgets
// are destroyed.
VKTAnalysisTableWindowController::VKTAnalysisTableWindowController(const QString &windowNibName,
                                                                   QObject *parent)
    : VKTWindowController(windowNibName, parent)
{ }

VKTAnalysisTableWindowController::~VKTAnalysisTableWindowController() = default;

void VKTAnalysisTableWindowController::loadTableWindow(const QString &objectName,
                                                       const QString &title, const QSize &size,
                                                       const QSize &hostSize)
{
    auto *window = new VKTPinnableWindow;
    window->setObjectName(objectName);
    window->setWindowTitle(title);
    window->resize(size);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *host = new VKTAreaHost(QRect(QPoint(0, 0), hostSize), window);
    host->setObjectName(u"areaHost"_s);
    m_areaHost = host;
    layout->addWidget(host, 1);
    // The callback is copied into each segment's connection, and the QPointer turns null once this
    // controller is gone.
    QPointer<VKTAnalysisTableWindowController> weak(this);
    const Support::CommandBar bar
        = Support::addCommandBar(window, this, this, [weak](QObject *segment) {
              if (weak)
                  weak->toggleAreas(segment);
          });
    m_segments[0] = bar.segments[0];
    m_segments[1] = bar.segments[1];
    m_optionsButton = bar.options;
    m_exportButton = bar.exportTable;
    setWindow(window);
    // Called by hand as the last step, when the layout, the bar and the controller's link to the
    // window are all in place.
    window->awakeFromNib();
}

void VKTAnalysisTableWindowController::setManagedObjectContext(
    const std::shared_ptr<VKTManagedObjectContext> &context)
{
    // An expired context locks to null, so it compares equal to a null argument.
    if (context == m_context.lock())
        return;
    // Only a weak reference is kept: somebody else has to own the context for as long as the
    // window uses it.
    m_context = context;
    if (m_filterEditor)
        m_filterEditor->setManagedObjectContext(context.get());
}

QToolButton *VKTAnalysisTableWindowController::areasControlSegment(int segment) const
{
    return segment == 0 || segment == 1 ? m_segments[segment].data() : nullptr;
}

// While m_loadingValues is set, blocks are queued in the order of the calls; otherwise the block
// has already run when this returns. An empty block fails the assertion in both cases.
void VKTAnalysisTableWindowController::performAfterLoading(std::function<void()> block)
{
    TAVREL_PARAMETER_ASSERT(block);
    if (!m_loadingValues) {
        block();
        return;
    }
    m_blocksAfterLoading.append(std::move(block));
}

QVariantMap VKTAnalysisTableWindowController::tableStateData(const QVariantMap &options) const
{
    // window() is not const. It is asked for only when the window is loaded, so saving the state
    // does not call for a window that was never opened.
    auto *self = const_cast<VKTAnalysisTableWindowController *>(this);
    QVariantMap state = Support::windowStateData(isWindowLoaded() ? self->window() : nullptr,
                                                 m_areaHost ? m_areaHost->stateDataForRestoration()
                                                            : std::nullopt);
    // Inserting a map overwrites equal keys, so the options must not use "Frame", "Pinned" or
    // "AreaHost".
    state.insert(options);
    return state;
}

void VKTAnalysisTableWindowController::restoreTableState(
    const QVariantMap &data, const std::function<void()> &restoreOptions)
{
    Platform::Window *window = this->window();
    Support::restoreWindowFrame(window, data);
    Support::restorePinned(window, data);
    const QVariant host = data.value(u"AreaHost"_s);
    // A missing entry or one of another type leaves the host as it is.
    if (host.typeId() == QMetaType::QVariantMap && m_areaHost)
        m_areaHost->restoreStateWithData(host.toMap());
    // Called without a test, so the function must not be empty.
    restoreOptions();
    // Comes last because restoring the host may have collapsed or expanded areas that the segments
    // reflect.
    updateButtons();
}

QList<VKTConcreteEntityFilterPointer> VKTAnalysisTableWindowController::enabledFilters() const
{
    return VKTGlobalFilterEditing::enabledFilters(m_filterEditor, m_filters);
}

void VKTAnalysisTableWindowController::updateGlobalFilterEditorArea()
{
    VKTGlobalFilterEditing::showFilters(m_filterEditor, m_mainArea, m_filters);
}

void VKTAnalysisTableWindowController::updateMinimumSize()
{
    if (isWindowLoaded() && m_areaHost)
        Support::updateMinimumSize(window(), m_areaHost->area());
}

void VKTAnalysisTableWindowController::didCollapseArea(VKTAreaHost *, VKTArea *)
{
    updateButtons();
}

void VKTAnalysisTableWindowController::didUncollapseArea(VKTAreaHost *, VKTArea *)
{
    updateButtons();
}

// The arguments are not needed: enabledFilters() takes the state of all filters from the editor.
void VKTAnalysisTableWindowController::didEnableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateValues();
}

void VKTAnalysisTableWindowController::didDisableConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &)
{
    updateValues();
}

// The filter is removed from the project only; m_filters is not changed here, nor is the table
// recomputed.
void VKTAnalysisTableWindowController::didRemoveConcreteEntityFilter(
    VKTConcreteEntityFilterEditorArea *, const VKTConcreteEntityFilterPointer &filter)
{
    VKTGlobalFilterEditing::removeGlobalFilter(projectController().get(), filter);
}

void VKTAnalysisTableWindowController::toggleAreas(QObject *sender)
{
    const QVariant segment = sender ? sender->property("segment") : QVariant();
    // An invalid QVariant converts to 0, so without this test a sender lacking the property would
    // toggle the left area.
    if (!segment.isValid())
        return;
    if (segment.toInt() == 0)
        toggleLeft(sender);
    else if (segment.toInt() == 1)
        toggleBottom(sender);
}

void VKTAnalysisTableWindowController::toggleArea(VKTArea *area, bool direction)
{
    Support::toggleInParentSplit(area, direction);
    // Needed even when nothing was toggled: a checkable segment flips its own check mark on a
    // click, and this brings it back in line with the area.
    updateButtons();
}

void VKTAnalysisTableWindowController::toggleLeft(QObject *)
{
    toggleArea(m_leftArea, false);
}

void VKTAnalysisTableWindowController::markRestorableStateInvalid()
{
    // The base class must be named, because this method hides the one it calls.
    VKTRestorable::markRestorableStateInvalid(this);
}

// The window's position and size are saved under "Frame", so both moving and resizing make the
// stored state stale.
void VKTAnalysisTableWindowController::windowDidMove(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTAnalysisTableWindowController::windowDidResize(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTAnalysisTableWindowController::didChangePinned(VKTPinnableWindow *, bool)
{
    markRestorableStateInvalid();
}
