/*
 * Links plain completions to the commit protocol: one function packs a completion into a callback
 * and context pointer, the other delivers an editor's answer.
 */
#include "Externals/WZFoundation/Windows/NSObject+WZEditorAdditions.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/RunLoop.h"

#include <memory>

WZEditor::~WZEditor() = default;

namespace WZEditorAdditions {

void commitEditingWithCompletion(WZEditor &editor, std::function<void(bool didCommit)> completion)
{
    const bool block = bool(completion);
    TAVREL_PARAMETER_ASSERT(block);
    // The context holds the completion until the one callback releases it.
    auto *context = new std::function<void(bool)>(std::move(completion));
    editor.commitEditingWithDelegate(
        [](WZEditor *, bool didCommit, void *contextInfo) {
            // Takes ownership before the call, so the completion is freed even if it throws. The
            // context is valid for one answer only.
            std::unique_ptr<std::function<void(bool)>> held(
                static_cast<std::function<void(bool)> *>(contextInfo));
            (*held)(didCommit);
        },
        context);
}

} // namespace WZEditorAdditions

void WZSendCommitEditingSelector(const WZEditor::DidCommit &delegate, void *contextInfo,
                                 WZEditor *editor, bool didCommit, bool deferred)
{
    if (!delegate)
        return;
    if (!deferred) {
        delegate(editor, didCommit, contextInfo);
        return;
    }
    // The lambda copies the delegate but holds editor and contextInfo as bare pointers, so both
    // must outlive the wait for the run loop.
    Platform::RunLoop::main().perform(
        [delegate, contextInfo, editor, didCommit] { delegate(editor, didCommit, contextInfo); },
        Platform::Clock::Duration::zero(), Platform::CommonRunLoopModes);
}
