/*
 * Carries one text field through an edit, keeping two states apart: a session (m_active), open
 * while the user is in the field, and a pending change (m_editing), open from the first typed
 * change until a commit or discard ends it. Values reach the field through the fetch block in
 * updateView() and go back through the update block in commitEditingAndReturnError(). Delegate
 * calls, the field's action, undo and window notices and outside callers start these paths. Commit
 * and discard share m_committingOrDiscarding, so neither starts inside the other. A fetch block
 * must be set before updateView() is called.
 */
#include "InterfaceUI/Bindings/VKTTextFieldBinding.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Common/NSError+WZRecovery.h"
#include "Externals/WZFoundation/Observations/WZBlockObservation.h"
#include "Externals/WZFoundation/Observations/WZBlocks.h"
#include "InterfaceUI/Bindings/VKTBindingSupport_p.h"
#include "InterfaceUI/VKTEditor.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/Foundation/WeakRef.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The constructor uses this name both for the handler and as the field's action; the two must
// match for Return to reach endChanging().
const QString textFieldBindingSendAction = u"sendAction:"_s;

// Owns the field's binding as a child of the field.
class VKTTextFieldBindingHolder : public QObject
{
public:
    explicit VKTTextFieldBindingHolder(Platform::TextField *field)
        : QObject(field)
        , binding(std::make_shared<VKTTextFieldBinding>(field))
    { }
    // Runs while the field's QWidget destructor deletes its children: the field is no
    // TextField any more and must not be touched.
    ~VKTTextFieldBindingHolder() override { binding->textFieldWillGo(); }
    // Shared because the binding calls shared_from_this() and weak_from_this(). Whoever has locked
    // a pointer can keep the binding alive past the field, hence the tests of m_textField in the
    // methods.
    std::shared_ptr<VKTTextFieldBinding> binding;
};

// An ordinary value gives an empty string, which makes updateView() clear the placeholder an
// earlier marker left.
QString textFieldPlaceholderForValue(const VKTTextFieldBinding &binding, const QVariant &value)
{
    if (!Platform::isBindingMarker(value))
        return {};
    switch (Platform::bindingMarker(value)) {
    case Platform::BindingMarker::MultipleValues:
        return binding.multipleValuesPlaceholder();
    case Platform::BindingMarker::NoSelection:
        return binding.noSelectionPlaceholder();
    case Platform::BindingMarker::NotApplicable:
        return binding.notApplicablePlaceholder();
    }
    return {};
}

// Nil is settled before QVariant compares: two nil values are equal, nil and a real value are not.
bool textFieldValuesEqual(const QVariant &a, const QVariant &b)
{
    if (Platform::isNil(a) || Platform::isNil(b))
        return Platform::isNil(a) && Platform::isNil(b);
    return a == b;
}

} // namespace

VKTTextFieldBinding &vkt_binding(Platform::TextField *textField)
{
    TAVREL_PARAMETER_ASSERT(textField);
    auto *holder = textField->findChild<VKTTextFieldBindingHolder *>(u"VKTTextFieldBinding"_s,
                                                                     Qt::FindDirectChildrenOnly);
    if (!holder) {
        holder = new VKTTextFieldBindingHolder(textField);
        // Later calls find the holder by this name; without it each call would add another holder
        // and another binding to the field.
        holder->setObjectName(u"VKTTextFieldBinding"_s);
    }
    return *holder->binding;
}

VKTTextFieldBinding::VKTTextFieldBinding(Platform::TextField *textField)
    : m_textField(textField)
    , m_multipleValuesPlaceholder(VKTLocalization::VKTLocalizedString(
          "VKTTextFieldBinding.multipleValues", u"Multiple Values"_s))
    , m_noSelectionPlaceholder(
          VKTLocalization::VKTLocalizedString("VKTTextFieldBinding.noSelection", u"No Selection"_s))
    , m_notApplicablePlaceholder(VKTLocalization::VKTLocalizedString(
          "VKTTextFieldBinding.notApplicable", u"Not Applicable"_s))
{
    TAVREL_PARAMETER_ASSERT(textField);
    addActionHandler(textFieldBindingSendAction, [this](QObject *) { endChanging(); });
    textField->setDelegate(this);
    textField->setTarget(this);
    textField->setAction(textFieldBindingSendAction);
    textField->setUsesWindowUndo(true);
}

