// Toolbars. The group case holds one segment per way a segment's validation can end (answered
// yes, answered no, no action, a target that has gone), so a group that validates as a whole,
// or copies one segment's answer to the others, fails. The periodic validation is driven by
// real input through the window-system layer and checked for what must follow each pass (the
// items validated, one notification with no sender) and for what must not happen (validation
// inside the event, a pass per event, a pass while the toolbar is hidden). The visible flag is
// checked through key-value observing, as observers of a window's toolbar use it.

#include "Platform/AppKit/Toolbar.h"

#include "AppKitFixtures.h"
#include "InputFixtures.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ToolbarItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

// Answers "undo:" and "redo:" and validates each by its own table entry.
class EditingResponder : public QObject, public Responder
{
public:
    EditingResponder()
    {
        for (const QString &selector : { u"undo:"_s, u"redo:"_s })
            addActionHandler(selector, [this, selector](QObject *) { performed.append(selector); });
    }
    QObject *responderObject() override { return this; }
    bool validateUserInterfaceItem(UserInterfaceItem &item) override
    {
        validated.append(item.action());
        return answers.value(item.action(), true);
    }
    QHash<QString, bool> answers;
    QStringList validated;
    QStringList performed;
};

class ToolbarTest : public ::testing::Test
{
protected:
    ToolbarTest()
    {
        Application::shared().setNextResponder(&chain);
        m_token = NotificationCenter::defaultCenter().addObserver(
            Toolbar::validateItemsNotificationName(), nullptr, [this](const Notification &n) {
                ++notifications;
                senders.append(n.object);
            });
    }
    ~ToolbarTest() override { NotificationCenter::defaultCenter().removeObserver(m_token); }

    static ToolbarItem *item(const QString &selector)
    {
        auto *made = new ToolbarItem(selector);
        made->setSelector(selector);
        return made;
    }

    AppKitTest::ApplicationScope scope;
    EditingResponder chain;
    int notifications = 0;
    QList<const void *> senders;

private:
    NotificationCenter::ObserverToken m_token = 0;
};

TEST_F(ToolbarTest, GroupValidatesEachSegmentOnItsOwn)
{
    chain.answers.insert(u"undo:"_s, false);
    auto gone = std::make_unique<AppKitTest::TestResponder>(u"gone"_s);
    Toolbar toolbar(u"main"_s);
    auto *group = new ToolbarItemGroup(u"undoRedoGroup"_s);
    ToolbarItem *undo = item(u"undo:"_s);
    ToolbarItem *redo = item(u"redo:"_s);
    ToolbarItem *none = new ToolbarItem(u"none"_s);
    ToolbarItem *orphan = item(u"redo:"_s);
    orphan->setTarget(gone.get());
    group->setSubitems({ undo, redo, none, orphan });
    toolbar.addItem(group);
    gone.reset(); // its segment now acts on the chain
    none->setEnabled(true);

    toolbar.validateVisibleItems();

    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_FALSE(none->isEnabled());
    EXPECT_TRUE(orphan->isEnabled());
    EXPECT_TRUE(group->isEnabled()); // some segment is
    EXPECT_EQ(chain.validated, (QStringList { u"undo:"_s, u"redo:"_s, u"redo:"_s }));

    chain.answers.insert(u"redo:"_s, false);
    toolbar.validateVisibleItems();
    EXPECT_FALSE(group->isEnabled());
}

TEST_F(ToolbarTest, SegmentsSendTheirOwnActions)
{
    Toolbar toolbar(u"main"_s);
    auto *group = new ToolbarItemGroup(u"undoRedoGroup"_s);
    ToolbarItem *undo = item(u"undo:"_s);
    ToolbarItem *redo = item(u"redo:"_s);
    group->setSubitems({ undo, redo });
    toolbar.addItem(group);

    redo->trigger();
    undo->trigger();
    EXPECT_EQ(chain.performed, (QStringList { u"redo:"_s, u"undo:"_s }));
}

TEST_F(ToolbarTest, MajorInputValidatesOnceOnALaterPassAndThenNotifies)
{
    InputTest::ActiveWindow active;
    ASSERT_TRUE(active.isActive());
    Toolbar toolbar(u"main"_s);
    auto *layout = new QVBoxLayout(active.window.get());
    layout->addWidget(toolbar.widget());
    toolbar.setWindow(active.window.get());
    ToolbarItem *undo = item(u"undo:"_s);
    toolbar.addItem(undo);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !toolbar.isValidationScheduled(); }));
    chain.validated.clear();
    notifications = 0;
    senders.clear();
    undo->setEnabled(false);

    // Input as the window system hands it to the window, without a pass of the loop between.
    QWindow *handle = active.window->windowHandle();
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QMouseEvent click(type, QPointF(150, 150), QPointF(150, 150), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &click);
    }
    for (QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
        QKeyEvent key(type, Qt::Key_A, Qt::NoModifier, u"a"_s);
        QApplication::sendEvent(handle, &key);
    }
    EXPECT_TRUE(toolbar.isValidationScheduled());
    EXPECT_FALSE(undo->isEnabled()); // not inside the event
    EXPECT_EQ(notifications, 0);

    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return notifications > 0; }));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(chain.validated, QStringList { u"undo:"_s }); // four events, one pass
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(senders, QList<const void *> { nullptr });
    EXPECT_EQ(Toolbar::toolbarOfWindow(active.window.get()), &toolbar);
}

