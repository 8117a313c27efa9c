// The developer's test-quotation actions in an action context over real stores: random ranges
// always inside the text (short and empty texts too), 100 rectangles per page inside the page,
// PDFs without pages, missing documents and lookup tables, moving rectangle quotations to the
// first page and leaving the others.

#include "EditingActions/VKTCreateTestQuotationsAction.h"
#include "EditingActions/VKTModifyTestQuotationsAction.h"

#include "../Library/ContentActionFixture.h"
#include "PdfFixture.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFRectLocator.h"

using namespace Qt::StringLiterals;

namespace {

// Tests build their documents straight in the project context of the stores, hand a layer to an
// action and call run, then read the outcome from the result, the action's quotations and the
// locators of the quotations.
class TestQuotations : public LibraryTest::ContentActionFixture
{
protected:
    // A PDF document of \a pages pages with one layer; its "PDFLookupTable" holds \a table
    // (the table of the file when none is given; no metadatum with \a withTable false).
    VKTDocument *pdfDocument(int pages, bool withTable = true,
                             std::optional<QByteArray> table = std::nullopt)
    {
        // The same bytes become the medium's content and the source of the default table, so the
        // two describe the same pages.
        const QByteArray bytes = EditingActionsTest::pdfBytes(pages);
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        document->setNumberValue(9);
        // The expected error descriptions quote this name, so changing it breaks the failure
        // tests.
        document->setName(u"Paper"_s);
        document->setRendererType(VKTRendererTypePDF);
        document->setProject(project);
        auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
        medium->setName(document->name());
        medium->setContentHandle(handleFor(bytes, u"com.adobe.pdf"_s));
        document->setMedium(medium);
        if (withTable) {
            if (!table) {
                const auto pdf = Platform::PDFDocument::documentWithData(bytes);
                const auto built
                    = pdf ? VKTPDFLookupTable::lookupTableWithPDFDocument(*pdf) : nullptr;
                // If the PDF cannot be opened or no table is built, an empty array is stored. The
                // metadatum then still exists, and the problem only shows once an action reads it.
                table = built ? built->serialRepresentation() : QByteArray();
            }
            auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
            metadatum->setName(VKTMediumMetadatumNamePDFLookupTable);
            metadatum->setMedium(medium);
            metadatum->setContentHandle(handleFor(*table, u"public.data"_s));
        }
        auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
        layer->setDocument(document);
        // The layer is linked only from its own side, by setDocument. Pending changes are
        // processed before returning because callers go on to reach it through document->layers().
        stores.project()->processPendingChanges();
        return document;
    }
    // Takes the first layer unchecked, so the document must have at least one.
    static VKTLayer *layerOf(VKTDocument *document) { return document->layers().first(); }
    // Performs and finishes \a action as a run does.
    VKTActionResultPtr run(const std::shared_ptr<VKTTestQuotationsAction> &action)
    {
        // The context lives only for this call. Callers therefore read the action's quotations
        // after the context has been finished, with a failed action reported to it as
        // unsuccessful.
        VKTActionContext context;
        const VKTActionResultPtr result = perform(action, context);
        context.finishSuccessfully(result->hasCompleted());
        return result;
    }
    // The containment checks of created and moved rectangles use this box, so it has to agree with
    // the pages that pdfBytes makes.
    static Platform::Rect pageBox() { return Platform::Rect(0, 0, 612, 792); }
};

struct TextCase
{
    // Becomes part of the generated test name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char *name;
    QString text;
    qsizetype quotations;
};

class TestTextQuotations : public TestQuotations, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(TestTextQuotations, EveryRangeLiesInsideTheText)
{
    const TextCase &row = GetParam();
    // The text is inserted without escaping, so a row containing < or & would change the markup
    // instead of the text.
    const QString html
        = u"<html><body><p id=\"1\"><span id=\"2\">%1</span></p></body></html>"_s.arg(row.text);
    VKTDocument *document = textDocument(html);
    const auto table = tableFor(html);
    // The limit is the table's natural length, not row.text.size(), because the locators count in
    // natural positions.
    const quint64 length = table->naturalLength();

