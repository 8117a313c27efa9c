// The project window's answers to its area host (pruning, maximising, closing, splitting,
// dragging, duplicating) and the side bars of the jump bar.

#include "ProjectWindowUI/VKTProjectWindowController.h"

#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "ProjectControllerUI/VKTEditorAreas.h"

using namespace Qt::StringLiterals;

namespace {

// One deleter serves all project windows of the process. It is a static inside a function, so it
// is created on first use, and it stays empty until setNetworkDeleter() is called.
VKTProjectWindowController::NetworkDeleter &networkDeleter()
{
    static VKTProjectWindowController::NetworkDeleter deleter;
    return deleter;
}

// Returns the index of the chosen button: 0 to delete the network, 1 to keep it. As a free
// function it has no tr(), so it names the controller's translation context itself.
int askAboutAdHocNetwork(VKTNetwork *network, Platform::Window *window)
{
    Platform::Alert alert;
    alert.setMessageText(
        QCoreApplication::translate("VKTProjectWindowController", "Delete Ad Hoc Network \"%1\"?")
            .arg(network->name()));
    alert.setInformativeText(QCoreApplication::translate(
        "VKTProjectWindowController",
        "Would you like to delete this Ad Hoc Network? If you choose not to, it will be added to "
        "your networks."));
    alert.addButton(
        QCoreApplication::translate("VKTProjectWindowController", "Close and delete network"));
    alert.addButton(
        QCoreApplication::translate("VKTProjectWindowController", "Close and save network"));
    // Escape belongs to the first button, which deletes, and Return to the second, which saves.
    alert.setKeyEquivalent(0, u"\x1b"_s);
    alert.setKeyEquivalent(1, u"\r"_s);
    // The close waits for the answer.
    const Platform::ModalResponse response
        = window ? Blocks::vkt_runSheetModalForWindow(alert, window) : alert.runModal();
    // Responses count up from that of the first button, so the second button gives 1.
    // shouldCloseArea() tests for exactly these two values.
    return int(response - Platform::ModalResponseFirstButton);
}

} // namespace

// A question set here takes the place of the alert and has to answer with the same numbers, 0 to
// delete and 1 to save.
void VKTProjectWindowController::setAdHocNetworkQuestion(AdHocNetworkQuestion question)
{
    m_adHocNetworkQuestion = std::move(question);
}

void VKTProjectWindowController::setNetworkDeleter(NetworkDeleter deleter)
{
    networkDeleter() = std::move(deleter);
}

// Tells the host which areas it may remove while it tidies the layout. The three fixed areas stay
// whatever they contain, because the rest of the controller refers to them.
bool VKTProjectWindowController::shouldPruneArea(VKTAreaHost *, VKTArea *area)
{
    if (area == m_leftArea || area == m_rightArea || area == m_primaryArea)
        return false;
    VKTCompoundArea *parent = area->parentArea();
    // The only child of a side area stays, so that the side bar keeps its content. With two or
    // more children, one may go.
    if (parent && parent == m_leftArea && m_leftArea->areas().size() < 2)
        return false;
    if (parent && parent == m_rightArea && m_rightArea->areas().size() < 2)
        return false;
    // Example: with two tab areas in the primary area either may be pruned; once one is left the
    // size is 1 and the answer is false. New editors thus still find a tab area.
    if (parent && parent == m_primaryArea)
        return m_primaryArea->areas().size() > 1;
    return true;
}

// Only the primary area and what lies inside it can be maximised, so side bar areas cannot.
bool VKTProjectWindowController::shouldMaximizeArea(VKTAreaHost *, VKTArea *area)
{
    return area == m_primaryArea || isInsidePrimaryArea(area);
}

// Records the state and passes it to the jump bar if there is one. It does not move the side bar;
// collapseLeftArea() and uncollapseLeftArea() do that.
void VKTProjectWindowController::setShowsLeftSidebar(bool shows)
{
    m_showsLeftSidebar = shows;
    if (m_jumpBarController)
        m_jumpBarController->setShowsLeftSidebar(shows);
}

void VKTProjectWindowController::setShowsRightSidebar(bool shows)
{
    m_showsRightSidebar = shows;
    if (m_jumpBarController)
        m_jumpBarController->setShowsRightSidebar(shows);
}

