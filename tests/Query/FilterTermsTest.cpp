// The ephemeral trees behind entity filters: shapes by count and mode, the link filter's shared
// term, and a new tree for every call.

#include "EphemeralTermsFixture.h"

using namespace Qt::StringLiterals;
using namespace EphemeralTest;

namespace {

// --- Filter trees ------------------------------------------------------------------------------

struct FilterCase
{
    // Becomes the suffix of the generated test's name, so it has to be unique in the table and
    // made of letters and digits.
    const char *name;
    int entities;
    VKTEntityFilterMode mode;
    // Both expected texts read operation{result type}(sub-terms): 13{6}(1{8}) is operation 13
    // yielding type 6 over operation 1 yielding type 8.
    const char *codes; // quotationFilterByTags
    const char *documentGroups; // quotationFilterByDocumentGroups
};

class FilterTrees : public EphemeralTerms, public ::testing::WithParamInterface<FilterCase>
{
};

// The mode decides where two codes meet. Any joins them as codes under a single 13, while All and
// the mode passed as 2 wrap each code in its own 13 first, because a quotation can have two codes
// although no code is both. One entity in mode All gets no set operation.
TEST_P(FilterTrees, Shapes)
{
    QList<VKTTag *> tags;
    QList<VKTEntityGroup *> groups;
    // Zero entities leave both lists empty, and both filters then answer the empty term 39, so a
    // filter without entities lets nothing through.
    for (int index = 0; index < GetParam().entities; ++index) {
        tags.append(code(u"K%1"_s.arg(index)));
        groups.append(group(u"G%1"_s.arg(index), VKTEntityTypeDocument));
    }
    EXPECT_EQ(shape(*Filters::quotationFilterByTags(tags, GetParam().mode)),
              QString::fromUtf8(GetParam().codes));
    EXPECT_EQ(shape(*Filters::quotationFilterByDocumentGroups(groups, GetParam().mode)),
              QString::fromUtf8(GetParam().documentGroups));
}

const FilterCase filterCases[] = {
    { "None", 0, VKTEntityFilterModeAny, "39{6}", "39{6}" },
    { "OneInModeAll", 1, VKTEntityFilterModeAll, "13{6}(1{8})", "11{6}(9{3}(1{11}))" },
    { "TwoAny", 2, VKTEntityFilterModeAny, "13{6}(23{8}(1{8}, 1{8}))",
      "11{6}(9{3}(23{11}(1{11}, 1{11})))" },
    { "TwoAll", 2, VKTEntityFilterModeAll, "22{6}(13{6}(1{8}), 13{6}(1{8}))",
      "11{6}(22{3}(9{3}(1{11}), 9{3}(1{11})))" },
    { "TwoExactlyOne", 2, 2, "24{6}(13{6}(1{8}), 13{6}(1{8}))",
      "11{6}(24{3}(9{3}(1{11}), 9{3}(1{11})))" },
};

INSTANTIATE_TEST_SUITE_P(Cases, FilterTrees, ::testing::ValuesIn(filterCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EphemeralTerms, LinkFilterSharesItsTermBetweenBothEnds)
{
    auto codes = node(type(VKTEntityTypeTag), VKTComputationQueryOperationAll);
    auto filter = Filters::linkFilterByQueryTerm(codes, VKTLinkTypeTagTag);
    EXPECT_EQ(shape(*filter), u"22{9}(36{9}(40{8}), 37{9}(40{8}))"_s);
    // shape() prints a shared node twice, just as it would two equal ones, so pointers have to
    // prove the sharing.
    EXPECT_EQ(filter->subTerms().at(0)->subTerms().first().get(), codes.get());
    EXPECT_EQ(filter->subTerms().at(1)->subTerms().first().get(), codes.get());
    EXPECT_EQ(filter->resultType(), VKTResultTypeWithLinkType(VKTLinkTypeTagTag));
    // Changing the shared term invalidates both parents.
    computed(filter);
    codes->setOperation(VKTComputationQueryOperationEmpty);
    EXPECT_FALSE(filter->subTerms().at(0)->isComputationQueryTermValid());
    EXPECT_FALSE(filter->subTerms().at(1)->isComputationQueryTermValid());
    EXPECT_EQ(computed(filter)->operation(), VKTComputationQueryOperationSetIntersect);
}

TEST_F(EphemeralTerms, EveryFilterCallMakesANewTree)
{
    QList<VKTTag *> tags { code(u"A"_s) };
    auto first = Filters::quotationFilterByTags(tags, VKTEntityFilterModeAny);
    auto second = Filters::quotationFilterByTags(tags, VKTEntityFilterModeAny);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(shape(*first), shape(*second));
    // The trees stay separate, but computing equal trees leads to one instance.
    EXPECT_EQ(computed(first).get(), computed(second).get());
}

} // namespace
