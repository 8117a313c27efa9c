// Editing, the edited state, the active entities and selection, and HUD messages.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "Inspectors/Selection/NSResponder+VKTSelection.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "ProjectControllerUI/VKTHudManager.h"
#include "ProjectControllerUI/VKTWindow.h"

#include <QScopedValueRollback>

#include <array>

namespace {

// One re-entry guard per kind, shared by every project controller (main thread only).
std::array<bool, 6> &activeGuards()
{
    static std::array<bool, 6> guards {};
    return guards;
}

constexpr std::size_t selectionGuard = 5;

std::size_t guardIndex(VKTActiveEntitiesHolding::Kind kind)
{
    return static_cast<std::size_t>(kind);
}

} // namespace

bool VKTWindowedProjectController::isEdited() const
{
    return changeCount() != 0 || hasLiveEditors();
}

void VKTWindowedProjectController::commitEditorsBeforeAutosave()
{
    if (VKTActions::executingAction())
        return;
    // The answer is not consulted: what a refusing editor holds waits for its next commit.
    (void)commitEditingAndReturnError(nullptr);
}

void VKTWindowedProjectController::editingDidChange()
{
    Q_EMIT editedChanged();
}

void VKTWindowedProjectController::changeCountDidChange()
{
    Q_EMIT editedChanged();
}

VKTWindowController *VKTWindowedProjectController::keyWindowControllerOfProject() const
{
    Platform::Window *key = Platform::Application::shared().keyWindow();
    auto *controller = key ? qobject_cast<VKTWindowController *>(key->windowController()) : nullptr;
    return controller && windowControllers().contains(controller) ? controller : nullptr;
}

bool VKTWindowedProjectController::holdsActive(Kind kind) const
{
    // Asked on the way up from a window controller of the project: the question that is under
    // way here answers nothing, so the walk goes on past.
    return kind != Kind::Project && !activeGuards().at(guardIndex(kind));
}

template<class Entity>
QList<Entity *>
VKTWindowedProjectController::activeEntities(Kind kind,
                                             QList<Entity *> (*answer)(Platform::Responder *)) const
{
    bool &guard = activeGuards().at(guardIndex(kind));
    if (guard)
        return {};
    VKTWindowController *controller = keyWindowControllerOfProject();
    if (!controller)
        return {};
    {
        const QScopedValueRollback<bool> guarding(guard, true);
        QList<Entity *> own = answer(controller);
        if (!own.isEmpty())
            return own;
    }
    QList<Entity *> entities;
    for (const VKTSelectedObject &element : activeSelection().value_or(VKTSelectionList())) {
        Platform::Object *object = element.object();
        if (auto *entity = dynamic_cast<Entity *>(object)) {
            entities.append(entity);
        } else if (auto *link = dynamic_cast<VKTDirectedLink *>(object)) {
            if (auto *target = dynamic_cast<Entity *>(link->target()))
                entities.append(target);
        }
    }
    return entities;
}

QList<VKTDocument *> VKTWindowedProjectController::activeDocuments() const
{
    return activeEntities<VKTDocument>(Kind::Documents, &VKTActions::activeDocuments);
}

QList<VKTQuotation *> VKTWindowedProjectController::activeQuotations() const
{
    return activeEntities<VKTQuotation>(Kind::Quotations, &VKTActions::activeQuotations);
}

QList<VKTTag *> VKTWindowedProjectController::activeTags() const
{
    return activeEntities<VKTTag>(Kind::Tags, &VKTActions::activeTags);
}

QList<VKTMemo *> VKTWindowedProjectController::activeMemos() const
{
    return activeEntities<VKTMemo>(Kind::Memos, &VKTActions::activeMemos);
}

std::optional<VKTSelectionList> VKTWindowedProjectController::activeSelection() const
{
    bool &guard = activeGuards().at(selectionGuard);
    if (guard || !keyWindowControllerOfProject())
        return std::nullopt;
    const QScopedValueRollback<bool> guarding(guard, true);
    Platform::Window *key = Platform::Application::shared().keyWindow();
    // The walk ends at the window controller: the selection is the one nearest the focus, or
    // the answer of a window controller that gives it itself (the project window asks its
    // active editor).
    return VKTSelection::activeSelection(key->firstResponder() ? key->firstResponder() : key);
}

VKTHudManager *VKTWindowedProjectController::hudManager()
{
    if (!m_hudManager)
        m_hudManager = new VKTHudManager(this);
    return m_hudManager;
}

void VKTWindowedProjectController::showHud(const QString &text)
{
    if (auto *window = dynamic_cast<VKTWindow *>(windowForHUD()))
        hudManager()->showHudWithText(text, window);
}
