// The PDF lookup table: building from a document (image placeholders, oversized glyph boxes,
// NUL, rotations, text that cannot be stored), the removal of oversized boxes from old tables,
// paged positions, the keyed archive, and a build from a generated PDF file through poppler.

#include "TestSupport/PDFFixtures.h"
#include "TestSupport/TavrelTest.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/PDF/PDFDocument.h"
#include "Positions/PDF/PDFTestDocument.h"
#include "Positions/VKTPDFLookupTable.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"

using namespace Qt::StringLiterals;
using Platform::Rect;

namespace {

using TavrelTest::PDFTestDocument;
using TavrelTest::PDFTestPage;

// Builds lookup tables from hand-made pages or a real PDF and compares their text, boxes,
// rotations and paged positions with values worked out by hand. PDFTestPage fields pass through
// PDFTestDocument into lookupTableWithPDFDocument, which drops image placeholders and oversized
// boxes from the characters; other tests fill VKTPDFLookupTable::Page directly and so skip that
// step. In such a page, text and rectangle bytes run in parallel, 32 bytes for each character. The
// archive tests store a table, read it back and make sure that one with mismatched lengths is
// refused.
TEST(PDFLookupTableBuildTest, imagePlaceholdersAndOversizedBoxes)
{
    // Ten code units; U+FFFC at 3 is an image; the box at 5 covers the page and is dropped.
    PDFTestPage page;
    page.box = Rect(0, 0, 420, 520);
    page.text = u"abc\uFFFCdefghi"_s;
    for (int j = 0; j < 10; ++j)
        page.bounds.push_back(Rect(10 * j, 100, 8, 12));
    // The box belongs to "e". 400 of 420 and 500 of 520 are both over nine tenths of the page, so
    // the character goes together with its box.
    page.bounds[5] = Rect(5, 5, 400, 500);
    // 200 of 520 is under nine tenths, and a box has to cover the page in both directions to be
    // dropped.
    page.bounds[6] = Rect(5, 5, 400, 200); // not tall enough: stays
    const auto table = VKTPDFLookupTable::lookupTableWithPDFDocument(PDFTestDocument({ page }));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfPages(), 1u);
    EXPECT_EQ(table->charactersForPage(0), u"abcdfghi");
    // Ten code units less one image and one dropped character.
    EXPECT_EQ(table->numberOfCharactersForPage(0), 8u);
    EXPECT_EQ(table->numberOfImagesForPage(0), 1u);
    EXPECT_EQ(table->rectForImage(0, 0), Rect(30, 100, 8, 12));
    // Characters after the placeholder are numbered one less than in the page text.
    EXPECT_EQ(table->rectForCharacter(3, 0), Rect(40, 100, 8, 12));
    // "f" has index 6 in the page text and 4 in the table, because both the placeholder and the
    // dropped "e" came before it.
    EXPECT_EQ(table->rectForCharacter(4, 0), Rect(5, 5, 400, 200));
    // NotFound is accepted as an index and gives the zero rectangle, so the result of a failed
    // search can be passed on. Other indexes past the end throw, as the next line shows for 8.
    EXPECT_EQ(table->rectForCharacter(quint64(Platform::NotFound), 0), Rect());
    EXPECT_THROW(table->rectForCharacter(8, 0), Platform::InternalInconsistency);
    EXPECT_THROW(table->rectForImage(1, 0), Platform::InternalInconsistency);
    EXPECT_THROW(table->rectForPage(1), Platform::InternalInconsistency);
}

// One media box and glyph box, with the answer expected from isIrregularCharacterRect; the name
// becomes part of the test's name.
struct IrregularBoxCase
{
    const char *name;
    Rect mediaBox;
    Rect glyph;
    bool dropped;
};

class PDFLookupTableIrregularBoxTest : public testing::TestWithParam<IrregularBoxCase>
{
};

TEST_P(PDFLookupTableIrregularBoxTest, isDroppedOnlyWhenLargeAndCoveringThePage)
{
    const IrregularBoxCase &c = GetParam();
    EXPECT_EQ(VKTPDFLookupTable::isIrregularCharacterRect(c.glyph, c.mediaBox), c.dropped);
}

