#include "ProjectControllerUI/VKTMergeReportPanel.h"

#include "Common/NSString+VKTLocalization.h"
#include "InterfaceUI/Views/Export/VKTWordExportAccessoryView.h"
#include "Platform/AppKit/FilePanel.h"

using namespace Qt::StringLiterals;

namespace {

QString mergeReportPanelText(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

VKTMergeReportPanel VKTMergeReportPanel::make()
{
    auto panel = std::make_shared<Platform::SavePanel>();
    panel->setNameFieldStringValue(mergeReportPanelText("Merge Report"));
    panel->setNameFieldLabel(mergeReportPanelText("Export as:"));
    auto accessory = std::make_shared<QPointer<VKTWordExportAccessoryView>>(
        new VKTWordExportAccessoryView(Platform::Rect(0, 0, 400, 60)));
    VKTWordExportAccessoryView *view = *accessory;
    const std::weak_ptr<Platform::SavePanel> weakPanel = panel;
    view->setOnChange([weakPanel](VKTWordExportAccessoryView &changed) {
        if (const auto held = weakPanel.lock())
            held->setAllowedFileTypes(
                { VKTWordExportAccessoryView::fileTypeForFormat(changed.format()) });
    });
    panel->setAllowedFileTypes({ VKTWordExportAccessoryView::fileTypeForFormat(view->format()) });
    panel->setAccessoryView(view);
    return { std::move(panel), std::move(accessory) };
}
