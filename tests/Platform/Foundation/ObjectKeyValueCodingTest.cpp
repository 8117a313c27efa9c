// Key-value coding. The graph is one item with a body, two children (one with a body, one
// without) and one tag, so that every kind of step a key path can take is present: a plain key,
// a to-one step, a nil to-one step, a to-many step (array and set), and @count. The failure table
// covers each way a key can be unusable, since those must raise rather than read garbage; the
// set table covers the conversions a stored value goes through (nil to a scalar, an untyped
// list into an object list).

#include "TestSupport/TavrelTest.h"

#include "KeyValueFixtures.h"

#include "Platform/Foundation/Assertions.h"

using namespace Qt::StringLiterals;
using namespace TavrelTest;
using Platform::objectVariant;

namespace {

// The fixture builds a fresh object graph for each test, and both the fixed tests and the path
// table read it from root. The graph refers to its objects by address, so tests can change an
// object through a path and then check the member itself.
class KeyValueCodingGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        body.setTitle(u"Body"_s);
        body.setHeight(12.5);
        childBody.setTitle(u"Child body"_s);
        root.setName(u"Root"_s);
        root.setValueForKey(u"count"_s, 3);
        root.setBody(&body);
        first.setName(u"first"_s);
        first.setBody(&childBody);
        // This child gets no body on purpose: it supplies the nil to-one step, both alone and
        // inside a to-many path.
        second.setName(u"second"_s);
        root.setValueForKey(u"children"_s,
                            QVariant::fromValue(Platform::ObjectList { &first, &second }));
        root.setValueForKey(u"tags"_s, QVariant::fromValue(Platform::ObjectSet { &tag }));
        tag.setName(u"tag"_s);
        // The same two children in the opposite order to "children", so a result that ignored the
        // order of the set would show.
        root.setValueForKey(u"ordered"_s,
                            QVariant::fromValue(Platform::ObjectOrderedSet { &second, &first }));
    }

    Body body, childBody;
    Item root, first, second, tag;
};

struct PathCase
{
    const char *name;
    QString keyPath;
    QVariant expected;
};

void PrintTo(const PathCase &c, std::ostream *os)
{
    *os << c.name;
}

// The parameter interface is added to the existing fixture because TestWithParam would bring in a
// second ::testing::Test base.
class KeyValueCodingPaths : public KeyValueCodingGraph,
                            public ::testing::WithParamInterface<PathCase>
{
};

TEST_P(KeyValueCodingPaths, ReadsValue)
{
    EXPECT_EQ(root.valueForKeyPath(GetParam().keyPath), GetParam().expected);
}

// A to-many step collects one result per element. For children.body.title the first child gives
// "Child body" and the second, which has no body, gives nil; the nil keeps its place, so the
// results still line up with the children. @count gives the number of elements and does not look
// into them.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyValueCodingPaths,
    ::testing::Values(PathCase { "PlainString", u"name"_s, u"Root"_s },
                      PathCase { "Scalar", u"count"_s, 3 },
                      PathCase { "DerivedKey", u"displayName"_s, u"Root / Body"_s },
                      PathCase { "ToOneStep", u"body.title"_s, u"Body"_s },
                      PathCase { "ToOneScalar", u"body.height"_s, 12.5 },
                      PathCase { "ToManyStep", u"children.name"_s,
                                 QVariantList { u"first"_s, u"second"_s } },
                      PathCase { "ToManyThenNilToOne", u"children.body.title"_s,
                                 QVariantList { u"Child body"_s, QVariant() } },
                      PathCase { "SetStep", u"tags.name"_s, QVariantList { u"tag"_s } },
                      PathCase { "OrderedSetStepKeepsOrder", u"ordered.name"_s,
                                 QVariantList { u"second"_s, u"first"_s } },
                      PathCase { "CountOfOrderedSet", u"ordered.@count"_s, qlonglong(2) },
                      PathCase { "CountOfArray", u"children.@count"_s, qlonglong(2) },
                      PathCase { "CountOfSet", u"tags.@count"_s, qlonglong(1) }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KeyValueCodingGraph, NilToOneStepReadsNil)
{
    // A nil object in the middle of a path ends the read with an invalid variant. It is not an
    // error, unlike a key that the class does not know.
    EXPECT_FALSE(second.valueForKeyPath(u"body.title"_s).isValid());
}

TEST_F(KeyValueCodingGraph, ObjectValuesReadBackAsTheirClass)
{
    EXPECT_EQ(Platform::objectCast<Body>(root.valueForKey(u"body"_s)), &body);
    // Casting to the wrong class gives a null pointer, never a body treated as an item.
    EXPECT_EQ(Platform::objectCast<Item>(root.valueForKey(u"body"_s)), nullptr);
}