// Releases observers only. A pending change cannot be reported from here, since shared_from_this()
// throws once the last owner is gone; textFieldWillGo() has cleared it before the holder lets go.
VKTTextFieldBinding::~VKTTextFieldBinding()
{
    endEditing();
    if (m_configurationObservation)
        m_configurationObservation->cancel();
}

void VKTTextFieldBinding::textFieldWillGo()
{
    // The typed text goes with the field. The controller is not called: it may be the one
    // destroying the window; it holds editors weakly, so the binding's slot clears itself.
    m_textField = nullptr;
    // With the flag down, a commit that still arrives through a locked pointer answers true at its
    // first test and reaches neither the field nor the controller.
    m_editing = false;
    m_editingRegistration = nullptr;
    m_editingRegistrationObject = nullptr;
    endEditing();
    cancel();
}

// The registrar is a plain interface pointer that cannot clear itself, so the QPointer beside it
// tells whether the object still lives. Set and clear the two together.
VKTEditorRegistrar *VKTTextFieldBinding::editingRegistration() const
{
    return m_editingRegistrationObject ? m_editingRegistration : nullptr;
}

// The registered controller as a starting point for showing errors; both callers fall back to the
// field when this is null.
Platform::Responder *VKTTextFieldBinding::registrationResponder() const
{
    return Platform::Responder::fromObject(m_editingRegistrationObject.data());
}

void VKTTextFieldBinding::configureWithObject(Platform::Object *object, const QString &keyPath,
                                              bool readonly)
{
    TAVREL_PARAMETER_ASSERT(object);
    // Drops the old observation and blocks first, so a change in the former object can no longer
    // refresh the field.
    cancel();
    // The callback holds a bare this, so the observation must be cancelled before the binding
    // goes; cancel() and the destructor see to that.
    VKTBindingSupport::configureForKeyPath(object, keyPath, readonly, m_updateBlock, m_fetchBlock,
                                           m_configurationObservation, [this] { updateView(); });
    updateView();
}

void VKTTextFieldBinding::cancel()
{
    if (m_configurationObservation) {
        m_configurationObservation->cancel();
        m_configurationObservation.reset();
    }
    m_fetchBlock = nullptr;
    m_updateBlock = nullptr;
}

void VKTTextFieldBinding::updateView()
{
    TAVREL_SOFT_ASSERT_MSG(bool(m_fetchBlock), u"Missing update block"_s, return );
    Platform::TextField *field = m_textField.data();
    if (!field)
        return;
    const QVariant value = m_fetchBlock();
    const QString placeholder = textFieldPlaceholderForValue(*this, value);
    const bool marker = Platform::isBindingMarker(value);
    // Editable equal to marker is exactly the wrong state: a marker in an editable field, or a
    // real value in a locked one. The setter thus runs only on a change. Hidden has the opposite
    // sense, so its test below is !=.
    if (m_conditionallySetsEditable && field->isEditable() == marker)
        field->setEditable(!marker);
    if (m_conditionallySetsEnabled && field->isEnabled() == marker)
        field->setEnabled(!marker);
    if (m_conditionallySetsHidden && field->isHidden() != marker)
        field->setHidden(marker);
    // A marker is not a value to edit: the field gets nil and the placeholder speaks for it.
    const QVariant shown = marker ? QVariant() : value;
    if (field->placeholderText() != placeholder)
        field->setPlaceholderText(placeholder);
    // Example: the user types "Foo " and an autosave stores "Foo". The kept text is "Foo " and the
    // kept value "Foo", so a refresh that fetches "Foo" leaves the field alone, while one that
    // fetches "Bar" drops the kept text and shows "Bar". During the commit itself the fetched
    // value is not compared, as the kept value is recorded only afterwards.
    if (m_keptText) {
        // Replacing the text would move the caret and drop what the cleaning took (a space
        // typed before the next word).
        if (m_active && field->text() == *m_keptText
            && (m_committingOrDiscarding || value == m_keptValue))
            return;
        m_keptText.reset();
    }
    // The displayed text is compared as well as the value, so a field that holds an equal value
    // but shows other text is still rewritten, and one that already matches is left alone.
    if (!textFieldValuesEqual(field->objectValue(), shown)
        || field->text() != Platform::TextField::displayText(shown)) {
        field->setObjectValue(shown);
    }
}

