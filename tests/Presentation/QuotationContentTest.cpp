// Quotations' content and search: the content at the quotation's locator and the cache keys
// with the locator; searches inside the quotation's own segment of a text document (the same
// locators as the document's search finds there, unhonoured option bits masked) and of a PDF
// document (composed and decomposed needles, a paragraph across "\r\n"); a cancelled search
// answers nothing; snippets of the segment's text only; and the synchro entries' transcript
// text and short text.

#include "DocumentContentFixture.h"

#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/Text/RegularExpression.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Presentation/VKTDocument+VKTTextSearch.h"
#include "Presentation/VKTQuotation+VKTContent.h"
#include "Presentation/VKTQuotation+VKTTextSearch.h"
#include "Presentation/VKTSynchroListEntry+VKTView.h"

namespace {

using PresentationTest::DocumentContentFixture;
using namespace Qt::StringLiterals;

// "the cat sat on the mat" is 0–21, "\n", "at last" 23–29.
const QString quotationHTML = QStringLiteral(
    R"(<body id="0"><p id="1"><span id="2">the cat sat on the mat</span></p><p id="3"><span id="4">at last</span></p></body>)");

class QuotationContentTest : public DocumentContentFixture
{
protected:
    VKTDocument *textDocument()
    {
        return documentWithContent(
            VKTRendererTypeText, std::nullopt,
            { { VKTMediumMetadatumNameTextLookupTable, htmlTableArchive(quotationHTML) } });
    }

    VKTDocument *pdfDocument(const QStringList &pages)
    {
        return documentWithContent(
            VKTRendererTypePDF, std::nullopt,
            { { VKTMediumMetadatumNamePDFLookupTable, pdfTableData(pages) },
              { VKTMediumMetadatumNameSearchLookupTable, searchTableArchive(pages) } });
    }

    static std::shared_ptr<VKTTextLocator> textLocator(VKTDocument *document,
                                                       VKTNaturalRange natural)
    {
        const auto table = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
            VKTDocumentView::textLookupTable(document));
        return std::make_shared<VKTTextLocator>(table->HTMLRangeForNaturalRange(natural), natural);
    }

    VKTQuotation *quotationAt(VKTDocument *document, const VKTLocator *locator)
    {
        VKTQuotation *q = quotation(document, 1);
        q->setLocatorObject(locator);
        return q;
    }

    // "sat on the mat", natural 8–21.
    VKTQuotation *textQuotation(VKTDocument *document)
    {
        return quotationAt(document, textLocator(document, { 8, 14 }).get());
    }

    static QList<quint64> naturalLocations(const VKTQuotationView::Locators &locators)
    {
        QList<quint64> locations;
        for (const auto &locator : locators) {
            const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
            locations.append(text ? text->naturalRange().location : quint64(-1));
        }
        return locations;
    }
};

TEST_F(QuotationContentTest, contentComesFromTheDocumentAtTheLocator)
{
    VKTDocument *document = textDocument();
    VKTQuotation *q = textQuotation(document);
    EXPECT_TRUE(VKTQuotationView::hasTextContent(*q));
    EXPECT_EQ(VKTQuotationView::textContent(*q), u"sat on the mat"_s);
    EXPECT_EQ(project()->objectWithID(q->objectID())->valueForKey(u"textContent"_s).toString(),
              u"sat on the mat"_s);
    const auto other = textLocator(document, { 23, 2 });
    EXPECT_EQ(VKTQuotationView::textContentForLocator(*q, other.get()), u"at"_s);

    const QVariantList key = VKTQuotationView::textContentCacheKey(*q).toList();
    ASSERT_EQ(key.size(), 2);
    EXPECT_EQ(key.at(0), VKTDocumentView::textContentCacheKey(document));
    EXPECT_TRUE(key.at(1).value<VKTLocatorPtr>()->isEqual(q->locatorObject().get()));
    // A text document has no image key, so neither has the quotation.
    EXPECT_FALSE(VKTQuotationView::imageContentCacheKey(*q).isValid());
}

TEST_F(QuotationContentTest, quotationsWithoutDocumentHaveNoContent)
{
    auto *orphan = VKTQuotation::insertInManagedObjectContext(project());
    const VKTGeoLocator position(52.5, 13.4, 0, 0, 0, 300, 0);
    orphan->setLocatorObject(&position);
    EXPECT_FALSE(VKTQuotationView::hasTextContent(*orphan));
    EXPECT_TRUE(VKTQuotationView::textContent(*orphan).isNull());
    EXPECT_EQ(VKTQuotationView::geoContent(*orphan), VKTDocumentView::MapRect {});
    EXPECT_FALSE(VKTQuotationView::textContentCacheKey(*orphan).isValid());

    // In a map document every locator has geographic content.
    VKTDocument *map = document(3, u"map"_s);
    map->setRendererType(VKTRendererTypeGeo);
    VKTQuotation *placed = quotationAt(map, &position);
    EXPECT_TRUE(VKTQuotationView::hasGeoContentForLocator(*placed, nullptr));
    EXPECT_EQ(VKTQuotationView::geoContent(*placed),
              VKTDocumentView::mapSquareForPosition(52.5, 13.4));
}

