// The index map of folded text, on two small fixtures: one where folding grows ("ß" becomes "ss"),
// shrinks (an accent dropped) and keeps lengths (ASCII runs stored as one run), and one that starts
// with a mark that folds to nothing, which a match must leave out at its start but not count at
// its end.

#include "TestSupport/TavrelTest.h"

#include "Platform/Text/FoldedText.h"

using namespace Platform;
using namespace Qt::StringLiterals;

namespace {

struct MapCase
{
    qsizetype folded;
    bool boundary;
    qsizetype sourceStart; // checked on boundaries only
    qsizetype sourceEnd;
};

class FoldedTextMap : public ::testing::TestWithParam<MapCase>
{
protected:
    // A | ß | e + U+0301 | x | y, folded to "a ss e x y".
    const QString m_source = u"A\u00DFe\u0301xy"_s;
    const FoldedText m_folded { m_source, CaseInsensitiveSearch | DiacriticInsensitiveSearch };
};

TEST_P(FoldedTextMap, MapsBack)
{
    ASSERT_EQ(m_folded.text(), u"assexy"_s);
    const MapCase &c = GetParam();
    EXPECT_EQ(m_folded.isBoundary(c.folded), c.boundary);
    if (c.boundary) {
        EXPECT_EQ(m_folded.sourceStart(c.folded), c.sourceStart);
        EXPECT_EQ(m_folded.sourceEnd(c.folded), c.sourceEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FoldedTextMap,
                         ::testing::Values(MapCase { 0, true, 0, 0 }, MapCase { 1, true, 1, 1 },
                                           MapCase { 2, false, 0, 0 }, MapCase { 3, true, 2, 2 },
                                           MapCase { 4, true, 4, 4 }, MapCase { 5, true, 5, 5 },
                                           MapCase { 6, true, 6, 6 }, MapCase { 7, false, 0, 0 },
                                           MapCase { -1, false, 0, 0 }),
                         [](const auto &info) { return "Folded" + std::to_string(info.index); });

TEST(FoldedText, SourceIndexToFolded)
{
    const FoldedText folded(u"A\u00DFe\u0301xy"_s,
                            CaseInsensitiveSearch | DiacriticInsensitiveSearch);
    EXPECT_EQ(folded.foldedIndex(0, true), 0);
    EXPECT_EQ(folded.foldedIndex(2, true), 3);
    // Inside "e" + U+0301: rounded to either end of the chunk.
    EXPECT_EQ(folded.foldedIndex(3, true), 4);
    EXPECT_EQ(folded.foldedIndex(3, false), 3);
    EXPECT_EQ(folded.foldedIndex(5, false), 5);
    EXPECT_EQ(folded.foldedIndex(6, true), 6);
    EXPECT_EQ(folded.foldedIndex(60, true), 6);
}

TEST(FoldedText, ChunkThatFoldsToNothing)
{
    // Folding source[1, 3) of "e" + U+0301 + "a": the lone mark vanishes.
    const FoldedText folded(u"e\u0301a"_s, 1, 3, DiacriticInsensitiveSearch);
    EXPECT_EQ(folded.text(), u"a"_s);
    EXPECT_TRUE(folded.isBoundary(0));
    EXPECT_EQ(folded.sourceStart(0), 2);
    EXPECT_EQ(folded.sourceEnd(0), 1);
    EXPECT_EQ(folded.sourceEnd(1), 3);
}

TEST(FoldedText, EmptyAndClampedRanges)
{
    const FoldedText empty(QString(), CaseInsensitiveSearch);
    EXPECT_TRUE(empty.text().isEmpty());
    EXPECT_TRUE(empty.isBoundary(0));
    EXPECT_EQ(empty.sourceStart(0), 0);
    const FoldedText clamped(u"ABC"_s, -4, 40, CaseInsensitiveSearch);
    EXPECT_EQ(clamped.text(), u"abc"_s);
    EXPECT_EQ(clamped.sourceEnd(3), 3);
}

} // namespace
