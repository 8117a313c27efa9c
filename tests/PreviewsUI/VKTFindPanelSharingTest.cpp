// Find bars share their search: the string and the case option through the find pasteboard,
// wrap around through the application state. Two bars P and Q in their own windows, each with
// a delegate that records what it is told.

#include "PreviewsUI/VKTFindPanel.h"

#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/Pasteboard.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/System/Keychain.h"
#include "PreviewsUI/VKTFindSearchField.h"
#include "Shell/VKTApplicationState.h"
#include "TestSupport/TavrelTest.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Checks what a find bar reports to its delegate, and what it shows, when the search changes in
// it, in a second bar or directly on the pasteboard. A test acts on one bar through its field,
// menu, buttons or panel calls, then compares the ordered list of callbacks that each bar's
// delegate has gathered. The pasteboard and the wrap option outlive a test, so the fixture clears
// the first before it builds its bars and puts the second back afterwards. The order matters
// because a bar takes over a search that is already on the pasteboard when it is made.
class RecordingFindDelegate : public VKTFindPanelDelegate
{
public:
    void findPanelDidDeactivate(VKTFindPanel *) override { told << u"deactivate"_s; }
    void findPanelDidChange(VKTFindPanel *panel) override
    {
        told << u"change"_s;
        searched = panel->searchString();
    }
    void findPanelDidSelectPreviousMatch(VKTFindPanel *) override { told << u"previous"_s; }
    void findPanelDidSelectNextMatch(VKTFindPanel *) override { told << u"next"_s; }
    void findPanelDidCancel(VKTFindPanel *) override { told << u"cancel"_s; }
    QStringList told;
    QString searched;
};

// Counts beeps instead of sounding them, so a test can tell a find command that nobody handled
// from one that was passed on.
class FindBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

// A bar in a window of its own.
struct Bar
{
    // The delegate is set after the panel is built, so what the panel picks up from the pasteboard
    // during construction is not recorded in `told`. The panel gets `content` as its parent and
    // `content` goes to the window; the destructor deletes neither.
    Bar()
    {
        auto *content = new WZView(Platform::Rect(0, 0, 400, 100));
        window.setContentView(content);
        panel = new VKTFindPanel(Platform::Rect(0, 0, 400, VKTFindPanel::Height), content);
        panel->setGeometry(0, 0, 400, VKTFindPanel::Height);
        panel->setDelegate(&delegate);
        window.resize(400, 100);
    }
    // Members are destroyed in reverse order, so `delegate` goes before `window`. Detaching it
    // first keeps the panel from holding a pointer to a dead delegate while the window is torn
    // down.
    ~Bar() { panel->setDelegate(nullptr); }
    QLineEdit *field() const { return panel->searchField(); }
    // Finds an item by its action selector, so the tests don't depend on titles or positions. The
    // result is null if no item has that selector.
    Platform::MenuItem *menuItem(const QString &selector) const
    {
        for (Platform::MenuItem *item : panel->searchMenu()->items())
            if (item->selector() == selector)
                return item;
        return nullptr;
    }

    Platform::Window window;
    VKTFindPanel *panel = nullptr;
    RecordingFindDelegate delegate;
};

class FindPanelSharing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every bar of the suite shares the pasteboard: each test starts from an empty one.
        find()->clearContents();
        // Kept so that TearDown can restore it: the wrap option lives in the shared application
        // state and would otherwise leak into later tests.
        wrapped = VKTApplicationState::sharedInstance().findWrapAround();
        p = std::make_unique<Bar>();
        q = std::make_unique<Bar>();
        Platform::Application::shared().setBeepSink(&beeps);
    }
    void TearDown() override
    {
        // The sink is a member of the fixture, so the application has to let go of it before the
        // fixture is destroyed.
        Platform::Application::shared().setBeepSink(nullptr);
        VKTApplicationState::sharedInstance().setFindWrapAround(wrapped);
    }
    // Static, so the lambdas in the case table can call it without capturing the fixture.
    static Platform::Pasteboard *find()
    {
        return Platform::Pasteboard::pasteboardWithName(Platform::PasteboardNameFind);
    }
    // Empties the callback lists but leaves `searched` as it was.
    void forget()
    {
        p->delegate.told.clear();
        q->delegate.told.clear();
    }

    std::unique_ptr<Bar> p;
    std::unique_ptr<Bar> q;
    FindBeeps beeps;
    bool wrapped = true;
};

