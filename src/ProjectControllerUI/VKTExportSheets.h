#pragma once

#include "Actions/VKTAction.h"

#include <functional>
#include <memory>

class VKTSPSSExportSettings;
class VKTWindowController;
class VKTWindowedProjectController;
struct VKTDuplicateDocumentsSettings;

namespace Platform {
class Window;
} // namespace Platform

/*!
    \brief The sheets of the project's export commands, which belong to the exports' widget
    module above this one. It installs them at start-up (install()); without them the commands
    that need a sheet stay disabled and only beep.

    The SPSS export also needs its action, made by the maker its module sets
    (setSPSSActionMaker()); "exportSPSS:" is enabled once both are there.

    \note Main thread.
*/
class VKTExportSheets
{
public:
    virtual ~VKTExportSheets();

    // Shows the SPSS settings sheet of \a projectController on \a window for \a settings (the
    // very object: the sheet edits it). \a done gets the return code once the sheet has gone:
    // 0 for Cancel (the settings untouched), 1 for Export (the settings hold the sheet's
    // controls).
    virtual void showSPSSExportSheet(VKTWindowedProjectController &projectController,
                                     const std::shared_ptr<VKTSPSSExportSettings> &settings,
                                     Platform::Window *window, std::function<void(int)> done)
        = 0;

    // Shows the document duplication settings sheet of \a projectController on \a window with
    // \a settings and answers its controller (the project controller keeps it while it shows);
    // \a done gets the return code (1 Duplicate, 0 Cancel) and the sheet's settings once the
    // sheet has gone. Null, and \a done never called, without such a sheet.
    using DuplicationDone = std::function<void(int, const VKTDuplicateDocumentsSettings &)>;
    virtual VKTWindowController *
    showDuplicateDocumentsSettingsSheet(VKTWindowedProjectController &projectController,
                                        const VKTDuplicateDocumentsSettings &settings,
                                        Platform::Window *window, DuplicationDone done);

    static void install(std::shared_ptr<VKTExportSheets> sheets);
    static VKTExportSheets *installed();

    // The SPSS export of \a settings (its target, file and sections).
    using SPSSActionMaker
        = std::function<VKTActionPtr(const std::shared_ptr<const VKTSPSSExportSettings> &)>;
    static void setSPSSActionMaker(SPSSActionMaker maker);
    static const SPSSActionMaker &spssActionMaker();
    // The sheets are installed and the SPSS action maker set.
    static bool spssExportIsAvailable();
};
