#pragma once

#include <QPointer>

#include <memory>

class VKTWordExportAccessoryView;

namespace Platform {
class SavePanel;
}

/*!
    \brief The save panel of a merge report, as the merge command's "Report" and the review
    sheet's "Export Report…" ask for it: proposed name "Merge Report", label "Export as:", and a
    VKTWordExportAccessoryView (400 × 60) whose format sets the allowed type ("doc" for 0,
    "docx" for 1, "odt" for any other) when the panel is made and on every change.

    The accessory view has no owner: the caller deletes it once the panel's sheet has ended.

    \note Main thread.
*/
struct VKTMergeReportPanel
{
    std::shared_ptr<Platform::SavePanel> panel;
    std::shared_ptr<QPointer<VKTWordExportAccessoryView>> accessory;

    static VKTMergeReportPanel make();
};
