/*
 * Carries out the application-wide commands as the last link of the responder chain.
 * installCommands() ties selector texts to methods, and addCommandHandler() wraps each of its
 * methods in guardedCommand(), so that an exception ends in a report and not in the event loop.
 * validateUserInterfaceItem() decides by the same texts what is enabled, hidden or ticked, so a
 * new command needs an entry in both places. The longer commands build actions and hand them to
 * VKTActions::performAction(); the conversion report is made in one such run and mailed in a
 * second that depends on the first.
 */
#include "ShellUI/VKTAppDelegate.h"

#include "Actions/VKTCompoundAction.h"
#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Library/VKTCreateContentHandlesAction.h"
#include "Library/VKTCreateMailWithAttachmentsAction.h"
#include "Library/VKTCreateQHTMLConverterFeedbackMailAction.h"
#include "Library/VKTSupportDataAction.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Workspace.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Text/StringFormat.h"
#include "Shell/VKTConstants.h"
#include "Shell/VKTTelemetryManager.h"
#include "ShellUI/ShellUILogging.h"
#include "ShellUI/VKTAboutWindowController.h"
#include "ShellUI/VKTAppLaunchPresenter.h"
#include "ShellUI/VKTPreferencesWindowController.h"

#include <QDir>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

QString appDelegateCommandText(const char *english)
{
    // The English text is passed as the key and also as the text, so rewording a message changes
    // its key as well.
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

// The selectors the delegate answers that only end the responder chain when no window handles
// them.
const QStringList &appDelegateFallbackSelectors()
{
    // Used twice: installCommands() gives each of these an empty handler, and
    // validateUserInterfaceItem() keeps them disabled. "newTextDocument:" is the one with a
    // visibility rule of its own there.
    static const QStringList selectors
        = { u"newTextDocument:"_s, u"toggleJumpBar:"_s,   u"toggleNavigator:"_s, u"toggleFilter:"_s,
            u"toggleMargin:"_s,    u"toggleInspector:"_s, u"pinWindow:"_s };
    return selectors;
}

} // namespace

QString VKTAppDelegate::helpURLDefaultsKey()
{
    return u"VKTHelpURL"_s;
}

QUrl VKTAppDelegate::helpURL()
{
    const QString stored
        = Platform::UserDefaults::standardUserDefaults().stringForKey(helpURLDefaultsKey());
    // QUrl keeps the scheme in lower case, so "HTTPS" passes the comparison below too. A stored
    // value without a scheme fails it and the built-in help address is used.
    const QUrl url(stored);
    // Only a web address is opened: a stored "file:" or other scheme would run whatever the
    // desktop opens for it.
    if (!stored.isEmpty() && (url.scheme() == u"https"_s || url.scheme() == u"http"_s))
        return url;
    return QUrl(u"https://www.tavrel.org/help/"_s);
}

void VKTAppDelegate::addCommandHandler(const QString &selector,
                                       void (VKTAppDelegate::*command)(QObject *))
{
    // The selector and the method pointer are captured by value because the handler outlives this
    // call. The inner function may capture by reference, since guardedCommand() runs it before
    // returning.
    addActionHandler(selector, [this, selector, command](QObject *sender) {
        guardedCommand(selector, [&] { (this->*command)(sender); });
    });
}

void VKTAppDelegate::guardedCommand(const QString &name, const std::function<void()> &command)
{
    // Standard exceptions carry a reason that can be shown; others are passed on as null. The
    // temporary UTF-8 text lives until reportException() returns, so its pointer is valid during
    // the call but must not be kept.
    try {
        command();
    } catch (const std::exception &exception) {
        reportException(name.toUtf8().constData(), &exception);
    } catch (...) {
        reportException(name.toUtf8().constData(), nullptr);
    }
}

VKTAboutWindowController *VKTAppDelegate::createAboutWindowController()
{
    // Made on first use and then kept, so repeated commands reach the same controller. The
    // delegate stays the owner, and the returned pointer is valid only as long as the delegate is.
    if (!m_aboutWindowController)
        m_aboutWindowController = std::make_unique<VKTAboutWindowController>();
    return m_aboutWindowController.get();
}

void VKTAppDelegate::showAbout(QObject *sender)
{
    createAboutWindowController()->showAboutWindow(sender);
}

VKTPreferencesWindowController *VKTAppDelegate::createPreferencesWindowController()
{
    // Kept for the delegate's lifetime like the about window's controller, so closing the window
    // does not discard it.
    if (!m_preferencesWindowController)
        m_preferencesWindowController = std::make_unique<VKTPreferencesWindowController>();
    return m_preferencesWindowController.get();
}

