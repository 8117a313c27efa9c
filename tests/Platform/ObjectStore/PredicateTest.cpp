// The predicate parser and in-memory evaluation over plain values.
//
// Parse cases pair a format string with the canonical form it must print back, covering each
// operator, modifier and option spelling, every placeholder kind, reserved-word escapes and
// precedence (AND binds tighter than OR; NOT applies to what follows). Error cases are the
// malformed strings a caller could build by mistake or an attacker could hand in: unclosed
// strings and parentheses, missing operands, placeholder and argument mismatches, a %K that is
// not a key path, and nesting deep enough to overflow a recursive parser. Evaluation cases
// check the semantics that differ from a naive reading: nil, mixed kinds, members of lists.

#include "TestSupport/TavrelTest.h"

#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ObjectStoreErrors.h"
#include "Platform/ObjectStore/Predicate.h"

using namespace Platform;

namespace {

// One row of the parsing table. The arguments fill the placeholders of the format from left to
// right, and the canonical text is compared exactly, so blanks, quotes and parentheses in it
// count.
struct ParseCase
{
    const char *name;
    const char *format;
    QVariantList arguments;
    const char *canonical;
    bool reparses = true; // false where a constant has no literal form (data)
};

// GoogleTest finds this overload by the type's namespace and uses it to show the parameter in
// failure messages. Without it the struct would be dumped as raw bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.format;
}

class PredicateParsing : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(PredicateParsing, PrintsCanonicalFormThatParsesBack)
{
    const ParseCase &c = GetParam();
    Error error;
    const std::optional<Predicate> predicate
        = Predicate::parse(QString::fromUtf8(c.format), c.arguments, &error);
    // Has to be an assertion that ends the test: the lines below dereference the optional, which
    // is empty when parsing failed.
    ASSERT_TRUE(predicate) << error.debugDescription().toStdString();
    EXPECT_EQ(predicate->format(), QString::fromUtf8(c.canonical));
    if (!c.reparses)
        return;
    // No arguments the second time, because printing has already put the values in place of the
    // placeholders: "a == %d" with 1 prints "a == 1". A variable such as $NAME is printed as it
    // was written and needs no argument either.
    const std::optional<Predicate> again = Predicate::parse(predicate->format(), {}, &error);
    ASSERT_TRUE(again) << error.debugDescription().toStdString();
    // Printing must be a fixed point: the canonical form, once parsed, prints itself again. A
    // missing parenthesis or a wrongly escaped string would show here as a changed text or a
    // failed parse.
    EXPECT_EQ(again->format(), predicate->format());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PredicateParsing,
    ::testing::Values(
        ParseCase { "TwoArguments",
                    "currentSize == %@ AND currentHash == %@",
                    { qint64(12), QStringLiteral("ab") },
                    "currentSize == 12 AND currentHash == \"ab\"" },
        ParseCase { "InList",
                    "currentHash IN %@",
                    { QStringList { QStringLiteral("a"), QStringLiteral("b") } },
                    "currentHash IN {\"a\", \"b\"}" },
        ParseCase {
            "SingleEquals", "uuidData = %@", { QByteArray("x") }, "uuidData == <78>", false },
        ParseCase { "CountKey", "comments.@count > 0", {}, "comments.@count > 0" },
        ParseCase { "KeyPlaceholder",
                    "%K.name BEGINSWITH[cd] %@",
                    { QStringLiteral("layer.document"), QStringLiteral("a") },
                    "layer.document.name BEGINSWITH[cd] \"a\"" },
        ParseCase { "IntegerPlaceholders",
                    "a == %d AND b == %i AND c == %lu AND d == %lld",
                    { 1, 2, 3u, qint64(4) },
                    "a == 1 AND b == 2 AND c == 3 AND d == 4" },
        ParseCase { "DoublePlaceholder", "a < %f", { 2.5 }, "a < 2.5" },
        ParseCase { "Spellings",
                    "a = 1 && b <> 2 || c =< 3 AND d => 4",
                    {},
                    "(a == 1 AND b != 2) OR (c <= 3 AND d >= 4)" },
        ParseCase {
            "Precedence", "a == 1 OR b == 2 AND c == 3", {}, "a == 1 OR (b == 2 AND c == 3)" },
        ParseCase { "NotBindsTight", "NOT a == 1 AND b == 2", {}, "NOT (a == 1) AND b == 2" },
        ParseCase { "BangNot", "!(a == 1)", {}, "NOT (a == 1)" },
        ParseCase { "Modifiers",
                    "ANY tags.name == 'x' AND ALL tags.name != 'y' AND NONE tags.name == 'z' AND "
                    "SOME t == 1",
                    {},
                    "ANY tags.name == \"x\" AND ALL tags.name != \"y\" AND NONE tags.name == \"z\" "
                    "AND ANY t == 1" },
        ParseCase {
            "Operators",
            "a LIKE[c] 'x*' OR a MATCHES 'y.' OR a ENDSWITH[d] 'z' OR a CONTAINS 'w'",
            {},
            "a LIKE[c] \"x*\" OR a MATCHES \"y.\" OR a ENDSWITH[d] \"z\" OR a CONTAINS \"w\"" },
        ParseCase { "Between", "n BETWEEN {1, 5}", {}, "n BETWEEN {1, 5}" },
        ParseCase { "Literals",
                    "a == nil AND b == NULL AND c == YES AND d == FALSE AND e == -3 AND f == 0x10",
                    {},
                    "a == nil AND b == nil AND c == TRUE AND d == FALSE AND e == -3 AND f == 16" },
        ParseCase { "SelfForms",
                    "SELF == %@ AND self.name == 'n'",
                    { qint64(1) },
                    "SELF == 1 AND name == \"n\"" },
        ParseCase { "EscapedReservedWord", "#in == 1", {}, "#in == 1" },
        ParseCase { "StringEscapes", "a == \"q\\\"\\\\\\u00e9\"", {}, "a == \"q\\\"\\\\é\"" },
        ParseCase { "Variable", "name == $NAME", {}, "name == $NAME" },
        ParseCase { "TrueFalse",
                    "TRUEPREDICATE OR FALSEPREDICATE",
                    {},
                    "TRUEPREDICATE OR FALSEPREDICATE" }),
    [](const auto &info) { return std::string(info.param.name); });

