// The manager list's term from its four sources: where global filters, local filters, the query
// and the previewed suggestion sit in it, and how a committed suggestion joins the query.

#include "Navigators/VKTEntityManagerTerms.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

const VKTResultType codes = VKTResultTypeWithEntityType(8);

// A leaf told apart by its string.
VKTEphemeralQueryTermPointer leaf(const QString &name, quint64 operation = 3)
{
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    term->setResultType(codes);
    term->setOperation(operation);
    term->setString(name);
    return term;
}

VKTEphemeralQueryTermPointer combined(quint64 operation, const VKTEphemeralQueryTerms &subTerms)
{
    VKTEphemeralQueryTermPointer term = VKTEphemeralQueryTerm::make();
    term->setResultType(codes);
    term->setOperation(operation);
    term->setSubTerms(subTerms);
    return term;
}

// "AND(G, AND(L, Q))": the operations by name, leaves by their string.
QString shape(const VKTEphemeralQueryTermPointer &term)
{
    if (!term)
        return u"nil"_s;
    if (!term->hasSubTerms())
        return term->string().value_or(u"?"_s);
    const char *name = term->operation() == 22 ? "AND"
        : term->operation() == 23              ? "OR"
        : term->operation() == 24              ? "ONE"
                                               : "OP";
    QStringList parts;
    for (const VKTEphemeralQueryTermPointer &sub : term->subTerms())
        parts.append(shape(sub));
    return QString::fromLatin1(name) + u'(' + parts.join(u", "_s) + u')';
}

} // namespace

TEST(EntityManagerTerms, TheListTermNestsGlobalThenLocalThenQueryAndSuggestion)
{
    const auto G = leaf(u"G"_s), G2 = leaf(u"G2"_s), L = leaf(u"L"_s), L2 = leaf(u"L2"_s),
               Q = leaf(u"Q"_s), S = leaf(u"S"_s);
    const auto orQuery = combined(23, { leaf(u"A"_s), leaf(u"B"_s) });
    const auto oneQuery = combined(24, { leaf(u"A"_s) });
    struct Case
    {
        const char *name;
        VKTEphemeralQueryTermPointer query, suggestion;
        VKTEphemeralQueryTerms local, global;
        QString expected;
    };
    const Case cases[] = {
        { "nothing applies", {}, {}, {}, {}, u"nil"_s },
        { "query alone", Q, {}, {}, {}, u"Q"_s },
        { "suggestion alone", {}, S, {}, {}, u"S"_s },
        { "suggestion on a plain query", Q, S, {}, {}, u"AND(Q, S)"_s },
        { "suggestion on an OR query", orQuery, S, {}, {}, u"OR(OR(A, B), S)"_s },
        { "suggestion on an exactly-one query", oneQuery, S, {}, {}, u"ONE(ONE(A), S)"_s },
        { "one local filter is its own term", {}, {}, { L }, {}, u"L"_s },
        { "two local filters", {}, {}, { L, L2 }, {}, u"AND(L, L2)"_s },
        { "global, group and query", Q, {}, { L }, { G }, u"AND(G, AND(L, Q))"_s },
        { "two globals around a query", Q, {}, {}, { G, G2 }, u"AND(G, G2, Q)"_s },
        { "globals and locals without a query", {}, {}, { L }, { G }, u"AND(G, L)"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            shape(VKTEntityManagerTerms::listTerm(codes, c.query, c.suggestion, c.local, c.global)),
            c.expected);
    }
}

TEST(EntityManagerTerms, ACommittedSuggestionJoinsTheQuery)
{
    // Into an AND (or OR, exactly one) query: appended in place, the same object.
    for (quint64 operation : { 22u, 23u, 24u }) {
        const auto query = combined(operation, { leaf(u"A"_s) });
        const auto result = VKTEntityManagerTerms::committedQuery(codes, query, leaf(u"S"_s));
        EXPECT_EQ(result, query);
        ASSERT_EQ(result->subTerms().size(), 2);
        EXPECT_EQ(result->subTerms().at(1)->string(), u"S"_s);
    }
    // No query: a new AND of the committed term alone.
    EXPECT_EQ(shape(VKTEntityManagerTerms::committedQuery(codes, nullptr, leaf(u"S"_s))),
              u"AND(S)"_s);
    // A plain query: a new AND of both, the old query untouched.
    const auto plain = leaf(u"Q"_s);
    const auto result = VKTEntityManagerTerms::committedQuery(codes, plain, leaf(u"S"_s));
    EXPECT_NE(result, plain);
    EXPECT_EQ(shape(result), u"AND(Q, S)"_s);
    EXPECT_EQ(result->resultType().entityType, 8u);
    EXPECT_EQ(
        TavrelTest::reasonOf([&] { VKTEntityManagerTerms::committedQuery(codes, plain, nullptr); }),
        u"Invalid parameter not satisfying: committed"_s);
}
