// The count over chosen entities: the word rule over one document as a table (case folding both
// ways with a list entry in capitals, whole-word entries, an expression of a go list, white
// space, numbers under the default stop list, lists without usable entries, and the case rows
// of scripts whose lower case is longer or depends on position, accents composed and not,
// apostrophes, numbers with separators, Japanese, punctuation, long words alike in their first
// units); the summaries' code-unit order; how entities reach text (a
// document with one of its quotations, overlapping quotations of a code, a document direct and
// through a group, a code group, a partial word at a quotation's edge, a quotation filter that
// narrows codes only, memos and image documents as columns of zeros that do not advance the
// progress); cancelling, no entities, and both ways of making the totals; the workbook XML read
// back by XPath (percentages of all words, the threshold, a header only, entity columns).

#include "WordFrequenciesFixture.h"

#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Query/VKTTag+VKTQueries.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

namespace {

using namespace WordFrequenciesTest;

// The strings an XPath expression selects in \a xml; the test fails when the XML does not parse.
QStringList xpath(const QString &xml, const char *expression)
{
    // Kept in a variable because the parser is given a pointer into these bytes.
    const QByteArray bytes = xml.toUtf8();
    QStringList values;
    // The name only labels messages, no such file is read; the option keeps the parser off the
    // network.
    xmlDocPtr document = xmlReadMemory(bytes.constData(), int(bytes.size()), "sheet.xml", "UTF-8",
                                       XML_PARSE_NONET);
    // Reported without stopping, since a function with a result cannot use ASSERT. The caller then
    // gets an empty list, which fails its own comparison too.
    if (!document) {
        ADD_FAILURE() << "not well-formed: " << bytes.left(200).toStdString();
        return values;
    }
    xmlXPathContextPtr context = xmlXPathNewContext(document);
    xmlXPathObjectPtr result
        = xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expression), context);
    // Both pointers are tested: a malformed expression gives no result, and one that selects
    // nothing may come without a node set. Either way the list stays empty.
    if (result && result->nodesetval) {
        for (int index = 0; index < result->nodesetval->nodeNr; ++index) {
            // Works for elements and attributes alike, which lets the tests ask for @freeze or
            // @type. The text is a copy owned here, so it is freed after the conversion.
            xmlChar *text = xmlNodeGetContent(result->nodesetval->nodeTab[index]);
            values.append(QString::fromUtf8(reinterpret_cast<const char *>(text)));
            xmlFree(text);
        }
    }
    // The result points at nodes of the document, so it is released before the document is.
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    xmlFreeDoc(document);
    return values;
}

// A monitor that records the units its tasks are given and completed.
class RecordingMonitor : public VKTProgressMonitor
{
public:
    // Notes the units and then passes them on, so the base class still keeps its own progress. A
    // list rather than a sum, so a test can also see how many tasks were begun.
    void beginTask(quint64 units) override
    {
        begun.append(units);
        VKTProgressMonitor::beginTask(units);
    }
    // Adds up all steps; comparing the sum with the units begun shows which entities did not
    // advance the progress.
    void updateTask(quint64 units) override
    {
        completed += units;
        VKTProgressMonitor::updateTask(units);
    }
    QList<quint64> begun;
    quint64 completed = 0;
};

// One row of the word rule table: a text, how to count it and the counts expected.
struct RuleCase
{
    // Used as the test's name, so it must be unique and hold letters and digits only.
    const char *name;
    QString text;
    bool ignoreCase;
    VKTWordListType listType; // undefined: no list
    QList<EntrySpec> entries;
    WordCounts expected;
    // Passes a default stop list in addition to whatever word list the row has; the two are
    // separate arguments of the count.
    bool defaultStopList = false;
};

// Lets the test library show a failing row by its name.
void PrintTo(const RuleCase &c, std::ostream *os)
{
    *os << c.name;
}

// The fixture is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second test base.
class WordRule : public WordFrequenciesFixture, public ::testing::WithParamInterface<RuleCase>
{
};

