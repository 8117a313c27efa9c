// The agreement window's items: clicks select an item and deselect its siblings (a second click
// on the focused selected item deselects it) with the selection notice, left and right collapse
// and expand the selected children, Delete and Backspace hand the parent exactly the selected
// deletable children, an item class that removes nothing only beeps, views that leave the stack
// are hidden, a renamed object shows its new name, and the background shows the selection colour
// while the window is key and the item focused.

#include "../Agreement/AgreementSessionFixture.h"

#include "AgreementUI/General/VKTAgreementItemViewController.h"
#include "AgreementUI/General/VKTSelectableBackgroundView.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/NotificationCenter.h"

#include "TestSupport/TavrelTest.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

class ItemBeeps : public Platform::BeepSink
{
public:
    ItemBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~ItemBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

// An item whose children collapse, and that records what it is asked to remove.
class RemovalRecordingItem : public VKTAgreementItemViewController
{
public:
    explicit RemovalRecordingItem(bool deletable = true, bool selectable = true)
        : VKTAgreementItemViewController(nullptr)
        , m_deletable(deletable)
        , m_selectable(selectable)
    { }
    bool isCollapsible() const override { return true; }
    bool isDeletable() const override { return m_deletable; }
    bool isSelectable() const override { return m_selectable; }
    void removeModelsForItemViewControllers(
        const QList<VKTAgreementItemViewController *> &children) override
    {
        QStringList names;
        for (const VKTAgreementItemViewController *child : children)
            names.append(child->name());
        removed.append(names.join(u","_s));
    }
    QStringList removed;

private:
    bool m_deletable;
    bool m_selectable;
};

// The parent the tests click in: children A, B and C (C not deletable), each with a child of
// its own, in a shown window.
class Items : public ::testing::Test
{
protected:
    void SetUp() override
    {
        column.setRepresentedObject(u"Column"_s);
        for (const QString &name : { u"A"_s, u"B"_s, u"C"_s }) {
            auto *child = new RemovalRecordingItem(name != u"C"_s);
            child->setRepresentedObject(name);
            auto *grandchild = new RemovalRecordingItem;
            grandchild->setRepresentedObject(QString(name + u"1"_s));
            child->setItemViewControllers({ grandchild });
            children.append(child);
        }
        column.setItemViewControllers(
            QList<VKTAgreementItemViewController *>(children.begin(), children.end()));
        auto *content = new Platform::View;
        auto *layout = new QVBoxLayout(content);
        layout->addWidget(column.view());
        window.setContentView(content);
        window.resize(300, 400);
        window.makeKeyAndOrderFront();
        TavrelTest::processEventsUntil([&] { return window.isVisible(); });
        token = Platform::NotificationCenter::defaultCenter().addObserver(
            VKTAgreementWindowSelectedItemDidChangeNotification, nullptr,
            [&](const Platform::Notification &notice) {
                notices.append(
                    notice.userInfo.contains(VKTAgreementWindowSelectedItemKey)
                        ? notice.userInfo.value(VKTAgreementWindowSelectedItemKey).toString()
                        : u"none"_s);
            });
    }
    void TearDown() override
    {
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    }
    void click(VKTAgreementItemViewController *item)
    {
        QTest::mouseClick(item->backgroundView(), Qt::LeftButton);
    }
    QString selection() const
    {
        QStringList names;
        for (const VKTAgreementItemViewController *child : children)
            if (child->isSelected())
                names.append(child->name());
        return names.join(u","_s);
    }
    void press(VKTAgreementItemViewController *item, const char *selector)
    {
        ASSERT_TRUE(item->performAction(QString::fromLatin1(selector), nullptr)) << selector;
    }

    // The window goes first, with the items' views.
    RemovalRecordingItem column;
    Platform::Window window;
    QList<RemovalRecordingItem *> children;
    QStringList notices;
    Platform::NotificationCenter::ObserverToken token = 0;
};

} // namespace

