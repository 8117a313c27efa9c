/*
 * Turns the launch chain's requests into blocking alerts, an open panel and actions run on the
 * shared application object. No state is kept between calls, so each one builds its own widget and
 * hands the user's answer back as a return value. Deciding what that answer means for the launch
 * is left to the caller. A library that was chosen comes back as a folder URL, and no choice as an
 * empty optional.
 */
#include "ShellUI/VKTAppLaunchPresenter.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Externals/WZFoundation/Windows/NSResponder+WZErrorPresentationAdditions.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Error.h"
#include "Shell/VKTConstants.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

VKTAppLaunchPresenter::VKTAppLaunchPresenter() = default;
VKTAppLaunchPresenter::~VKTAppLaunchPresenter() = default;

// Returns the raw modal response, not an index: the second of description.buttons gives
// Platform::ModalResponseFirstButton + 1. The order of the buttons is thus part of the contract
// with the caller.
qint64 VKTAppLaunchPresenter::runCriticalAlert(const VKTLaunchAlert &description)
{
    Platform::Alert alert;
    alert.setAlertStyle(Platform::AlertStyle::Critical);
    alert.setMessageText(description.messageText);
    alert.setInformativeText(description.informativeText);
    for (const QString &button : description.buttons)
        alert.addButton(button);
    return alert.runModal();
}

VKTActionResultPtr
VKTAppLaunchPresenter::performActionWithProgressWindow(const VKTActionPtr &action)
{
    VKTPerformOptions options;
    options.withProgressWindow = true;
    options.showHUD = false;
    // With presentation off here, a failure reaches the user only if the caller reads it from the
    // returned result and presents it.
    options.presentError = false;
    options.windowForSheet = nullptr;
    return VKTActions::performAction(&Platform::Application::shared(), action, options);
}

void VKTAppLaunchPresenter::presentError(const Platform::Error &error)
{
    WZErrorPresentationAdditions::presentError(&Platform::Application::shared(), error, nullptr);
}

VKTLaunchPresenter::MissingLibraryChoice
VKTAppLaunchPresenter::missingLibraryChoice(const QString &libraryName)
{
    Platform::Alert alert;
    alert.setAlertStyle(Platform::AlertStyle::Informational);
    alert.setMessageText(
        VKTLocalization::VKTLocalizedString("Missing library", u"Missing library"_s));
    // One substitution: a name holding "%1" or "%@" is shown as it is.
    QString informative = VKTLocalization::VKTLocalizedString("Could not load library \"%@\"",
                                                              u"Could not load library \"%@\""_s);
    alert.setInformativeText(informative.replace(u"%@"_s, libraryName));
    alert.addButton(VKTLocalization::VKTLocalizedString("Use Default Library Location",
                                                        u"Use Default Library Location"_s));
    alert.addButton(
        VKTLocalization::VKTLocalizedString("Choose Library…", u"Choose Library\u2026"_s));
    alert.addButton(VKTLocalization::VKTLocalizedString("Cancel", u"Cancel"_s));
    // Subtracting the first response gives the index in the order the buttons were added above, so
    // reordering them means reordering the cases. Cancel is 2 and shares the default with any
    // other response, so an unexpected end of the alert never picks a library.
    switch (alert.runModal() - Platform::ModalResponseFirstButton) {
    case 0:
        return MissingLibraryChoice::UseDefaultLocation;
    case 1:
        return MissingLibraryChoice::ChooseLibrary;
    default:
        return MissingLibraryChoice::Cancel;
    }
}

std::optional<QUrl> VKTAppLaunchPresenter::chooseLibrary()
{
    // Library bundles are folders here ("tavrellibrary"): the panel chooses folders and takes
    // only those with the extension.
    Platform::OpenPanel panel;
    panel.setTitle(
        VKTLocalization::VKTLocalizedString("Choose Tavrel Library", u"Choose Tavrel Library"_s));
    panel.setCanChooseFiles(false);
    panel.setCanChooseDirectories(true);
    panel.setAllowsMultipleSelection(false);
    panel.setAllowedFileTypes({ u"tavrellibrary"_s });
    if (panel.runModal() != Platform::ModalResponseOK || panel.paths().size() != 1)
        return std::nullopt;
    const QString path = panel.path();
    const Platform::UniformType type
        = Platform::UniformType::fromFilenameExtension(QFileInfo(path).suffix());
    // The answer is checked again whatever the panel's filter let through: a plain file with the
    // right extension is refused. The caller gets the same empty result as for a cancelled panel.
    if (!type.conformsTo(VKTLibraryUTI) || !QFileInfo(path).isDir())
        return std::nullopt;
    return QUrl::fromLocalFile(path.endsWith(u'/') ? path : path + u'/');
}
