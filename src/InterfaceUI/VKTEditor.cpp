/*
 * Runs an owner's commit and discard blocks, one at a time. The commit forms share
 * runCommitBlock(), which turns a Platform::Exception into an error, and differ in where a failure
 * goes: to the user, to the caller or to a delegate. The blocks receive the editor and may call
 * back into it, so m_committingOrDiscarding is set around them and a nested request returns
 * without running a block again.
 */
#include "InterfaceUI/VKTEditor.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "InterfaceUI/InterfaceUILogging.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

const char *const editorSkipCommitMessage
    = "Skip commit editing, because already committing or discarding";

// Keeps the exception's text in the error's user info, apart from the localized description meant
// for the user.
Platform::Error editorExceptionError(const Platform::Exception &exception)
{
    return Platform::Error::make(
        VKTErrorDomain, VKTErrorCodeEditorCommitException,
        VKTLocalization::VKTLocalizedString("VKTEditor.commitEditing.exception.description",
                                            u"Changes couldn't be saved."_s),
        { { VKTThrownExceptionErrorKey, QString::fromUtf8(exception.what()) } });
}

} // namespace

VKTEditor::VKTEditor(Platform::View *view, CommitBlock commitBlock, DiscardBlock discardBlock)
    : m_view(view)
    , m_commitBlock(std::move(commitBlock))
    , m_discardBlock(std::move(discardBlock))
{ }

VKTEditor::~VKTEditor() = default;

Platform::View *VKTEditor::view() const
{
    return m_view.data();
}

void VKTEditor::discardEditing()
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (m_committingOrDiscarding)
        return;
    m_committingOrDiscarding = true;
    // Resets the flag on every way out, including an exception leaving the block; a flag left set
    // would turn all later commits and discards into no-ops.
    const auto clearGuard = qScopeGuard([this] { m_committingOrDiscarding = false; });
    if (m_discardBlock) {
        const DiscardBlock block = m_discardBlock; // the block may replace the editor's blocks
        block(*this);
    }
}

// Gives three outcomes: true, false with an error, and false with a null error when the block
// refuses without a reason. The callers tell the last two apart.
bool VKTEditor::runCommitBlock(Platform::Error *error)
{
    // With no block there is nothing to store, which counts as a successful commit.
    if (!m_commitBlock)
        return true;
    const CommitBlock block = m_commitBlock;
    try {
        return block(*this, error);
    } catch (const Platform::Exception &exception) {
        TAVREL_LOG(lcInterfaceUI, Warning).noquote()
            << u"Commit editing raised: %1"_s.arg(QString::fromUtf8(exception.what()));
        Platform::setError(error, editorExceptionError(exception));
        return false;
    }
}

bool VKTEditor::commitEditing()
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (m_committingOrDiscarding) {
        TAVREL_LOG(lcInterfaceUI, Info) << editorSkipCommitMessage;
        return true;
    }
    m_committingOrDiscarding = true;
    const auto clearGuard = qScopeGuard([this] { m_committingOrDiscarding = false; });
    Platform::Error error;
    if (runCommitBlock(&error))
        return true;
    // The block refused without giving a reason, so there is nothing to present.
    if (error.isNull())
        return false;
    // The flag is still set during this call, so a commit requested before it returns is skipped
    // and answers true.
    return VKTWindowController::presentErrorFromResponder(m_view.data(), error);
}

bool VKTEditor::commitEditingAndReturnError(Platform::Error *error)
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (m_committingOrDiscarding) {
        TAVREL_LOG(lcInterfaceUI, Info) << editorSkipCommitMessage;
        return true;
    }
    m_committingOrDiscarding = true;
    const auto clearGuard = qScopeGuard([this] { m_committingOrDiscarding = false; });
    // A local error gives the block a valid pointer even if the caller passed null. The caller's
    // object is written only on a failure that has an error, and otherwise keeps its content.
    Platform::Error failure;
    const bool committed = runCommitBlock(&failure);
    if (!committed && error && !failure.isNull())
        *error = failure;
    return committed;
}

void VKTEditor::commitEditingWithDelegate(const WZEditor::DidCommit &didCommit, void *contextInfo)
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (m_committingOrDiscarding) {
        TAVREL_LOG(lcInterfaceUI, Info) << editorSkipCommitMessage;
        // A skipped commit still answers the delegate, at once and with true, so a caller waiting
        // for the reply is not left hanging.
        WZSendCommitEditingSelector(didCommit, contextInfo, this, true, false);
        return;
    }
    m_committingOrDiscarding = true;
    auto clearGuard = qScopeGuard([this] { m_committingOrDiscarding = false; });
    Platform::Error error;
    const bool committed = runCommitBlock(&error);
    // Success and a refusal without an error both answer right here, as neither has anything to
    // present.
    if (committed || error.isNull()) {
        // Cleared before the delegate hears, so that it may ask again.
        clearGuard.dismiss();
        // Dismissing the guard also cancels its reset, so the flag is cleared by hand.
        m_committingOrDiscarding = false;
        WZSendCommitEditingSelector(didCommit, contextInfo, this, committed, false);
        return;
    }
    // The sheet answers later: the guard is clear as soon as it has been started.
    const std::weak_ptr<VKTEditor> weakSelf = weak_from_this();
    // The view is held weakly and may be gone by now; the error is then presented with neither a
    // view nor a window.
    Platform::View *view = m_view.data();
    VKTWindowController::presentErrorFromResponder(
        view, error, view ? view->platformWindow() : nullptr,
        [weakSelf, didCommit, contextInfo, raw = this](bool didRecover) {
            // The editor may be destroyed before the sheet is answered. The delegate then gets a
            // null editor, not a dangling pointer; if the editor still exists, the lock keeps it
            // alive during the call. This works only for an editor owned by a shared_ptr, as
            // otherwise weak_from_this() is empty.
            const std::shared_ptr<VKTEditor> self = weakSelf.lock();
            WZSendCommitEditingSelector(didCommit, contextInfo, self ? raw : nullptr, didRecover,
                                        false);
        });
}

bool VKTEditor::commitEditing(Platform::Error *error)
{
    return error ? commitEditingAndReturnError(error) : commitEditing();
}

void VKTEditor::commitEditingWithDelegate(const VKTProjectLibraryEditor::DidCommit &didCommit)
{
    // Adapts the library's two-argument callback to the WZEditor form. The lambda carries its data
    // in its captures, so no context pointer is needed.
    commitEditingWithDelegate(
        [this, didCommit](WZEditor *, bool committed, void *) {
            // Calling an empty std::function throws, so a caller that wants no answer may pass an
            // empty one.
            if (didCommit)
                didCommit(this, committed);
        },
        nullptr);
}
