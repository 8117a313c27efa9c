#pragma once

class VKTProjectProxy;
namespace Platform {
class Window;
}

/*!
    \brief The widget side of the project merge, installed at start-up: the maker of the
    project's "mergeProject:" command (VKTImportAndMergeProjectAction), the merge report's
    writer (VKTWordWriter) for the command's report and the review sheet's export, the review
    (VKTProjectDifferenceWindowController on the open project's sheet window) and the note that
    the merged project holds nothing new ("Merge Successful" / "The merged project did not
    contain any changes." / "OK").

    A review that finds no window of the open project to show its sheet on cancels the merge.

    \note Main thread.
*/
namespace VKTProjectMergeUI {

void install();
void uninstall();

// The sheet window of the open project of \a proxy (a record of any library context), or null.
Platform::Window *sheetWindowForProjectProxy(const VKTProjectProxy *proxy);

} // namespace VKTProjectMergeUI
