#pragma once

#include "Positions/VKTLocator.h"
#include "Positions/VKTLocatorDataTransformer.h"

#include <QList>

#include <memory>

class VKTDocument;
class VKTSynchroList;
class VKTSynchroListController;
class VKTSynchroListEntry;

/*!
    \brief What an editor of one of a transcript's two documents answers to the transcript's
    controller (VKTSynchroListController): the text document editor and the audio and video
    editor.

    Attaching and detaching are mutual: attachToSynchroListController() with a controller that is
    not the current one detaches from the current one, keeps the new one (strongly) and calls its
    attachDocumentEditor(), which finds the editor registered; detachFromSynchroListController()
    with the current one lets it go, calls its detachDocumentEditor() and leaves the transcript
    (no current synchro list, not editable). Any other call does nothing.

    \note Main thread.
*/
class VKTSynchroListControllerDelegate
{
public:
    VKTSynchroListControllerDelegate();
    virtual ~VKTSynchroListControllerDelegate();
    VKTSynchroListControllerDelegate(const VKTSynchroListControllerDelegate &) = delete;
    VKTSynchroListControllerDelegate &operator=(const VKTSynchroListControllerDelegate &) = delete;

    virtual VKTDocument *synchroListDocument() const = 0;
    virtual VKTLocatorPtr synchroListLocatorAtStartOfDocument() const = 0;
    virtual VKTLocatorPtr synchroListLocatorAtEndOfDocument() const = 0;
    // The position the editor stands at (the text's caret or selection, the player's time), or
    // none.
    virtual VKTLocatorPtr synchroListCurrentLocator() const = 0;
    // Shows the locator's range as the temporary selection.
    virtual void selectWithLocator(const VKTLocatorPtr &locator) = 0;
    // Scrolls to the point at \a position (0…1) of the way from \a from to \a to.
    virtual void scrollToPosition(double position, const VKTLocatorPtr &from,
                                  const VKTLocatorPtr &to, bool animated)
        = 0;
    virtual void scrollToSynchroListLocator(const VKTLocatorPtr &locator, bool animated) = 0;
    virtual void attachToSynchroListController(VKTSynchroListController *controller) = 0;
    virtual void detachFromSynchroListController(VKTSynchroListController *controller) = 0;
    virtual bool isSynchroListEditable() const = 0;
    virtual void setSynchroListEditable(bool editable) = 0;
    virtual QList<VKTSynchroListEntry *> selectedSynchroListEntries() const = 0;
    virtual void setSelectedSynchroListEntries(const QList<VKTSynchroListEntry *> &entries) = 0;
    virtual VKTSynchroListEntry *highlightedSynchroListEntry() const = 0;
    virtual void setHighlightedSynchroListEntry(VKTSynchroListEntry *entry) = 0;
    // Only editors that play (audio, video) answer true.
    virtual bool canTogglePlayback() const { return false; }
    virtual void togglePlayback() { }
    // Plays the stretch from \a startPosition (0…1) of the way from \a startFrom to \a startTo
    // to \a endPosition of the way from \a endFrom to \a endTo; only editors that play.
    virtual void playFromPosition(double startPosition, const VKTLocatorPtr &startFrom,
                                  const VKTLocatorPtr &startTo, double endPosition,
                                  const VKTLocatorPtr &endFrom, const VKTLocatorPtr &endTo)
    {
        Q_UNUSED(startPosition)
        Q_UNUSED(startFrom)
        Q_UNUSED(startTo)
        Q_UNUSED(endPosition)
        Q_UNUSED(endFrom)
        Q_UNUSED(endTo)
    }

private:
    friend class VKTSynchroListController;
    // Expires with the editor: the controller's weak reference.
    struct Lifetime
    {
        VKTSynchroListControllerDelegate *editor;
    };
    std::shared_ptr<Lifetime> m_lifetime;
};

/*!
    \brief Joins the editors of a transcript's two documents: synchronised scrolling, and the
    selection, highlight, opening and editing of its timestamps in every attached editor.

    Held strongly by its attached editors (make() answers a shared pointer) and holding them
    weakly, in attach order; an editor that goes away drops out. The controller goes with the last
    editor that holds it and calls no editor back then.

    A scroll report moves the other editor to the same fraction of the span between the
    corresponding timestamps (or its start or end) and selects that span; the other editor's own
    report of that scroll is not passed back. With one attached editor, reports do nothing.

    \note Main thread.
*/
class VKTSynchroListController : public std::enable_shared_from_this<VKTSynchroListController>
{
public:
    static std::shared_ptr<VKTSynchroListController> make(VKTSynchroList *synchroList);
    ~VKTSynchroListController();
    VKTSynchroListController(const VKTSynchroListController &) = delete;
    VKTSynchroListController &operator=(const VKTSynchroListController &) = delete;

    VKTSynchroList *synchroList() const { return m_synchroList; }
    bool isSynchronized() const { return m_synchronized; }
    void setSynchronized(bool synchronized) { m_synchronized = synchronized; }
    bool isChangingScrollPosition() const { return m_changingScrollPosition; }

    // Null and an editor already attached are ignored.
    void attachDocumentEditor(VKTSynchroListControllerDelegate *editor);
    // Nothing for an editor that is not attached.
    void detachDocumentEditor(VKTSynchroListControllerDelegate *editor);
    void detachAllEditors();
    QList<VKTSynchroListControllerDelegate *> attachedDocumentEditors() const;
    VKTSynchroListControllerDelegate *
    otherEditorThan(VKTSynchroListControllerDelegate *editor) const;
    static VKTLocatorPtr locatorForDocument(const VKTDocument *document,
                                            const VKTSynchroListEntry *entry);

    // Scroll reports of an attached editor (a hard assertion "editor must be attached").
    void documentEditorDidScrollBetweenEntries(VKTSynchroListControllerDelegate *editor,
                                               double position, VKTSynchroListEntry *before,
                                               VKTSynchroListEntry *after);
    void documentEditorDidScrollBetweenBeginningOfDocumentAndEntry(
        VKTSynchroListControllerDelegate *editor, double position, VKTSynchroListEntry *entry);
    void documentEditorDidScrollBetweenEntryAndEndOfDocument(
        VKTSynchroListControllerDelegate *editor, double position, VKTSynchroListEntry *entry);

    void selectSynchroListEntries(const QList<VKTSynchroListEntry *> &entries);
    void highlightSynchroListEntry(VKTSynchroListEntry *entry);
    // Every editor selects the entry alone and scrolls to its position in its document.
    void openSynchroListEntry(VKTSynchroListEntry *entry);
    void startEditingOfSynchroList();
    void endEditingOfSynchroList();
    void togglePlayback();

private:
    explicit VKTSynchroListController(VKTSynchroList *synchroList);
    enum class Span { BetweenEntries, FromStart, ToEnd };
    void scrollOtherEditor(VKTSynchroListControllerDelegate *editor, double position, Span span,
                           VKTSynchroListEntry *first, VKTSynchroListEntry *second);

    VKTSynchroList *m_synchroList = nullptr;
    QList<std::weak_ptr<VKTSynchroListControllerDelegate::Lifetime>> m_documentEditors;
    bool m_synchronized = true;
    bool m_changingScrollPosition = false;
};
