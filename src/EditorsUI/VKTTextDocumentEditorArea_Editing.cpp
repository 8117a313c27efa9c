// The text document editor's edits of the text: opening an edit at the first change, moving the
// shadow locators with every transformation, saving the text as one undo step, and the undo
// blocks that bring scroll position and selection back around the reload.

#include "EditorsUI/VKTTextDocumentEditorArea.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "EditorsUI/EditorsUILogging.h"
#include "EditorsUI/VKTWindowDeactivationFilter.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "Externals/WZFoundation/Observations/WZBlocks.h"
#include "Externals/WZFoundation/Observations/WZDelayedInvocation.h"
#include "Externals/WZFoundation/Windows/NSObject+WZEditorAdditions.h"
#include "InterfaceUI/VKTEditor.h"
#include "Library/VKTUpdateTextDocumentAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTextLocator.h"
#include "Positions/VKTTextTransformation.h"
#include "Positions/VKTTextTransformationLog.h"
#include "Project/NSUndoManager+VKTAdditions.h"
#include "Project/VKTUndoManager.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "TextViewUI/VKTTextView.h"

#include <QFileInfo>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

// The domain for this code is VKTErrorDomain; commitEdit wraps the failure of a save in it and
// keeps the original error underneath.
constexpr qint64 SaveErrorCode = 512;
// Index into the button list that commitEdit gives its error: "OK" is 0 and "Discard" is 1.
// Reordering that list means changing this value too.
constexpr quint64 DiscardOption = 1;

Platform::Error missingSubContentError(const QString &fileName)
{
    return Platform::Error::make(
        VKTErrorDomain, 0, u"Unable to find existing content for file name \"%1\""_s.arg(fileName));
}

} // namespace

// Null without a project controller, so callers test the result. Code that has a non-null undo
// manager from here also relies on projectController() being non-null, as the muting calls in
// commitEdit and closeEdit do.
Platform::UndoManager *VKTTextDocumentEditorArea::editingUndoManager() const
{
    return projectController() ? projectController()->undoManager() : nullptr;
}

// --- Opening and moving ---

void VKTTextDocumentEditorArea::startEditing()
{
    TAVREL_ASSERT(!m_edited, u"An edit is already open"_s);
    // A second opening would overwrite the scroll position and selection from before the edit.
    // Without a text view the method leaves m_edited false, so callers cannot assume an edit is
    // open afterwards.
    if (m_edited || !m_textView)
        return;
    // While this is set, updateModelFromView answers null, which commitEdit reads as "not now". A
    // commit asked for during the opening therefore stores nothing and closes nothing.
    m_updatingView = true;
    const auto done = qScopeGuard([this] { m_updatingView = false; });
    // The editor object is made once and reused for later edits, since the host is told of the
    // beginning and the end with the same m_editor. Its callbacks hold the area weakly.
    if (!m_editor) {
        const QPointer<VKTTextDocumentEditorArea> self(this);
        m_editor = std::make_shared<VKTEditor>(
            m_textView,
            [self](VKTEditor &, Platform::Error *error) {
                // With the area gone there is nothing left to save, so the answer is true and the
                // commit is not held up.
                return self ? self->commitEdit(error) : true;
            },
            [self](VKTEditor &) {
                if (self)
                    self->discardEdit();
            });
    }
    objectDidBeginEditing(m_editor);
    m_edited = true;
    if (Platform::UndoManager *undoManager = editingUndoManager()) {
        // Grouping by event would close a group at the end of each pass of the event loop. An edit
        // spans many key events that must become one undo step, so the automatic grouping stays
        // off until the edit closes.
        undoManager->setGroupsByEvent(false);
        // A kept edit whose save failed still has its group open.
        if (undoManager->groupingLevel() == 0) {
            undoManager->beginUndoGrouping();
            // Remembers that this area opened the group, so that only then do commitEdit and
            // closeEdit end it and turn grouping by event on again.
            m_openedEditGroup = true;
        }
    } else {
        TAVREL_SOFT_ASSERT_MSG(false, u"Undo manager expected"_s, (void)0);
    }
    // These values become the undo side of registerViewRestoration. The selection is taken from
    // the last recorded one and not from the view, because didChangeWithTransformations gets here
    // when the text has already changed.
    m_scrollPointPriorEdit = m_textView->viewPortBounds().origin;
    m_lastScrollPoint = m_scrollPointPriorEdit;
    m_selectedRangePriorEdit = m_lastSelectedRange;
    createShadowLocators();
    // Comes after beginUndoGrouping, because opening a group posts a checkpoint notification. An
    // observer registered earlier would answer it by committing the edit that is just being
    // opened.
    registerEditingObservations();
}

