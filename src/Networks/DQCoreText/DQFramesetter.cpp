/*
 * Breaks the text of a DQTextStorage into lines, measures them and draws them. The
 * sizeForTextStorage() overloads all end in the longest one, which runs the storage's QTextLayout
 * line by line and places the baselines by its own arithmetic, not by Qt's line heights.
 * drawTextStorage() calls that same overload first and then draws from the lines, the baselines
 * and the layout it leaves behind, so the storage must not change in between. The baseline factors
 * are shared by the whole process behind one lock.
 */
#include "Networks/DQCoreText/DQFramesetter.h"

#include "Networks/DQCoreText/DQTextStorage.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

QMutex registryLock;

// Callers hold registryLock for as long as they use the returned reference.
QHash<QString, double> &baselineOffsetFactorsByFontPostScriptNames()
{
    static QHash<QString, double> factors;
    return factors;
}

// One character is enough here, because the storage has already turned the other line breaks into
// line separators in its layout text.
bool breaksLine(QChar c)
{
    return c == QChar::LineSeparator;
}

// The number of characters of the line that starts at \a start without fonts: up to and with
// the next line break.
qsizetype unwrappedLineLength(const QString &text, qsizetype start)
{
    // For "ab", a separator and "cd", a start of 0 gives 3 and a start of 3 gives 2. The separator
    // counts towards the line it ends, so the lines join without gaps.
    for (qsizetype i = start; i < text.size(); ++i) {
        if (breaksLine(text.at(i)))
            return i - start + 1;
    }
    return text.size() - start;
}

} // namespace

void DQFramesetter::setBaselineOffsetFactor(double factor, const QString &fontPostScriptName)
{
    QMutexLocker locker(&registryLock);
    baselineOffsetFactorsByFontPostScriptNames().insert(fontPostScriptName, factor);
}

double DQFramesetter::baselineOffsetFactor(const QString &fontPostScriptName)
{
    QMutexLocker locker(&registryLock);
    return baselineOffsetFactorsByFontPostScriptNames().value(fontPostScriptName, 0);
}

DQFramesetter &DQFramesetter::defaultFramesetter()
{
    static DQFramesetter framesetter;
    return framesetter;
}

QSizeF DQFramesetter::sizeForTextStorage(DQTextStorage &storage)
{
    return sizeForTextStorage(storage, QSizeF(unbounded, unbounded), nullptr);
}

QSizeF DQFramesetter::sizeForTextStorage(DQTextStorage &storage, const QSizeF &size,
                                         bool *didTruncate)
{
    return sizeForTextStorage(storage, size, didTruncate, nullptr, nullptr, nullptr, nullptr);
}

QSizeF DQFramesetter::sizeForTextStorage(DQTextStorage &storage, const QSizeF &size,
                                         bool *didTruncate, std::vector<DQLine> *lines,
                                         std::vector<float> *baselines, double *maxFirstLineWidth,
                                         double *maxLineWidth)
{
    const qsizetype length = storage.length();
    // Returns before any output argument is written, so a caller that passes them sets their
    // values beforehand.
    if (length == 0)
        return QSizeF(0, 0);

    // typesetter() has to come before layoutText(): building the layout is what fills the layout
    // text, which would otherwise still be that of the previous string.
    QTextLayout &typesetter = storage.typesetter();
    const QString &text = storage.layoutText();
    // Index 0 has a context since the text is not empty. The first character's style sets margins,
    // indent and line spacing for the whole block, even when later runs use other sizes.
    const DQTypographyContext context = storage.typographyContextForIndex(0).value();
    const double pointSize = context.font().pointSize();
    const double leading = context.leading();
    const double lineWidth = size.width() - context.leftMargin() - context.rightMargin();
    const double firstLineWidth = lineWidth - context.firstLineIndent();
    const bool fonts = DQFont::fontsAvailable();

    // A font without a registered factor adds 0, which leaves the plain cap height.
    double baseline = context.font().capHeight()
        + baselineOffsetFactor(context.font().postScriptName()) * pointSize;
    double width = 0;
    double height = 0;
    bool truncated = false;
    // When not even the first baseline fits, no line is made and the size stays 0 by 0.
    if (baseline > size.height()) {
        truncated = true;
    } else {
        if (fonts)
            typesetter.beginLayout();
        qsizetype start = 0;
        for (int index = 0;; ++index) {
            height = baseline;
            if (baselines)
                baselines->push_back(float(baseline));
            const bool first = index == 0;
            qsizetype count = 0;
            double typographicWidth = 0;
            int layoutLine = -1;
            if (fonts) {
                QTextLine line = typesetter.createLine();
                if (!line.isValid())
                    break;
                // The line breaks are suggested for the whole width; a width below one point
                // still takes one character, so the layout always ends.
                line.setLineWidth(std::clamp(first ? firstLineWidth : lineWidth, 0.0, 1.0e7));
                // Each line stays at the layout's origin, because drawTextStorage() works out the
                // position of every line itself.
                line.setPosition(QPointF(0, 0));
                // At least one character is taken, so start moves forward on each pass and the
                // loop ends.
                count = std::max<qsizetype>(1, line.textLength());
                typographicWidth = line.naturalTextWidth();
                layoutLine = line.lineNumber();
            } else {
                count = unwrappedLineLength(text, start);
            }
            const double nextBaseline = baseline + pointSize + leading;
            bool lastTruncated = false;
            // Looks one line ahead: if text remains but the next baseline would fall below the
            // height, this line takes all the rest. With a first baseline of 8.5, a point size of
            // 12, no leading and a height of 25, the baselines are 8.5 and 20.5; the next, 32.5,
            // is too low, so the second line is the last.
            if (start + count < length && nextBaseline > size.height()) {
                count = length - start;
                truncated = true;
                lastTruncated = true;
            }
            // The indent is added after rounding up: a first line of 40.2 with an indent of 10
            // measures 51.
            const double measured
                = std::ceil(typographicWidth) + (first ? context.firstLineIndent() : 0);
            if (lines)
                lines->push_back(DQLine { start, count, layoutLine, measured, lastTruncated });
            // The truncated line is left out, as its measured width is that of the part Qt fitted,
            // not of all the text it now holds.
            if (!lastTruncated)
                width = std::max(width, measured);
            start += count;
            if (start >= length)
                break;
            baseline = nextBaseline;
        }
        if (fonts)
            typesetter.endLayout();
    }
    if (didTruncate)
        *didTruncate = truncated;
    // Both widths are written even when no line was laid out. Neither is clamped, so margins wider
    // than the size make them negative.
    if (maxFirstLineWidth)
        *maxFirstLineWidth = firstLineWidth;
    if (maxLineWidth)
        *maxLineWidth = lineWidth;
    return QSizeF(width, height);
}

