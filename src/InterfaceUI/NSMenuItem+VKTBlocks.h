#pragma once

#include "Platform/AppKit/MenuItem.h"

#include <QString>

class QObject;

namespace Platform {
class UserInterfaceItem;
} // namespace Platform

/*!
    Menu items that run a block when chosen and validate themselves with a second block, instead
    of a target and an action.

    Setting either block makes the item send "vkt_performBlock:" to a target that belongs to the
    item (a child object that holds the blocks), so that choosing it runs its action block with
    the item, and validation asks its validation block (no block: enabled). The validation block
    gets the item and may set its state or title.

        auto *item = VKTBlocks::makeMenuItem(u"Log Windows"_s, {},
            [](Platform::MenuItem &) { logWindows(); },
            [](Platform::MenuItem &) { return hasWindows(); });

    \note Main thread.
*/
namespace VKTBlocks {

// A menu item with \a title and \a keyEquivalent that runs \a block (validated by \a
// validationBlock when given).
[[nodiscard]] Platform::MenuItem *
makeMenuItem(const QString &title, const QString &keyEquivalent, Platform::MenuItem::Block block,
             Platform::MenuItem::ValidationBlock validationBlock = {}, QObject *parent = nullptr);

// The blocks of \a item (empty when none was set). Each setter also makes the item send
// "vkt_performBlock:" to its block target.
void setVkt_block(Platform::MenuItem &item, Platform::MenuItem::Block block);
Platform::MenuItem::Block vkt_block(const Platform::MenuItem &item);
void setVkt_validationBlock(Platform::MenuItem &item,
                            Platform::MenuItem::ValidationBlock validationBlock);
Platform::MenuItem::ValidationBlock vkt_validationBlock(const Platform::MenuItem &item);

// Runs the action block with \a item when \a sender is the item itself and a block is set;
// otherwise nothing.
void vkt_performBlock(Platform::MenuItem &item, QObject *sender);
// The validation block's answer when \a asked is \a item itself and a block is set; otherwise
// true.
bool validateMenuItem(Platform::MenuItem &item, Platform::UserInterfaceItem &asked);

// The action the block items send.
QString vkt_performBlockSelector();

} // namespace VKTBlocks
