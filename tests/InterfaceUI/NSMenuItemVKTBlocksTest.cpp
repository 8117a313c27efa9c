// Block menu items: validation is a table of (validation block, item asked about) -> enabled,
// since only the item itself is decided by its block. Choosing the item runs its block with the
// item; the action sent by another object, or blocks replaced later, show the remaining rules.

#include "InterfaceUI/NSMenuItem+VKTBlocks.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "TestSupport/TavrelTest.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// None means that no validation block is given at all, which must lead to an enabled item, unlike
// a block that answers no.
enum class Validation { None, Enables, Disables };

// askAboutOtherItem selects whose state is asked for: the block's own item or a second item with
// the same selector.
struct BlockValidationCase
{
    const char *name;
    Validation validation;
    bool askAboutOtherItem;
    bool enabled;
};

class BlockValidation : public ::testing::TestWithParam<BlockValidationCase>
{
};

// Asks the item's validation directly and then, for its own item, through the platform as well, so
// that both ways must agree and the result must reach isEnabled.
TEST_P(BlockValidation, OnlyTheItemItselfIsDecidedByItsBlock)
{
    const BlockValidationCase &c = GetParam();
    int validations = 0;
    Platform::MenuItem::ValidationBlock validation;
    if (c.validation != Validation::None) {
        // The counter is captured by reference, the answer by value. The block also sets the state
        // of the item it receives, as a validation may do besides answering.
        validation = [&, answer = c.validation == Validation::Enables](Platform::MenuItem &item) {
            ++validations;
            item.setState(Platform::ControlState::On);
            return answer;
        };
    }
    // The maker returns a plain pointer that the caller has to own, hence the unique_ptr.
    std::unique_ptr<Platform::MenuItem> item(VKTBlocks::makeMenuItem(
        u"Item"_s, u"k"_s, [](Platform::MenuItem &) {}, validation));
    // The other item carries the same selector, so the selector alone cannot tell the two apart;
    // the identity of the item must decide.
    Platform::MenuItem other(u"Other"_s, VKTBlocks::vkt_performBlockSelector());
    Platform::ActionItem asked(c.askAboutOtherItem ? static_cast<QAction *>(&other) : item.get());

    EXPECT_EQ(VKTBlocks::validateMenuItem(*item, asked), c.enabled);
    if (!c.askAboutOtherItem) {
        // The same answer through the platform's validation of the item.
        EXPECT_EQ(Platform::UserInterfaceValidation::validateAction(item.get()), c.enabled);
        EXPECT_EQ(item->isEnabled(), c.enabled);
    }
    // Checks for more than zero instead of an exact number, because the block's own item is
    // validated by both calls above. For the other item the block must not run at all.
    EXPECT_EQ(validations > 0, c.validation != Validation::None && !c.askAboutOtherItem);
}

// OtherItemAsked uses a block that would disable: the expected answer is still enabled, so
// consulting the block by mistake would show.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockValidation,
    ::testing::Values(BlockValidationCase { "NoBlock", Validation::None, false, true },
                      BlockValidationCase { "BlockEnables", Validation::Enables, false, true },
                      BlockValidationCase { "BlockDisables", Validation::Disables, false, false },
                      BlockValidationCase { "OtherItemAsked", Validation::Disables, true, true }),
    [](const auto &info) { return std::string(info.param.name); });

// Records the address of the item passed to the block; comparing lists checks in one step that the
// block ran once and got the very item that was chosen.
TEST(NSMenuItemVKTBlocks, ChoosingRunsTheBlockWithTheItem)
{
    QList<Platform::MenuItem *> runs;
    std::unique_ptr<Platform::MenuItem> item(VKTBlocks::makeMenuItem(
        u"Item"_s, {}, [&](Platform::MenuItem &chosen) { runs.append(&chosen); }));
    EXPECT_EQ(item->title(), u"Item"_s);
    EXPECT_EQ(item->selector(), u"vkt_performBlock:"_s);
    item->trigger();
    EXPECT_EQ(runs, QList<Platform::MenuItem *> { item.get() });
}

// The second item shares both selector and target with the first, so its trigger reaches the same
// receiver with a different sender. Calling the operation directly with that sender must do
// nothing either; the count becomes 1 when the sender is the item itself.
TEST(NSMenuItemVKTBlocks, ActionSentByAnotherObjectDoesNothing)
{
    int runs = 0;
    std::unique_ptr<Platform::MenuItem> item(
        VKTBlocks::makeMenuItem(u"Item"_s, {}, [&](Platform::MenuItem &) { ++runs; }));
    Platform::MenuItem other(u"Other"_s, VKTBlocks::vkt_performBlockSelector());
    other.setTarget(item->target());
    other.trigger();
    VKTBlocks::vkt_performBlock(*item, &other);
    EXPECT_EQ(runs, 0);
    VKTBlocks::vkt_performBlock(*item, item.get());
    EXPECT_EQ(runs, 1);
}

// Setting a block on an item with another action redirects its selector and gives it a target. The
// second block replaces the first instead of joining it: two triggers must record "first",
// "second" and not "first" a second time.
TEST(NSMenuItemVKTBlocks, SettersGiveAPlainItemBlocksAndReplaceThem)
{
    Platform::MenuItem item(u"Plain"_s, u"plain:"_s);
    EXPECT_FALSE(VKTBlocks::vkt_block(item));
    QStringList runs;
    VKTBlocks::setVkt_block(item, [&](Platform::MenuItem &) { runs.append(u"first"_s); });
    EXPECT_EQ(item.selector(), u"vkt_performBlock:"_s);
    ASSERT_NE(item.target(), nullptr);
    item.trigger();
    VKTBlocks::setVkt_block(item, [&](Platform::MenuItem &) { runs.append(u"second"_s); });
    item.trigger();
    EXPECT_EQ(runs, (QStringList { u"first"_s, u"second"_s }));
    // The validation block can be set on its own afterwards and takes effect at the next
    // validation, with the action block still in place.
    VKTBlocks::setVkt_validationBlock(item, [](Platform::MenuItem &) { return false; });
    EXPECT_TRUE(VKTBlocks::vkt_validationBlock(item));
    EXPECT_FALSE(Platform::UserInterfaceValidation::validateAction(&item));
}

} // namespace