TEST_F(ToolbarTest, HiddenToolbarIsNotValidated)
{
    Toolbar toolbar(u"main"_s);
    toolbar.addItem(item(u"undo:"_s));
    toolbar.setVisible(false);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !toolbar.isValidationScheduled(); }));
    EXPECT_TRUE(chain.validated.isEmpty());
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(toolbar.visibleItems().isEmpty());
}

class VisibleObserver : public KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, Object *,
                                const KeyValueChangeRecord &change, void *) override
    {
        seen.append(keyPath + u'=' + change.newValue().toString());
    }
    QStringList seen;
};

TEST_F(ToolbarTest, VisibleFlagIsObservableAndHidesTheWidget)
{
    InputTest::ActiveWindow active;
    Toolbar toolbar(u"main"_s);
    auto *layout = new QVBoxLayout(active.window.get());
    layout->addWidget(toolbar.widget());
    VisibleObserver observer;
    toolbar.addObserver(&observer, u"visible"_s, KeyValueObservingOptionNew, nullptr);

    toolbar.setVisible(false);
    toolbar.setVisible(false); // no change, no announcement
    EXPECT_TRUE(toolbar.widget()->isHidden());
    toolbar.setValueForKey(u"visible"_s, true);
    EXPECT_FALSE(toolbar.widget()->isHidden());
    EXPECT_EQ(observer.seen, (QStringList { u"visible=false"_s, u"visible=true"_s }));
    toolbar.removeObserver(&observer, u"visible"_s, nullptr);
}

TEST_F(ToolbarTest, ItemsKeepTheirOrderThroughInsertAndRemove)
{
    Toolbar toolbar(u"main"_s);
    ToolbarItem *first = item(u"undo:"_s);
    ToolbarItem *last = item(u"redo:"_s);
    toolbar.addItem(first);
    toolbar.addItem(last);
    auto *viewItem = new ToolbarItem(u"search"_s);
    viewItem->setView(new QWidget);
    toolbar.insertItem(viewItem, 1);
    EXPECT_EQ(toolbar.items(), (QList<ToolbarItem *> { first, viewItem, last }));
    EXPECT_EQ(toolbar.widget()->actions().size(), 3);
    EXPECT_EQ(viewItem->toolbar(), &toolbar);

    QPointer<QWidget> view = viewItem->view();
    toolbar.removeItemAtIndex(1);
    EXPECT_EQ(toolbar.items(), (QList<ToolbarItem *> { first, last }));
    EXPECT_EQ(toolbar.widget()->actions(), (QList<QAction *> { first, last }));
    EXPECT_TRUE(view.isNull());
}

// Taking items off hands them back alive, views too, and they can be put back in another order.
TEST_F(ToolbarTest, TakenItemsSurviveAndComeBackWithTheirViews)
{
    Toolbar toolbar(u"main"_s);
    std::unique_ptr<ToolbarItem> plain(item(u"undo:"_s));
    auto viewItem = std::make_unique<ToolbarItem>(u"search"_s);
    viewItem->setView(new QWidget);
    toolbar.addItem(plain.get());
    toolbar.addItem(viewItem.get());
    const QPointer<QWidget> view = viewItem->view();

    EXPECT_EQ(toolbar.takeItemAtIndex(5), nullptr);
    EXPECT_EQ(toolbar.takeItemAtIndex(1), viewItem.get());
    EXPECT_EQ(toolbar.takeItemAtIndex(0), plain.get());
    EXPECT_TRUE(toolbar.items().isEmpty());
    EXPECT_TRUE(toolbar.widget()->actions().isEmpty());
    EXPECT_FALSE(view.isNull()) << "the view is kept for the next insertion";
    EXPECT_EQ(plain->toolbar(), nullptr);

    toolbar.addItem(viewItem.get());
    toolbar.addItem(plain.get());
    EXPECT_EQ(toolbar.items(), (QList<ToolbarItem *> { viewItem.get(), plain.get() }));
    EXPECT_EQ(toolbar.widget()->actions().size(), 2);
    EXPECT_EQ(viewItem->view(), view.data());
    toolbar.takeItemAtIndex(0);
    toolbar.takeItemAtIndex(0);
}

} // namespace
