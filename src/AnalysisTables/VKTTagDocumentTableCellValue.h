#pragma once

#include <QString>

/*!
    \brief One value of a code-document table: a cell, a total or the grand total.

    absoluteFrequency is the count (quotations or words), scaled when the table is normalised;
    the three relative frequencies are fractions of the row's, the column's and the grand total
    (for totals, sums of such fractions); binaryFrequency is 1 for a cell with a count above 0,
    else 0, and for a total the number of such cells it covers. Every field starts at 0.

    \note Thread: any (a plain value).
*/
struct VKTTagDocumentTableCellValue
{
    double absoluteFrequency = 0;
    double rowRelativeFrequency = 0;
    double columnRelativeFrequency = 0;
    double tableRelativeFrequency = 0;
    double binaryFrequency = 0;

    bool operator==(const VKTTagDocumentTableCellValue &) const = default;

    // "VKTTagDocumentTableCellValue  abs %f, row %f, col %f, tbl %f".
    QString description() const;
};
