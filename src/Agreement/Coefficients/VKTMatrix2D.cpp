/*
 * Row sums of squares, label handling and the removal of the first row and column for the integer
 * coincidence matrix. Labels live in two hashes beside the values, keyed by index, so code that
 * moves cells has to move the labels too.
 */
#include "Agreement/Coefficients/VKTMatrix2D.h"

quint64 VKTUIntegerMatrix2D::sumOfSquaresOfRow(quint64 row) const
{
    quint64 total = 0;
    for (quint64 column = 0; column < m_columns; ++column)
        total += valueAt(column, row) * valueAt(column, row);
    return total;
}

VKTUIntegerMatrix2D VKTUIntegerMatrix2D::submatrixWithoutFirstColumnAndRow() const
{
    // Tested before subtracting, because 0 − 1 would wrap to a huge unsigned size.
    const quint64 columns = m_columns > 0 ? m_columns - 1 : 0;
    const quint64 rows = m_rows > 0 ? m_rows - 1 : 0;
    VKTUIntegerMatrix2D sub(columns, rows);
    for (quint64 column = 0; column < columns; ++column)
        for (quint64 row = 0; row < rows; ++row)
            sub.setValue(valueAt(column + 1, row + 1), column, row);
    // The label of index 0 goes with its column; the others shift like the values, where cell (2,
    // 1) becomes (1, 0).
    for (auto it = m_byColumn.cbegin(); it != m_byColumn.cend(); ++it)
        if (it.key() >= 1)
            sub.setObjectValueForColumn(it.value(), it.key() - 1);
    for (auto it = m_byRow.cbegin(); it != m_byRow.cend(); ++it)
        if (it.key() >= 1)
            sub.setObjectValueForRow(it.value(), it.key() - 1);
    return sub;
}

void VKTUIntegerMatrix2D::setObjectValueForColumn(const QVariant &label, quint64 column)
{
    m_byColumn.insert(column, label);
}

void VKTUIntegerMatrix2D::setObjectValueForRow(const QVariant &label, quint64 row)
{
    m_byRow.insert(row, label);
}

quint64 VKTUIntegerMatrix2D::indexOf(const QHash<quint64, QVariant> &labels, const QVariant &label)
{
    // An answer of 0 can also mean a real match at index 0, so callers cannot tell the two apart.
    if (!label.isValid())
        return 0;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        if (it.value() == label)
            return it.key();
    return 0;
}
