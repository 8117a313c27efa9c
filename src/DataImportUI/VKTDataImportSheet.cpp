/*
 * Begins a window controller's sheet on a parent window and ends it with a return code, which
 * reaches the completion handler as an int.
 */
#include "DataImportUI/VKTDataImportSheet.h"

#include "Externals/WZFoundation/Sheet/NSWindowController+WZBlocks.h"
#include "InterfaceUI/VKTWindowController.h"
#include "Platform/AppKit/Window.h"

#include <QPointer>

namespace VKTDataImportSheet {

void begin(VKTWindowController &sheet, Platform::Window *parentWindow,
           std::function<void(int)> completionHandler)
{
    sheet.window();
    // The pointer turns null when the controller is destroyed, and the handler is then not called.
    QPointer<VKTWindowController> controller(&sheet);
    WZBlocks::wz_beginSheetApplicationModalForWindow(
        sheet, parentWindow, [controller, completionHandler](Platform::ModalResponse response) {
            if (controller && completionHandler)
                completionHandler(int(response));
        });
}

void end(VKTWindowController &sheet, int returnCode)
{
    // A window that is not a sheet is just closed, and the return code goes no further.
    Platform::Window *shown = sheet.window();
    if (shown && shown->isSheet())
        WZBlocks::wz_endSheetWithReturnCode(sheet, Platform::ModalResponse(returnCode));
    else
        sheet.close();
}

} // namespace VKTDataImportSheet
