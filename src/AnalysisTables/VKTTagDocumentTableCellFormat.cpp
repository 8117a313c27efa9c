#include "AnalysisTables/VKTTagDocumentTableCellFormat.h"

#include "AnalysisTables/VKTTagDocumentTableCellValue.h"

#include <QLocale>

#include <unicode/unum.h>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace VKTTagDocumentTableCellFormat {

FrequencyStyle frequencyFormatterStyleRelative(bool relative, bool normalized)
{
    if (relative)
        return FrequencyStyle::Percent;
    return normalized ? FrequencyStyle::Decimal : FrequencyStyle::None;
}

FrequencyFormatter::FrequencyFormatter(FrequencyStyle style, int minimumFractionDigits,
                                       const QString &locale)
    : m_style(style)
    , m_minimumFractionDigits(minimumFractionDigits)
    , m_locale(locale.isEmpty() ? QLocale().name() : locale)
{ }

QString FrequencyFormatter::stringFromNumber(double number) const
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = m_locale.toLatin1();
    std::unique_ptr<UNumberFormat, decltype(&unum_close)> format(
        unum_open(m_style == FrequencyStyle::Percent ? UNUM_PERCENT : UNUM_DECIMAL, nullptr, 0,
                  locale.constData(), nullptr, &status),
        &unum_close);
    if (U_FAILURE(status) || !format)
        return QString::number(m_style == FrequencyStyle::Percent ? number * 100 : number);
    if (m_style == FrequencyStyle::None) {
        // Whole numbers as they are: no grouping, no fraction.
        unum_setAttribute(format.get(), UNUM_GROUPING_USED, 0);
        unum_setAttribute(format.get(), UNUM_MAX_FRACTION_DIGITS, m_minimumFractionDigits);
    }
    unum_setAttribute(format.get(), UNUM_MIN_FRACTION_DIGITS, m_minimumFractionDigits);
    if (unum_getAttribute(format.get(), UNUM_MAX_FRACTION_DIGITS) < m_minimumFractionDigits)
        unum_setAttribute(format.get(), UNUM_MAX_FRACTION_DIGITS, m_minimumFractionDigits);
    UChar buffer[128];
    const int32_t length = unum_formatDouble(format.get(), number, buffer, 128, nullptr, &status);
    if (U_FAILURE(status))
        return QString::number(m_style == FrequencyStyle::Percent ? number * 100 : number);
    return QString(reinterpret_cast<const QChar *>(buffer), std::min<int32_t>(length, 128));
}

FrequencyFormatter frequencyFormatterRelative(bool relative, bool normalized, const QString &locale)
{
    return FrequencyFormatter(frequencyFormatterStyleRelative(relative, normalized),
                              relative || normalized ? 2 : 0, locale);
}

bool shouldDrawQuadrant(int quadrant, const CellFlags &flags)
{
    switch (quadrant) {
    case 0:
        return flags.showsAbsoluteFrequency;
    case 1:
        return flags.showsRowRelativeFrequency;
    case 2:
        return flags.showsColumnRelativeFrequency;
    case 3:
        return flags.showsTableRelativeFrequency;
    default:
        return false;
    }
}

bool showsBothLines(const CellFlags &flags)
{
    return (flags.showsAbsoluteFrequency || flags.showsRowRelativeFrequency)
        && (flags.showsColumnRelativeFrequency || flags.showsTableRelativeFrequency);
}

double frequencyForQuadrant(int quadrant, const VKTTagDocumentTableCellValue &value)
{
    switch (quadrant) {
    case 0:
        return value.absoluteFrequency;
    case 1:
        return value.rowRelativeFrequency;
    case 2:
        return value.columnRelativeFrequency;
    case 3:
        return value.tableRelativeFrequency;
    default:
        return 0;
    }
}

QRectF frameForQuadrant(int quadrant, const QRectF &cellFrame, bool showsBothLines)
{
    const double x = cellFrame.x();
    const double y = cellFrame.y();
    const double w = cellFrame.width();
    const double h = cellFrame.height();
    const double width = std::ceil(w * 0.5);
    const double right = std::floor(x + w * 0.5);
    const double firstLine = showsBothLines ? y + 2.0 : y + 4.0;
    const double secondLine = showsBothLines ? std::floor(y + h * 0.5 - 1.0) : y + 4.0;
    const double height = showsBothLines ? std::floor(h * 0.5) : h;
    const bool rightHalf = quadrant == 1 || quadrant == 3;
    const bool secondLineQuadrant = quadrant == 2 || quadrant == 3;
    return QRectF(rightHalf ? right : x, secondLineQuadrant ? secondLine : firstLine, width,
                  height);
}

QString frequencyText(int quadrant, double frequency, bool normalized, const QString &locale)
{
    const bool relative = quadrant != 0;
    if (relative && frequency > 0.9999)
        return u"100 %"_s;
    if (relative && frequency < 0.0001)
        return u"0 %"_s;
    return frequencyFormatterRelative(relative, normalized, locale).stringFromNumber(frequency);
}

QString binaryText(double frequency, bool showsDot, const QString &locale)
{
    if (showsDot)
        return frequency > 0 ? u"\u2B24"_s : QString();
    return frequencyFormatterRelative(false, false, locale).stringFromNumber(frequency);
}

bool isEmptyValue(const VKTTagDocumentTableCellValue &value)
{
    return value.absoluteFrequency == 0 && value.rowRelativeFrequency == 0
        && value.columnRelativeFrequency == 0 && value.tableRelativeFrequency == 0;
}

} // namespace VKTTagDocumentTableCellFormat