TEST_P(WordRule, CountsTheWordsOfOneDocument)
{
    const RuleCase &c = GetParam();
    VKTDocument *text = document(c.text);
    // A row with the undefined type passes null, which means every word counts. That is not the
    // same as an empty list: a go list without usable entries lets nothing through.
    VKTWordList *list
        = c.listType == VKTWordListTypeUndefined ? nullptr : wordList(c.listType, c.entries);
    // Declared outside the call because only its address is passed on.
    const VKTStopList defaults;
    const auto result
        = count({ text }, c.ignoreCase, list, {}, c.defaultStopList ? &defaults : nullptr);
    ASSERT_TRUE(result);
    // With one document the totals and its column have to agree, so each row checks both ways of
    // reading the result.
    EXPECT_EQ(totals(*result), c.expected);
    EXPECT_EQ(countsOf(*result, text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordRule,
    ::testing::Values(
        RuleCase { "IgnoringCaseOneWord",
                   u"The the THE"_s,
                   true,
                   VKTWordListTypeUndefined,
                   {},
                   { { u"the"_s, 3 } } },
        RuleCase { "KeepingCaseThreeWords",
                   u"The the THE"_s,
                   false,
                   VKTWordListTypeUndefined,
                   {},
                   { { u"The"_s, 1 }, { u"the"_s, 1 }, { u"THE"_s, 1 } } },
        RuleCase { "CapitalStopEntryIgnoringCase",
                   u"The the there"_s,
                   true,
                   VKTWordListTypeStopList,
                   { { u"THE"_s } },
                   { { u"there"_s, 1 } } },
        RuleCase { "CapitalStopEntryKeepingCase",
                   u"The the there"_s,
                   false,
                   VKTWordListTypeStopList,
                   { { u"THE"_s } },
                   { { u"The"_s, 1 }, { u"the"_s, 1 }, { u"there"_s, 1 } } },
        RuleCase { "StopEntryIsAWholeWord",
                   u"the there then"_s,
                   false,
                   VKTWordListTypeStopList,
                   { { u"the"_s } },
                   { { u"there"_s, 1 }, { u"then"_s, 1 } } },
        RuleCase { "GoEntryKeepsOnlyItself",
                   u"the there then the"_s,
                   false,
                   VKTWordListTypeGoList,
                   { { u"the"_s } },
                   { { u"the"_s, 2 } } },
        RuleCase { "GoExpression",
                   u"color colour colours"_s,
                   false,
                   VKTWordListTypeGoList,
                   { { u"colou?r"_s, true } },
                   { { u"color"_s, 1 }, { u"colour"_s, 1 } } },
        RuleCase { "GoListWithoutUsableEntry",
                   u"the"_s,
                   false,
                   VKTWordListTypeGoList,
                   { { u"the"_s, false, false }, { QString() } },
                   {} },
        RuleCase { "StopListWithoutEntries",
                   u"a b"_s,
                   false,
                   VKTWordListTypeStopList,
                   {},
                   { { u"a"_s, 1 }, { u"b"_s, 1 } } },
        RuleCase { "WhiteSpaceOnly", u"  \n\t \u00A0 "_s, false, VKTWordListTypeUndefined, {}, {} },
        RuleCase { "NumbersUnderTheDefaultStopList",
                   u"re-use 2027 3.5 x"_s,
                   false,
                   VKTWordListTypeUndefined,
                   {},
                   { { u"re"_s, 1 }, { u"use"_s, 1 }, { u"3.5"_s, 1 }, { u"x"_s, 1 } },
                   true },
        RuleCase { "DottedCapitalI",
                   u"\u0130stanbul ISTANBUL"_s,
                   true,
                   VKTWordListTypeUndefined,
                   {},
                   { { u"i\u0307stanbul"_s, 1 }, { u"istanbul"_s, 1 } } },
        RuleCase {
            "FinalSigma",
            u"\u03A3\u038A\u03A3\u03A5\u03A6\u039F\u03A3 \u03C3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2"_s,
            true,
            VKTWordListTypeUndefined,
            {},
            { { u"\u03C3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2"_s, 2 } } },
        RuleCase { "SharpS",
                   u"Stra\u00DFe STRASSE"_s,
                   true,
                   VKTWordListTypeUndefined,
                   {},
                   { { u"stra\u00DFe"_s, 1 }, { u"strasse"_s, 1 } } },
        RuleCase { "ComposedAndDecomposedAccentsStayApart",
                   u"caf\u00E9 CAF\u00C9 cafe\u0301"_s,
                   true,
                   VKTWordListTypeUndefined,
                   {},
                   { { u"caf\u00E9"_s, 2 }, { u"cafe\u0301"_s, 1 } } },
        RuleCase { "ApostrophesInsideWords",
                   u"don't Don't don\u2019t 'quoted'"_s,
                   true,
                   VKTWordListTypeUndefined,
                   {},
                   { { u"don't"_s, 2 }, { u"don\u2019t"_s, 1 }, { u"quoted"_s, 1 } } },
        RuleCase { "NumbersWithSeparators",
                   u"1,000 1.000 42 42 3rd"_s,
                   false,
                   VKTWordListTypeUndefined,
                   {},
                   { { u"1,000"_s, 1 }, { u"1.000"_s, 1 }, { u"42"_s, 2 }, { u"3rd"_s, 1 } } },
        RuleCase { "JapaneseByDictionary",
                   u"\u65E5\u672C\u8A9E \u65E5\u672C\u8A9E"_s,
                   false,
                   VKTWordListTypeUndefined,
                   {},
                   { { u"\u65E5\u672C\u8A9E"_s, 2 } } },
        RuleCase { "PunctuationIsNoWord",
                   u"a, b. a! (b)? -- \u2026"_s,
                   false,
                   VKTWordListTypeUndefined,
                   {},
                   { { u"a"_s, 2 }, { u"b"_s, 2 } } },
        RuleCase { "LongWordsAlikeInTheirFirstUnits",
                   u"internationalisation internationalization Internationalisation"_s,
                   true,
                   VKTWordListTypeUndefined,
                   {},
                   { { u"internationalisation"_s, 2 }, { u"internationalization"_s, 1 } } }),
    [](const auto &info) { return std::string(info.param.name); });

class WordFrequencies : public WordFrequenciesFixture
{
};

TEST_F(WordFrequencies, DocumentWithItsQuotationCountsSharedTextOnce)
{
    VKTDocument *text = document(u"hello world again"_s);
    // Position and length in the text: from 6, five units long, which is \"world\".
    VKTQuotation *world = quote(text, 6, 5);
    const auto result = count({ text, world });
    ASSERT_TRUE(result);
    EXPECT_EQ(countsOf(*result, text),
              (WordCounts { { u"again"_s, 1 }, { u"hello"_s, 1 }, { u"world"_s, 1 } }));
    EXPECT_EQ(countsOf(*result, world), (WordCounts { { u"world"_s, 1 } }));
    // The quotation lies inside the document, so its word is in both columns but only once in the
    // totals. Adding the columns would give two.
    EXPECT_EQ(totals(*result), countsOf(*result, text));
}

TEST_F(WordFrequencies, WordCutAtAQuotationsEdgeCountsAsItsPart)
{
    VKTDocument *text = document(u"hello world"_s);
    // Units 8 to 10 of \"hello world\" are \"rld\". The count sees only the chosen range and does
    // not widen it to the word around it.
    VKTQuotation *part = quote(text, 8, 3);
    const auto result = count({ part });
    ASSERT_TRUE(result);
    EXPECT_EQ(totals(*result), (WordCounts { { u"rld"_s, 1 } }));
}

TEST_F(WordFrequencies, OverlappingQuotationsOfACodeCountOnce)
{
    VKTDocument *text = document(u"one two three four"_s);
    // The first range is \"one two three\", the second \"two three four\". The part they share,
    // \"two three\", must not count twice, so ranges are united before words are counted.
    VKTTag *code = tag(u"Code"_s, { quote(text, 0, 13), quote(text, 4, 14) });
    const auto result = count({ code });
    ASSERT_TRUE(result);
    EXPECT_EQ(
        countsOf(*result, code),
        (WordCounts { { u"four"_s, 1 }, { u"one"_s, 1 }, { u"three"_s, 1 }, { u"two"_s, 1 } }));
}

TEST_F(WordFrequencies, DocumentDirectAndThroughAGroupGivesTwoEqualColumns)
{
    VKTDocument *text = document(u"a b a"_s);
    // The group holds just this document, so the same text is reached in two ways. Each way gets a
    // full column, and the totals still have \"a\" twice and not four times.
    VKTEntityGroup *group = documentGroup({ text });
    const auto result = count({ text, group });
    ASSERT_TRUE(result);
    const WordCounts expected { { u"a"_s, 2 }, { u"b"_s, 1 } };
    EXPECT_EQ(countsOf(*result, text), expected);
    EXPECT_EQ(countsOf(*result, group), expected);
    EXPECT_EQ(totals(*result), expected);
}

TEST_F(WordFrequencies, CodeGroupUnitesTheQuotationsOfItsCodes)
{
    VKTDocument *text = document(u"alpha beta gamma"_s);
    // \"alpha beta\" is coded with both codes, \"gamma\" with the second only. The group's column
    // counts the shared quotation once, although two of its codes bring it in.
    VKTQuotation *shared = quote(text, 0, 10);
    VKTTag *first = tag(u"First"_s, { shared });
    VKTTag *second = tag(u"Second"_s, { shared, quote(text, 11, 5) });
    VKTEntityGroup *group = codeGroup({ first, second });
    const auto result = count({ group });
    ASSERT_TRUE(result);
    EXPECT_EQ(countsOf(*result, group),
              (WordCounts { { u"alpha"_s, 1 }, { u"beta"_s, 1 }, { u"gamma"_s, 1 } }));
}

TEST_F(WordFrequencies, QuotationFilterNarrowsCodesOnly)
{
    VKTDocument *text = document(u"kept dropped"_s);
    VKTQuotation *kept = quote(text, 0, 4);
    VKTQuotation *dropped = quote(text, 5, 7);
    VKTTag *code = tag(u"Code"_s, { kept, dropped });
    VKTEntityGroup *group = codeGroup({ code });
    // The filter lets only \"kept\" through. It applies where a code or a code group is turned
    // into quotations; a quotation or document chosen directly keeps its text, so \"dropped\"
    // still has a column with its word.
    const auto result
        = count({ code, group, dropped, text }, false, nullptr, { quotationFilter({ kept }) });
    ASSERT_TRUE(result);
    EXPECT_EQ(countsOf(*result, code), (WordCounts { { u"kept"_s, 1 } }));
    EXPECT_EQ(countsOf(*result, group), (WordCounts { { u"kept"_s, 1 } }));
    EXPECT_EQ(countsOf(*result, dropped), (WordCounts { { u"dropped"_s, 1 } }));
    EXPECT_EQ(countsOf(*result, text), (WordCounts { { u"dropped"_s, 1 }, { u"kept"_s, 1 } }));
}

// A code's quotations as the count reads them, after changes not yet saved: one added, one
// deleted, one moved to another code and one moved onto it; counted in the project's context
// and in a child of it, and compared with the quotations the code's query answers there.
TEST_F(WordFrequencies, CodesCountTheirQuotationsAsChangedButNotSaved)
{
    // Five words, one for each fate, and each quotation below covers exactly one of them. The
    // result therefore tells by name which change was missed.
    VKTDocument *text = document(u"kept deleted away added onto"_s);
    VKTQuotation *kept = quote(text, 0, 4);
    VKTQuotation *deleted = quote(text, 5, 7);
    VKTQuotation *away = quote(text, 13, 4);
    VKTQuotation *onto = quote(text, 24, 4);
    VKTTag *code = tag(u"Code"_s, { kept, deleted });
    VKTTag *other = tag(u"Other"_s, { onto });
    // The links are kept because the test deletes a coding itself, which is another change than
    // deleting the quotation it leads to.
    Platform::ManagedObject *awayLink = codeWith(code, away);
    Platform::ManagedObject *ontoLink = codeWith(other, onto);
    // Everything up to here is stored, everything after it is only in memory. A count that asked
    // the store alone would still find \"deleted\" and \"away\" and miss \"added\" and \"onto\".
    save();
    project()->deleteObject(deleted);
    project()->deleteObject(awayLink);
    codeWith(other, away);
    project()->deleteObject(ontoLink);
    codeWith(code, onto);
    // Both the quotation and its coding are new here, so neither has been saved when the count
    // runs.
    codeWith(code, quote(text, 18, 5));
    VKTEntityGroup *group = codeGroup({ code });
    // Lets the context take in the edits above before anything is counted; it does not save them.
    project()->processPendingChanges();

    const WordCounts expected { { u"added"_s, 1 }, { u"kept"_s, 1 }, { u"onto"_s, 1 } };
    // Turns the query's answer into words by cutting each quotation's range out of its document's
    // text. The lookups go by object ID, so they work for objects of a child context too. Each
    // quotation here is one word, hence the fixed count of one.
    const auto wordsOf = [this](const QSet<VKTEntity *> &quotations) {
        WordCounts words;
        for (VKTEntity *quotation : quotations) {
            const Platform::Range range = m_ranges.value(quotation->objectID());
            words.insert(
                m_texts
                    .value(static_cast<VKTQuotation *>(quotation)->layer()->document()->objectID())
                    .mid(range.location, range.length),
                1);
        }
        return words;
    };
    // A child sees the parent's unsaved state through its parent. The library context has to be
    // set on the child itself before the model is used in it.
    const auto childContext = [this] {
        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        child->setParentContext(project()->shared_from_this());
        VKTModel::setLibraryManagedObjectContext(child.get(), stores.library()->shared_from_this());
        return child;
    };
    for (const bool inChild : { false, true }) {
        SCOPED_TRACE(inChild ? "in a child context" : "in the project's context");
        // The count first, in a context that has read none of the quotations yet.
        const std::shared_ptr<VKTManagedObjectContext> child = inChild ? childContext() : nullptr;
        // The same check runs in both contexts; the child pointer above keeps the child alive for
        // the round.
        Platform::ManagedObjectContext *context = inChild ? child.get() : project();
        // Objects belong to one context, so the code and the group are fetched again by ID from
        // the context that counts.
        const auto *counted = static_cast<VKTTag *>(context->objectWithID(code->objectID()));
        auto *countedGroup
            = static_cast<VKTEntityGroup *>(context->objectWithID(group->objectID()));
        // Called directly because the context is an argument here and changes from round to round.
        const auto result = VKTWordFrequenciesResult::makeWithEntities(
            { const_cast<VKTTag *>(counted), countedGroup }, {}, false, nullptr, nullptr, context,
            settings());
        ASSERT_TRUE(result);
        EXPECT_EQ(countsOf(*result, counted), expected);
        EXPECT_EQ(countsOf(*result, countedGroup), expected);
        // The code's query, in a context of the same kind that has not counted.
        const std::shared_ptr<VKTManagedObjectContext> fresh = inChild ? childContext() : nullptr;
        // A second child, since the first has already read the quotations while counting and could
        // answer from memory. In the project's own context there is only the one to ask.
        Platform::ManagedObjectContext *asked = inChild ? fresh.get() : project();
        EXPECT_EQ(wordsOf(VKTTagQueries::validLinkedWithQuotations(
                      static_cast<VKTTag *>(asked->objectWithID(code->objectID())))),
                  expected);
    }
}

// An ordinary code counts exactly the quotations its query answers, whatever happened to its
// codings, their quotations, layers and documents since the last save; in the project's context
// and in a child. The code's quotations, counted as chosen quotations, must give the same words.
TEST_F(WordFrequencies, CodesCountWhatTheirQueryAnswersAfterEachChange)
{
    // The objects one case works on, made anew for each case so that the changes of one do not
    // reach the next.
    struct Fixture
    {
        VKTDocument *text;
        VKTDocument *other;
        QList<VKTQuotation *> quotations; // alpha beta gamma delta | other
        VKTTag *code;
        // Link i leads to quotation i. Cases use them to delete or redirect a coding without
        // touching the quotation.
        QList<Platform::ManagedObject *> links; // to the first three
    };
    // A change and the name it is traced by. No expected words are given: the query's answer in
    // the same state is the yardstick.
    struct Case
    {
        const char *name;
        // Run after the save and left unsaved. The context is passed for deletions; cases that
        // need the fixture's helpers capture the test instead.
        std::function<void(Fixture &, Platform::ManagedObjectContext *)> change;
    };
    const QList<Case> cases {
        { "as saved", [](Fixture &, Platform::ManagedObjectContext *) {} },
        { "a coding added",
          [this](Fixture &f, Platform::ManagedObjectContext *) {
              // Brings in \"gamma\", which was saved as a quotation but not coded.
              codeWith(f.code, f.quotations.at(3));
          } },
        { "a coding deleted",
          [](Fixture &f, Platform::ManagedObjectContext *c) { c->deleteObject(f.links.at(1)); } },
        { "the same quotation coded twice",
          [this](Fixture &f, Platform::ManagedObjectContext *) {
              // Gives a second link to \"alpha\"; its word must still count once.
              codeWith(f.code, f.quotations.at(0));
          } },
        { "a coding's quotation changed",
          [](Fixture &f, Platform::ManagedObjectContext *) {
              // The third link moves from \"other\" to \"alpha beta\", which overlaps two
              // quotations already coded. The words are then alpha and beta, once each.
              f.links.at(2)->setToOne(u"target"_s, f.quotations.at(4));
          } },
        { "a coding without its quotation",
          [](Fixture &f, Platform::ManagedObjectContext *) {
              // The link stays but leads nowhere, so the count has to skip it instead of following
              // a null target.
              f.links.at(2)->setToOne(u"target"_s, nullptr);
          } },
        { "a quotation deleted",
          [](Fixture &f, Platform::ManagedObjectContext *c) {
              // The quotation goes and the test leaves its coding alone; \"alpha\" must drop out
              // even though nobody deleted the link here.
              c->deleteObject(f.quotations.at(0));
          } },
        { "a quotation's layer deleted",
          [](Fixture &f, Platform::ManagedObjectContext *c) {
              // One step further away: neither coding nor quotation is deleted by the test, only
              // the layer the quotation sits on.
              c->deleteObject(f.quotations.at(1)->layer());
          } },
        { "a quotation's document deleted",
          [](Fixture &f, Platform::ManagedObjectContext *c) { c->deleteObject(f.other); } },
        { "a coding added to a quotation not yet saved",
          [this](Fixture &f, Platform::ManagedObjectContext *) {
              // Units 17 to 21 are \"delta\". The quotation is made inside the change, so the
              // store knows neither it nor its link.
              codeWith(f.code, quote(f.text, 17, 5));
          } },
    };
    const auto childContext = [this] {
        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        child->setParentContext(project()->shared_from_this());
        VKTModel::setLibraryManagedObjectContext(child.get(), stores.library()->shared_from_this());
        return child;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one project, so objects of earlier cases are still there; each code is
        // counted alone and must find only its own.
        Fixture f;
        f.text = document(u"alpha beta gamma delta"_s);
        f.other = document(u"other"_s);
        // In order: \"alpha\", \"beta\", the whole second document, \"gamma\", and \"alpha beta\"
        // across the first two. The last two start without a coding and serve the cases that add
        // or redirect one.
        f.quotations = { quote(f.text, 0, 5), quote(f.text, 6, 4), quote(f.other, 0, 5),
                         quote(f.text, 11, 5), quote(f.text, 0, 10) };
        // Carries the case's name, so no two codes in the project are called the same.
        f.code = tag(u"Code %1"_s.arg(QString::fromUtf8(c.name)));
        // The code is made without quotations and linked here, so these three links are the ones
        // the cases change.
        for (qsizetype i = 0; i < 3; ++i)
            f.links.append(codeWith(f.code, f.quotations.at(i)));
        save();
        // Between the save and the count, so both sides below have to see an unsaved change.
        c.change(f, project());
        project()->processPendingChanges();
        for (const bool inChild : { false, true }) {
            SCOPED_TRACE(inChild ? "in a child context" : "in the project's context");
            const std::shared_ptr<VKTManagedObjectContext> child
                = inChild ? childContext() : nullptr;
            Platform::ManagedObjectContext *context = inChild ? child.get() : project();
            // Fetched by ID because the code made above belongs to the project's context, not to
            // the child.
            auto *counted = static_cast<VKTTag *>(context->objectWithID(f.code->objectID()));
            const auto byCode = VKTWordFrequenciesResult::makeWithEntities(
                { counted }, {}, false, nullptr, nullptr, context, settings());
            ASSERT_TRUE(byCode);
            const std::shared_ptr<VKTManagedObjectContext> fresh
                = inChild ? childContext() : nullptr;
            // Again a context that has not counted, so the query cannot profit from what the count
            // has loaded.
            Platform::ManagedObjectContext *asked = inChild ? fresh.get() : project();
            const QSet<VKTEntity *> answered = VKTTagQueries::validLinkedWithQuotations(
                static_cast<VKTTag *>(asked->objectWithID(f.code->objectID())));
            // The set has no fixed order, which only changes the order of the columns and not the
            // totals.
            const auto byQuery = VKTWordFrequenciesResult::makeWithEntities(
                QList<VKTEntity *>(answered.cbegin(), answered.cend()), {}, false, nullptr, nullptr,
                asked, settings());
            ASSERT_TRUE(byQuery);
            // Only the totals can be compared: one side has a single column for the code, the
            // other a column per quotation. Text in overlapping quotations counts once in both.
            EXPECT_EQ(totals(*byCode), totals(*byQuery));
        }
    }
}

// A smart code stands for the quotations its definition finds, never for its stored codings;
// an ordinary code beside it, and a code group holding both, count as before.
TEST_F(WordFrequencies, SmartCodesCountTheQuotationsTheirDefinitionFinds)
{
    VKTDocument *text = document(u"stored defined plain"_s);
    VKTQuotation *stored = quote(text, 0, 6);
    VKTQuotation *defined = quote(text, 7, 7);
    VKTQuotation *plain = quote(text, 15, 5);
    // The code is given a stored coding to \"stored\" on purpose. If that word turns up, the count
    // has followed the codings instead of the definition.
    VKTTag *smart = tag(u"Smart"_s, { stored });
    VKTTag *ordinary = tag(u"Plain"_s, { plain });
    // Having a query term is what makes the code a smart one here. The term's own operation is
    // empty; the quotation it finds comes from the resolver below.
    auto *definition = VKTQueryTerm::insertInManagedObjectContext(project());
    definition->setOperationValue(VKTQueryOperationEmpty);
    smart->setQueryTerm(definition);
    // A term that answers exactly the quotation \"defined\", typed as a result of quotations.
    const VKTComputationQueryTermPointer defining
        = identity(defined, VKTResultTypeWithEntityType(VKTEntityTypeQuotation));
    // Answers for the smart code only and gives an empty pointer for everything else, so ordinary
    // codes still go by their codings.
    queryContext->setEntityTermResolver([smart, defining](VKTEntity *entity) {
        return entity == smart ? defining : VKTComputationQueryTermPointer();
    });
    VKTEntityGroup *group = codeGroup({ smart, ordinary });

    // The smart code alone, then with the others (its term made in the same pass as theirs).
    for (const QList<VKTEntity *> &chosen :
         { QList<VKTEntity *> { smart }, QList<VKTEntity *> { ordinary, smart, group } }) {
        const auto result = count(chosen);
        ASSERT_TRUE(result);
        EXPECT_EQ(countsOf(*result, smart), (WordCounts { { u"defined"_s, 1 } }));
        // In the first round only the smart code was counted, so there are no columns for the
        // other two.
        if (chosen.size() == 1)
            continue;
        EXPECT_EQ(countsOf(*result, ordinary), (WordCounts { { u"plain"_s, 1 } }));
        EXPECT_EQ(countsOf(*result, group),
                  (WordCounts { { u"defined"_s, 1 }, { u"plain"_s, 1 } }));
        // Text reached through several entities counts once in the totals.
        EXPECT_EQ(totals(*result), (WordCounts { { u"defined"_s, 1 }, { u"plain"_s, 1 } }));
    }
    // The code's own query has to agree with the count, and it too leaves out the stored coding.
    EXPECT_EQ(VKTTagQueries::validLinkedWithQuotations(smart), (QSet<VKTEntity *> { defined }));
}

TEST_F(WordFrequencies, EntitiesWithoutTextAreColumnsOfZerosThatDoNotAdvance)
{
    VKTDocument *text = document(u"word"_s);
    // A null text stands for a document without words, such as an image.
    VKTDocument *image = document(QString());
    auto *memo = VKTMemo::insertInManagedObjectContext(project());
    project()->processPendingChanges();
    RecordingMonitor monitor;
    std::shared_ptr<const VKTWordFrequenciesResult> result;
    // The monitor is not an argument of the count; it takes effect for what runs inside this
    // block.
    monitor.performBlock([&] {
        result = VKTWordFrequenciesResult::makeWithEntities(
            { image, text, memo }, {}, false, nullptr, nullptr, project(), settings());
    });
    ASSERT_TRUE(result);
    // Columns keep the order in which the entities were chosen, and those without text are not
    // left out.
    EXPECT_EQ(
        result->objectIDs(),
        (QList<Platform::ObjectID> { image->objectID(), text->objectID(), memo->objectID() }));
    // One task of four units: three entities and one for the totals. Only the document and the
    // totals complete theirs, so the progress ends at two of four.
    EXPECT_EQ(monitor.begun, QList<quint64> { 4 });
    EXPECT_EQ(monitor.completed, 2u) << "the document and the totals";
    EXPECT_TRUE(countsOf(*result, image).isEmpty());
    EXPECT_TRUE(countsOf(*result, memo).isEmpty());
    const auto xml = result->excelXMLWithSeparateByEntity(true, 0, nullptr, project());
    // The first four columns are word, length, count and percent; from the fifth on there is one
    // per entity. Entities without the word get a written 0 and not a missing cell, which would
    // shift the columns after it.
    EXPECT_EQ(xpath(xml.xml, "/workbook/sheet/row[2]/col[position() > 4]"),
              (QStringList { u"0"_s, u"1"_s, u"0"_s }));
}

TEST_F(WordFrequencies, CancelledRunGivesNoResult)
{
    VKTDocument *text = document(u"word"_s);
    project()->processPendingChanges();
    VKTProgressMonitor monitor;
    // Set before the count starts, so the run must notice it without a change on the way.
    monitor.setCancelled(true);
    std::shared_ptr<const VKTWordFrequenciesResult> result;
    monitor.performBlock([&] {
        result = VKTWordFrequenciesResult::makeWithEntities({ text }, {}, false, nullptr, nullptr,
                                                            project(), settings());
    });
    // Null means cancelled. Callers can tell this from a count that found nothing, which gives a
    // result object without words.
    EXPECT_EQ(result, nullptr);
}

TEST_F(WordFrequencies, NoEntitiesGiveAnEmptyResult)
{
    // The counterpart of a cancelled run: there is a result, and it is merely empty.
    const auto result = count({});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->summaryResults().isEmpty());
    EXPECT_TRUE(result->objectIDs().isEmpty());
}

TEST_F(WordFrequencies, SummedAndRecountedTotalsAgree)
{
    VKTDocument *first = document(u"a b c"_s);
    VKTDocument *second = document(u"c d"_s);
    // Covers \"c\" in the second document, so the second run below has entities that share text.
    VKTQuotation *q = quote(second, 0, 1);
    // The setting chooses how totals are made, adding up the columns or counting again. It may
    // change the speed but not the numbers, so both ways are held to one expectation.
    for (const bool sum : { true, false }) {
        VKTWordFrequenciesSettings way = settings();
        way.sumDisjointTotals = sum;
        project()->processPendingChanges();
        const auto disjoint = VKTWordFrequenciesResult::makeWithEntities(
            { first, second }, {}, false, nullptr, nullptr, project(), way);
        const auto shared = VKTWordFrequenciesResult::makeWithEntities(
            { first, second, q }, {}, false, nullptr, nullptr, project(), way);
        // \"c\" is in both documents and counts two. The quotation adds no text of its own, so
        // with it the total stays two; adding all three columns would give three.
        const WordCounts expected { { u"a"_s, 1 }, { u"b"_s, 1 }, { u"c"_s, 2 }, { u"d"_s, 1 } };
        EXPECT_EQ(totals(*disjoint), expected) << sum;
        EXPECT_EQ(totals(*shared), expected) << sum;
    }
}

// Two entities whose ranges touch in one document: each counts its own cut words, and the totals
// count the words of their united text, where the two parts join into one word — so the totals
// are never the summed counts here, however they are made and on however many threads.
TEST_F(WordFrequencies, AdjacentRangesOfTwoEntitiesJoinTheirWordsInTheTotals)
{
    VKTDocument *text = document(u"word play"_s);
    // \"wo\" and \"rd play\" touch at unit 2 without overlapping. Ranges that only touch look
    // separate, yet adding up their columns would give wo, rd and play instead of word and play.
    VKTQuotation *head = quote(text, 0, 2);
    VKTQuotation *rest = quote(text, 2, 7);
    project()->processPendingChanges();
    for (const bool sum : { true, false }) {
        // Run without workers and with two, since the totals must not depend on how the work is
        // divided.
        for (const int workers : { 0, 2 }) {
            VKTWordFrequenciesSettings way = settings();
            way.sumDisjointTotals = sum;
            way.workers = workers;
            way.wordJobUnits = 1;
            const auto result = VKTWordFrequenciesResult::makeWithEntities(
                { head, rest }, {}, false, nullptr, nullptr, project(), way);
            ASSERT_TRUE(result);
            EXPECT_EQ(countsOf(*result, head), (WordCounts { { u"wo"_s, 1 } }));
            EXPECT_EQ(countsOf(*result, rest), (WordCounts { { u"rd"_s, 1 }, { u"play"_s, 1 } }));
            EXPECT_EQ(totals(*result), (WordCounts { { u"word"_s, 1 }, { u"play"_s, 1 } }))
                << "sum " << sum << ", workers " << workers;
        }
    }
}

TEST_F(WordFrequencies, SummariesComeInCodeUnitOrderOfTheirWords)
{
    // Several words begin with the same four units and differ only later or in length, so an order
    // made from the first units alone would not be enough. The capital Z comes before all small
    // letters because its unit is smaller.
    VKTDocument *text
        = document(u"abcde ab\uFF41 abcd Zed ab\U0001D400 abc ab abcd\u00E9 abcd\u00E9x"_s);
    const auto result = count({ text });
    ASSERT_TRUE(result);
    QStringList words;
    for (const auto &summary : result->summaryResults())
        words.append(summary->word());
    // Sorted again with Qt's own comparison, which goes by code units when no locale is asked for.
    QStringList expected = words;
    std::sort(expected.begin(), expected.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    EXPECT_EQ(words, expected);
    // The written list fixes the result itself; the check above would also pass if a word were
    // lost. The letter U+1D400 is stored as two surrogates starting with D835, so it comes before
    // U+FF41, although its code point is the larger one.
    EXPECT_EQ(words,
              (QStringList { u"Zed"_s, u"ab"_s, u"abc"_s, u"abcd"_s, u"abcde"_s, u"abcd\u00E9"_s,
                             u"abcd\u00E9x"_s, u"ab\U0001D400"_s, u"ab\uFF41"_s }));
}

TEST_F(WordFrequencies, ExportWritesSharesOfAllWordsAboveTheThreshold)
{
    VKTDocument *text = document(u"a a b a"_s);
    const auto result = count({ text });
    ASSERT_TRUE(result);

    // The second argument is the threshold. With 2, \"a\" with its three occurrences stays and
    // \"b\" with one is left out.
    const auto two = result->excelXMLWithSeparateByEntity(false, 2, nullptr, project());
    // The header counts as a row, so one word gives two.
    EXPECT_EQ(two.rows, 2);
    EXPECT_EQ(two.columns, 4);
    EXPECT_EQ(xpath(two.xml, "/workbook/sheet/row[1]/col/bold"),
              (QStringList { u"Word"_s, u"Length"_s, u"Count"_s, u"Percent"_s }));
    EXPECT_EQ(xpath(two.xml, "/workbook/sheet/row[1]/@freeze"), QStringList { u"true"_s });
    // Three of four words are \"a\", hence 75 percent. The share is taken of all counted words,
    // also those under the threshold; of the written ones alone it would be 100.
    EXPECT_EQ(xpath(two.xml, "/workbook/sheet/row[2]/col"),
              (QStringList { u"a"_s, u"1"_s, u"3"_s, u"75.000000"_s }));
    EXPECT_EQ(xpath(two.xml, "/workbook/sheet/row[2]/col[4]/@type"),
              QStringList { u"percentage"_s });
    EXPECT_EQ(xpath(two.xml, "/workbook/sheet/row").size(), 2);

    // No word occurs four times, so only the header is left. The entity column is still there,
    // which makes five columns.
    const auto none = result->excelXMLWithSeparateByEntity(true, 4, nullptr, project());
    EXPECT_EQ(none.rows, 1);
    EXPECT_EQ(none.columns, 5);
    EXPECT_EQ(xpath(none.xml, "/workbook/sheet/row").size(), 1);
    // The fifth header is that of the document's own column, after the four fixed ones.
    EXPECT_EQ(xpath(none.xml, "/workbook/sheet/row[1]/col[5]/bold"),
              QStringList { u"Document 1"_s });
}

} // namespace
