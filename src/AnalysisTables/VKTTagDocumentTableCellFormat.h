#pragma once

#include <QRectF>
#include <QString>

struct VKTTagDocumentTableCellValue;

/*!
    The texts and places of the numbers in a code-document table cell, shared by the cell that
    draws them and the workbook export; pure, without widgets.

    A cell shows up to four frequencies in fixed quadrants: 0 the absolute value (first line,
    left half), 1 the row-relative value (first line, right half), 2 the column-relative value
    (second line, left half), 3 the table-relative value (second line, right half). Two lines are
    used when quadrant 0 or 1 and quadrant 2 or 3 are shown; with one line, quadrants 2 and 3 take
    the places of 0 and 1.

    Number styles: a relative value is written as a percentage, a normalised absolute value as a
    decimal, any other absolute value as a whole number; with either flag at least two fraction
    digits. The numbers follow the number formats of a locale (ICU), the user's by default.

    \note Thread: any.
*/
namespace VKTTagDocumentTableCellFormat {

enum class FrequencyStyle {
    None, // a whole number, without grouping
    Decimal,
    Percent,
};

// Percent for a relative value, else decimal for a normalised one, else none.
FrequencyStyle frequencyFormatterStyleRelative(bool relative, bool normalized);

/*!
    \brief A number format of one style and minimum of fraction digits, for one locale.
*/
class FrequencyFormatter
{
public:
    // \a locale as an ICU locale name ("en_US"); empty: the user's locale.
    FrequencyFormatter(FrequencyStyle style, int minimumFractionDigits,
                       const QString &locale = QString());

    FrequencyStyle style() const { return m_style; }
    int minimumFractionDigits() const { return m_minimumFractionDigits; }
    // The formatted number; a percentage formats \a number times 100.
    QString stringFromNumber(double number) const;

private:
    FrequencyStyle m_style;
    int m_minimumFractionDigits;
    QString m_locale;
};

// The format of frequencyFormatterStyleRelative(), with two fraction digits at least when either
// flag is set, else none.
FrequencyFormatter frequencyFormatterRelative(bool relative, bool normalized,
                                              const QString &locale = QString());

// The switches of a cell, as the view sets them from the options.
struct CellFlags
{
    bool showsAbsoluteFrequency = false;
    bool showsRowRelativeFrequency = false;
    bool showsColumnRelativeFrequency = false;
    bool showsTableRelativeFrequency = false;
    bool normalized = false;
    bool binarized = false;
};

// The quadrant's switch; false for a quadrant outside 0 to 3.
bool shouldDrawQuadrant(int quadrant, const CellFlags &flags);
// Whether the numbers need two lines (the view's rows are then 36 points high, else 24).
bool showsBothLines(const CellFlags &flags);
// The quadrant's frequency of \a value; 0 for a quadrant outside 0 to 3.
double frequencyForQuadrant(int quadrant, const VKTTagDocumentTableCellValue &value);
// The quadrant's frame in \a cellFrame (y grows downwards): halves ceil(w × 0.5) wide, the
// right one from floor(x + w × 0.5); two lines at y + 2 and floor(y + h × 0.5 − 1), floor(h ×
// 0.5) high; one line at y + 4, h high.
QRectF frameForQuadrant(int quadrant, const QRectF &cellFrame, bool showsBothLines);
// The text of a quadrant's frequency: "100 %" above 0.9999 and "0 %" below 0.0001 for the
// relative quadrants, else the number in the quadrant's style.
QString frequencyText(int quadrant, double frequency, bool normalized,
                      const QString &locale = QString());
// The binary value: with the dot, "⬤" for a frequency above 0 and nothing otherwise; without,
// the frequency as a whole number.
QString binaryText(double frequency, bool showsDot, const QString &locale = QString());
// Whether a cell shows as empty: its four frequencies (not the binary one) all exactly 0.
bool isEmptyValue(const VKTTagDocumentTableCellValue &value);

} // namespace VKTTagDocumentTableCellFormat