    const auto action = std::make_shared<VKTCreateTestQuotationsAction>(layerOf(document));
    const VKTActionResultPtr result = run(action);
    // Only completion is required, since the Empty row creates no quotations; for that row the
    // count below is the real check, as the loop has nothing to visit.
    ASSERT_TRUE(result->hasCompleted()) << result->description().toStdString();
    EXPECT_EQ(action->quotations().size(), row.quotations);
    for (VKTQuotation *quotation : action->quotations()) {
        EXPECT_EQ(quotation->managedObjectContext(), stores.project());
        const auto locator
            = std::dynamic_pointer_cast<const VKTTextLocator>(quotation->locatorObject());
        ASSERT_TRUE(locator);
        const VKTNaturalRange range = locator->naturalRange();
        // The lower bound shrinks with the text: a natural length of 2000 demands at least 3, a
        // length of 2 only 2.
        EXPECT_GE(range.length, std::min<quint64>(3, length));
        EXPECT_LE(range.length, 500u);
        EXPECT_LE(range.location + range.length, length);
    }
}

// The short row still expects 100 quotations, so repeated ranges must be allowed: a natural length
// of 5 has just 3 + 2 + 1 = 6 ranges of three or more positions.
INSTANTIATE_TEST_SUITE_P(Texts, TestTextQuotations,
                         ::testing::Values(TextCase { "Long", QString(2000, u'a'), 100 },
                                           TextCase { "ShorterThanARange", u"Hello"_s, 100 },
                                           TextCase { "Empty", QString(), 0 }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TestQuotations, EveryPageGetsAHundredRectanglesInsideIt)
{
    VKTDocument *document = pdfDocument(2);
    const auto action = std::make_shared<VKTCreateTestQuotationsAction>(layerOf(document));

    const VKTActionResultPtr result = run(action);
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    ASSERT_EQ(action->quotations().size(), 200);
    // Parentheses matter here: they give two counters at zero, whereas braces would give the
    // values 2 and 0.
    QList<int> perPage(2, 0);
    for (VKTQuotation *quotation : action->quotations()) {
        const auto locator
            = std::dynamic_pointer_cast<const VKTPDFRectLocator>(quotation->locatorObject());
        ASSERT_TRUE(locator);
        // Must be fatal, as an index of 2 or more would reach outside perPage in the next line.
        ASSERT_LT(locator->pageIndex(), 2u);
        ++perPage[int(locator->pageIndex())];
        // QRectF::contains accepts a rectangle that touches the edge but rejects one without width
        // or height, so empty rectangles fail too.
        EXPECT_TRUE(pageBox().toQRectF().contains(locator->rect().toQRectF()));
    }
    // The total of 200 would also fit a split of 150 and 50; only the counts per page rule that
    // out.
    EXPECT_EQ(perPage, QList<int>({ 100, 100 }));
}

TEST_F(TestQuotations, LoadingFailuresGiveTheirCodes)
{
    VKTDocument *withoutTable = pdfDocument(1, false);
    VKTDocument *text = textDocument(u"<html><body><p id=\"1\">x</p></body></html>"_s);
    // Every metadatum is removed, whatever its name, which leaves the text document with its
    // content but no lookup table.
    for (VKTMediumMetadatum *metadatum : text->medium()->metadata())
        stores.project()->deleteObject(metadatum);
    // No document is set on this layer, which is what leads to code 138 below.
    auto *orphanLayer = VKTLayer::insertInManagedObjectContext(stores.project());
    stores.project()->processPendingChanges();

    struct Case
    {
        const char *name;
        VKTLayer *layer;
        qint64 code;
        QString description;
    };
    const Case cases[] = {
        { "PDF without lookup table", layerOf(withoutTable), 136,
          u"Could not find lookup table data for document \"Paper\""_s },
        { "text without lookup table", layerOf(text), 136,
          u"Could not find lookup table data for document \"Interview 1\""_s },
        { "layer without document", orphanLayer, 138, u"Missing document. (Error code: 138)"_s },
    };
    // A failed ASSERT leaves the whole test, so later rows are not run; the trace names the row
    // concerned.
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const auto action = std::make_shared<VKTCreateTestQuotationsAction>(row.layer);
        const VKTActionResultPtr result = run(action);
        ASSERT_TRUE(result->isFailure());
        EXPECT_EQ(result->error().domain(), VKTErrorDomain);
        EXPECT_EQ(result->error().code(), row.code);
        EXPECT_EQ(result->error().localizedDescription(), row.description);
        EXPECT_TRUE(action->quotations().isEmpty());
    }
}

TEST_F(TestQuotations, APDFWithoutPagesDrawsNothing)
{
    struct NoPages : Platform::PDFDocument
    {
        qint64 pageCount() const override { return 0; }
        std::shared_ptr<const Platform::PDFPage> pageAtIndex(qint64) const override
        {
            return nullptr;
        }
    };
    // Called on the class itself, without a layer or context, so the page count of zero alone
    // decides the result.
    EXPECT_TRUE(VKTTestQuotationsAction::randomRectLocatorsForPDFDocument(NoPages()).isEmpty());
}

TEST_F(TestQuotations, ModifyingMovesRectanglesToTheFirstPageOnly)
{
    VKTDocument *document = pdfDocument(3);
    // Page indexes start at zero, so 2 is the last of the three pages and the move to index 0 is
    // visible.
    const VKTPDFRectLocator later(2, Platform::Rect(10, 10, 50, 50));
    VKTQuotation *moved = quotation(document, later);
    const auto textLocator = VKTTextLocator::locatorWithNaturalRange(VKTNaturalRangeMake(0, 3));
    // A text locator on a PDF document shows that the kind of locator, not of document, decides
    // what is moved.
    VKTQuotation *kept = quotation(document, *textLocator);
    Platform::Error error;
    // Saving first means the action modifies stored quotations rather than fresh insertions.
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();

    const auto action = std::make_shared<VKTModifyTestQuotationsAction>(layerOf(document));
    const VKTActionResultPtr result = run(action);
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    // The action lists only the quotations it changed, so the kept one must be absent.
    ASSERT_EQ(action->quotations(), QList<VKTQuotation *> { moved });
    const auto now = std::dynamic_pointer_cast<const VKTPDFRectLocator>(moved->locatorObject());
    ASSERT_TRUE(now);
    EXPECT_EQ(now->pageIndex(), 0u);
    EXPECT_TRUE(pageBox().toQRectF().contains(now->rect().toQRectF()));
    EXPECT_EQ(moved->modifyingUser(), user);
    EXPECT_TRUE(std::dynamic_pointer_cast<const VKTTextLocator>(kept->locatorObject()));
}

TEST_F(TestQuotations, ModifyingChecksOnlyAStoredLookupTable)
{
    // Without a table the modifying action ends unchanged, where the creating action fails with
    // code 136. This document has no quotations either.
    VKTDocument *plain = pdfDocument(1, false);
    const auto nothing = std::make_shared<VKTModifyTestQuotationsAction>(layerOf(plain));
    EXPECT_TRUE(run(nothing)->isUnchanged());
    EXPECT_TRUE(nothing->quotations().isEmpty());

    // The given bytes are stored as they are, so a table is found but cannot be initialized.
    VKTDocument *damaged = pdfDocument(1, true, QByteArray("PLUT broken"));
    const VKTPDFRectLocator somewhere(0, Platform::Rect(10, 10, 50, 50));
    VKTQuotation *untouched = quotation(damaged, somewhere);
    const VKTActionResultPtr result
        = run(std::make_shared<VKTModifyTestQuotationsAction>(layerOf(damaged)));
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 128);
    EXPECT_EQ(result->error().localizedDescription(),
              u"Could not initialize lookup table for document \"Paper\"."_s);
    const auto locator
        = std::dynamic_pointer_cast<const VKTPDFRectLocator>(untouched->locatorObject());
    ASSERT_TRUE(locator);
    // The quotation already sits on page 0, so a changed rectangle is the only sign that a failed
    // run had moved it.
    EXPECT_EQ(locator->rect(), somewhere.rect());
}

} // namespace
