/*
 * Builds the window, then moves query terms in two directions: edits go from the editor area
 * through save() into an action, and object-change notifications lead through contextDidChange()
 * and scheduleReload() back to the editor. In both directions the edited and stored terms are
 * compared by value first, so equal queries cause neither a store nor a reload.
 * m_updatingQueryTerms marks the controller's own store, so that its echo is not taken for a
 * foreign change. Project, context and smart entity must be set before the window loads, because
 * windowDidLoad() builds the areas and observers from them.
 */
#include "QueryWindowsUI/VKTQueryEditorWindowController.h"

#include "Actions/VKTActionResult.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTChangeGroupQueryAction.h"
#include "EditingActions/VKTChangeTagQueryAction.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "InterfaceUI/NSWindow+VKTAdditions.h"
#include "InterfaceUI/VKTWindowFrame.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Query/VKTQueryTerm+VKTEphemeral.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Every observation of the window, removed together.
const void *const QueryEditorWindowContext = &QueryEditorWindowContext;

// In seconds, as setDelay() takes it; ActionRetryDelay below is in milliseconds, as QTimer takes
// it.
constexpr double TypingPause = 0.5;
constexpr int ActionRetryDelay = 50;
// Caps large finite values before the cast to int, which is undefined for a value that int cannot
// hold.
constexpr double LargestSide = 16384;

int side(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return int(std::ceil(std::min(value, LargestSide)));
}

QString windowText(const char *english)
{
    return QCoreApplication::translate("VKTQueryEditorWindowController", english);
}

// Picks the operations that editedQueryTerm() unwraps when they hold a single sub-term.
bool isSetOperation(quint64 operation)
{
    return operation == 22 || operation == 23 || operation == 24;
}

} // namespace

VKTQueryEditorWindowController::VKTQueryEditorWindowController(QObject *parent)
    : VKTWindowController(u"VKTQueryEditorWindowController"_s, parent)
{ }

VKTQueryEditorWindowController::~VKTQueryEditorWindowController()
{
    // The delegates go first, so that nothing the areas do during the teardown calls back into a
    // controller that is partly destroyed.
    if (m_queryEditorArea)
        m_queryEditorArea->setDelegate(nullptr);
    if (m_entitiesArea)
        m_entitiesArea->setDelegate(nullptr);
    WZObservations::removeAllObservationsForContext(this, QueryEditorWindowContext);
    // The member is emptied before the loop runs, so each token is removed once.
    for (quint64 token : std::exchange(m_notificationTokens, {}))
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    // Cancelling drops a waiting save without storing it; storing on close is the work of
    // windowWillClose().
    if (m_updateResultsInvocation)
        m_updateResultsInvocation->cancel();
    if (m_saveInvocation)
        m_saveInvocation->cancel();
    // The host is held by QPointer, so this reads null and is skipped when the window has already
    // taken the host with it.
    if (m_areaHost)
        delete m_areaHost->area();
}

