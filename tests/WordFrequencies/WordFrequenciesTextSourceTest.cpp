// The count's text source over stored documents: the positions it gives each quotation, its
// document's lookup table found once for all of them, are those the document's locators give.

#include "../Presentation/DocumentContentFixture.h"

#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Positions/VKTGeoLocator.h"
#include "Positions/VKTTextLocator.h"
#include "Presentation/VKTDocument+VKTTextSearch.h"
#include "WordFrequencies/VKTWordFrequenciesResult.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Checks the text source's answer for a quotation against the one computed directly from its
// locator. Three documents (text with a lookup table, text without one, an image) each get a layer
// with the same five quotations. The source is asked once per document for a function, which then
// answers for that document's quotations, and each answer is compared with
// VKTDocumentView::textIndexesForLocator.
class WordFrequenciesTextSource : public PresentationTest::DocumentContentFixture
{
protected:
    VKTQuotation *quotationWith(VKTLayer *layer, const VKTLocator &locator)
    {
        auto *quotation = VKTQuotation::insertInManagedObjectContext(project());
        quotation->setLayer(layer);
        // The callers pass temporaries that end with their append statement, while locatorObject()
        // is read much later, so this relies on the quotation not needing the pointer after the
        // call.
        quotation->setLocatorObject(&locator);
        return quotation;
    }
};

TEST_F(WordFrequenciesTextSource, QuotationPositionsAreThoseOfTheirLocators)
{
    VKTDocument *text = documentWithContent(
        VKTRendererTypeText, std::nullopt,
        { { VKTMediumMetadatumNameTextLookupTable,
            htmlTableArchive(
                uR"(<body id="0"><p id="1"><span id="2">Hello</span><b id="3">you</b></p></body>)"_s) } });
    // A text document without its table, and one of another kind.
    VKTDocument *bare = documentWithContent(VKTRendererTypeText, std::nullopt);
    VKTDocument *image = documentWithContent(VKTRendererTypeImage, std::nullopt);
    QList<std::pair<VKTDocument *, VKTQuotation *>> quotations;
    for (VKTDocument *document : { text, bare, image }) {
        auto *layer = VKTLayer::insertInManagedObjectContext(project());
        layer->setDocument(document);
        // Offsets count within an element: element 2 holds "Hello", so 1 to 4 is "ell", and
        // element 3 holds "you", so 3 to 3 is the empty range after its last letter.
        for (const VKTHTMLRange range :
             { VKTHTMLRangeMakeWithTextOffsetsInElement(2, 1, 4), // "ell"
               VKTHTMLRangeMake(VKTHTMLLocationMakeWithTextOffset(2, 3),
                                VKTHTMLLocationMakeWithTextOffset(3, 2)), // across two elements
               VKTHTMLRangeMakeWithTextOffsetsInElement(3, 3, 3), // empty, at the end
               VKTHTMLRangeMakeWithTextOffsetsInElement(9, 0, 2) }) // an element not there
            quotations.append({ document, quotationWith(layer, VKTTextLocator(range)) });
        quotations.append({ document, quotationWith(layer, VKTGeoLocator(1, 2, 0, 0, 0, 300, 0)) });
    }
    project()->processPendingChanges();

    const VKTWordFrequenciesTextSource source = VKTWordFrequenciesTextSource::documentContent();
    ASSERT_TRUE(source.quotationIndexesOfDocument);
    // Keeping one function per document puts all five quotations through the same one, so anything
    // it carried over from one quotation to the next would show as a difference.
    QHash<VKTDocument *, std::function<std::optional<Platform::IndexSet>(VKTQuotation *)>> indexes;
    qsizetype covering = 0;
    for (const auto &[document, quotation] : quotations) {
        if (!indexes.contains(document))
            indexes.insert(document, source.quotationIndexesOfDocument(document));
        const VKTLocatorPtr locator = quotation->locatorObject();
        const std::optional<Platform::IndexSet> expected
            = VKTDocumentView::textIndexesForLocator(document, locator.get());
        const std::optional<Platform::IndexSet> found = indexes.value(document)(quotation);
        // Having no value and having an empty set are different answers, so presence is compared
        // before the ranges.
        EXPECT_EQ(found.has_value(), expected.has_value()) << document->name().toStdString();
        if (found && expected) {
            EXPECT_EQ(found->ranges(), expected->ranges());
            covering += found->isEmpty() ? 0 : 1;
        }
    }
    // Equality alone would also hold if both sides found nothing everywhere; this demands real
    // positions.
    EXPECT_GE(covering, 2); // the first two of the text document
}

} // namespace
