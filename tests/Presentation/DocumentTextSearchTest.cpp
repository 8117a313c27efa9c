// Text search in documents: a text document ("the cat sat on the mat") searched by words and by
// hits, with option bits that would break the left-to-right loop masked; a PDF document whose
// page text is decomposed, searched with a composed and a decomposed needle; regular
// expressions by line, and one the engine gives up on (none, never the hits before it); text
// indexes of PDF locators (the 307–310 case, locators outside the pages or reversed); highlighted
// snippets; documents without searchable text.

#include "DocumentContentFixture.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Text/RegularExpression.h"
#include "Positions/VKTPDFRectLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTTextSearch.h"

namespace {

using PresentationTest::DocumentContentFixture;
using namespace VKTDocumentView;

const QString searchHTML = QStringLiteral(
    R"(<body id="0"><p id="1"><span id="2">the cat sat on the mat</span></p><p id="3"><span id="4">at last</span></p></body>)");

class DocumentTextSearchTest : public DocumentContentFixture
{
protected:
    VKTDocument *textDocument()
    {
        return documentWithContent(
            VKTRendererTypeText, std::nullopt,
            { { VKTMediumMetadatumNameTextLookupTable, htmlTableArchive(searchHTML) } });
    }

    VKTDocument *pdfDocument(const QStringList &pages)
    {
        return documentWithContent(
            VKTRendererTypePDF, std::nullopt,
            { { VKTMediumMetadatumNamePDFLookupTable, pdfTableData(pages) },
              { VKTMediumMetadatumNameSearchLookupTable, searchTableArchive(pages) } });
    }

    static QList<quint64> naturalLocations(const Locators &locators, QList<quint64> *lengths)
    {
        QList<quint64> locations;
        for (const auto &locator : locators) {
            const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
            locations.append(text ? text->naturalRange().location : quint64(-1));
            lengths->append(text ? text->naturalRange().length : 0);
        }
        return locations;
    }
};

struct TextSearchCase
{
    const char *name;
    const char *needle;
    quint64 options;
    quint64 unit;
    QList<quint64> locations, lengths; // natural ranges of the locators
};

class TextSearchCases : public DocumentTextSearchTest,
                        public ::testing::WithParamInterface<TextSearchCase>
{
};

TEST_P(TextSearchCases, findUnitsInOrder)
{
    const TextSearchCase &c = GetParam();
    const auto locators
        = locatorsForText(textDocument(), QString::fromUtf8(c.needle), c.options, c.unit);
    ASSERT_TRUE(locators);
    QList<quint64> lengths;
    EXPECT_EQ(naturalLocations(*locators, &lengths), c.locations);
    EXPECT_EQ(lengths, c.lengths);
}

// "the cat sat on the mat" is 0–21, "\n", "at last" 23–29.
INSTANTIATE_TEST_SUITE_P(
    Searches, TextSearchCases,
    ::testing::Values(
        TextSearchCase { "WordsCaseInsensitive", "AT", 1, 1, { 4, 8, 19, 23 }, { 3, 3, 3, 2 } },
        TextSearchCase { "Hits", "at", 0, 0, { 5, 9, 20, 23 }, { 2, 2, 2, 2 } },
        // Backwards (4), anchored (8) and regular expression (1024) are masked.
        TextSearchCase {
            "UnhonouredBitsMasked", "at", 4 | 8 | 1024, 0, { 5, 9, 20, 23 }, { 2, 2, 2, 2 } },
        TextSearchCase { "Lines", "at", 0, 2, { 0, 23 }, { 22, 7 } },
        TextSearchCase { "NoHit", "dog", 0, 1, {}, {} }),
    [](const ::testing::TestParamInfo<TextSearchCase> &info) { return info.param.name; });

TEST_F(DocumentTextSearchTest, pdfSearchFindsComposedTextWithEitherNeedle)
{
    // Page 1 holds "cafe" with a combining acute accent: five code units, four characters.
    VKTDocument *pdf = pdfDocument({ u"xx"_qs, u"a cafe\u0301 ok"_qs });
    for (const QString &needle : { u"caf\u00e9"_qs, u"cafe\u0301"_qs }) {
        const auto locators = locatorsForText(pdf, needle, 0, 0);
        ASSERT_TRUE(locators);
        ASSERT_EQ(locators->size(), 1);
        const auto *found = dynamic_cast<const VKTPDFTextLocator *>(locators->first().get());
        ASSERT_TRUE(found);
        EXPECT_EQ(found->startPageIndex(), 1u);
        EXPECT_EQ(found->pagedRange().start.location, 2u);
        EXPECT_EQ(found->pagedRange().end.pageIndex, 1u);
        EXPECT_EQ(found->pagedRange().end.location, 7u); // the accent is covered
    }
}

TEST_F(DocumentTextSearchTest, regularExpressionsStayInsideTheirUnits)
{
    VKTDocument *text = textDocument();
    const Platform::RegularExpression spanning(QStringLiteral("mat\\sat"));
    const auto byLine = locatorsForRegularExpression(text, &spanning, 2, 0);
    ASSERT_TRUE(byLine);
    EXPECT_TRUE(byLine->isEmpty());
    const Platform::RegularExpression word(QStringLiteral("m.t"));
    EXPECT_EQ(locatorsForRegularExpression(text, &word, 2, 0)->size(), 1);
    EXPECT_TRUE(locatorsForRegularExpression(text, &word, 0, 0)->isEmpty());
    EXPECT_FALSE(locatorsForRegularExpression(text, nullptr, 2, 0));
}

TEST_F(DocumentTextSearchTest, aRunawayExpressionAnswersNoneWithTheEnginesError)
{
    // The first paragraph has a hit; the second makes the pattern backtrack without end. A list
    // holding only the first hit would look like a complete answer.
    const QString html = QStringLiteral(R"(<body id="0"><p id="1"><span id="2">first</span></p>)")
        + QStringLiteral(R"(<p id="3"><span id="4">)") + QString(40, u'a')
        + QStringLiteral("!</span></p></body>");
    VKTDocument *document = documentWithContent(
        VKTRendererTypeText, std::nullopt,
        { { VKTMediumMetadatumNameTextLookupTable, htmlTableArchive(html) } });
    const Platform::RegularExpression runaway(QStringLiteral("(a+)+$|first"));
    Platform::Error error;
    EXPECT_FALSE(locatorsForRegularExpression(document, &runaway, 2, 0, &error));
    EXPECT_TRUE(error.hasDomainAndCode(Platform::CocoaErrorDomain, Platform::FormattingError));

    const Platform::RegularExpression tame(QStringLiteral("a+!|first"));
    error = {};
    const auto found = locatorsForRegularExpression(document, &tame, 2, 0, &error);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), 2);
    EXPECT_TRUE(error.isNull());
}