void VKTQueryEditorWindowController::install()
{
    // Four callbacks describe the kind: keyOf and make work with live entities, while writeKeys
    // and readKey turn the same key into UUID strings for the saved state and back.
    VKTProjectWindowKind kind;
    kind.keyOf = [](const VKTWindowController *controller) {
        // The static_cast relies on being handed only controllers of this kind.
        const auto *editor = static_cast<const VKTQueryEditorWindowController *>(controller);
        VKTWindowKindKey key;
        key.smartTag = editor->smartTag();
        key.smartGroup = editor->smartGroup();
        return key;
    };
    kind.make = [](VKTWindowedProjectController &project,
                   const VKTWindowKindKey &key) -> VKTWindowController * {
        // The key holds const base pointers, so the constness is cast away and the class is
        // checked. A null entity or one of another class becomes null.
        auto *tag = dynamic_cast<VKTTag *>(const_cast<VKTEntity *>(key.smartTag));
        auto *group = dynamic_cast<VKTEntityGroup *>(const_cast<VKTEntity *>(key.smartGroup));
        // True when both are null or both are set, so a controller is made only for exactly one
        // subject.
        if (!tag == !group)
            return nullptr;
        auto *controller = new VKTQueryEditorWindowController;
        controller->setProject(project.project());
        controller->setManagedObjectContext(project.managedObjectContext());
        if (tag)
            controller->setSmartTag(tag);
        else
            controller->setSmartGroup(group);
        return controller;
    };
    kind.writeKeys = [](const VKTWindowController *controller) {
        const auto *editor = static_cast<const VKTQueryEditorWindowController *>(controller);
        QVariantMap keys;
        // The UUID is written in upper case without braces, and the key's name tells readKey which
        // of the two entity kinds to look up.
        if (VKTTag *tag = editor->smartTag())
            keys.insert(u"SmartTagID"_s, tag->UUID().toString(QUuid::WithoutBraces).toUpper());
        else if (VKTEntityGroup *group = editor->smartGroup())
            keys.insert(u"SmartGroupID"_s, group->UUID().toString(QUuid::WithoutBraces).toUpper());
        return keys;
    };
    kind.readKey = [](VKTWindowedProjectController &project,
                      const QVariantMap &entry) -> std::optional<VKTWindowKindKey> {
        VKTWindowKindKey key;
        // The dynamic_cast comes before isSmart(), so a missing entity or one of another class
        // skips the test. A tag or group that is not smart gives no key either, and the function
        // ends in nullopt.
        if (auto *tag = dynamic_cast<VKTTag *>(VKTProjectWindowKinds::entityForStateValue(
                project, u"Tag"_s, entry.value(u"SmartTagID"_s)));
            tag && tag->isSmart()) {
            key.smartTag = tag;
            return key;
        }
        if (auto *group = dynamic_cast<VKTEntityGroup *>(VKTProjectWindowKinds::entityForStateValue(
                project, u"EntityGroup"_s, entry.value(u"SmartGroupID"_s)));
            group && group->isSmart()) {
            key.smartGroup = group;
            return key;
        }
        return std::nullopt;
    };
    VKTProjectWindowKinds::registerKind("VKTQueryEditorWindowController", std::move(kind));
}

// Setting a tag clears the group, which keeps at most one subject set. Passing null clears the tag
// alone and leaves the group as it is.
void VKTQueryEditorWindowController::setSmartTag(VKTTag *tag)
{
    m_smartTag = tag;
    if (tag)
        m_smartGroup = nullptr;
}

void VKTQueryEditorWindowController::setSmartGroup(VKTEntityGroup *group)
{
    m_smartGroup = group;
    if (group)
        m_smartTag = nullptr;
}

// A group yields entities of its own item type, and a smart tag yields quotations. Both references
// are weak, so the unknown type also results once the subject has gone.
VKTResultType VKTQueryEditorWindowController::resultType() const
{
    if (VKTEntityGroup *group = smartGroup())
        return VKTResultTypeWithEntityType(VKTEntityType(group->itemEntityTypeValue()));
    if (smartTag())
        return VKTResultTypeWithEntityType(VKTEntityTypeQuotation);
    return VKTResultTypeUnknown;
}

// Builds a new ephemeral term from the model on each call, so a caller that needs one state for
// several steps must keep the result. Null means that there is no subject.
VKTEphemeralQueryTermPointer VKTQueryEditorWindowController::storedQueryTerm() const
{
    if (VKTEntityGroup *group = smartGroup())
        return VKTQueryTermEphemeral::newEphemeralQueryTerm(group->queryTerm());
    if (VKTTag *tag = smartTag())
        return VKTQueryTermEphemeral::newEphemeralQueryTerm(tag->queryTerm());
    return nullptr;
}

// Takes off one level at most: operation 22 around a single condition gives that condition, while
// operation 22 around two conditions is returned whole. The result may still be part of the
// editor's tree, which is why save() copies it before handing it on.
VKTEphemeralQueryTermPointer VKTQueryEditorWindowController::editedQueryTerm() const
{
    VKTEphemeralQueryTermPointer term
        = m_queryEditorArea ? m_queryEditorArea->queryTerm() : nullptr;
    if (term && isSetOperation(term->operation()) && term->subTerms().size() == 1)
        term = term->subTerms().first();
    return term;
}

// --- Window and areas --------------------------------------------------------------------------

