// Document units: media times to milliseconds (the rounding table, the special times, values
// past 2^63), quotation ranges of every locator kind, and document lengths over real stores
// (text, PDF with the separator positions between pages, kinds without units, media files
// measured asynchronously, media without a file).

#include "AgreementFixture.h"

#include "Agreement/DocumentUnit/VKTDocumentUnit.h"

#include "../Library/ContentActionFixture.h"

#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/MediaTime.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Positions/VKTImageRectLocator.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPDFTextLocator.h"
#include "Positions/VKTTimeLocator.h"

#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using Platform::MediaTime;

// The conversion rounds to the nearest millisecond. 3/2000 s is 1.5 ms and gives 2; 5/2000 s is
// 2.5 ms and gives 3, where rounding half to even would give 2 both times. Times without a usable
// value and negative ones give 0, so the result cannot tell them from a real zero.
TEST(DocumentUnits, MediaTimesRoundHalfAwayFromZero)
{
    const struct
    {
        const char *name;
        MediaTime time;
        quint64 units;
    } cases[] = {
        { "1.5 ms", MediaTime::make(3, 2000), 2 },
        { "2.5 ms", MediaTime::make(5, 2000), 3 },
        { "a third", MediaTime::make(1, 3), 333 },
        { "two thirds", MediaTime::make(2, 3), 667 },
        { "zero", MediaTime::zero(), 0 },
        { "invalid", MediaTime::invalid(), 0 },
        { "positive infinity", MediaTime::positiveInfinity(), 0 },
        { "negative infinity", MediaTime::negativeInfinity(), 0 },
        { "indefinite", MediaTime::indefinite(), 0 },
        { "valid flag on a zero timescale", MediaTime(5, 0, MediaTime::Valid, 0), 0 },
        { "negative", MediaTime::make(-5, 1000), 0 },
        // 2^62 s: 4.6e21 ms, past every unsigned 64-bit value: the largest one, not a wrap.
        { "beyond 64 bits", MediaTime::make(qint64(1) << 62, 1), ~quint64(0) },
        // 10^16 s = 10^19 ms lies between 2^63 and 2^64.
        { "between 2^63 and 2^64", MediaTime::make(10000000000000000, 1), 10000000000000000000ull },
    };
    for (const auto &c : cases)
        EXPECT_EQ(VKTDocumentUnitsFromCMTime(c.time), c.units) << c.name;
    // The way back uses a timescale of 1000, one tick per unit, so these whole milliseconds
    // survive the round trip exactly.
    const MediaTime back = VKTCMTimeFromDocumentUnits(1500);
    EXPECT_EQ(back.value(), 1500);
    EXPECT_EQ(back.timescale(), 1000);
    EXPECT_EQ(VKTDocumentUnitsFromCMTime(back), 1500u);
}

