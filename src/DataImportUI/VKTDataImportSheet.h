#pragma once

#include <functional>

class VKTWindowController;
namespace Platform {
class Window;
}

/*!
    \brief How the data imports' sheets begin and end: application-modal on the parent window,
    the handler given the return code while the controller lives; ending a sheet that is not
    shown as one closes its window.
    \note Main thread only.
*/
namespace VKTDataImportSheet {

void begin(VKTWindowController &sheet, Platform::Window *parentWindow,
           std::function<void(int returnCode)> completionHandler);
void end(VKTWindowController &sheet, int returnCode);

} // namespace VKTDataImportSheet