void VKTQueryEditorWindowController::loadWindow()
{
    auto *window = new VKTPinnableWindow;
    window->setObjectName(u"QueryEditorWindow"_s);
    window->resize(560, 480);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *host = new VKTAreaHost(QRect(0, 0, 560, 480), window);
    host->setObjectName(u"areaHost"_s);
    m_areaHost = host;
    layout->addWidget(host, 1);
    setWindow(window);
    // No nib is loaded here, so this is called by hand, after the contents are in place and the
    // controller has its window.
    window->awakeFromNib();
}

void VKTQueryEditorWindowController::windowDidLoad()
{
    VKTWindowController::windowDidLoad();
    if (!m_areaHost)
        return;
    m_areaHost->setBackgroundColor(VKTInterfaceColor::standardBackground());
    updateWindowTitle();
    // Both areas must exist before the split area is filled. The entities area may stay null, and
    // then the editor is the only part.
    loadQueryEditorArea();
    loadEntitiesArea();
    m_area = new VKTSplitArea;
    m_area->setVertical(false);
    QList<VKTArea *> areas { m_queryEditorArea };
    if (m_entitiesArea)
        areas.append(m_entitiesArea);
    m_area->setAreas(areas);
    m_areaHost->setArea(m_area);

    QPointer<VKTQueryEditorWindowController> weak(this);
    // Both invocations are made before observe() and before the first fill, because the change
    // handlers schedule them. Their blocks hold the controller weakly, so one that fires late does
    // nothing.
    m_updateResultsInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [weak] {
            if (weak)
                weak->updateResults();
        },
        u"VKTQueryEditorWindowController updateResultsInvocation"_s);
    m_saveInvocation = WZDelayedInvocation::delayedInvocationWithBlock(
        [weak] {
            if (weak)
                weak->save();
        },
        u"VKTQueryEditorWindowController saveInvocation"_s);
    m_saveInvocation->setDelay(TypingPause);
    observe();
    updateQueryTerms();
    updateResults();
    // The observation reports later changes of the area's limits, so the first minimum is set
    // directly.
    updateMinimumSize();
}

void VKTQueryEditorWindowController::loadQueryEditorArea()
{
    // The delegate is set last, so the settings before it cannot report back to the controller.
    m_queryEditorArea = new VKTQueryEditorArea;
    m_queryEditorArea->setManagedObjectContext(managedObjectContext().get());
    m_queryEditorArea->setAllowExtendedOperations(false);
    m_queryEditorArea->setAllowNilEntities(false);
    m_queryEditorArea->setDelegate(this);
}

void VKTQueryEditorWindowController::loadEntitiesArea()
{
    const std::shared_ptr<VKTProjectController> controller = projectController();
    const VKTResultType type = resultType();
    // Without a project controller, or for a result type that has no title text, there is no list.
    // m_entitiesArea then stays null, and its users test for that.
    if (!controller || VKTPreviewableEntitiesArea::textsForResultType(type).title.isEmpty())
        return;
    m_entitiesArea = new VKTPreviewableEntitiesArea(type, false, true, false, true,
                                                    VKTInterfaceColor::white(), controller.get());
    m_entitiesArea->setDelegate(this);
    m_entitiesArea->setPriorityIndex(VKTPriorityWorkArea);
}

