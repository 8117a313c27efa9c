// The pop-up button: the face follows the selected item (also when the item changes), choosing
// an item selects it and sends the button's action once, disabled items and separators cannot
// be chosen, and items without an action keep the enabled flag they were given when the menu
// opens. With its own face item the face reads the face item, not the selected one, while
// choosing still selects and sends.

#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "TestSupport/TavrelTest.h"

#include "AppKitFixtures.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace Platform;

namespace {

class PopUpButtonFixture : public ::testing::Test
{
protected:
    PopUpButtonFixture()
    {
        first = button.addItemWithTitle(u"First"_s);
        first->setTag(1);
        first->setRepresentedObject(u"one"_s);
        separator = button.addSeparatorItem(3628632);
        second = button.addItemWithTitle(u"Second"_s);
        second->setTag(2);
        disabled = button.addItemWithTitle(u"Disabled"_s);
        disabled->setEnabled(false);
        hidden = button.addItemWithTitle(u"Hidden"_s);
        hidden->setVisible(false);
    }

    AppKitTest::ApplicationScope scope;
    PopUpButton button;
    MenuItem *first = nullptr;
    MenuItem *separator = nullptr;
    MenuItem *second = nullptr;
    MenuItem *disabled = nullptr;
    MenuItem *hidden = nullptr;
};

TEST_F(PopUpButtonFixture, TheFaceFollowsTheSelectedItem)
{
    EXPECT_EQ(button.numberOfItems(), 5);
    EXPECT_EQ(button.indexOfSelectedItem(), -1);
    EXPECT_TRUE(button.text().isEmpty());

    ASSERT_TRUE(button.selectItemWithTag(2));
    EXPECT_EQ(button.selectedItem(), second);
    EXPECT_EQ(button.indexOfSelectedItem(), 2);
    EXPECT_EQ(button.text(), u"Second"_s);
    EXPECT_FALSE(button.selectItemWithTag(99));
    EXPECT_EQ(button.selectedItem(), second) << "an unknown tag keeps the selection";

    second->setText(u"Renamed"_s);
    EXPECT_EQ(button.text(), u"Renamed"_s);

    // A hidden item can be selected and shown, as a placeholder is.
    button.selectItem(hidden);
    EXPECT_EQ(button.titleOfSelectedItem(), u"Hidden"_s);
    EXPECT_EQ(button.text(), u"Hidden"_s);

    button.removeAllItems();
    EXPECT_EQ(button.numberOfItems(), 0);
    EXPECT_EQ(button.selectedItem(), nullptr);
    EXPECT_TRUE(button.text().isEmpty());
}

TEST_F(PopUpButtonFixture, AFaceItemOfItsOwnShowsInsteadOfTheSelectedItem)
{
    button.selectItem(first);
    button.setUsesItemFromMenu(false);
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_FALSE(button.itemArray().contains(button.faceItem())) << "the face item is no menu item";

    button.faceItem()->setTitle(u"Shown"_s);
    EXPECT_EQ(button.text(), u"Shown"_s);
    first->trigger();
    EXPECT_EQ(button.selectedItem(), first);
    EXPECT_EQ(button.text(), u"Shown"_s) << "choosing leaves the face alone";
    first->setText(u"Renamed"_s);
    EXPECT_EQ(button.text(), u"Shown"_s);

    button.setUsesItemFromMenu(true);
    EXPECT_EQ(button.text(), u"Renamed"_s);
}

TEST_F(PopUpButtonFixture, ChoosingSelectsAndSendsTheActionOnce)
{
    QStringList log;
    AppKitTest::TestResponder target(u"target"_s, &log);
    target.answer(u"choose:"_s);
    button.setTarget(&target);
    button.setAction(u"choose:"_s);
    QSignalSpy chosen(&button, &PopUpButton::itemChosen);

    first->trigger();
    EXPECT_EQ(button.selectedItem(), first);
    EXPECT_EQ(button.text(), u"First"_s);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(log, QStringList({ u"target:choose:"_s }));

    // Neither a disabled item nor a separator can be chosen.
    button.chooseItem(disabled);
    button.chooseItem(separator);
    EXPECT_EQ(button.selectedItem(), first);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(log.size(), 1);
}

TEST_F(PopUpButtonFixture, ItemsWithoutAnActionKeepTheirEnabledFlagWhenTheMenuOpens)
{
    MenuItem *withAction = button.addItemWithTitle(u"Nobody answers"_s);
    withAction->setSelector(u"nobodyAnswers:"_s);
    Q_EMIT button.itemMenu()->aboutToShow();
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_FALSE(withAction->isEnabled()) << "an item with an action is validated as usual";
}

} // namespace