TEST(DocumentUnits, RangesAndTheNoneRange)
{
    EXPECT_TRUE(VKTDocumentRangeEqualsNone(VKTDocumentRangeMakeNone()));
    // An empty range at 0 is still a position in a document and must not be taken for the missing
    // range, so a length of 0 is no substitute for this test.
    EXPECT_FALSE(VKTDocumentRangeEqualsNone(VKTDocumentRangeMake(0, 0)));
    EXPECT_EQ(VKTDocumentRangeMakeNone().location, 0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ(VKTIntersectionDocumentRange({ 0, 10 }, { 10, 5 }).length, 0u);
    EXPECT_EQ(VKTIntersectionDocumentRange({ 0, 10 }, { 5, 10 }), (VKTDocumentRange { 5, 5 }));
    EXPECT_EQ(VKTMaxDocumentRange({ 3, 4 }), 7u);
    EXPECT_EQ(VKTDocumentRangeFromRange(VKTRangeFromDocumentRange({ 3, 4 })),
              (VKTDocumentRange { 3, 4 }));
    EXPECT_EQ(VKTStringFromDocumentRange({ 3, 4 }), u"{3, 4}"_s);
}

namespace {

// Pages of 10, 0 and 5 characters.
std::shared_ptr<VKTPDFLookupTable> pagesOf(const QList<int> &counts)
{
    std::vector<VKTPDFLookupTable::Page> pages;
    for (const int count : counts) {
        VKTPDFLookupTable::Page page;
        page.rect = Platform::Rect(0, 0, 612, 792);
        page.characters = QString(count, u'a');
        page.characterRects = QByteArray(32 * count, '\0');
        pages.push_back(page);
    }
    return VKTPDFLookupTable::lookupTableWithPages(std::move(pages));
}

} // namespace

TEST(DocumentUnits, PDFLengthCountsThePositionsBetweenPages)
{
    const auto table = pagesOf({ 10, 0, 5 });
    // Global locations count one position between pages: a quotation on the last page ends at
    // 17, so the length must reach 17 too.
    EXPECT_EQ(VKTDocumentUnit::lengthOfPDFLookupTable(*table), 17u);
    // Pages start at 0, 11 and 12: 10 characters and a separator position, then no characters and
    // a separator position. From page 1, offset 0 to page 2, offset 3 is 11 to 12 + 3 = 15, so the
    // length 4 is one separator position and three characters.
    const VKTPDFTextLocator fromSecondPage(1, 0, 2, 3);
    EXPECT_EQ(VKTDocumentUnit::rangeInDocumentUnitsForLocator(&fromSecondPage, table.get()),
              (VKTDocumentRange { 11, 4 }));
    const VKTPDFTextLocator lastPage(2, 0, 2, 5);
    EXPECT_EQ(VKTDocumentUnit::rangeInDocumentUnitsForLocator(&lastPage, table.get()),
              (VKTDocumentRange { 12, 5 }));
    EXPECT_TRUE(VKTDocumentRangeEqualsNone(
        VKTDocumentUnit::rangeInDocumentUnitsForLocator(&lastPage, nullptr)));
    // Separator positions lie between pages, one fewer than there are pages: a single page has
    // none, and a table without pages must give 0 and not wrap below it.
    EXPECT_EQ(VKTDocumentUnit::lengthOfPDFLookupTable(*pagesOf({})), 0u);
    EXPECT_EQ(VKTDocumentUnit::lengthOfPDFLookupTable(*pagesOf({ 7 })), 7u);
}

TEST(DocumentUnits, TimeLocatorsRoundStartAndDurationApart)
{
    const VKTTimeLocator third(
        Platform::MediaTimeRange(MediaTime::make(1, 3), MediaTime::make(1, 3)));
    // Start and duration are rounded separately: 333.3 gives 333 both times. Rounding the end,
    // 666.7, to 667 and subtracting would give a length of 334.
    EXPECT_EQ(VKTDocumentUnit::rangeInDocumentUnitsForLocator(&third, nullptr),
              (VKTDocumentRange { 333, 333 }));
    // An image rectangle has no extent in units, and a null locator is accepted; both end in the
    // none range rather than an empty range at 0.
    const VKTImageRectLocator rect(0, Platform::Rect(0, 0, 10, 10));
    EXPECT_TRUE(VKTDocumentRangeEqualsNone(
        VKTDocumentUnit::rangeInDocumentUnitsForLocator(&rect, nullptr)));
    EXPECT_TRUE(VKTDocumentRangeEqualsNone(
        VKTDocumentUnit::rangeInDocumentUnitsForLocator(nullptr, nullptr)));
}

namespace {

class DocumentLengths : public LibraryTest::ContentActionFixture
{
protected:
    // Builds a document in the project store, with a medium only if content is given. The check is
    // isNull(), so an empty but non-null array still makes a medium; the default argument is null
    // and gives a document without a file. The type identifier is used only together with content.
    VKTDocument *documentOf(const QString &type, const QByteArray &content = QByteArray(),
                            const QString &uti = QString())
    {
        auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
        document->setNumberValue(++m_documents);
        document->setName(u"Document %1"_s.arg(m_documents));
        document->setRendererType(type);
        document->setProject(project);
        if (!content.isNull()) {
            auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
            medium->setContentHandle(handleFor(content, uti));
            document->setMedium(medium);
        }
        auto *layer = VKTLayer::insertInManagedObjectContext(stores.project());
        layer->setDocument(document);
        stores.project()->processPendingChanges();
        return document;
    }
    // The content is just a PDF header without pages; the page texts live in the lookup table,
    // stored in serialized form as a metadatum of the medium. The length of such a document can
    // therefore come only from that table.
    VKTDocument *pdfDocument(const VKTPDFLookupTable &table)
    {
        VKTDocument *document = documentOf(VKTRendererTypePDF, "%PDF-1.4"_ba, u"com.adobe.pdf"_s);
        auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(stores.project());
        metadatum->setName(VKTMediumMetadatumNamePDFLookupTable);
        metadatum->setMedium(document->medium());
        metadatum->setContentHandle(handleFor(table.serialRepresentation(), u"public.data"_s));
        stores.project()->processPendingChanges();
        return document;
    }
    // The length and whether it arrived before lengthInUnitsWithCompletion() returned.
    struct Delivery
    {
        int calls = 0;
        // Starts at a value no test expects, so a callback that did not run cannot pass for a
        // delivered 0.
        quint64 length = 99;
        bool synchronous = false;
        bool returned = false;
    };
    // Starts the measurement and returns its record at once. The callback shares ownership of the
    // record because it may run after this function has returned. While the call is still going
    // on, returned is false, so a callback that runs inside it marks itself as synchronous; a
    // later one finds returned set.
    std::shared_ptr<Delivery> measure(VKTDocument *document)
    {
        auto delivery = std::make_shared<Delivery>();
        VKTDocumentUnit::lengthInUnitsWithCompletion(document, [delivery](quint64 length) {
            ++delivery->calls;
            delivery->length = length;
            delivery->synchronous = !delivery->returned;
        });
        delivery->returned = true;
        return delivery;
    }
};

} // namespace

TEST_F(DocumentLengths, SynchronousKindsDeliverBeforeReturning)
{
    VKTDocument *text = textDocument(u"<html><body><p id=\"1\">Hello world</p></body></html>"_s);
    VKTDocument *pdf = pdfDocument(*pagesOf({ 10, 0, 5 }));
    VKTDocument *pdfWithoutTable
        = documentOf(VKTRendererTypePDF, "%PDF-1.4"_ba, u"com.adobe.pdf"_s);
    VKTDocument *textWithoutTable = documentOf(VKTRendererTypeText);
    VKTDocument *image = documentOf(VKTRendererTypeImage);
    VKTDocument *audioWithoutFile = documentOf(VKTRendererTypeAudio);
    const struct
    {
        const char *name;
        VKTDocument *document;
        quint64 length;
    } cases[] = {
        { "text", text, 11 },
        { "PDF", pdf, 17 },
        { "PDF without table", pdfWithoutTable, 0 },
        { "text without table", textWithoutTable, 0 },
        { "image", image, 0 },
        { "audio without file", audioWithoutFile, 0 },
    };
    for (const auto &c : cases) {
        // A wrong length is planted first, so the check of the cache proves that it was
        // overwritten, also by 0 for documents without units.
        c.document->setCachedLengthInUnits(1234);
        const auto delivery = measure(c.document);
        EXPECT_EQ(delivery->calls, 1) << c.name;
        EXPECT_TRUE(delivery->synchronous) << c.name;
        EXPECT_EQ(delivery->length, c.length) << c.name;
        EXPECT_EQ(c.document->cachedLengthInUnits(), c.length) << c.name;
    }
}

TEST_F(DocumentLengths, MediaFilesAreMeasuredLaterOnTheMainThread)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"tone.wav"_s);
    TavrelTest::AudioTrackSpec tone;
    tone.sampleRate = 8000;
    tone.seconds = 1.5;
    ASSERT_EQ(TavrelTest::writeMediaFile(path, {}, { tone }), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    VKTDocument *audio
        = documentOf(VKTRendererTypeAudio, file.readAll(), u"com.microsoft.waveform-audio"_s);
    // 512 equal bytes are no video, so no duration can be read. The failure must still reach the
    // callback, as length 0, and replace the cached 77.
    VKTDocument *broken
        = documentOf(VKTRendererTypeVideo, QByteArray(512, 'x'), u"public.mpeg-4"_s);
    broken->setCachedLengthInUnits(77);

    const auto measured = measure(audio);
    const auto failed = measure(broken);
    // No result may arrive inside the call: delivery waits for the event loop, which this test
    // runs only in processEventsUntil() below.
    EXPECT_EQ(measured->calls, 0);
    EXPECT_EQ(failed->calls, 0);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&]() {
        return measured->calls == 1 && failed->calls == 1;
    })) << measured->calls
        << " " << failed->calls;
    EXPECT_FALSE(measured->synchronous);
    EXPECT_EQ(measured->length, 1500u);
    EXPECT_EQ(audio->cachedLengthInUnits(), 1500u);
    EXPECT_EQ(failed->length, 0u);
    EXPECT_EQ(broken->cachedLengthInUnits(), 0u);
}