TEST_F(Items, ClicksSelectOneChildAndTellTheWindow)
{
    click(children[0]);
    EXPECT_EQ(selection(), u"A"_s);
    EXPECT_EQ(window.firstResponder(), static_cast<Platform::Responder *>(children[0]));
    click(children[1]);
    EXPECT_EQ(selection(), u"B"_s) << "the siblings are deselected at once";
    // The focused, selected item: a second click deselects it.
    click(children[1]);
    EXPECT_EQ(selection(), QString());
    EXPECT_NE(window.firstResponder(), static_cast<Platform::Responder *>(children[1]));
    // Selected but no longer focused: a click keeps it selected and focuses it again.
    click(children[2]);
    window.makeFirstResponder(nullptr);
    click(children[2]);
    EXPECT_EQ(selection(), u"C"_s);
    EXPECT_EQ(notices, (QStringList { u"A"_s, u"B"_s, u"none"_s, u"C"_s, u"C"_s }));

    RemovalRecordingItem unselectable(true, false);
    unselectable.setSelected(true);
    EXPECT_FALSE(unselectable.isSelected());
}

TEST_F(Items, LeftAndRightCollapseAndExpandTheSelectedChildren)
{
    children[0]->setSelected(true);
    children[1]->setSelected(true);
    QWidget *grandchildView = children[0]->itemViewControllers().first()->view();
    ASSERT_FALSE(grandchildView->isHidden());

    press(children[0], "moveLeft:");
    EXPECT_TRUE(children[0]->isCollapsed());
    EXPECT_TRUE(children[1]->isCollapsed());
    EXPECT_FALSE(children[2]->isCollapsed()) << "not selected";
    EXPECT_TRUE(grandchildView->isHidden());
    press(children[0], "moveLeft:");
    EXPECT_TRUE(children[0]->isCollapsed()) << "collapsing again changes nothing";

    press(children[1], "moveRight:");
    EXPECT_FALSE(children[0]->isCollapsed());
    EXPECT_FALSE(grandchildView->isHidden());

    // The keys themselves, typed while a clicked item is the window's first responder.
    click(children[0]);
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_TRUE(children[0]->isCollapsed());
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_FALSE(children[0]->isCollapsed());

    // An auxiliary view goes and comes with the children.
    auto *auxiliary = new VKTAgreementViewController(nullptr);
    auxiliary->setView(new Platform::View);
    children[0]->setAuxiliaryViewController(auxiliary);
    children[0]->setCollapsed(true);
    EXPECT_TRUE(auxiliary->view()->isHidden());
    children[0]->setCollapsed(false);
    EXPECT_FALSE(auxiliary->view()->isHidden());

    // The same children handed over again (as a new result does) keep the item as it is:
    // hidden while it is collapsed, shown once it is expanded.
    children[0]->setCollapsed(true);
    children[0]->setItemViewControllers(children[0]->itemViewControllers());
    EXPECT_TRUE(grandchildView->isHidden());
    EXPECT_TRUE(auxiliary->view()->isHidden());
    children[0]->setCollapsed(false);
    children[0]->setItemViewControllers(children[0]->itemViewControllers());
    EXPECT_FALSE(grandchildView->isHidden());
    EXPECT_FALSE(auxiliary->view()->isHidden());
}

// Delete and Backspace on the focused item: its parent removes the selected deletable children,
// in child order; the delete button removes the item alone.
TEST_F(Items, DeleteKeysHandTheParentTheSelectedDeletableChildren)
{
    for (auto *child : children)
        child->setSelected(true);
    press(children[1], "deleteBackward:");
    press(children[2], "deleteForward:");
    children[1]->deleteItem();
    children[2]->deleteItem();
    EXPECT_EQ(column.removed, (QStringList { u"A,B"_s, u"A,B"_s, u"B"_s })) << "C is not deletable";

    // A parent whose class removes nothing (the base): a beep, never a failure.
    ItemBeeps beeps;
    VKTAgreementItemViewController *grandchild = children[0]->itemViewControllers().first();
    VKTAgreementItemViewController plain(nullptr);
    auto *leaf = new RemovalRecordingItem;
    plain.setItemViewControllers({ leaf });
    leaf->setSelected(true);
    press(leaf, "deleteBackward:");
    EXPECT_EQ(beeps.count, 1);
    EXPECT_EQ(plain.itemViewControllers().size(), 1);
    EXPECT_EQ(grandchild->parentItemViewController(), children[0]);
}