// Goes through the host and drops its answer. A save that fails leaves m_edited true, so a caller
// has to look at m_edited afterwards, as textViewDidEndEditing does.
void VKTTextDocumentEditorArea::endEditing()
{
    TAVREL_ASSERT(m_edited, u"No edit is open"_s);
    if (m_edited)
        VKTEditorHost::commitEditing();
}

// Arranges for the open edit to be saved when the undo manager reaches a checkpoint, when an undo
// or redo is about to start, or when the window is deactivated. One shared flag per edit keeps
// these triggers from starting a commit inside another.
void VKTTextDocumentEditorArea::registerEditingObservations()
{
    removeEditingObservations();
    // The closures hold the flag by shared pointer, so it outlives the reset of m_commitFlag in
    // removeEditingObservations, which a successful commit calls while an observer may still be
    // running and about to write to it.
    m_commitFlag = std::make_shared<bool>(false);
    const QPointer<VKTTextDocumentEditorArea> self(this);
    const std::shared_ptr<bool> flag = m_commitFlag;
    if (Platform::UndoManager *undoManager = editingUndoManager()) {
        Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
        for (const QString &name : { Platform::NSUndoManagerCheckpointNotification,
                                     Platform::NSUndoManagerWillUndoChangeNotification,
                                     Platform::NSUndoManagerWillRedoChangeNotification }) {
            m_editingObservers.append(center.addObserver(
                name, undoManager,
                [self, flag](const Platform::Notification &) {
                    // The flag is already set when the save itself causes the checkpoint; without
                    // this test the commit would call itself again.
                    if (!self || *flag || !self->m_edited)
                        return;
                    *flag = true;
                    self->VKTEditorHost::commitEditing();
                    *flag = false;
                },
                u"VKTTextDocumentEditorArea.editing"_s));
        }
    }
    QWidget *window = m_textView ? m_textView->window() : nullptr;
    if (window) {
        m_windowDeactivationFilter = new VKTWindowDeactivationFilter(window, [self, flag] {
            if (!self || *flag || !self->m_edited)
                return;
            *flag = true;
            WZBlocks::performBlockOnMainThread([self] {
                // The conditions are tested again because the edit may have been closed, or the
                // area destroyed, before this block runs.
                if (!self || !self->m_edited)
                    return;
                WZEditorAdditions::commitEditingWithCompletion(
                    static_cast<VKTEditorHost &>(*self), [self](bool didCommit) {
                        // When the edit could not be committed, the window comes back to the front
                        // with the focus in the editor, so that the unsaved text stays before the
                        // user. After a commit the window is left alone.
                        if (didCommit || !self || !self->m_textView)
                            return;
                        if (QWidget *window = self->m_textView->window()) {
                            window->raise();
                            window->activateWindow();
                        }
                        self->ensureFirstResponder();
                    });
            });
            *flag = false;
        });
    }
}

// May be called with nothing registered: the list of tokens is then empty, the filter null and the
// flag already reset. registerEditingObservations relies on this to start from a clean state.
void VKTTextDocumentEditorArea::removeEditingObservations()
{
    Platform::NotificationCenter &center = Platform::NotificationCenter::defaultCenter();
    // The member is emptied before the loop starts, so the same token is not removed twice.
    for (quint64 token : std::exchange(m_editingObservers, {}))
        center.removeObserver(token);
    // The filter is a child of the window and may have gone with it. The guarded pointer is null
    // in that case, and deleting null does nothing.
    delete m_windowDeactivationFilter.data();
    m_commitFlag.reset();
}

