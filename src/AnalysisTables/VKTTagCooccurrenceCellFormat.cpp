#include "AnalysisTables/VKTTagCooccurrenceCellFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace VKTTagCooccurrenceCellFormat {

QString cellText(qint64 pairs, double coefficient, bool showsCounts, bool showsCoefficients)
{
    if (pairs <= 0)
        return QString();
    QStringList parts;
    if (showsCounts)
        parts.append(QString::number(pairs));
    if (showsCoefficients) {
        const QString value = QString::asprintf("%.2f", coefficient);
        parts.append(showsCounts ? u"(%1)"_s.arg(value) : value);
    }
    return parts.join(u' ');
}

QRectF textFrame(const QRectF &cellFrame, double textHeight, bool showsCoefficients)
{
    QRectF frame(cellFrame.x(), cellFrame.y() + std::floor((cellFrame.height() - textHeight) / 2),
                 cellFrame.width(), textHeight);
    if (showsCoefficients)
        frame.setWidth(cellFrame.width() - (textHeight + 6));
    else
        frame.setWidth(std::floor(cellFrame.width() * 0.5 + 3));
    return frame;
}

QRectF ringSquare(const QRectF &textFrame, double textHeight)
{
    return QRectF(textFrame.x() + textFrame.width() + 2, textFrame.y(), textHeight, textHeight);
}

QRectF ringHole(const QRectF &ringSquare)
{
    return ringSquare.adjusted(4, 4, -4, -4);
}

QString cellToolTip(const QString &columnName, const QString &rowName)
{
    return u"%1 \u2013\n%2"_s.arg(columnName, rowName);
}

double headerHeight(bool showsExtendedHeaders)
{
    return showsExtendedHeaders ? 46 : 25;
}

double suffixColumnWidth(double widestSuffix, bool showsExtendedHeaders)
{
    if (!showsExtendedHeaders || widestSuffix <= 0)
        return 0;
    return std::ceil(widestSuffix) + 4;
}

double fittedColumnWidth(double titleWidth, double minimumWidth, double maximumWidth)
{
    return std::clamp(titleWidth + 8, minimumWidth, std::max(minimumWidth, maximumWidth));
}

bool isCellInGrid(qint64 row, qint64 column, quint64 rows, quint64 columns)
{
    return row >= 0 && column >= 0 && quint64(row) < rows && quint64(column) < columns;
}

bool canMoveLeft(qint64 selectedColumn)
{
    return selectedColumn >= 1;
}

bool canMoveRight(qint64 selectedColumn, quint64 columns)
{
    // No selection is the largest signed integer: it never moves, whatever the width.
    return selectedColumn >= 0 && selectedColumn != std::numeric_limits<qint64>::max()
        && quint64(selectedColumn) + 1 < columns;
}

} // namespace VKTTagCooccurrenceCellFormat