void VKTAppDelegate::showPreferences(QObject *sender)
{
    createPreferencesWindowController()->showWindow(sender);
}

void VKTAppDelegate::installCommands()
{
    // The texts must be spelled as in validateUserInterfaceItem(): an action that is not
    // recognised there is reported as disabled, even though its handler exists.
    addCommandHandler(u"showAbout:"_s, &VKTAppDelegate::showAbout);
    addCommandHandler(u"showPreferences:"_s, &VKTAppDelegate::showPreferences);
    addCommandHandler(u"showTelemetryOptInDialog:"_s, &VKTAppDelegate::showTelemetryOptInDialog);
    addCommandHandler(u"checkForUpdates:"_s, &VKTAppDelegate::checkForUpdates);
    addCommandHandler(u"showTAVRELHelp:"_s, &VKTAppDelegate::showTAVRELHelp);
    addCommandHandler(u"showFeedbackWindow:"_s, &VKTAppDelegate::showFeedbackWindow);
    addCommandHandler(u"exportTechSupportInformation:"_s,
                      &VKTAppDelegate::exportTechSupportInformation);
    // Relayed by the project and library controllers (no sender argument in the selector).
    addActionHandler(u"createFeedbackMail"_s, [this](QObject *) { createFeedbackMail(); });
    // These do nothing, so they are registered without the exception guard.
    for (const QString &selector : appDelegateFallbackSelectors())
        addActionHandler(selector, [](QObject *) {});
    installDebugCommands();
}

void VKTAppDelegate::showTelemetryOptInDialog(QObject *)
{
    // The manager is set from outside through setTelemetryManager(); until then the command does
    // nothing.
    if (m_telemetryManager)
        m_telemetryManager->showTelemetryOptInDialog();
}

void VKTAppDelegate::checkForUpdates(QObject *)
{
    // The switch was read from the no-updates marker at launch. When it is on there is only a log
    // line; when it is off the user is told that an administrator has disabled the check.
    if (m_updatesEnabled) {
        // No update framework on this system: the command is hidden (no updater), and a call
        // that comes anyway has nothing to start.
        TAVREL_LOG(lcShellUI, Info).noquote()
            << u"Automatic updates are not available on this system."_s;
        return;
    }
    Platform::Alert alert;
    alert.setAlertStyle(Platform::AlertStyle::Warning);
    alert.setMessageText(appDelegateCommandText("Checking for updates is disabled."));
    alert.setInformativeText(appDelegateCommandText(
        "Checking for Tavrel updates has been disabled on this computer. Please "
        "contact an administrator to lift this restriction, or to install a newer "
        "version."));
    alert.addButton(appDelegateCommandText("OK"));
    alert.runModal();
}

void VKTAppDelegate::showTAVRELHelp(QObject *)
{
    Platform::Workspace::sharedWorkspace().openURL(helpURL());
}

void VKTAppDelegate::showFeedbackWindow(QObject *)
{
    // Leads to the same method as the "createFeedbackMail" selector, so both ways of asking for
    // feedback behave alike.
    createFeedbackMail();
}

void VKTAppDelegate::exportTechSupportInformation(QObject *sender)
{
    exportSupportData(sender);
}

