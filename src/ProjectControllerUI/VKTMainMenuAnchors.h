#pragma once

#include <QtGlobal>

// Tags of the main menu's items that windows of a project look up: the menu is built by the
// application shell, the project window fills the editor section between the markers.
namespace VKTMainMenu {

// The Open Recent item in the submenu of the main menu's item at index 1.
inline constexpr qint64 OpenRecentMenuItemTag = 9834623;
// The item whose submenu receives the active editor's items, and the markers around them.
inline constexpr qint64 EditorMenuItemTag = 4365876;
inline constexpr qint64 EditorItemsStartMarkerTag = 3628632;
inline constexpr qint64 EditorItemsEndMarkerTag = 3628633;

} // namespace VKTMainMenu
