// "PLUT" data: golden bytes written independently (tests/fixtures/Positions/make-plut.py) for one
// page and for a page with an image and padding, read back up to the truncation of coordinates;
// negative stored rectangles; version 1 matched against a document; and one table of bad data,
// each case with its error message (code 143), including next offsets that would loop.

#include "TestSupport/TavrelTest.h"

#include "Common/NSKeyedArchiver+VKTError.h"
#include "Positions/PDF/PDFTestDocument.h"
#include "Positions/VKTPDFLookupTable.h"

#include <QFile>
#include <QtEndian>

using namespace Qt::StringLiterals;
using Platform::Rect;

namespace {

// Pins the PLUT bytes from both sides: tables built in memory are written and compared with stored
// fixtures, and fixture bytes are read back and compared with the tables. plutPage, hiTable and
// twoPageTable supply the pages, lookupTableWithPages wraps them, serialRepresentation writes and
// lookupTableWithData reads. The failure tests start from good bytes, change a field or cut the
// end, and compare the error. Their offsets follow from the layout: a 12-byte header, then per
// page a 38-byte record header, 16 bytes for each rectangle, and the UTF-8 text.
QByteArray plutFixture(const QString &name)
{
    QFile file(TavrelTest::fixturesPath() + u"/Positions/"_s + name);
    // The fatal ASSERT form cannot be used in a function that returns a value, so after a failed
    // open the test goes on with an empty array.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Rectangles are appended in the order of the characters, because a character and its rectangle
// are tied by index alone. The counts are not compared here, so a caller can also build a page
// whose rectangles do not match its text.
VKTPDFLookupTable::Page plutPage(Rect box, quint64 rotation, const QString &characters,
                                 const QList<Rect> &characterRects,
                                 const QList<Rect> &imageRects = {})
{
    VKTPDFLookupTable::Page page;
    page.rect = box;
    page.rotation = rotation;
    page.characters = characters;
    for (const Rect &r : characterRects)
        VKTPDFLookupTableAppendRect(page.characterRects, r);
    for (const Rect &r : imageRects)
        VKTPDFLookupTableAppendRect(page.imageRects, r);
    // The image count is a field of its own beside the rectangle bytes, so it has to be set
    // together with them.
    page.numberOfImages = quint64(imageRects.size());
    return page;
}

std::shared_ptr<VKTPDFLookupTable> hiTable()
{
    return VKTPDFLookupTable::lookupTableWithPages(
        { plutPage(Rect(0, 0, 612, 792), 0, u"Hi"_s,
                   { Rect(100, 695.86, 14.44, 18.5), Rect(114.44, 695.86, 4.44, 18.5) }) });
}

// The first page forces padding: 38 header bytes, three character rectangles (48), one image
// rectangle (16) and 5 bytes of text, the euro sign taking 3 of them, make 107. The second has a
// media box that starts left of the origin.
std::shared_ptr<VKTPDFLookupTable> twoPageTable()
{
    return VKTPDFLookupTable::lookupTableWithPages(
        { plutPage(Rect(0, 0, 612, 792), 0, u"a\u20acb"_s,
                   { Rect(10, 20, 5, 10), Rect(15, 20, 5, 10), Rect(20, 20, 5, 10) },
                   { Rect(100, 100, 50, 50) }),
          plutPage(Rect(-10.5, 20.25, 600, 800), 1, u"Hi"_s,
                   { Rect(1, 2, 3, 4), Rect(5, 6, 7, 8) }) });
}

// Coordinates are stored in whole thousandths with the rest cut off, so a value read back differs
// by less than 0.001 on each side.
bool rectsNearlyEqual(const Rect &a, const Rect &b)
{
    return std::abs(a.origin.x - b.origin.x) < 0.001 && std::abs(a.origin.y - b.origin.y) < 0.001
        && std::abs(a.size.width - b.size.width) < 0.001
        && std::abs(a.size.height - b.size.height) < 0.001;
}

TEST(PDFLookupTableFormatTest, writesTheGoldenBytes)
{
    const QByteArray hi = hiTable()->serialRepresentation();
    // 12 for the header, 38 for the record header, 2 * 16 for the rectangles and 2 for "Hi".
    EXPECT_EQ(hi.size(), 84);
    // Numbers are little-endian: the version 2 stands at offset 6 and the scale 0x3e8, which is
    // 1000, at offset 8.
    EXPECT_EQ(hi.left(12).toHex(), "504c55540c000200e8030000");
    // The last record has ffffffff where an earlier one has the distance to the next; 0x26 is 38,
    // the length of the record header.
    EXPECT_EQ(hi.mid(12, 8).toHex(), "ffffffff26000000");
    // The media box times the scale: 0, 0, 0x956a0 = 612000 and 0xc15c0 = 792000.
    EXPECT_EQ(hi.mid(20, 16).toHex(), "0000000000000000a0560900c0150c00");
    EXPECT_EQ(hi, plutFixture(u"plut-hi.bin"_s));

    const QByteArray two = twoPageTable()->serialRepresentation();
    // The distance counts from the start of the record, not of the data, so the second record
    // begins at 12 + 108 = 120.
    EXPECT_EQ(qFromLittleEndian<quint32>(two.constData() + 12), 108u);
    EXPECT_EQ(two.at(12 + 107), '\0'); // the padding after 107 bytes of the first record
    EXPECT_EQ(two, plutFixture(u"plut-two-pages.bin"_s));
    EXPECT_EQ(VKTPDFLookupTable::lookupTableWithPages({})->serialRepresentation().size(), 12);
}

TEST(PDFLookupTableFormatTest, readsBackUpToThousandthsOfAPoint)
{
    const auto original = twoPageTable();
    Platform::Error error;
    // No document is needed here, since version 2 stores the rectangles themselves.
    const auto table = VKTPDFLookupTable::lookupTableWithData(
        nullptr, plutFixture(u"plut-two-pages.bin"_s), &error);
    ASSERT_TRUE(table) << error.debugDescription().toStdString();
    ASSERT_EQ(table->numberOfPages(), 2u);
    for (quint64 p = 0; p < 2; ++p) {
        EXPECT_EQ(table->charactersForPage(p), original->charactersForPage(p));
        EXPECT_EQ(table->rotationForPage(p), original->rotationForPage(p));
        EXPECT_TRUE(rectsNearlyEqual(table->rectForPage(p), original->rectForPage(p)));
        for (quint64 i = 0; i < table->numberOfCharactersForPage(p); ++i)
            EXPECT_TRUE(
                rectsNearlyEqual(table->rectForCharacter(i, p), original->rectForCharacter(i, p)));
        EXPECT_EQ(table->numberOfImagesForPage(p), original->numberOfImagesForPage(p));
    }
    EXPECT_EQ(table->rectForImage(0, 0), Rect(100, 100, 50, 50));
    // A media box below the origin stays as stored.
    EXPECT_EQ(table->rectForPage(1), Rect(-10.5, 20.25, 600, 800));
    // Writing the table that was read gives the same bytes again, so a load and save does not
    // shift these coordinates further.
    EXPECT_EQ(table->serialRepresentation(), plutFixture(u"plut-two-pages.bin"_s));
}

TEST(PDFLookupTableFormatTest, negativeStoredRectanglesReadAsZero)
{
    const auto table = VKTPDFLookupTable::lookupTableWithPages(
        { plutPage(Rect(0, 0, 100, 100), 0, u"xy"_s, { Rect(-2, 5, 3, 4), Rect(5, 5, 3, 4) },
                   { Rect(1, -1, 2, 2) }) });
    const auto back
        = VKTPDFLookupTable::lookupTableWithData(nullptr, table->serialRepresentation());
    ASSERT_TRUE(back);
    // One negative coordinate is enough to turn the whole rectangle into zero; the character
    // itself keeps its place, so index 1 still finds its own box.
    EXPECT_EQ(back->rectForCharacter(0, 0), Rect());
    EXPECT_EQ(back->rectForCharacter(1, 0), Rect(5, 5, 3, 4));
    EXPECT_EQ(back->rectForImage(0, 0), Rect());
    // Writing truncates toward zero: -0.0019 is stored as -1, 0.0019 as 1.
    const auto small = VKTPDFLookupTable::lookupTableWithPages(
        { plutPage(Rect(-0.0019, 0.0019, 1, 1), 0, QString(), {}) });
    const QByteArray data = small->serialRepresentation();
    // Offset 20 is the record's start at 12 plus 8, where the media box begins. Rounding down
    // would give -2 for -1.9.
    EXPECT_EQ(qFromLittleEndian<qint32>(data.constData() + 20), -1);
    EXPECT_EQ(qFromLittleEndian<qint32>(data.constData() + 24), 1);
}

TEST(PDFLookupTableFormatTest, version1MatchesPointsAgainstTheDocument)
{
    TavrelTest::PDFTestPage page;
    page.rotation = 90;
    page.text = u"ab\uFFFCc"_s;
    // Boxes are 8 wide at steps of 10, which leaves gaps such as 18 to 20 where a point hits no
    // glyph.
    for (int j = 0; j < 4; ++j)
        page.bounds.push_back(Rect(10 + 10 * j, 100, 8, 12));
    const TavrelTest::PDFTestDocument document({ page });
    const QByteArray data = plutFixture(u"plut-version1.bin"_s);
    Platform::Error error;
    const auto table = VKTPDFLookupTable::lookupTableWithData(&document, data, &error);
    ASSERT_TRUE(table) << error.debugDescription().toStdString();
    // A point without a glyph does not remove its character: the text keeps four places, so later
    // indexes do not move.
    EXPECT_EQ(table->charactersForPage(0), u"ab  ");
    EXPECT_EQ(table->rectForCharacter(1, 0), Rect(20, 100, 8, 12));
    EXPECT_EQ(table->rectForCharacter(2, 0), Rect()); // between two glyphs
    EXPECT_EQ(table->rectForCharacter(3, 0), Rect()); // stored as (-1, 5)
    EXPECT_EQ(table->rotationForPage(0), 1u);
    EXPECT_EQ(table->numberOfImagesForPage(0), 1u);
    // The image takes the box of U+FFFC, index 2 of the page text: 10 + 10 * 2 = 30.
    EXPECT_EQ(table->rectForImage(0, 0), Rect(30, 100, 8, 12));

    EXPECT_FALSE(VKTPDFLookupTable::lookupTableWithData(nullptr, data, &error));
    EXPECT_EQ(error.localizedDescription(), u"PDF Document is required for version 1");
}

// The array is taken by value, so the caller's fixture stays unchanged. The four bytes from the
// offset must lie within the data, as nothing here tests it.
QByteArray withUInt32(QByteArray data, qsizetype offset, quint32 value)
{
    qToLittleEndian(value, data.data() + offset);
    return data;
}

struct BadPLUTCase
{
    // Also used as the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char *name;
    QByteArray data;
    QString description;
};

class PDFLookupTableBadDataTest : public testing::TestWithParam<BadPLUTCase>
{
};

TEST_P(PDFLookupTableBadDataTest, failsWithItsMessage)
{
    const BadPLUTCase &c = GetParam();
    Platform::Error error;
    EXPECT_FALSE(VKTPDFLookupTable::lookupTableWithData(nullptr, c.data, &error));
    EXPECT_EQ(error.domain(), VKTErrorDomain);
    EXPECT_EQ(error.code(), 143);
    EXPECT_EQ(error.localizedDescription(), c.description);
}

// Each case breaks one thing. With a count of 5, the third rectangle is looked for at 50 + 2 * 16
// = 82, where a 4-byte value ends at 86, past the 84 bytes. A next offset of 0 would read the same
// record forever, and 37 still falls inside the 38-byte header.
QList<BadPLUTCase> badPLUTCases()
{
    const QByteArray hi = plutFixture(u"plut-hi.bin"_s);
    const QByteArray two = plutFixture(u"plut-two-pages.bin"_s);
    QByteArray fourOfFive = hi;
    fourOfFive[12 + 26] = 5; // nc 5 against "Hi"
    QByteArray version3 = hi;
    // The low byte of the version at offset 6.
    version3[6] = 3;
    return {
        { "elevenBytes", hi.left(11),
          u"Cannot create PDF Lookup Table: Insufficient data length"_s },
        { "noHeader", QByteArray("PLUS") + hi.mid(4),
          u"Cannot create PDF Lookup Table: Data does not contain PLUT header"_s },
        { "version3", version3, u"Unsupported version of PLUT found: 3"_s },
        // The record's count at offset 38 would end one byte past data of 41 bytes.
        { "valueEndsPastTheData", hi.left(41),
          u"Value at offset 38 of data is invalid for data length 41"_s },
        { "charactersPastTheData", hi.left(83), u"Unexpected size of the PDF Lookup Table"_s },
        { "rectanglesPastTheData", fourOfFive,
          u"Value at offset 82 of data is invalid for data length 84"_s },
        { "zeroNextOffset", withUInt32(two, 12, 0),
          u"Offset of the next page record (0) on page 1 does not move past the record header"_s },
        { "nextOffsetIntoItsHeader", withUInt32(two, 12, 37),
          u"Offset of the next page record (37) on page 1 does not move past the record header"_s },
        { "zeroScale", withUInt32(hi, 8, 0), u"Invalid scale of the PDF Lookup Table: 0"_s },
    };
}

INSTANTIATE_TEST_SUITE_P(Data, PDFLookupTableBadDataTest, testing::ValuesIn(badPLUTCases()),
                         [](const testing::TestParamInfo<BadPLUTCase> &info) {
                             return info.param.name;
                         });

TEST(PDFLookupTableFormatTest, countMismatchNamesThePage)
{
    // "Hi" decodes to 2 code units while the record promises 5 characters with their rectangles.
    const auto five = VKTPDFLookupTable::lookupTableWithPages(
        { plutPage(Rect(0, 0, 9, 9), 0, u"abcde"_s, QList<Rect>(5, Rect(1, 1, 1, 1))) });
    // Five rectangles stay while the text shrinks to four bytes, so the mismatch is between counts
    // and not a read past the end.
    QByteArray data = five->serialRepresentation();
    data.chop(5);
    data.append("abcd");
    // The text's byte length stands at offset 34 of the record and has to follow the shorter text.
    qToLittleEndian(quint32(4), data.data() + 12 + 34);
    Platform::Error error;
    EXPECT_FALSE(VKTPDFLookupTable::lookupTableWithData(nullptr, data, &error));
    EXPECT_EQ(error.localizedDescription(),
              u"Count of entries (5) doesn't match the count of characters (4) on page 1 (Error "
              "code: 143)");
    // Bytes that are not UTF-8 count as no characters.
    data.chop(4);
    data.append("\xff\xfe\xfd\xfc");
    EXPECT_FALSE(VKTPDFLookupTable::lookupTableWithData(nullptr, data, &error));
    EXPECT_EQ(error.localizedDescription(),
              u"Count of entries (5) doesn't match the count of characters (0) on page 1 (Error "
              "code: 143)");
}

TEST(PDFLookupTableFormatTest, headerAloneIsATableWithoutPages)
{
    const auto table
        = VKTPDFLookupTable::lookupTableWithData(nullptr, plutFixture(u"plut-hi.bin"_s).left(12));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfPages(), 0u);
}

} // namespace
