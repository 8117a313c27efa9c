#pragma once

// Blocks that need no wrapping, with the heights they measure in a node 155 points wide. Both the
// application (fonts) and a program without fonts must give these: the frames they store for
// new nodes depend on them.

#include "Networks/VKTNKNodeView.h"

#include <QString>

#include <gtest/gtest.h>

namespace NodeMeasureTest {

using namespace Qt::StringLiterals;

struct UnwrappedCase
{
    const char *name;
    bool comment; // the comment block, else the title block
    QString prefix;
    QString text;
    bool hasPreview;
    double lines; // times the block's line height
};

inline void PrintTo(const UnwrappedCase &c, std::ostream *out)
{
    *out << c.name;
}

inline double measured(const UnwrappedCase &c)
{
    return c.comment ? VKTNKNodeView::commentHeightForComment(c.text, 155.0, c.hasPreview)
                     : VKTNKNodeView::titleHeightForPrefix(c.prefix, c.text, 155.0, 16.0);
}

inline double expected(const UnwrappedCase &c)
{
    return c.lines
        * (c.comment ? VKTNKNodeView::commentLineHeight() : VKTNKNodeView::titleLineHeight());
}

inline QString twentyLines()
{
    QString text = u"line 0"_s;
    for (int i = 1; i < 20; ++i)
        text += u"\nline "_s + QString::number(i);
    return text;
}

inline const auto unwrappedCases = ::testing::Values(
    UnwrappedCase { "ShortTitle", false, {}, u"Joy"_s, false, 1 },
    UnwrappedCase { "PrefixAndTitle", false, u"2"_s, u"Joy"_s, false, 1 },
    UnwrappedCase { "EmptyTitle", false, {}, {}, false, 1 },
    UnwrappedCase { "LineFeedInATitleIsNoBreak", false, {}, u"a\nb"_s, false, 1 },
    UnwrappedCase { "OneCommentLine", true, {}, u"short"_s, false, 1 },
    UnwrappedCase { "EveryKindOfLineBreak", true, {}, u"a\nb\r\nc\rd"_s, false, 4 },
    UnwrappedCase { "BreakAtTheEndOpensALine", true, {}, u"a\n"_s, false, 2 },
    UnwrappedCase { "EmptyLines", true, {}, u"a\n\nb"_s, false, 3 },
    UnwrappedCase { "LinesCutAtTheLimit", true, {}, twentyLines(), false, 10 },
    UnwrappedCase { "LinesCutUnderAPreview", true, {}, twentyLines(), true, 3 },
    UnwrappedCase { "EmptyComment", true, {}, {}, false, 0 });

inline std::string caseName(const ::testing::TestParamInfo<UnwrappedCase> &info)
{
    return info.param.name;
}

} // namespace NodeMeasureTest
