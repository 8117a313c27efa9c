// The interface's value transformers, one table of (transformer, value, expected) rows over the
// registered names and the two maximum-valued ones, covering their guards: nil and the null
// value, selection markers passing, strings that answer an integer, and the values they refuse
// (with the refusal's message). Then the registration itself (registerTransformers() brings a
// removed name back), the user-list filter over stored users, and the entity presentation's
// renderer words read through the registered transformer.

#include "TestSupport/TavrelTest.h"

#include "../ModelKit/ModelStores.h"
#include "Interface/VKTIsNotEmptyTransformer.h"
#include "Interface/VKTIsNotSuperuserTransformer.h"
#include "Interface/VKTMaximumValueTransformer.h"
#include "Interface/VKTOneBasedNumberTransformer.h"
#include "Interface/VKTPercentValueTransformer.h"
#include "Interface/VKTRendererTypeTransformer.h"
#include "Interface/VKTValueTransformers.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTUser.h"
#include "Presentation/VKTDocument+VKTView.h"

#include "Platform/Foundation/ObjectValue.h"
#include "Platform/Foundation/ValueTransformer.h"

#include <QDate>
#include <QVariantList>

#include <functional>

namespace {

// Returns the transformer stored under a name, registering the names first on each call. One test
// below clears the names, so doing it here keeps a row from depending on which test ran before it.
// A name that was not registered shows up as a null pointer, which Transforms checks before use.
Platform::ValueTransformerPtr registered(const QString &name)
{
    VKTValueTransformers::registerTransformers();
    return Platform::ValueTransformer::valueTransformerForName(name);
}

// Built directly instead of looked up by name, because the maximum is set on the instance. The
// rows pin the edges: 2 of 8 gives 25.0, 10 of 8 gives 125.0 without being capped, and a maximum
// of 0 gives 0 where a division would have no finite answer.
Platform::ValueTransformerPtr percentOf(double maximum)
{
    auto transformer = std::make_shared<VKTPercentValueTransformer>();
    transformer->setMaximumValue(maximum);
    return transformer;
}

// The result is a pair of value and maximum, so 4 with a maximum of 9 becomes the list 4, 9. Nil
// on either side turns into 0.
Platform::ValueTransformerPtr maximumOf(const QVariant &maximum)
{
    auto transformer = std::make_shared<VKTMaximumValueTransformer>();
    transformer->setMaximumValue(maximum);
    return transformer;
}

struct TransformCase
{
    const char *name;
    // A factory, not a transformer: GoogleTest builds the rows before the test bodies run, and the
    // lookup should happen inside the test that uses it.
    std::function<Platform::ValueTransformerPtr()> transformer;
    QVariant value;
    QVariant expected; // invalid: refused
    // The last member, so rows that leave it out run the forward direction.
    bool reverse = false;
};

void PrintTo(const TransformCase &c, std::ostream *os)
{
    *os << c.name;
}

// Serves as both value and expected result in the marker rows, so a marker has to come back
// unchanged.
const QVariant multipleValues
    = Platform::bindingMarkerVariant(Platform::BindingMarker::MultipleValues);

class TransformCases : public ::testing::TestWithParam<TransformCase>
{
};

TEST_P(TransformCases, Transforms)
{
    const TransformCase &c = GetParam();
    const Platform::ValueTransformerPtr transformer = c.transformer();
    ASSERT_TRUE(transformer);
    // Wrapped in a lambda so that the refusal check and the plain comparison below share the
    // choice of direction.
    const auto run = [&] {
        return c.reverse ? transformer->reverseTransformedValue(c.value)
                         : transformer->transformedValue(c.value);
    };
    // An invalid expected value selects the refusal branch. The message carries the Qt type name
    // of the input: the number 3 handed to the renderer transformer must be refused with "Cannot
    // transform value (int).", a date with "(QDate)".
    if (!c.expected.isValid()) {
        EXPECT_EQ(TavrelTest::reasonOf([&] { run(); }),
                  QStringLiteral("Cannot transform value (%1).")
                      .arg(QString::fromLatin1(c.value.typeName())));
        return;
    }
    const QVariant result = run();
    EXPECT_EQ(result, c.expected);
    // QVariant compares numbers across types, so an int 4 would equal a qint64 4 above. Comparing
    // the type ids as well pins the type the transformer returns.
    EXPECT_EQ(result.typeId(), c.expected.typeId());
}

const auto oneBased = [] { return registered(VKTOneBasedNumberTransformerName); };
const auto renderer = [] { return registered(VKTRendererTypeTransformerName); };
const auto notEmpty = [] { return registered(VKTIsNotEmptyTransformerName); };
const auto notSuperuser = [] { return registered(VKTIsNotSuperuserTransformerName); };

// Position matters in a row: an invalid QVariant in third place is a nil input, in fourth place an
// expected refusal. OneBasedNil expects the boolean false, not the number 1, while the string "3"
// is read as an integer and gives 4. The row names become part of the test names, so they must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, TransformCases,
    ::testing::Values(
        TransformCase { "PercentOfZeroMaximum", [] { return percentOf(0); }, 5.0, 0 },
        TransformCase { "PercentTwoOfEight", [] { return percentOf(8); }, 2, 25.0 },
        TransformCase { "PercentAboveMaximum", [] { return percentOf(8); }, 10, 125.0 },
        TransformCase { "MaximumPair", [] { return maximumOf(9); }, 4, QVariantList { 4, 9 } },
        TransformCase { "MaximumPairOfNils", [] { return maximumOf(QVariant()); }, QVariant(),
                        QVariantList { 0, 0 } },
        TransformCase { "OneBasedZero", oneBased, 0, qint64(1) },
        TransformCase { "OneBasedBackToZero", oneBased, 1, qint64(0), true },
        TransformCase { "OneBasedNil", oneBased, QVariant(), false },
        TransformCase { "OneBasedNullValue", oneBased, Platform::nullValue(), false },
        TransformCase { "OneBasedString", oneBased, QStringLiteral("3"), qint64(4) },
        TransformCase { "OneBasedMarker", oneBased, multipleValues, multipleValues },
        TransformCase { "OneBasedRefusesADate", oneBased, QDate(2024, 1, 1), QVariant() },
        TransformCase { "OneBasedReverseRefusesADate", oneBased, QDate(2024, 1, 1), QVariant(),
                        true },
        TransformCase { "RendererPDF", renderer, VKTRendererTypePDF, QStringLiteral("PDF") },
        TransformCase { "RendererGeo", renderer, VKTRendererTypeGeo, QStringLiteral("Geo") },
        TransformCase { "RendererOther", renderer, VKTRendererTypeUndefined,
                        QStringLiteral("Unknown") },
        TransformCase { "RendererNil", renderer, QVariant(), QStringLiteral("") },
        TransformCase { "RendererMarker", renderer, multipleValues, multipleValues },
        TransformCase { "RendererRefusesANumber", renderer, 3, QVariant() },
        TransformCase { "NotEmptyEmptySet", notEmpty, QVariant::fromValue(Platform::ObjectSet()),
                        false },
        TransformCase { "NotEmptyOneElement", notEmpty, QVariantList { 1 }, true },
        TransformCase { "NotEmptyNil", notEmpty, QVariant(), false },
        TransformCase { "NotEmptyRefusesAString", notEmpty, QStringLiteral("abc"), QVariant() },
        TransformCase { "NotSuperuserStringsUntouched", notSuperuser,
                        QStringList { QStringLiteral("a"), QStringLiteral("b") },
                        QStringList { QStringLiteral("a"), QStringLiteral("b") } }),
    [](const ::testing::TestParamInfo<TransformCase> &info) { return info.param.name; });

