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
constexpr double titlePointSize = 12.0;
constexpr double commentPointSize = 11.0;
// One line of either font where no fonts can be read (no QGuiApplication).
constexpr double nominalLineHeight = 16.0;

bool hasFonts()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

QFont titleFont()
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(titlePointSize);
    font.setBold(true);
    return font;
}

QFont commentFont()
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(commentPointSize);
    return font;
}

// The height of \a text laid out in \a font, \a width wide, the first line \a firstLineWidth wide,
// at most \a maxLines lines (0: no limit). Widths below one point are taken as one point, so
// every line takes at least one character and the layout ends.
double layoutHeight(const QString &text, const QFont &font, double width, double firstLineWidth,
                    int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    int lines = 0;
    while (maxLines == 0 || lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1.0, lines == 0 ? firstLineWidth : width));
        line.setPosition(QPointF(0, height));
        height += line.height();
        ++lines;
    }
    layout.endLayout();
    return height;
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
    if (!hasFonts())
        return nominalLineHeight;
    QString text = title;
    if (!prefix.isEmpty())
        text = title.isEmpty() ? prefix : prefix + u' ' + title;
    // An empty title still takes the line the node shows.
    if (text.isEmpty())
        text = u" "_s;
    const double iconSpace = iconWidth > 0 ? iconWidth + iconSpacing() : 0;
    return layoutHeight(text, titleFont(), contentWidth, contentWidth - iconSpace, 0);
}

double VKTNKNodeView::commentHeightForComment(const QString &comment, double width, bool hasPreview)
{
    const double contentWidth = width - 2 * contentInsetX();
    if (!(contentWidth > 0) || comment.isEmpty())
        return 0;
    if (!hasFonts())
        return nominalLineHeight;
    QString text = comment;
    // The comment's line breaks break the block's lines.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', QChar::LineSeparator);
    text.replace(u'\n', QChar::LineSeparator);
    return layoutHeight(text, commentFont(), contentWidth, contentWidth,
                        commentLineLimit(hasPreview));
}
