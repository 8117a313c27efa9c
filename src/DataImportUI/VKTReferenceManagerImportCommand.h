#pragma once

class QObject;
class VKTWindowedProjectController;

/*!
    \brief File ▸ Import Data ▸ Import from Reference Manager… ("importReferenceManager:"): the
    settings sheet for the application state's current settings; Import saves the check boxes as
    the current settings (also when the open panel that follows is cancelled), Cancel leaves them;
    then an open panel ("xml", prompt "Import") as a sheet, and the chosen export is imported
    (VKTParseImportReferenceManagerAction) with the command's sender.

    A beep without a project or a window for the sheet.

    \note Main thread only.
*/
namespace VKTReferenceManagerImportCommand {

void importReferenceManager(VKTWindowedProjectController &controller, QObject *sender);

} // namespace VKTReferenceManagerImportCommand
