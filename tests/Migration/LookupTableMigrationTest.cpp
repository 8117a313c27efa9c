// The lookup-table migrations over fixture projects: text and PDF tables made where missing, the
// search tables in composed and decomposed form, and the removal of page-sized character boxes
// from stored PDF tables with the quotations moved to keep their text.

#include "Migration/VKTLookupTableMigrationActions.h"

#include "TextMigrationFixture.h"

#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"
#include "Positions/VKTTextLookupTable.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Shell/VKTConstants.h"
#include "TestSupport/PDFFixtures.h"
#include "TestSupport/SyncFaults.h"

#include <QFile>
#include <QSet>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace MigrationTest;

namespace {

// A page of \a characters, each with its box.
VKTPDFLookupTable::Page pdfPage(double width, double height,
                                const QList<std::pair<QChar, Platform::Rect>> &characters)
{
    VKTPDFLookupTable::Page page;
    page.rect = Platform::Rect(0, 0, width, height);
    for (const auto &[character, rect] : characters) {
        page.characters.append(character);
        VKTPDFLookupTableAppendRect(page.characterRects, rect);
    }
    return page;
}

// \a count ordinary characters "a" on a page of 612 by 792 points, with page-sized boxes at
// \a irregular.
VKTPDFLookupTable::Page letterPage(int count, const QList<int> &irregular = {})
{
    QList<std::pair<QChar, Platform::Rect>> characters;
    for (int i = 0; i < count; ++i) {
        characters.append({ irregular.contains(i) ? u'X' : u'a',
                            irregular.contains(i) ? Platform::Rect(6, 6, 600, 780)
                                                  : Platform::Rect(10.0 * i, 10, 8, 10) });
    }
    return pdfPage(612, 792, characters);
}

class LookupTableMigrationTest : public TextMigrationFixture
{
protected:
    VKTDocument *pdfDocument(const std::vector<VKTPDFLookupTable::Page> &pages)
    {
        VKTDocument *pdf = document("%PDF-1.4"_ba, u"com.adobe.pdf"_s, VKTRendererTypePDF);
        addMetadatum(pdf, VKTMediumMetadatumNamePDFLookupTable,
                     VKTPDFLookupTable::lookupTableWithPages(pages)->serialRepresentation());
        return pdf;
    }
    QByteArray stored(VKTDocument *document, const QString &name)
    {
        return document->medium()->dataOfMetadatumWithName(name).value_or(QByteArray());
    }
};

TEST_F(LookupTableMigrationTest, AProjectWithoutDocumentsIsUnchanged)
{
    const QList<std::pair<const char *, VKTActionPtr>> actions {
        { "text", std::make_shared<VKTCreateTextLUTMigrationAction>() },
        { "PDF", std::make_shared<VKTCreatePDFLUTMigrationAction>() },
        { "NFC search", std::make_shared<VKTCreateNFCSearchLUTMigrationAction>() },
        { "NFD search", std::make_shared<VKTCreateNFDSearchLUTMigrationAction>() },
        { "irregular characters",
          std::make_shared<VKTFixIrregularPDFCharacterRectsMigrationAction>() },
    };
    for (const auto &[name, action] : actions) {
        SCOPED_TRACE(name);
        VKTActionContext context;
        EXPECT_TRUE(perform(action, context)->isUnchanged());
        EXPECT_TRUE(context.undoActionName().isEmpty());
    }
}

TEST_F(LookupTableMigrationTest, TextDocumentsWithoutATableGetOne)
{
    const QByteArray qhtml2 = "<!DOCTYPE html>\n<html><head></head><body id=\"0\" "
                              "style=\"white-space: pre-wrap;\"><p id=\"1\"><span "
                              "id=\"2\">modern</span></p></body></html>";
    VKTDocument *current = document(qhtml2, UTTypeQHTML2);
    VKTDocument *legacy = QHTML1Document(u"<html><body><p>old <b>text</b></p></body></html>"_s);
    VKTDocument *kept = document(qhtml2, UTTypeQHTML2);
    addMetadatum(kept, VKTMediumMetadatumNameTextLookupTable, "kept"_ba);
    VKTDocument *plain = document("plain"_ba, u"public.plain-text"_s);

    VKTActionContext context;
    const VKTActionResultPtr result
        = perform(std::make_shared<VKTCreateTextLUTMigrationAction>(), context);

    ASSERT_TRUE(result->isSuccess()) << qPrintable(result->description());
    EXPECT_EQ(context.undoActionName(), u"Migrate Project"_s);
    const auto table = VKTDocumentView::textLookupTable(current);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->string(), u"modern"_s);
    EXPECT_EQ(VKTTextLookupTable::stringFromLookupTableKeyedArchiveData(
                  stored(legacy, VKTMediumMetadatumNameTextLookupTable)),
              u"old text"_s);
    EXPECT_EQ(stored(kept, VKTMediumMetadatumNameTextLookupTable), "kept");
    EXPECT_FALSE(plain->medium()->metadatumWithName(VKTMediumMetadatumNameTextLookupTable));
}