// Stands outside the table because an invalid result is the correct answer here, and the table
// would read an invalid expected value as a refusal.
TEST(ValueTransformers, NotSuperuserPassesNilThrough)
{
    EXPECT_FALSE(
        registered(VKTIsNotSuperuserTransformerName)->transformedValue(QVariant()).isValid());
}

TEST(ValueTransformers, RegisterTransformersRegistersTheFourNames)
{
    const QStringList names { VKTOneBasedNumberTransformerName, VKTIsNotSuperuserTransformerName,
                              VKTRendererTypeTransformerName, VKTIsNotEmptyTransformerName };
    // Clearing the names first means the lookups below can succeed only through the registration
    // that follows, not through one left by an earlier test.
    for (const QString &name : names)
        Platform::ValueTransformer::setValueTransformer(nullptr, name);
    VKTValueTransformers::registerTransformers();
    // Looks the names up directly, since registered() would run the registration a second time.
    for (const QString &name : names)
        EXPECT_TRUE(Platform::ValueTransformer::valueTransformerForName(name))
            << name.toStdString();
    // Only the one-based transformer of these two can be reversed, which the table's
    // OneBasedBackToZero row relies on.
    EXPECT_TRUE(registered(VKTOneBasedNumberTransformerName)->allowsReverseTransformation());
    EXPECT_FALSE(registered(VKTRendererTypeTransformerName)->allowsReverseTransformation());
}

class StoredValueTransformers : public ::testing::Test
{
protected:
    // The presentation test calls no lookup helper itself, so the names have to be in place before
    // its body starts.
    void SetUp() override { VKTValueTransformers::registerTransformers(); }
    // GoogleTest makes a new fixture object for each test, so stored users and documents do not
    // carry over from one test to the next.
    ModelKitTest::ModelStores stores;
};

TEST_F(StoredValueTransformers, NotSuperuserDropsOnlyTheSuperuser)
{
    auto *superuser = VKTUser::insertInManagedObjectContext(stores.project());
    // The filter knows the superuser by this UUID; the other two get random ones.
    superuser->setUUID(VKTUser::superUserUUID());
    auto *alice = VKTUser::insertInManagedObjectContext(stores.project());
    alice->setUUID(QUuid::createUuid());
    auto *bob = VKTUser::insertInManagedObjectContext(stores.project());
    bob->setUUID(QUuid::createUuid());
    // The superuser sits in the middle, so the comparison below also shows that the remaining
    // users keep their order.
    const Platform::ObjectList users { alice, superuser, bob };
    const QVariant result = registered(VKTIsNotSuperuserTransformerName)
                                ->transformedValue(QVariant::fromValue(users));
    EXPECT_EQ(result.value<Platform::ObjectList>(), (Platform::ObjectList { alice, bob }));
}

TEST_F(StoredValueTransformers, PresentationReadsTheRegisteredRendererWords)
{
    auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
    document->setRendererType(VKTRendererTypePDF);
    EXPECT_EQ(VKTDocumentView::localizedRendererType(*document), QStringLiteral("PDF"));
    // Changing the type on the same document shows that the word follows the current value and is
    // not kept from the first read.
    document->setRendererType(VKTRendererTypeUndefined);
    EXPECT_EQ(VKTDocumentView::localizedRendererType(*document), QStringLiteral("Unknown"));
}

} // namespace
