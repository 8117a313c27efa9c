/*
 * Runs commits and discards over a list of weakly held editors and passes the host's own editing
 * state upwards. The first editor to begin makes the host hand its m_editor to a registrar above,
 * so a commit started there comes back down through HostEditor. A synchronous commit is one loop
 * in commitEditors(); an asynchronous one goes from askEditor() to the editor, back into
 * vkt_editor() and on to the next, until finishAsynchronousCommit(). Commits and discards share
 * m_committingOrDiscardingEditors, which keeps a nested request from walking the list again.
 */
#include "InterfaceUI/VKTEditorHost.h"

#include "InterfaceUI/InterfaceUILogging.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainThread.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const char *const editorHostSkipCommitMessage
    = "Skip commit editing, because already committing or discarding";
const char *const editorHostSkipDiscardMessage
    = "Skip discard editing, because already committing or discarding";

// The first registrar on the chain from \a start (no loops), with the responder it is.
VKTEditorRegistrar *editorHostRegistrarOnChain(Platform::Responder *start,
                                               Platform::Responder **found)
{
    QSet<const Platform::Responder *> seen;
    for (Platform::Responder *link = start; link != nullptr && !seen.contains(link);
         link = link->nextResponder()) {
        seen.insert(link);
        // A cross-cast: a link qualifies by also deriving from VKTEditorRegistrar. The responder
        // goes out through found, because the registrar pointer alone gives no access to the
        // responder chain.
        if (auto *registrar = dynamic_cast<VKTEditorRegistrar *>(link)) {
            *found = link;
            return registrar;
        }
    }
    return nullptr;
}

} // namespace

// The editor object of a host in the list of the host above: forwards to the host while it
// lives, and answers as an empty host afterwards.
class VKTEditorHost::HostEditor : public VKTProjectLibraryEditor
{
public:
    explicit HostEditor(VKTEditorHost *host)
        : m_host(host)
    { }

    bool commitEditing(Platform::Error *error) override
    {
        if (!m_host)
            return true;
        // A null error must reach commitEditing(): commitEditingAndReturnError() would swap it for
        // a local one, and the failing editor would then not present its error.
        return error ? m_host->commitEditingAndReturnError(error) : m_host->commitEditing();
    }
    void discardEditing() override
    {
        if (m_host)
            m_host->discardEditing();
    }
    void commitEditingWithDelegate(const DidCommit &didCommit) override
    {
        if (!m_host) {
            if (didCommit)
                didCommit(this, true);
            return;
        }
        m_host->commitEditingWithDelegate(
            [this, didCommit](WZEditor *, bool committed, void *) {
                // Answers with this object, not the host: vkt_editor() of the host above compares
                // the answering pointer with the entry in its list.
                if (didCommit)
                    didCommit(this, committed);
            },
            nullptr);
    }

    VKTEditorHost *m_host;
};

// One HostEditor serves the host for life, so begin and end name the same pointer to the host
// above, which matches editors by identity. m_self is a shared cell holding the raw host pointer;
// pending commits keep weak references to it.
VKTEditorHost::VKTEditorHost()
    : m_editor(std::make_shared<HostEditor>(this))
    , m_self(std::make_shared<VKTEditorHost *>(this))
{ }

VKTEditorHost::~VKTEditorHost()
{
    *m_self = nullptr;
    // Both back pointers are cleared before the withdrawal, so that anything the host above asks
    // of the editor during it is answered as by an empty host.
    static_cast<HostEditor *>(m_editor.get())->m_host = nullptr;
    deregisterAsEditor();
}

void VKTEditorHost::objectDidBeginEditing(const EditorPtr &editor)
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (!editor)
        return;
    const bool listed = std::any_of(m_editors.cbegin(), m_editors.cend(),
                                    [&](const std::weak_ptr<VKTProjectLibraryEditor> &entry) {
                                        return !entry.expired() && entry.lock() == editor;
                                    });
    if (listed)
        return;
    // Judged on the slots, cleared ones included: a host with a cleared slot is still
    // registered and announced.
    if (m_editors.empty()) {
        // The pair encloses the insertion, so "editing" reads false before it and true after it;
        // registering comes last, when the host already counts as editing.
        editingWillChange();
        m_editors.push_back(editor);
        editingDidChange();
        if (!m_doNotRegisterAsEditor)
            registerAsEditor();
    } else {
        m_editors.push_back(editor);
    }
}

void VKTEditorHost::objectDidEndEditing(const EditorPtr &editor)
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (!editor)
        return;
    // Cleared slots first, so that the last live editor to end withdraws the registration.
    compactEditors();
    const auto found = std::find_if(m_editors.begin(), m_editors.end(),
                                    [&](const std::weak_ptr<VKTProjectLibraryEditor> &entry) {
                                        return entry.lock() == editor;
                                    });
    if (found == m_editors.end())
        return;
    // After the compaction a size of 1 means that the editor found is the last live one; with [A,
    // B], ending B only erases its slot and A keeps the registration.
    if (m_editors.size() == 1) {
        editingWillChange();
        m_editors.clear();
        editingDidChange();
        if (!m_doNotRegisterAsEditor)
            deregisterAsEditor();
    } else {
        m_editors.erase(found);
    }
}