// Searches upwards afresh for each pending change, starting above the field, so a field moved to
// another window finds the controller there. The list of visited responders stops the walk if the
// chain loops; null means no registrar was found.
Platform::Responder *VKTTextFieldBinding::controller() const
{
    Platform::TextField *field = m_textField.data();
    if (!field)
        return nullptr;
    QList<Platform::Responder *> seen;
    for (Platform::Responder *responder = field->nextResponder(); responder;
         responder = responder->nextResponder()) {
        if (seen.contains(responder))
            break;
        seen.append(responder);
        if (dynamic_cast<VKTEditorRegistrar *>(responder))
            return responder;
    }
    return nullptr;
}

// The observers live only as long as the session. They are added without a particular sender, and
// each handler compares the sender with the undo manager or window the field has at that moment.
void VKTTextFieldBinding::beginEditing()
{
    if (m_active)
        return;
    m_active = true;
    auto &center = Platform::NotificationCenter::defaultCenter();
    const QPointer<VKTTextFieldBinding> self(this);
    auto undoNotice = [self](const Platform::Notification &notification) {
        // An undo or redo that runs inside a commit or discard is ignored, so it cannot abort the
        // edit being stored.
        if (!self || self->m_committingOrDiscarding || !self->m_textField)
            return;
        const Platform::UndoManager *manager = self->m_textField->undoManager();
        if (!manager || notification.object != manager)
            return;
        self->m_textField->abortEditing();
        // The typed text is gone: the edit ends with the controller too, so that no later
        // commit writes the old value over what the undo restores.
        self->discardEditing();
        // discardEditing() closes only a pending change and returns at once without one, so the
        // session and its observers are ended separately.
        if (self->m_active)
            self->endEditing();
    };
    m_editingObservations.append(
        center.addObserver(Platform::NSUndoManagerWillUndoChangeNotification, nullptr, undoNotice));
    m_editingObservations.append(
        center.addObserver(Platform::NSUndoManagerWillRedoChangeNotification, nullptr, undoNotice));
    auto resignNotice = [self](const Platform::Notification &notification) {
        if (!self || !self->m_textField)
            return;
        const auto *window = qobject_cast<const Platform::Window *>(self->m_textField->window());
        if (window && notification.object == window)
            self->windowDidResign();
    };
    // A window can lose key and main status together and send both notices. After an accepted
    // commit the second finds nothing pending.
    m_editingObservations.append(
        center.addObserver(Platform::WindowDidResignKeyNotification, nullptr, resignNotice));
    m_editingObservations.append(
        center.addObserver(Platform::WindowDidResignMainNotification, nullptr, resignNotice));
}