// One row of the table: `act` runs on two fresh bars, then `toldP` and `toldQ` must equal the
// recorded callbacks exactly, in order and number. `check` looks at the remaining state and may be
// null.
struct SharingCase
{
    const char *name;
    std::function<void(Bar &p, Bar &q)> act;
    QStringList toldP;
    QStringList toldQ;
    std::function<void(Bar &p, Bar &q)> check;
};

} // namespace

// The Part's edge cases, each from two fresh bars with nothing searched yet.
TEST_F(FindPanelSharing, WhatEachBarIsToldAndShows)
{
    const SharingCase cases[] = {
        { "typed abc reaches the other bar, which drops its matches",
          [](Bar &p, Bar &) { QTest::keyClicks(p.field(), u"abc"_s); },
          { u"change"_s, u"change"_s, u"change"_s },
          { u"deactivate"_s, u"deactivate"_s, u"deactivate"_s },
          [](Bar &p, Bar &q) {
              EXPECT_EQ(q.field()->text(), u"abc"_s);
              EXPECT_EQ(q.panel->searchString(), u"abc"_s);
              // The bar that writes also notes the resulting change count, so its own write
              // doesn't look like a search from elsewhere. Hence the flag below stays false.
              EXPECT_EQ(p.panel->lastChangeCountOfPasteboard(), find()->changeCount());
              EXPECT_FALSE(p.panel->searchModifiedByPasteboard()) << "the writer reads nothing";
          } },
        { "the other bar's first arrow searches for abc, the second only moves",
          [](Bar &p, Bar &q) {
              QTest::keyClicks(p.field(), u"abc"_s);
              // Drops the callbacks from typing, three per bar, so the expected lists hold just
              // what the arrows cause.
              p.delegate.told.clear();
              q.delegate.told.clear();
              // Q shows abc but has not searched for it. The first click therefore gives "change"
              // and then "next", the second "next" alone and the third "previous": four entries
              // from three clicks.
              q.panel->nextButton()->click();
              q.panel->nextButton()->click();
              q.panel->previousButton()->click();
          },
          {},
          { u"change"_s, u"next"_s, u"next"_s, u"previous"_s },
          [](Bar &, Bar &q) { EXPECT_EQ(q.delegate.searched, u"abc"_s); } },
        { "Ignore Case goes to the other bar",
          [](Bar &p, Bar &) { p.menuItem(u"selectIgnoreCase:"_s)->trigger(); },
          { u"change"_s },
          { u"deactivate"_s },
          [](Bar &p, Bar &q) {
              EXPECT_TRUE(p.panel->ignoreCase());
              EXPECT_TRUE(q.panel->ignoreCase());
              // An option missing from the map would read as false, so this also proves that the
              // option was written.
              EXPECT_TRUE(find()
                              ->propertyListForType(Platform::PasteboardTypeFindPanelSearchOptions)
                              .toMap()
                              .value(Platform::FindPanelCaseInsensitiveSearch)
                              .toBool());
          } },
        { "Wrap Around is every bar's at once and never on the pasteboard",
          [](Bar &p, Bar &) {
              // Triggering the item flips the option, so the case starts from a known true and
              // must end at false, whatever the stored setting was.
              VKTApplicationState::sharedInstance().setFindWrapAround(true);
              p.menuItem(u"selectWrapAround:"_s)->trigger();
          },
          { u"change"_s },
          {},
          [](Bar &p, Bar &q) {
              EXPECT_FALSE(p.panel->wrapAround());
              EXPECT_FALSE(q.panel->wrapAround());
              EXPECT_TRUE(find()->types().isEmpty()) << "the pasteboard is not written";
              // A restart reads the user default.
              VKTApplicationState restarted(Platform::UserDefaults::standardUserDefaults(),
                                            Platform::Keychain::shared());
              EXPECT_FALSE(restarted.findWrapAround());
              // Comparing with a QVariant that holds false tells a stored false from a missing
              // entry, which would be an invalid QVariant.
              EXPECT_EQ(
                  Platform::UserDefaults::standardUserDefaults().objectForKey(u"VKTWrapAround"_s),
                  QVariant(false));
          } },
        { "Return reports the search again and never moves",
          [](Bar &p, Bar &) {
              QTest::keyClicks(p.field(), u"x"_s);
              p.delegate.told.clear();
              // Both keys report "change", even with Shift held, and no "next" or "previous"
              // follows. Q is told each time too: one "deactivate" for the typed x and one for
              // each of these keys makes three.
              QTest::keyClick(p.field(), Qt::Key_Return);
              QTest::keyClick(p.field(), Qt::Key_Enter, Qt::ShiftModifier);
          },
          { u"change"_s, u"change"_s },
          { u"deactivate"_s, u"deactivate"_s, u"deactivate"_s },
          nullptr },
        { "Escape and Done disable the field and ask to hide the bar",
          [](Bar &p, Bar &) {
              QTest::keyClicks(p.field(), u"x"_s);
              p.delegate.told.clear();
              QTest::keyClick(p.field(), Qt::Key_Escape);
              EXPECT_FALSE(p.field()->isEnabled());
              // Escape has disabled the field, so the bar is activated again to let Done be tested
              // from an enabled one. Activating also selects the old text. Q's single "deactivate"
              // comes from typing x; neither way of closing adds another.
              p.panel->activate();
              EXPECT_TRUE(p.field()->isEnabled());
              EXPECT_EQ(p.field()->selectedText(), u"x"_s);
              p.panel->doneButton()->click();
          },
          { u"cancel"_s, u"cancel"_s },
          { u"deactivate"_s },
          [](Bar &p, Bar &) {
              EXPECT_FALSE(p.field()->isEnabled());
              EXPECT_EQ(p.field()->text(), u"x"_s) << "Escape does not clear the field";
          } },
        { "findText writes the pasteboard and reports the change",
          [](Bar &p, Bar &) { p.panel->findText(u"Hello"_s); },
          { u"change"_s },
          { u"deactivate"_s },
          [](Bar &p, Bar &q) {
              EXPECT_EQ(p.field()->selectedText(), u"Hello"_s);
              EXPECT_EQ(find()->stringForType(), u"Hello"_s);
              EXPECT_EQ(q.field()->text(), u"Hello"_s);
          } },
    };
    for (const SharingCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the new bars are made, or they would start with the previous case's
        // search.
        find()->clearContents();
        // The Wrap Around case leaves the option off, so it is reset for each row.
        VKTApplicationState::sharedInstance().setFindWrapAround(wrapped);
        p = std::make_unique<Bar>();
        q = std::make_unique<Bar>();
        c.act(*p, *q);
        EXPECT_EQ(p->delegate.told, c.toldP);
        EXPECT_EQ(q->delegate.told, c.toldQ);
        if (c.check)
            c.check(*p, *q);
    }
}

