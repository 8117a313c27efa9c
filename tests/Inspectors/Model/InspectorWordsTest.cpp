// The words of flags and relation attributes. The transformers are one table of (transformer,
// direction, value, expected result): every row of each forward table, the numbers just outside
// them (3 for the formal type, whose all-bits-set value is in the table however it is stored),
// nil and the null value, a selection marker, a list of formal types, and the reverse words in
// and out of case. Values of a class a transformer does not take raise. The display strings are
// a second table over the same numbers, where everything outside a table is "Undefined". The
// relation's derived keys are read and observed on a stored relation.

#include "Inspectors/Model/NSNumber+WZInspector.h"

#include "../../ModelKit/ModelStores.h"
#include "Inspectors/Model/VKTBooleanStringTransformer.h"
#include "Inspectors/Model/VKTInspectorTransformers.h"
#include "Inspectors/Model/VKTRelation+VKTInspector.h"
#include "Inspectors/Model/VKTRelationFormalTypeTransformer.h"
#include "Inspectors/Model/VKTRelationLayoutDirectionTransformer.h"
#include "Inspectors/Model/VKTRelationLineStyleTransformer.h"
#include "ModelKit/Model/VKTRelation.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/KeyValueChange.h"
#include "Platform/Foundation/KeyValueObserver.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Foundation/ValueTransformer.h"
#include "Presentation/VKTPresentationModelHooks.h"
#include "Presentation/VKTRelation+VKTView.h"
#include "Query/VKTQueryModelHooks.h"
#include "TestSupport/TavrelTest.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// As a quint64 this has the same 64 bits as qint64(-1). The rows FormalAllBits and FormalMinusOne
// pass the two forms, so a formal type gets the same word whether its number arrives signed or
// unsigned.
const quint64 allBits = std::numeric_limits<quint64>::max();

enum class Direction { Forward, Reverse };

// One row of the transformer table. In expected, an invalid QVariant and an empty string are
// different answers: the first means no value at all, the second an empty word, and QVariant's
// comparison keeps them apart.
struct TransformCase
{
    const char *name;
    QString transformer;
    Direction direction;
    QVariant value;
    QVariant expected;
};

// The value that stands for a selection whose objects differ. The rows using it expect the same
// marker back, in both directions, instead of a word or an exception.
QVariant marker()
{
    return Platform::bindingMarkerVariant(Platform::BindingMarker::MultipleValues);
}

// Registering before each case lets a single row run alone under a test filter. The repetition is
// harmless because a second registration keeps the instances, which
// OneInstancePerNameAndTheirDirections checks.
class InspectorTransformers : public ::testing::TestWithParam<TransformCase>
{
protected:
    void SetUp() override { VKTInspectorTransformers::registerTransformers(); }
};

TEST_P(InspectorTransformers, TransformsByTheirTables)
{
    const TransformCase &c = GetParam();
    const Platform::ValueTransformerPtr transformer
        = Platform::ValueTransformer::valueTransformerForName(c.transformer);
    // A fatal check, because the next statement dereferences the transformer.
    ASSERT_NE(transformer, nullptr);
    const QVariant result = c.direction == Direction::Forward
        ? transformer->transformedValue(c.value)
        : transformer->reverseTransformedValue(c.value);
    EXPECT_EQ(result, c.expected);
}

// Short names for the rows below. Objects of one file are initialised in the order they are
// written, so these must stay above the tables that copy them.
const QString formal = VKTRelationFormalTypeTransformerName;
const QString line = VKTRelationLineStyleTransformerName;
const QString layout = VKTRelationLayoutDirectionTransformerName;
const QString boolean = VKTBooleanStringTransformerName;
constexpr Direction F = Direction::Forward;
constexpr Direction R = Direction::Reverse;