// Keeps the jump bar in step with the layout when the host reports a collapse. Areas other than
// the two side areas have no button to update.
void VKTProjectWindowController::didCollapseArea(VKTAreaHost *, VKTArea *area)
{
    if (area == m_leftArea)
        setShowsLeftSidebar(false);
    else if (area == m_rightArea)
        setShowsRightSidebar(false);
}

void VKTProjectWindowController::didUncollapseArea(VKTAreaHost *, VKTArea *area)
{
    if (area == m_leftArea)
        setShowsLeftSidebar(true);
    else if (area == m_rightArea)
        setShowsRightSidebar(true);
}

// Asks before a changed ad hoc network is closed. The answer is stored in the network's two flags,
// which didCloseArea() reads to decide on the deletion.
bool VKTProjectWindowController::shouldCloseArea(VKTAreaHost *, VKTArea *area)
{
    const auto *editor = dynamic_cast<const VKTNetworkEditor *>(area);
    VKTNetwork *network = editor ? editor->network() : nullptr;
    // Closes without a question if there is no network editor, if the network is not ad hoc, or if
    // it has no changes. An unchanged ad hoc network is then deleted by didCloseArea().
    if (!network || !network->adHocValue() || !network->dirtyValue())
        return true;
    const int answer = m_adHocNetworkQuestion
        ? m_adHocNetworkQuestion(network)
        : askAboutAdHocNetwork(network, isWindowLoaded() ? window() : nullptr);
    // Delete: the network stays ad hoc and is no longer dirty, which is just the combination that
    // didCloseArea() deletes.
    if (answer == 0) {
        network->setDirtyValue(false);
        return true;
    }
    // Save: without the ad hoc flag the network is an ordinary one, and didCloseArea() leaves it
    // alone.
    if (answer == 1) {
        network->setAdHocValue(false);
        network->setDirtyValue(false);
        return true;
    }
    // Any other answer leaves the editor open and both flags unchanged.
    return false;
}

void VKTProjectWindowController::willCloseArea(VKTAreaHost *, VKTArea *area)
{
    if (area != m_activeWorkArea)
        return;
    // The parent is read now, while the area is still in its tab area. didCloseArea() uses it to
    // activate a neighbouring tab, and the selection is cleared so that it does not point to an
    // area that is going away.
    m_lastTabAreaForActiveArea = qobject_cast<VKTTabArea *>(area->parentArea());
    selectActiveArea(nullptr);
}

void VKTProjectWindowController::didCloseArea(VKTAreaHost *host, VKTArea *area)
{
    // The closed editor's network is read before anything may delete the area.
    const auto *networkEditor = dynamic_cast<const VKTNetworkEditor *>(area);
    // Held weakly, because the steps below change the layout and the network may be gone by the
    // time it is tested at the end.
    Platform::WeakRef<VKTNetwork> network = networkEditor ? networkEditor->network() : nullptr;
    host->pruneUnnecessaryAreas();
    updateMinimumSize();
    // A new active area is chosen only if the close left the host without one, so closing a
    // background tab does not move the focus.
    if (!host->activeArea()) {
        VKTTabArea *last = m_lastTabAreaForActiveArea;
        // The remembered tab area counts only while it still belongs to this host, since pruning
        // may have removed it. Otherwise the first tab area of the primary area is tried.
        if (last && last->areaHost() == host && last->selectedArea()
            && last->selectedArea()->isActivatable()) {
            last->selectedArea()->makeActive();
        } else if (VKTTabArea *first = findFirstTabAreaInArea(m_primaryArea)) {
            if (first->selectedArea() && first->selectedArea()->isActivatable())
                first->selectedArea()->makeActive();
        }
    }
    // Deletion comes last, after the editor has closed and another area could become active. It
    // needs an ad hoc network without changes, such as after the answer 0, and a deleter that has
    // been set.
    if (network && !network->isDeleted() && network->adHocValue() && !network->dirtyValue()
        && networkDeleter())
        networkDeleter()(this, network.get());
}