// Carries the positions of quotations and synchro list entries along with one change of the text.
// Only the shadow locators are written here; the entities keep their stored locators while the
// edit is open.
void VKTTextDocumentEditorArea::updateShadowLocatorsWithTransformation(
    const VKTTextTransformation &transformation)
{
    const std::shared_ptr<VKTHTMLLookupTable> table = lookupTable();
    bool changed = false;
    // The answer has three forms: nullopt leaves the locator as it is, a null pointer records that
    // its range no longer exists, and a new locator gives the moved range. If the transformation
    // turns {10, 5} into {13, 5}, a locator for {13, 5} is made.
    const auto moved = [&](const VKTLocatorPtr &locator) -> std::optional<VKTLocatorPtr> {
        const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
        // Locators of another kind, and missing ones, have no natural range to move.
        if (!text)
            return std::nullopt;
        const VKTNaturalRange range = transformation.apply(text->naturalRange());
        if (VKTNaturalRangeEqualsNone(range))
            return VKTLocatorPtr();
        if (range == text->naturalRange())
            return std::nullopt;
        // The natural range is kept even when there is no lookup table; the HTML range is then
        // none.
        return std::make_shared<VKTTextLocator>(
            table ? table->HTMLRangeForNaturalRange(range) : VKTHTMLRangeMakeNone(), range);
    };
    for (VKTQuotation *quotation : currentQuotations()) {
        if (const auto locator = moved(locatorForQuotation(quotation))) {
            setShadowLocatorForQuotation(*locator, quotation);
            changed = true;
        }
    }
    for (VKTSynchroList *list : document()->synchroLists()) {
        for (VKTSynchroListEntry *entry : list->entries()) {
            if (const auto locator = moved(locatorForSynchroListEntry(entry))) {
                setShadowLocatorForSynchroListEntry(*locator, entry);
                changed = true;
            }
        }
    }
    // The two updates are scheduled once after both loops, however many locators moved, and not at
    // all when none did.
    if (changed) {
        m_updateViewInvocation->schedule();
        m_reloadLocationsInvocation->schedule();
    }
}

// --- Saving ---

VKTActionResultPtr VKTTextDocumentEditorArea::updateModelFromView()
{
    // Null means that no save was tried, which commitEdit keeps apart from a failed one.
    if (m_updatingView || !m_textView)
        return nullptr;
    // The save gives the document another medium. While this flag is set, reloadIfMediumChanged
    // does not take that for a change from outside and does not reload the text being edited.
    m_updatingModel = true;
    const auto done = qScopeGuard([this] { m_updatingModel = false; });
    const QString html = m_textView->HTMLString();
    const std::shared_ptr<VKTHTMLLookupTable> table = m_textView->lookupTable();
    const VKTTextTransformationLogPtr log = m_textView->transformationLog();
    // Answers a failure and not null, so that commitEdit has an error to show instead of waiting
    // silently for another occasion.
    if (!table || !log)
        return VKTActionResult::failureWithError(Platform::Error::make(
            VKTErrorDomain, 136,
            u"Could not initialize lookup table for document \"%1\"."_s.arg(document()->name())));

    QList<VKTContent *> subContents;
    VKTMedium *medium = document()->medium();
    VKTContentHandle *handle = medium ? medium->contentHandle() : nullptr;
    // Images are matched by file name alone, without the folder: "photo.png" finds the content
    // whose path ends in "/photo.png", and the first match wins. A text without images passes with
    // an empty list, even when there is no handle.
    for (const QString &name : table->imageNames()) {
        VKTContent *found = nullptr;
        if (handle) {
            for (VKTContent *content : handle->subContents()) {
                if (QFileInfo(content->currentURL().path()).fileName() == name) {
                    found = content;
                    break;
                }
            }
        }
        // An image of the text that the stored document does not hold cannot be saved.
        if (!found)
            return VKTActionResult::failureWithError(missingSubContentError(name));
        subContents.append(found);
    }

    VKTPerformOptions options;
    options.withProgressWindow = false;
    options.showHUD = false;
    // The error is not presented by the action, because commitEdit wraps it in one that offers to
    // discard the edit.
    options.presentError = false;
    options.sender = this;
    const VKTActionResultPtr result = VKTActions::performAction(
        this,
        std::make_shared<VKTUpdateTextDocumentAction>(document(), html, subContents, table, log),
        options);
    if (result && result->hasCompleted()) {
        // Cleared only after a completed save. A failed one keeps the log, since the next attempt
        // again needs the transformations made since the last stored text.
        log->clear();
        // The new medium holds the text the view already shows. Recording it makes the next
        // reloadIfMediumChanged find no difference.
        m_loadedMedium = document()->medium();
    }
    return result;
}

