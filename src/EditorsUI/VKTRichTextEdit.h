#pragma once

#include "Actions/VKTActionResult.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class VKTEditor;
class VKTEditorHost;
class VKTProjectController;
class VKTTextView;

namespace Platform {
class Error;
class UndoManager;
} // namespace Platform

/*!
    \brief One edit of a memo's or a comment's text, from its first change to its save or
    discard, as one undo step.

    begin() (at the first change) announces the edit to the host's commit protocol, turns the
    undo manager's grouping by event off and opens a group when none is open, and observes the
    commit occasions: the undo manager's checkpoint (any other group opening or closing), its
    will-undo and will-redo, and the deactivation of the view's window (the save then runs in a
    later turn; when it fails the window and the focus come back). One shared flag keeps these
    from starting a commit while one runs, the save's own groups included.

    commit() holds the text view's input while the save runs (its work runs the event loop): keys
    typed meanwhile follow in order once the edit is closed and open the next one. It asks the
    owner's save: a result that is not a completed one (the save could not run
    yet, was cancelled, or failed) keeps the edit open, its group, observations and changes, and
    answers false, so that the next occasion commits again and no later action falls into the
    edit's group unnoticed. A failure is handed back as VKTErrorDomain 512 with the options
    "OK" (keep editing) and "Discard". A completed save closes the group (the project's undo
    notice muted) and ends the edit. discard() reloads the stored text through the owner and
    undoes the group without a redo step, so nothing of the edit stays on the undo stack.

    A missing undo manager is a soft assertion ("Undo manager expected"); the edit then runs
    without a group.

    \note Main thread.
*/
class VKTRichTextEdit
{
public:
    struct Owner
    {
        // The host whose commit protocol hears of the edit (the area).
        VKTEditorHost *host = nullptr;
        // The text view the editor object stands for; its window's deactivation commits, and
        // its input waits while the text is saved.
        std::function<VKTTextView *()> textView;
        // The project controller whose undo manager holds the edit's group.
        std::function<VKTProjectController *()> projectController;
        // Stores the text: null when it cannot run now.
        std::function<VKTActionResultPtr()> save;
        // Shows the stored text again.
        std::function<void()> reload;
        // Gives the text the keyboard focus again (after a failed save on deactivation).
        std::function<void()> refocus;
        // The 512 error's description and recovery suggestion (localised key, English text).
        const char *descriptionKey = nullptr;
        QString description;
        const char *suggestionKey = nullptr;
        QString suggestion;
    };

    // The owner of an editor area with textView(), updateModelFromView(),
    // updateViewFromModel() and makeTextWebViewFirstResponder(), held weakly.
    template<class Area>
    static Owner ownerForArea(Area *area, std::function<VKTProjectController *()> projectController)
    {
        const QPointer<Area> self(area);
        Owner owner;
        owner.host = area;
        owner.textView = [self]() -> VKTTextView * { return self ? self->textView() : nullptr; };
        owner.projectController = std::move(projectController);
        owner.save = [self]() -> VKTActionResultPtr {
            return self ? self->updateModelFromView() : nullptr;
        };
        owner.reload = [self] {
            if (self)
                self->updateViewFromModel();
        };
        owner.refocus = [self] {
            if (self)
                self->makeTextWebViewFirstResponder();
        };
        return owner;
    }

    explicit VKTRichTextEdit(Owner owner);
    ~VKTRichTextEdit();
    VKTRichTextEdit(const VKTRichTextEdit &) = delete;
    VKTRichTextEdit &operator=(const VKTRichTextEdit &) = delete;

    bool isEdited() const { return m_edited; }
    // The edit's group is open (also while a failed save keeps the edit).
    bool hasOpenGroup() const { return m_openedGroup; }
    const std::shared_ptr<VKTEditor> &editor() const { return m_editor; }

    // The first change: nothing when an edit is open.
    void begin();
    // The commit block of the editor object.
    bool commit(Platform::Error *error);
    // The discard block of the editor object.
    void discard();
    // Ends the edit without saving it (its text can no longer be stored): its group is closed
    // with nothing undone.
    void abandon();
    // Commits through the host's protocol (presenting a failure); true without an edit.
    bool commitThroughHost();
    // Validates the area's "undo:" or "redo:" through \a validate without saving the edit:
    // asking the undo manager whether it can redo is a checkpoint, and the menu and toolbar ask
    // after every key (each key would become a save and an undo step of its own).
    bool validateUndoOrRedo(const std::function<bool()> &validate) const;
    // Runs \a validate with the commits of the edit whose shared flag is \a flag held back
    // (nothing is held without a flag).
    static bool withCommitsHeld(const std::shared_ptr<bool> &flag,
                                const std::function<bool()> &validate);

private:
    Platform::UndoManager *undoManager() const;
    void observe();
    void stopObserving();
    void closeGroup(bool undoIt);

    Owner m_owner;
    std::shared_ptr<VKTRichTextEdit *> m_self;
    std::shared_ptr<VKTEditor> m_editor;
    bool m_edited = false;
    bool m_openedGroup = false;
    std::shared_ptr<bool> m_commitFlag;
    QList<quint64> m_observers;
    QPointer<QObject> m_windowFilter;
};
