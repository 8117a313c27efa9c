// Result types and the type lookups. The cases are the ones where a slip changes stored or
// compared values: the hash constant and its wrap, the field that decides a comparison per entity
// kind, the unused link type 4 and the asymmetric handling of link type 0 (class lookup answers
// none, name lookup fails), the display strings of the composite kinds, the dictionary form with
// all four keys, and the boxed bytes used as keys.

#include "TestSupport/TavrelTest.h"

#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Checks the free functions over VKTResultType, a value of four numbers in the order entity type,
// item entity type, link type and relation type, and then the lookups from type numbers to
// classes, names and link ends. Tables cover comparison and display strings; the other tests call
// the functions directly. Two kinds of failure are told apart: soft assertions, which leave a line
// in a CapturingDiagnosticsSink and let the call return, and InternalInconsistency, which is
// thrown.
TEST(ResultType, HashStartsAtThirtyOneToTheFourthAndWraps)
{
    // The hash starts at 1 and, for each field, multiplies by 31 and adds the field. Four zero
    // fields leave 31^4 = 923521.
    EXPECT_EQ(VKTResultTypeHash(VKTResultTypeUnknown), 923521u);
    // The first field is multiplied by 31 three more times: 8 * 29791 + 923521 = 1161849.
    EXPECT_EQ(VKTResultTypeHash({ 8, 0, 0, 0 }), 1161849u);
    const VKTResultType huge { ~quint64(0), ~quint64(0), 0, 0 };
    // The same sum for two fields with all bits set, reduced modulo 2^64. Unsigned arithmetic
    // wraps by definition, so the result is exact: each field counts as -1, giving 923521 - 29791
    // - 961 = 892769.
    const quint64 expected = ((~quint64(0) * 31u + ~quint64(0)) * 31u) * 31u + 923521u;
    EXPECT_EQ(VKTResultTypeHash(huge), expected);
}

struct CompareCase
{
    const char *name;
    VKTResultType a;
    VKTResultType b;
    int expected;
};

class ResultTypeCompare : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(ResultTypeCompare, OrdersByKindField)
{
    // Compared for equality and not by sign, so the function must answer exactly -1, 0 or 1.
    EXPECT_EQ(VKTResultTypeCompare(GetParam().a, GetParam().b), GetParam().expected);
}

// Kind 9 is decided by the link type, 11 by the item type and 10 by the relation type. For kind 12
// the link type 5 is ignored, so a result of 0 does not mean that all four fields are equal.
INSTANTIATE_TEST_SUITE_P(
    ResultType, ResultTypeCompare,
    ::testing::Values(CompareCase { "LinksByLinkType", { 9, 0, 3, 0 }, { 9, 0, 1, 0 }, 1 },
                      CompareCase { "SameCode", { 8, 0, 0, 0 }, { 8, 0, 0, 0 }, 0 },
                      CompareCase { "ByEntityType", { 3, 0, 0, 0 }, { 8, 0, 0, 0 }, -1 },
                      CompareCase { "ForeignFieldIgnored", { 12, 0, 0, 0 }, { 12, 0, 5, 0 }, 0 },
                      CompareCase { "GroupsByItemType", { 11, 3, 0, 0 }, { 11, 7, 0, 0 }, -1 },
                      CompareCase {
                          "RelationsByRelationType", { 10, 0, 0, 6 }, { 10, 0, 0, 2 }, 1 }),
    [](const auto &info) { return std::string(info.param.name); });

struct NameCase
{
    const char *name;
    VKTResultType type;
    QString expected;
};

class ResultTypeName : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(ResultTypeName, DisplayString)
{
    EXPECT_EQ(NSStringFromVKTResultType(GetParam().type), GetParam().expected);
}

