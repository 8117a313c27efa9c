// The text field: an edit session begins with the user's first change, Return and leaving the
// field ask the delegate (a refusal keeps the session and the focus, and sends no action),
// Escape is a command for the delegate, programmatic values report nothing, and with the
// window's undo the keys and the menu's Undo reach the window's undo manager, never the line
// edit's stack.

#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/AppKit/WindowDelegate.h"
#include "Platform/Foundation/UndoManager.h"
#include "TestSupport/TavrelTest.h"

#include "AppKitFixtures.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Platform;

namespace {

class RecordingFieldDelegate : public TextFieldDelegate
{
public:
    void textDidBeginEditing(TextField &) override { log.append(u"begin"_s); }
    void textDidChange(TextField &field) override { log.append(u"change "_s + field.text()); }
    bool textShouldEndEditing(TextField &) override
    {
        log.append(u"should end"_s);
        return allowEnd;
    }
    void textDidEndEditing(TextField &) override { log.append(u"end"_s); }
    bool doCommandBySelector(TextField &, const QString &selector) override
    {
        log.append(selector);
        return takesCommands;
    }
    QStringList log;
    bool allowEnd = true;
    bool takesCommands = false;
};

class FieldUndoDelegate : public WindowDelegate
{
public:
    UndoManager *windowWillReturnUndoManager(Window *) const override { return manager; }
    UndoManager *manager = nullptr;
};

class TextFieldFixture : public ::testing::Test
{
protected:
    TextFieldFixture()
    {
        window.resize(300, 200);
        window.setContentView(content);
        field->setParent(content);
        other->setParent(content);
        other->move(0, 50);
        field->setDelegate(&delegate);
        window.setDelegate(&windowDelegate);
        window.makeKeyAndOrderFront();
        QApplication::setActiveWindow(&window);
        field->setFocus(Qt::OtherFocusReason);
    }
    ~TextFieldFixture() override
    {
        field->setDelegate(nullptr);
        window.setDelegate(nullptr);
        window.closeWindow();
    }
    bool focused() const { return QApplication::focusWidget() == field; }

    AppKitTest::ApplicationScope scope;
    RecordingFieldDelegate delegate;
    FieldUndoDelegate windowDelegate;
    Window window;
    View *content = new View;
    TextField *field = new TextField;
    TextField *other = new TextField;
};

TEST_F(TextFieldFixture, ASessionBeginsWithTheFirstChangeAndValuesSetReportNothing)
{
    field->setObjectValue(42);
    EXPECT_EQ(field->text(), u"42"_s);
    EXPECT_EQ(field->objectValue(), QVariant(42));
    EXPECT_TRUE(delegate.log.isEmpty());

    QTest::keyClicks(field, u"ab"_s);
    EXPECT_EQ(delegate.log, QStringList({ u"begin"_s, u"change 42a"_s, u"change 42ab"_s }));
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->objectValue(), QVariant(u"42ab"_s)) << "the typed text";

    field->setObjectValue(u"stored"_s);
    EXPECT_EQ(field->objectValue(), QVariant(u"stored"_s));
    EXPECT_EQ(delegate.log.size(), 3);
}

TEST_F(TextFieldFixture, AValueWiderThanTheFieldShowsItsStartUnlessTheUserIsInTheField)
{
    const QString wide
        = u"Q1: How did you cope in week 1? A1: We met at the caf\u00e9 every morning"_s;
    other->resize(60, other->height());
    other->setObjectValue(wide);
    EXPECT_EQ(other->cursorPosition(), 0) << "a field the user is not in shows the value's start";
    QTest::keyClicks(other, u"!"_s);
    EXPECT_EQ(other->text(), wide + u"!"_s) << "typing still begins after the end";
    ASSERT_TRUE(focused());
    field->resize(60, field->height());
    field->setObjectValue(wide);
    EXPECT_EQ(field->cursorPosition(), wide.size()) << "the caret of the field in use stays last";
}