// Saves the text and closes the edit; true means that no edit is open any more. On false the edit,
// its undo group, its observers and its shadow locators are all still there, so a later commit can
// try again.
bool VKTTextDocumentEditorArea::commitEdit(Platform::Error *error)
{
    if (!m_edited)
        return true;
    // The save runs the event loop while its work runs on another thread: keys typed meanwhile
    // wait until the edit is closed, and begin the next one. Taken at once, they would change
    // the text and the log the save is reading, and the log would then be cleared with them.
    const VKTTextView::InputHold hold(m_textView);
    // The save's own undo groups post checkpoints: they do not commit again.
    const std::shared_ptr<bool> flag = m_commitFlag;
    // An observer that started this commit has already set the flag. The former value is put back
    // instead of false, so the flag stays set until that observer clears it.
    const bool wasCommitting = flag && *flag;
    if (flag)
        *flag = true;
    VKTActionResultPtr result = updateModelFromView();
    if (flag)
        *flag = wasCommitting;
    if (!result) {
        // Not now (the view is being prepared): the edit stays open for the next occasion.
        return false;
    }
    if (result->isFailure()) {
        // A caller that passes no error still learns from the answer that the edit is open; it
        // only gets no explanation.
        if (!error)
            return false;
        const Platform::Error underlying = result->error();
        const QString suggestion
            = VKTLocalization::vkt_stringByAppendingLocalizedDescriptionForError(
                VKTLocalization::VKTLocalizedString(
                    "VKTTextDocumentEditorArea.startEditing.saveError.recoverySuggestion",
                    u"Please change the document or discard it."_s),
                underlying, true);
        const QPointer<VKTTextDocumentEditorArea> self(this);
        *error = WZRecovery::errorWithDomain(
            VKTErrorDomain, SaveErrorCode, underlying,
            VKTLocalization::VKTLocalizedString("VKTTextDocumentEditorArea.saveError.description",
                                                u"Cannot save document."_s),
            suggestion, { tr("OK"), tr("Discard") },
            [self](const Platform::Error &, quint64 option) {
                // "OK" answers false and keeps the edit open for correction. Only "Discard" rolls
                // the text back and answers true.
                if (option != DiscardOption || !self)
                    return false;
                self->discardEdit();
                return true;
            });
        return false;
    }
    if (!result->hasCompleted()) {
        // A cancelled save stores nothing: the edit stays open.
        return false;
    }
    // The observers go before the group is ended, because ending it posts another checkpoint that
    // belongs to this commit.
    removeEditingObservations();
    m_edited = false;
    Platform::UndoManager *undoManager = editingUndoManager();
    // Registered while the edit's group is still open, so that scroll position and selection
    // belong to the same undo step as the stored text. After endUndoGrouping they would form a
    // step of their own.
    if (undoManager)
        registerViewRestoration(*undoManager);
    removeShadowLocators();
    if (undoManager && m_openedEditGroup) {
        projectController()->setMuteHud(true);
        // The level is tested first because ending a group that is not open is an error for an
        // undo manager.
        if (undoManager->groupingLevel() > 0)
            undoManager->endUndoGrouping();
        undoManager->setGroupsByEvent(true);
        projectController()->setMuteHud(false);
    }
    m_openedEditGroup = false;
    // The host hears of the end last, when the group is closed and the shadow locators are gone.
    objectDidEndEditing(m_editor);
    return true;
}

