// The nil rules of WZEqual are what every equality filter stands on, so the table pairs each kind
// of nil (invalid variant, null object, NullValue marker) with each other and with values, and
// checks WZNotEqual as the exact negation on every row. The weak box is checked for the one
// thing it exists for: reading null once its object is gone.
#include "TestSupport/TavrelTest.h"

#include "ObservationFixtures.h"

#include "Externals/WZFoundation/Observations/WZEqual.h"
#include "Externals/WZFoundation/Observations/WZWeakObjectContainer.h"

using namespace TavrelTest;

namespace {

Subject &sharedSubject()
{
    static Subject subject;
    return subject;
}

struct EqualCase
{
    const char *name;
    QVariant a;
    QVariant b;
    bool equal;
};

class EqualCases : public ::testing::TestWithParam<EqualCase>
{
};

TEST_P(EqualCases, EqualAndNotEqualAreExactOpposites)
{
    const EqualCase &c = GetParam();
    EXPECT_EQ(WZEqual(c.a, c.b), c.equal);
    EXPECT_EQ(WZNotEqual(c.a, c.b), !c.equal);
}

INSTANTIATE_TEST_SUITE_P(
    WZEqual, EqualCases,
    ::testing::Values(
        EqualCase { "NilAndNil", QVariant(), QVariant(), true },
        EqualCase { "NilAndNullMarker", QVariant(), Platform::nullValue(), true },
        EqualCase { "NullObjectAndNil", Platform::objectVariant(nullptr), QVariant(), true },
        EqualCase { "NilAndValue", QVariant(), QVariant(u"a"_s), false },
        EqualCase { "ValueAndNil", QVariant(u"a"_s), QVariant(), false },
        EqualCase { "ValueAndNullMarker", QVariant(u"a"_s), Platform::nullValue(), false },
        EqualCase { "EqualDistinctStrings", QVariant(QString(u"ab"_s)),
                    QVariant(QString(u"a"_s) + u"b"_s), true },
        EqualCase { "DifferentStrings", QVariant(u"a"_s), QVariant(u"b"_s), false },
        EqualCase { "EmptyStringIsNotNil", QVariant(QString()), QVariant(), false },
        EqualCase { "SameObject", Platform::objectVariant(&sharedSubject()),
                    Platform::objectVariant(&sharedSubject()), true },
        EqualCase { "ObjectAndNil", Platform::objectVariant(&sharedSubject()), QVariant(), false }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WZWeakObjectContainer, ReadsNullOnceTheObjectIsGone)
{
    auto subject = std::make_unique<Subject>();
    WZWeakObjectContainer container(subject.get());
    EXPECT_EQ(container.object(), subject.get());
    subject.reset();
    EXPECT_EQ(container.object(), nullptr);
    WZWeakObjectContainer empty;
    EXPECT_EQ(empty.object(), nullptr);
}

} // namespace