struct BadCase
{
    const char *name;
    // A QString, unlike the format of the parsing table, because some rows build their text at run
    // time, such as 5000 opening parentheses around one comparison.
    QString format;
    QVariantList arguments;
};

// Prints the name and not the format: the DeepNesting text alone is 5000 + 6 + 5000 = 10006
// characters long and would bury the failure message.
void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.name;
}

class PredicateParseErrors : public ::testing::TestWithParam<BadCase>
{
};

// Failure has one shape for the whole table: an empty result plus an error with the same domain,
// code and opening words. A parser branch that returns nothing but forgets to fill in the error
// fails the later checks.
TEST_P(PredicateParseErrors, FailWithAnErrorNotACrash)
{
    Error error;
    EXPECT_FALSE(Predicate::parse(GetParam().format, GetParam().arguments, &error));
    EXPECT_EQ(error.domain(), CocoaErrorDomain);
    EXPECT_EQ(error.code(), PredicateInvalidError);
    // Only a part of the description is compared, which leaves the rest of the message free to
    // differ from case to case.
    EXPECT_TRUE(error.localizedDescription().contains(u"Unable to parse"));
}

// Arguments are held to the kind their placeholder asks for. A %K argument must itself be a key
// path, so "a == 1 OR b" is refused and not spliced into the format, and %d refuses a string even
// if it begins with a digit. The number of arguments must match exactly: two %@ with one value
// fail, and so does one %@ with two.
INSTANTIATE_TEST_SUITE_P(
    Cases, PredicateParseErrors,
    ::testing::Values(
        BadCase { "Empty", QString(), {} }, BadCase { "OnlyKey", QStringLiteral("name"), {} },
        BadCase { "NoRightSide", QStringLiteral("name =="), {} },
        BadCase { "UnclosedString", QStringLiteral("name == 'abc"), {} },
        BadCase { "UnclosedParenthesis", QStringLiteral("(a == 1"), {} },
        BadCase { "UnclosedList", QStringLiteral("a IN {1, 2"), {} },
        BadCase { "TrailingTokens", QStringLiteral("a == 1 b"), {} },
        BadCase { "DanglingAnd", QStringLiteral("a == 1 AND"), {} },
        BadCase { "UnknownOption", QStringLiteral("a ==[x] 'b'"), {} },
        BadCase { "UnknownPlaceholder", QStringLiteral("a == %s"), { QStringLiteral("b") } },
        BadCase { "TooFewArguments", QStringLiteral("a == %@ AND b == %@"), { 1 } },
        BadCase { "TooManyArguments", QStringLiteral("a == %@"), { 1, 2 } },
        BadCase { "KeyArgumentNotAString", QStringLiteral("%K == 1"), { 5 } },
        BadCase {
            "KeyArgumentInjection", QStringLiteral("%K == 1"), { QStringLiteral("a == 1 OR b") } },
        BadCase { "IntegerFromString", QStringLiteral("a == %d"), { QStringLiteral("1; DROP") } },
        BadCase { "UnsupportedCollectionOperator", QStringLiteral("a.@sum > 1"), {} },
        BadCase { "ReservedWordAsKey", QStringLiteral("IN == 1"), {} },
        BadCase { "StrayCharacter", QStringLiteral("a == 1 ; b == 2"), {} },
        BadCase { "DeepNesting",
                  QString(5000, u'(') + QStringLiteral("a == 1") + QString(5000, u')'),
                  {} },
        BadCase { "DeepNot", QStringLiteral("NOT ").repeated(5000) + QStringLiteral("a == 1"), {} },
        BadCase { "BadNumber", QStringLiteral("a == 12abc"), {} }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Predicate, SubstitutesVariablesAndReportsMissingOnes)
{
    // Dereferenced without a check, so this literal format has to stay parseable. It places one
    // variable as a plain operand and the other inside a list, because substitution must reach
    // both.
    const Predicate predicate = *Predicate::parse(QStringLiteral("name == $NAME AND n IN {$A, 2}"));
    EXPECT_TRUE(predicate.hasVariables());
    // Substitution returns a new predicate and leaves this one with its variables, which is why
    // the same object can be filled a second time below with an incomplete map.
    const std::optional<Predicate> filled = predicate.withSubstitutionVariables(
        { { QStringLiteral("NAME"), QStringLiteral("x") }, { QStringLiteral("A"), 1 } });
    ASSERT_TRUE(filled);
    EXPECT_FALSE(filled->hasVariables());
    EXPECT_EQ(filled->format(), QStringLiteral("name == \"x\" AND n IN {1, 2}"));
    Error error;
    // Only NAME is given here, so $A stays open. The call must fail as a whole instead of
    // returning a half-filled predicate, and the message has to name the variable that is missing.
    EXPECT_FALSE(predicate.withSubstitutionVariables({ { QStringLiteral("NAME"), 1 } }, &error));
    EXPECT_TRUE(error.localizedDescription().contains(u"$A"));
}

// Plain maps stand in for objects: keys are map keys, to-manys are lists of maps.
const FunctionKeyValueAccess mapAccess([](const QVariant &object, const QString &key) {
    // A key the map lacks gives an invalid QVariant, which the evaluation treats as nil; the rows
    // with an empty object rely on this. A value that holds no map converts to an empty one, with
    // the same result.
    return object.toMap().value(key);
});

struct EvaluationCase
{
    const char *name;
    const char *format;
    QVariantMap object;
    bool expected;
};

void PrintTo(const EvaluationCase &c, std::ostream *os)
{
    *os << c.format;
}

class PredicateEvaluation : public ::testing::TestWithParam<EvaluationCase>
{
};

TEST_P(PredicateEvaluation, EvaluatesOverPlainValues)
{
    // The formats of this table take no arguments and must parse, since the optional is
    // dereferenced unchecked. Values to compare with are literals in the format, and the object's
    // side comes from the map.
    const Predicate predicate = *Predicate::parse(QString::fromUtf8(GetParam().format));
    EXPECT_EQ(predicate.evaluate(GetParam().object, mapAccess), GetParam().expected);
}

const QVariantMap member(const char *name)
{
    return { { QStringLiteral("name"), QString::fromUtf8(name) } };
}

// Nil is neither zero nor smaller than a number: with no value for a, "a < 5" is false while "a !=
// 5" is true. LIKE must cover the whole string: in "axxbcd" the star takes "xx" and the question
// mark "c", whereas 'a*b' leaves the "c" of "abc" over and fails. Over an empty list ALL holds and
// ANY does not, and a to-many path without a modifier behaves as ANY.
INSTANTIATE_TEST_SUITE_P(
    Cases, PredicateEvaluation,
    ::testing::Values(
        EvaluationCase { "NilEqualsNil", "a == nil", {}, true },
        EvaluationCase { "NilNotOrdered", "a < 5", {}, false },
        EvaluationCase { "NilNotEqualValue", "a != 5", {}, true },
        EvaluationCase { "NumbersAcrossKinds", "a == 2", { { QStringLiteral("a"), 2.0 } }, true },
        EvaluationCase { "BoolIsNumber", "a == 1", { { QStringLiteral("a"), true } }, true },
        EvaluationCase { "StringIsNotNumber",
                         "a == 2",
                         { { QStringLiteral("a"), QStringLiteral("2") } },
                         false },
        EvaluationCase { "SubstringIn",
                         "'ph' IN a",
                         { { QStringLiteral("a"), QStringLiteral("alpha") } },
                         true },
        EvaluationCase { "InvalidRegularExpressionMatchesNothing",
                         "a MATCHES '('",
                         { { QStringLiteral("a"), QStringLiteral("(") } },
                         false },
        EvaluationCase { "LikeWildcards",
                         "a LIKE 'a*b?d'",
                         { { QStringLiteral("a"), QStringLiteral("axxbcd") } },
                         true },
        EvaluationCase { "LikeIsWhole",
                         "a LIKE 'a*b'",
                         { { QStringLiteral("a"), QStringLiteral("abc") } },
                         false },
        EvaluationCase { "DiacriticOnly",
                         "a ==[d] 'ecole'",
                         { { QStringLiteral("a"), QStringLiteral("école") } },
                         true },
        EvaluationCase { "DiacriticKeepsCase",
                         "a ==[d] 'Ecole'",
                         { { QStringLiteral("a"), QStringLiteral("école") } },
                         false },
        EvaluationCase {
            "AllOfNone", "ALL m.name == 'x'", { { QStringLiteral("m"), QVariantList {} } }, true },
        EvaluationCase {
            "AnyOfNone", "ANY m.name == 'x'", { { QStringLiteral("m"), QVariantList {} } }, false },
        EvaluationCase { "MembersImplicitAny",
                         "m.name == 'y'",
                         { { QStringLiteral("m"), QVariantList { member("x"), member("y") } } },
                         true },
        EvaluationCase { "MemberCount",
                         "m.@count == 2",
                         { { QStringLiteral("m"), QVariantList { member("x"), member("y") } } },
                         true },
        EvaluationCase {
            "BetweenInclusive", "a BETWEEN {1, 3}", { { QStringLiteral("a"), 3 } }, true },
        EvaluationCase {
            "BetweenNeedsTwoBounds", "a BETWEEN {1}", { { QStringLiteral("a"), 1 } }, false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
