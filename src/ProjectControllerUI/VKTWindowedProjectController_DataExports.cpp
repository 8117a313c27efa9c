// The project's table exports: the code list and the statistical case table, each built by its
// action and then handed to the spreadsheet save flow; the SPSS export's settings sheet and
// save panel.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "Common/NSString+VKTLocalization.h"
#include "Exports/VKTExportStatisticalDataAction.h"
#include "Exports/VKTSPSSExportSettings.h"
#include "Exports/VKTTagListExportAction.h"
#include "Externals/WZFoundation/Sheet/NSSavePanel+WZBlocks.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/FilePanel.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectControllerUI/VKTExportSheets.h"
#include "Shell/VKTApplicationState.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The English text is both lookup key and fallback, so a string with no translation still comes
// out in English.
QString dataExportsLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

// Tells the table exports whether the action has built its workbook. A missing result counts as
// not completed, so callers need just one test before they read the action's export.
bool VKTWindowedProjectController::performWorkbookAction(const VKTActionPtr &action,
                                                         QObject *sender)
{
    const VKTActionResultPtr result = performCommandAction(action, sender);
    return result && result->hasCompleted();
}

// Gathers the tags of the whole project and leaves the export itself to exportCodeListOfTags,
// which takes a list of any origin.
void VKTWindowedProjectController::exportCodeList(QObject *sender)
{
    Platform::ManagedObjectContext *context
        = project() ? project()->managedObjectContext() : nullptr;
    if (!context) {
        Platform::Application::shared().beep();
        return;
    }
    QList<VKTTag *> tags;
    // The store hands back plain managed objects, so each is cast, and a tag already marked
    // deleted is left out of the list.
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*context, u"Tag"_s))
        if (auto *tag = dynamic_cast<VKTTag *>(object); tag && !tag->isDeleted())
            tags.append(tag);
    exportCodeListOfTags(tags, sender);
}

void VKTWindowedProjectController::exportCodeListOfTags(const QList<VKTTag *> &tags,
                                                        QObject *sender)
{
    // Performing the action may end this controller's life or the sender's. The guard is tested
    // before any member is touched again, and a sender that has gone reaches exportExcel as null.
    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    const auto action = std::make_shared<VKTTagListExportAction>(tags);
    if (!performWorkbookAction(action, sender) || !guard)
        return;
    // Without a project, the display name of the controller stands in for the first half of the
    // file name.
    const QString projectName = project() ? project()->name() : displayName();
    // Both values go into one arg() call, which fills the places in a single pass. A project named
    // "Study %2" thus gives "Study %2 - Code List" in English, where chained calls would replace
    // the %2 inside the name.
    exportExcel(action->excelExport(), from,
                u"%1 - %2"_s.arg(projectName, dataExportsLocalized("Code List")), nullptr);
}

void VKTWindowedProjectController::exportStatisticalData(QObject *sender)
{
    if (!project()) {
        Platform::Application::shared().beep();
        return;
    }
    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    const auto action = std::make_shared<VKTExportStatisticalDataAction>(project());
    // The project is asked for again because the file name below reads it after the action has
    // run.
    if (!performWorkbookAction(action, sender) || !guard || !project())
        return;
    // The name goes in after the lookup, since the text with its %@ is the key. For a project
    // called "Interviews" the English result is "Interviews - statistical data".
    exportExcel(action->excelExport(), from,
                dataExportsLocalized("%@ - statistical data").replace(u"%@"_s, project()->name()),
                nullptr);
}

// Last step of both ways through exportSPSS. The action comes from an installed maker function,
// and with no maker, or one that returns null, the user hears a beep and nothing runs.
void VKTWindowedProjectController::performSPSSExport(
    const std::shared_ptr<const VKTSPSSExportSettings> &settings, QObject *sender)
{
    const VKTExportSheets::SPSSActionMaker &maker = VKTExportSheets::spssActionMaker();
    const VKTActionPtr action = maker ? maker(settings) : nullptr;
    if (!action) {
        Platform::Application::shared().beep();
        return;
    }
    performCommandAction(action, sender);
}

// Runs in stages that each return at once: the settings sheet, then for target 0 a save panel,
// then performSPSSExport. The callbacks share one settings object, which their captures keep alive
// between the stages.
void VKTWindowedProjectController::exportSPSS(QObject *sender)
{
    VKTExportSheets *sheets = VKTExportSheets::installed();
    Platform::Window *window = windowForSheet();
    if (!VKTExportSheets::spssExportIsAvailable() || !sheets || !window) {
        Platform::Application::shared().beep();
        return;
    }
    // The sheet edits this object; it becomes the current settings once confirmed.
    auto settings = std::make_shared<VKTSPSSExportSettings>(
        VKTApplicationState::sharedInstance().spssSettings());
    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    sheets->showSPSSExportSheet(
        *this, settings, window, [this, guard, from, settings](int returnCode) {
            // The guard comes first, as the sheet can outlast the controller. Return code 0 drops
            // the edited object and leaves the stored settings as they were.
            if (!guard || returnCode == 0)
                return;
            // Stored before the save panel opens, so cancelling that panel still keeps the choices
            // made in the sheet.
            VKTApplicationState::sharedInstance().setSpssSettings(settings->toDictionary());
            // Any target other than 0 needs no file name and is exported straight away.
            if (settings->exportTarget() != 0) {
                performSPSSExport(settings, from);
                return;
            }
            Platform::Window *sheetWindow = windowForSheet();
            if (!sheetWindow)
                return;
            auto panel = std::make_shared<Platform::SavePanel>();
            const QUrl previous = settings->exportURL();
            // Proposes the last file's name without its final suffix: "/data/run.v2.sps" gives
            // "run.v2".
            panel->setNameFieldStringValue(
                previous.isEmpty() ? dataExportsLocalized("Export SPSS")
                                   : QFileInfo(previous.toLocalFile()).completeBaseName());
            panel->setNameFieldLabel(dataExportsLocalized("Export as:"));
            panel->setAllowedFileTypes({ u"sps"_s });
            // The handler holds the panel as well as the settings, because this function returns
            // while the panel is still open and the path is read from it later.
            WZBlocks::wz_beginSheetModalForWindow(
                *panel, sheetWindow,
                [this, guard, from, settings, panel](Platform::ModalResponse response) {
                    if (!guard || response != Platform::ModalResponseOK)
                        return;
                    settings->setExportURL(QUrl::fromLocalFile(panel->path()));
                    // Stored a second time because the settings now carry the chosen URL, from
                    // which the next export takes its proposed name.
                    VKTApplicationState::sharedInstance().setSpssSettings(settings->toDictionary());
                    performSPSSExport(settings, from);
                });
        });
}
