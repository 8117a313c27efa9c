// Change records: a present nil must stay distinguishable from an absent entry while reading as
// nil, because observers test for an old or new value before reading it. The cases cover each
// form of nil a setter can hand over (invalid variant, null object pointer, the marker itself)
// and a real value, on both the new and the old side.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/KeyValueChange.h"
#include "Platform/Foundation/Object.h"

using namespace Qt::StringLiterals;
using namespace Platform;

namespace {

struct NilCase
{
    const char *name;
    QVariant stored;
    bool readsAsNil;
};

void PrintTo(const NilCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChangeRecordValues : public ::testing::TestWithParam<NilCase>
{
};

TEST_P(ChangeRecordValues, PresentNilIsMarkedAndReadsAsNil)
{
    KeyValueChangeRecord record(KeyValueChange::Setting);
    EXPECT_FALSE(record.hasNewValue());
    EXPECT_FALSE(record.hasOldValue());
    record.setNewValue(GetParam().stored);
    record.setOldValue(GetParam().stored);
    for (const auto &[present, raw, read] :
         { std::tuple { record.hasNewValue(), record.rawNewValue(), record.newValue() },
           std::tuple { record.hasOldValue(), record.rawOldValue(), record.oldValue() } }) {
        EXPECT_TRUE(present);
        EXPECT_EQ(isNullValue(raw), GetParam().readsAsNil);
        EXPECT_EQ(read.isValid(), !GetParam().readsAsNil);
        EXPECT_EQ(isNil(read), GetParam().readsAsNil);
    }
}

Object someObject;

INSTANTIATE_TEST_SUITE_P(Cases, ChangeRecordValues,
                         ::testing::Values(NilCase { "InvalidVariant", QVariant(), true },
                                           NilCase { "NullObjectPointer",
                                                     QVariant::fromValue<Object *>(nullptr), true },
                                           NilCase { "Marker", nullValue(), true },
                                           NilCase { "EmptyStringIsAValue", QString(), false },
                                           NilCase { "Object", objectVariant(&someObject), false }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ChangeRecord, EqualityTellsAbsentFromNilAndComparesIndexes)
{
    KeyValueChangeRecord a(KeyValueChange::Replacement);
    KeyValueChangeRecord b(KeyValueChange::Replacement);
    a.setIndexes(IndexSet { 1 });
    b.setIndexes(IndexSet { 1 });
    EXPECT_EQ(a, b);
    a.setNewValue(QVariant());
    EXPECT_NE(a, b);
    b.setNewValue(nullValue());
    EXPECT_EQ(a, b);
    b.setIndexes(IndexSet { 2 });
    EXPECT_NE(a, b);
    b.setIndexes(IndexSet { 1 });
    b.setPrior(true);
    EXPECT_NE(a, b);
    EXPECT_EQ(KeyValueChangeRecord().kind(), KeyValueChange::None);
}

} // namespace
