// The suggestions window: one list of groups and items ([group, item, item, group, item])
// carries the heights and the keyboard walk; beside it the pointer (a group header keeps the
// selection, leaving clears it and reports nil), the clicks that end the list (in the edited
// field: kept; elsewhere in its window or in another window: hidden), a list of groups only,
// and suggestions set while the window is hidden.

#include "InterfaceUI/Suggestions/VKTSuggestionsWindowController.h"
#include "Platform/AppKit/TextField.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Title and text are the same string, so the title the delegate records is enough to tell which
// row was chosen.
VKTSuggestion suggestionItem(const QString &title)
{
    auto item = std::make_shared<VKTSuggestionItem>();
    item->title = title;
    item->text = title;
    return item;
}

VKTSuggestion suggestionGroup(const QString &title)
{
    auto group = std::make_shared<VKTSuggestionGroup>();
    group->title = title;
    return group;
}

// Keeps each report in order, with a null suggestion written as "nil". A cleared selection thus
// leaves its own entry, and a list comparison catches missing, repeated and unexpected reports
// alike.
class RecordingSuggestionsDelegate : public VKTSuggestionsWindowControllerDelegate
{
public:
    void didSelectSuggestion(VKTSuggestionsWindowController *,
                             const std::shared_ptr<VKTSuggestionItem> &suggestion) override
    {
        reported.append(suggestion ? suggestion->title : u"nil"_s);
    }
    QStringList reported;
};

// The default rows are 0 "Codes" (group), 1 "alpha", 2 "beta", 3 "Memos" (group) and 4 "gamma";
// the row numbers in the tests refer to this list unless they set another. The members are
// destroyed in reverse order, so the window goes before the controller and the delegate goes last.
class SuggestionsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        window.setContentView(content);
        field = new Platform::TextField(content);
        field->setGeometry(10, 10, 200, 22);
        other = new Platform::TextField(content);
        other->setGeometry(220, 10, 70, 22);
        controller.setDelegate(&delegate);
        controller.setSuggestions({ suggestionGroup(u"Codes"_s), suggestionItem(u"alpha"_s),
                                    suggestionItem(u"beta"_s), suggestionGroup(u"Memos"_s),
                                    suggestionItem(u"gamma"_s) });
    }
    void TearDown() override
    {
        // The list is ended while the field and its window still exist, and the delegate is
        // detached after that.
        controller.cancelSuggestions();
        controller.setDelegate(nullptr);
        window.closeWindow();
    }
    void show()
    {
        window.makeKeyAndOrderFront();
        QApplication::setActiveWindow(&window);
        // The field takes the focus before the list begins, since the click test needs a field
        // that is being edited.
        field->setFocus(Qt::OtherFocusReason);
        controller.beginForTextField(field);
    }

    RecordingSuggestionsDelegate delegate;
    VKTSuggestionsWindowController controller;
    Platform::Window window;
    Platform::View *content = new Platform::View;
    Platform::TextField *field = nullptr;
    Platform::TextField *other = nullptr;
};

TEST_F(SuggestionsFixture, HeightsAndTheKeyboardWalk)
{
    // The terms are 10 of fixed height, 18 for a group in the first row, 20 for an item and 31 for
    // a group further down. The other tests use the same sum: an empty list is 10 high, one item
    // 30 and two items 50.
    EXPECT_EQ(controller.windowHeight(), 119.0) << "10 + 18 + 20 + 20 + 31 + 20";
    EXPECT_EQ(controller.heightOfRow(7), 31.0) << "a row outside the list counts as a group";
    show();
    EXPECT_EQ(controller.window()->height(), 119);
    EXPECT_EQ(controller.window()->width(), 200);
    EXPECT_EQ(controller.window()->parentWindow(), &window);
    // The list hangs from the lower left corner of the field: 22 is the field's height and 3 the
    // gap below it. Its width of 200 is the field's as well.
    EXPECT_EQ(controller.window()->pos(), field->mapToGlobal(QPoint(0, 22)) + QPoint(0, 3));

    // Nothing is selected yet (row -1), and row 0 is a group, so the first step lands on row 1.
    controller.moveDown();
    EXPECT_EQ(controller.selectedRow(), 1);
    controller.moveDown();
    controller.moveDown();
    EXPECT_EQ(controller.selectedRow(), 4) << "the group header is skipped";
    controller.moveDown();
    EXPECT_EQ(controller.selectedRow(), 4) << "nothing after the last item";
    controller.selectRow(1);
    // Only a group lies above row 1, so moving up finds no item and clears the selection instead
    // of staying put, unlike moving down from the last item.
    controller.moveUp();
    EXPECT_EQ(controller.selectedRow(), -1);
    EXPECT_EQ(controller.selectedSuggestion(), nullptr);
    // The move that stayed on row 4 has no entry, so a step that changes nothing is not reported.
    // A selection made through selectRow is reported like a key step, which accounts for the
    // second "alpha".
    EXPECT_EQ(delegate.reported,
              QStringList({ u"alpha"_s, u"beta"_s, u"gamma"_s, u"alpha"_s, u"nil"_s }));
}