TEST_F(QuotationContentTest, textSearchStaysInsideTheSegment)
{
    VKTDocument *document = textDocument();
    VKTQuotation *q = textQuotation(document);
    // The document finds "at" at 5, 9, 20 and 23; the segment 8–21 holds 9 and 20.
    for (quint64 options : { quint64(0), quint64(4 | 8 | 1024) }) {
        const auto found = VKTQuotationView::locatorsForText(*q, u"at"_s, options, 0);
        ASSERT_TRUE(found);
        EXPECT_EQ(naturalLocations(*found), (QList<quint64> { 9, 20 }));
    }
    const auto inDocument = VKTDocumentView::locatorsForText(document, u"at"_s, 0, 0);
    ASSERT_TRUE(inDocument);
    EXPECT_TRUE(VKTQuotationView::locatorsForText(*q, u"at"_s, 0, 0)
                    ->at(0)
                    ->isEqual(inDocument->at(1).get()));
    const Platform::RegularExpression word(u"m.t"_s);
    EXPECT_EQ(naturalLocations(*VKTQuotationView::locatorsForRegularExpression(*q, &word, 1, 0)),
              (QList<quint64> { 19 }));

    EXPECT_FALSE(VKTQuotationView::locatorsForText(*q, QString(), 0, 0));
    EXPECT_FALSE(VKTQuotationView::locatorsForRegularExpression(*q, nullptr, 0, 0));
    VKTQuotation *unplaced = quotation(document, 2);
    EXPECT_FALSE(VKTQuotationView::locatorsForText(*unplaced, u"at"_s, 0, 0));
}

TEST_F(QuotationContentTest, pdfSearchFindsComposedTextWithEitherNeedle)
{
    VKTDocument *document = pdfDocument({ u"cafe\u0301"_s, u"a cafe\u0301 ok"_s });
    const VKTPDFTextLocator page1(VKTPagedRange { { 1, 0 }, { 1, 10 } });
    VKTQuotation *q = quotationAt(document, &page1);
    for (const QString &needle : { u"caf\u00e9"_s, u"cafe\u0301"_s }) {
        const auto found = VKTQuotationView::locatorsForText(*q, needle, 0, 0);
        ASSERT_TRUE(found);
        ASSERT_EQ(found->size(), 1); // not the one on page 0
        const auto *hit = dynamic_cast<const VKTPDFTextLocator *>(found->first().get());
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->pagedRange().start.pageIndex, 1u);
        EXPECT_EQ(hit->pagedRange().start.location, 2u);
        EXPECT_EQ(hit->pagedRange().end.location, 7u); // the accent is covered
    }
}

struct UnsoundPDFQuotationCase
{
    const char *name;
    VKTPagedRange range;
};

class UnsoundPDFQuotations : public QuotationContentTest,
                             public ::testing::WithParamInterface<UnsoundPDFQuotationCase>
{
};

// Stored locators beyond the pages, reversed, or starting past their page's text would make the
// paged ranges wrap or read another page.
TEST_P(UnsoundPDFQuotations, answerNoSearchOrSnippet)
{
    VKTDocument *document = pdfDocument({ u"first page"_s, u"second page"_s });
    const VKTPDFTextLocator stored(GetParam().range);
    VKTQuotation *q = quotationAt(document, &stored);
    EXPECT_FALSE(VKTQuotationView::locatorsForText(*q, u"page"_s, 0, 0));
    const VKTPDFTextLocator hit(VKTPagedRange { { 1, 0 }, { 1, 6 } });
    EXPECT_FALSE(VKTQuotationView::highlightedResultForLocator(*q, &hit, false));
}

INSTANTIATE_TEST_SUITE_P(
    Locators, UnsoundPDFQuotations,
    ::testing::Values(UnsoundPDFQuotationCase { "PageBeyondThePages", { { 7, 0 }, { 7, 3 } } },
                      UnsoundPDFQuotationCase { "EndPageBeforeStartPage", { { 1, 2 }, { 0, 3 } } },
                      UnsoundPDFQuotationCase { "EndBeforeStartOnOnePage", { { 1, 6 }, { 1, 2 } } },
                      // Location 12 of the 10 characters of page 0 would read page 1's text.
                      UnsoundPDFQuotationCase { "StartBeyondItsPage", { { 0, 12 }, { 1, 11 } } }),
    [](const ::testing::TestParamInfo<UnsoundPDFQuotationCase> &info) { return info.param.name; });