const TransformCase transformCases[] = {
    { "FormalSymmetric", formal, F, 0, u"Symmetric"_s },
    { "FormalAsymmetric", formal, F, 1, u"Asymmetric"_s },
    { "FormalTransitive", formal, F, 2, u"Transitive"_s },
    { "FormalAllBits", formal, F, QVariant::fromValue(allBits), u"Undefined"_s },
    { "FormalMinusOne", formal, F, QVariant::fromValue(qint64(-1)), u"Undefined"_s },
    { "FormalThree", formal, F, 3, QVariant() },
    { "FormalList", formal, F, QVariantList { 2, 0 },
      QVariantList { u"Transitive"_s, u"Symmetric"_s } },
    { "FormalNil", formal, F, QVariant(), u""_s },
    { "FormalNull", formal, F, Platform::nullValue(), u""_s },
    { "FormalMarker", formal, F, marker(), marker() },
    { "LineSolid", line, F, 0, u"Solid"_s },
    { "LineDashed", line, F, 1, u"Dashed"_s },
    { "LineTwo", line, F, 2, QVariant() },
    { "LineMarker", line, F, marker(), marker() },
    { "LineBackSolid", line, R, u"Solid"_s, QVariant::fromValue(quint64(0)) },
    { "LineBackDashed", line, R, u"Dashed"_s, QVariant::fromValue(quint64(1)) },
    { "LineBackLowerCase", line, R, u"dashed"_s, QVariant() },
    { "LineBackOtherWord", line, R, u"Dotted"_s, QVariant() },
    { "LineBackNil", line, R, QVariant(), QVariant() },
    { "LineBackMarker", line, R, marker(), marker() },
    { "LayoutNone", layout, F, 0, u"None"_s },
    { "LayoutLeftRight", layout, F, 1, u"Left \u2192 Right"_s },
    { "LayoutRightLeft", layout, F, 2, u"Right \u2192 Left"_s },
    { "LayoutTopBottom", layout, F, 3, u"Top \u2192 Bottom"_s },
    { "LayoutBottomTop", layout, F, 4, u"Bottom \u2192 Top"_s },
    { "LayoutFive", layout, F, 5, QVariant() },
    { "LayoutNil", layout, F, QVariant(), u""_s },
    { "LayoutMarker", layout, F, marker(), marker() },
    { "BooleanTrue", boolean, F, true, u"Yes"_s },
    { "BooleanFalse", boolean, F, false, u"No"_s },
    { "BooleanOne", boolean, F, 1, u"Yes"_s },
    { "BooleanNil", boolean, F, QVariant(), u""_s },
    { "BooleanMarker", boolean, F, marker(), marker() },
    { "BooleanBackMixedCase", boolean, R, u"yEs"_s, true },
    { "BooleanBackNo", boolean, R, u"No"_s, false },
    { "BooleanBackEmpty", boolean, R, u""_s, false },
    { "BooleanBackOtherWord", boolean, R, u"maybe"_s, false },
    { "BooleanBackNil", boolean, R, QVariant(), QVariant() },
    { "BooleanBackMarker", boolean, R, marker(), marker() },
};

