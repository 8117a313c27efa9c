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
    shown windows to the front.

    \note Main thread.
*/
namespace VKTMainMenu {

// The anchors' tags are in ProjectControllerUI/VKTMainMenuAnchors.h.

// Adds the top-level menus to \a mainMenu (expected empty).
void build(Platform::Menu &mainMenu);

} // namespace VKTMainMenu
