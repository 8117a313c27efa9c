/*
 * Gives a menu item an action block and a validation block by keeping both in a child object that
 * the item then targets. Either setter finds or makes that child and points the item at it.
 * Choosing the item runs the child's action handler and validation reaches its override; both go
 * back through the free functions, which look the block up again at that moment, so a replaced
 * block takes effect on the next use.
 */
#include "InterfaceUI/NSMenuItem+VKTBlocks.h"

#include "Platform/AppKit/Responder.h"
#include "Platform/AppKit/UserInterfaceItem.h"

#include <QObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace VKTBlocks {

namespace {

const QString menuItemBlockTargetName = u"VKTBlocks.menuItemBlockTarget"_s;

// The target of a block item: holds its two blocks and answers its action and validation.
class MenuItemBlockTarget : public QObject, public Platform::Responder
{
public:
    // The item is the QObject parent, so the target and the captures of its blocks are destroyed
    // with the item.
    explicit MenuItemBlockTarget(Platform::MenuItem *item)
        : QObject(item)
        , m_item(item)
    {
        setObjectName(menuItemBlockTargetName);
        addActionHandler(vkt_performBlockSelector(), [this](QObject *sender) {
            if (m_item)
                vkt_performBlock(*m_item, sender);
        });
    }

    QObject *responderObject() override { return this; }

    bool validateUserInterfaceItem(Platform::UserInterfaceItem &asked) override
    {
        // With the item gone there is nothing to ask, and the answer falls back to enabled.
        return m_item ? validateMenuItem(*m_item, asked) : true;
    }

    Platform::MenuItem::Block block;
    Platform::MenuItem::ValidationBlock validationBlock;

private:
    // Turns null while the item is being destroyed, before its children are deleted, hence the
    // checks in the handler and in validation.
    QPointer<Platform::MenuItem> m_item;
};

MenuItemBlockTarget *menuItemBlockTarget(const Platform::MenuItem &item)
{
    // Name, type and direct parentage must all match, so a block target that belongs to an object
    // nested below the item is not taken for this one.
    return item.findChild<MenuItemBlockTarget *>(menuItemBlockTargetName,
                                                 Qt::FindDirectChildrenOnly);
}

MenuItemBlockTarget &ensureMenuItemBlockTarget(Platform::MenuItem &item)
{
    MenuItemBlockTarget *target = menuItemBlockTarget(item);
    if (!target)
        target = new MenuItemBlockTarget(&item);
    // Repeated on every call, so setting a block, even an empty one, takes the item back from a
    // target or selector assigned in between.
    item.setTarget(target);
    item.setSelector(vkt_performBlockSelector());
    return *target;
}

} // namespace

QString vkt_performBlockSelector()
{
    return u"vkt_performBlock:"_s;
}

Platform::MenuItem *makeMenuItem(const QString &title, const QString &keyEquivalent,
                                 Platform::MenuItem::Block block,
                                 Platform::MenuItem::ValidationBlock validationBlock,
                                 QObject *parent)
{
    auto *item = new Platform::MenuItem(title, vkt_performBlockSelector(), keyEquivalent, parent);
    // Both setters run even for empty blocks: the item gets its target either way, and an empty
    // validation block leaves it enabled.
    setVkt_block(*item, std::move(block));
    setVkt_validationBlock(*item, std::move(validationBlock));
    return item;
}

void setVkt_block(Platform::MenuItem &item, Platform::MenuItem::Block block)
{
    ensureMenuItemBlockTarget(item).block = std::move(block);
}

Platform::MenuItem::Block vkt_block(const Platform::MenuItem &item)
{
    const MenuItemBlockTarget *target = menuItemBlockTarget(item);
    return target ? target->block : Platform::MenuItem::Block();
}

void setVkt_validationBlock(Platform::MenuItem &item,
                            Platform::MenuItem::ValidationBlock validationBlock)
{
    ensureMenuItemBlockTarget(item).validationBlock = std::move(validationBlock);
}

Platform::MenuItem::ValidationBlock vkt_validationBlock(const Platform::MenuItem &item)
{
    const MenuItemBlockTarget *target = menuItemBlockTarget(item);
    return target ? target->validationBlock : Platform::MenuItem::ValidationBlock();
}

void vkt_performBlock(Platform::MenuItem &item, QObject *sender)
{
    if (sender != &item)
        return;
    // A copy: the block may replace the item's blocks.
    if (const Platform::MenuItem::Block block = vkt_block(item))
        block(item);
}

bool validateMenuItem(Platform::MenuItem &item, Platform::UserInterfaceItem &asked)
{
    if (asked.senderObject() != &item)
        return true;
    // Held as a copy for the same reason as the action block: the running block may set a new one
    // on the item.
    if (const Platform::MenuItem::ValidationBlock validation = vkt_validationBlock(item))
        return validation(item);
    return true;
}

} // namespace VKTBlocks
