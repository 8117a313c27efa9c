#include "AnalysisTables/VKTTagCooccurrenceMeasures.h"

#include "AnalysisTables/VKTTagCooccurrenceTableResult.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Common/NSColor+WZAdditions.h"

#include <algorithm>
#include <cmath>

namespace VKTTagCooccurrenceMeasures {

qint64 numberOfPairs(const VKTTagCooccurrenceTableResult *result)
{
    return result ? qint64(result->numberOfCooccurrences()) : 0;
}

qint64 numberOfColumnQuotations(const VKTTagCooccurrenceTableResult *result)
{
    return result ? qint64(result->columnQuotationIDs().size()) : 0;
}

qint64 numberOfRowQuotations(const VKTTagCooccurrenceTableResult *result)
{
    return result ? qint64(result->rowQuotationIDs().size()) : 0;
}

double coefficient(qint64 pairs, qint64 columnQuotations, qint64 rowQuotations)
{
    if (pairs <= 0)
        return 0.0;
    const qint64 denominator = std::max<qint64>(columnQuotations + rowQuotations - pairs, 1);
    return double(pairs) / double(denominator);
}

double coefficientOfResult(const VKTTagCooccurrenceTableResult *result)
{
    return coefficient(numberOfPairs(result), numberOfColumnQuotations(result),
                       numberOfRowQuotations(result));
}

std::optional<QColor> heatColor(qint64 pairs, double coefficient)
{
    if (pairs <= 0)
        return std::nullopt;
    if (coefficient > 1.0) {
        QColor yellow = VKTInterfaceColor::yellow();
        yellow.setAlphaF(0.5f);
        return yellow;
    }
    QColor green = VKTInterfaceColor::green();
    green.setAlphaF(0.5f);
    return WZAdditions::highlightWithLevel(green, std::sqrt(std::max(coefficient, 0.0)));
}

std::optional<QColor> heatColorOfResult(const VKTTagCooccurrenceTableResult *result)
{
    return heatColor(numberOfPairs(result), coefficientOfResult(result));
}

std::optional<QColor> ringColor(qint64 pairs, qint64 columnQuotations, qint64 rowQuotations)
{
    if (pairs <= 0 || columnQuotations <= 0 || rowQuotations <= 0)
        return std::nullopt;
    const double c = coefficient(pairs, columnQuotations, rowQuotations);
    const double ratio = double(columnQuotations) / double(rowQuotations);
    if (ratio > 5.0 || ratio <= 0.2)
        return c < 1.0 ? VKTInterfaceColor::yellow() : VKTInterfaceColor::orange();
    if (c >= 1.0)
        return VKTInterfaceColor::red();
    return std::nullopt;
}

std::optional<QColor> ringColorOfResult(const VKTTagCooccurrenceTableResult *result)
{
    return ringColor(numberOfPairs(result), numberOfColumnQuotations(result),
                     numberOfRowQuotations(result));
}

} // namespace VKTTagCooccurrenceMeasures