TEST_F(DocumentLengths, QuotationsOfUnsuitableLocatorsHaveNoRange)
{
    VKTDocument *text = textDocument(u"<html><body><p id=\"1\">Hello world</p></body></html>"_s);
    const auto table = tableFor(u"<html><body><p id=\"1\">Hello world</p></body></html>"_s);
    VKTQuotation *word = quotation(text, *textLocator(*table, 6, 5));
    EXPECT_EQ(VKTDocumentUnit::locatorRangeInDocumentUnits(word), (VKTDocumentRange { 6, 5 }));
    VKTQuotation *rect = quotation(text, VKTImageRectLocator(0, Platform::Rect(0, 0, 5, 5)));
    EXPECT_TRUE(VKTDocumentRangeEqualsNone(VKTDocumentUnit::locatorRangeInDocumentUnits(rect)));
    VKTDocument *pdf = pdfDocument(*pagesOf({ 10, 0, 5 }));
    // Only the quotation is passed on, so the page table has to be found through its document.
    // Page 2 starts at 10 + 1 + 0 + 1 = 12.
    VKTQuotation *page = quotation(pdf, VKTPDFTextLocator(2, 0, 2, 5));
    EXPECT_EQ(VKTDocumentUnit::locatorRangeInDocumentUnits(page), (VKTDocumentRange { 12, 5 }));
}

