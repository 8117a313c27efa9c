// The sentences of ephemeral terms: one table of term trees with the lines they read as (text
// and depth, the folded shapes of relationship, link and code-tree terms, the simple sentences
// with their arguments, empty sentences over a wrong count of operands), and the title tables
// (comparators, entity, group, query and plural titles) with the synchro kinds and the numbers
// outside them.

#include "EphemeralTermsFixture.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Query/VKTEphemeralQueryTerm+VKTView.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace EphemeralTest;

namespace {

namespace SentenceView = VKTEphemeralQueryTermView;

// Builds small trees of ephemeral terms and compares the lines the view code enumerates for them
// with expected text. The helpers here make named objects and the terms that refer to them. A
// table of cases runs each tree through lines(), which turns the enumerated text and depth into
// indented strings. Separate tests cover the required parameters, reading through a child context,
// and the title functions, which are called directly without this fixture.
class QueryTermSentences : public EphemeralTerms
{
public:
    VKTDocument *document(const QString &name)
    {
        auto *document = VKTDocument::insertInManagedObjectContext(context());
        document->setName(name);
        return document;
    }
    QStringList lines(const VKTEphemeralQueryTermPointer &term)
    {
        QStringList out;
        // The block captures out by reference and out is returned right after, so the enumeration
        // has to finish calling the block before it returns.
        SentenceView::enumerateStringsInContext(
            *term, context(), [&out](const QString &text, quint64 depth) {
                // Depth 0 adds no blanks and depth 1 adds two, so an operand below the first line
                // arrives as "  Is \"A\"".
                out.append(QString(int(depth) * 2, u' ') + text);
            });
        return out;
    }
    // How this identity reads depends on its place: as the one operand of a coding term it becomes
    // Code "Anger" within the parent's line, in a list of rules it is a line of its own, Is "A".
    VKTEphemeralQueryTermPointer codeIdentity(const QString &name)
    {
        return identity(code(name), type(VKTEntityTypeTag));
    }
    // The test yields members while its operand yields groups. The same item type therefore goes
    // into the result type, the group itself and the operand's groupsOf type, and the three must
    // agree.
    VKTEphemeralQueryTermPointer groupTest(VKTEntityType itemType, const QString &name)
    {
        return node(
            type(itemType), VKTComputationQueryOperationMemberOfGroup,
            { identity(group(name, itemType), VKTEphemeralResultTypes::groupsOf(itemType)) });
    }
};

struct SentenceCase
{
    // Becomes part of the test's name through the generator below, so it must be unique in the
    // table and made of letters and digits.
    const char *name;
    // A function rather than a finished term, because the table is built before a fixture and its
    // context exist. The test body calls it with the running fixture.
    std::function<VKTEphemeralQueryTermPointer(QueryTermSentences &)> term;
    QStringList lines; // two blanks of indentation per level
};

// Adds the parameter that TEST_P needs. QueryTermSentences stays without it, so the plain TEST_F
// tests can use the same helpers.
class SentenceCases : public QueryTermSentences, public ::testing::WithParamInterface<SentenceCase>
{
};

TEST_P(SentenceCases, Lines)
{
    EXPECT_EQ(lines(GetParam().term(*this)), GetParam().lines);
}

using SentenceFixture = QueryTermSentences;
// These stand at namespace scope so that the case lambdas can name them without a capture.
const VKTResultType sentenceQuotations = type(VKTEntityTypeQuotation);
const VKTResultType sentenceCodes = type(VKTEntityTypeTag);
const VKTResultType sentenceDocuments = type(VKTEntityTypeDocument);

// Makes a term without operands. The caller still has to set the value to compare with, and the
// operation decides which one is read: the number for 2, the string for 3 and 6, the date for 7.
VKTEphemeralQueryTermPointer sentenceComparison(const VKTResultType &resultType, quint64 operation,
                                                quint64 comparator)
{
    auto term = node(resultType, operation);
    term->setComparator(comparator);
    return term;
}

// Operations are written as plain numbers and the expected lines show how they read. The first
// group of cases folds nested terms into one sentence, later ones cover operands in unexpected
// number or kind, then tests of single values.
const SentenceCase sentenceCases[] = {
    { "CodedWithOneCode",
      [](SentenceFixture &t) {
          return node(sentenceQuotations, 13, { t.codeIdentity(u"Anger"_s) });
      },
      { u"Is coded with Code \"Anger\""_s } },
    { "GroupContainsGroupTest",
      [](SentenceFixture &t) {
          return node(VKTEphemeralResultTypes::groupsOf(VKTEntityTypeTag), 10,
                      { t.groupTest(VKTEntityTypeTag, u"Feelings"_s) });
      },
      { u"Group contains Codes of group \"Feelings\""_s } },
    { "GroupContainsCode",
      [](SentenceFixture &t) {
          return node(VKTEphemeralResultTypes::groupsOf(VKTEntityTypeTag), 10,
                      { t.codeIdentity(u"Anger"_s) });
      },
      { u"Group contains Code \"Anger\""_s } },
    { "CodedWithAllOfTwoCodes",
      [](SentenceFixture &t) {
          // The inner term gets no line of its own: its "all of the following rules" ends the
          // parent's sentence, and its two operands stand at depth 1, not 2.
          return node(
              sentenceQuotations, 13,
              { node(sentenceCodes, 22, { t.codeIdentity(u"A"_s), t.codeIdentity(u"B"_s) }) });
      },
      { u"Is coded with codes which must match all of the following rules"_s, u"  Is \"A\""_s,
        u"  Is \"B\""_s } },
    { "CodedWithChildrenOfACode",
      [](SentenceFixture &t) {
          return node(sentenceQuotations, 13,
                      { node(sentenceCodes, 26, { t.codeIdentity(u"K"_s) }) });
      },
      { u"Is coded with children of Code \"K\""_s } },
    { "LinkToSiblingsOfAnyCode",
      [](SentenceFixture &t) {
          // Three terms fold into one line here: link, siblings and the any-of set. The codes
          // still stand one level down.
          return node(sentenceCodes, 14,
                      { node(sentenceCodes, 28,
                             { node(sentenceCodes, 23,
                                    { t.codeIdentity(u"A"_s), t.codeIdentity(u"B"_s) }) }) });
      },
      { u"Has link to siblings of codes which must match any of the following rules"_s,
        u"  Is \"A\""_s, u"  Is \"B\""_s } },
    { "DocumentContainsCode",
      [](SentenceFixture &t) {
          // The quotation level between document and code leaves no trace: a document containing a
          // quotation coded with K reads as containing code "K".
          return node(sentenceDocuments, 12,
                      { node(sentenceQuotations, 13, { t.codeIdentity(u"K"_s) }) });
      },
      { u"Contains code \"K\""_s } },
    { "DocumentContainsCodesOfGroup",
      [](SentenceFixture &t) {
          // Folded into the document's sentence, the group title starts in lower case, "codes of
          // group", where the group case above keeps "Codes of group".
          return node(sentenceDocuments, 12,
                      { node(sentenceQuotations, 13, { t.groupTest(VKTEntityTypeTag, u"G"_s) }) });
      },
      { u"Contains codes of group \"G\""_s } },
    { "DocumentContainsCodesOfExactlyOne",
      [](SentenceFixture &t) {
          return node(sentenceDocuments, 12,
                      { node(sentenceQuotations, 13,
                             { node(sentenceCodes, 24,
                                    { t.codeIdentity(u"A"_s), t.codeIdentity(u"B"_s) }) }) });
      },
      { u"Contains codes which must match exactly one of the following rules"_s, u"  Is \"A\""_s,
        u"  Is \"B\""_s } },
    { "UsedInDocument",
      [](SentenceFixture &t) {
          // The reverse direction: a code linked to a quotation in a document reads as used in
          // that document, again without mentioning the quotation.
          return node(sentenceCodes, 14,
                      { node(sentenceQuotations, 11,
                             { identity(t.document(u"Interview"_s), sentenceDocuments) }) });
      },
      { u"Used in document \"Interview\""_s } },
    { "FollowsWithDistance",
      [](SentenceFixture &t) {
          // Both operands are listed as lines below the sentence, and the term's number supplies
          // the distance at its end.
          auto term = node(sentenceQuotations, 34,
                           { node(sentenceQuotations, 40),
                             node(sentenceQuotations, 13, { t.codeIdentity(u"K"_s) }) });
          term->setNumber(2);
          return term;
      },
      { u"Quotations following quotations with max. distance 2"_s, u"  All"_s,
        u"  Is coded with Code \"K\""_s } },
    { "NoColor", [](SentenceFixture &) { return node(sentenceCodes, 18); }, { u"Has no color"_s } },
    { "LinkWithoutOperand",
      [](SentenceFixture &) { return node(sentenceQuotations, 13); },
      { u""_s } },
    { "RelationshipOverTwo",
      [](SentenceFixture &t) {
          // With two operands where one is expected the sentence is empty, yet its line is still
          // reported and the operands follow at depth 1.
          return node(sentenceCodes, 9, { t.codeIdentity(u"A"_s), t.codeIdentity(u"B"_s) });
      },
      { u""_s, u"  Is \"A\""_s, u"  Is \"B\""_s } },
    { "RelationshipOverOtherTerm",
      [](SentenceFixture &) {
          // The one operand is neither an identity nor a set of rules, so the sentence takes the
          // general "any of" wording and the operand is listed below as "All".
          return node(sentenceQuotations, 11, { node(sentenceDocuments, 40) });
      },
      { u"Is in documents which must match any of the following rules"_s, u"  All"_s } },
    { "ComplementNamesThePlural",
      [](SentenceFixture &t) {
          return node(VKTEphemeralResultTypes::groupsOf(VKTEntityTypeDocument), 21,
                      { identity(t.group(u"G"_s, VKTEntityTypeDocument),
                                 VKTEphemeralResultTypes::groupsOf(VKTEntityTypeDocument)) });
      },
      { u"All groups which must match none of the following rules"_s, u"  Is \"G\""_s } },
    { "NumberTest",
      [](SentenceFixture &) {
          auto term = sentenceComparison(sentenceDocuments, 2, 3);
          term->setNumber(5);
          return term;
      },
      { u"Number is greater than or equal to 5"_s } },
    { "NameTest",
      [](SentenceFixture &) {
          auto term = sentenceComparison(sentenceCodes, 3, 99);
          term->setString(u"ang"_s);
          return term;
      },
      { u"Name contains \"ang\""_s } },
    { "RendererTypeWithoutTransformer",
      [](SentenceFixture &) {
          // The string appears as given and without quotes, unlike the one in the name test.
          auto term = sentenceComparison(sentenceDocuments, 6, 4);
          term->setString(u"pdf"_s);
          return term;
      },
      { u"Type is pdf"_s } },
    { "CreationDate",
      [](SentenceFixture &) {
          // The fixed UTC zone keeps the moment the same on every machine, and the expected text
          // spells it out with +0000.
          auto term = sentenceComparison(sentenceCodes, 7, 0);
          term->setDate(QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
          return term;
      },
      { u"Creation date is less than \"2001-01-01 00:00:00 +0000\""_s } },
    { "Smartness",
      [](SentenceFixture &) {
          auto term = node(sentenceCodes, 16);
          term->setFlag(true);
          return term;
      },
      { u"Is smart"_s } },
    { "UndefinedReadsItsOperands",
      [](SentenceFixture &t) { return node(sentenceCodes, 0, { t.codeIdentity(u"A"_s) }); },
      { u"Undefined"_s, u"  Is \"A\""_s } },
    { "MissingEntity",
      [](SentenceFixture &) { return node(sentenceCodes, 1); },
      { u"Is \"(null)\""_s } },
};

// Names the tests after their case, for example Cases/SentenceCases.Lines/CodedWithOneCode.
INSTANTIATE_TEST_SUITE_P(Cases, SentenceCases, ::testing::ValuesIn(sentenceCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QueryTermSentences, ContextAndBlockAreRequired)
{
    auto term = node(sentenceCodes, 40);
    Platform::CapturingDiagnosticsSink sink; // the assertions' log lines
    // Context and block are both missing here and the reason names the context, so the context is
    // checked first.
    EXPECT_EQ(
        TavrelTest::reasonOf([&] { SentenceView::enumerateStringsInContext(*term, nullptr, {}); }),
        u"Invalid parameter not satisfying: context"_s);
    EXPECT_EQ(TavrelTest::reasonOf(
                  [&] { SentenceView::enumerateStringsInContext(*term, context(), {}); }),
              u"Invalid parameter not satisfying: block"_s);
}

// The sentences read the named objects as the given context has them, as an export does on its
// own queue: the group's name and its kind of members alike.
TEST_F(QueryTermSentences, GroupTestsReadTheGroupInTheGivenContext)
{
    VKTEntityGroup *feelings = group(u"Feelings"_s, VKTEntityTypeTag);
    auto term = node(
        sentenceQuotations, 13,
        { node(sentenceCodes, VKTComputationQueryOperationMemberOfGroup,
               { identity(feelings, VKTEphemeralResultTypes::groupsOf(VKTEntityTypeTag)) }) });
    // Saved before the object ID is read below, so that the child context looks up a stored group.
    save();
    auto child
        = VKTManagedObjectContext::make(Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    child->setParentContext(context()->shared_from_this());
    Platform::Error error;
    auto *moods
        = dynamic_cast<VKTEntityGroup *>(child->existingObjectWithID(feelings->objectID(), &error));
    // The cast gives null for a failed lookup as well as for an object of another class. Stopping
    // here keeps the setters below from using a null pointer.
    ASSERT_TRUE(moods);
    // Both changes stay in the child, which is never saved, so the two contexts now disagree about
    // the same group.
    moods->setName(u"Moods"_s);
    moods->setItemEntityTypeValue(VKTEntityTypeMemo);

    QStringList out;
    // The term was built over codes, yet the line says "Memos": the kind comes from the group as
    // the child sees it, not from the term's result type.
    SentenceView::enumerateStringsInContext(
        *term, child.get(), [&out](const QString &text, quint64) { out.append(text); });
    EXPECT_EQ(out, QStringList { u"Is coded with Memos of group \"Moods\""_s });
    // The same term read again through the parent still gives the old name and kind, so the
    // earlier reading left nothing behind in the term.
    EXPECT_EQ(lines(term), QStringList { u"Is coded with Codes of group \"Feelings\""_s });
}

TEST(QueryTermTitles, Tables)
{
    EXPECT_EQ(SentenceView::titleForComparator(1), u"is less than or equal to"_s);
    EXPECT_EQ(SentenceView::titleForComparator(99), u"contains"_s);
    // Numbers outside the table give a null string, which differs from the empty but non-null
    // sentence of a term with a wrong count of operands.
    EXPECT_TRUE(SentenceView::titleForComparator(10).isNull());
    EXPECT_EQ(SentenceView::titleOfEntityChildCriterionForResultType(type(VKTEntityTypeQuery)),
              u"Query"_s);
    EXPECT_EQ(SentenceView::titleOfGroupChildCriterionForItemEntityType(VKTEntityTypeUser),
              u"Users of group"_s);
    // Quotations have no group title of their own and get the general "Entities".
    EXPECT_EQ(SentenceView::titleOfGroupChildCriterionForItemEntityType(VKTEntityTypeQuotation),
              u"Entities of group"_s);
    EXPECT_EQ(SentenceView::titleOfQueryChildCriterionForItemEntityType(type(VKTEntityTypeMedium)),
              u"Media of query"_s);
    // Document groups read plainly as "groups", while network groups below are named by their
    // kind.
    EXPECT_EQ(SentenceView::titleOfEntitiesWithResultType(
                  VKTEphemeralResultTypes::groupsOf(VKTEntityTypeDocument)),
              u"groups"_s);
    EXPECT_EQ(SentenceView::titleOfEntitiesWithResultType(
                  VKTEphemeralResultTypes::groupsOf(VKTEntityTypeNetwork)),
              u"network groups"_s);
    // The third field picks the kind of link and, in the next check, the fourth the kind of
    // relation. Link kind 4 has no title, as checked below.
    EXPECT_EQ(SentenceView::titleOfEntitiesWithResultType({ VKTEntityTypeLink, 0, 6, 0 }),
              u"memo quotation links"_s);
    EXPECT_EQ(SentenceView::titleOfEntitiesWithResultType({ VKTEntityTypeRelation, 0, 0, 3 }),
              u"code quotation relations"_s);
    // Outside the tables: no title.
    EXPECT_TRUE(
        SentenceView::titleOfEntitiesWithResultType({ VKTEntityTypeLink, 0, 4, 0 }).isNull());
    EXPECT_TRUE(SentenceView::titleOfEntitiesWithResultType(type(VKTEntityType(16))).isNull());
    EXPECT_TRUE(SentenceView::titleOfGroupChildCriterionForItemEntityType(16).isNull());
}

TEST(QueryTermTitles, SynchroKindsAreNotImplemented)
{
    for (VKTEntityType synchro : { VKTEntityType(14), VKTEntityType(15) }) {
        // A new sink for each kind keeps the first kind's messages out of the second count.
        Platform::CapturingDiagnosticsSink sink;
        EXPECT_TRUE(SentenceView::titleOfEntityChildCriterionForResultType(type(synchro)).isNull());
        EXPECT_TRUE(
            SentenceView::titleOfQueryChildCriterionForItemEntityType(type(synchro)).isNull());
        EXPECT_TRUE(SentenceView::titleOfEntitiesWithResultType(type(synchro)).isNull());
        qsizetype reported = 0;
        for (const auto &line : sink.lines())
            reported += line.message.contains(u"NOT IMPLEMENTED"_s) ? 1 : 0;
        // One message from each of the three title calls above; other log lines are not counted.
        EXPECT_EQ(reported, 3);
    }
}

} // namespace