// A bar made while the pasteboard holds a search shows it, and its first arrow searches it.
TEST_F(FindPanelSharing, ANewBarTakesThePasteboardsSearch)
{
    QTest::keyClicks(p->field(), u"coping"_s);
    p->menuItem(u"selectIgnoreCase:"_s)->trigger();
    Bar r;
    EXPECT_EQ(r.field()->text(), u"coping"_s);
    EXPECT_TRUE(r.panel->ignoreCase());
    // The flag marks a search that was taken over but not yet run; it is why the arrow below
    // reports "change" before "previous".
    EXPECT_TRUE(r.panel->searchModifiedByPasteboard());
    EXPECT_TRUE(r.delegate.told.isEmpty()) << "nobody to tell while it is made";
    r.panel->previousButton()->click();
    EXPECT_EQ(r.delegate.told, (QStringList { u"change"_s, u"previous"_s }));
}

// Nothing but this program writes its find pasteboard; a write without the notice stands for
// another program's: the bar of the key window takes it when a window becomes key or the
// application active, the others when their window becomes key.
TEST_F(FindPanelSharing, ASearchMadeElsewhereIsTakenByTheKeyWindowsBar)
{
    p->window.show();
    q->window.show();
    q->window.makeKeyAndOrderFront();
    // The window system may grant key status late, and the steps below depend on Q's window being
    // the key one.
    ASSERT_TRUE(TavrelTest::processEventsUntil(
        [&] { return Platform::Application::shared().keyWindow() == &q->window; }));
    forget();

    find()->declareTypes({ Platform::PasteboardTypeString });
    find()->setString(u"elsewhere"_s);
    EXPECT_EQ(q->field()->text(), QString()) << "no notice: nothing read yet";
    // Q's window is already key, so the notification is posted by hand to make the bars look at
    // the pasteboard again.
    Platform::NotificationCenter::defaultCenter().post(Platform::WindowDidBecomeKeyNotification,
                                                       &q->window);
    EXPECT_EQ(q->field()->text(), u"elsewhere"_s);
    EXPECT_EQ(q->delegate.told, QStringList { u"deactivate"_s });
    EXPECT_EQ(p->field()->text(), QString()) << "not the key window's bar";
    EXPECT_TRUE(p->delegate.told.isEmpty());

    p->window.makeKeyAndOrderFront();
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return p->field()->text() == u"elsewhere"_s; }));
    EXPECT_EQ(p->delegate.told, QStringList { u"deactivate"_s });
    // Q has already taken this search, so the switch of key window adds no second entry.
    EXPECT_EQ(q->delegate.told, QStringList { u"deactivate"_s }) << "read once";

    // The application becoming active again: the key window's bar reads, the other does not.
    forget();
    find()->declareTypes({ Platform::PasteboardTypeString });
    find()->setString(u"later"_s);
    // Emits the signal directly instead of really switching applications. The bar reacts within
    // the call, so no events need processing before the checks.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(p->field()->text(), u"later"_s);
    EXPECT_EQ(p->delegate.told, QStringList { u"deactivate"_s });
    EXPECT_EQ(q->field()->text(), u"elsewhere"_s);
    EXPECT_TRUE(q->delegate.told.isEmpty());
}