void VKTQueryEditorWindowController::observe()
{
    QPointer<VKTQueryEditorWindowController> weak(this);
    // The key paths run through the host's area, so they follow the area the host holds rather
    // than one fixed object.
    WZObservations::addObservationWithObject(
        this, m_areaHost, QStringList { u"area.minSize"_s, u"area.maxSize"_s },
        Platform::KeyValueObservingOptions(WZKeyValueObservingOptionEqualCheck
                                           | WZKeyValueObservingOptionDeferred),
        [weak](WZBlockObservation &, const Platform::KeyValueChangeRecord &) {
            if (weak)
                weak->updateMinimumSize();
        },
        QueryEditorWindowContext);
    const std::shared_ptr<VKTManagedObjectContext> context = managedObjectContext();
    if (!context)
        return;
    // The conversion to the base class comes before the one to const void *, because the address
    // of a base subobject can differ from that of the whole object, and a void pointer no longer
    // tells which one it is.
    const void *sender = static_cast<const Platform::ManagedObjectContext *>(context.get());
    m_notificationTokens.append(Platform::NotificationCenter::defaultCenter().addObserver(
        Platform::NSManagedObjectContextObjectsDidChangeNotification, sender,
        [weak](const Platform::Notification &notification) {
            if (!weak)
                return;
            // Looked up afresh for each notification. A subject that is already gone counts as
            // deleted further down.
            const Platform::ManagedObject *subject = weak->smartTag();
            if (!subject)
                subject = weak->smartGroup();
            // The flags are collected over all three lists before anything is done, so a
            // notification with many objects leads to one reaction. An inserted or updated subject
            // sets renamed whatever changed in it, which at worst writes the same title again.
            bool deleted = false;
            bool queryTerms = false;
            bool renamed = false;
            for (const QString &key :
                 { Platform::NSInsertedObjectsKey, Platform::NSUpdatedObjectsKey,
                   Platform::NSDeletedObjectsKey }) {
                for (Platform::ManagedObject *object :
                     Platform::objectsInNotification(notification, key)) {
                    // Any query term in the context counts, not just those of this query;
                    // reloadIfStoredQueryDiffers() later finds out whether this query is affected.
                    if (dynamic_cast<VKTQueryTerm *>(object))
                        queryTerms = true;
                    else if (object == subject && key == Platform::NSDeletedObjectsKey)
                        deleted = true;
                    else if (object == subject)
                        renamed = true;
                }
            }
            if (renamed)
                weak->updateWindowTitle();
            weak->contextDidChange(deleted || !subject, queryTerms);
        },
        u"VKTQueryEditorWindowController"_s));
}

void VKTQueryEditorWindowController::contextDidChange(bool smartEntityDeleted,
                                                      bool queryTermsChanged)
{
    if (smartEntityDeleted) {
        // Nothing left to edit, and nothing to store.
        if (m_saveInvocation)
            m_saveInvocation->cancel();
        // Without its delegate the editor can no longer start a save for the deleted entity.
        if (m_queryEditorArea)
            m_queryEditorArea->setDelegate(nullptr);
        QPointer<VKTQueryEditorWindowController> weak(this);
        // Closing waits for the next turn of the event loop, so the window does not go while the
        // notification is still being delivered.
        QTimer::singleShot(0, this, [weak] {
            if (weak && weak->isWindowLoaded())
                weak->close();
        });
        return;
    }
    if (!queryTermsChanged)
        return;
    // Runs for the controller's own stores too, since the list shows the stored query.
    if (m_updateResultsInvocation)
        m_updateResultsInvocation->schedule();
    // During its own store the editor already holds these rules, so a reload is not needed.
    if (m_updatingQueryTerms)
        return;
    // Inside another window's store (or an undo) no action may run: compare on a later turn.
    scheduleReload(0);
}

// Folds a burst of requests into one timer. The first delay wins: while a retry waits for 50 ms, a
// request with 0 ms is dropped, because the waiting one does the same work.
void VKTQueryEditorWindowController::scheduleReload(int milliseconds)
{
    if (m_reloadScheduled)
        return;
    m_reloadScheduled = true;
    QPointer<VKTQueryEditorWindowController> weak(this);
    QTimer::singleShot(milliseconds, this, [weak] {
        if (!weak)
            return;
        // Cleared before the call, because reloadIfStoredQueryDiffers() may schedule a retry,
        // which a flag still set would swallow.
        weak->m_reloadScheduled = false;
        weak->reloadIfStoredQueryDiffers();
    });
}

void VKTQueryEditorWindowController::reloadIfStoredQueryDiffers()
{
    if (!m_queryEditorArea || (!smartTag() && !smartGroup()))
        return;
    // The pipeline turns the run loop while another action runs; one action at a time.
    if (VKTActions::executingAction()) {
        scheduleReload(ActionRetryDelay);
        return;
    }
    // Typed input is stored before the comparison, and the stored term is read only after that, so
    // the user's last keys are part of what is compared.
    flushPendingSave();
    const VKTEphemeralQueryTermPointer stored = storedQueryTerm();
    const VKTEphemeralQueryTermPointer edited = editedQueryTerm();
    Platform::ManagedObjectContext *context = managedObjectContext().get();
    // Two missing terms count as equal, and one missing term as a difference. Without a context
    // the terms cannot be compared, so the editor is loaded again.
    const bool same = (!stored && !edited)
        || (stored && edited && context && edited->isEqualToTerm(*stored, context));
    if (!same)
        updateQueryTerms();
}

