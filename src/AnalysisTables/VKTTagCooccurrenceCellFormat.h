#pragma once

#include <QRectF>
#include <QString>
#include <QtGlobal>

/*!
    The texts and places of a code co-occurrence table's cells and headings, shared by the view
    and its cell; pure, without widgets. Frames are in flipped coordinates (y grows downwards).

    A cell's text: nothing without pairs; otherwise the count ("%li") and, with coefficients, the
    coefficient ("%.2f", in parentheses after the count when both are shown), joined by a blank.
    It is drawn right-aligned in the text frame: vertically centred on the text's height; with
    coefficients the frame leaves room for the imbalance ring at its right (the text's height and
    6 more), without them it ends just right of the cell's middle.

    \note Thread: any.
*/
namespace VKTTagCooccurrenceCellFormat {

// "", "12", "0.35" or "12 (0.35)".
QString cellText(qint64 pairs, double coefficient, bool showsCounts, bool showsCoefficients);
// The frame the text is drawn in, for a text of height \a textHeight.
QRectF textFrame(const QRectF &cellFrame, double textHeight, bool showsCoefficients);
// The square the imbalance ring is drawn in: the text's height wide, 2 right of the text frame.
QRectF ringSquare(const QRectF &textFrame, double textHeight);
// The ring's inner circle: the square inset by 4 on every side.
QRectF ringHole(const QRectF &ringSquare);

// The tool tip of a cell: "<column code> –\n<row code>".
QString cellToolTip(const QString &columnName, const QString &rowName);
// The header's height: 46 with extended headers, else 25.
double headerHeight(bool showsExtendedHeaders);
// The width kept for the groundedness suffix of the row headings: the widest suffix rounded up
// and 4 more; 0 when it is 0 or extended headers are off.
double suffixColumnWidth(double widestSuffix, bool showsExtendedHeaders);
// A column's width fitted to its title: the title's width and 8, within the column's limits.
double fittedColumnWidth(double titleWidth, double minimumWidth, double maximumWidth);

// Whether the cell lies in a grid of \a rows × \a columns (so that it is drawn as selected,
// redrawn and scrolled to). The largest signed integer is no selection.
bool isCellInGrid(qint64 row, qint64 column, quint64 rows, quint64 columns);
// Whether the selection can move one column to the left (the left arrow), or to the right:
// the step is taken in unsigned numbers, so that no selection (the largest signed integer)
// cannot move right and nothing overflows.
bool canMoveLeft(qint64 selectedColumn);
bool canMoveRight(qint64 selectedColumn, quint64 columns);

} // namespace VKTTagCooccurrenceCellFormat
