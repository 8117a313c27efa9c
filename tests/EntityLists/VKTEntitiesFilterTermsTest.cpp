/*
 * Checks the terms that the entity lists and the two-sided group view send to the query engine.
 * Leaves built by hand go in as host and filters, the combining functions join them, and shapeOf
 * flattens the result into text, so a nested term can be compared with one expected string. The
 * group terms are checked by a similar shape text from the fixture, which also supplies the group
 * entities.
 */
#include "TestSupport/TavrelTest.h"

#include "../Query/EphemeralTermsFixture.h"
#include "EntityLists/VKTEntitiesFilterTerms.h"
#include "ModelKit/Model/VKTEntityGroup.h"

using namespace Qt::StringLiterals;
using namespace VKTEntitiesFilterTerms;

namespace {

const VKTResultType codes = VKTResultTypeWithEntityType(8);

// Builds a leaf with an operation that is neither the intersection nor the name test, so shapeOf
// falls through to its last line and prints the bare string, as in "f1".
VKTEphemeralQueryTermPointer termNamed(const QString &name)
{
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    term->setResultType(codes);
    term->setOperation(1);
    term->setString(name);
    return term;
}

// "AND(f1, name(ab))": the shape of a term, leaves by their string.
QString shapeOf(const VKTEphemeralQueryTermPointer &term)
{
    // An absent term prints as text too, so the case with no host, search or filters fits the same
    // table as the others.
    if (!term)
        return u"null"_s;
    if (term->operation() == VKTComputationQueryOperationSetIntersect) {
        QStringList parts;
        for (const auto &sub : term->subTerms())
            parts.append(shapeOf(sub));
        return u"AND(%1)"_s.arg(parts.join(u", "_s));
    }
    if (term->operation() == VKTComputationQueryOperationName)
        return u"name(%1)"_s.arg(term->string().value_or(QString()));
    return term->string().value_or(u"?"_s);
}

} // namespace

TEST(EntitiesFilterTerms, NameTermIsALiteralCaseInsensitiveContainsTest)
{
    EXPECT_EQ(nameTerm(codes, QString()), nullptr);
    // Wildcards, quotes and a lone surrogate must come back unchanged: the text is matched
    // literally, with nothing escaped or trimmed on the way into the term.
    const QString hostile = u"50% *'\"x"_s + QChar(0xD800);
    VKTEphemeralQueryTermPointer term = nameTerm(codes, hostile);
    ASSERT_NE(term, nullptr);
    EXPECT_EQ(term->operation(), 3u);
    EXPECT_EQ(term->comparator(), 99u);
    EXPECT_EQ(term->comparatorOptions(), 1u);
    EXPECT_EQ(term->string(), hostile);
    EXPECT_TRUE(VKTResultTypeEquals(term->resultType(), codes));
}

// The search row, the host's term and the enabled filters become one term for the lists.
TEST(EntitiesFilterTerms, SearchHostAndFiltersCombineFiltersFirst)
{
    const VKTEphemeralQueryTermPointer host = termNamed(u"host"_s);
    const VKTEphemeralQueryTermPointer f1 = termNamed(u"f1"_s);
    const VKTEphemeralQueryTermPointer f2 = termNamed(u"f2"_s);
    struct Case
    {
        const char *name;
        VKTEphemeralQueryTermPointer host;
        QString search;
        VKTEphemeralQueryTerms filters;
        QString expected;
    };
    // Host and search are joined first and then appended as one part after the filters. With host,
    // "ab", f1 and f2, the inner step gives AND(host, name(ab)) and the outer one AND(f1, f2,
    // AND(host, name(ab))): the inner intersection is kept nested, not merged. A step with a
    // single part adds no AND.
    const Case cases[] = {
        { "nothing", nullptr, {}, {}, u"null"_s },
        { "empty search adds no name term", host, {}, {}, u"host"_s },
        { "search alone", nullptr, u"ab"_s, {}, u"name(ab)"_s },
        { "search and host", host, u"ab"_s, {}, u"AND(host, name(ab))"_s },
        { "one filter alone is its own term", nullptr, {}, { f1 }, u"f1"_s },
        { "two filters", nullptr, {}, { f1, f2 }, u"AND(f1, f2)"_s },
        { "one filter and search", nullptr, u"ab"_s, { f1 }, u"AND(f1, name(ab))"_s },
        { "everything", host, u"ab"_s, { f1, f2 }, u"AND(f1, f2, AND(host, name(ab)))"_s },
        { "filters and host", host, {}, { f1, f2 }, u"AND(f1, f2, host)"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const VKTEphemeralQueryTermPointer result
            = combinedTerm(codes, c.filters, searchTerm(codes, c.host, c.search));
        EXPECT_EQ(shapeOf(result), c.expected);
        // Only intersections are made by the combining code here; a lone leaf already carries its
        // type.
        if (result && result->operation() == VKTComputationQueryOperationSetIntersect)
            EXPECT_TRUE(VKTResultTypeEquals(result->resultType(), codes));
    }
    // A single filter is handed on itself, not copied.
    EXPECT_EQ(combinedTerm(codes, { f1 }, nullptr), f1);
}

using ShuttleTermsTest = EphemeralTest::EphemeralTerms;

// Members on the left (of the group itself), every other entity of the item type on the right.
TEST_F(ShuttleTermsTest, WithAndWithoutGroup)
{
    VKTEntityGroup *feelings = group(u"Feelings"_s, 8);
    const ShuttleTerms terms = shuttleTerms(8, feelings);
    // The left term is the group's entity leaf inside one operation; the right term wraps that
    // same shape in a further one, so both sides are built from the same membership test.
    EXPECT_EQ(EphemeralTest::shape(*terms.inGroup), u"9{8}(1{11})"_s);
    EXPECT_EQ(EphemeralTest::shape(*terms.notInGroup), u"21{8}(9{8}(1{11}))"_s);
    EXPECT_EQ(terms.inGroup->subTerms().first()->entity(), feelings);
    EXPECT_EQ(terms.inGroup->subTerms().first()->resultType().itemEntityType, 8u);

    // Without a group there is nothing to split by, so both sides hold the very same term object,
    // not two equal ones.
    const ShuttleTerms none = shuttleTerms(8, nullptr);
    ASSERT_NE(none.inGroup, nullptr);
    EXPECT_EQ(none.inGroup, none.notInGroup);
    EXPECT_EQ(none.inGroup->operation(), 0u);
    EXPECT_TRUE(VKTResultTypeEquals(none.inGroup->resultType(), VKTResultTypeWithEntityType(8)));
}