TEST_F(SuggestionsFixture, TheSelectedRowShowsItsSelectedTitle)
{
    auto item = std::make_shared<VKTSuggestionItem>();
    item->title = u"plain"_s;
    // The selected title differs from the plain one in its text, not just in its style, so the two
    // checks can tell which of them the row answers.
    item->attributedSelectedTitle = Platform::AttributedString(u"selected"_s);
    controller.setSuggestions({ item });
    EXPECT_EQ(controller.objectValueForRow(0).toString(), u"plain"_s);
    controller.selectRow(0);
    // The value of a row depends on the selection: it is a plain string until the row is selected,
    // then an attributed string. The type has to be named here to read it.
    EXPECT_EQ(controller.objectValueForRow(0).value<Platform::AttributedString>().string(),
              u"selected"_s);
}

TEST_F(SuggestionsFixture, TheGroupHeaderKeepsTheSelectionAndLeavingClearsIt)
{
    show();
    // The header in row 0 is 18 high and an item is 20, so a y of 25 is past the header and within
    // "alpha".
    controller.mouseMoved(QPointF(50, 25)); // row 1
    EXPECT_EQ(controller.selectedRow(), 1);
    controller.mouseMoved(QPointF(50, 5)); // the group header
    EXPECT_EQ(controller.selectedRow(), 1);
    controller.mouseExited();
    EXPECT_EQ(controller.selectedRow(), -1);
    // Moving onto the header adds no report: the selection stayed at row 1, and the one "nil"
    // comes from leaving.
    EXPECT_EQ(delegate.reported, QStringList({ u"alpha"_s, u"nil"_s }));
}

TEST_F(SuggestionsFixture, ClicksElsewhereEndTheList)
{
    show();
    if (!field->hasFocus())
        GTEST_SKIP() << "the window system gives the field no focus";
    // Both points are in screen coordinates and concern the same window, so the position alone
    // decides between keeping and ending the list.
    const QPointF inField = field->mapToGlobal(QPointF(20, 10));
    const QPointF inWindow = other->mapToGlobal(QPointF(20, 10));
    Platform::Window another;
    another.resize(50, 50);
    EXPECT_FALSE(controller.cancelsForMouseDown(&window, inField));
    EXPECT_TRUE(controller.cancelsForMouseDown(&window, inWindow));
    EXPECT_TRUE(controller.cancelsForMouseDown(&another, QPointF(5, 5)));
    // The point is the same as for the other window above, so here the window makes the
    // difference: a press inside the list must not end it before the item gets its click.
    EXPECT_FALSE(controller.cancelsForMouseDown(controller.window(), QPointF(5, 5)));

    // A press the window system delivers ends it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(250, 20));
    // The press at (250, 20) falls in the second field, which covers x 220 to 290 and y 10 to 32.
    // It is the case already asked about directly, now arriving as an event.
    EXPECT_FALSE(controller.isVisible());
}

TEST_F(SuggestionsFixture, AListOfGroupsOnlyHasNothingToSelect)
{
    controller.setSuggestions({ suggestionGroup(u"A"_s), suggestionGroup(u"B"_s) });
    // -1 stands for "no such row", as it does for the selection; an empty list gives the same
    // answer.
    EXPECT_EQ(controller.firstItemRow(), -1);
    controller.moveDown();
    EXPECT_EQ(controller.selectedRow(), -1);
    controller.setSuggestions({});
    EXPECT_EQ(controller.firstItemRow(), -1);
    EXPECT_EQ(controller.windowHeight(), 10.0);
}