void VKTTextFieldBinding::windowDidResign()
{
    // Showing the error can itself take key status from the window; without this test the refused
    // value would be committed again.
    if (m_presentingError)
        return;
    Platform::TextField *field = m_textField.data();
    if (m_editing) {
        // The block may run later, when the field is gone or an error has come up, so it holds the
        // binding weakly and repeats the test.
        const std::weak_ptr<VKTTextFieldBinding> weakSelf = weak_from_this();
        WZBlocks::performBlockOnMainThread([weakSelf] {
            const std::shared_ptr<VKTTextFieldBinding> self = weakSelf.lock();
            if (!self || self->m_presentingError)
                return;
            WZEditorAdditions::commitEditingWithCompletion(*self, [](bool) {});
        });
        return;
    }
    auto *window = field ? qobject_cast<Platform::Window *>(field->window()) : nullptr;
    if (!window)
        return;
    // With nothing pending, leaving the field is enough to close the session. Focus is taken away
    // only if it lies in this field or its editor, not from another control.
    if (Platform::Responder *first = window->firstResponder();
        first && first->isDescendantOfResponder(field)) {
        window->makeFirstResponder(nullptr);
    }
}

void VKTTextFieldBinding::endEditing()
{
    if (!m_active)
        return;
    // Only the session ends here. A pending change and its registration stay, so a later commit or
    // discard can still settle it.
    m_active = false;
    auto &center = Platform::NotificationCenter::defaultCenter();
    for (const Platform::NotificationCenter::ObserverToken token :
         std::as_const(m_editingObservations))
        center.removeObserver(token);
    m_editingObservations.clear();
}

void VKTTextFieldBinding::beginChanging()
{
    if (m_editing)
        return;
    Platform::Responder *found = controller();
    // Without a controller the edit still commits on Return and when the field is left.
    TAVREL_SOFT_ASSERT_MSG(found != nullptr, u"Expected controller for editor registration"_s, {});
    // Set before registering, so a controller that calls back at once already sees the pending
    // change. Later keystrokes stop at the test above and do not register again.
    m_editing = true;
    if (found) {
        m_editingRegistration = dynamic_cast<VKTEditorRegistrar *>(found);
        m_editingRegistrationObject = found->responderObject();
        // Needs a binding owned by a shared_ptr, as vkt_binding() makes it; otherwise
        // shared_from_this() throws.
        m_editingRegistration->objectDidBeginEditing(shared_from_this());
    }
}

void VKTTextFieldBinding::endChanging()
{
    // Return with nothing typed since the last commit ends here.
    if (!m_editing)
        return;
    WZEditorAdditions::commitEditingWithCompletion(*this, [](bool) {});
}

Platform::Error VKTTextFieldBinding::presentationErrorForError(const Platform::Error &error)
{
    QVariantMap userInfo = error.userInfo();
    const std::weak_ptr<VKTTextFieldBinding> weakSelf = weak_from_this();
    const QStringList options {
        VKTLocalization::VKTLocalizedString("VKTTextFieldBinding.ok", u"OK"_s),
        VKTLocalization::VKTLocalizedString("VKTTextFieldBinding.discardChange",
                                            u"Discard Change"_s),
    };
    return WZRecovery::errorWithDomain(error.domain(), error.code(), userInfo, QString(), options,
                                       [weakSelf](const Platform::Error &, quint64 optionIndex) {
                                           // The index follows the order of the options above: 0
                                           // is "OK", 1 is "Discard Change". Keep both in step.
                                           // "OK" reports no recovery and leaves the change
                                           // pending; discarding reports recovery even if the
                                           // binding has gone meanwhile.
                                           if (optionIndex != 1)
                                               return false;
                                           if (const std::shared_ptr<VKTTextFieldBinding> self
                                               = weakSelf.lock())
                                               self->discardEditing();
                                           return true;
                                       })
        .withUnderlyingError(error);
}

