/*
 * Keeps an undo group around a text's changes until they are saved, discarded or abandoned.
 * begin() registers an editor object with the host, opens the group and starts observing; an
 * observed occasion asks the host to commit, and the editor object's block leads to commit(). Each
 * ending stops observing first, clears m_edited, closes the group and then tells the host.
 * m_commitFlag is shared with the observers: its value holds commits back, and its expiry tells a
 * delayed block that the observation is over.
 */
#include "EditorsUI/VKTRichTextEdit.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "EditorsUI/VKTWindowDeactivationFilter.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "Externals/WZFoundation/Observations/WZBlocks.h"
#include "Externals/WZFoundation/Windows/NSObject+WZEditorAdditions.h"
#include "InterfaceUI/VKTEditor.h"
#include "InterfaceUI/VKTEditorHost.h"
#include "Platform/AppKit/View.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"
#include "Project/NSUndoManager+VKTAdditions.h"
#include "Project/VKTUndoManager.h"
#include "ProjectController/VKTProjectController.h"
#include "TextViewUI/VKTTextView.h"

#include <QCoreApplication>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 RichTextSaveErrorCode = 512;
// The position of "Discard" in the option list that commit() builds: "OK" is 0, "Discard" is 1.
// Reordering that list means changing this value.
constexpr quint64 RichTextDiscardOption = 1;

} // namespace

VKTRichTextEdit::VKTRichTextEdit(Owner owner)
    : m_owner(std::move(owner))
    , m_self(std::make_shared<VKTRichTextEdit *>(this))
{
    TAVREL_PARAMETER_ASSERT(m_owner.host);
}

// Only the observation ends here; an open group is closed by commit(), discard() or abandon(), so
// one of them has to come first.
VKTRichTextEdit::~VKTRichTextEdit()
{
    stopObserving();
}

Platform::UndoManager *VKTRichTextEdit::undoManager() const
{
    VKTProjectController *controller
        = m_owner.projectController ? m_owner.projectController() : nullptr;
    return controller ? controller->undoManager() : nullptr;
}

void VKTRichTextEdit::begin()
{
    if (m_edited)
        return;
    // The editor object is made once and serves every later edit of this instance.
    if (!m_editor) {
        // Someone may keep the editor object longer than this edit lives.
        const std::weak_ptr<VKTRichTextEdit *> self = m_self;
        m_editor = std::make_shared<VKTEditor>(
            m_owner.textView ? m_owner.textView() : nullptr,
            [self](VKTEditor &, Platform::Error *error) {
                const auto edit = self.lock();
                // With the edit gone there is nothing left to save, so a leftover editor object
                // answers true and does not hold up the host's commit.
                return edit ? (*edit)->commit(error) : true;
            },
            [self](VKTEditor &) {
                if (const auto edit = self.lock())
                    (*edit)->discard();
            });
    }
    m_owner.host->objectDidBeginEditing(m_editor);
    m_edited = true;
    if (Platform::UndoManager *manager = undoManager()) {
        // Grouping by event would close the group at the end of the current event loop turn, but
        // an edit spans many turns.
        manager->setGroupsByEvent(false);
        // A kept edit whose save failed still has its group open.
        if (manager->groupingLevel() == 0) {
            // Only a group opened here is recorded in m_openedGroup. At a level of 1, for example,
            // no group is added and closeGroup() leaves the existing one to whoever opened it.
            manager->beginUndoGrouping();
            m_openedGroup = true;
        }
    } else {
        TAVREL_SOFT_ASSERT_MSG(false, u"Undo manager expected"_s, (void)0);
    }
    // Observing starts last, because opening the group above posts a checkpoint that would
    // otherwise count as an occasion to commit.
    observe();
}

bool VKTRichTextEdit::commitThroughHost()
{
    return !m_edited || m_owner.host->commitEditing();
}

