// The active editor of the project window: choosing it, what it contributes to the window, the
// active entities it answers and the actions it receives.

#include "ProjectWindowUI/VKTProjectWindowController.h"

#include "Areas/VKTSplitArea.h"
#include "Areas/VKTTabArea.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "ProjectControllerUI/VKTEditorAreas.h"

namespace {

// Process-wide guards: while one is set, the same question is not handed to an editor again
// (an editor that asks its window back gets the next responder's answer).
struct ActiveGuards
{
    // One flag for each question and direction, so an editor busy answering for quotations can
    // still be asked for tags, and a read does not block a write.
    bool quotations = false;
    bool setQuotations = false;
    bool tags = false;
    bool setTags = false;
    bool selection = false;
};

ActiveGuards &guards()
{
    static ActiveGuards flags;
    return flags;
}

// Holds a flag up for the length of a block and lowers it on any way out, early returns and
// exceptions included. The destructor writes false rather than the former value, so a scope must
// be opened only on a flag that is down; the callers here test the flag first. A nested scope on
// the same flag would lower it too early for the outer one.
class GuardScope
{
public:
    explicit GuardScope(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~GuardScope() { m_flag = false; }
    GuardScope(const GuardScope &) = delete;
    GuardScope &operator=(const GuardScope &) = delete;

private:
    bool &m_flag;
};

// The holder interface is reached by a cast across the class hierarchy. The result is null for a
// null area and for an area that does not implement the interface, so callers test one pointer for
// both cases.
VKTActiveEntitiesHolding *holderOf(VKTArea *area)
{
    return dynamic_cast<VKTActiveEntitiesHolding *>(area);
}

} // namespace

void VKTProjectWindowController::selectActiveArea(VKTArea *area)
{
    // Choosing the same area again, or null when none is active, ends here, so the toolbar is not
    // rebuilt and no notifications go out.
    if (area == m_activeWorkArea)
        return;
    // The result is dropped: the call is made for its effect, before the area is asked for its
    // actions, toolbar items and menu items.
    if (area)
        area->view();
    // The order matters. The steps of updateUI() read m_activeWorkArea, and observers of the
    // notifications that query this controller must already get the new editor's answers.
    m_activeWorkArea = area;
    updateUI();
    postActiveEntityNotifications();
    Platform::Object *shown = nullptr;
    if (const auto *document = dynamic_cast<const VKTDocumentEditor *>(area))
        shown = document->document();
    else if (const auto *memo = dynamic_cast<const VKTMemoEditor *>(area))
        shown = memo->memo();
    else if (const auto *network = dynamic_cast<const VKTNetworkEditor *>(area))
        shown = network->network();
    // An editor of another kind, one without an entity, or no editor at all gives nullopt instead
    // of a list holding a null pointer.
    VKTSelection::setActiveSelection(
        this, shown ? std::optional(VKTSelectionList { shown }) : std::nullopt);
}

// Posted without comparing old and new values: a change from one memo editor to another also
// announces documents. The sender is this controller, so observers can tell the windows apart.
void VKTProjectWindowController::postActiveEntityNotifications()
{
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    center.post(VKTActiveDocumentsDidChange, this);
    center.post(VKTActiveQuotationsDidChange, this);
    center.post(VKTActiveMemosDidChange, this);
    // The codes the new editor shows: the jump bar follows them too.
    center.post(VKTActiveTagsDidChange, this);
}

std::optional<VKTSelectionList> VKTProjectWindowController::activeSelection()
{
    if (!guards().selection && m_activeWorkArea) {
        // The editor's answer: what it provides itself, what it published, or what its chain
        // answers (which leads back here, guarded, to the window's own selection).
        GuardScope scope(guards().selection);
        std::optional<VKTSelectionList> editors = VKTSelection::activeSelection(m_activeWorkArea);
        if (editors && !editors->isEmpty())
            return editors;
    }
    // An empty list from the editor counts as no answer, so the window's own selection is tried
    // next. That one is treated alike: callers get either a list with something in it or nullopt.
    std::optional<VKTSelectionList> own = VKTSelection::privateActiveSelection(this);
    if (own && !own->isEmpty())
        return own;
    return std::nullopt;
}

void VKTProjectWindowController::updateUI()
{
    updateActions();
    updateToolbarItems();
    updateMenuItems();
    updateActiveState();
    updateSplitButtons();
}

void VKTProjectWindowController::updateActions()
{
    // With no active editor an empty list is passed on, rather than skipping the call and leaving
    // the former editor's actions set.
    setActions(m_activeWorkArea ? m_activeWorkArea->actions() : QList<WZAction *>());
}

void VKTProjectWindowController::updateActiveState()
{
    if (!m_areaHost)
        return;
    m_areaHost->enumerateAreaWithOptions(0, [this](VKTArea *area, bool *) {
        auto *tab = qobject_cast<VKTTabArea *>(area);
        // Tab areas outside the primary area, and areas that are not tab areas, keep their state.
        if (!tab || !isInsidePrimaryArea(tab))
            return;
        // The active tab area is the direct parent of the active editor. With tab areas A and B
        // and the editor in A, A gets false and B gets true; with no active editor both get true.
        tab->setInactive(!(m_activeWorkArea && m_activeWorkArea->parentArea() == tab));
    });
}

void VKTProjectWindowController::updateSplitButtons()
{
    if (!m_primaryArea)
        return;
    // Collected before anything is set, because the remove button depends on the total. A single
    // tab area gets no remove button; with two, both get one.
    QList<VKTTabArea *> tabs;
    m_primaryArea->enumerateAreaWithOptions(0, [&](VKTArea *area, bool *) {
        if (auto *tab = qobject_cast<VKTTabArea *>(area))
            tabs.append(tab);
    });
    for (VKTTabArea *tab : std::as_const(tabs)) {
        tab->setShowAddSplitButton(true);
        tab->setShowRemoveSplitButton(tabs.size() > 1);
    }
}

// --- Active entities ---

bool VKTProjectWindowController::holdsActive(Kind kind) const
{
    VKTActiveEntitiesHolding *editor = holderOf(m_activeWorkArea);
    switch (kind) {
    case Kind::Documents:
        // Decided by the type of the editor alone. An editor whose document() is null still counts
        // here, while activeDocuments() then returns an empty list.
        return dynamic_cast<VKTDocumentEditor *>(m_activeWorkArea.data()) != nullptr;
    case Kind::Memos:
        return dynamic_cast<VKTMemoEditor *>(m_activeWorkArea.data()) != nullptr;
    case Kind::Quotations:
        // While the guard is up the window denies holding quotations, so an editor that asks back
        // is not led to itself again.
        return !guards().quotations && editor && editor->holdsActive(kind);
    case Kind::Tags:
        return !guards().tags && editor && editor->holdsActive(kind);
    case Kind::Project:
        return false;
    }
    return false;
}

bool VKTProjectWindowController::takesActive(Kind kind) const
{
    switch (kind) {
    case Kind::Documents:
    // Accepted whatever editor is active, because the setters for these kinds open the entity
    // themselves. Tags have nothing to open and depend on the active editor.
    case Kind::Memos:
    case Kind::Quotations:
        return true;
    case Kind::Tags: {
        VKTActiveEntitiesHolding *editor = holderOf(m_activeWorkArea);
        return !guards().setTags && editor && editor->takesActive(kind);
    }
    case Kind::Project:
        return false;
    }
    return false;
}

QList<VKTDocument *> VKTProjectWindowController::activeDocuments() const
{
    if (const auto *editor = dynamic_cast<const VKTDocumentEditor *>(m_activeWorkArea.data()))
        if (editor->document())
            return { editor->document() };
    return {};
}

QList<VKTQuotation *> VKTProjectWindowController::activeQuotations() const
{
    VKTActiveEntitiesHolding *editor = holderOf(m_activeWorkArea);
    // Three cases pass the question on to the next responder: the editor is already being asked,
    // it is no holder, or it holds no quotations now. The guard is raised after this test, since a
    // scope must start on a lowered flag.
    if (guards().quotations || !editor
        || !editor->holdsActive(VKTActiveEntitiesHolding::Kind::Quotations))
        return VKTActions::activeQuotations(nextResponder());
    GuardScope scope(guards().quotations);
    // The list is built before the scope ends, so the guard covers the whole of the editor's
    // answer.
    return editor->activeQuotations();
}

QList<VKTTag *> VKTProjectWindowController::activeTags() const
{
    VKTActiveEntitiesHolding *editor = holderOf(m_activeWorkArea);
    if (guards().tags || !editor || !editor->holdsActive(VKTActiveEntitiesHolding::Kind::Tags))
        return VKTActions::activeTags(nextResponder());
    GuardScope scope(guards().tags);
    return editor->activeTags();
}

QList<VKTMemo *> VKTProjectWindowController::activeMemos() const
{
    if (const auto *editor = dynamic_cast<const VKTMemoEditor *>(m_activeWorkArea.data()))
        if (editor->memo())
            return { editor->memo() };
    return {};
}

void VKTProjectWindowController::setActiveDocuments(const QList<VKTDocument *> &documents)
{
    // An editor shows one document, so the first of the list is opened and an empty list changes
    // nothing.
    if (!documents.isEmpty())
        openDocument(documents.first());
}

void VKTProjectWindowController::setActiveQuotations(const QList<VKTQuotation *> &quotations)
{
    if (quotations.isEmpty())
        return;
    VKTQuotation *first = quotations.first();
    // The document is found through the layer of the first quotation. A null quotation or one
    // without a layer gives a null document.
    VKTDocument *document = first && first->layer() ? first->layer()->document() : nullptr;
    QObject *opened = openDocument(document);
    auto *editor = dynamic_cast<VKTActiveEntitiesHolding *>(opened);
    // The receiver is the editor openDocument() returned, not m_activeWorkArea. It gets the whole
    // list, although the first quotation alone chose the document. If it is null, does not take
    // quotations or is already being set, the list goes to the next responder.
    if (editor && !guards().setQuotations
        && editor->takesActive(VKTActiveEntitiesHolding::Kind::Quotations)) {
        GuardScope scope(guards().setQuotations);
        editor->setActiveQuotations(quotations);
        return;
    }
    VKTActions::setActiveQuotations(nextResponder(), quotations);
}

void VKTProjectWindowController::setActiveTags(const QList<VKTTag *> &tags)
{
    VKTActiveEntitiesHolding *editor = holderOf(m_activeWorkArea);
    // Nothing is opened for tags: they go to the editor that is already active, or up the
    // responder chain.
    if (editor && !guards().setTags && editor->takesActive(VKTActiveEntitiesHolding::Kind::Tags)) {
        GuardScope scope(guards().setTags);
        editor->setActiveTags(tags);
        return;
    }
    VKTActions::setActiveTags(nextResponder(), tags);
}

void VKTProjectWindowController::setActiveMemos(const QList<VKTMemo *> &memos)
{
    if (!memos.isEmpty())
        openMemo(memos.first());
}

// --- Routing actions to the active editor ---

Platform::Responder *
VKTProjectWindowController::supplementalTargetForAction(const QString &selector, QObject *sender)
{
    // The active editor comes before the targets the base class would find.
    if (m_activeWorkArea && m_activeWorkArea->respondsToAction(selector))
        return m_activeWorkArea;
    return VKTProjectWindowControlling::supplementalTargetForAction(selector, sender);
}

bool VKTProjectWindowController::respondsToAction(const QString &selector) const
{
    // Answers for the window itself, without the editor's actions; those are found through
    // supplementalTargetForAction().
    return VKTProjectWindowControlling::respondsToAction(selector);
}

bool VKTProjectWindowController::performAction(const QString &selector, QObject *sender)
{
    // The window's own handlers come first here, and the editor gets what they leave.
    // doCommandBySelector() has the opposite order, so a selector known to both ends up in
    // different places.
    if (VKTProjectWindowControlling::performAction(selector, sender))
        return true;
    if (m_activeWorkArea && m_activeWorkArea->respondsToAction(selector))
        return m_activeWorkArea->performAction(selector, sender);
    return false;
}

void VKTProjectWindowController::doCommandBySelector(const QString &selector)
{
    if (m_activeWorkArea && m_activeWorkArea->respondsToAction(selector)) {
        m_activeWorkArea->performAction(selector, nullptr);
        return;
    }
    VKTProjectWindowControlling::doCommandBySelector(selector);
}

void VKTProjectWindowController::didMakeAreaActive(VKTAreaHost *, VKTArea *area)
{
    // The area may be null, which leaves the window without an active editor. A repeated report of
    // the same area has no effect.
    selectActiveArea(area);
}