// The menu's check marks follow the options; find commands typed in the field go on to the
// responder behind the bar, or beep without one.
TEST_F(FindPanelSharing, MenuChecksAndFindCommandsBehindTheBar)
{
    for (const bool ignoreCase : { false, true })
        for (const bool wrapAround : { false, true }) {
            p->panel->setIgnoreCase(ignoreCase);
            p->panel->setWrapAround(wrapAround);
            Platform::MenuItem *caseItem = p->menuItem(u"selectIgnoreCase:"_s);
            Platform::MenuItem *wrapItem = p->menuItem(u"selectWrapAround:"_s);
            // Validation brings the check marks up to date, so it has to run before `isChecked` is
            // read.
            EXPECT_TRUE(Platform::UserInterfaceValidation::validateAction(caseItem));
            EXPECT_TRUE(Platform::UserInterfaceValidation::validateAction(wrapItem));
            EXPECT_EQ(caseItem->isChecked(), ignoreCase);
            EXPECT_EQ(wrapItem->isChecked(), wrapAround);
        }

    auto *behind = qobject_cast<WZView *>(p->panel->parentWidget());
    ASSERT_TRUE(behind);
    int found = 0;
    Platform::Responder *bar = Platform::Responder::fromObject(p->panel);
    // The bar accepts the command even with no handler behind it, so the call succeeds and the
    // beep is the sign that nothing was found to take it.
    ASSERT_TRUE(bar->tryToPerform(u"performFindPanelAction:"_s, nullptr));
    EXPECT_EQ(beeps.count, 1) << "nobody behind the bar finds";
    // With a handler on the view behind, the same command reaches it once and the beep count stays
    // at 1.
    behind->addActionHandler(u"performFindPanelAction:"_s, [&](QObject *) { ++found; });
    ASSERT_TRUE(bar->tryToPerform(u"performFindPanelAction:"_s, nullptr));
    EXPECT_EQ(found, 1);
    EXPECT_EQ(beeps.count, 1);
}