// The cases sit on both sides of the limits. 280 by 290 covers over nine tenths of a 300 by 300
// page and is still kept, because a large share of a small page is not enough. 360 of 400 is
// exactly nine tenths and counts as covering, so that limit is inclusive.
INSTANTIATE_TEST_SUITE_P(
    Boxes, PDFLookupTableIrregularBoxTest,
    testing::Values(
        IrregularBoxCase { "coversThePage", Rect(0, 0, 420, 520), Rect(0, 0, 400, 500), true },
        IrregularBoxCase { "notTallEnough", Rect(0, 0, 420, 520), Rect(0, 0, 400, 200), false },
        IrregularBoxCase { "neitherSideOver300", Rect(0, 0, 300, 300), Rect(0, 0, 280, 290),
                           false },
        IrregularBoxCase { "exactlyNineTenths", Rect(0, 0, 400, 400), Rect(0, 0, 360, 360), true },
        IrregularBoxCase { "ordinaryGlyph", Rect(0, 0, 612, 792), Rect(0, 0, 8, 12), false }),
    [](const testing::TestParamInfo<IrregularBoxCase> &info) { return info.param.name; });

TEST(PDFLookupTableBuildTest, rotationsEmptyPagesAndNUL)
{
    PDFTestPage turned;
    // Rotations are stored as quarter turns from 0 to 3: 270 gives 3, 450 is one full turn and 90
    // and gives 1, and -90 is the same as 270 and gives 3.
    turned.rotation = 270;
    PDFTestPage twice;
    twice.rotation = 450;
    // NUL is stored as a space and not left out, so "x" stays at index 1 and each box still
    // belongs to its character.
    twice.text = QString(QChar(0)) + u"x"_s;
    twice.bounds = { Rect(1, 2, 3, 4), Rect(5, 6, 7, 8) };
    PDFTestPage backwards;
    backwards.rotation = -90;
    const auto table = VKTPDFLookupTable::lookupTableWithPDFDocument(
        PDFTestDocument({ turned, twice, backwards }));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rotationForPage(0), 3u);
    EXPECT_EQ(table->rotationForPage(1), 1u);
    EXPECT_EQ(table->rotationForPage(2), 3u);
    // An empty page keeps its box and rotation with no characters.
    EXPECT_EQ(table->rectForPage(0), Rect(0, 0, 612, 792));
    EXPECT_EQ(table->numberOfCharactersForPage(0), 0u);
    EXPECT_EQ(table->charactersForPage(1), u" x");
    EXPECT_EQ(table->rectForCharacter(0, 1), Rect(1, 2, 3, 4));
}

TEST(PDFLookupTableBuildTest, textThatCannotBeStoredFailsTheBuild)
{
    // A null string means that the page gave no text, unlike the empty but non-null text of a
    // default PDFTestPage, which is a valid empty page. The second text holds half of a surrogate
    // pair, which has no UTF-8 form.
    for (const QString &text : { QString(), QString(QChar(0xD800)).append(u"a"_s) }) {
        PDFTestPage page;
        page.text = text;
        // One zero rectangle for each code unit, so that the text is what fails and not a missing
        // box.
        page.bounds.resize(size_t(text.size()));
        Platform::Error error;
        // The first page is good: one bad page fails the whole build, and no table with the
        // remaining pages is returned.
        EXPECT_FALSE(VKTPDFLookupTable::lookupTableWithPDFDocument(
            PDFTestDocument({ PDFTestPage(), page }), &error));
        EXPECT_EQ(error.domain(), VKTErrorDomain);
        EXPECT_EQ(error.code(), 143);
        EXPECT_EQ(error.localizedDescription(), u"Text extraction of PDF failed.");
    }
}

// Tables filled page by page can still hold boxes that a build from a document would drop. The
// clean page comes first so that the reported location has a page index other than 0.
TEST(PDFLookupTableBuildTest, fixIrregularCharacterRects)
{
    VKTPDFLookupTable::Page page;
    page.rect = Rect(0, 0, 420, 520);
    page.characters = u"abc"_s;
    VKTPDFLookupTableAppendRect(page.characterRects, Rect(1, 1, 5, 5));
    VKTPDFLookupTableAppendRect(page.characterRects, Rect(0, 0, 400, 500));
    VKTPDFLookupTableAppendRect(page.characterRects, Rect(9, 1, 5, 5));
    VKTPDFLookupTable::Page clean;
    clean.rect = page.rect;
    clean.characters = u"ab"_s;
    VKTPDFLookupTableAppendRect(clean.characterRects, Rect(1, 1, 5, 5));
    VKTPDFLookupTableAppendRect(clean.characterRects, Rect(9, 1, 5, 5));
    const auto table = VKTPDFLookupTable::lookupTableWithPages({ clean, page });
    const auto copy = table->copy();
    const QVariantList removed = table->fixIrregularCharacterRects();
    ASSERT_EQ(removed.size(), 1);
    // The location names the character as it was numbered before the removal: "b" at index 1 of
    // page 1.
    EXPECT_EQ(VKTPagedRangeBoxing::pagedLocationValue(removed[0]), VKTPagedLocationMake(1, 1));
    EXPECT_EQ(table->charactersForPage(1), u"ac");
    EXPECT_EQ(table->rectForCharacter(1, 1), Rect(9, 1, 5, 5));
    EXPECT_EQ(copy->charactersForPage(1), u"abc"); // a copy made before keeps its pages
    // A second run finds nothing more, so repeating the repair is harmless to the text.
    EXPECT_TRUE(table->fixIrregularCharacterRects().isEmpty());
    EXPECT_EQ(table->charactersForPage(1), u"ac");
}