// The row's name becomes part of the test's name, so names must be unique within a table and made
// of letters, digits and underscores, or gtest rejects them.
INSTANTIATE_TEST_SUITE_P(Cases, InspectorTransformers, ::testing::ValuesIn(transformCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct RefusedCase
{
    const char *name;
    QString transformer;
    Direction direction;
    QVariant value;
    // Needed where the exception names something other than the row's value: for a list it is the
    // class of the refused element, not that of the list.
    const char *refusedType = nullptr; // the value's own type unless given
};

class InspectorTransformerRefusal : public ::testing::TestWithParam<RefusedCase>
{
protected:
    void SetUp() override { VKTInspectorTransformers::registerTransformers(); }
};

// A refusal is an InternalInconsistency whose reason names the class of the value. Any other
// exception type passes the catch and gtest reports it as a failure of the case.
TEST_P(InspectorTransformerRefusal, RaisesWithTheValuesClass)
{
    const RefusedCase &c = GetParam();
    const Platform::ValueTransformerPtr transformer
        = Platform::ValueTransformer::valueTransformerForName(c.transformer);
    ASSERT_NE(transformer, nullptr);
    try {
        if (c.direction == Direction::Forward)
            transformer->transformedValue(c.value);
        else
            transformer->reverseTransformedValue(c.value);
        // Reached when the transformer answers instead of raising. Without this line such a row
        // would pass silently, since the check of the reason sits in the catch block.
        ADD_FAILURE() << "no exception";
    } catch (const Platform::InternalInconsistency &refused) {
        // For the row FormalString this expects "Cannot transform value (QString)."; for
        // LineBackNumber, whose value is an int, "Cannot transform value (int).".
        EXPECT_EQ(refused.reason(),
                  u"Cannot transform value (%1)."_s.arg(
                      QString::fromLatin1(c.refusedType ? c.refusedType : c.value.typeName())));
    }
}

// Forward takes numbers and reverse takes words, so each row passes the wrong kind for its
// direction. FormalListOfStrings puts an acceptable 0 in front of the string: one good element
// must not let the rest of the list through, and the class named is that of the second element.
const RefusedCase refusedCases[] = {
    { "FormalString", formal, F, u"Transitive"_s },
    { "FormalListOfStrings", formal, F, QVariantList { 0, u"x"_s }, "QString" },
    { "LineString", line, F, u"Solid"_s },
    { "LineBackNumber", line, R, 0 },
    { "LayoutString", layout, F, u"None"_s },
    { "BooleanString", boolean, F, u"Yes"_s },
    { "BooleanBackNumber", boolean, R, 1 },
};

INSTANTIATE_TEST_SUITE_P(Cases, InspectorTransformerRefusal, ::testing::ValuesIn(refusedCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(InspectorTransformerRegistry, OneInstancePerNameAndTheirDirections)
{
    VKTInspectorTransformers::registerTransformers();
    struct Expected
    {
        QString name;
        bool reversible;
    };
    // The formal type and the layout direction are one-way; the line style and the boolean can
    // also turn a word back into a value.
    const Expected expected[]
        = { { formal, false }, { line, true }, { layout, false }, { boolean, true } };
    for (const Expected &e : expected) {
        // Fetched before the second registration and compared with a lookup after it: a
        // registration that replaced the transformer would answer a different pointer here.
        const Platform::ValueTransformerPtr first
            = Platform::ValueTransformer::valueTransformerForName(e.name);
        VKTInspectorTransformers::registerTransformers();
        EXPECT_EQ(Platform::ValueTransformer::valueTransformerForName(e.name), first)
            << e.name.toStdString();
        // Two failed lookups would compare equal above, so this check is what proves that the name
        // is registered.
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->allowsReverseTransformation(), e.reversible) << e.name.toStdString();
    }
}

// A row names the function it tests by pointer, which lets one test body serve the four
// display-string functions.
struct WordCase
{
    const char *name;
    QString (*word)(const QVariant &);
    QVariant number;
    QString expected;
};

// No SetUp here: the functions are called directly, not looked up by a registered name.
class InspectorDisplayStrings : public ::testing::TestWithParam<WordCase>
{
};

TEST_P(InspectorDisplayStrings, WordForNumber)
{
    EXPECT_EQ(GetParam().word(GetParam().number), GetParam().expected);
}

// The same numbers as in the transformer table, with another answer outside it: formal 3 is
// "Undefined" here but no value there. BooleanHalf guards against truncation, since 0.5 cut down
// to an integer would be 0 and read "No".
const WordCase wordCases[] = {
    { "BooleanTrue", &WZInspector::booleanStringValue, true, u"Yes"_s },
    { "BooleanZero", &WZInspector::booleanStringValue, 0, u"No"_s },
    { "BooleanHalf", &WZInspector::booleanStringValue, 0.5, u"Yes"_s },
    { "FormalTransitive", &WZInspector::relationFormalTypeStringValue, 2, u"Transitive"_s },
    { "FormalThree", &WZInspector::relationFormalTypeStringValue, 3, u"Undefined"_s },
    { "FormalMinusOne", &WZInspector::relationFormalTypeStringValue,
      QVariant::fromValue(qint64(-1)), u"Undefined"_s },
    { "FormalAllBits", &WZInspector::relationFormalTypeStringValue, QVariant::fromValue(allBits),
      u"Undefined"_s },
    { "LineDashed", &WZInspector::relationLineStyleStringValue, 1, u"Dashed"_s },
    { "LineTwo", &WZInspector::relationLineStyleStringValue, 2, u"Undefined"_s },
    { "LayoutBottomTop", &WZInspector::relationLayoutDirectionStringValue, 4,
      u"Bottom \u2192 Top"_s },
    { "LayoutFive", &WZInspector::relationLayoutDirectionStringValue, 5, u"Undefined"_s },
};

INSTANTIATE_TEST_SUITE_P(Cases, InspectorDisplayStrings, ::testing::ValuesIn(wordCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Keeps the key path of each notice in order of arrival, repeats included, and ignores the object
// and the change record.
class KeyCounter : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &keyPath, Platform::Object *,
                                const Platform::KeyValueChangeRecord &, void *) override
    {
        keys.append(keyPath);
    }
    QStringList keys;
};

class RelationWords : public ::testing::Test
{
protected:
    // Runs before each test, so each one gets new stores and a new relation. The transformers are
    // registered as well because the presentation's formal type name is read through them.
    void SetUp() override
    {
        VKTQueryModelHooks::install();
        VKTPresentationModelHooks::install();
        VKTInspectorTransformers::registerTransformers();
        relation = VKTRelation::insertInManagedObjectContext(stores.project());
        relation->setName(u"is part of"_s);
    }

    ModelKitTest::ModelStores stores;
    // Inserted into the context of stores and never deleted here; it is usable as long as stores
    // is.
    VKTRelation *relation = nullptr;
};

TEST_F(RelationWords, DerivedKeysFollowTheStoredAttributes)
{
    relation->setFormalType(2);
    relation->setLineStyleValue(1);
    relation->setLayoutDirectionValue(3);
    EXPECT_EQ(relation->valueForKey(u"formalTypeAsString"_s), QVariant(u"Transitive"_s));
    EXPECT_EQ(relation->valueForKey(u"lineStyleAsString"_s), QVariant(u"Dashed"_s));
    EXPECT_EQ(relation->valueForKey(u"layoutDirectionAsString"_s),
              QVariant(u"Top \u2192 Bottom"_s));
    // The relation presentation reads its formal type through the registered transformer.
    EXPECT_EQ(VKTRelationView::formalTypeName(*relation), u"Transitive"_s);

    // The setter takes a number outside the line style table (0 and 1), and the derived word is
    // then "Undefined", where the registered transformer would give no value.
    relation->setLineStyleValue(7);
    EXPECT_EQ(VKTRelationInspectorWords::lineStyleAsString(*relation), u"Undefined"_s);
}

TEST_F(RelationWords, ObserversHearChangesOfTheStoredAttributes)
{
    KeyCounter counter;
    const QStringList keys
        = { u"formalTypeAsString"_s, u"lineStyleAsString"_s, u"layoutDirectionAsString"_s };
    for (const QString &key : keys)
        relation->addObserver(&counter, key, Platform::KeyValueObservingOptionNew, nullptr);
    // Set to two different values, so at least one of the calls is a real change whatever the
    // relation started with.
    relation->setFormalType(0);
    relation->setFormalType(2);
    relation->setLineStyleValue(1);
    relation->setLayoutDirectionValue(2);
    // The counter is local to this test while the relation lives on in the fixture, so it has to
    // be unregistered before it goes out of scope.
    for (const QString &key : keys)
        relation->removeObserver(&counter, key, nullptr);
    // Checks that each key was heard, not how often: the formal type is set twice, and the number
    // of notices is left open.
    EXPECT_TRUE(counter.keys.contains(u"formalTypeAsString"_s));
    EXPECT_TRUE(counter.keys.contains(u"lineStyleAsString"_s));
    EXPECT_TRUE(counter.keys.contains(u"layoutDirectionAsString"_s));
}

} // namespace
