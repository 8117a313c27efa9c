#pragma once

class QObject;
class VKTWindowedProjectController;

/*!
    \brief The direct imports of QHTML2 files ("importDocumentsDirect:", "importMemosDirect:",
    whose menu items stay hidden while the feature switch is off): an open panel of HTML files
    (several at once, no title) as a sheet on the project's window, then the import of the
    chosen files in their order with the command's sender. When exactly one document, or memo,
    was made, it is opened in front.

    A beep without a project or a window for the sheet.

    \note Main thread only.
*/
namespace VKTDirectImportCommands {

void importDocumentsDirect(VKTWindowedProjectController &controller, QObject *sender);
void importMemosDirect(VKTWindowedProjectController &controller, QObject *sender);

} // namespace VKTDirectImportCommands