TEST_F(SuggestionsFixture, SuggestionsSetWhileHiddenShowAtTheNextBeginning)
{
    show();
    controller.cancelSuggestions();
    // Cancelling hides the list's window but keeps it, so its height can still be read: 119 for
    // the five default rows.
    const int shownHeight = controller.window()->height();
    controller.setSuggestions({ suggestionItem(u"one"_s) });
    EXPECT_FALSE(controller.isVisible());
    // New suggestions leave the hidden window's size alone. The height is brought up to date when
    // the list begins again, to 10 + 20 = 30 for the single item.
    EXPECT_EQ(controller.window()->height(), shownHeight);
    controller.beginForTextField(field);
    EXPECT_EQ(controller.window()->height(), 30);
}

} // namespace

namespace {

// The list is a child window of the field's window, which Qt deletes with its parent: a window
// closed without asking, or deleted with the list on screen, must leave the controller whole.
TEST(SuggestionsWindow, TheFieldsWindowGoingLeavesTheControllerWhole)
{
    for (const bool closedFirst : { false, true }) {
        SCOPED_TRACE(closedFirst ? "closed, then deleted" : "deleted while shown");
        auto *window = new Platform::Window;
        window->resize(300, 200);
        auto *content = new Platform::View;
        window->setContentView(content);
        auto *field = new Platform::TextField(content);
        field->setGeometry(10, 10, 200, 22);
        // Held by pointer so that the test can destroy the controller at a chosen moment, ahead of
        // the last window.
        auto controller = std::make_unique<VKTSuggestionsWindowController>();
        controller->setSuggestions({ suggestionItem(u"alpha"_s) });
        window->makeKeyAndOrderFront();
        controller->beginForTextField(field);
        ASSERT_TRUE(controller->isVisible());

        if (closedFirst)
            window->closeWindow();
        // In the second round the list is still on screen here and is deleted along with its
        // parent, without the controller having been told to cancel.
        delete window;
        EXPECT_FALSE(controller->isVisible());
        // These calls reach a controller whose list window may be gone. Each must cope with that,
        // and the two items set here must survive until the next list is shown.
        controller->setSuggestions({ suggestionItem(u"beta"_s), suggestionItem(u"gamma"_s) });
        controller->moveDown();
        controller->mouseMoved(QPointF(5, 5));
        controller->cancelSuggestions();

        // A later field gets a list again.
        Platform::Window next;
        auto *nextContent = new Platform::View;
        next.setContentView(nextContent);
        auto *nextField = new Platform::TextField(nextContent);
        nextField->setGeometry(10, 10, 150, 22);
        next.makeKeyAndOrderFront();
        controller->beginForTextField(nextField);
        EXPECT_TRUE(controller->isVisible());
        // 10 + 20 + 20: the list shows the two items that were set while there was no field to
        // show them for.
        EXPECT_EQ(controller->window()->height(), 50);
        EXPECT_EQ(controller->window()->parentWindow(), &next);
        // The reverse order of the first part: the controller goes while its list is still shown,
        // and the parent window closes after it.
        controller.reset();
        next.closeWindow();
    }
}

} // namespace
namespace {

// A click on an item, delivered to the list's window: the field's edit ends, its action goes to
// its target once, and the list is gone.
TEST_F(SuggestionsFixture, AClickOnAnItemSendsTheFieldsActionAndEndsTheList)
{
    struct Target : Platform::Responder
    {
        QObject object;
        QObject *responderObject() override { return &object; }
        int count = 0;
    } target;
    // The handler is found by its action name, so this string and the one given to setAction must
    // be the same.
    target.addActionHandler(u"chosen:"_s, [&](QObject *) { ++target.count; });
    field->setTarget(&target);
    field->setAction(u"chosen:"_s);
    show();
    QTest::keyClicks(field, u"al"_s);
    controller.moveDown();
    // The list's column is looked up by its object name, because the click has to be delivered to
    // the widget that draws the rows.
    QWidget *list = controller.window()->findChild<QWidget *>(u"VKTTableColumnSuggestion"_s);
    ASSERT_NE(list, nullptr);
    // A y of 25 is within row 1, "alpha", the row the key step has already selected.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(20, 25));
    EXPECT_EQ(target.count, 1);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_FALSE(field->isEditing());
    // The field keeps "al" although "alpha" was clicked: the controller does not write the chosen
    // title into the field.
    EXPECT_EQ(field->objectValue(), QVariant(u"al"_s)) << "the typed text is the field's value";
}

} // namespace