// Text that does not come as a key (an input method's, a paste from the field's menu) goes where
// the first key would, after the end, once the user is in a field shown from its start.
TEST_F(TextFieldFixture, AFieldShownFromItsStartTakesAllTextAfterItsEndOnceTheUserIsInIt)
{
    const QString value = u"Interview 1.txt"_s;
    other->setObjectValue(value);
    ASSERT_EQ(other->cursorPosition(), 0);
    ASSERT_TRUE(window.makeFirstResponder(other));
    EXPECT_EQ(other->cursorPosition(), value.size()) << "the caret shows where typing goes";
    QInputMethodEvent composed;
    composed.setCommitString(u"\u00e9"_s);
    QApplication::sendEvent(other, &composed);
    EXPECT_EQ(other->text(), value + u"\u00e9"_s);

    ASSERT_TRUE(window.makeFirstResponder(field));
    other->setObjectValue(value);
    ASSERT_EQ(other->cursorPosition(), 0);
    const QPointF at(4, other->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, other->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(other, &press);
    QApplication::clipboard()->setText(u" (copy)"_s);
    other->paste();
    EXPECT_EQ(other->text(), value + u" (copy)"_s) << "the menu's Paste";

    // A click still places the caret where it points.
    ASSERT_TRUE(window.makeFirstResponder(field));
    other->setObjectValue(value);
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(1, other->height() / 2));
    QTest::keyClicks(other, u"#"_s);
    EXPECT_EQ(other->text(), u"#"_s + value);
}

TEST_F(TextFieldFixture, ReturnEndsTheSessionThenSendsTheActionUnlessTheDelegateRefuses)
{
    QStringList actions;
    AppKitTest::TestResponder target(u"target"_s, &actions);
    target.answer(u"commit:"_s);
    field->setTarget(&target);
    field->setAction(u"commit:"_s);

    QTest::keyClicks(field, u"x"_s);
    delegate.allowEnd = false;
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(actions.isEmpty()) << "a refused end sends nothing";
    EXPECT_EQ(delegate.log.last(), u"should end"_s);

    delegate.allowEnd = true;
    delegate.log.clear();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(delegate.log, QStringList({ u"should end"_s, u"end"_s }));
    EXPECT_EQ(actions, QStringList({ u"target:commit:"_s }));

    // Return without a session only sends the action.
    delegate.log.clear();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(delegate.log.isEmpty());
    EXPECT_EQ(actions.size(), 2);
}

TEST_F(TextFieldFixture, LeavingTheFieldAsksAndARefusalKeepsTheFocus)
{
    if (!focused())
        GTEST_SKIP() << "the window system gives the field no focus";
    QTest::keyClicks(field, u"x"_s);
    delegate.allowEnd = false;

    EXPECT_FALSE(window.makeFirstResponder(other));
    EXPECT_TRUE(focused());

    // A focus change Qt makes itself (a click, Tab) is taken back.
    other->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return focused(); }));
    EXPECT_TRUE(field->isEditing());

    delegate.allowEnd = true;
    delegate.log.clear();
    ASSERT_TRUE(window.makeFirstResponder(other));
    EXPECT_EQ(delegate.log, QStringList({ u"should end"_s, u"end"_s }));
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(QApplication::focusWidget(), other);
}

struct EscapeCommandCase
{
    const char *name;
    bool takes;
    bool accepted;
};

class TextFieldEscape : public TextFieldFixture,
                        public ::testing::WithParamInterface<EscapeCommandCase>
{
};

TEST_P(TextFieldEscape, IsTheCancelCommandForTheDelegate)
{
    // A field of its own: an event it leaves would otherwise go on to its window.
    TextField lone;
    lone.setDelegate(&delegate);
    delegate.takesCommands = GetParam().takes;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&lone, &escape);
    EXPECT_EQ(delegate.log, QStringList({ u"cancelOperation:"_s }));
    EXPECT_EQ(escape.isAccepted(), GetParam().accepted)
        << "a command the delegate leaves goes to the widgets around";
    lone.setDelegate(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFieldEscape,
                         ::testing::Values(EscapeCommandCase { "Taken", true, true },
                                           EscapeCommandCase { "Left", false, false }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TextFieldFixture, AbortEditingRestoresTheValueWithoutTellingTheDelegate)
{
    field->setObjectValue(u"stored"_s);
    QTest::keyClicks(field, u"x"_s);
    delegate.log.clear();
    field->abortEditing();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->text(), u"stored"_s);
    EXPECT_EQ(field->objectValue(), QVariant(u"stored"_s));
    EXPECT_TRUE(delegate.log.isEmpty());
}

