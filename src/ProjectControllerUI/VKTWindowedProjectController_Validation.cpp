// Menu validation of the project's commands: enabled, hidden and checked from the project's
// state and the key window's active entities.

#include "ProjectControllerUI/VKTExportSheets.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Shell/VKTConstants.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// The tool windows of later modules: there once their module has registered the window's kind.
bool toolWindowIsAvailable(const QString &action)
{
    // Maps the command to the window class that must be registered. The table is built once, but
    // the registration is asked on each call, so a module registered later counts from the next
    // validation on.
    static const QHash<QString, QByteArray> kinds {
        { QStringLiteral("autoCoding:"), QByteArrayLiteral("VKTAutoCodingWindowController") },
        { QStringLiteral("codeFocusGroups:"), QByteArrayLiteral("VKTFocusGroupsWizardController") },
        { QStringLiteral("openRedundantCodingsAnalyzer:"),
          QByteArrayLiteral("VKTRedundantCodingsAnalyzerWindowController") },
    };
    const auto found = kinds.constFind(action);
    // The end test must come first, as the iterator may be read only when the action was found. An
    // action outside the table gives false, which leaves the caller's veto in place.
    return found != kinds.constEnd() && VKTProjectWindowKinds::isRegistered(*found);
}

// The conditions a command can depend on, each handled by one case in validateUserInterfaceItem.
// Commands with the same condition share a value, as the two direct imports do.
enum class Rule {
    Always,
    Edited,
    HasPassword,
    TextEditing,
    AgreementToggle,
    InAgreementMode,
    DirectImport,
    SomeActiveMemo,
    OneActiveDocument,
    SomeActiveDocument,
    SomeActiveTag,
    MultimediaDocument,
};

// An action without a row counts as Rule::Always, so a command needs a row only when it has a
// condition. The reference leads to one static hash, which lets the caller compare constFind with
// constEnd from separate calls.
const QHash<QString, Rule> &validationRules()
{
    static const QHash<QString, Rule> rules {
        { u"saveProject:"_s, Rule::Edited },
        { u"changePassword:"_s, Rule::Always },
        { u"removePassword:"_s, Rule::HasPassword },
        { u"newTextDocument:"_s, Rule::TextEditing },
        { u"newGeoDoc:"_s, Rule::Always },
        { u"newNetwork:"_s, Rule::Always },
        { u"unlinkAllTagsFromAllQuotations:"_s, Rule::Always },
        { u"toggleIntercoderAgreementMode:"_s, Rule::AgreementToggle },
        { u"calculateIntercoderAgreement:"_s, Rule::InAgreementMode },
        { u"importDocumentsDirect:"_s, Rule::DirectImport },
        { u"importMemosDirect:"_s, Rule::DirectImport },
        { u"convertMemoToDocument:"_s, Rule::SomeActiveMemo },
        { u"renameDocument:"_s, Rule::OneActiveDocument },
        { u"deleteDocuments:"_s, Rule::SomeActiveDocument },
        { u"openTagTree:"_s, Rule::SomeActiveTag },
        { u"importTranscript:"_s, Rule::MultimediaDocument },
    };
    return rules;
}

} // namespace

// A project without a proxy counts as having no password.
bool VKTWindowedProjectController::projectHasPassword() const
{
    return projectProxy() && projectProxy()->hasPassword();
}

// Works in two steps: the rule sets the enabled state and any effect on the menu item, then the
// checks at the end can still refuse. The result is only the enabled state; hiding and the check
// mark are set on the item itself.
bool VKTWindowedProjectController::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    // Hiding and check marks apply to menu items only. Any other sender just gets the enabled
    // state.
    const bool menuItem = qobject_cast<Platform::MenuItem *>(item.senderObject()) != nullptr;
    const auto found = validationRules().constFind(action);
    const Rule rule = found == validationRules().constEnd() ? Rule::Always : *found;
    // False without a project. It serves two rules: the toggle shows it as a check mark, the
    // calculation needs it to be enabled.
    const bool agreementMode = project() && project()->isInIntercoderAgreementMode();
    bool enabled = true;
    switch (rule) {
    case Rule::Always:
        break;
    case Rule::Edited:
        enabled = isEdited();
        break;
    case Rule::HasPassword:
        enabled = projectHasPassword();
        break;
    case Rule::TextEditing:
        enabled = VKTConstants::isTextEditingEnabled();
        // Set in both directions, so the item comes back once text editing is enabled again.
        if (menuItem)
            item.setHidden(!enabled);
        break;
    case Rule::AgreementToggle:
        // There once the agreement module has installed its sheet and action.
        enabled = intercoderAgreementModeSwitching() != nullptr;
        if (menuItem)
            item.setState(agreementMode ? Platform::ControlState::On : Platform::ControlState::Off);
        break;
    case Rule::InAgreementMode:
        enabled = agreementMode;
        break;
    case Rule::DirectImport:
        // This rule only hides the item; the enabled state stays true.
        if (menuItem)
            item.setHidden(!VKTFeatureDirectImport);
        break;
    case Rule::SomeActiveMemo:
        enabled = !activeMemos().isEmpty();
        break;
    case Rule::OneActiveDocument:
        // Exactly one, since a rename has a single target: with two active documents this is
        // disabled while deleting stays enabled.
        enabled = activeDocuments().size() == 1;
        break;
    case Rule::SomeActiveDocument:
        enabled = !activeDocuments().isEmpty();
        break;
    case Rule::SomeActiveTag:
        enabled = !activeTags().isEmpty();
        break;
    case Rule::MultimediaDocument: {
        // Only the first active document counts: audio first and text second enables the command,
        // the reverse order does not. With no document, or a null one, the type is a null string.
        const QList<VKTDocument *> documents = activeDocuments();
        const QString type = documents.isEmpty() || !documents.first()
            ? QString()
            : documents.first()->rendererType();
        enabled = type == VKTRendererTypeAudio || type == VKTRendererTypeVideo;
        break;
    }
    }
    // The SPSS export is there once its sheet and its action are.
    if (action == u"exportSPSS:"_s && !VKTExportSheets::spssExportIsAvailable())
        return false;
    // What this build lacks stays disabled, after the item got its other effects; an import is
    // there once its module has registered the action behind it.
    if (unavailableCommands().contains(action) && !importActionIsAvailable(action)
        && !toolWindowIsAvailable(action))
        return false;
    // Reached when neither check refused, so the rule decides. If "autoCoding:" is listed as
    // unavailable, its registered window kind lifts the refusal, and having no row it counts as
    // Always and is enabled.
    return enabled;
}