void VKTRichTextEdit::observe()
{
    stopObserving();
    // Every observation gets a new flag, so a block still waiting from an earlier one finds its
    // own flag expired, not the current one.
    m_commitFlag = std::make_shared<bool>(false);
    const std::shared_ptr<bool> flag = m_commitFlag;
    // The observers go with this edit (stopObserving() in the destructor), so they may name it.
    if (Platform::UndoManager *manager = undoManager()) {
        Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
        for (const QString &name : { Platform::NSUndoManagerCheckpointNotification,
                                     Platform::NSUndoManagerWillUndoChangeNotification,
                                     Platform::NSUndoManagerWillRedoChangeNotification }) {
            m_observers.append(center.addObserver(
                name, manager,
                [this, flag](const Platform::Notification &) {
                    if (*flag || !m_edited)
                        return;
                    *flag = true;
                    m_owner.host->commitEditing();
                    *flag = false;
                },
                u"VKTRichTextEdit"_s));
        }
    }
    VKTTextView *view = m_owner.textView ? m_owner.textView() : nullptr;
    QWidget *window = view ? view->window() : nullptr;
    if (!window)
        return;
    m_windowFilter = new VKTWindowDeactivationFilter(window, [this, flag] {
        // Weakly held, since a strong copy would keep the flag alive and the expiry test below
        // could not tell that observing has stopped.
        if (*flag || !m_edited)
            return;
        *flag = true;
        // Later, once the window switch is over; the edit may have ended by then.
        const std::weak_ptr<bool> stillObserving = flag;
        WZBlocks::performBlockOnMainThread([this, stillObserving] {
            // The order of the two tests matters: an expired flag can mean that this edit was
            // destroyed, and m_edited may be read only after that is ruled out.
            if (stillObserving.expired() || !m_edited)
                return;
            // The completion may run after the edit is gone, so it works with copies of the
            // owner's functions and does not capture this.
            const std::function<void()> refocus = m_owner.refocus;
            const std::function<VKTTextView *()> view = m_owner.textView;
            WZEditorAdditions::commitEditingWithCompletion(
                *m_owner.host, [stillObserving, refocus, view](bool didCommit) {
                    if (didCommit || stillObserving.expired())
                        return;
                    if (QWidget *widget = view ? view() : nullptr) {
                        if (QWidget *window = widget->window()) {
                            window->raise();
                            window->activateWindow();
                        }
                    }
                    if (refocus)
                        refocus();
                });
        });
        *flag = false;
    });
}

void VKTRichTextEdit::stopObserving()
{
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    // The list is emptied before the tokens are removed, so a second call finds nothing to do;
    // begin(), the endings and the destructor can all lead here.
    for (quint64 token : std::exchange(m_observers, {}))
        center.removeObserver(token);
    delete m_windowFilter.data();
    m_commitFlag.reset();
}

bool VKTRichTextEdit::validateUndoOrRedo(const std::function<bool()> &validate) const
{
    return withCommitsHeld(m_commitFlag, validate);
}

bool VKTRichTextEdit::withCommitsHeld(const std::shared_ptr<bool> &flag,
                                      const std::function<bool()> &validate)
{
    // The earlier value is put back, not plain false: when this runs inside a commit the flag was
    // already true and has to stay true until that commit is over. The flag is a reference, so one
    // that validate() causes to be reset is seen as null and left alone.
    const bool wasCommitting = flag && std::exchange(*flag, true);
    const auto restore = qScopeGuard([&flag, wasCommitting] {
        if (flag)
            *flag = wasCommitting;
    });
    return validate();
}