bool VKTTextFieldBinding::commitEditingAndReturnError(Platform::Error *error)
{
    TAVREL_ASSERT_MAIN_THREAD();
    // Nothing pending counts as success. So does a nested call, for example from an update block
    // that saves through the controller, which would otherwise store the value twice.
    if (!m_editing || m_committingOrDiscarding)
        return true;
    m_committingOrDiscarding = true;
    // Clears the flag on every way out, including an exception the handler below does not catch.
    const auto clearGuard = qScopeGuard([this] { m_committingOrDiscarding = false; });
    if (!m_updateBlock)
        return true;
    Platform::TextField *field = m_textField.data();
    const QVariant value = field ? field->objectValue() : QVariant();
    // The stored value may come back (observed) while the block runs.
    if (m_active && !m_endingSession && field)
        m_keptText = field->text();
    Platform::Error failure;
    bool accepted = false;
    try {
        // Called through a copy, because the block may reconfigure or cancel the binding and so
        // replace m_updateBlock while it is still running.
        const UpdateBlock block = m_updateBlock;
        accepted = block(value, &failure);
    } catch (const Platform::Exception &exception) {
        // A Platform::Exception becomes an ordinary refusal with an error, so the user keeps the
        // typed text and gets the same two choices.
        failure = Platform::Error::make(
            VKTErrorDomain, VKTErrorCodeEditorCommitException,
            VKTLocalization::VKTLocalizedString("VKTTextFieldBinding.exception.description",
                                                u"Changes couldn't be saved."_s),
            { { VKTThrownExceptionErrorKey, QString::fromUtf8(exception.what()) } });
        accepted = false;
    }
    // A refusal without an error leaves *error untouched; the callers here test isNull() and then
    // show nothing.
    if (!accepted && !failure.isNull() && error)
        *error = presentationErrorForError(failure);
    if (accepted) {
        if (VKTEditorRegistrar *registration = editingRegistration())
            registration->objectDidEndEditing(shared_from_this());
        m_editingRegistration = nullptr;
        m_editingRegistrationObject = nullptr;
        m_editing = false;
        // The update block may have cleared the fetch block. The kept value is fetched back rather
        // than taken from the field, because storing may have changed it.
        if (m_fetchBlock) {
            if (m_keptText)
                m_keptValue = m_fetchBlock();
            updateView();
        }
        return true;
    }
    // Nothing was stored, so there is no text to protect. The field is not refreshed and keeps the
    // refused text.
    m_keptText.reset();
    // The session is already closed, so the commit came from elsewhere: the window is brought
    // forward and the field focused to show where the refused value is. Focus already inside the
    // field is not set again.
    if (!m_active && field) {
        if (auto *window = qobject_cast<Platform::Window *>(field->window())) {
            if (!window->isKeyWindow())
                window->orderFront();
            Platform::Responder *first = window->firstResponder();
            if (!first || !first->isDescendantOfResponder(field))
                window->makeFirstResponder(field);
        }
    }
    return false;
}

bool VKTTextFieldBinding::commitEditing()
{
    Platform::Error error;
    const bool committed = commitEditingAndReturnError(&error);
    if (!committed && !error.isNull()) {
        // Held up for the whole presentation, so that windowDidResign() starts no commit
        // meanwhile. The result was fixed before the error was shown and stays false even if the
        // user picks "Discard Change".
        m_presentingError = true;
        Platform::Responder *presenter = registrationResponder();
        VKTWindowController::presentErrorFromResponder(presenter ? presenter : m_textField.data(),
                                                       error);
        m_presentingError = false;
    }
    return committed;
}

void VKTTextFieldBinding::presentErrorAsSheet(const Platform::Error &error,
                                              std::function<void(bool)> completion)
{
    // Stays set after this method returns, until the sheet's completion runs.
    m_presentingError = true;
    const QPointer<VKTTextFieldBinding> self(this);
    Platform::Responder *presenter = registrationResponder();
    Platform::TextField *field = m_textField.data();
    VKTWindowController::presentErrorFromResponder(
        presenter ? presenter : field, error,
        field ? qobject_cast<Platform::Window *>(field->window()) : nullptr,
        [self, completion](bool didRecover) {
            // The binding may be gone when the sheet closes; the completion is called all the
            // same, if there is one.
            if (self)
                self->m_presentingError = false;
            if (completion)
                completion(didRecover);
        });
}

