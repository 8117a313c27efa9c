// REFI-QDA positions in code points from the system's UTF-16 positions: surrogate pairs, texts
// without them, PDF pages joined, lone surrogates (counted as the U+FFFD they are written as),
// blank texts, ends at and past the text. The selection lookup that finds a plain text's passage
// in a document's own text where the two texts differ.

#include "ProjectExchange/QDPX/VKTUTF16ToCodePointMap.h"

#include "ProjectExchange/QDPX/VKTQDPXExportSession.h"
#include "ProjectExchange/QDPX/VKTQDPXSelectionLookup.h"

#include "Platform/DOM/Document.h"
#include "Platform/DOM/HTMLParser.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTLookupTablePageData.h"
#include "Positions/VKTPagedTextNFCLookupTable.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using QDPXPositions = VKTUTF16ToCodePointMap::Positions;

QList<quint64> qdpxTable(const VKTUTF16ToCodePointMap &map)
{
    QList<quint64> table;
    for (quint64 i = 0; i < map.length(); ++i)
        table.append(map.codePointAt(i).value_or(~0ULL));
    return table;
}

} // namespace

TEST(QDPXPositions, SurrogatePairsAreOneCodePointAndSelectionsHoldWholeCharacters)
{
    // a, U+1F600 (two code units), b.
    const VKTUTF16ToCodePointMap map = VKTUTF16ToCodePointMap::forText(u"a\U0001F600b"_s);
    ASSERT_TRUE(map.hasTable());
    EXPECT_EQ(qdpxTable(map), (QList<quint64> { 0, 1, 1, 2 }));
    EXPECT_EQ(map.codePointLength(), 3);
    const struct
    {
        quint64 location, length;
        QDPXPositions selection;
    } cases[] = {
        { 1, 2, { 1, 2 } },
        // Beginning on the second half, ending on the first half: the whole character.
        { 2, 1, { 1, 2 } },
        { 0, 2, { 0, 2 } },
        { 0, 4, { 0, 3 } },
        { 3, 0, { 2, 2 } },
        // A range ending at the text's end.
        { 3, 1, { 2, 3 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location * 10 + c.length);
        EXPECT_EQ(map.QDPXSelectionPositionsForUTF16Range(c.location, c.length), c.selection);
    }
    // The raw range ends before a character whose first half ends it.
    EXPECT_EQ(map.codePointRangeForUTF16Range(0, 2), (QDPXPositions { 0, 1 }));
    // Past the text: no position at all, never a huge number.
    EXPECT_FALSE(map.QDPXSelectionPositionsForUTF16Range(3, 2));
    EXPECT_FALSE(map.codePointAt(5));
    EXPECT_EQ(map.codePointAt(4), 3);

    const VKTUTF16ToCodePointMap plain = VKTUTF16ToCodePointMap::forText(u"plain text"_s);
    EXPECT_EQ(plain.QDPXSelectionPositionsForUTF16Range(2, 5), (QDPXPositions { 2, 7 }));
}

TEST(QDPXPositions, APDFsPagesAreJoinedWithoutSeparator)
{
    const VKTUTF16ToCodePointMap map
        = VKTUTF16ToCodePointMap::forPages({ u"ab"_s, u"c\U0001F600"_s });
    EXPECT_EQ(map.pageOffsets(), (QList<quint64> { 0, 2 }));
    EXPECT_EQ(qdpxTable(map), (QList<quint64> { 0, 1, 2, 3, 3 }));
    EXPECT_EQ(map.QDPXSelectionPositionsForPagedRange(1, 0, 1, 3), (QDPXPositions { 2, 4 }));
    // An end at location 0 of a page ends where the page before ends.
    EXPECT_EQ(map.QDPXSelectionPositionsForPagedRange(0, 0, 1, 0), (QDPXPositions { 0, 2 }));
    EXPECT_FALSE(map.QDPXSelectionPositionsForPagedRange(0, 0, 2, 0));
}

TEST(QDPXPositions, LoneSurrogatesAndBlankTextsDoNotShiftPositions)
{
    // A lone high surrogate before b: written as U+FFFD, one code point; b stays at 2.
    const QString lone = u"a"_s + QChar(0xD83D) + u"b"_s;
    const QString written = VKTQDPXExportSession::sanitizedSourceText(lone);
    EXPECT_EQ(written, u"a\uFFFDb"_s);
    for (const QString &text : { lone, written }) {
        const VKTUTF16ToCodePointMap map = VKTUTF16ToCodePointMap::forText(text);
        EXPECT_EQ(qdpxTable(map), (QList<quint64> { 0, 1, 2 }));
        EXPECT_EQ(map.QDPXSelectionPositionsForUTF16Range(2, 1), (QDPXPositions { 2, 3 }));
    }
    // A lone low surrogate, and a pair kept whole.
    EXPECT_EQ(VKTQDPXExportSession::sanitizedSourceText(QString(QChar(0xDE00)) + u"\U0001F600"_s),
              u"\uFFFD\U0001F600"_s);
    // The written text in UTF-8 has as many code points as the map counts.
    EXPECT_EQ(QString::fromUtf8(written.toUtf8()), written);

    // Blank texts and bare maps: no table, every position 0.
    const VKTUTF16ToCodePointMap blank = VKTUTF16ToCodePointMap::forText(u" \r\n\t "_s);
    EXPECT_FALSE(blank.hasTable());
    EXPECT_EQ(blank.QDPXSelectionPositionsForUTF16Range(3, 2), (QDPXPositions {}));
    EXPECT_EQ(VKTUTF16ToCodePointMap().QDPXSelectionPositionsForPagedRange(0, 1, 0, 2),
              (QDPXPositions {}));
}

TEST(QDPXSelectionLookup, FindsThePassageWhereTheTwoTextsDiffer)
{
    const struct
    {
        const char *name;
        QString documentText;
        QString plainText;
        Platform::Range range;
        Platform::Range corrected;
    } cases[] = {
        // Both texts read the same at the range.
        { "same", u"The cat sat."_s, u"The cat sat."_s, { 4, 3 }, { 4, 3 } },
        // The passage without its blanks is at the range (and also earlier in the text).
        { "trimmed at the range", u"cat, the-cat sat."_s, u"xxxxxxxx cat y"_s, { 8, 5 }, { 9, 3 } },
        // Elsewhere in the document's text, whole.
        { "whole elsewhere", u"The cat sat."_s, u"zzzzzzzz sat."_s, { 9, 4 }, { 8, 4 } },
        // A word with blanks around it stands without them at another place.
        { "trimmed elsewhere", u"The cat sat.dog."_s, u"xx dog yy"_s, { 2, 5 }, { 12, 3 } },
        // Nowhere: the range as it was.
        { "nowhere", u"The cat sat."_s, u"a bird flew"_s, { 2, 4 }, { 2, 4 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto dom = Platform::DOM::HTMLParser::parseDocument(
            u"<html><body id=\"0\"><p id=\"1\">"_s + c.documentText + u"</p></body></html>"_s);
        const std::shared_ptr<VKTHTMLLookupTable> table = VKTHTMLLookupTable::tableWithLUTData(
            VKTLookupTablePageData::pageDataForDocument(*dom));
        ASSERT_EQ(table->string(), c.documentText);
        const VKTQDPXSelectionLookup lookup(nullptr, nullptr, nullptr, c.plainText, table,
                                            VKTQDPXSourceTypeText);
        EXPECT_EQ(lookup.representationContent(), c.documentText);
        const Platform::Range corrected
            = lookup.correctedCodeUnitRange(c.range, VKTQDPXSourceTypeText);
        EXPECT_EQ(corrected.location, c.corrected.location);
        EXPECT_EQ(corrected.length, c.corrected.length);
        EXPECT_EQ(lookup.searchInComponentsWithCodeUnitRange(c.range, nullptr).location,
                  c.range.location);
    }

    // A PDF's text is the paged table's text of all pages; the range is read there directly.
    const auto paged
        = VKTPagedTextNFCLookupTable::pagedLookupTableWithPageStrings({ u"One. "_s, u"Two."_s });
    const VKTQDPXSelectionLookup pdf(nullptr, nullptr, nullptr, u"XXXXXTwo."_s, paged,
                                     VKTQDPXSourceTypePDF);
    EXPECT_EQ(pdf.representationContent(), paged->globalString());
    const qsizetype two = paged->globalString().indexOf(u"Two."_s);
    ASSERT_GT(two, 5);
    EXPECT_EQ(pdf.correctedCodeUnitRange({ 5, 4 }, VKTQDPXSourceTypePDF).location, two);
    // A table of the wrong kind is none.
    const VKTQDPXSelectionLookup mismatched(nullptr, nullptr, nullptr, u"x"_s, paged,
                                            VKTQDPXSourceTypeText);
    EXPECT_FALSE(mismatched.representationLUT());
    EXPECT_TRUE(mismatched.representationContent().isEmpty());
}
