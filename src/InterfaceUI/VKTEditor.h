#pragma once

#include "Externals/WZFoundation/Windows/NSObject+WZEditorAdditions.h"
#include "Library/VKTProjectLibraryController.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace Platform {
class Error;
class View;
} // namespace Platform

// The code of VKTErrorDomain for a commit block that raised.
inline constexpr qint64 VKTErrorCodeEditorCommitException = 129;

/*!
    \brief An editor for a view that has no editor object of its own: it wraps the view (weakly)
    with a commit block and a discard block, either of which may be absent.

    The owner (an area, a view controller) keeps the editor, calls objectDidBeginEditing() on
    itself with it when the user starts changing content; the blocks call objectDidEndEditing()
    with it once the content is stored or thrown away.

        auto editor = std::make_shared<VKTEditor>(
            textView,
            [this](VKTEditor &editor, Platform::Error *error) {
                const bool stored = storeText(error);          // an action
                if (stored)
                    objectDidEndEditing(editor.shared_from_this());
                return stored;
            },
            [this](VKTEditor &editor) { objectDidEndEditing(editor.shared_from_this()); });
        objectDidBeginEditing(editor);

    A commit block that raises Platform::Exception fails the commit with error 129 of
    VKTErrorDomain ("Changes couldn't be saved.", the exception's text under
    VKTThrownExceptionErrorKey); other exceptions reach the caller. A failed plain commit
    presents its error through the view's responder chain (the window controller's
    presentError()) and answers whether the recovery chosen succeeded; the error form hands it
    back instead; the asynchronous form presents it as a sheet on the view's window and tells
    the delegate whether the recovery succeeded.

    \note Main thread (hard assertion). A commit or discard while one runs is skipped: commits
    answer true after an Info line, discards return silently.
*/
class VKTEditor : public VKTProjectLibraryEditor,
                  public WZEditor,
                  public std::enable_shared_from_this<VKTEditor>
{
public:
    using CommitBlock = std::function<bool(VKTEditor &editor, Platform::Error *error)>;
    using DiscardBlock = std::function<void(VKTEditor &editor)>;

    VKTEditor(Platform::View *view, CommitBlock commitBlock, DiscardBlock discardBlock);
    ~VKTEditor() override;
    VKTEditor(const VKTEditor &) = delete;
    VKTEditor &operator=(const VKTEditor &) = delete;

    Platform::View *view() const;
    const CommitBlock &commitBlock() const { return m_commitBlock; }
    const DiscardBlock &discardBlock() const { return m_discardBlock; }
    bool isCommittingOrDiscarding() const { return m_committingOrDiscarding; }

    void discardEditing() override;
    // Presents a failure through the view; true when the recovery chosen succeeded.
    bool commitEditing();
    // Hands a failure to \a error (when given) instead of presenting it.
    bool commitEditingAndReturnError(Platform::Error *error);
    // --- WZEditor ---
    void commitEditingWithDelegate(const WZEditor::DidCommit &didCommit,
                                   void *contextInfo) override;

    // --- VKTProjectLibraryEditor: the forms the hosts and the library controller call ---
    // Null \a error: commitEditing(); else commitEditingAndReturnError(error).
    bool commitEditing(Platform::Error *error) override;
    void commitEditingWithDelegate(const VKTProjectLibraryEditor::DidCommit &didCommit) override;

private:
    // Runs the commit block (the guard is the caller's); a raise becomes error 129.
    bool runCommitBlock(Platform::Error *error);

    QPointer<Platform::View> m_view;
    CommitBlock m_commitBlock;
    DiscardBlock m_discardBlock;
    bool m_committingOrDiscarding = false;
};