// The texts are read and loaded ahead of the tables being stored: what the run logs and stores
// still comes document by document, in their order, documents passed over included.
TEST_F(LookupTableMigrationTest, TheTextRunLogsAndStoresInDocumentOrder)
{
    const Platform::CapturingDiagnosticsSink sink;
    VKTDocument *first = QHTML1Document(u"<html><body><p>first</p></body></html>"_s);
    document("plain"_ba, u"public.plain-text"_s);
    VKTDocument *gone = QHTML1Document(u"<html><body><p>gone</p></body></html>"_s);
    QFile::remove(gone->medium()->contentHandle()->mainContent()->currentURL().toLocalFile());
    VKTDocument *kept = QHTML1Document(u"<html><body><p>kept</p></body></html>"_s);
    addMetadatum(kept, VKTMediumMetadatumNameTextLookupTable, "kept"_ba);
    VKTDocument *last = QHTML1Document(u"<html><body><p>last</p></body></html>"_s);

    const VKTActionResultPtr result = perform(std::make_shared<VKTCreateTextLUTMigrationAction>());

    ASSERT_TRUE(result->isSuccess()) << qPrintable(result->description());
    QStringList logged;
    for (const auto &line : sink.lines()) {
        if (line.message.contains(u"lookup table"_s))
            logged.append(line.message);
    }
    EXPECT_EQ(logged,
              (QStringList { u"No lookup table found for document Interview 1"_s,
                             u"Update text lookup table of document Interview 1"_s,
                             u"No lookup table found for document Interview 2"_s,
                             u"No lookup table found for document Interview 3"_s,
                             u"No lookup table found for document Interview 5"_s,
                             u"Update text lookup table of document Interview 5"_s }));
    for (const auto &[document, text] :
         { std::pair { first, u"first"_s }, std::pair { last, u"last"_s } })
        EXPECT_EQ(VKTTextLookupTable::stringFromLookupTableKeyedArchiveData(
                      stored(document, VKTMediumMetadatumNameTextLookupTable)),
                  text);
    EXPECT_FALSE(gone->medium()->metadatumWithName(VKTMediumMetadatumNameTextLookupTable));
    EXPECT_EQ(stored(kept, VKTMediumMetadatumNameTextLookupTable), "kept");
}

// A table that cannot be stored ends the run while the next text is being loaded: the run
// waits for that load, and the documents after the failed one keep having no table.
TEST_F(LookupTableMigrationTest, ATextRunEndsAtTheFirstTableThatCannotBeStored)
{
    QList<VKTDocument *> documents;
    for (int d = 0; d < 4; ++d)
        documents.append(QHTML1Document(u"<html><body><p>text %1</p></body></html>"_s.arg(d)));
    std::atomic<int> created { 0 };
    const Platform::FileSystem::ScopedFaultHook hook(
        [&](Platform::FileSystem::FaultStep step, const QString &) {
            return step == Platform::FileSystem::FaultStep::CreateTemporaryFile && ++created == 2
                ? ENOSPC
                : 0;
        });

    const VKTActionResultPtr result = perform(std::make_shared<VKTCreateTextLUTMigrationAction>());

    ASSERT_TRUE(result->isFailure()) << qPrintable(result->description());
    EXPECT_TRUE(documents[0]->medium()->metadatumWithName(VKTMediumMetadatumNameTextLookupTable));
    for (int d = 1; d < 4; ++d)
        EXPECT_FALSE(
            documents[d]->medium()->metadatumWithName(VKTMediumMetadatumNameTextLookupTable))
            << d;
}