TEST_F(DocumentTextSearchTest, pdfTextIndexesCountEarlierPagesAndTheirLineEnds)
{
    VKTDocument *pdf = pdfDocument({ QString(100, u'a'), QString(200, u'b'), QString(20, u'c') });
    const VKTPDFTextLocator onPage3(2, 5, 2, 9);
    const auto indexes = textIndexesForLocator(pdf, &onPage3);
    ASSERT_TRUE(indexes);
    EXPECT_EQ(*indexes, Platform::IndexSet(Platform::Range(307, 4)));

    // Across pages: the end of page 1 and the start of page 2.
    const VKTPDFTextLocator across(0, 98, 1, 2);
    EXPECT_EQ(*textIndexesForLocator(pdf, &across), Platform::IndexSet({ 98, 99, 101, 102 }));

    // Pages past the table and reversed locators must not wrap.
    const VKTPDFTextLocator pastThePages(7, 0, 7, 3);
    const VKTPDFTextLocator reversed(1, 9, 1, 5);
    const VKTPDFTextLocator reversedPages(2, 0, 1, 0);
    EXPECT_FALSE(textIndexesForLocator(pdf, &pastThePages));
    EXPECT_FALSE(textIndexesForLocator(pdf, &reversed));
    EXPECT_FALSE(textIndexesForLocator(pdf, &reversedPages));
}

TEST_F(DocumentTextSearchTest, highlightedResults)
{
    VKTDocument *text = textDocument();
    const auto locators = locatorsForText(text, u"mat"_qs, 0, 1);
    ASSERT_TRUE(locators && locators->size() == 1);
    const auto snippet = highlightedResultForLocator(text, locators->first().get(), false);
    ASSERT_TRUE(snippet);
    EXPECT_TRUE(snippet->string().contains(u"the mat"_qs));
    const VKTPDFRectLocator rect(0, Platform::Rect(0, 0, 10, 10));
    EXPECT_FALSE(highlightedResultForLocator(text, &rect, false));

    // A PDF rectangle locator highlights the empty range at the start of the global text.
    VKTDocument *pdf = pdfDocument({ u"first page"_qs });
    const auto pdfSnippet = highlightedResultForLocator(pdf, &rect, true);
    ASSERT_TRUE(pdfSnippet);
    EXPECT_TRUE(pdfSnippet->string().startsWith(u"first"_qs));
}

TEST_F(DocumentTextSearchTest, documentsWithoutSearchableTextAnswerNone)
{
    for (const QString &type :
         { VKTRendererTypeImage, VKTRendererTypeAudio, VKTRendererTypeVideo, VKTRendererTypeGeo }) {
        VKTDocument *document = documentWithContent(type, std::nullopt);
        const VKTPDFTextLocator locator(0, 0, 0, 1);
        const Platform::RegularExpression expression(QStringLiteral("a"));
        EXPECT_FALSE(locatorsForText(document, u"a"_qs, 0, 0));
        EXPECT_FALSE(locatorsForRegularExpression(document, &expression, 1, 1));
        EXPECT_FALSE(highlightedResultForLocator(document, &locator, false));
        EXPECT_FALSE(textIndexesForLocator(document, &locator));
    }
    EXPECT_FALSE(locatorsForText(textDocument(), QString(), 1, 1));
}

} // namespace
