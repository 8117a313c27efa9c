#pragma once

#include <functional>

/*!
    \brief An editor that can be asked to commit its pending edit, answering later through a
    callback with (editor, didCommit, context): the commit protocol of the program's editors.

    Implementers call the callback exactly once, now or later (after a sheet, for example).
*/
class WZEditor
{
public:
    using DidCommit = std::function<void(WZEditor *editor, bool didCommit, void *contextInfo)>;

    virtual ~WZEditor();
    virtual void commitEditingWithDelegate(const DidCommit &didCommit, void *contextInfo) = 0;
};

namespace WZEditorAdditions {

// Asks \a editor to commit and calls \a completion with didCommit when it answers; the
// completion is kept alive until then. Hard parameter assertion "block". Main thread.
void commitEditingWithCompletion(WZEditor &editor, std::function<void(bool didCommit)> completion);

} // namespace WZEditorAdditions

// Answers the commit protocol for an editor: calls \a delegate with (editor, didCommit,
// contextInfo), at once or, with \a deferred, after a zero delay in the common run-loop modes.
// An empty delegate is ignored.
void WZSendCommitEditingSelector(const WZEditor::DidCommit &delegate, void *contextInfo,
                                 WZEditor *editor, bool didCommit, bool deferred);