void VKTAppDelegate::exportSupportData(QObject *sender)
{
    Platform::OpenPanel panel;
    panel.setTitle(appDelegateCommandText("Choose a directory to store the support data"));
    panel.setCanChooseFiles(false);
    panel.setCanChooseDirectories(true);
    panel.setAllowsMultipleSelection(false);
    // Cancelling and an empty choice both end the command before anything is written.
    if (panel.runModal() != Platform::ModalResponseOK || panel.path().isEmpty())
        return;
    // Cleaning removes a trailing slash and resolves "..", so "/home/x/../data/" becomes
    // "/home/data" and the joined paths below get a single separator.
    const QString folder = QDir::cleanPath(panel.path());
    const QString projectsName = u"Projects.vrqinfo"_s;
    const QString infoName = u"General.vrqinfo"_s;
    const QString projectsPath = folder + u'/' + projectsName;
    const QString infoPath = folder + u'/' + infoName;
    // One existing file is enough to ask, and the answer covers both. The question comes before
    // the action runs, since that is what writes the files.
    if (Platform::FileSystem::exists(projectsPath) || Platform::FileSystem::exists(infoPath)) {
        Platform::Alert alert;
        alert.setAlertStyle(Platform::AlertStyle::Warning);
        alert.setMessageText(
            appDelegateCommandText("Support tech data files already exist in that directory."));
        alert.setInformativeText(
            appDelegateCommandText("Press OK to overwrite or Cancel to abort."));
        // "OK" has to be added first: the test below takes only the first button as consent, and
        // every other answer leaves the existing files alone.
        alert.addButton(appDelegateCommandText("OK"));
        alert.addButton(appDelegateCommandText("Cancel"));
        if (alert.runModal() != Platform::ModalResponseFirstButton)
            return;
    }
    // The action's own error display is off because a failure gets its own alert below, which
    // names the support address.
    VKTPerformOptions options;
    options.showHUD = false;
    options.presentError = false;
    options.windowForSheet = nullptr;
    // A cast across to another base class: it gives null when the sender is null or is no
    // Platform::Object.
    options.sender = dynamic_cast<const Platform::Object *>(sender);
    // The slash at the end marks the URL as a folder; without it, resolving a file name against
    // the URL would replace the folder's own name. The two names are the ones checked above and
    // revealed below, so all three uses must stay in step.
    const VKTActionResultPtr result
        = VKTActions::performAction(&Platform::Application::shared(),
                                    std::make_shared<VKTSupportDataAction>(
                                        QUrl::fromLocalFile(folder + u'/'), projectsName, infoName),
                                    options);
    if (result && result->isFailure()) {
        const QString informative = VKTLocalization::VKTLocalizedString(
            "VKTAppDelegate.exportSupportData.alert.unableToExport.informativeText",
            u"Tavrel was unable to export tech support data. Please contact our support directly "
            "via <%1>."_s.arg(VKTConstants::supportEmailAddress()));
        Platform::Alert alert;
        alert.setAlertStyle(Platform::AlertStyle::Critical);
        alert.setMessageText(appDelegateCommandText("Unable to export tech data for support."));
        alert.setInformativeText(VKTLocalization::vkt_stringByAppendingLocalizedDescriptionForError(
            informative, result->error(), true));
        alert.addButton(appDelegateCommandText("OK"));
        alert.runModal();
        return;
    }
    // Revealing hands the files over as file URLs; a failure is of no consequence.
    Platform::Workspace::sharedWorkspace().activateFileViewerSelectingURLs(
        { QUrl::fromLocalFile(projectsPath), QUrl::fromLocalFile(infoPath) });
}

std::shared_ptr<VKTCompoundAction>
VKTAppDelegate::converterFeedbackReportAction(const QList<VKTConversionResult> &results,
                                              const QList<Platform::Error> &detailedErrors)
{
    // Sets, so a file that occurs in several records is reported once. Records of A (QHTML), A
    // (QHTML) and B (not QHTML) give {A} and {B}.
    QSet<QUrl> qhtmlFailures;
    QSet<QUrl> genericFailures;
    for (const VKTConversionResult &result : results) {
        // A record without the file from before its conversion has nothing to attach.
        if (result.preConversionURL.isEmpty())
            continue;
        (result.isQHTML ? qhtmlFailures : genericFailures).insert(result.preConversionURL);
    }
    // Null tells the caller that there is nothing to report, so no progress window appears and no
    // mail is made.
    if (qhtmlFailures.isEmpty() && genericFailures.isEmpty())
        return nullptr;
    // Stays without a value when there are no errors, which is different from holding an empty
    // list: without a value, no "DetailedErrors.txt" is made.
    std::optional<QVariantList> errors;
    if (!detailedErrors.isEmpty()) {
        errors.emplace();
        for (const Platform::Error &error : detailedErrors)
            errors->append(QVariant::fromValue(error));
    }
    // converterFeedbackMailAction() walks these in the same order, so their order here is the
    // order of the attachments. Both archive names also appear in the text of the mail and must be
    // changed together with it.
    const QList<VKTActionPtr> actions {
        std::make_shared<VKTSupportDataAction>(QUrl(), QString(), u"General.vrqinfo"_s),
        std::make_shared<VKTCreateQHTMLConverterFeedbackMailAction>(
            QUrl(), qhtmlFailures, genericFailures, errors, u"Failure-Report.vrqinfo"_s),
    };
    return std::make_shared<VKTCompoundAction>(actions, false,
                                               appDelegateCommandText("Generating Report"));
}