// The tables' files are stored as one batch, their syncs deferred to the store's next save or
// the run's end: a run whose files cannot be made durable fails with that error, rather than
// reporting tables that the next crash could lose. The first file synced comes through; the
// next one's sync fails once and a later one would succeed, as after a failed write-back whose
// pages the system has since marked clean: the error is the run's, not left to a later sync.
TEST_F(LookupTableMigrationTest, ATextTableRunWhoseFilesCannotBeSyncedFails)
{
    QHTML1Document(u"<html><body><p>first</p></body></html>"_s);
    QHTML1Document(u"<html><body><p>second</p></body></html>"_s);
    const TavrelTest::FailingEachSyncOnce faults;

    const VKTActionResultPtr result = perform(std::make_shared<VKTCreateTextLUTMigrationAction>());

    ASSERT_TRUE(result->isFailure()) << qPrintable(result->description());
    EXPECT_EQ(result->error().underlyingError().code(), EIO)
        << qPrintable(result->error().debugDescription());
    EXPECT_EQ(faults.failed().size(), 1);
}

TEST_F(LookupTableMigrationTest, PDFDocumentsWithoutATableGetOneAndAnUnreadableFileStopsTheRun)
{
    TavrelTest::PDFFixturePage page;
    page.texts = { { 72, 700, "Hello" } };
    VKTDocument *readable
        = document(TavrelTest::pdfFixture({ page }), u"com.adobe.pdf"_s, VKTRendererTypePDF);
    const VKTActionResultPtr result = perform(std::make_shared<VKTCreatePDFLUTMigrationAction>());
    ASSERT_TRUE(result->isSuccess()) << qPrintable(result->description());
    const auto table = VKTDocumentView::pdfLookupTable(readable);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->charactersForPage(0), u"Hello"_s);

    // A broken file fails the run; the document after it is not treated.
    VKTDocument *broken = document("not a PDF"_ba, u"com.adobe.pdf"_s, VKTRendererTypePDF);
    VKTDocument *after
        = document(TavrelTest::pdfFixture({ page }), u"com.adobe.pdf"_s, VKTRendererTypePDF);
    EXPECT_TRUE(perform(std::make_shared<VKTCreatePDFLUTMigrationAction>())->isFailure());
    EXPECT_FALSE(broken->medium()->metadatumWithName(VKTMediumMetadatumNamePDFLookupTable));
    EXPECT_FALSE(after->medium()->metadatumWithName(VKTMediumMetadatumNamePDFLookupTable));

    // Cancelled: the run ends after the document in hand.
    EXPECT_TRUE(perform(std::make_shared<VKTCreatePDFLUTMigrationAction>(), true)->isCancelled());
}

TEST_F(LookupTableMigrationTest, SearchTablesInComposedAndDecomposedForm)
{
    const QByteArray qhtml2 = "<!DOCTYPE html>\n<html><head></head><body id=\"0\" "
                              "style=\"white-space: pre-wrap;\"><p id=\"1\"><span "
                              "id=\"2\">Caf\xC3\xA9</span></p></body></html>";
    VKTDocument *text = document(qhtml2, UTTypeQHTML2);
    ASSERT_TRUE(perform(std::make_shared<VKTCreateTextLUTMigrationAction>())->isSuccess());
    addMetadatum(text, VKTMediumMetadatumNameSearchLookupTable, "old"_ba);
    VKTDocument *pdf = pdfDocument({ pdfPage(612, 792, { { u'a', Platform::Rect(1, 1, 5, 5) } }),
                                     pdfPage(612, 792, { { u'b', Platform::Rect(1, 1, 5, 5) } }) });

    ASSERT_TRUE(perform(std::make_shared<VKTCreateNFCSearchLUTMigrationAction>())->isSuccess());
    EXPECT_FALSE(text->medium()->metadatumWithName(VKTMediumMetadatumNameSearchLookupTable));
    EXPECT_TRUE(std::dynamic_pointer_cast<VKTPagedTextNFCLookupTable>(
        VKTDocumentView::searchLookupTable(pdf)));

    // (The views' cache keeps the tables it read: the archives are looked at instead.)
    ASSERT_TRUE(perform(std::make_shared<VKTCreateNFDSearchLUTMigrationAction>())->isSuccess());
    EXPECT_TRUE(stored(text, VKTMediumMetadatumNameSearchLookupTable)
                    .contains("VKTNFDStringToArbitraryStringNaturalMapping"));
    EXPECT_TRUE(stored(pdf, VKTMediumMetadatumNameSearchLookupTable)
                    .contains("VKTPagedTextNFDLookupTable"));

    // A text document without its text table names itself in the failure.
    document(qhtml2, UTTypeQHTML2);
    const VKTActionResultPtr missing
        = perform(std::make_shared<VKTCreateNFDSearchLUTMigrationAction>());
    ASSERT_TRUE(missing->isFailure());
    EXPECT_EQ(missing->error().code(), 136);
    EXPECT_EQ(missing->error().localizedDescription(),
              u"Could not initialize lookup table for document \"Interview 3\"."_s);
}