void VKTTextFieldBinding::commitEditingWithDelegate(const WZEditor::DidCommit &didCommit,
                                                    void *contextInfo)
{
    Platform::Error error;
    const bool committed = commitEditingAndReturnError(&error);
    // Without an error to show the answer goes out at once, true or false; otherwise it waits for
    // the sheet.
    if (committed || error.isNull()) {
        WZSendCommitEditingSelector(didCommit, contextInfo, this, committed, false);
        return;
    }
    const std::weak_ptr<VKTTextFieldBinding> weakSelf = weak_from_this();
    presentErrorAsSheet(error, [weakSelf, didCommit, contextInfo](bool didRecover) {
        const std::shared_ptr<VKTTextFieldBinding> self = weakSelf.lock();
        // The editor passed is null if the binding went away while the sheet was up, and
        // contextInfo must stay valid until then.
        WZSendCommitEditingSelector(didCommit, contextInfo, self.get(), didRecover, false);
    });
}

bool VKTTextFieldBinding::commitEditing(Platform::Error *error)
{
    // A null pointer means the caller cannot receive the error, so it is shown to the user;
    // otherwise the caller gets it and nothing is shown.
    return error ? commitEditingAndReturnError(error) : commitEditing();
}

void VKTTextFieldBinding::commitEditingWithDelegate(
    const VKTProjectLibraryEditor::DidCommit &didCommit)
{
    commitEditingWithDelegate(
        [this, didCommit](WZEditor *, bool committed, void *) {
            if (didCommit)
                didCommit(this, committed);
        },
        nullptr);
}

void VKTTextFieldBinding::discardEditing()
{
    TAVREL_ASSERT_MAIN_THREAD();
    if (!m_editing || m_committingOrDiscarding)
        return;
    m_committingOrDiscarding = true;
    const auto clearGuard = qScopeGuard([this] { m_committingOrDiscarding = false; });
    // The typed text is dropped by fetching the stored value again. Without a fetch block there is
    // nothing to go back to and the text stays.
    if (m_fetchBlock)
        updateView();
    // The registration goes before the flag, as the controller may ask again at once.
    VKTEditorRegistrar *registration = editingRegistration();
    m_editingRegistration = nullptr;
    m_editingRegistrationObject = nullptr;
    m_editing = false;
    if (registration)
        registration->objectDidEndEditing(shared_from_this());
}

void VKTTextFieldBinding::textDidBeginEditing(Platform::TextField &)
{
    // Entering the field is not yet a change, so nothing is registered with the controller here.
    beginEditing();
}

void VKTTextFieldBinding::textDidChange(Platform::TextField &)
{
    beginChanging();
}

bool VKTTextFieldBinding::textShouldEndEditing(Platform::TextField &)
{
    Platform::Error error;
    // Makes the commit keep no typed text: "Foo " stored as "Foo" shows as "Foo" at once. A false
    // result keeps the user in the field.
    const QScopedValueRollback<bool> ending(m_endingSession, true);
    const bool committed = commitEditingAndReturnError(&error);
    // While the sheet is up the window is not key: no second commit starts from there.
    if (!committed && !error.isNull())
        presentErrorAsSheet(error, {});
    return committed;
}

void VKTTextFieldBinding::textDidEndEditing(Platform::TextField &)
{
    {
        // Normally textShouldEndEditing() has committed already. A change still pending is
        // committed while m_active is true, so a refusal does not pull the focus back.
        const QScopedValueRollback<bool> ending(m_endingSession, true);
        endChanging();
    }
    endEditing();
    // The session is over: the field shows what was stored.
    if (std::exchange(m_keptText, std::nullopt) && m_fetchBlock)
        updateView();
}

bool VKTTextFieldBinding::doCommandBySelector(Platform::TextField &, const QString &selector)
{
    // The command is reported as not handled, so Escape keeps its usual effect in the field
    // besides discarding the change.
    if (selector == u"cancelOperation:"_s)
        discardEditing();
    return false;
}
