#pragma once

#include <QString>

/*!
    \brief The measures of a network node: its content insets and the heights of its title and
    comment blocks, as the node view lays them out. The actions that place new nodes size them
    with the same functions, so a node made by an action and a node drawn by the view agree.

    A node's content is its width less twice the horizontal inset. The title block is the
    prefix (a document's or quotation's number) and the title, typeset as one paragraph in the
    bold title font; its first line starts after the icon. The comment block is the comment's
    plain text in the comment font, at most commentLineLimit() lines (fewer under a preview).

    A block measures its number of lines times a fixed line height of its own; the lines are
    those QTextLayout makes of the text in the block's font, sized in pixels (the canvas's
    points) so that the screen's resolution does not change them. Without a QGuiApplication (no
    fonts) the lines are only those the text breaks itself (its line separators): a program
    without fonts stores the same frames as the application wherever no line needs wrapping.

    \note Thread: any (each call lays out its own text).
*/
class VKTNKNodeView
{
public:
    // 17.0 points each.
    static double contentInsetX();
    static double contentInsetY();
    // The space between the icon and the first line of the title, in points.
    static double iconSpacing();
    // The height of one line of the title and of the comment block, in points.
    static double titleLineHeight();
    static double commentLineHeight();
    // The most comment lines a node shows, with or without a preview.
    static int commentLineLimit(bool hasPreview);

    // The height of \a prefix and \a title typeset for the content width of a node \a width
    // wide, the first line shortened by \a iconWidth (and the spacing when there is an icon).
    // One line's height for an empty title; 0 when the content width is not positive.
    static double titleHeightForPrefix(const QString &prefix, const QString &title, double width,
                                       double iconWidth);
    // The height of \a comment typeset for the content width of a node \a width wide; 0 for an
    // empty comment or a content width that is not positive.
    static double commentHeightForComment(const QString &comment, double width, bool hasPreview);
};