void VKTEditorHost::compactEditors()
{
    // all_of is true for an empty range, so without this return an idle host would announce a
    // change on every compaction.
    if (m_editors.empty())
        return;
    const bool allCleared = std::all_of(
        m_editors.cbegin(), m_editors.cend(),
        [](const std::weak_ptr<VKTProjectLibraryEditor> &entry) { return entry.expired(); });
    if (!allCleared) {
        std::erase_if(m_editors, [](const std::weak_ptr<VKTProjectLibraryEditor> &entry) {
            return entry.expired();
        });
        return;
    }
    // Every editor went away without ending its editing: the host is no longer editing, and the
    // host above must not stay editing on its behalf.
    editingWillChange();
    m_editors.clear();
    editingDidChange();
    if (!m_doNotRegisterAsEditor)
        deregisterAsEditor();
}

bool VKTEditorHost::hasLiveEditors() const
{
    return std::any_of(
        m_editors.cbegin(), m_editors.cend(),
        [](const std::weak_ptr<VKTProjectLibraryEditor> &entry) { return !entry.expired(); });
}

bool VKTEditorHost::isEditing()
{
    // Can announce a change and withdraw the registration, so it is not const; hasLiveEditors() is
    // the query without side effects.
    compactEditors();
    return !m_editors.empty();
}

QList<VKTEditorHost::EditorPtr> VKTEditorHost::editors() const
{
    QList<EditorPtr> editors;
    for (const std::weak_ptr<VKTProjectLibraryEditor> &entry : m_editors) {
        if (EditorPtr editor = entry.lock())
            editors.append(editor);
    }
    return editors;
}

void VKTEditorHost::setDoNotRegisterAsEditor(bool doNotRegister)
{
    if (doNotRegister == m_doNotRegisterAsEditor)
        return;
    m_doNotRegisterAsEditor = doNotRegister;
    if (!isEditing())
        return;
    if (doNotRegister)
        deregisterAsEditor();
    else
        registerAsEditor();
}

VKTEditorRegistrar *VKTEditorHost::editingRegistration() const
{
    // m_registrationResponder is a plain pointer and counts only while the QPointer to the same
    // object is set, so it is not read without this test.
    if (m_registrationObject)
        return m_registrationResponder;
    if (std::shared_ptr<VKTEditorRegistrar> shared = m_registrationShared.lock())
        return shared.get();
    return nullptr;
}

void VKTEditorHost::registerAsEditor()
{
    if (editingRegistration())
        return;
    Platform::Responder *self = editorHostResponder();
    Platform::Responder *found = nullptr;
    // Starts one link above this host, which is itself a registrar and would otherwise be found
    // first.
    VKTEditorRegistrar *registrar
        = self ? editorHostRegistrarOnChain(self->nextResponder(), &found) : nullptr;
    if (!registrar && QCoreApplication::instance())
        registrar = editorHostRegistrarOnChain(&Platform::Application::shared(), &found);
    if (registrar) {
        // A host above whose own chain leads back here would commit itself through us.
        if (self && found->isDescendantOfResponder(self))
            return;
        // Recorded before the call, so that a nested registerAsEditor() or deregisterAsEditor()
        // sees the registration.
        m_registrationObject = found->responderObject();
        m_registrationResponder = registrar;
        registrar->objectDidBeginEditing(m_editor);
        return;
    }
    // No responder takes editors: the library controller is the top of every chain.
    if (std::shared_ptr<VKTProjectLibraryController> library
        = VKTProjectLibraryController::sharedProjectLibraryController()) {
        m_registrationShared = library;
        library->objectDidBeginEditing(m_editor);
    }
}

void VKTEditorHost::deregisterAsEditor()
{
    // Read before the fields are cleared, and the fields are cleared before the call: a nested
    // withdrawal then finds no registration and does nothing.
    VKTEditorRegistrar *registrar = editingRegistration();
    // Held for the call: the library controller may otherwise go during it.
    const std::shared_ptr<VKTEditorRegistrar> shared = m_registrationShared.lock();
    m_registrationObject.clear();
    m_registrationResponder = nullptr;
    m_registrationShared.reset();
    if (registrar)
        registrar->objectDidEndEditing(m_editor);
}

