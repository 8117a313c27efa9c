#pragma once

/*!
    \brief The exports of the windows' lists, installed at start-up: the entity and group
    manager windows' "Export as Spreadsheet" (VKTManagerExports) and the query tool's "Export as
    Spreadsheet…" (its results sink) run VKTEntitiesExportAction with what the window hands over
    and give the workbook to the project controller's spreadsheet save flow, proposing the
    window's title. Their reports ("Export as Report", "Report…") show the report options window
    as a sheet on the window, kept by the window until its next report or until it goes.

    The project controller's export sheets (VKTExportSheets): the SPSS settings sheet.

    The SPSS export: its action (VKTExportSPSSAction) for the project controller's flow, and
    the text editor target's opener, which hands the written syntax file to the desktop
    (Workspace::openFile()).

    \note Main thread.
*/
namespace VKTExportsUI {

void install();

} // namespace VKTExportsUI
