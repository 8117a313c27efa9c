#pragma once

#include "Externals/WZFoundation/Windows/NSObject+WZEditorAdditions.h"
#include "Library/VKTProjectLibraryController.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace Platform {
class Error;
class Responder;
} // namespace Platform

/*!
    \brief The editor commit protocol of a host: a list of editors with uncommitted input, the
    registration of the host itself with the host above it, and the commit and discard of every
    editor, newest first. VKTViewController and VKTWindowController are hosts; the library
    controller is the top of every chain.

    Editors are VKTProjectLibraryEditor objects held weakly, in the order in which they began
    editing: an editor that goes away without ending its editing leaves a cleared slot, dropped
    whenever the list is compacted (at the start of every commit, discard, isEditing() and every
    step of an asynchronous commit). A host is "editing" while its list holds a live editor.

    Registration. When the first editor begins, the host registers itself (its editor() object)
    with the first responder along its chain from nextResponder() on that is a
    VKTEditorRegistrar; without one, along the application's chain; without one, with the shared
    library controller. A responder found that has this host on its own chain is not used. When
    the last editor ends, or a compaction finds only cleared slots, the host withdraws.
    doNotRegisterAsEditor() keeps the host's editors to itself.

        auto editor = std::make_shared<VKTEditor>(view, commit, discard);
        host->objectDidBeginEditing(editor);   // host and everything above are editing
        host->commitEditing();                 // asks the editor; its commit block ends it

    Re-entry (a commit or discard while one is under way, also an asynchronous one that has not
    answered yet) is no error: commits answer true and discards return, each after an Info line.

    \note Main thread: commits, discards, objectDidBeginEditing() and objectDidEndEditing() fail
    the hard main-thread assertion elsewhere.
*/
class VKTEditorHost : public VKTEditorRegistrar, public WZEditor
{
public:
    using EditorPtr = std::shared_ptr<VKTProjectLibraryEditor>;
    // The completion of an asynchronous commit, handed from editor to editor.
    using Completion = std::shared_ptr<std::function<void(bool didCommit)>>;

    VKTEditorHost();
    ~VKTEditorHost() override;
    VKTEditorHost(const VKTEditorHost &) = delete;
    VKTEditorHost &operator=(const VKTEditorHost &) = delete;

    // --- VKTEditorRegistrar ---
    // Adds \a editor unless it is listed; the first slot announces "editing" and registers.
    void objectDidBeginEditing(const EditorPtr &editor) override;
    // Removes \a editor; the last live one announces "editing" and withdraws.
    void objectDidEndEditing(const EditorPtr &editor) override;

    // Compacts the list; true while it holds an editor.
    bool isEditing();
    // The live editors, oldest first (no compaction).
    QList<EditorPtr> editors() const;

    bool doNotRegisterAsEditor() const { return m_doNotRegisterAsEditor; }
    // A change while editing withdraws (true) or registers (false) at once.
    void setDoNotRegisterAsEditor(bool doNotRegister);
    bool isCommittingOrDiscardingEditors() const { return m_committingOrDiscardingEditors; }

    void registerAsEditor();
    void deregisterAsEditor();
    // The host this one registered with, or null.
    VKTEditorRegistrar *editingRegistration() const;

    // The editor object that stands for this host in the list of the host above.
    const EditorPtr &editor() const { return m_editor; }

    // Discards every editor, newest first.
    void discardEditing();
    // Commits every editor, newest first, stopping at the first that fails (which presents its
    // error itself); true when none failed.
    bool commitEditing();
    // The same, handing \a error to each editor: the one that fails fills it (when given).
    bool commitEditingAndReturnError(Platform::Error *error);
    // --- WZEditor ---
    // Commits the editors one by one, newest first, each answering before the next is asked,
    // then calls \a didCommit with (this host, or null when it has gone; didCommit; \a
    // contextInfo). No editors: at once, synchronously.
    void commitEditingWithDelegate(const WZEditor::DidCommit &didCommit,
                                   void *contextInfo) override;
    // The answer of \a editor during an asynchronous commit: asks the next newest editor, or
    // delivers to \a completion.
    void vkt_editor(VKTProjectLibraryEditor *editor, bool didCommit, const Completion &completion);

protected:
    // The responder this host is (for the registration walk); null: the walk starts nowhere.
    virtual Platform::Responder *editorHostResponder() = 0;
    // Around each change of "editing" (key-value announcements of the deriving class).
    virtual void editingWillChange() { }
    virtual void editingDidChange() { }
    // The live-editor count without compaction, for the "editing" getter.
    bool hasLiveEditors() const;

private:
    class HostEditor;

    // Drops cleared slots; a list that held only cleared slots also withdraws the registration.
    void compactEditors();
    // Null \a error: each editor presents its own error.
    bool commitEditors(Platform::Error *error);
    void askEditor(const EditorPtr &editor, const Completion &completion);
    void finishAsynchronousCommit(const Completion &completion, bool didCommit);

    std::vector<std::weak_ptr<VKTProjectLibraryEditor>> m_editors;
    EditorPtr m_editor;
    // Read by the completions of asynchronous commits: null once the host has gone.
    std::shared_ptr<VKTEditorHost *> m_self;
    // The registration: a responder (through its QObject) or the library controller.
    QPointer<QObject> m_registrationObject;
    VKTEditorRegistrar *m_registrationResponder = nullptr;
    std::weak_ptr<VKTEditorRegistrar> m_registrationShared;
    bool m_doNotRegisterAsEditor = false;
    bool m_committingOrDiscardingEditors = false;
};