TEST_F(KeyValueCodingGraph, SetThroughToManyPathSetsEveryElement)
{
    // A write through a to-many step stores the same value in each element. Both children start
    // with different names, so each check can fail on its own.
    root.setValueForKeyPath(u"children.name"_s, u"same"_s);
    EXPECT_EQ(first.name(), u"same"_s);
    EXPECT_EQ(second.name(), u"same"_s);
}

TEST_F(KeyValueCodingGraph, SetThroughToOnePath)
{
    root.setValueForKeyPath(u"body.title"_s, u"Renamed"_s);
    EXPECT_EQ(body.title(), u"Renamed"_s);
}

// --- failures ----------------------------------------------------------------------------------

struct FailureCase
{
    const char *name;
    // Receives a fresh item with nothing set, so a row must fail because of its key or value and
    // not because of what the graph holds.
    std::function<void(Item &)> action;
    QString messagePart;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeyValueCodingFailures : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(KeyValueCodingFailures, RaisesInternalInconsistency)
{
    Item item;
    // Written out instead of EXPECT_THROW because the message has to be checked too. An exception
    // of another type is not caught here and fails the test.
    try {
        GetParam().action(item);
        FAIL() << "no exception";
    } catch (const Platform::InternalInconsistency &e) {
        EXPECT_TRUE(e.reason().contains(GetParam().messagePart)) << e.reason().toStdString();
    }
}

// Both forms of nil, the invalid variant and the null marker, are refused by a scalar key, which
// has no way to store them. PathThroughPlainValue reads "name" successfully and gets a string, so
// the error names only the rest of the path, "length".
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyValueCodingFailures,
    ::testing::Values(
        FailureCase { "ReadUnknownKey", [](Item &i) { (void)i.valueForKey(u"nope"_s); },
                      u"not key value coding-compliant for the key nope"_s },
        FailureCase { "WriteUnknownKey", [](Item &i) { i.setValueForKey(u"nope"_s, 1); },
                      u"not key value coding-compliant for the key nope"_s },
        FailureCase { "WriteReadOnlyKey",
                      [](Item &i) { i.setValueForKey(u"displayName"_s, u"x"_s); },
                      u"for the key displayName"_s },
        FailureCase { "NilForScalar", [](Item &i) { i.setValueForKey(u"count"_s, QVariant()); },
                      u"could not set nil as the value for the key count"_s },
        FailureCase { "NullMarkerForScalar",
                      [](Item &i) { i.setValueForKey(u"expanded"_s, Platform::nullValue()); },
                      u"could not set nil as the value for the key expanded"_s },
        FailureCase { "UnknownCollectionOperator",
                      [](Item &i) { (void)i.valueForKeyPath(u"children.@sum.count"_s); },
                      u"@sum"_s },
        FailureCase { "PathThroughPlainValue",
                      [](Item &i) { (void)i.valueForKeyPath(u"name.length"_s); },
                      u"key path length"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeyValueCodingFailure, UndefinedKeyWriteStillEndsTheAnnouncedChange)
{
    // A setter that throws must not leave observers waiting for the end of the change: the next
    // change is delivered as usual.
    Item item;
    RecordingObserver observer;
    item.addObserver(&observer, u"nope"_s, Platform::KeyValueObservingOptionPrior, nullptr);
    EXPECT_THROW(item.setValueForKey(u"nope"_s, 1), Platform::InternalInconsistency);
    // With the prior option one change makes two calls, one before and one after. Two calls here
    // therefore mean that the failed write was closed, and the complete change that follows brings
    // the total to four.
    ASSERT_EQ(observer.calls.size(), 2);
    item.willChangeValueForKey(u"nope"_s);
    item.didChangeValueForKey(u"nope"_s);
    EXPECT_EQ(observer.calls.size(), 4);
    item.removeObserver(&observer, u"nope"_s);
}

TEST(KeyValueCodingFailure, OldValueOfUndefinedKeyRaisesAndLeavesNoChangeOpen)
{
    Item item;
    RecordingObserver observer;
    // Asking for the old value forces a read of the key when the change begins, and that read is
    // what raises. Adding the observer does not, as an unknown key is only a problem once its
    // value is needed.
    item.addObserver(&observer, u"nope"_s, Platform::KeyValueObservingOptionOld, nullptr);
    EXPECT_THROW(item.willChangeValueForKey(u"nope"_s), Platform::InternalInconsistency);
    // The failed change never began, so a stray end of change delivers nothing.
    item.didChangeValueForKey(u"nope"_s);
    EXPECT_TRUE(observer.calls.isEmpty());
    item.removeObserver(&observer, u"nope"_s);
}

TEST(KeyValueCodingFailure, ObservingThroughUndefinedKeyRaisesAndRegistersNothing)
{
    Item item;
    RecordingObserver observer;
    // To observe "title" the value of "nope" has to be read first, so this raises on registration,
    // while a plain unknown key can be observed. Nothing may stay registered on the first step of
    // the path.
    EXPECT_THROW(item.addObserver(&observer, u"nope.title"_s, 0, nullptr),
                 Platform::InternalInconsistency);
    EXPECT_FALSE(item.isObservingKey(u"nope"_s));
    item.setName(u"x"_s);
    EXPECT_TRUE(observer.calls.isEmpty());
}

TEST(KeyValueCodingFailure, ObserverThrowingFromPriorLeavesNoChangeOpen)
{
    Item item;
    RecordingObserver observer;
    item.addObserver(&observer, u"name"_s,
                     Platform::KeyValueObservingOptionPrior | Platform::KeyValueObservingOptionNew,
                     nullptr);
    bool throwOnce = true;
    observer.onCall = [&](const ObservedCall &) {
        // Throws on the first call only: exchange() returns true once and false from then on, so
        // the second change runs normally.
        if (std::exchange(throwOnce, false))
            throw std::runtime_error("observer failed");
    };
    EXPECT_THROW(item.setName(u"x"_s), std::runtime_error);
    // Drops what the failed change recorded, so that the list below describes the second change
    // alone.
    observer.calls.clear();
    item.setName(u"y"_s);
    // The call before the change carries no new value, the one after it does. Getting both shows
    // that the change to "y" was treated as a change of its own and not as part of the one that
    // failed.
    EXPECT_EQ(describeCalls(observer.calls),
              (QStringList { u"{kind=1, prior}"_s, u"{kind=1, new=y}"_s }));
    item.removeObserver(&observer, u"name"_s);
}

// --- setting -----------------------------------------------------------------------------------

struct SetCase
{
    const char *name;
    QString key;
    QVariant value;
    QVariant expected;
};

void PrintTo(const SetCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeyValueCodingSet : public ::testing::TestWithParam<SetCase>
{
};

TEST_P(KeyValueCodingSet, StoresConvertedValue)
{
    Item item;
    item.setValueForKey(GetParam().key, GetParam().value);
    // Reads back through the same key, so the expected value is what the property holds after
    // conversion, not what was passed in.
    EXPECT_EQ(item.valueForKey(GetParam().key), GetParam().expected);
}

// The rows below keep the address of this item and are used after they are built, so it has to
// live as long as the program and not just one test.
static Item sharedChild;

// The text "42" is stored as the number 42. A nil string reads back as a string, whereas a nil
// object reads back as nil. Of the two entries in the variant list the one that is no object is
// dropped, leaving one child, and the list that names the same child twice becomes a set of one.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyValueCodingSet,
    ::testing::Values(SetCase { "StringFromString", u"name"_s, u"x"_s, u"x"_s },
                      SetCase { "NilString", u"name"_s, QVariant(), QString() },
                      SetCase { "ScalarFromString", u"count"_s, u"42"_s, 42 },
                      SetCase { "NilObject", u"body"_s, Platform::nullValue(), QVariant() },
                      SetCase { "ObjectListFromVariantList", u"children"_s,
                                QVariantList { objectVariant(&sharedChild), u"not an object"_s },
                                QVariant::fromValue(Platform::ObjectList { &sharedChild }) },
                      SetCase {
                          "ObjectSetFromObjectList", u"tags"_s,
                          QVariant::fromValue(Platform::ObjectList { &sharedChild, &sharedChild }),
                          QVariant::fromValue(Platform::ObjectSet { &sharedChild }) }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeyValueCodingGeneric, SubclassAnswersAnyKeyAndKeepsTableKeys)
{
    GenericItem item;
    item.setValueForKey(u"anything"_s, 7);
    // "name" is a declared key of Item, so even on the generic subclass the write must reach the
    // typed member, which name() reads below. "anything" is not declared and is kept by the
    // subclass.
    item.setValueForKey(u"name"_s, u"typed"_s);
    EXPECT_EQ(item.valueForKey(u"anything"_s), 7);
    EXPECT_EQ(item.name(), u"typed"_s);
    EXPECT_EQ(item.className(), u"GenericItem"_s);
    EXPECT_TRUE(item.objectClass().isKindOf(Item::staticObjectClass()));
    // The relation runs one way: a subclass is a kind of its base, but the base is not a kind of
    // its subclass.
    EXPECT_FALSE(Item::staticObjectClass().isKindOf(GenericItem::staticObjectClass()));
}

} // namespace
