#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <vector>

/*!
    \brief Dense two-dimensional matrices of the coincidence tables, stored row-major: the value
    of column c and row r is element r × columns + c. Indices are not range-tested.

    The integer matrix can label its columns and rows with code sets or codes (compared by
    value); the reverse lookup of a label never set answers 0.
*/
template<class T> class VKTMatrix2DValues
{
public:
    VKTMatrix2DValues(quint64 columns, quint64 rows)
        : m_columns(columns)
        , m_rows(rows)
        , m_values(size_t(columns * rows), T(0))
    { }

    quint64 columns() const { return m_columns; }
    quint64 rows() const { return m_rows; }
    void setValue(T value, quint64 column, quint64 row)
    {
        m_values[size_t(row * m_columns + column)] = value;
    }
    void addValue(T value, quint64 column, quint64 row)
    {
        m_values[size_t(row * m_columns + column)] += value;
    }
    T valueAt(quint64 column, quint64 row) const
    {
        return m_values[size_t(row * m_columns + column)];
    }
    T sum() const
    {
        T total(0);
        for (const T value : m_values)
            total += value;
        return total;
    }
    T diagonalSum() const
    {
        T total(0);
        const quint64 n = m_columns < m_rows ? m_columns : m_rows;
        for (quint64 i = 0; i < n; ++i)
            total += valueAt(i, i);
        return total;
    }
    T sumOfColumn(quint64 column) const
    {
        T total(0);
        for (quint64 row = 0; row < m_rows; ++row)
            total += valueAt(column, row);
        return total;
    }
    T sumOfRow(quint64 row) const
    {
        T total(0);
        for (quint64 column = 0; column < m_columns; ++column)
            total += valueAt(column, row);
        return total;
    }
    // Each row in order after a line break, its values joined by two blanks.
    QString debugDescription() const
    {
        QString text = QStringLiteral("<VKTMatrix2D %1 × %2>").arg(m_columns).arg(m_rows);
        for (quint64 row = 0; row < m_rows; ++row) {
            QStringList values;
            for (quint64 column = 0; column < m_columns; ++column)
                values.append(QVariant::fromValue(valueAt(column, row)).toString());
            text += QLatin1Char('\n') + values.join(QStringLiteral("  "));
        }
        return text;
    }

protected:
    quint64 m_columns;
    quint64 m_rows;
    std::vector<T> m_values;
};

class VKTFloatMatrix2D : public VKTMatrix2DValues<double>
{
public:
    using VKTMatrix2DValues::VKTMatrix2DValues;
};

class VKTUIntegerMatrix2D : public VKTMatrix2DValues<quint64>
{
public:
    using VKTMatrix2DValues::VKTMatrix2DValues;

    // Σ value² of one row, in 64 bits.
    quint64 sumOfSquaresOfRow(quint64 row) const;
    // Without column 0 and row 0; labels move down by one index.
    [[nodiscard]] VKTUIntegerMatrix2D submatrixWithoutFirstColumnAndRow() const;

    void setObjectValueForColumn(const QVariant &label, quint64 column);
    QVariant objectValueForColumn(quint64 column) const { return m_byColumn.value(column); }
    quint64 columnForObjectValue(const QVariant &label) const { return indexOf(m_byColumn, label); }
    void setObjectValueForRow(const QVariant &label, quint64 row);
    QVariant objectValueForRow(quint64 row) const { return m_byRow.value(row); }
    quint64 rowForObjectValue(const QVariant &label) const { return indexOf(m_byRow, label); }

private:
    // The index carrying an equal label; 0 when none does. Labels are few: a linear search.
    static quint64 indexOf(const QHash<quint64, QVariant> &labels, const QVariant &label);

    QHash<quint64, QVariant> m_byColumn;
    QHash<quint64, QVariant> m_byRow;
};
