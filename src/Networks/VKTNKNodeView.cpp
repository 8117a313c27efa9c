#include "Networks/VKTNKNodeView.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr double insets = 17.0;
constexpr double spacingAfterIcon = 4.0;
// Sizes in pixels, which are the canvas's points whatever the screen's resolution, so a title
// wraps the same on every display.
constexpr int titlePixelSize = 16;
constexpr int commentPixelSize = 15;
// The fixed step of the lines of each block. A block measures its lines times the step, so a
// program without fonts (no QGuiApplication), which can only count the lines the text breaks
// itself, stores the same frames as the application for every block that needs no wrapping.
constexpr double titleLineStep = 19.0;
constexpr double commentLineStep = 18.0;

bool hasFonts()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

QFont titleFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(titlePixelSize);
    font.setBold(true);
    return font;
}

QFont commentFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(commentPixelSize);
    return font;
}

// The number of lines of \a text laid out in \a font, \a width wide, the first line
// \a firstLineWidth wide, at most \a maxLines (0: no limit). Widths below one point are taken as
// one point, so every line takes at least one character and the layout ends.
int laidOutLines(const QString &text, const QFont &font, double width, double firstLineWidth,
                 int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (maxLines == 0 || lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1.0, lines == 0 ? firstLineWidth : width));
        line.setPosition(QPointF(0, lines * line.height()));
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// The lines \a text breaks itself, as the layout breaks them: one more than its line
// separators (a separator at the end opens an empty line), at most \a maxLines (0: no limit).
int brokenLines(const QString &text, int maxLines)
{
    const int lines = int(text.count(QChar::LineSeparator)) + 1;
    return maxLines == 0 ? lines : std::min(lines, maxLines);
}

int lineCount(const QString &text, QFont (*font)(), double width, double firstLineWidth,
              int maxLines)
{
    if (!hasFonts())
        return brokenLines(text, maxLines);
    return laidOutLines(text, font(), width, firstLineWidth, maxLines);
}

} // namespace

double VKTNKNodeView::contentInsetX()
{
    return insets;
}

double VKTNKNodeView::contentInsetY()
{
    return insets;
}

double VKTNKNodeView::iconSpacing()
{
    return spacingAfterIcon;
}

double VKTNKNodeView::titleLineHeight()
{
    return titleLineStep;
}

double VKTNKNodeView::commentLineHeight()
{
    return commentLineStep;
}

int VKTNKNodeView::commentLineLimit(bool hasPreview)
{
    return hasPreview ? 3 : 10;
}

double VKTNKNodeView::titleHeightForPrefix(const QString &prefix, const QString &title,
                                           double width, double iconWidth)
{
    const double contentWidth = width - 2 * contentInsetX();
    if (!(contentWidth > 0))
        return 0;
    QString text = title;
    if (!prefix.isEmpty())
        text = title.isEmpty() ? prefix : prefix + u' ' + title;
    // An empty title still takes the line the node shows.
    if (text.isEmpty())
        text = u" "_s;
    const double iconSpace = iconWidth > 0 ? iconWidth + iconSpacing() : 0;
    return titleLineStep * lineCount(text, titleFont, contentWidth, contentWidth - iconSpace, 0);
}

double VKTNKNodeView::commentHeightForComment(const QString &comment, double width, bool hasPreview)
{
    const double contentWidth = width - 2 * contentInsetX();
    if (!(contentWidth > 0) || comment.isEmpty())
        return 0;
    QString text = comment;
    // The comment's line breaks break the block's lines.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', QChar::LineSeparator);
    text.replace(u'\n', QChar::LineSeparator);
    return commentLineStep
        * lineCount(text, commentFont, contentWidth, contentWidth, commentLineLimit(hasPreview));
}
