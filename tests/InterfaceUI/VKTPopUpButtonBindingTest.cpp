// The pop-up button binding over an object whose key path answers values and selection
// markers. The menu a value builds is a table (marker, value in the list, value not in it,
// with and without the nil item, name lists shorter and longer than the values); beside it the
// choices: handed once, placeholders do nothing, a refusal brings the stored value back after
// its sheet, no update block beeps, and the hiding for "not applicable".

#include "InterfaceUI/Bindings/VKTPopUpButtonBinding.h"
#include "Externals/WZFoundation/Windows/ScriptedAlertPresenter.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/ObjectValue.h"
#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// Binds a pop-up button to an object whose one interesting key holds a plain value or a selection
// marker, then checks the menu, the button's face and what a choice does. The binding reads the
// value and marks the matching item; a chosen item goes to the update block, and a refusal is
// presented as a sheet before the stored value is shown again. The table tests build a button of
// their own without a window. The fixture puts its button into a window, swaps in a counting beep
// sink and leaves the configuring to each test, so that options can be set first.
class RelationThing : public Platform::Object
{
public:
    QVariant valueForKey(const QString &key) const override
    {
        return key == u"relation"_s ? relation : Platform::Object::valueForKey(key);
    }
    void setValueForKey(const QString &key, const QVariant &value) override
    {
        if (key != u"relation"_s)
            return Platform::Object::setValueForKey(key, value);
        // The pair of calls around the assignment tells observers of the change; without it a
        // bound button would keep showing the old value.
        willChangeValueForKey(key);
        relation = value;
        didChangeValueForKey(key);
    }
    // Public so that tests can set a starting value without notification; they do so before the
    // binding is configured.
    QVariant relation;
};

class PopUpCountingBeeps : public Platform::BeepSink
{
public:
    void beep() override { ++count; }
    int count = 0;
};

// One visible row of the menu: its title, whether it is marked on, enabled; "---" a separator.
QStringList visibleRows(Platform::PopUpButton &button)
{
    QStringList rows;
    for (Platform::MenuItem *item : button.itemArray()) {
        // Hidden items are left out because the binding keeps items of its own in the menu even
        // when they do not apply.
        if (!item->isVisible())
            continue;
        if (item->isSeparator()) {
            rows.append(u"---"_s);
            continue;
        }
        rows.append(item->text() + (item->state() == Platform::ControlState::On ? u" *"_s : u""_s)
                    + (item->isEnabled() ? u""_s : u" (off)"_s));
    }
    return rows;
}

struct PopUpMenuCase
{
    const char *name;
    QVariant value;
    // Whether the menu offers an item for "no value", titled with the placeholder text.
    bool insertNil;
    QStringList names;
    QStringList rows;
    // The title on the closed button, which has to match the marked row.
    QString face;
};

class PopUpButtonBindingMenu : public ::testing::TestWithParam<PopUpMenuCase>
{
};

TEST_P(PopUpButtonBindingMenu, ShowsTheValueAmongTheValues)
{
    const PopUpMenuCase &c = GetParam();
    RelationThing thing;
    Platform::PopUpButton button;
    // Set before configuring, so the first menu is already built from it.
    thing.relation = c.value;
    VKTPopUpButtonBinding &binding = vkt_binding(&button);
    binding.setInsertNilPlaceholder(c.insertNil);
    binding.setPlaceholder(u"None"_s);
    // The same three values in every case; only the bound value, the names and the nil item vary.
    binding.setValues({ 1, 2, 3 });
    binding.setValueNames(c.names);
    binding.configureWithObject(&thing, u"relation"_s, false);
    EXPECT_EQ(visibleRows(button), c.rows);
    EXPECT_EQ(button.titleOfSelectedItem(), c.face);
    // The face is checked beside the selected item, since the two could drift apart.
    EXPECT_EQ(button.text(), c.face);
}

// Matches the values 1, 2, 3 by position.
const QStringList popUpNames { u"One"_s, u"Two"_s, u"Three"_s };

