#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <limits>
#include <vector>

class DQTextStorage;
class QPainter;

// One line laid out by the framesetter: [start, start + length) of the storage's text.
struct DQLine
{
    qsizetype start = 0;
    qsizetype length = 0;
    int layoutLine = -1; // the line of the storage's typesetter, -1 without fonts
    double width = 0; // the typographic width rounded up, the first line's indent added
    bool truncated = false; // the last line, holding all the text that did not fit
};

/*!
    \brief Breaks a text storage into lines within a width and a height, answers the size they
    take and draws them, the last line truncated with "…" when the text does not fit.

    The first baseline lies the font's cap height (plus a registered factor times the point size)
    below the top; each further line the point size plus the leading below the one before. The
    answered height is the last baseline: the descent below it is not counted. The answered width
    is the widest line that is not truncated.

    Without fonts (no QGuiApplication: a headless program) lines break only where the text breaks
    them and measure no width; their baselines are those the application gives, the cap height
    taken from the faces' own proportions.

    \note Thread: the registry of factors is locked; a storage is used by one thread at a time.
*/
class DQFramesetter
{
public:
    static constexpr double unbounded = std::numeric_limits<double>::max();

    static void setBaselineOffsetFactor(double factor, const QString &fontPostScriptName);
    static double baselineOffsetFactor(const QString &fontPostScriptName);
    static DQFramesetter &defaultFramesetter();

    // The size of \a storage without bounds.
    QSizeF sizeForTextStorage(DQTextStorage &storage);
    // The size of \a storage within \a size; \a didTruncate (when given) is set when the lines
    // do not all fit.
    QSizeF sizeForTextStorage(DQTextStorage &storage, const QSizeF &size, bool *didTruncate);
    QSizeF sizeForTextStorage(DQTextStorage &storage, const QSizeF &size, bool *didTruncate,
                              std::vector<DQLine> *lines, std::vector<float> *baselines,
                              double *maxFirstLineWidth, double *maxLineWidth);
    // Draws the lines of \a storage into \a rect of a painter whose y axis points down, the
    // first baseline at the cap height below the top. Vertical alignment 0 puts the block at the
    // top, 1 half and 2 all of the free height below it.
    void drawTextStorage(DQTextStorage &storage, QPainter *painter, qint32 verticalAlignment,
                         const QRectF &rect);
};
