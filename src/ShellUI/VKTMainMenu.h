#pragma once

#include "ProjectControllerUI/VKTMainMenuAnchors.h"

namespace Platform {
class Menu;
} // namespace Platform

/*!
    The application's main menu, written in code (there are no interface files): the
    application menu "Tavrel" at index 0, "File" at index 1 (with the Open Recent item and its
    "Clear Menu"), "Edit" (which carries the anchors of the active editor's items), "Window"
    and "Help". Items send their actions through the responder chain: the application delegate
    answers the application-wide commands, the library commands' responder the library's, the
    key window the window's.

    The Window menu acts on the key window itself (block items): minimize, zoom, and bring the
    shown windows to the front. Below them it lists the shown windows (project windows,
    managers, tools; no sheets and no window left out of the list), rebuilt each time the menu
    is about to open, sorted by title, the key window ticked; choosing one brings it forward and
    makes it key.

    \note Main thread.
*/
namespace VKTMainMenu {

// The anchors' tags are in ProjectControllerUI/VKTMainMenuAnchors.h.

// The hidden separator of the Window menu below which the window list goes.
inline constexpr qint64 WindowListSeparatorTag = 3628640;

// Adds the top-level menus to \a mainMenu (expected empty).
void build(Platform::Menu &mainMenu);

} // namespace VKTMainMenu