void VKTTextDocumentEditorArea::discardEdit()
{
    // Either condition is enough: an open group has to be closed even if the edit itself is no
    // longer marked as open.
    if (!m_edited && !m_openedEditGroup)
        return;
    rollBackEdit();
}

void VKTTextDocumentEditorArea::rollBackEdit()
{
    // The edit is closed before the reload, so that m_edited is already false and the log empty
    // when the stored text comes back into the view.
    closeEdit(true);
    removeShadowLocators();
    reloadText();
    objectDidEndEditing(m_editor);
}

void VKTTextDocumentEditorArea::documentWillClose()
{
    // An edit of a deleted document cannot be stored any more. Its group is closed, so that it
    // does not stay open after the editor (the deletion is the step it holds, whose undo
    // brings back the stored text); nothing of the edit is undone here, during the deletion.
    if (!m_edited && !m_openedEditGroup)
        return;
    // False ends the group without undoing it. Unlike rollBackEdit, this path does not reload the
    // text either, as the document is going away.
    closeEdit(false);
    objectDidEndEditing(m_editor);
}

// The closing shared by discarding and by the deletion of the document; nothing is saved. With
// undoIt, what the group recorded is undone as well, without leaving a redo for it.
void VKTTextDocumentEditorArea::closeEdit(bool undoIt)
{
    removeEditingObservations();
    m_edited = false;
    // The recorded transformations describe changes that will not be stored; left in the log, they
    // would be taken into the next save.
    if (m_textView && m_textView->transformationLog())
        m_textView->transformationLog()->clear();
    Platform::UndoManager *undoManager = editingUndoManager();
    if (undoManager && m_openedEditGroup) {
        projectController()->setMuteHud(true);
        if (undoManager->groupingLevel() > 0)
            undoManager->endUndoGrouping();
        // The group has to be ended first, since the undo works on a finished group.
        if (undoIt)
            VKTAdditions::undoNestedGroupingWithoutRegisteringRedo(*undoManager);
        undoManager->setGroupsByEvent(true);
        projectController()->setMuteHud(false);
    }
    m_openedEditGroup = false;
}

// --- Undo and redo of an edit ---

void VKTTextDocumentEditorArea::registerViewRestoration(Platform::UndoManager &undoManager)
{
    // The blocks stay on the undo stack and can outlive the area, so they hold it weakly.
    const QPointer<VKTTextDocumentEditorArea> self(this);
    const Platform::Point scrollBefore = m_scrollPointPriorEdit;
    const Platform::Point scrollAfter = m_lastScrollPoint;
    WZBlocks::registerUndoWithBlock(
        undoManager, [self, scrollBefore, scrollAfter](Platform::UndoManager &manager) {
            if (!self)
                return;
            // One block serves both directions. With 0 before the edit and 400 after it, undo
            // scrolls to 0 and redo to 400.
            const Platform::Point point = manager.isUndoing() ? scrollBefore : scrollAfter;
            WZBlocks::performBlockOnMainThread([self, point] {
                if (!self)
                    return;
                // The scrolling waits for the reloaded text, as the point belongs to that text and
                // not to the one still shown.
                self->performAfterLoading([self, point] {
                    if (self && self->m_textView)
                        self->m_textView->scrollToPoint(point);
                });
            });
        });
    const VKTNaturalRange rangeBefore = m_selectedRangePriorEdit;
    const VKTNaturalRange rangeAfter = m_lastSelectedRange;
    WZBlocks::registerUndoWithBlock(
        undoManager, [self, rangeBefore, rangeAfter](Platform::UndoManager &manager) {
            if (!self)
                return;
            const VKTNaturalRange range = manager.isUndoing() ? rangeBefore : rangeAfter;
            // The text is reloaded once the undo has changed the document; until then the
            // selection waits.
            self->m_loadingText = true;
            WZBlocks::performBlockOnMainThread([self, range] {
                if (self)
                    self->restoreSelectionAfterLoading(range);
            });
        });
}