TEST_F(LookupTableMigrationTest, IrregularCharacterBoxesGoOnlyWhenNearlyPageSized)
{
    struct Case
    {
        const char *name;
        double pageWidth, pageHeight;
        Platform::Rect box;
        bool dropped;
    };
    const Case cases[] = {
        { "600 x 780 on 612 x 792", 612, 792, Platform::Rect(6, 6, 600, 780), true },
        { "600 x 700 on 612 x 792 (less than 0.9 of the height)", 612, 792,
          Platform::Rect(6, 6, 600, 700), false },
        { "290 x 290 on 300 x 300 (neither side above 300)", 300, 300,
          Platform::Rect(5, 5, 290, 290), false },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        auto table = VKTPDFLookupTable::lookupTableWithPages(
            { pdfPage(row.pageWidth, row.pageHeight,
                      { { u'a', Platform::Rect(1, 1, 5, 5) }, { u'X', row.box } }) });
        EXPECT_EQ(table->fixIrregularCharacterRects().size(), row.dropped ? 1 : 0);
        EXPECT_EQ(table->charactersForPage(0), row.dropped ? u"a"_s : u"aX"_s);
    }
}

TEST_F(LookupTableMigrationTest, QuotationsMoveBackByTheDroppedCharactersBeforeTheirEdges)
{
    // Pages 0 to 4; page 3 holds page-sized boxes at 2 and 15.
    std::vector<VKTPDFLookupTable::Page> pages { letterPage(30), letterPage(30), letterPage(30),
                                                 letterPage(30, { 2, 15 }), letterPage(30) };
    VKTDocument *pdf = pdfDocument(pages);
    const auto range = [](quint64 page, quint64 start, quint64 end) {
        return VKTPagedRange { { page, start }, { page, end } };
    };
    VKTQuotation *across = quotation(pdf, VKTPDFTextLocator(range(3, 10, 20)));
    VKTQuotation *atDrop = quotation(pdf, VKTPDFTextLocator(range(3, 2, 5)));
    VKTQuotation *nextPage = quotation(pdf, VKTPDFTextLocator(range(4, 10, 20)));
    // A document whose stored table cannot be read is passed over, and the run goes on.
    VKTDocument *unreadable = document("%PDF-1.4"_ba, u"com.adobe.pdf"_s, VKTRendererTypePDF);
    addMetadatum(unreadable, VKTMediumMetadatumNamePDFLookupTable, "not a table"_ba);
    VKTDocument *regular = pdfDocument({ letterPage(5) });
    VKTContentHandle *regularTable = regular->medium()
                                         ->metadatumWithName(VKTMediumMetadatumNamePDFLookupTable)
                                         ->contentHandle();

    VKTActionContext context;
    const VKTActionResultPtr result
        = perform(std::make_shared<VKTFixIrregularPDFCharacterRectsMigrationAction>(), context);

    ASSERT_TRUE(result->isSuccess()) << qPrintable(result->description());
    EXPECT_EQ(context.undoActionName(), u"Migrate Project"_s);
    const auto locatorOf = [](VKTQuotation *quotation) {
        return std::dynamic_pointer_cast<const VKTPDFTextLocator>(quotation->locatorObject());
    };
    const VKTPagedRange moved = locatorOf(across)->pagedRange();
    EXPECT_EQ(moved.start.location, 9u);
    EXPECT_EQ(moved.end.location, 18u);
    // A drop at exactly the start does not move the start.
    EXPECT_EQ(locatorOf(atDrop)->pagedRange().start.location, 2u);
    EXPECT_EQ(locatorOf(atDrop)->pagedRange().end.location, 4u);
    EXPECT_EQ(locatorOf(nextPage)->pagedRange().start.location, 10u);
    EXPECT_EQ(locatorOf(nextPage)->pagedRange().end.location, 20u);
    const auto table = VKTDocumentView::pdfLookupTable(pdf);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfCharactersForPage(3), 28u);
    EXPECT_EQ(
        regular->medium()->metadatumWithName(VKTMediumMetadatumNamePDFLookupTable)->contentHandle(),
        regularTable);
    EXPECT_EQ(stored(unreadable, VKTMediumMetadatumNamePDFLookupTable), "not a table");
}

} // namespace
