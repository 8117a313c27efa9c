// The array controller's selection: the shared value of a whole key path over the selected
// objects or the marker that stands in for it (one table), and what its observers hear.

#include "Platform/Foundation/ArrayController.h"

#include "KeyValueFixtures.h"
#include "Platform/Foundation/KeyValueChange.h"
#include "Platform/Foundation/ObjectValue.h"
#include "TestSupport/TavrelTest.h"

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using TavrelTest::Body;
using TavrelTest::Item;

namespace {

// Each test places Item and Body fixtures in a controller's content and reads key paths that start
// at "selection"; setting the content is enough to make the objects selected. The parameterized
// test builds its objects from one table row and expects a marker, nil or a plain value. The other
// tests change objects after setup to check observation and lifetime. Recorder reads the path back
// during the notification, so its list holds both the number of calls and the value visible at
// each one. Observers are removed before they go out of scope.
struct SelectionCase
{
    const char *name;
    QStringList names; // one selected item per entry, named so
    // May be shorter than names: an item without an entry counts as -1. Other indexes must be
    // valid in bodyTitles.
    QList<int> bodies; // index of the shared body per item (-1: none)
    QStringList bodyTitles;
    QString keyPath;
    // When set, this decides the expectation and value is ignored.
    std::optional<Platform::BindingMarker> marker;
    // Left invalid without a marker, it means that nil is expected.
    QVariant value;
};

class ArrayControllerSelection : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(ArrayControllerSelection, AnswersTheSharedValueOfTheWholePath)
{
    const SelectionCase &c = GetParam();
    // Bodies are declared before items, and items before the controller. Locals are destroyed in
    // reverse order, so the objects outlive whatever was given raw pointers to them.
    std::vector<std::unique_ptr<Body>> bodies;
    for (const QString &title : c.bodyTitles) {
        bodies.push_back(std::make_unique<Body>());
        bodies.back()->setTitle(title);
    }
    std::vector<std::unique_ptr<Item>> items;
    QList<Platform::ArrayController::Element> content;
    for (qsizetype i = 0; i < c.names.size(); ++i) {
        items.push_back(std::make_unique<Item>());
        // A null name leaves the item's name unset, while an empty but non-null string would still
        // be set.
        if (!c.names.at(i).isNull())
            items.back()->setName(c.names.at(i));
        // With bodies { 0, -1 } the first item gets body 0 and the second gets none; with an empty
        // list no item gets one.
        const int body = i < c.bodies.size() ? c.bodies.at(i) : -1;
        if (body >= 0)
            items.back()->setBody(bodies.at(size_t(body)).get());
        content.append(items.back().get());
    }
    Platform::ArrayController controller;
    controller.setContent(content);
    const QVariant value = controller.valueForKeyPath(c.keyPath);
    // The marker must be tested first: marker rows also leave value invalid and would otherwise be
    // checked as nil.
    if (c.marker) {
        ASSERT_TRUE(Platform::isBindingMarker(value)) << value.toString().toStdString();
        EXPECT_EQ(Platform::bindingMarker(value), *c.marker);
    } else if (!c.value.isValid()) {
        EXPECT_TRUE(Platform::isNil(value));
    } else {
        EXPECT_EQ(value, c.value);
    }
}

// A default-constructed QString is null, which is what makes the loop above skip setName.
const QString Null;

// Two rows show what is compared. Two distinct bodies both titled "Same" give the single value
// "Same", because only the end of the path counts. Two items both named "A" still give
// MultipleValues for self, because there the objects themselves are the values.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayControllerSelection,
    ::testing::Values(
        SelectionCase { "NothingSelected",
                        {},
                        {},
                        {},
                        u"selection.name"_s,
                        Platform::BindingMarker::NoSelection,
                        {} },
        SelectionCase {
            "OneObject", { u"A"_s }, {}, {}, u"selection.name"_s, std::nullopt, u"A"_s },
        SelectionCase {
            "EqualNames", { u"A"_s, u"A"_s }, {}, {}, u"selection.name"_s, std::nullopt, u"A"_s },
        SelectionCase { "DifferentNames",
                        { u"A"_s, u"B"_s },
                        {},
                        {},
                        u"selection.name"_s,
                        Platform::BindingMarker::MultipleValues,
                        {} },
        SelectionCase {
            "NilEqualsNil", { Null, Null }, {}, {}, u"selection.body"_s, std::nullopt, {} },
        SelectionCase { "NilAndAValue",
                        { u"A"_s, u"B"_s },
                        { 0, -1 },
                        { u"T"_s },
                        u"selection.body.title"_s,
                        Platform::BindingMarker::MultipleValues,
                        {} },
        SelectionCase { "DifferentBodiesOfOneTitle",
                        { u"A"_s, u"B"_s },
                        { 0, 1 },
                        { u"Same"_s, u"Same"_s },
                        u"selection.body.title"_s,
                        std::nullopt,
                        u"Same"_s },
        SelectionCase { "AKeyNoObjectHas",
                        { u"A"_s },
                        {},
                        {},
                        u"selection.colour"_s,
                        Platform::BindingMarker::NotApplicable,
                        {} },
        SelectionCase { "TwoSelves",
                        { u"A"_s, u"A"_s },
                        {},
                        {},
                        u"selection.self"_s,
                        Platform::BindingMarker::MultipleValues,
                        {} }),
    [](const auto &info) { return std::string(info.param.name); });