void DQFramesetter::drawTextStorage(DQTextStorage &storage, QPainter *painter,
                                    qint32 verticalAlignment, const QRectF &rect)
{
    if (storage.length() == 0 || !painter || !DQFont::fontsAvailable())
        return;
    std::vector<DQLine> lines;
    std::vector<float> baselines;
    double firstLineWidth = 0;
    double lineWidth = 0;
    // Besides measuring, this call leaves the laid-out lines in the storage's typesetter, where
    // the drawing below fetches them by their number.
    const QSizeF textSize = sizeForTextStorage(storage, rect.size(), nullptr, &lines, &baselines,
                                               &firstLineWidth, &lineWidth);
    if (lines.empty())
        return;
    const DQTypographyContext context = storage.typographyContextForIndex(0).value();
    // The share of the free width that goes to the left of a line. With 100 available and a text
    // 60 wide, left starts at 0, centre at 20 and right at 40. An alignment not listed below keeps
    // 1.
    double flush = 1;
    switch (context.alignment()) {
    case DQTextAlignmentLeft:
    case DQTextAlignmentJustified:
    case DQTextAlignmentNatural:
        flush = 0;
        break;
    case DQTextAlignmentRight:
        flush = 1;
        break;
    case DQTextAlignmentCenter:
        flush = 0.5;
        break;
    default:
        break;
    }
    Qt::TextElideMode elide = Qt::ElideLeft;
    switch (context.lineBreakMode()) {
    case DQLineBreakByTruncatingHead:
        elide = Qt::ElideLeft;
        break;
    case DQLineBreakByTruncatingMiddle:
        elide = Qt::ElideMiddle;
        break;
    case DQLineBreakByWordWrapping:
    case DQLineBreakByCharWrapping:
    case DQLineBreakByClipping:
    case DQLineBreakByTruncatingTail:
        elide = Qt::ElideRight;
        break;
    default:
        break;
    }
    // The text height ends at the last baseline. In a rect 50 high with the last baseline at 20,
    // 30 are free: the block moves down by 15 for alignment 1 and by 30 for 2, which puts the last
    // baseline on the bottom edge and the descent below it.
    const double freeHeight = rect.height() - textSize.height();
    const double offset = verticalAlignment == 1 ? freeHeight / 2
        : verticalAlignment == 2                 ? freeHeight
                                                 : 0;

    QTextLayout &typesetter = storage.typesetter();
    const QString &text = storage.layoutText();
    painter->save();
    // A text of one style carries its colour in the pen (DQTextStorage sets no formats then).
    painter->setPen(context.textColor());
    for (size_t i = 0; i < lines.size(); ++i) {
        const DQLine &line = lines[i];
        const double available = i == 0 ? firstLineWidth : lineWidth;
        const double baseline = rect.top() + double(baselines[i]) + offset;
        // The first line's available width already has the indent taken off, so the indent only
        // moves its start here.
        const double indent = context.leftMargin() + (i == 0 ? context.firstLineIndent() : 0);
        // DQLine::width includes the first line's indent while the available width does not, so
        // the indent is subtracted before the two are compared.
        if (i + 1 == lines.size()
            && (line.truncated
                || line.width - (i == 0 ? context.firstLineIndent() : 0) > available)) {
            // The last line: what is left of the text, cut to the width with the ellipsis.
            const auto style = storage.typographyContextForIndex(line.start).value_or(context);
            // The rest may span several lines of the text but is drawn as one: separators become
            // spaces, and the zero-width spaces that stand for the CR of a CR LF pair go. All of
            // it takes the style of its first character.
            QString rest = text.mid(line.start, line.length);
            rest.replace(QChar::LineSeparator, u' ');
            rest.remove(QChar(0x200B));
            const QFont font = style.font().qFont();
            const QFontMetricsF metrics(font);
            // Text that fits comes back unchanged, so the ellipsis shows only when something is
            // cut.
            const QString shown = metrics.elidedText(rest, elide, std::max(0.0, available));
            const double shownWidth = metrics.horizontalAdvance(shown);
            painter->setFont(font);
            painter->setPen(style.textColor());
            painter->drawText(
                QPointF(rect.left() + indent + (available - shownWidth) * flush, baseline), shown);
            break;
        }
        const QTextLine textLine = typesetter.lineAt(line.layoutLine);
        const double lineOffset = (available - textLine.naturalTextWidth()) * flush;
        // Qt draws a line from its top left corner, so the ascent is subtracted to bring its
        // baseline to the computed height.
        textLine.draw(painter,
                      QPointF(rect.left() + indent + lineOffset - textLine.x(),
                              baseline - textLine.ascent()));
    }
    painter->restore();
}
