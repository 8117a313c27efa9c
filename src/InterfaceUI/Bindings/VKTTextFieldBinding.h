#pragma once

#include "Externals/WZFoundation/Windows/NSObject+WZEditorAdditions.h"
#include "Library/VKTProjectLibraryController.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class WZBlockObservation;

namespace Platform {
class Error;
class Object;
} // namespace Platform

/*!
    \brief Ties one editable text field to one value: shows it (a grey placeholder for the
    selection markers), registers as an editor with the controller that owns the field at the
    user's first change, and hands the typed value to the update block, which decides whether
    it is taken. A refused value stays in the field and its error offers "OK" (keep editing) and
    "Discard Change" (show the stored value again). The binding never writes stored data
    itself: the update block does, normally through an action.

    Every field has at most one binding, vkt_binding(field), made on first use and released with
    the field (a pending edit is then discarded, so the controller keeps no dead editor).

        auto &binding = vkt_binding(nameField);
        binding.configureWithObject(selection, u"name"_s, true);      // read-only: no writes
        binding.setUpdateBlock([this](const QVariant &value, Platform::Error *error) {
            return renameSelection(value.toString(), error);            // an action
        });

    The controller is the first responder from the field's next responder on that keeps track
    of editors (a VKTEditorRegistrar). Without one the binding still commits on Return and when
    the user leaves the field, unregistered, after a soft assertion.

    Undo and Redo while a value is being typed: the field uses its window's undo (the keys and
    the menu reach the window's undo manager); the binding hears the undo manager's will-undo
    and will-redo notices, ends the field's edit session and drops the typed text first, so the
    step applies to the stored data.

    \note Main thread only (hard assertion). The configured object is held weakly: a gone object
    reads as no value and takes every value without change.
*/
class VKTTextFieldBinding : public QObject,
                            public Platform::Responder,
                            public Platform::TextFieldDelegate,
                            public VKTProjectLibraryEditor,
                            public WZEditor,
                            public std::enable_shared_from_this<VKTTextFieldBinding>
{
    Q_OBJECT

public:
    using FetchBlock = std::function<QVariant()>;
    using UpdateBlock = std::function<bool(const QVariant &value, Platform::Error *error)>;

    // Hard parameter assertion "textField". Use vkt_binding() rather than making one directly.
    explicit VKTTextFieldBinding(Platform::TextField *textField);
    ~VKTTextFieldBinding() override;

    QObject *responderObject() override { return this; }

    Platform::TextField *textField() const { return m_textField.data(); }
    bool isActive() const { return m_active; }
    bool isEditing() const { return m_editing; }
    // The controller the binding registered with while editing, or null.
    VKTEditorRegistrar *editingRegistration() const;
    bool isCommittingOrDiscarding() const { return m_committingOrDiscarding; }
    bool isPresentingError() const { return m_presentingError; }

    QString multipleValuesPlaceholder() const { return m_multipleValuesPlaceholder; }
    void setMultipleValuesPlaceholder(const QString &text) { m_multipleValuesPlaceholder = text; }
    QString noSelectionPlaceholder() const { return m_noSelectionPlaceholder; }
    void setNoSelectionPlaceholder(const QString &text) { m_noSelectionPlaceholder = text; }
    QString notApplicablePlaceholder() const { return m_notApplicablePlaceholder; }
    void setNotApplicablePlaceholder(const QString &text) { m_notApplicablePlaceholder = text; }
    bool conditionallySetsEditable() const { return m_conditionallySetsEditable; }
    void setConditionallySetsEditable(bool sets) { m_conditionallySetsEditable = sets; }
    bool conditionallySetsEnabled() const { return m_conditionallySetsEnabled; }
    void setConditionallySetsEnabled(bool sets) { m_conditionallySetsEnabled = sets; }
    bool conditionallySetsHidden() const { return m_conditionallySetsHidden; }
    void setConditionallySetsHidden(bool sets) { m_conditionallySetsHidden = sets; }

    const FetchBlock &fetchBlock() const { return m_fetchBlock; }
    void setFetchBlock(FetchBlock block) { m_fetchBlock = std::move(block); }
    // Null: read-only, every commit is taken without change.
    const UpdateBlock &updateBlock() const { return m_updateBlock; }
    void setUpdateBlock(UpdateBlock block) { m_updateBlock = std::move(block); }

    // Cancels first. Unless \a readonly, the update block validates the value for the key path
    // on the object (which may replace it) and sets it. Observes the key path and shows it.
    void configureWithObject(Platform::Object *object, const QString &keyPath, bool readonly);
    // Ends the configuration's observation and clears both blocks.
    void cancel();
    void refresh() { updateView(); }
    // Shows the fetched value; a missing fetch block is a soft assertion.
    void updateView();

    // --- Editor ---
    void discardEditing() override;
    // A failure with an error is presented by the controller, application-modal.
    bool commitEditing();
    bool commitEditingAndReturnError(Platform::Error *error);
    // A failure with an error is presented as a sheet on the field's window; \a didCommit hears
    // true when the user chose "Discard Change".
    void commitEditingWithDelegate(const WZEditor::DidCommit &didCommit,
                                   void *contextInfo) override;
    bool commitEditing(Platform::Error *error) override;
    void commitEditingWithDelegate(const VKTProjectLibraryEditor::DidCommit &didCommit) override;

    // The error shown for a refused value: \a error's domain, code and user info, with \a error
    // as the underlying error and the options "OK" and "Discard Change".
    Platform::Error presentationErrorForError(const Platform::Error &error);

    // --- The field's calls ---
    void textDidBeginEditing(Platform::TextField &field) override;
    void textDidChange(Platform::TextField &field) override;
    bool textShouldEndEditing(Platform::TextField &field) override;
    void textDidEndEditing(Platform::TextField &field) override;
    bool doCommandBySelector(Platform::TextField &field, const QString &selector) override;

    // The field is going away (its destructor runs): it is forgotten, a pending edit is
    // discarded and the configuration cancelled.
    void textFieldWillGo();

private:
    Platform::Responder *controller() const;
    Platform::Responder *registrationResponder() const;
    void beginEditing();
    void endEditing();
    void beginChanging();
    void endChanging();
    void windowDidResign();
    void presentErrorAsSheet(const Platform::Error &error, std::function<void(bool)> completion);

    QPointer<Platform::TextField> m_textField;
    bool m_active = false;
    bool m_editing = false;
    VKTEditorRegistrar *m_editingRegistration = nullptr;
    QPointer<QObject> m_editingRegistrationObject;
    bool m_committingOrDiscarding = false;
    bool m_presentingError = false;
    // Return or leaving the field commits: the stored value then shows as stored.
    bool m_endingSession = false;
    // What the field showed when a commit from elsewhere (an autosave) stored it while the user
    // goes on typing, and the value stored: the field keeps the typed text (the stored value may
    // be a cleaned form of it) until its session ends.
    std::optional<QString> m_keptText;
    QVariant m_keptValue;
    QString m_multipleValuesPlaceholder;
    QString m_noSelectionPlaceholder;
    QString m_notApplicablePlaceholder;
    bool m_conditionallySetsEditable = false;
    bool m_conditionallySetsEnabled = true;
    bool m_conditionallySetsHidden = false;
    FetchBlock m_fetchBlock;
    UpdateBlock m_updateBlock;
    std::shared_ptr<WZBlockObservation> m_configurationObservation;
    QList<Platform::NotificationCenter::ObserverToken> m_editingObservations;
};

// The field's binding, made on first use; it lives as long as the field.
VKTTextFieldBinding &vkt_binding(Platform::TextField *textField);