std::shared_ptr<VKTCreateMailWithAttachmentsAction>
VKTAppDelegate::converterFeedbackMailAction(const VKTCompoundAction &report)
{
    QList<QUrl> attachments;
    // The archives are recognised by the type of the action that made them, not by position, and
    // any other action is passed over. The report must have been performed before, because the
    // file locations are read from its finished actions.
    for (const VKTActionPtr &action : report.actions()) {
        if (const auto *support = dynamic_cast<const VKTSupportDataAction *>(action.get()))
            attachments.append(support->infoZipFile());
        else if (const auto *failures
                 = dynamic_cast<const VKTCreateQHTMLConverterFeedbackMailAction *>(action.get()))
            attachments.append(failures->zipFile());
    }
    // The version is inserted after the lookup, so a translation can put the placeholder where its
    // grammar needs it.
    const QString subject = Platform::stringWithFormat(
        appDelegateCommandText("Library migration issues report Tavrel v%@"),
        { Platform::Bundle::mainBundle().shortVersionString() });
    const QString body = appDelegateCommandText(
        "(The file \"General.vrqinfo\" contains general info about your computer, such as "
        "processor, operating system version, etc. The file \"Failure-Report.vrqinfo\" contains "
        "documents, comments, and/or memos that could not be converted. We do treat your data "
        "confidentially, and only use these files to help us fix technical issues)");
    return std::make_shared<VKTCreateMailWithAttachmentsAction>(
        VKTConstants::migrationIssuesEmailAddress(), subject, body, attachments);
}

void VKTAppDelegate::createQHTML2ConverterFeedbackMailWithConversionResults(
    const QVariantList &conversionResults, const QList<Platform::Error> &detailedErrors)
{
    QList<VKTConversionResult> results;
    // The records arrive as variant maps, which keeps the conversion's result type out of the
    // interface. A variant that is no map is read as an empty one.
    for (const QVariant &record : conversionResults)
        results.append(VKTConversionResult::fromVariantMap(record.toMap()));
    // Held here beyond its run, because the mail step reads the archive locations from this same
    // object.
    const std::shared_ptr<VKTCompoundAction> report
        = converterFeedbackReportAction(results, detailedErrors);
    if (!report)
        return;
    Platform::Application &application = Platform::Application::shared();
    VKTPerformOptions options;
    // Packing may take a while, hence the progress window. Errors are not presented, so the log
    // lines below are their only trace in this method.
    options.withProgressWindow = true;
    options.showHUD = false;
    options.presentError = false;
    options.windowForSheet = nullptr;
    const VKTActionResultPtr reported = VKTActions::performAction(&application, report, options);
    // The mail is made only from a completed report. A cancelled one ends silently since the user
    // chose it; a real failure is logged.
    if (!reported || reported->hasNotCompleted()) {
        if (reported && !reported->isCancelled())
            TAVREL_LOG(lcShellUI, Warning).noquote()
                << u"The conversion issue report could not be generated: %1"_s.arg(
                       reported->error().localizedDescription());
        return;
    }
    // The options are used again for the mail, so the settings against HUD and error display still
    // hold; only the progress window is turned off.
    options.withProgressWindow = false;
    // The mail action is built only now, after the first run, because it collects the archives
    // that run produced.
    const VKTActionResultPtr mailed
        = VKTActions::performAction(&application, converterFeedbackMailAction(*report), options);
    if (mailed && mailed->isFailure())
        TAVREL_LOG(lcShellUI, Warning).noquote()
            << u"The conversion issue report could not be mailed: %1"_s.arg(
                   mailed->error().localizedDescription());
}

bool VKTAppDelegate::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    // While a modal window shows, every item is disabled. Returning this early also leaves its
    // hidden state and tick as they were.
    if (Platform::Application::shared().isModalWindowShowing())
        return false;
    const QString action = item.action();
    if (action == u"showAbout:"_s || action == u"showPreferences:"_s)
        return true;
    if (action == u"checkForUpdates:"_s) {
        // There is never an updater here.
        item.setHidden(true);
        return false;
    }
    // Must stand before the test of the fallback list, which also contains this selector and would
    // hide the item in every case. Here it is hidden only when text editing is off, and disabled
    // either way, as the delegate's handler for it is empty.
    if (action == u"newTextDocument:"_s) {
        item.setHidden(!VKTConstants::isTextEditingEnabled());
        return false;
    }
    // Validation reaches this point for commands that only have an empty handler here, so the item
    // would have no effect.
    if (appDelegateFallbackSelectors().contains(action)) {
        item.setHidden(true);
        return false;
    }
    if (action == u"showTAVRELHelp:"_s || action == u"showFeedbackWindow:"_s
        || action == u"exportTechSupportInformation:"_s)
        return true;
    if (action == u"showTelemetryOptInDialog:"_s) {
        // The tick shows the present consent. Without a manager it is off, yet the item stays
        // enabled.
        item.setState(m_telemetryManager && m_telemetryManager->isTelemetryEnabled()
                          ? Platform::ControlState::On
                          : Platform::ControlState::Off);
        return true;
    }
    // The flag separates "not a debug command" from "a debug command that is disabled", which a
    // plain false could not tell apart. Whatever nobody recognises ends up disabled.
    bool handled = false;
    const bool enabled = validateDebugMenuItem(item, &handled);
    if (handled)
        return enabled;
    return false;
}