void VKTQueryEditorWindowController::updateWindowTitle()
{
    if (!isWindowLoaded())
        return;
    if (VKTEntityGroup *group = smartGroup())
        window()->setWindowTitle(windowText("Edit Smart Group %1").arg(group->name()));
    else if (VKTTag *tag = smartTag())
        window()->setWindowTitle(windowText("Edit Smart Code %1").arg(tag->name()));
}

void VKTQueryEditorWindowController::updateQueryTerms()
{
    if (!m_queryEditorArea)
        return;
    // Replacing the term below would discard typing that still waits, so it is stored first.
    if (m_saveInvocation && m_saveInvocation->isPending())
        flushPendingSave();
    // Keeps the subject out of the choices, so that a query cannot be made to refer to its own
    // entity.
    QList<VKTEntity *> excluded;
    if (VKTEntityGroup *group = smartGroup())
        excluded.append(group);
    else if (VKTTag *tag = smartTag())
        excluded.append(tag);
    m_queryEditorArea->setExcludedEntities(excluded);
    // The kind first: the title row is made for it.
    m_queryEditorArea->setResultType(resultType());
    m_queryEditorArea->setQueryTerm(storedQueryTerm());
}

// Shows the stored query and not the edited one, so typing that still waits has no effect on the
// list.
void VKTQueryEditorWindowController::updateResults()
{
    if (m_entitiesArea)
        m_entitiesArea->setFilterQueryTerm(storedQueryTerm());
}

void VKTQueryEditorWindowController::updateMinimumSize()
{
    VKTArea *root = m_areaHost ? m_areaHost->area() : nullptr;
    if (!isWindowLoaded() || !root)
        return;
    Platform::Window *window = this->window();
    const QSizeF limit = root->minSize();
    window->setMinimumSize(QSize(side(limit.width()), side(limit.height())));
    // Grows to the new minimum, never shrinks on its own.
    const QSize grown = window->size().expandedTo(window->minimumSize());
    // Each side takes the larger value: a window of 560 by 480 with a minimum of 600 by 300
    // becomes 600 by 480.
    if (grown != window->size())
        window->resize(grown);
}

// --- Storing -----------------------------------------------------------------------------------

bool VKTQueryEditorWindowController::hasPendingSave() const
{
    return m_saveInvocation && m_saveInvocation->isPending();
}

void VKTQueryEditorWindowController::flushPendingSave()
{
    if (hasPendingSave())
        m_saveInvocation->invoke();
}

void VKTQueryEditorWindowController::queryEditorAreaDidChangeQueryTerm(VKTQueryEditorArea *area)
{
    // Until windowDidLoad() has made the invocation, changes reported by the editor are ignored.
    if (area != m_queryEditorArea || !m_saveInvocation)
        return;
    if (area->isTyping()) {
        // Counted again at once by the editor; stored when the typing pauses.
        m_saveInvocation->cancel();
        // Restarts the count with each change: keys at 0 s and 0.3 s lead to one store at 0.8 s.
        m_saveInvocation->schedule();
        return;
    }
    // save() reads the whole edited query, so typing that was waiting is stored together with this
    // change.
    m_saveInvocation->cancel();
    save();
}

