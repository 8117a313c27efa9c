#include "ProjectMergeUI/VKTProjectMergeUI.h"

#include "Conversion/VKTWordWriter.h"
#include "Externals/WZFoundation/Sheet/NSAlert+Blocks.h"
#include "Library/VKTProjectLibraryController.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectControllerUI/VKTProjectImportActions.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "ProjectMerge/VKTImportAndMergeProjectAction.h"
#include "ProjectMerge/VKTMergeProjectAction.h"
#include "ProjectMergeUI/ProjectMergeUILogging.h"
#include "ProjectMergeUI/VKTProjectDifferenceWindowController.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QUrl>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString mergeUIText(const char *text)
{
    return QCoreApplication::translate("Localizable", text);
}

bool writeMergeReportDocument(const QUrl &reportURL, const QUrl &targetURL, quint64 format,
                              Platform::Error *error)
{
    VKTWordWriter writer;
    return writer.exportWord(reportURL, targetURL, format, error);
}

// The merge command's report: the page written as a document of the accessory's format.
class VKTMergeReportDocumentAction : public VKTAction
{
public:
    VKTMergeReportDocumentAction(quint64 format, const QUrl &url, const QUrl &reportURL)
        : m_format(format)
        , m_url(url)
        , m_reportURL(reportURL)
    { }
    QString className() const override { return u"VKTMergeReportDocumentAction"_s; }
    VKTActionResultPtr performWithContext(VKTActionContext &) override
    {
        Platform::Error error;
        if (!writeMergeReportDocument(m_reportURL, m_url, m_format, &error))
            return VKTActionResult::failureWithError(error);
        return VKTActionResult::success();
    }

private:
    quint64 m_format;
    QUrl m_url;
    QUrl m_reportURL;
};

// The review on the open project's sheet: keep (1), take over (2), or cancelled (0).
quint64 reviewMerge(VKTMergeProjectAction &action)
{
    Platform::Window *window
        = VKTProjectMergeUI::sheetWindowForProjectProxy(action.targetProjectProxy());
    if (!window) {
        TAVREL_LOG(lcProjectMergeUI, Warning) << "No project window to review the merge on";
        return VKTMergeStrategyReview;
    }
    std::optional<quint64> answer;
    QEventLoop loop;
    auto *controller = new VKTProjectDifferenceWindowController;
    controller->showSheetWithNodes(action.rootNodes(), window, [&](bool accepted, bool keep) {
        answer = accepted ? (keep ? VKTMergeStrategyKeepTarget : VKTMergeStrategyTakeSource)
                          : VKTMergeStrategyReview;
        loop.quit();
    });
    // The handler runs a moment after the sheet's own modal loop has ended.
    if (!answer)
        loop.exec();
    controller->deleteLater();
    return *answer;
}

void noteNoChanges(VKTMergeProjectAction &action)
{
    Platform::Alert alert;
    alert.setAlertStyle(Platform::AlertStyle::Informational);
    alert.setMessageText(mergeUIText("Merge Successful"));
    alert.setInformativeText(mergeUIText("The merged project did not contain any changes."));
    alert.addButton(mergeUIText("OK"));
    Platform::Window *window
        = VKTProjectMergeUI::sheetWindowForProjectProxy(action.targetProjectProxy());
    if (window)
        Blocks::vkt_runSheetModalForWindow(alert, window);
    else
        alert.runModal();
}

} // namespace

namespace VKTProjectMergeUI {

Platform::Window *sheetWindowForProjectProxy(const VKTProjectProxy *proxy)
{
    const auto library = VKTProjectLibraryController::sharedProjectLibraryController();
    if (!proxy || !library)
        return nullptr;
    const std::shared_ptr<VKTManagedObjectContext> main = library->managedObjectContext();
    if (!main)
        return nullptr;
    Platform::Error error;
    const auto *own
        = dynamic_cast<VKTProjectProxy *>(main->existingObjectWithID(proxy->objectID(), &error));
    const auto controller = std::dynamic_pointer_cast<VKTWindowedProjectController>(
        library->projectControllerForProjectProxy(own));
    return controller ? controller->windowForSheet() : nullptr;
}

void install()
{
    VKTProjectImportActions::registerMaker(u"mergeProject:"_s, [](VKTProject *, const QUrl &url) {
        return std::make_shared<VKTImportAndMergeProjectAction>(url);
    });
    VKTProjectImportActions::setReportMaker(
        [](quint64 format, const QUrl &url, const QUrl &reportURL) -> VKTActionPtr {
            return std::make_shared<VKTMergeReportDocumentAction>(format, url, reportURL);
        });
    VKTProjectDifferenceWindowController::setReportWriter(writeMergeReportDocument);
    VKTMergeProjectAction::setReviewHook(reviewMerge);
    VKTMergeProjectAction::setNoChangesAlertHook(noteNoChanges);
}

void uninstall()
{
    VKTProjectImportActions::unregisterMaker(u"mergeProject:"_s);
    VKTProjectImportActions::setReportMaker({});
    VKTProjectDifferenceWindowController::setReportWriter({});
    VKTMergeProjectAction::setReviewHook({});
    VKTMergeProjectAction::setNoChangesAlertHook({});
}

} // namespace VKTProjectMergeUI
