// The text editor's view rules: the matches of a search (never overlapping, whole composed
// characters, folded case), which of them are drawn, the find status and the start of a document.

#include "Editors/VKTTextEditorRules.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace VKTTextEditorRules;

namespace {

QList<qint64> locations(const QList<Platform::Range> &ranges)
{
    QList<qint64> result;
    for (const Platform::Range &range : ranges)
        result.append(range.location);
    return result;
}

TEST(TextEditorRules, FindRanges)
{
    const QString loneSurrogate(QChar(0xD800));
    struct Case
    {
        const char *name;
        QString text;
        QString search;
        bool ignoreCase;
        std::optional<QList<qint64>> expected;
    };
    const Case cases[] = {
        { "empty search string", u"abc"_s, QString(), false, std::nullopt },
        { "two letters in four never overlap", u"aaaa"_s, u"aa"_s, false, QList<qint64> { 0, 2 } },
        { "longer than the text", u"ab"_s, u"abc"_s, false, QList<qint64> {} },
        { "no match", u"abc"_s, u"x"_s, false, QList<qint64> {} },
        { "case kept", u"Ab ab AB"_s, u"ab"_s, false, QList<qint64> { 3 } },
        { "case folded", u"Ab ab AB"_s, u"ab"_s, true, QList<qint64> { 0, 3, 6 } },
        { "no match inside a composed character", u"e\u0301 e"_s, u"e"_s, false,
          QList<qint64> { 3 } },
        { "lone surrogate in the search string", u"abc"_s, loneSurrogate, false, QList<qint64> {} },
        { "empty text", QString(), u"a"_s, false, QList<qint64> {} },
    };
    for (const Case &c : cases) {
        const auto ranges = findRanges(c.text, c.search, c.ignoreCase);
        ASSERT_EQ(ranges.has_value(), c.expected.has_value()) << c.name;
        if (ranges)
            EXPECT_EQ(locations(*ranges), *c.expected) << c.name;
    }
}

TEST(TextEditorRules, ShownFindMatchesAndStatus)
{
    const QList<qsizetype> shown = shownFindIndices(250, 180);
    EXPECT_EQ(shown.size(), 101);
    EXPECT_EQ(shown.first(), 0);
    EXPECT_EQ(shown.at(99), 99);
    EXPECT_EQ(shown.last(), 180) << "the current match wherever it lies";
    EXPECT_EQ(shownFindIndices(250, 50).size(), 100) << "current among the first";
    EXPECT_EQ(shownFindIndices(3, 7).size(), 3) << "an index beyond the matches adds nothing";
    EXPECT_TRUE(shownFindIndices(0, 0).isEmpty());

    EXPECT_EQ(findIndexAfterSearch(180, 250), 180);
    EXPECT_EQ(findIndexAfterSearch(3, 3), 0);
    EXPECT_EQ(findIndexAfterSearch(5, 0), 0);

    EXPECT_EQ(findStatusText(3, 0, false), u"1/3"_s);
    EXPECT_EQ(findStatusText(250, 180, false), u"181/250"_s);
    EXPECT_EQ(findStatusText(0, 0, false), u"0"_s);
    EXPECT_EQ(findStatusText(0, 0, true), QString());
}

TEST(TextEditorRules, StartOfDocumentStaysInTheText)
{
    EXPECT_EQ(naturalRangeAtStartOfDocument(12), VKTNaturalRangeMake(0, 1));
    EXPECT_EQ(naturalRangeAtStartOfDocument(1), VKTNaturalRangeMake(0, 1));
    EXPECT_EQ(naturalRangeAtStartOfDocument(0), VKTNaturalRangeMake(0, 0)) << "empty text";
}

} // namespace