void VKTQueryEditorWindowController::save()
{
    // A direct call replaces a waiting one, so the same edit is not handled twice.
    if (m_saveInvocation)
        m_saveInvocation->cancel();
    VKTTag *tag = smartTag();
    VKTEntityGroup *group = smartGroup();
    const VKTEphemeralQueryTermPointer edited = editedQueryTerm();
    Platform::ManagedObjectContext *context = managedObjectContext().get();
    if ((!tag && !group) || !context)
        return;
    if (VKTActions::executingAction()) {
        // Another action runs (the pipeline turns the run loop meanwhile): store after it.
        if (m_saveInvocation) {
            // This retry alone uses 0.05 s, and the typing pause is put back right after. The
            // divisor must be floating point, since 50 / 1000 in integers is 0.
            m_saveInvocation->setDelay(ActionRetryDelay / 1000.0);
            m_saveInvocation->schedule();
            m_saveInvocation->setDelay(TypingPause);
        }
        return;
    }
    const VKTEphemeralQueryTermPointer stored = storedQueryTerm();
    // This test also ends the round trip after a reload: a term just loaded from the model equals
    // the stored one and starts no action.
    if (edited && stored && edited->isEqualToTerm(*stored, context))
        return;
    // The action reads its own copy on the project's queue; the editor's tree stays here.
    const VKTEphemeralQueryTermPointer copy = edited ? edited->deepCopy() : nullptr;
    VKTActionPtr action;
    if (tag)
        action = std::make_shared<VKTChangeTagQueryAction>(tag, copy);
    else
        action = std::make_shared<VKTChangeGroupQueryAction>(group, copy);
    VKTPerformOptions options;
    options.withProgressWindow = false;
    options.showHUD = false;
    options.sender = this;
    // Covers the whole call, so change notifications that arrive while the action runs refresh the
    // list but do not schedule a reload.
    m_updatingQueryTerms = true;
    const VKTActionResultPtr result = VKTActions::performActionFromInterface(this, action, options);
    m_updatingQueryTerms = false;
    m_lastSaveResult = result;
    m_lastSaveAction = action;
    if (m_updateResultsInvocation)
        m_updateResultsInvocation->schedule();
    // The pipeline is quiet without its progress window: a refused store is shown here, and the
    // editor keeps the rules as the user left them.
    if (result && result->isFailure() && isWindowLoaded())
        presentError(result->error(), window(), {});
}

// --- State -------------------------------------------------------------------------------------

std::optional<QVariantMap> VKTQueryEditorWindowController::stateDataForRestoration() const
{
    QVariantMap state;
    auto *self = const_cast<VKTQueryEditorWindowController *>(this);
    Platform::Window *window = isWindowLoaded() ? self->window() : nullptr;
    // A window that is not loaded gives an empty rectangle, which restoreStateWithData() passes
    // over because its sides are not above 0.
    state.insert(u"Frame"_s, VKTStringFromRect(window ? QRectF(window->geometry()) : QRectF()));
    // qobject_cast accepts null, so an unloaded window is saved as not pinned.
    auto *pinnable = qobject_cast<VKTPinnableWindow *>(window);
    state.insert(u"Pinned"_s, pinnable && pinnable->isPinned());
    if (m_areaHost) {
        if (const std::optional<QVariantMap> host = m_areaHost->stateDataForRestoration())
            state.insert(u"AreaHost"_s, *host);
    }
    return state;
}

void VKTQueryEditorWindowController::restoreStateWithData(const QVariantMap &data)
{
    Platform::Window *window = this->window();
    const QVariant frameValue = data.value(u"Frame"_s);
    const QRectF frame = VKTRectFromString(
        frameValue.typeId() == QMetaType::QString ? frameValue.toString() : QString());
    // The saved frame goes through frameOnSomeScreen(), since the screens may differ from those
    // present when it was saved.
    if (window && frame.width() > 0 && frame.height() > 0)
        window->setGeometry(VKTAdditions::frameOnSomeScreen(frame.toRect()));
    if (auto *pinnable = qobject_cast<VKTPinnableWindow *>(window)) {
        const QVariant pinned = data.value(u"Pinned"_s);
        // The type is tested because toBool() converts other types too: a string "true" would
        // otherwise pin the window.
        pinnable->setPinned(pinned.typeId() == QMetaType::Bool && pinned.toBool());
    }
    const QVariant host = data.value(u"AreaHost"_s);
    if (host.typeId() == QMetaType::QVariantMap && m_areaHost)
        m_areaHost->restoreStateWithData(host.toMap());
}

void VKTQueryEditorWindowController::markRestorableStateInvalid()
{
    VKTRestorable::markRestorableStateInvalid(this);
}

void VKTQueryEditorWindowController::windowDidMove(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTQueryEditorWindowController::windowDidResize(Platform::Window *)
{
    markRestorableStateInvalid();
}

void VKTQueryEditorWindowController::didChangePinned(VKTPinnableWindow *, bool)
{
    markRestorableStateInvalid();
}

void VKTQueryEditorWindowController::windowWillClose(Platform::Window *window)
{
    // What was typed last is stored before the window goes, also when it closes with the
    // project's windows (which do not ask it first).
    flushPendingSave();
    // Comes after the flush, which still needs the window to present an error on it.
    VKTWindowController::windowWillClose(window);
}