// Adds an empty tab area on side 3, to the right of the given one, with the same minimum size and
// priority as other editor tab areas.
void VKTProjectWindowController::addSplitArea(VKTAreaHost *host, VKTArea *tabArea)
{
    auto *split = new VKTTabArea;
    // The geometry is copied only from a view that exists, so that asking for it does not load
    // one.
    if (tabArea->isViewLoaded())
        split->view()->setGeometry(tabArea->view()->geometry());
    split->setDefaultMinSize(EditorTabAreaMinSize);
    split->setDefaultPriorityIndex(VKTPriorityWorkArea);
    split->setDefaultCollapsible(true);
    host->insertArea(split, tabArea, 3);
    updateActiveState();
    updateSplitButtons();
}

// Pruning follows the removal, because the container that held the tab area may no longer be
// needed once it is gone.
void VKTProjectWindowController::removeSplitArea(VKTAreaHost *host, VKTArea *tabArea)
{
    tabArea->removeFromParentArea();
    host->pruneUnnecessaryAreas();
    updateActiveState();
    updateSplitButtons();
}

// Decides where a dragged area may be dropped. Areas of this window stay in their own region,
// primary or side; from another window only a document editor is accepted.
bool VKTProjectWindowController::shouldDragAreaAtArea(VKTAreaHost *, VKTArea *area, VKTArea *target,
                                                      VKTAreaSide side)
{
    TAVREL_PARAMETER_ASSERT(target->areaHost() == m_areaHost.data());
    if (area->areaHost() == m_areaHost.data()) {
        // Dropping an area into the tab area that already holds it would change nothing.
        if (side == 4 && target == area->parentArea())
            return false;
        if (isInsidePrimaryArea(area))
            return (side == 4 && target == m_primaryArea) || isInsidePrimaryArea(target);
        // A side bar area may move between the left and right side, but not into the primary area.
        return target->hasParentArea(m_leftArea) || (target == m_leftArea && side == 4)
            || target->hasParentArea(m_rightArea) || (target == m_rightArea && side == 4);
    }
    // The area comes from another host here. Its document has to belong to this window's project,
    // so that no window shows a document of a foreign project.
    const auto *editor = dynamic_cast<const VKTDocumentEditor *>(area);
    return editor && editor->document() && editor->document()->project() == m_project
        && isInsidePrimaryArea(target);
}

void VKTProjectWindowController::didDragAreaAtArea(VKTAreaHost *host, VKTArea *area,
                                                   VKTArea *target, VKTAreaSide side)
{
    // The old parent is read first, because afterwards parentArea() gives the new one. Its
    // priority is carried over to the container that receives the area.
    VKTCompoundArea *oldParent = area->parentArea();
    const quint64 priority = oldParent ? oldParent->defaultPriorityIndex() : VKTPriorityWorkArea;
    host->insertArea(area, target, side);
    if (VKTCompoundArea *parent = area->parentArea()) {
        parent->setDefaultPriorityIndex(priority);
        parent->setDefaultMinSize(EditorTabAreaMinSize);
    }
    host->pruneUnnecessaryAreas();
    area->makeAreaVisible();
    area->makeActive();
    if (isInsidePrimaryArea(area)) {
        updateActiveState();
        updateSplitButtons();
    }
    updateMinimumSize();
}

// An area dropped outside the window gets a project window of its own, with side bars collapsed
// and jump bar hidden. If no window controller can be created, the area stays where it is.
void VKTProjectWindowController::didDragAreaToLeaveAtRect(VKTAreaHost *host, VKTArea *area,
                                                          const Platform::Rect &screenRect)
{
    if (area == m_activeWorkArea)
        selectActiveArea(nullptr);
    auto *windowed = VKTWindowedProjectController::from(projectController().get());
    auto *other = windowed
        ? dynamic_cast<VKTProjectWindowController *>(windowed->createProjectWindowController())
        : nullptr;
    if (!other)
        return;
    // Loads the new window, so that its areas exist before they are collapsed and searched.
    other->window();
    other->collapseLeftArea();
    other->collapseRightArea();
    other->setJumpBarHidden(true);
    other->updateJumpBarAnimated(false);
    VKTTabArea *first = findFirstTabAreaInArea(other->primaryArea());
    if (first) {
        // Works out the window frame that puts the tab area at the drop position. It comes after
        // the side bars and jump bar are out of the way, since they affect where the tab area lies
        // in the window.
        const Platform::Rect frame = first->windowFrameRectForArea(screenRect);
        other->window()->setGeometry(frame.toQRectF().toRect());
        first->addArea(area);
        area->makeAreaVisible();
        area->makeActive();
        other->selectActiveArea(area);
    }
    other->showWindow(nullptr);
    // The old host is tidied last, when the area has moved out of it.
    host->pruneUnnecessaryAreas();
}

