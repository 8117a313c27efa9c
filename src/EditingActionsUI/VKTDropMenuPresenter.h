#pragma once

#include <QtGlobal>

#include <optional>

struct VKTDropMenu;

namespace Platform {
class Menu;
}

/*!
    The choice menu of a drop as a pop-up menu: the items in the small menu font, each label run
    in the interface text colour at 0.4 opacity and the rest plain, the header bold in the full
    text colour, a separator where the drop asks for one. Each item's tag is its index.
*/
namespace VKTDropMenuPresenter {

// Makes the pop-up menu the drops' choice menu; the application calls it at start-up.
void install();
// The menu for \a menu, parented to nothing: the caller owns it. Main thread.
Platform::Menu *makeMenu(const VKTDropMenu &menu);
// Shows \a menu with its first item at its point and waits; answers the index of the item chosen,
// or nothing when the menu was dismissed. Main thread.
std::optional<qsizetype> present(const VKTDropMenu &menu);

} // namespace VKTDropMenuPresenter
