// The project window's report commands and their validation.

#include "ExportsUI/VKTProjectWindowController_Reports.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSString+VKTLocalization.h"
#include "Exports/VKTReportPresets.h"
#include "ExportsUI/VKTReportOptionsPresenting.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/FileSystem/TemporaryFile.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Bundle.h"
#include "ProjectController/VKTProjectController.h"
#include "ProjectWindowUI/VKTProjectWindowController.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;

VKTReportOptionsPresenting::~VKTReportOptionsPresenting() = default;

namespace {

QString reportsLocalized(const char *english)
{
    // The English text serves as both the lookup key and the fallback.
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

std::shared_ptr<VKTReportOptionsPresenting> &reportsPresenter()
{
    // Created on first use and returned by reference, so setPresenter() can assign through it. It
    // starts as null, which the commands and their validation treat as reports being unavailable.
    static std::shared_ptr<VKTReportOptionsPresenting> presenter;
    return presenter;
}

VKTProjectWindowControllerReports::ActionPerformer &reportsPerformer()
{
    static VKTProjectWindowControllerReports::ActionPerformer performer;
    return performer;
}

// What a window or list keeps of its reports: the options window opened last.
class VKTReportsOfWindow : public QObject
{
public:
    // Being a child of the owner ties the two lifetimes: when the owner is destroyed this object
    // goes too and releases its reference to the options window.
    explicit VKTReportsOfWindow(QObject *parent)
        : QObject(parent)
    {
        setObjectName(u"VKTReportsOfWindow"_s);
    }
    std::shared_ptr<QObject> reportOptionsWindowController;

    static VKTReportsOfWindow *of(QObject &owner)
    {
        // The holder is found by object name, so the name here must match the one set in the
        // constructor. Only direct children count; otherwise a window could pick up the holder of
        // a list nested inside it.
        auto *found = owner.findChild<VKTReportsOfWindow *>(u"VKTReportsOfWindow"_s,
                                                            Qt::FindDirectChildrenOnly);
        return found ? found : new VKTReportsOfWindow(&owner);
    }
};

void openReportOptions(VKTProjectWindowController &window, const VKTReportPreset &preset)
{
    VKTReportOptionsPresenting *presenter = reportsPresenter().get();
    if (!presenter || !presenter->offersReportOptions()) {
        Platform::Application::shared().beep();
        return;
    }
    VKTReportOptionsRequest request;
    request.projectController = window.projectController();
    request.managedObjectContext = window.managedObjectContext();
    // With a display name of "Study" and a preset title of "Codes" the request is named "Study -
    // Codes". Without a project controller the part before the dash is empty.
    request.name = u"%1 - %2"_s.arg(
        request.projectController ? request.projectController->displayName() : QString(),
        reportsLocalized(preset.title));
    request.entityResultType = preset.entityResultType;
    request.entityOptionTemplate = preset.entityOptionTemplate;
    request.groupingOptionTemplate = preset.groupingOptionTemplate;
    request.grouping = preset.grouping;
    // The window lives while its sheet is shown: the project window holds it until the next
    // report.
    VKTReportsOfWindow::of(window)->reportOptionsWindowController
        = presenter->showReportOptions(window, request);
}

class ReportCommands : public VKTProjectWindowController::CommandExtension
{
public:
    void registerCommands(VKTProjectWindowController &window) override
    {
        // The handlers capture a guarded pointer and a copy of the selector, not the window or the
        // loop's preset. Each call looks the preset up again and does nothing if the window or the
        // preset is gone.
        const QPointer<VKTProjectWindowController> weak(&window);
        for (const VKTReportPreset &preset : VKTReportPresets::optionReports())
            window.addActionHandler(preset.selector, [weak, selector = preset.selector](QObject *) {
                if (const VKTReportPreset *found = VKTReportPresets::optionReport(selector);
                    weak && found)
                    openReportOptions(*weak, *found);
            });
        for (const VKTStylesheetReportPreset &preset : VKTReportPresets::stylesheetReports())
            window.addActionHandler(preset.selector, [weak, selector = preset.selector](QObject *) {
                const VKTStylesheetReportPreset *found
                    = VKTReportPresets::stylesheetReport(selector);
                if (!weak || !found)
                    return;
                // The presenter is looked up when the command runs, not when it is registered, so
                // one set after the window was made still serves it.
                if (!reportsPresenter()) {
                    Platform::Application::shared().beep();
                    return;
                }
                // The resource's place, also when this build lacks it: the action then fails
                // with the missing file.
                const QUrl stylesheet(u"qrc%1/Stylesheets/%2.xsl"_s.arg(
                    Platform::Bundle::mainBundle().resourcePath(), found->stylesheet));
                VKTProjectWindowControllerReports::exportReportWithStylesheetURL(
                    *weak, stylesheet, reportsLocalized(found->title), 0);
            });
    }

    // Answers no value for an action that is not a report command, which is distinct from false:
    // false disables the item, no value expresses no opinion.
    std::optional<bool> validate(VKTProjectWindowController &window,
                                 Platform::UserInterfaceItem &item) override
    {
        const QString action = item.action();
        if (!VKTReportPresets::optionReport(action) && !VKTReportPresets::stylesheetReport(action))
            return std::nullopt;
        // A stylesheet report needs only a presenter, while an options report also needs one that
        // offers report options. With a presenter that offers none, the former can be available
        // and the latter is not.
        const bool available = reportsPresenter() != nullptr
            && (VKTReportPresets::stylesheetReport(action)
                || reportsPresenter()->offersReportOptions());
        // The tip is also cleared when reports are available, so an earlier text does not linger.
        // It reflects the presenter only: an item disabled for lack of a project has no tip.
        if (auto *menuItem = qobject_cast<Platform::MenuItem *>(item.senderObject()))
            menuItem->setToolTip(available ? QString()
                                           : reportsLocalized("Reports are not available yet"));
        return available && window.project() != nullptr;
    }
};

} // namespace

namespace VKTProjectWindowControllerReports {

void install()
{
    // The extension object is static, so repeated calls pass the same one.
    static const auto commands = std::make_shared<ReportCommands>();
    VKTProjectWindowController::addCommandExtension(commands);
}

VKTReportOptionsPresenting *presenter()
{
    // A borrowed pointer: setPresenter() releases the module's reference to the old presenter, so
    // do not store it.
    return reportsPresenter().get();
}

void setPresenter(std::shared_ptr<VKTReportOptionsPresenting> presenter)
{
    reportsPresenter() = std::move(presenter);
}

std::shared_ptr<QObject> reportOptionsWindowController(VKTProjectWindowController &window)
{
    // Asking also creates the window's holder if it has none yet; the answer is then null.
    return VKTReportsOfWindow::of(window)->reportOptionsWindowController;
}

void keepReportOptionsWindowController(QObject &owner, std::shared_ptr<QObject> controller)
{
    // The assignment releases the controller of the owner's previous report. Passing null just
    // releases it.
    VKTReportsOfWindow::of(owner)->reportOptionsWindowController = std::move(controller);
}

void setActionPerformer(ActionPerformer performer)
{
    reportsPerformer() = std::move(performer);
}

void exportReportWithStylesheetURL(VKTProjectWindowController &window, const QUrl &stylesheetURL,
                                   const QString &title, quint64 options)
{
    TAVREL_PARAMETER_ASSERT(!stylesheetURL.isEmpty());
    TAVREL_PARAMETER_ASSERT(!title.isEmpty());
    VKTReportOptionsPresenting *presenter = reportsPresenter().get();
    if (!presenter) {
        Platform::Application::shared().beep();
        return;
    }
    // The page stays in the temporary folder after its preview closes.
    Platform::TemporaryFile file;
    file.setPrefix(u"VKTReport-"_s);
    file.setSuffix(u".html"_s);
    // The file object is local, so with deletion left on the page would go when this method
    // returns.
    file.setDeleteOnDestruction(false);
    const QString path = file.path();
    if (path.isEmpty()) {
        VKTWindowController::presentErrorFromResponder(&window, file.error());
        return;
    }
    const VKTActionPtr action = presenter->reportExportAction(
        QUrl::fromLocalFile(path), window.project(), stylesheetURL, options);
    // The action may outlast the window, so the guarded pointer is tested before window is used
    // again.
    const QPointer<VKTProjectWindowController> alive(&window);
    // A performer that was set takes the place of the action pipeline; an empty one falls through
    // to it.
    const VKTActionResultPtr result = reportsPerformer()
        ? reportsPerformer()(window, action)
        : VKTActions::performActionFromInterface(&window, action);
    // Only a page that was written is shown: a failure has been presented by the pipeline, and
    // an unchanged result wrote nothing. The file made for a page that is not shown goes.
    if (!alive || !result || !result->isValid()) {
        QFile::remove(path);
        return;
    }
    // The page is read back from disk because the action's result carries only the outcome here.
    // Its bytes are decoded as UTF-8 below, so the action has to write that encoding.
    QFile page(path);
    if (!page.open(QIODevice::ReadOnly)) {
        // The error tells the two cases apart: a file that is there but cannot be opened reports
        // EACCES, one that has vanished reports ENOENT.
        VKTWindowController::presentErrorFromResponder(
            &window, Platform::Error::posix(QFileInfo::exists(path) ? EACCES : ENOENT, path));
        return;
    }
    presenter->showReportPreview(window, title, QString::fromUtf8(page.readAll()));
}

} // namespace VKTProjectWindowControllerReports
