/*
 * Passes selection, highlight, opening, edit mode, playback and scrolling on to the editors
 * attached to one synchro list. Editors are registered as weak references, and the broadcasts walk
 * a list of live pointers that attachedDocumentEditors() builds for that call, so an editor may
 * attach or detach meanwhile without disturbing the loop. The three scroll reports meet in
 * scrollOtherEditor(), which turns timestamps into positions of the other document. Attaching and
 * detaching call back into the editor, which may call here again, so the register changes before
 * the callback.
 */
#include "EditorsUI/VKTSynchroListController.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;

// The editor owns this block and the controller takes a weak reference to it, so once the editor's
// members are destroyed lock() answers null and the bare pointer inside is not reached.
VKTSynchroListControllerDelegate::VKTSynchroListControllerDelegate()
    : m_lifetime(std::make_shared<Lifetime>(Lifetime { this }))
{ }

VKTSynchroListControllerDelegate::~VKTSynchroListControllerDelegate() = default;

std::shared_ptr<VKTSynchroListController>
VKTSynchroListController::make(VKTSynchroList *synchroList)
{
    // The constructor is private, which std::make_shared could not call; hence the plain new.
    return std::shared_ptr<VKTSynchroListController>(new VKTSynchroListController(synchroList));
}

VKTSynchroListController::VKTSynchroListController(VKTSynchroList *synchroList)
    : m_synchroList(synchroList)
{ }

// Every attached editor holds the controller, so when it goes the last holder is an editor in the
// middle of its own destruction: it is not called back.
VKTSynchroListController::~VKTSynchroListController() = default;

QList<VKTSynchroListControllerDelegate *> VKTSynchroListController::attachedDocumentEditors() const
{
    QList<VKTSynchroListControllerDelegate *> editors;
    for (const auto &reference : m_documentEditors) {
        // References that have expired are skipped here but stay in m_documentEditors.
        if (const auto lifetime = reference.lock())
            editors.append(lifetime->editor);
    }
    return editors;
}

void VKTSynchroListController::attachDocumentEditor(VKTSynchroListControllerDelegate *editor)
{
    if (!editor || attachedDocumentEditors().contains(editor))
        return;
    // Registered before the callback: the editor answers by calling this method again, and the
    // check above then ends the recursion.
    m_documentEditors.append(editor->m_lifetime);
    editor->attachToSynchroListController(this);
}

void VKTSynchroListController::detachDocumentEditor(VKTSynchroListControllerDelegate *editor)
{
    for (qsizetype i = 0; i < m_documentEditors.size(); ++i) {
        const auto lifetime = m_documentEditors.at(i).lock();
        if (lifetime && lifetime->editor == editor) {
            // Removed before the callback, so that the editor's own call of detachDocumentEditor()
            // finds nothing. The loop must end here, since the index no longer fits the list.
            m_documentEditors.removeAt(i);
            editor->detachFromSynchroListController(this);
            return;
        }
    }
}

void VKTSynchroListController::detachAllEditors()
{
    // The caller must hold a shared pointer to the controller: editors release theirs as they
    // detach, and this object is still passed to the next one.
    const QList<VKTSynchroListControllerDelegate *> editors = attachedDocumentEditors();
    m_documentEditors.clear();
    for (VKTSynchroListControllerDelegate *editor : editors)
        editor->detachFromSynchroListController(this);
}

VKTSynchroListControllerDelegate *
VKTSynchroListController::otherEditorThan(VKTSynchroListControllerDelegate *editor) const
{
    // With editors A, B and C attached in that order, C gets A, and so does B; A gets B.
    for (VKTSynchroListControllerDelegate *other : attachedDocumentEditors()) {
        if (other != editor)
            return other;
    }
    return nullptr;
}

VKTLocatorPtr VKTSynchroListController::locatorForDocument(const VKTDocument *document,
                                                           const VKTSynchroListEntry *entry)
{
    return entry ? entry->locatorForDocument(document) : nullptr;
}

void VKTSynchroListController::documentEditorDidScrollBetweenEntries(
    VKTSynchroListControllerDelegate *editor, double position, VKTSynchroListEntry *before,
    VKTSynchroListEntry *after)
{
    scrollOtherEditor(editor, position, Span::BetweenEntries, before, after);
}

void VKTSynchroListController::documentEditorDidScrollBetweenBeginningOfDocumentAndEntry(
    VKTSynchroListControllerDelegate *editor, double position, VKTSynchroListEntry *entry)
{
    scrollOtherEditor(editor, position, Span::FromStart, entry, nullptr);
}