TEST_F(TextFieldFixture, WithTheWindowsUndoTheKeysAndTheMenuReachTheWindowsUndoManager)
{
    if (!focused())
        GTEST_SKIP() << "the window system gives the field no focus";
    UndoManager manager;
    windowDelegate.manager = &manager;
    int value = 1;
    manager.beginUndoGrouping();
    manager.registerUndoWithTarget(nullptr, [&] { value = 0; });
    manager.endUndoGrouping();

    field->setUsesWindowUndo(true);
    EXPECT_EQ(field->undoManager(), &manager);
    QTest::keyClicks(field, u"typed"_s);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(value, 0) << "the window's step";
    EXPECT_EQ(field->text(), u"typed"_s) << "the line edit's stack is not used";

    // The menu's Undo goes along the responder chain, where the field comes first.
    manager.beginUndoGrouping();
    manager.registerUndoWithTarget(nullptr, [&] {
        value = 2;
        manager.registerUndoWithTarget(nullptr, [&] { value = 3; });
    });
    manager.endUndoGrouping();
    manager.setActionName(u"Rename"_s);
    // Validated there too, the items name the steps of the window's undo manager.
    MenuItem undoItem(u"Undo Earlier"_s, u"undo:"_s);
    MenuItem redoItem(u"Redo Earlier"_s, u"redo:"_s);
    EXPECT_TRUE(UserInterfaceValidation::validateAction(&undoItem));
    EXPECT_EQ(undoItem.title(), u"Undo Rename"_s);
    EXPECT_FALSE(UserInterfaceValidation::validateAction(&redoItem)) << "a new step clears redo";
    EXPECT_EQ(redoItem.title(), u"Redo"_s);
    ASSERT_TRUE(Application::shared().sendAction(u"undo:"_s, nullptr, nullptr));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(UserInterfaceValidation::validateAction(&redoItem));
    EXPECT_EQ(redoItem.title(), u"Redo Rename"_s);
    EXPECT_EQ(field->text(), u"typed"_s);

    // Nothing left to undo: the beep.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(scope.beeps.count, 1);
}

// What the Edit menu's items say and what choosing them does must agree, whichever undo the
// field uses and whether or not its window has an undo manager.
TEST_F(TextFieldFixture, TheUndoItemsNameWhatChoosingThemTakesBack)
{
    if (!focused())
        GTEST_SKIP() << "the window system gives the field no focus";
    UndoManager manager;
    int value = 1;
    manager.beginUndoGrouping();
    manager.registerUndoWithTarget(nullptr, [&] { value = 0; });
    manager.endUndoGrouping();
    manager.setActionName(u"Rename"_s);
    MenuItem undoItem(u"Undo Earlier"_s, u"undo:"_s);
    MenuItem redoItem(u"Redo Earlier"_s, u"redo:"_s);

    // Its own undo: the line edit's typing, under the plain titles, and the window's step stays.
    windowDelegate.manager = &manager;
    field->setObjectValue(u"stored"_s);
    QTest::keyClicks(field, u"ab"_s);
    EXPECT_TRUE(UserInterfaceValidation::validateAction(&undoItem));
    EXPECT_EQ(undoItem.title(), u"Undo"_s);
    ASSERT_TRUE(Application::shared().sendAction(u"undo:"_s, nullptr, nullptr));
    EXPECT_EQ(field->text(), u"stored"_s);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(UserInterfaceValidation::validateAction(&redoItem));
    EXPECT_EQ(redoItem.title(), u"Redo"_s);

    // The window's undo but no undo manager: nothing to take back, and no step named.
    field->setUsesWindowUndo(true);
    windowDelegate.manager = nullptr;
    undoItem.setTitle(u"Undo Earlier"_s);
    redoItem.setTitle(u"Redo Earlier"_s);
    EXPECT_FALSE(UserInterfaceValidation::validateAction(&undoItem));
    EXPECT_EQ(undoItem.title(), u"Undo"_s);
    EXPECT_FALSE(UserInterfaceValidation::validateAction(&redoItem));
    EXPECT_EQ(redoItem.title(), u"Redo"_s);
    ASSERT_TRUE(Application::shared().sendAction(u"undo:"_s, nullptr, nullptr));
    EXPECT_EQ(scope.beeps.count, 1);
    EXPECT_EQ(value, 1);

    // A session open (typed, not committed) on the window's undo: the item names the window's
    // step, and undo takes back that step, not the typing.
    windowDelegate.manager = &manager;
    QTest::keyClicks(field, u"cd"_s);
    ASSERT_TRUE(field->isEditing());
    EXPECT_TRUE(UserInterfaceValidation::validateAction(&undoItem));
    EXPECT_EQ(undoItem.title(), u"Undo Rename"_s);
    ASSERT_TRUE(Application::shared().sendAction(u"undo:"_s, nullptr, nullptr));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(field->text(), u"storedcd"_s);
}

} // namespace
