// The project's table exports: the code list and the statistical case table, each built by its
// action and then handed to the spreadsheet save flow.

#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "Common/NSString+VKTLocalization.h"
#include "Exports/VKTExportStatisticalDataAction.h"
#include "Exports/VKTTagListExportAction.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Application.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

using namespace Qt::StringLiterals;

namespace {

QString dataExportsLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

bool VKTWindowedProjectController::performWorkbookAction(const VKTActionPtr &action,
                                                         QObject *sender)
{
    const VKTActionResultPtr result = performCommandAction(action, sender);
    return result && result->hasCompleted();
}

void VKTWindowedProjectController::exportCodeList(QObject *sender)
{
    Platform::ManagedObjectContext *context
        = project() ? project()->managedObjectContext() : nullptr;
    if (!context) {
        Platform::Application::shared().beep();
        return;
    }
    QList<VKTTag *> tags;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*context, u"Tag"_s))
        if (auto *tag = dynamic_cast<VKTTag *>(object); tag && !tag->isDeleted())
            tags.append(tag);
    exportCodeListOfTags(tags, sender);
}

void VKTWindowedProjectController::exportCodeListOfTags(const QList<VKTTag *> &tags,
                                                        QObject *sender)
{
    const QPointer<QObject> guard(this);
    const QPointer<QObject> from(sender);
    const auto action = std::make_shared<VKTTagListExportAction>(tags);
    if (!performWorkbookAction(action, sender) || !guard)
        return;
    const QString projectName = project() ? project()->name() : displayName();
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
    if (!performWorkbookAction(action, sender) || !guard || !project())
        return;
    exportExcel(action->excelExport(), from,
                dataExportsLocalized("%@ - statistical data").replace(u"%@"_s, project()->name()),
                nullptr);
}
