/*
 * Measures a node's title, prefix and comment by laying the text out and reading back its size.
 * Functions that take the node's width subtract the insets and pass the rest to their
 * content-width counterparts. A title takes two passes: the prefix's width is found first and,
 * with the icon's, becomes the first-line indent the title is wrapped with.
 */
#include "Networks/VKTNKNodeViewMeasures.h"

#include "Networks/DQCoreText/DQFramesetter.h"
#include "Networks/DQCoreText/DQTextStorage.h"
#include "Networks/DQCoreText/DQTypographyContext.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double insets = 17.0;
constexpr double spacingAfterIconAndPrefix = 3.0;
// Added on top of commentSpacing, not in its place: with a preview the two make 4 + 6 = 10.
constexpr double commentSpacingWithPreview = 4.0;
constexpr double commentSpacing = 6.0;
const QString titleFontName = u"HelveticaNeue-Medium"_s;
const QString prefixFontName = u"HelveticaNeue"_s;
const QString commentFontName = u"HelveticaNeue-Italic"_s;

// The width is fixed and the height unbounded, so the result grows with the number of wrapped
// lines. Font, leading and indent come from the context alone.
double heightOf(const QString &text, const DQTypographyContext &context, double contentWidth)
{
    DQTextStorage storage(text, context);
    return DQFramesetter::defaultFramesetter()
        .sizeForTextStorage(storage, QSizeF(contentWidth, DQFramesetter::unbounded), nullptr)
        .height();
}

} // namespace

double VKTNKNodeViewMeasures::contentInsetX()
{
    return insets;
}

double VKTNKNodeViewMeasures::contentInsetY()
{
    return insets;
}

DQTypographyContext VKTNKNodeViewMeasures::titleTypographyContext(double firstLineIndent)
{
    // A paragraph style whose only setting is the indent: word wrap, natural alignment, no leading.
    DQTypographyContext context;
    context.setFont(DQFont(titleFontName, 14.0));
    context.setLineBreakMode(DQLineBreakByWordWrapping);
    context.setAlignment(DQTextAlignmentNatural);
    context.setLeading(0);
    // Only the first line is indented; wrapped lines start at the content's left edge, under the
    // icon and prefix.
    context.setFirstLineIndent(firstLineIndent);
    return context;
}

DQTypographyContext VKTNKNodeViewMeasures::prefixTypographyContext()
{
    DQTypographyContext context;
    context.setFont(DQFont(prefixFontName, 14.0));
    context.setLeading(2.0);
    context.setTextColor(QColor::fromRgbF(0, 0, 0, 0.6f));
    return context;
}

// Comment heights are measured with this context, so changing its font or leading changes the
// height of commented nodes.
DQTypographyContext VKTNKNodeViewMeasures::commentTypographyContext()
{
    DQTypographyContext context;
    context.setFont(DQFont(commentFontName, 12.0));
    context.setLeading(2.0);
    context.setTextColor(QColor::fromRgbF(0, 0, 0, 0.6f));
    return context;
}

double VKTNKNodeViewMeasures::titleIndent(double iconWidth, double prefixWidth)
{
    // Each gap is added only when its own item has a width. Icon 16 and prefix 20 give 20 + 16 + 3
    // + 3 = 42, prefix 20 alone gives 23, and neither gives 0.
    return prefixWidth + iconWidth + (iconWidth > 0 ? spacingAfterIconAndPrefix : 0)
        + (prefixWidth > 0 ? spacingAfterIconAndPrefix : 0);
}

double VKTNKNodeViewMeasures::prefixWidthForPrefix(const QString &prefix, double contentWidth)
{
    // The class measures the prefix in the title font (the view draws it in the regular face).
    DQTypographyContext context;
    context.setFont(DQFont(titleFontName, 14.0));
    context.setLeading(2.0);
    DQTextStorage storage(prefix, context);
    // Rounded up so that the indent is never narrower than the prefix: 20.2 becomes 21.
    return std::ceil(
        DQFramesetter::defaultFramesetter()
            .sizeForTextStorage(storage, QSizeF(contentWidth, DQFramesetter::unbounded), nullptr)
            .width());
}

double VKTNKNodeViewMeasures::titleHeightForPrefix(const QString &prefix, const QString &title,
                                                   double width, double iconWidth)
{
    // The inset is taken off both sides: a node 234 wide leaves 234 - 34 = 200 for content.
    return titleHeightForPrefixContentWidth(prefix, title, width - 2 * contentInsetX(), iconWidth);
}

double VKTNKNodeViewMeasures::titleHeightForPrefixContentWidth(const QString &prefix,
                                                               const QString &title,
                                                               double contentWidth,
                                                               double iconWidth)
{
    // A node too narrow for any content measures nothing (not only one exactly as wide as its
    // insets: a narrower one would otherwise take a line per character).
    if (!(contentWidth > 0))
        return 0;
    // The prefix is not part of the text measured below; it only shortens the first line. With
    // content width 200 and an indent of 42, the first line has 158 and later lines have 200.
    const double indent = titleIndent(iconWidth, prefixWidthForPrefix(prefix, contentWidth));
    return heightOf(title, titleTypographyContext(indent), contentWidth);
}

double VKTNKNodeViewMeasures::commentHeightForComment(const QString &comment, double width,
                                                      bool hasPreview)
{
    return commentHeightForCommentContentWidth(comment, width - 2 * contentInsetX(), hasPreview);
}

double VKTNKNodeViewMeasures::commentHeightForCommentContentWidth(const QString &comment,
                                                                  double contentWidth,
                                                                  bool hasPreview)
{
    // Written as a negation so that a NaN width also returns 0. This exit leaves out the spacing
    // too: a node 34 wide gets 0, not 6.
    if (!(contentWidth > 0))
        return 0;
    // The spacing is added whatever the text, an empty comment included. Text 30 high gives 36, or
    // 40 with a preview.
    return heightOf(comment, commentTypographyContext(), contentWidth)
        + (hasPreview ? commentSpacingWithPreview : 0) + commentSpacing;
}