// The kinds 9, 10 and 11 put their deciding field in brackets, so { 11, 3, 0, 0 } reads
// Group(Document); simple kinds show just their name.
INSTANTIATE_TEST_SUITE_P(
    ResultType, ResultTypeName,
    ::testing::Values(NameCase { "Group", { 11, 3, 0, 0 }, u"Group(Document)"_s },
                      NameCase { "Relation", { 10, 0, 0, 5 }, u"Relation(MemoTag)"_s },
                      NameCase { "Link", { 9, 0, 3, 0 }, u"Link(TagQuotation)"_s },
                      NameCase { "User", { 4, 0, 0, 0 }, u"User"_s },
                      NameCase { "SynchroEntry", { 15, 0, 0, 0 }, u"SynchroEntry"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ResultType, NameAboveFifteenIsSoftAssertedAndEmpty)
{
    // The sink must exist before the call, since it collects the lines written during its
    // lifetime.
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_TRUE(NSStringFromVKTResultType({ 16, 0, 0, 0 }).isEmpty());
    EXPECT_EQ(sink.lines().size(), 1);
}

TEST(ResultType, UnfittingFieldsAreSoftAssertedButKept)
{
    Platform::CapturingDiagnosticsSink sink;
    // An item type belongs to groups, so 3 does not fit kind 8. The value is still made with all
    // fields as given.
    const VKTResultType made = VKTResultTypeMake(8, 3, 0, 0);
    EXPECT_TRUE(VKTResultTypeEquals(made, { 8, 3, 0, 0 }));
    EXPECT_EQ(sink.lines().size(), 1);
    const VKTResultType group = VKTResultTypeWithItemEntityType(6);
    EXPECT_TRUE(VKTResultTypeEquals(group, { 11, 6, 0, 0 }));
    // The sink still holds the line from the first call, so the count is cumulative.
    EXPECT_EQ(sink.lines().size(), 2);
}

TEST(ResultType, DictionaryRoundTripHoldsAllFourKeys)
{
    for (const VKTResultType type :
         { VKTResultType {}, VKTResultType { 9, 0, 7, 0 }, VKTResultType { 11, 12, 0, 0 },
           VKTResultType { 10, 0, 0, 3 } }) {
        const QVariantMap dictionary = VKTResultTypeToDictionary(type);
        // QVariantMap keeps its keys sorted, so the expected list is alphabetical. Keys whose
        // field is zero must be written as well.
        EXPECT_EQ(dictionary.keys(),
                  (QStringList { u"EntityType"_s, u"ItemEntityType"_s, u"LinkType"_s,
                                 u"RelationType"_s }));
        EXPECT_TRUE(VKTResultTypeEquals(VKTResultTypeFromDictionary(dictionary), type));
    }
    // Keys that are absent read as zero.
    EXPECT_TRUE(VKTResultTypeEquals(VKTResultTypeFromDictionary({ { u"EntityType"_s, 6 } }),
                                    { 6, 0, 0, 0 }));
}

TEST(ResultType, BoxedFormIsThirtyTwoBytesAndAKey)
{
    const VKTResultType type { 9, 0, 3, 0 };
    const QByteArray bytes = VKTResultTypeBoxing::bytesWithResultType(type);
    // Four fields of eight bytes each.
    ASSERT_EQ(bytes.size(), 32);
    EXPECT_TRUE(VKTResultTypeEquals(VKTResultTypeBoxing::resultTypeFromBytes(bytes), type));
    // One byte short is enough to refuse the input; the answer is the unknown type and not a
    // partly filled value.
    EXPECT_TRUE(VKTResultTypeEquals(VKTResultTypeBoxing::resultTypeFromBytes(bytes.left(31)),
                                    VKTResultTypeUnknown));
    // Two separately boxed values must be equal by content, or they could not serve as keys.
    EXPECT_EQ(VKTResultTypeBoxing::valueWithResultType(type),
              VKTResultTypeBoxing::valueWithResultType({ 9, 0, 3, 0 }));
    EXPECT_NE(VKTResultTypeBoxing::valueWithResultType(type),
              VKTResultTypeBoxing::valueWithResultType({ 9, 0, 1, 0 }));
    // Three entries, two of them equal, leave two. This needs the hash and the equality to agree.
    QSet<VKTResultType> keys { type, { 9, 0, 3, 0 }, { 8, 0, 0, 0 } };
    EXPECT_EQ(keys.size(), 2);
    // In the Objective-C type encoding this is an unnamed struct of four unsigned 64-bit integers.
    EXPECT_STREQ(VKTResultTypeEncoding, "{?=QQQQ}");
}

TEST(LinkTypes, EndsAndConversions)
{
    // Link type 4 is unused and 8 has no target type; both answer 0 here, while the conversions to
    // and from relation types throw for values they cannot map.
    EXPECT_EQ(VKTLinkSourceTypeFromLinkType(4), 0u);
    EXPECT_EQ(VKTLinkTargetTypeFromLinkType(8), 0u);
    EXPECT_EQ(VKTLinkSourceTypeFromLinkType(5), VKTEntityTypeMemo);
    EXPECT_EQ(VKTLinkTargetTypeFromLinkType(5), VKTEntityTypeTag);
    EXPECT_EQ(VKTRelationTypeFromLinkType(0), 0u);
    EXPECT_THROW(VKTLinkTypeFromRelationType(4), Platform::InternalInconsistency);
    EXPECT_THROW(VKTRelationTypeFromLinkType(8), Platform::InternalInconsistency);
}

TEST(LinkTypes, TypeZeroHasNoClassButItsNameFails)
{
    EXPECT_TRUE(VKTEntityClassFromLinkType(0).isEmpty());
    EXPECT_THROW(VKTEntityNameFromLinkType(0), Platform::InternalInconsistency);
    // Written out instead of using EXPECT_THROW because the reason text is compared too.
    try {
        VKTEntityClassFromLinkType(4);
        ADD_FAILURE() << "link type 4 has no class";
    } catch (const Platform::InternalInconsistency &failure) {
        EXPECT_EQ(failure.reason(), u"No entity clas defined for link type 4"_s);
    }
    EXPECT_EQ(VKTEntityNameFromLinkType(VKTLinkTypeMemoTag), u"MemoTagLink"_s);
}

// Class name, stored entity name and display string are separate mappings. Kind 15 is stored as
// SynchroListEntry but shown as SynchroEntry, so one cannot be derived from another.
TEST(EntityTypes, ClassesAndStoredNames)
{
    EXPECT_EQ(VKTEntityClassFromEntityType(VKTEntityTypeGroup), u"VKTEntityGroup"_s);
    EXPECT_EQ(VKTEntityNameFromEntityType(VKTEntityTypeGroup), u"EntityGroup"_s);
    EXPECT_EQ(VKTEntityNameFromEntityType(VKTEntityTypeSynchroEntry), u"SynchroListEntry"_s);
    EXPECT_EQ(NSStringFromVKTEntityType(VKTEntityTypeSynchroEntry), u"SynchroEntry"_s);
    EXPECT_EQ(NSStringFromVKTEntityType(VKTEntityTypeLink), u"Link"_s);
    // 9 is the link kind, which has no single class: the link type is needed as well. 0 and 16 lie
    // outside the range of kinds.
    for (const VKTEntityType type : { VKTEntityType(0), VKTEntityType(9), VKTEntityType(16) })
        EXPECT_THROW(VKTEntityClassFromEntityType(type), Platform::InternalInconsistency) << type;
    EXPECT_THROW(NSStringFromVKTEntityType(16), Platform::InternalInconsistency);
    // Any group has the same class whatever its item type, whereas for kind 9 the link type picks
    // the class. Link type 0 and the unknown type give an empty name instead of throwing.
    EXPECT_EQ(VKTEntityClassFromResultType({ 11, 7, 0, 0 }), u"VKTEntityGroup"_s);
    EXPECT_EQ(VKTEntityClassFromResultType({ 9, 0, 3, 0 }), u"VKTTagQuotationLink"_s);
    EXPECT_TRUE(VKTEntityClassFromResultType({ 9, 0, 0, 0 }).isEmpty());
    EXPECT_TRUE(VKTEntityClassFromResultType(VKTResultTypeUnknown).isEmpty());
    EXPECT_EQ(VKTEntityNameFromClassName(u"VKTProjectProxy"_s), u"Project"_s);
}

} // namespace