TEST_F(Items, RemovedChildrenLeaveTheStackAndTheTree)
{
    QWidget *view = children[1]->view();
    column.removeItemViewControllers({ children[1] });
    EXPECT_EQ(column.itemViewControllers().size(), 2);
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(column.recursiveItemViewControllers().size(), 1 + 2 * 2);
    EXPECT_EQ(column.recursiveItemViewControllers().at(1), children[0]);
    TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
    children.removeAt(1);
}

TEST_F(Items, TheBackgroundShowsTheSelectionWhileTheWindowIsKeyAndTheItemFocused)
{
    VKTSelectableBackgroundView *background = children[0]->backgroundView();
    EXPECT_EQ(background->backgroundColor(), VKTInterfaceColor::white());
    click(children[0]);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return window.isActiveWindow(); }));
    EXPECT_TRUE(background->isHostFirstResponder());
    EXPECT_EQ(background->backgroundColor(), VKTInterfaceColor::selectedControl());
    EXPECT_EQ(window.firstResponder(), static_cast<Platform::Responder *>(children[0]));
    window.makeFirstResponder(nullptr);
    EXPECT_FALSE(background->isHostFirstResponder());
    EXPECT_NE(background->backgroundColor(), VKTInterfaceColor::selectedControl());
    EXPECT_TRUE(children[0]->isSelected());
}

// A new list of children or a new auxiliary controller takes the views that left out of the
// stack; none stays drawn over the stack's views.
TEST_F(Items, ViewsThatLeaveTheStackAreNoLongerShown)
{
    QWidget *left = children[1]->view();
    column.setItemViewControllers({ children[0], children[2] });
    EXPECT_TRUE(left->isHidden());
    EXPECT_EQ(children[1]->parentItemViewController(), nullptr);
    column.setItemViewControllers(
        QList<VKTAgreementItemViewController *>(children.begin(), children.end()));
    EXPECT_FALSE(left->isHidden()) << "back in the list, shown again";

    auto *first = new VKTAgreementViewController(nullptr);
    first->setView(new Platform::View);
    auto *second = new VKTAgreementViewController(nullptr);
    second->setView(new Platform::View);
    column.setAuxiliaryViewController(first);
    EXPECT_FALSE(first->view()->isHidden());
    column.setAuxiliaryViewController(second);
    EXPECT_TRUE(first->view()->isHidden());
    EXPECT_FALSE(second->view()->isHidden());
}

namespace {
using ItemNames = AgreementTest::AgreementSession;
} // namespace

// The name label follows the represented object's name; another object stops the old one's.
TEST_F(ItemNames, AnItemShowsItsObjectsNameAsItChanges)
{
    VKTAgreementItemViewController item(nullptr);
    item.setRepresentedObject(QVariant::fromValue<Platform::Object *>(coders[0]));
    item.view();
    EXPECT_EQ(item.nameLabel()->text(), u"Ann"_s);
    coders[0]->setName(u"Annie"_s);
    EXPECT_EQ(item.nameLabel()->text(), u"Annie"_s);
    item.setRepresentedObject(QVariant::fromValue<Platform::Object *>(tags[0]));
    EXPECT_EQ(item.nameLabel()->text(), u"A"_s);
    coders[0]->setName(u"Ann"_s);
    EXPECT_EQ(item.nameLabel()->text(), u"A"_s);
}