class Recorder : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &, Platform::Object *object,
                                const Platform::KeyValueChangeRecord &, void *) override
    {
        // The path is fixed, whichever one was observed. Under an observation of selection.name
        // only the number of entries is therefore meaningful.
        seen.append(object->valueForKeyPath(u"selection.body.title"_s));
    }
    QVariantList seen;
};

} // namespace

TEST(ArrayController, SelectionSelfIsTheOneSelectedObject)
{
    Item item;
    Platform::ArrayController controller;
    controller.setContent({ &item });
    // The path goes through the selection to the item itself, whereas the key "selection" alone
    // yields the controller's own selection object.
    EXPECT_EQ(Platform::objectFromVariant(controller.valueForKeyPath(u"selection.self"_s)), &item);
    EXPECT_EQ(Platform::objectFromVariant(controller.valueForKey(u"selection"_s)),
              controller.selection());
}

TEST(ArrayController, ObserversHearEverySelectedObjectAndTheContent)
{
    Body first;
    Body second;
    first.setTitle(u"T"_s);
    second.setTitle(u"T"_s);
    Item a;
    Item b;
    a.setBody(&first);
    b.setBody(&second);
    Platform::ArrayController controller;
    controller.setContent({ &a, &b });
    Recorder recorder;
    // Both titles are "T" here. The size of 1 after the next change shows that registering added
    // no entry of its own.
    controller.addObserver(&recorder, u"selection.body.title"_s, 0, nullptr);

    second.setTitle(u"U"_s);
    ASSERT_EQ(recorder.seen.size(), 1);
    EXPECT_EQ(Platform::bindingMarker(recorder.seen.at(0)),
              Platform::BindingMarker::MultipleValues);
    Body third;
    third.setTitle(u"T"_s);
    // The titles go from { T, U } back to { T, T }, so the marker gives way to the plain value.
    b.setBody(&third);
    ASSERT_EQ(recorder.seen.size(), 2);
    EXPECT_EQ(recorder.seen.at(1), QVariant(u"T"_s));
    // The replaced body is no longer watched.
    second.setTitle(u"V"_s);
    EXPECT_EQ(recorder.seen.size(), 2);
    // The shared title is "T" before and after this call, yet a notification is expected: a
    // content change is announced even when the value stays equal.
    controller.setContent({ &b });
    ASSERT_EQ(recorder.seen.size(), 3);
    // Nor is an object that left the content.
    first.setTitle(u"W"_s);
    EXPECT_EQ(recorder.seen.size(), 3);
    // The recorder was declared after the controller and is destroyed first, so its registration
    // must end here.
    controller.removeObserver(&recorder, u"selection.body.title"_s, nullptr);
}

TEST(ArrayController, KeepsUnstoredObjectsAliveAndDropsGoneOnes)
{
    auto kept = std::make_shared<Item>();
    kept->setName(u"Kept"_s);
    std::weak_ptr<Item> watch = kept;
    auto gone = std::make_unique<Item>();
    gone->setName(u"Gone"_s);
    Platform::ArrayController controller;
    // Content takes both kinds of pointer: the shared one is co-owned by the controller, the raw
    // one is not.
    controller.setContent({ std::static_pointer_cast<Platform::Object>(kept), gone.get() });
    kept.reset();
    gone.reset();
    EXPECT_FALSE(watch.expired());
    // After the resets the controller holds the last strong reference to "Kept". The destroyed
    // object no longer takes part, or two different names would give MultipleValues.
    EXPECT_EQ(controller.valueForKeyPath(u"selection.name"_s), QVariant(u"Kept"_s));
    controller.setContent({});
    EXPECT_TRUE(watch.expired());
}

// Observing a path that some selected object lacks reads NotApplicable, as reading it does; the
// observation itself neither raises nor stops the others from being heard.
TEST(ArrayController, ObservingAPathSomeObjectLacksIsNotApplicable)
{
    Item item;
    item.setName(u"A"_s);
    Body body;
    Platform::ArrayController controller;
    controller.setContent({ &item, &body });
    Recorder recorder;
    EXPECT_NO_THROW(controller.addObserver(&recorder, u"selection.name"_s, 0, nullptr));
    EXPECT_EQ(Platform::bindingMarker(controller.valueForKeyPath(u"selection.name"_s)),
              Platform::BindingMarker::NotApplicable);
    // Only growth from this baseline is checked, not an exact number of notifications.
    const qsizetype heard = recorder.seen.size();
    controller.setContent({ &item });
    EXPECT_GT(recorder.seen.size(), heard);
    EXPECT_EQ(controller.valueForKeyPath(u"selection.name"_s), QVariant(u"A"_s));
    item.setName(u"B"_s);
    // The content change accounts for at least one entry, hence the raised bound for the rename.
    EXPECT_GT(recorder.seen.size(), heard + 1);
    controller.removeObserver(&recorder, u"selection.name"_s, nullptr);
}