TEST(PDFLookupTableBuildTest, pagedPositionsCountTheTableCharacters)
{
    VKTPDFLookupTable::Page a, b;
    a.characters = u"abc"_s;
    // Zero rectangles of 32 bytes each; positions depend on the text alone, but the lengths still
    // match.
    a.characterRects = QByteArray(3 * 32, '\0');
    b.characters = u"de"_s;
    b.characterRects = QByteArray(2 * 32, '\0');
    const auto table = VKTPDFLookupTable::lookupTableWithPages({ a, b });
    // One separator follows the three characters of page 0 at position 3, so page 1 starts at 4.
    EXPECT_EQ(table->pagedLocationForGlobalLocation(4), VKTPagedLocationMake(1, 0));
    // The range ends at 4, the start of page 1, which is drawn back to the end of page 0 so that
    // the range does not touch a page it takes nothing from.
    EXPECT_EQ(table->pagedRangeForGlobalRange({ 1, 3 }),
              VKTPagedRangeMake(VKTPagedLocationMake(0, 1), VKTPagedLocationMake(0, 3)));
    // (0, 2) is position 2 and (1, 1) is 4 + 1 = 5, which gives a length of 3 with the separator
    // counted.
    EXPECT_EQ(table->globalRangeForPagedRange(
                  VKTPagedRangeMake(VKTPagedLocationMake(0, 2), VKTPagedLocationMake(1, 1))),
              Platform::Range(2, 3));
    // Not tested against the text's length: past the last page it is clamped to its end.
    EXPECT_EQ(table->pagedLocationForGlobalLocation(50), VKTPagedLocationMake(1, 2));
    EXPECT_EQ(table->globalLocationForPagedLocation(VKTPagedLocationMake(2, 0)),
              Platform::NotFound);
}

TEST(PDFLookupTableArchiveTest, roundTripAndRefusal)
{
    // The unarchiver finds the class by its stored name, so it has to be registered before the
    // data is read.
    VKTPDFLookupTable::registerClassForKeyedUnarchiver();
    VKTPDFLookupTable::Page page;
    page.rect = Rect(-5, 10, 600, 800);
    page.rotation = 2;
    page.characters = u"ab"_s;
    VKTPDFLookupTableAppendRect(page.characterRects, Rect(1, 2, 3, 4));
    VKTPDFLookupTableAppendRect(page.characterRects, Rect(5, 6, 7, 8));
    page.numberOfImages = 1;
    VKTPDFLookupTableAppendRect(page.imageRects, Rect(9, 9, 9, 9));
    const auto table = VKTPDFLookupTable::lookupTableWithPages({ page, {} });
    const QByteArray data = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(Platform::CodingPtr(table)), true);
    // The archive yields a pointer to the general coding type; the cast gives null for an object
    // of another class, which the assertion after it catches.
    const auto back = std::dynamic_pointer_cast<VKTPDFLookupTable>(
        Platform::KeyedUnarchiver::unarchivedObject(data, true, { u"VKTPDFLookupTable"_s })
            .value<Platform::CodingPtr>());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->numberOfPages(), 2u);
    EXPECT_EQ(back->rectForPage(0), page.rect);
    EXPECT_EQ(back->rotationForPage(0), 2u);
    EXPECT_EQ(back->charactersForPage(0), u"ab");
    EXPECT_EQ(back->rectForCharacter(1, 0), Rect(5, 6, 7, 8));
    EXPECT_EQ(back->rectForImage(0, 0), Rect(9, 9, 9, 9));

    // A page whose rectangles do not match its characters is refused.
    VKTPDFLookupTable::Page broken = page;
    // Takes away one 32-byte rectangle of two. Archiving does not object to it; the mismatch is
    // found on reading.
    broken.characterRects.chop(32);
    const QByteArray bad = Platform::KeyedArchiver::archivedDataWithRootObject(
        QVariant::fromValue(
            Platform::CodingPtr(VKTPDFLookupTable::lookupTableWithPages({ broken }))),
        true);
    Platform::Error error;
    EXPECT_FALSE(
        Platform::KeyedUnarchiver::unarchivedObject(bad, true, { u"VKTPDFLookupTable"_s }, &error)
            .value<Platform::CodingPtr>());
    EXPECT_FALSE(error.isNull());
}