void VKTTextDocumentEditorArea::restoreSelectionAfterLoading(VKTNaturalRange range)
{
    // The changes of the undo reach the editor first, so that a new text is on its way.
    if (Platform::ManagedObjectContext *context = document()->managedObjectContext())
        context->processPendingChanges();
    // Called directly, so that a medium changed by the undo has scheduled its reload before the
    // test below asks whether one is pending.
    reloadIfMediumChanged();
    performAfterLoading([self = QPointer<VKTTextDocumentEditorArea>(this), range] {
        if (self && self->m_textView)
            self->m_textView->setSelectedRange(range);
    });
    // An undo that changed nothing brings no reload: what waits for one runs now.
    if (m_loadingText && !m_webLoadInProgress && !m_reloadTextInvocation->isPending()) {
        // The undo block set this flag in expectation of a reload. With no load running and none
        // pending, nothing else on this path would clear it.
        m_loadingText = false;
        performDeferredBlocksAfterLoading();
    }
}

void VKTTextDocumentEditorArea::reloadIfMediumChanged()
{
    const VKTMedium *medium = document()->medium();
    // Compares the objects and not their content: a medium that is changed in place does not cause
    // a reload.
    if (medium == m_loadedMedium)
        return;
    // Returns before m_loadedMedium is updated, so a difference that is still there after the save
    // is noticed by the next call.
    if (m_updatingModel)
        return;
    m_loadedMedium = medium;
    // If no text has been loaded and no load is running, there is nothing to replace, and
    // recording the medium is enough.
    if (m_loadedText || m_webLoadInProgress)
        m_reloadTextInvocation->schedule();
}

// --- Undo and redo ---

void VKTTextDocumentEditorArea::undoOrRedo(const QString &selector, QObject *sender)
{
    // A pending edit is saved as its own step first; one that cannot be saved stays open.
    if (VKTEditorHost::isEditing() && !VKTEditorHost::commitEditing())
        return;
    // No edit is open here, so the undo meets a finished step. Typing followed directly by undo is
    // first saved and then taken back as that step.
    forwardAction(selector, sender);
}

// --- The text view's delegate ---

bool VKTTextDocumentEditorArea::textViewShouldBecomeFirstResponder(VKTTextView *)
{
    m_shouldRemoveFindLocatorsOnNextUpdate = true;
    updateFindLocators();
    return true;
}

void VKTTextDocumentEditorArea::didChangeWithTransformations(
    VKTTextView *textView, const QList<std::shared_ptr<VKTTextTransformation>> &transformations)
{
    // Opened before the loop, because the shadow locators must exist before the first
    // transformation moves them. After a failed save the edit is still open and simply goes on.
    if (!m_edited)
        startEditing();
    for (const auto &transformation : transformations) {
        if (transformation)
            updateShadowLocatorsWithTransformation(*transformation);
    }
    // Recorded after each change; the last value before the commit becomes the position that redo
    // returns to.
    if (textView)
        m_lastScrollPoint = textView->viewPortBounds().origin;
}

void VKTTextDocumentEditorArea::didChangeWithTransformation(
    VKTTextView *textView, const std::shared_ptr<VKTTextTransformation> &transformation)
{
    didChangeWithTransformations(textView, { transformation });
}

void VKTTextDocumentEditorArea::textViewDidApplyTypingAttributes(VKTTextView *)
{
    // Setting typing attributes brings no transformation, so the edit has to be opened here for
    // the change to be saved.
    if (!m_edited)
        startEditing();
}

void VKTTextDocumentEditorArea::textViewDidEndEditing(VKTTextView *)
{
    if (m_edited)
        endEditing();
    // A kept edit still moves its positions at the next change.
    if (!m_edited)
        removeShadowLocators();
}

bool VKTTextDocumentEditorArea::textViewShouldResignFirstResponder(VKTTextView *)
{
    // A save that fails or is cancelled keeps the focus in the text view, together with the edit
    // that is still open.
    return !m_edited || VKTEditorHost::commitEditing();
}

void VKTTextDocumentEditorArea::textViewDidDeleteBackwardWithoutTextSelection(VKTTextView *textView)
{
    deleteSelection(textView);
}

void VKTTextDocumentEditorArea::textViewDidDeleteForwardWithoutTextSelection(VKTTextView *textView)
{
    deleteSelection(textView);
}
