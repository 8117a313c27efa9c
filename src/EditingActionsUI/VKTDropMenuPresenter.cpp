/*
 * Turns a drop's menu description into a pop-up and the user's choice back into an index.
 * install() registers present() as the handler; present() builds the menu with makeMenu(), runs it
 * and reads the chosen item's tag. The tags are the only tie between a shown item and its entry in
 * menu.items, so both functions must agree on their meaning.
 */
#include "EditingActionsUI/VKTDropMenuPresenter.h"

#include "Common/VKTInterfaceColor.h"
#include "EditingActions/VKTDropMenu.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/Font.h"

#include <memory>

namespace VKTDropMenuPresenter {

namespace {

Platform::AttributedString titleOf(const VKTDropMenuItem &item, const QFont &font)
{
    const Platform::Font plain = Platform::Font::fromQFont(font);
    if (item.kind == VKTDropMenuItem::Kind::Header) {
        QFont bold = font;
        bold.setBold(true);
        return Platform::AttributedString(
            item.displayedTitle,
            { { Platform::FontAttributeName, QVariant::fromValue(Platform::Font::fromQFont(bold)) },
              { Platform::ForegroundColorAttributeName, VKTInterfaceColor::text() } });
    }
    // Headers have returned by now, so dimRanges affects only the other kinds.
    Platform::AttributedString title(
        item.displayedTitle, { { Platform::FontAttributeName, QVariant::fromValue(plain) } });
    QColor dim = VKTInterfaceColor::text();
    dim.setAlphaF(0.4);
    const qint64 length = title.length();
    // Comparing count with length - start avoids a sum that could overflow. In a title of 10
    // characters, {8, 2} is dimmed and {8, 3} is skipped.
    for (const auto &[start, count] : item.dimRanges) {
        // Ranges come from the drop's own labels; one that does not lie in the title is left out.
        if (start < 0 || count <= 0 || start > length || count > length - start)
            continue;
        title.addAttribute(Platform::ForegroundColorAttributeName, dim, { start, count });
    }
    return title;
}

} // namespace

void install()
{
    VKTDropMenus::setMenuHandler([](const VKTDropMenu &menu) { return present(menu); });
}

Platform::Menu *makeMenu(const VKTDropMenu &menu)
{
    auto *shown = new Platform::Menu;
    const QFont font = Platform::systemFontForControlSize(Platform::ControlSize::Small);
    shown->setFont(font);
    for (qsizetype index = 0; index < menu.items.size(); ++index) {
        const VKTDropMenuItem &item = menu.items.at(index);
        Platform::MenuItem *made = nullptr;
        switch (item.kind) {
        case VKTDropMenuItem::Kind::Separator:
            made = Platform::MenuItem::separatorItem();
            break;
        case VKTDropMenuItem::Kind::Header:
            // No action: shown, never chosen.
            made = new Platform::MenuItem;
            break;
        case VKTDropMenuItem::Kind::Choice:
        case VKTDropMenuItem::Kind::Relation:
            // The choice is read from the menu's answer; choosing runs nothing itself.
            made = new Platform::MenuItem(item.title, {}, [](Platform::MenuItem &) {});
            break;
        }
        // Separators and headers take a tag too, so tags match positions in menu.items: in header,
        // separator, choice, the choice has tag 2.
        made->setTag(index);
        if (item.kind != VKTDropMenuItem::Kind::Separator)
            made->setAttributedTitle(titleOf(item, font));
        shown->addItem(made);
    }
    return shown;
}

std::optional<qsizetype> present(const VKTDropMenu &menu)
{
    // Owns the menu until present() returns, so the chosen item's tag is read before the menu is
    // destroyed.
    const std::unique_ptr<Platform::Menu> shown(makeMenu(menu));
    const QList<Platform::MenuItem *> items = shown->items();
    Platform::MenuItem *chosen = shown->popUpMenuPositioningItem(
        items.isEmpty() ? nullptr : items.first(), menu.globalPoint.toPoint());
    if (!chosen)
        return std::nullopt;
    return qsizetype(chosen->tag());
}

} // namespace VKTDropMenuPresenter