// A document's stored table is "PLUT" data, or the keyed archive that earlier versions of the
// file import stored; both read to the same table, and nothing else reads as one.
TEST(PDFLookupTableArchiveTest, storedDataOfEitherForm)
{
    VKTPDFLookupTable::Page page;
    page.rect = Rect(0, 0, 600, 800);
    page.characters = u"ab"_s;
    VKTPDFLookupTableAppendRect(page.characterRects, Rect(1, 2, 3, 4));
    VKTPDFLookupTableAppendRect(page.characterRects, Rect(5, 6, 7, 8));
    const auto table = VKTPDFLookupTable::lookupTableWithPages({ page, {} });
    // Takes the general pointer type, so the same lambda can archive tables of different classes.
    auto archived = [](const Platform::CodingPtr &root) {
        return Platform::KeyedArchiver::archivedDataWithRootObject(QVariant::fromValue(root),
                                                                   false);
    };
    VKTPDFLookupTable::Page broken = page;
    broken.characterRects.chop(32);
    struct Case
    {
        const char *name;
        QByteArray data;
        bool reads;
    };
    // The refused data fails at different stages: a sound archive of the wrong class, the right
    // class with mismatched fields, a binary property list by its first bytes alone, and data with
    // neither beginning.
    const Case cases[] = {
        { "PLUT data", table->serialRepresentation(), true },
        { "keyed archive", archived(table), true },
        { "archive of another table",
          archived(VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings({ u"ab"_s })),
          false },
        { "archive of a broken table",
          archived(VKTPDFLookupTable::lookupTableWithPages({ broken })), false },
        { "damaged archive", QByteArray("bplist00 and nothing of a property list"), false },
        { "neither", QByteArray("not a table at all"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh error for each case, because the check below also demands that a successful read
        // leaves it null.
        Platform::Error error;
        const auto read = VKTPDFLookupTable::lookupTableWithStoredData(nullptr, c.data, &error);
        EXPECT_EQ(bool(read), c.reads);
        EXPECT_EQ(error.isNull(), c.reads) << error.debugDescription().toStdString();
        if (read) {
            EXPECT_EQ(read->numberOfPages(), 2u);
            EXPECT_EQ(read->charactersForPage(0), u"ab");
            EXPECT_EQ(read->rectForCharacter(1, 0), Rect(5, 6, 7, 8));
        }
    }
}

TEST(PDFLookupTableBuildTest, fromAGeneratedPDFFile)
{
    TavrelTest::PDFFixturePage first;
    first.texts = { { 100, 700, "Hi yo" } };
    TavrelTest::PDFFixturePage second;
    // A media box away from the origin shows whether glyph boxes are shifted by it: the text drawn
    // at x 100 has to stay at 100 and not become 50.
    second.mediaBox = QRectF(50, 40, 612, 792);
    second.rotate = 180;
    second.texts = { { 100, 700, "ok" } };
    const auto document
        = Platform::PDFDocument::documentWithData(TavrelTest::pdfFixture({ first, second }));
    ASSERT_TRUE(document);
    const auto table = VKTPDFLookupTable::lookupTableWithPDFDocument(*document);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->charactersForPage(0), u"Hi yo");
    // The blank still counts as a character, so "yo" keeps the indexes 3 and 4.
    EXPECT_EQ(table->rectForCharacter(2, 0), Rect()); // the blank has no glyph
    EXPECT_NEAR(table->rectForCharacter(0, 0).minX(), 100, 0.05);
    EXPECT_EQ(table->rectForPage(1), Rect(50, 40, 612, 792));
    EXPECT_EQ(table->rotationForPage(1), 2u);
    EXPECT_NEAR(table->rectForCharacter(0, 1).minX(), 100, 0.05);
    // "Hi yo" takes 0 to 4 and the separator 5, so "ok" starts at 6.
    EXPECT_EQ(table->globalRangeForPagedRange(
                  VKTPagedRangeMake(VKTPagedLocationMake(1, 0), VKTPagedLocationMake(1, 2))),
              Platform::Range(6, 2));
}

} // namespace