TEST_F(QuotationContentTest, pdfParagraphsRunAcrossLineEnds)
{
    VKTDocument *document = pdfDocument({ u"one\r\ntwo. three"_s });
    const VKTPDFTextLocator whole(VKTPagedRange { { 0, 0 }, { 0, 15 } });
    VKTQuotation *q = quotationAt(document, &whole);
    const auto found = VKTQuotationView::locatorsForText(*q, u"two"_s, 0, 4);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1);
    const auto *paragraph = dynamic_cast<const VKTPDFTextLocator *>(found->first().get());
    ASSERT_TRUE(paragraph);
    EXPECT_EQ(paragraph->pagedRange().start.location, 0u);
    EXPECT_EQ(paragraph->pagedRange().end.location, 15u);
}

TEST_F(QuotationContentTest, aCancelledSearchAnswersNothing)
{
    VKTQuotation *q = textQuotation(textDocument());
    VKTProgressMonitor monitor;
    monitor.cancel();
    std::optional<VKTQuotationView::Locators> found;
    monitor.performBlock([&] { found = VKTQuotationView::locatorsForText(*q, u"at"_s, 0, 0); });
    EXPECT_FALSE(found);
}

TEST_F(QuotationContentTest, snippetsShowTheSegmentOnly)
{
    VKTDocument *document = textDocument();
    VKTQuotation *q = textQuotation(document);
    const auto found = VKTQuotationView::locatorsForText(*q, u"mat"_s, 0, 0);
    ASSERT_TRUE(found && found->size() == 1);
    const auto snippet
        = VKTQuotationView::highlightedResultForLocator(*q, found->first().get(), false);
    ASSERT_TRUE(snippet);
    EXPECT_TRUE(snippet->string().contains(u"mat"_s));
    EXPECT_FALSE(snippet->string().contains(u"cat"_s));
    // A hit outside the segment, or no hit, has no snippet.
    const auto outside = textLocator(document, { 23, 2 });
    EXPECT_FALSE(VKTQuotationView::highlightedResultForLocator(*q, outside.get(), false));
    EXPECT_FALSE(VKTQuotationView::highlightedResultForLocator(*q, nullptr, false));

    VKTDocument *pdf = pdfDocument({ u"first page"_s, u"second page"_s });
    const VKTPDFTextLocator page1(VKTPagedRange { { 1, 0 }, { 1, 11 } });
    VKTQuotation *onPage = quotationAt(pdf, &page1);
    const VKTPDFTextLocator hit(VKTPagedRange { { 1, 7 }, { 1, 11 } });
    const auto pdfSnippet = VKTQuotationView::highlightedResultForLocator(*onPage, &hit, true);
    ASSERT_TRUE(pdfSnippet);
    EXPECT_FALSE(pdfSnippet->string().contains(u"first"_s));
    const VKTPDFTextLocator beyond(VKTPagedRange { { 5, 0 }, { 5, 2 } });
    EXPECT_FALSE(VKTQuotationView::highlightedResultForLocator(*onPage, &beyond, true));
}

class SynchroEntryTextTest : public QuotationContentTest
{
protected:
    // A list of a recording and the transcript, with entries at the transcript's \a locations
    // (insertion points), in that order.
    QList<VKTSynchroListEntry *> entriesAt(VKTDocument *transcript, const QList<quint64> &locations)
    {
        VKTDocument *recording = document(90, u"recording"_s);
        recording->setRendererType(VKTRendererTypeAudio);
        auto *list = VKTSynchroList::insertInManagedObjectContext(project());
        list->setDocuments({ recording, transcript });
        QList<VKTSynchroListEntry *> entries;
        for (quint64 location : locations) {
            auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(project());
            entry->setLocator2Object(textLocator(transcript, { location, 0 }).get());
            entries.append(entry);
        }
        list->setEntries(entries);
        return entries;
    }
};

TEST_F(SynchroEntryTextTest, entriesRunToTheNextEntryOrTheEnd)
{
    VKTDocument *transcript = textDocument();
    const QList<VKTSynchroListEntry *> entries = entriesAt(transcript, { 0, 23 });
    EXPECT_EQ(VKTSynchroListEntryView::textContent(*entries.at(0)), u"the cat sat on the mat\n"_s);
    EXPECT_EQ(VKTSynchroListEntryView::truncatedTextContent(*entries.at(0)),
              u"the cat sat on the mat"_s);
    EXPECT_EQ(VKTSynchroListEntryView::textContent(*entries.at(1)), u"at last"_s);

    auto *loose = VKTSynchroListEntry::insertInManagedObjectContext(project());
    EXPECT_TRUE(VKTSynchroListEntryView::textContent(*loose).isNull());
    EXPECT_TRUE(VKTSynchroListEntryView::truncatedTextContent(*loose).isNull());
}

} // namespace