// Names pair with values by position. With the single name "One" the values 2 and 3 show as "2"
// and "3"; with four names "Four" has no value and gets no item. The value 7 is not in the list
// and marks a disabled placeholder row: "No Selection", or the nil item when there is one.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopUpButtonBindingMenu,
    ::testing::Values(
        PopUpMenuCase { "MultipleValues",
                        Platform::bindingMarkerVariant(Platform::BindingMarker::MultipleValues),
                        false,
                        popUpNames,
                        { u"Multiple Values * (off)"_s, u"---"_s, u"One"_s, u"Two"_s, u"Three"_s },
                        u"Multiple Values"_s },
        PopUpMenuCase {
            "InTheList", 2, false, popUpNames, { u"One"_s, u"Two *"_s, u"Three"_s }, u"Two"_s },
        PopUpMenuCase { "NotInTheList",
                        7,
                        false,
                        popUpNames,
                        { u"No Selection * (off)"_s, u"One"_s, u"Two"_s, u"Three"_s },
                        u"No Selection"_s },
        PopUpMenuCase { "NotInTheListWithTheNilItem",
                        7,
                        true,
                        popUpNames,
                        { u"None * (off)"_s, u"One"_s, u"Two"_s, u"Three"_s },
                        u"None"_s },
        PopUpMenuCase { "NilWithTheNilItem",
                        QVariant(),
                        true,
                        popUpNames,
                        { u"None * (off)"_s, u"One"_s, u"Two"_s, u"Three"_s },
                        u"None"_s },
        PopUpMenuCase { "FewerNamesThanValues",
                        3,
                        false,
                        { u"One"_s },
                        { u"One"_s, u"2"_s, u"3 *"_s },
                        u"3"_s },
        PopUpMenuCase { "MoreNamesThanValues",
                        1,
                        false,
                        { u"One"_s, u"Two"_s, u"Three"_s, u"Four"_s },
                        { u"One *"_s, u"Two"_s, u"Three"_s },
                        u"One"_s }),
    [](const auto &info) { return std::string(info.param.name); });

class PopUpButtonBindingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setContentView(content);
        button = new Platform::PopUpButton(content);
        // The stored value behind the refusal test: the button has to return to "One".
        thing.relation = 1;
        binding().setValues({ 1, 2, 3 });
        binding().setValueNames(popUpNames);
        Platform::Application::shared().setBeepSink(&beeps);
    }
    // The sink is a member, so the shared application must let go of it before the fixture is
    // destroyed.
    void TearDown() override { Platform::Application::shared().setBeepSink(nullptr); }
    VKTPopUpButtonBinding &binding() { return vkt_binding(button); }
    // Finds hidden items as well and answers null for an unknown title. The tests call trigger()
    // on the result directly, so the title has to exist in the menu.
    Platform::MenuItem *itemTitled(const QString &title)
    {
        for (Platform::MenuItem *item : button->itemArray()) {
            if (item->text() == title)
                return item;
        }
        return nullptr;
    }

    // Declared before the window and so destroyed after it: the bound object outlives the button.
    RelationThing thing;
    KitUITest::ScriptedAlertPresenter alerts;
    PopUpCountingBeeps beeps;
    Platform::Window window;
    Platform::View *content = new Platform::View;
    Platform::PopUpButton *button = nullptr;
};

TEST_F(PopUpButtonBindingFixture, TheBindingsItemsCarryTheirTags)
{
    thing.relation = Platform::bindingMarkerVariant(Platform::BindingMarker::NotApplicable);
    binding().setInsertNilPlaceholder(true);
    binding().configureWithObject(&thing, u"relation"_s, false);
    QList<qint64> tags;
    // The binding's own items come first, in a fixed order and whether visible or not; the items
    // for the values follow them.
    for (Platform::MenuItem *item : button->itemArray().mid(0, 5))
        tags.append(item->tag());
    // Written as plain numbers, so that a changed tag fails here instead of changing along with
    // its constant.
    EXPECT_EQ(tags, QList<qint64>({ 4365877, 4365876, 4365878, 3628632, 5365878 }));
    EXPECT_EQ(button->titleOfSelectedItem(), u"Not Applicable"_s);
}

