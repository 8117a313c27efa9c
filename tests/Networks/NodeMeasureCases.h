#pragma once

// Blocks that need no wrapping, with the heights they measure in a node 155 points wide (content
// width 121). Both the application (fonts) and a program without fonts must give these: the
// frames they store for new nodes depend on them. A block measures its last baseline: the cap
// height of its face (1456/2048 of the size, as the faces give it) and one line step (size +
// leading) per further line; a comment adds 6 points, and 4 more under a preview.

#include "Networks/VKTNKNodeViewMeasures.h"

#include <QString>

#include <gtest/gtest.h>

namespace NodeMeasureTest {

using namespace Qt::StringLiterals;

inline constexpr double titleCapHeight = 14 * 1456.0 / 2048.0; // "HelveticaNeue-Medium" 14
inline constexpr double commentCapHeight = 12 * 1456.0 / 2048.0; // "HelveticaNeue-Italic" 12
inline constexpr double titleStep = 14.0; // no leading
inline constexpr double commentStep = 12.0 + 2.0; // leading 2

struct UnwrappedCase
{
    const char *name;
    bool comment; // the comment block, else the title block
    QString prefix;
    QString text;
    bool hasPreview;
    double height;
};

inline void PrintTo(const UnwrappedCase &c, std::ostream *out)
{
    *out << c.name;
}

inline double measured(const UnwrappedCase &c)
{
    return c.comment ? VKTNKNodeViewMeasures::commentHeightForComment(c.text, 155.0, c.hasPreview)
                     : VKTNKNodeViewMeasures::titleHeightForPrefix(c.prefix, c.text, 155.0, 16.0);
}

inline QString twentyLines()
{
    QString text = u"line 0"_s;
    for (int i = 1; i < 20; ++i)
        text += u"\nline "_s + QString::number(i);
    return text;
}

inline const auto unwrappedCases = ::testing::Values(
    UnwrappedCase { "ShortTitle", false, {}, u"Joy"_s, false, titleCapHeight },
    UnwrappedCase { "PrefixAndTitle", false, u"2"_s, u"Joy"_s, false, titleCapHeight },
    UnwrappedCase { "EmptyTitle", false, {}, {}, false, 0 },
    UnwrappedCase {
        "LineFeedInATitleBreaksIt", false, {}, u"a\nb"_s, false, titleCapHeight + titleStep },
    UnwrappedCase { "OneCommentLine", true, {}, u"short"_s, false, commentCapHeight + 6 },
    UnwrappedCase {
        "OneCommentLineUnderAPreview", true, {}, u"short"_s, true, commentCapHeight + 10 },
    UnwrappedCase { "EveryKindOfLineBreak",
                    true,
                    {},
                    u"a\nb\r\nc\rd\u2029e"_s,
                    false,
                    commentCapHeight + 4 * commentStep + 6 },
    UnwrappedCase { "BreakAtTheEndOpensNoLine", true, {}, u"a\n"_s, false, commentCapHeight + 6 },
    UnwrappedCase {
        "EmptyLines", true, {}, u"a\n\nb"_s, false, commentCapHeight + 2 * commentStep + 6 },
    UnwrappedCase { "EveryLineCounts",
                    true,
                    {},
                    twentyLines(),
                    false,
                    commentCapHeight + 19 * commentStep + 6 },
    UnwrappedCase { "EmptyComment", true, {}, {}, false, 6 },
    UnwrappedCase { "EmptyCommentUnderAPreview", true, {}, {}, true, 10 });

inline std::string caseName(const ::testing::TestParamInfo<UnwrappedCase> &info)
{
    return info.param.name;
}

} // namespace NodeMeasureTest
