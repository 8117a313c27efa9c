#pragma once

#include <QString>

class DQTypographyContext;

/*!
    \brief The sizing rules of a network node, shared by the node view (which derives from this
    class) and by the actions that size new and changed nodes, so that a node made by an action
    and a node laid out by the view agree.

    A node's content is its width less twice the horizontal inset (17 points). The title block is
    the title typeset in "HelveticaNeue-Medium" 14 with its first line indented past the icon and
    the prefix (the prefix measured in the same font, leading 2); the comment block is the comment
    in "HelveticaNeue-Italic" 12, leading 2. Both are measured by the framesetter without a height
    limit, so a block's height is its last baseline (DQFramesetter), unrounded: the actions take
    the ceiling.

    Without a QGuiApplication (a headless program, no font database) the blocks break only where
    their text breaks itself, and the baselines are those of the faces' own proportions: such a
    program stores the same frames as the application for every block that needs no wrapping.

    \note Thread: any (each call typesets its own text).
*/
class VKTNKNodeViewMeasures
{
public:
    // 17.0 points each.
    static double contentInsetX();
    static double contentInsetY();

    // The title height for a node \a width wide: the content-width form with the width less
    // twice the inset.
    static double titleHeightForPrefix(const QString &prefix, const QString &title, double width,
                                       double iconWidth);
    // The title height for a content width; 0 when the content width is not positive. An empty
    // title measures 0.
    static double titleHeightForPrefixContentWidth(const QString &prefix, const QString &title,
                                                   double contentWidth, double iconWidth);
    // The first-line indent of a title after an icon \a iconWidth and a prefix \a prefixWidth
    // wide: both widths, and 3 points after each that is there.
    static double titleIndent(double iconWidth, double prefixWidth);
    // The width the prefix takes in the title font within \a contentWidth, rounded up.
    static double prefixWidthForPrefix(const QString &prefix, double contentWidth);

    // The comment height for a node \a width wide.
    static double commentHeightForComment(const QString &comment, double width, bool hasPreview);
    // The comment's height for a content width, + 4 with a preview, + 6; 0 when the content
    // width is not positive (an empty comment measures 6, 10 with a preview).
    static double commentHeightForCommentContentWidth(const QString &comment, double contentWidth,
                                                      bool hasPreview);

    // The text styles of the node's title (with its first-line indent), prefix and comment.
    static DQTypographyContext titleTypographyContext(double firstLineIndent);
    static DQTypographyContext prefixTypographyContext();
    static DQTypographyContext commentTypographyContext();
};