TEST_F(DocumentLengths, CodingsAreGatheredPerCoderAndDomain)
{
    const QString html = u"<html><body><p id=\"1\">Hello world and more</p></body></html>"_s;
    VKTDocument *text = textDocument(html);
    const auto table = tableFor(html);
    auto *other = VKTUser::insertInManagedObjectContext(stores.project());
    other->setName(u"Other"_s);
    auto *a = VKTTag::insertInManagedObjectContext(stores.project());
    a->setName(u"A"_s);
    auto *outside = VKTTag::insertInManagedObjectContext(stores.project());
    outside->setName(u"Outside"_s);
    const auto code = [&](VKTTag *tag, VKTQuotation *target, VKTUser *creator) {
        auto *link = VKTTagQuotationLink::insertInManagedObjectContext(stores.project());
        link->setSource(tag);
        link->setTarget(target);
        link->setCreatingUser(creator);
        return link;
    };
    VKTQuotation *hello = quotation(text, *textLocator(*table, 0, 5));
    VKTQuotation *world = quotation(text, *textLocator(*table, 6, 5));
    VKTQuotation *rect = quotation(text, VKTImageRectLocator(0, Platform::Rect(0, 0, 5, 5)));
    // One of the five links fits the domain { a } and this user. The next four fail in one respect
    // each: another coder, a code outside the domain, a quotation without a range, no coder.
    VKTTagQuotationLink *mine = code(a, hello, user);
    code(a, world, other);
    code(outside, world, user);
    code(a, rect, user);
    code(a, world, nullptr);
    stores.project()->processPendingChanges();

    auto domain = VKTSemanticDomain::make();
    domain->addTags({ a });
    // Has to be in place before the codings are gathered, since it records the warnings. One line
    // is expected from the five links, so the other rejected ones are passed over without a
    // warning.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    const QList<VKTAgreementCoding> codings
        = VKTUnitizedContinuumObserverData::codingsForDocument(text, *domain, user->objectID());
    ASSERT_EQ(codings.size(), 1);
    EXPECT_EQ(codings.first().linkID, mine->objectID());
    EXPECT_EQ(codings.first().tagID, a->objectID());
    EXPECT_EQ(codings.first().quotationID, hello->objectID());
    EXPECT_EQ(codings.first().range, (VKTDocumentRange { 0, 5 }));
    EXPECT_EQ(sink.lines().size(), 1); // the link without coder

    // Measuring leaves the length in the document's cache, and it comes first because
    // makeWithDocuments() is given no lengths. "Hello world and more" has 20 characters.
    measure(text);
    const auto continuum
        = VKTUnitizedContinuum::makeWithDocuments({ text }, *domain, { user, other });
    EXPECT_EQ(continuum->continuumLength(), 20u);
    // [0,5) from user and [6,11) from the other coder make 5 + 5 units; the blank between them is
    // uncoded. The link outside the domain, the one on the rectangle and the one without a coder
    // add nothing here or to the two links counted below.
    EXPECT_EQ(continuum->relevantIntersectionsLength(), 10u);
    EXPECT_EQ(continuum->linkIDs().size(), 2);
}

TEST_F(DocumentLengths, ADocumentGoneBeforeItsLengthArrivesStillAnswersOnce)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"tone.wav"_s);
    TavrelTest::AudioTrackSpec tone;
    tone.sampleRate = 8000;
    // Half a second would give 500 units, so the 0 expected at the end comes from the missing
    // document and not from the file.
    tone.seconds = 0.5;
    ASSERT_EQ(TavrelTest::writeMediaFile(path, {}, { tone }), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    VKTDocument *audio
        = documentOf(VKTRendererTypeAudio, file.readAll(), u"com.microsoft.waveform-audio"_s);
    const auto delivery = measure(audio);
    // The context lets go of its objects before the duration is back.
    stores.project()->reset();
    // audio must not be used from here on; the delivery record does not belong to the store and
    // can still be read. The callback has to come all the same, or a caller waiting for the length
    // would wait for ever.
    ASSERT_TRUE(TavrelTest::processEventsUntil([&]() { return delivery->calls > 0; }));
    EXPECT_EQ(delivery->calls, 1);
    EXPECT_EQ(delivery->length, 0u);
}