void VKTSynchroListController::documentEditorDidScrollBetweenEntryAndEndOfDocument(
    VKTSynchroListControllerDelegate *editor, double position, VKTSynchroListEntry *entry)
{
    scrollOtherEditor(editor, position, Span::ToEnd, entry, nullptr);
}

void VKTSynchroListController::scrollOtherEditor(VKTSynchroListControllerDelegate *editor,
                                                 double position, Span span,
                                                 VKTSynchroListEntry *first,
                                                 VKTSynchroListEntry *second)
{
    TAVREL_ASSERT(attachedDocumentEditors().contains(editor), u"editor must be attached"_s);
    // While a report is being carried out, the target's own report of that movement arrives here
    // and is dropped; otherwise the two editors would push each other back and forth.
    if (!m_synchronized || m_changingScrollPosition)
        return;
    VKTSynchroListControllerDelegate *target = otherEditorThan(editor);
    if (!target)
        return;
    // No return may be added between here and the reset at the end, or later reports would be
    // ignored for good.
    m_changingScrollPosition = true;
    const VKTDocument *document = target->synchroListDocument();
    VKTLocatorPtr from;
    VKTLocatorPtr to;
    switch (span) {
    case Span::BetweenEntries:
        from = locatorForDocument(document, first);
        to = locatorForDocument(document, second);
        break;
    case Span::FromStart:
        from = target->synchroListLocatorAtStartOfDocument();
        to = locatorForDocument(document, first);
        break;
    case Span::ToEnd:
        from = locatorForDocument(document, first);
        to = target->synchroListLocatorAtEndOfDocument();
        break;
    }
    // A timestamp without a position in the other document gives nothing to scroll to.
    if (from && to) {
        // Locators that cannot be merged cost just the selection; the scroll below still takes
        // place.
        if (VKTLocatorPtr merged = from->mergeWithLocator(to.get()))
            target->selectWithLocator(merged);
        // The fraction is carried over unchanged: at 0.25 between positions 10 s and 20 s of the
        // other document, the target goes to 12.5 s.
        target->scrollToPosition(position, from, to, false);
    }
    m_changingScrollPosition = false;
}

void VKTSynchroListController::selectSynchroListEntries(const QList<VKTSynchroListEntry *> &entries)
{
    for (VKTSynchroListControllerDelegate *editor : attachedDocumentEditors()) {
        // QList compares in order, so the same entries in another sequence are set again.
        if (editor->selectedSynchroListEntries() != entries)
            editor->setSelectedSynchroListEntries(entries);
    }
}

void VKTSynchroListController::highlightSynchroListEntry(VKTSynchroListEntry *entry)
{
    for (VKTSynchroListControllerDelegate *editor : attachedDocumentEditors()) {
        if (editor->highlightedSynchroListEntry() != entry)
            editor->setHighlightedSynchroListEntry(entry);
    }
}

void VKTSynchroListController::openSynchroListEntry(VKTSynchroListEntry *entry)
{
    if (!entry)
        return;
    const QList<VKTSynchroListEntry *> selection { entry };
    for (VKTSynchroListControllerDelegate *editor : attachedDocumentEditors()) {
        if (editor->selectedSynchroListEntries() != selection)
            editor->setSelectedSynchroListEntries(selection);
        const VKTSynchroList *list = entry->synchroList();
        const bool first = list && !list->documents().isEmpty()
            && list->documents().first() == editor->synchroListDocument();
        // The list's first document goes with locator1; an editor of another document, or an entry
        // without a list, gets locator2.
        const VKTLocatorPtr locator = first ? entry->locator1Object() : entry->locator2Object();
        if (locator)
            editor->scrollToSynchroListLocator(locator, false);
    }
}

void VKTSynchroListController::startEditingOfSynchroList()
{
    for (VKTSynchroListControllerDelegate *editor : attachedDocumentEditors()) {
        if (!editor->isSynchroListEditable())
            editor->setSynchroListEditable(true);
    }
}

void VKTSynchroListController::endEditingOfSynchroList()
{
    for (VKTSynchroListControllerDelegate *editor : attachedDocumentEditors()) {
        if (editor->isSynchroListEditable())
            editor->setSynchroListEditable(false);
    }
}

void VKTSynchroListController::togglePlayback()
{
    for (VKTSynchroListControllerDelegate *editor : attachedDocumentEditors()) {
        // Each editor flips its own state: one that plays pauses while one that is paused starts.
        if (editor->canTogglePlayback())
            editor->togglePlayback();
    }
}