TEST_F(PopUpButtonBindingFixture, AChoiceIsHandedOnceAndPlaceholdersDoNothing)
{
    thing.relation = Platform::bindingMarkerVariant(Platform::BindingMarker::MultipleValues);
    binding().configureWithObject(&thing, u"relation"_s, true);
    QVariantList handed;
    binding().setUpdateBlock([&](const QVariant &value, Platform::Error *) {
        handed.append(value);
        return true;
    });
    // The placeholder row is disabled, so its item is passed to the binding directly to check that
    // it is ignored even then.
    binding().sendAction(button->itemMenu()->itemWithTag(VKTPopUpButtonBindingMultipleValuesTag));
    EXPECT_TRUE(handed.isEmpty());
    itemTitled(u"Three"_s)->trigger();
    // The block receives the value 3, not the title or the position, and exactly once.
    EXPECT_EQ(handed, QVariantList({ 3 }));
}

TEST_F(PopUpButtonBindingFixture, ARefusedChoiceShowsTheStoredValueAfterTheSheet)
{
    binding().configureWithObject(&thing, u"relation"_s, true);
    // Refuses without writing anything, so the object still holds 1.
    binding().setUpdateBlock([](const QVariant &, Platform::Error *error) {
        return Platform::setError(error, Platform::Error::make(u"Test"_s, 2, u"Not allowed."_s));
    });
    itemTitled(u"Two"_s)->trigger();
    EXPECT_EQ(button->titleOfSelectedItem(), u"Two"_s) << "until the sheet ends";
    // Stops here without a sheet, since the message is read from the first alert and the sheet is
    // then ended.
    ASSERT_EQ(alerts.openSheets(), 1);
    EXPECT_EQ(alerts.shown.first().message, u"Not allowed."_s);
    alerts.finish(0);
    // The stored value may return only after events have been processed, so the title is polled
    // until it reads "One".
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return button->titleOfSelectedItem() == u"One"_s; }));
}

TEST_F(PopUpButtonBindingFixture, WithoutAnUpdateBlockAChoiceBeeps)
{
    // The value comes from a fetch block here and no object is configured, so a choice has nowhere
    // to go and is answered with a beep.
    binding().setFetchBlock([] { return QVariant(1); });
    binding().updateView();
    itemTitled(u"Two"_s)->trigger();
    EXPECT_EQ(beeps.count, 1);
}

TEST_F(PopUpButtonBindingFixture, NotApplicableHidesTheButtonAndARealValueShowsItAgain)
{
    // Hiding is an option, switched on before the marker is first shown.
    binding().setConditionallySetsHidden(true);
    thing.relation = Platform::bindingMarkerVariant(Platform::BindingMarker::NotApplicable);
    binding().configureWithObject(&thing, u"relation"_s, false);
    EXPECT_TRUE(button->isHidden());
    // Goes through the notifying setter, so the button has to reappear and select "Two" without a
    // call to refresh().
    thing.setValueForKey(u"relation"_s, 2);
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->titleOfSelectedItem(), u"Two"_s);
}

TEST_F(PopUpButtonBindingFixture, AGoneObjectReadsAsNoValue)
{
    // Held by pointer so that it can be destroyed while the binding still refers to it.
    auto gone = std::make_unique<RelationThing>();
    gone->relation = 2;
    binding().configureWithObject(gone.get(), u"relation"_s, false);
    EXPECT_EQ(button->titleOfSelectedItem(), u"Two"_s);
    gone.reset();
    // The binding has to notice that its object is gone. It then reads no value, so the title
    // changes from "Two" to "No Selection" instead of keeping the last value.
    binding().refresh();
    EXPECT_EQ(button->titleOfSelectedItem(), u"No Selection"_s);
    itemTitled(u"Three"_s)->trigger(); // nothing to write to, and no crash
    // With no object left the choice is dropped silently: it does not count as a failure that
    // would open a sheet.
    EXPECT_EQ(alerts.openSheets(), 0);
}

} // namespace