bool VKTRichTextEdit::commit(Platform::Error *error)
{
    if (!m_edited)
        return true;
    // The save runs the event loop while its work runs on another thread: keys typed meanwhile
    // wait until the edit is closed and begin the next one. Taken at once they would change the
    // text the save reads, and the edit closed after it would not hold them.
    const VKTTextView::InputHold hold(m_owner.textView ? m_owner.textView() : nullptr);
    // The save's own undo groups post checkpoints: they do not commit again.
    const std::shared_ptr<bool> flag = m_commitFlag;
    // The flag is already true when a checkpoint handler started this commit; restoring the old
    // value leaves it to that handler to clear it.
    const bool wasCommitting = flag && *flag;
    if (flag)
        *flag = true;
    const VKTActionResultPtr result = m_owner.save ? m_owner.save() : nullptr;
    if (flag)
        *flag = wasCommitting;
    // Not now (the text is being loaded): the edit stays open for the next occasion.
    if (!result)
        return false;
    if (result->isFailure()) {
        // A caller that passes no error object learns of the failure only through the false
        // result.
        if (!error)
            return false;
        const Platform::Error underlying = result->error();
        const QString suggestion
            = VKTLocalization::vkt_stringByAppendingLocalizedDescriptionForError(
                VKTLocalization::VKTLocalizedString(m_owner.suggestionKey, m_owner.suggestion),
                underlying, true);
        const std::weak_ptr<VKTRichTextEdit *> self = m_self;
        *error = WZRecovery::errorWithDomain(
            VKTErrorDomain, RichTextSaveErrorCode, underlying,
            VKTLocalization::VKTLocalizedString(m_owner.descriptionKey, m_owner.description),
            suggestion,
            { QCoreApplication::translate("VKTRichTextEdit", "OK"),
              QCoreApplication::translate("VKTRichTextEdit", "Discard") },
            [self](const Platform::Error &, quint64 option) {
                // The user may answer after the edit has gone, hence the weak pointer. True is
                // returned only when the changes were really discarded; "OK" returns false and
                // leaves the edit open.
                const auto edit = self.lock();
                if (option != RichTextDiscardOption || !edit)
                    return false;
                (*edit)->discard();
                return true;
            });
        return false;
    }
    // A cancelled save stores nothing: the edit stays open.
    if (!result->hasCompleted())
        return false;
    // Observing ends before the group is closed, as closing it posts another checkpoint. With
    // m_edited already false, a commit() called from the steps below returns true at once and does
    // not save again.
    stopObserving();
    m_edited = false;
    closeGroup(false);
    m_owner.host->objectDidEndEditing(m_editor);
    return true;
}

void VKTRichTextEdit::discard()
{
    // The second test lets a group that is still open be closed even when no edit is marked as
    // running.
    if (!m_edited && !m_openedGroup)
        return;
    stopObserving();
    m_edited = false;
    if (m_owner.reload)
        m_owner.reload();
    closeGroup(true);
    m_owner.host->objectDidEndEditing(m_editor);
}

void VKTRichTextEdit::abandon()
{
    if (!m_edited && !m_openedGroup)
        return;
    stopObserving();
    m_edited = false;
    // Actions already registered in the group stay on the undo stack.
    closeGroup(false);
    m_owner.host->objectDidEndEditing(m_editor);
}

void VKTRichTextEdit::closeGroup(bool undoIt)
{
    Platform::UndoManager *manager = undoManager();
    if (!manager) {
        m_openedGroup = false;
        return;
    }
    // undoManager() found a manager through this same callback, so the callback is set and is
    // called here without a test.
    VKTProjectController *controller = m_owner.projectController();
    // Closing the group shows no undo notice.
    controller->setMuteHud(true);
    // Both tests are needed: the group must be this edit's own, and ending a group at level 0
    // would be an error.
    if (m_openedGroup && manager->groupingLevel() > 0) {
        manager->endUndoGrouping();
        if (undoIt)
            VKTAdditions::undoNestedGroupingWithoutRegisteringRedo(*manager);
    }
    // Undoes the setting made in begin(), also when the edit had joined a group that was already
    // open.
    manager->setGroupsByEvent(true);
    controller->setMuteHud(false);
    m_openedGroup = false;
}