// Opens the content of an editor again on the given side. For a document, areaForDocument() passes
// over the original in the same tab area, so a second editor is made unless the neighbour already
// has one.
void VKTProjectWindowController::duplicateArea(VKTAreaHost *, VKTArea *area, VKTAreaSide side)
{
    if (const auto *document = dynamic_cast<const VKTDocumentEditor *>(area))
        openDocument(document->document(), area, side);
    else if (const auto *network = dynamic_cast<const VKTNetworkEditor *>(area))
        openNetwork(network->network(), area, side);
    else if (const auto *memo = dynamic_cast<const VKTMemoEditor *>(area))
        openMemo(memo->memo(), area, side);
}

// --- Side bars ---

void VKTProjectWindowController::collapseLeftArea()
{
    if (m_mainArea && m_leftArea)
        m_mainArea->collapseArea(m_leftArea, true);
    updateMinimumSize();
}

void VKTProjectWindowController::uncollapseLeftArea()
{
    // The same area serves as hover and as docked side bar, so the hover form is taken down before
    // the area returns to the main area.
    if (m_areaHost && m_leftArea)
        m_areaHost->hideHoverArea(m_leftArea, false);
    if (m_mainArea && m_leftArea)
        m_mainArea->uncollapseArea(m_leftArea, true);
    updateMinimumSize();
}

void VKTProjectWindowController::collapseRightArea()
{
    if (m_mainArea && m_rightArea)
        m_mainArea->collapseArea(m_rightArea, false);
    updateMinimumSize();
}

void VKTProjectWindowController::uncollapseRightArea()
{
    if (m_areaHost && m_rightArea)
        m_areaHost->hideHoverArea(m_rightArea, false);
    if (m_mainArea && m_rightArea)
        m_mainArea->uncollapseArea(m_rightArea, false);
    updateMinimumSize();
}

// The user's switch in the jump bar leads here, and the change is made in the layout.
// didCollapseArea() and didUncollapseArea() bring the state back to the jump bar.
void VKTProjectWindowController::jumpBarDidChangeShowsLeftSidebar(bool shows)
{
    shows ? uncollapseLeftArea() : collapseLeftArea();
}

void VKTProjectWindowController::jumpBarDidChangeShowsRightSidebar(bool shows)
{
    shows ? uncollapseRightArea() : collapseRightArea();
}

// Shows a collapsed side bar for as long as the pointer is on its button. One that is already
// docked needs no hover form.
void VKTProjectWindowController::jumpBarDidEnterLeftSidebarButton()
{
    if (m_mainArea && m_leftArea && m_mainArea->isAreaCollapsed(m_leftArea))
        m_areaHost->showHoverArea(m_leftArea, true);
}

void VKTProjectWindowController::jumpBarDidExitLeftSidebarButton()
{
    // If a click has docked the side bar in the meantime, nothing is hidden here, as
    // uncollapseLeftArea() has already removed the hover form.
    if (m_mainArea && m_leftArea && m_mainArea->isAreaCollapsed(m_leftArea))
        m_areaHost->hideHoverArea(m_leftArea, true);
}

void VKTProjectWindowController::jumpBarDidEnterRightSidebarButton()
{
    if (m_mainArea && m_rightArea && m_mainArea->isAreaCollapsed(m_rightArea))
        m_areaHost->showHoverArea(m_rightArea, false);
}

void VKTProjectWindowController::jumpBarDidExitRightSidebarButton()
{
    if (m_mainArea && m_rightArea && m_mainArea->isAreaCollapsed(m_rightArea))
        m_areaHost->hideHoverArea(m_rightArea, true);
}