void VKTEditorHost::discardEditing()
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (m_committingOrDiscardingEditors) {
        TAVREL_LOG(lcInterfaceUI, Info) << editorHostSkipDiscardMessage;
        return;
    }
    m_committingOrDiscardingEditors = true;
    const auto clearGuard = qScopeGuard([this] { m_committingOrDiscardingEditors = false; });
    compactEditors();
    for (qsizetype i = qsizetype(m_editors.size()) - 1; i >= 0; --i) {
        // One editor's discard may end others too. With three editors, if the call at index 2
        // leaves one entry, index 1 is past the end and skipped, and index 0 is still asked.
        if (i >= qsizetype(m_editors.size()))
            continue;
        if (const EditorPtr editor = m_editors[size_t(i)].lock())
            editor->discardEditing();
    }
}

bool VKTEditorHost::commitEditing()
{
    return commitEditors(nullptr);
}

bool VKTEditorHost::commitEditingAndReturnError(Platform::Error *error)
{
    // An out-parameter always goes down, so that no editor presents what the caller asked back.
    Platform::Error dropped;
    return commitEditors(error ? error : &dropped);
}

bool VKTEditorHost::commitEditors(Platform::Error *error)
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (m_committingOrDiscardingEditors) {
        TAVREL_LOG(lcInterfaceUI, Info) << editorHostSkipCommitMessage;
        return true;
    }
    m_committingOrDiscardingEditors = true;
    const auto clearGuard = qScopeGuard([this] { m_committingOrDiscardingEditors = false; });
    compactEditors();
    // From the end: an editor that ends its editing while it commits leaves the indexes still to
    // be visited in place. Without an out-parameter each editor presents its own error.
    for (qsizetype i = qsizetype(m_editors.size()) - 1; i >= 0; --i) {
        if (i >= qsizetype(m_editors.size()))
            continue;
        const EditorPtr editor = m_editors[size_t(i)].lock();
        // Stops the walk, leaving older editors uncommitted; the guard still clears the flag.
        // Whether an editor that committed has left the list is not checked here, unlike in
        // vkt_editor().
        if (editor && !editor->commitEditing(error))
            return false;
    }
    return true;
}

void VKTEditorHost::commitEditingWithDelegate(const WZEditor::DidCommit &didCommit,
                                              void *contextInfo)
{
    TAVREL_ASSERT_MAIN_THREAD();
    const std::weak_ptr<VKTEditorHost *> weakSelf = m_self;
    const Completion completion = std::make_shared<std::function<void(bool)>>(
        [didCommit, weakSelf, contextInfo](bool committed) {
            const std::shared_ptr<VKTEditorHost *> self = weakSelf.lock();
            VKTEditorHost *host = self ? *self : nullptr;
            WZSendCommitEditingSelector(didCommit, contextInfo, host, committed, false);
        });
    if (m_committingOrDiscardingEditors) {
        // Answers directly instead of through finishAsynchronousCommit(), which would clear the
        // flag that belongs to the commit under way.
        TAVREL_LOG(lcInterfaceUI, Info) << editorHostSkipCommitMessage;
        (*completion)(true);
        return;
    }
    // No scope guard here: the flag has to outlast this call until the last editor answers, and
    // finishAsynchronousCommit() clears it.
    m_committingOrDiscardingEditors = true;
    compactEditors();
    if (m_editors.empty()) {
        finishAsynchronousCommit(completion, true);
        return;
    }
    // The compaction dropped the cleared slots, so the newest slot locks to a live editor.
    askEditor(m_editors.back().lock(), completion);
}

void VKTEditorHost::askEditor(const EditorPtr &editor, const Completion &completion)
{
    const std::weak_ptr<VKTEditorHost *> weakSelf = m_self;
    editor->commitEditingWithDelegate(
        [weakSelf, completion](VKTProjectLibraryEditor *answered, bool committed) {
            const std::shared_ptr<VKTEditorHost *> self = weakSelf.lock();
            if (self && *self)
                (*self)->vkt_editor(answered, committed, completion);
            else
                (*completion)(committed);
        });
}

// The editor pointer serves for comparison and for the log and is not dereferenced. With [A, B], B
// is asked first; once it has ended, A is the newest and is asked next; when A has ended too, the
// list is empty and the result is true.
void VKTEditorHost::vkt_editor(VKTProjectLibraryEditor *editor, bool didCommit,
                               const Completion &completion)
{
    compactEditors();
    if (!didCommit || m_editors.empty()) {
        finishAsynchronousCommit(completion, didCommit);
        return;
    }
    const EditorPtr last = m_editors.back().lock();
    // Asking the same editor again could repeat without end, so one that answers true but stays
    // listed makes the commit fail.
    if (last.get() == editor) {
        TAVREL_LOG(lcInterfaceUI, Warning).noquote()
            << u"Editor did commit, but doesn't end editing: 0x%1"_s.arg(quintptr(editor), 0, 16);
        finishAsynchronousCommit(completion, false);
        return;
    }
    askEditor(last, completion);
}

void VKTEditorHost::finishAsynchronousCommit(const Completion &completion, bool didCommit)
{
    // Cleared before the delegate hears: a commit it starts from its callback runs.
    m_committingOrDiscardingEditors = false;
    (*completion)(didCommit);
}
