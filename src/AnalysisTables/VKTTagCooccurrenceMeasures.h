#pragma once

#include <QColor>
#include <QtGlobal>

#include <optional>

class VKTTagCooccurrenceTableResult;

/*!
    The measures of a code co-occurrence cell, shared by the table's view and its export. A cell
    without result counts as zero everywhere.

    - P: the number of co-occurring pairs (the count shown); A: the number of quotations of the
      first code; B: that of the second code.
    - The coefficient c = P / (A + B − P), computed in signed 64-bit integers and converted to
      double. As P counts pairs, A + B − P can be 0 or negative (two overlapping quotations each
      coded with both codes give P = 4, A = B = 2): the denominator is then taken as 1, so such a
      cell shows its strong co-occurrence as c = P instead of 0. c is 0 when P is 0.
    - The heat colour (P > 0): yellow at half alpha when c > 1, else green at half alpha moved
      toward white by √c.
    - The imbalance ring (coefficients shown, P > 0, A and B above 0), by the ratio A / B: above
      5.0 or at most 0.2, yellow when c < 1 and orange otherwise; between them, red when c ≥ 1
      and none otherwise.

    \note Thread: any.
*/
namespace VKTTagCooccurrenceMeasures {

qint64 numberOfPairs(const VKTTagCooccurrenceTableResult *result);
qint64 numberOfColumnQuotations(const VKTTagCooccurrenceTableResult *result);
qint64 numberOfRowQuotations(const VKTTagCooccurrenceTableResult *result);

double coefficient(qint64 pairs, qint64 columnQuotations, qint64 rowQuotations);
double coefficientOfResult(const VKTTagCooccurrenceTableResult *result);

// None when P is 0.
std::optional<QColor> heatColor(qint64 pairs, double coefficient);
std::optional<QColor> heatColorOfResult(const VKTTagCooccurrenceTableResult *result);

// None where no ring is drawn (the view asks only while coefficients are shown).
std::optional<QColor> ringColor(qint64 pairs, qint64 columnQuotations, qint64 rowQuotations);
std::optional<QColor> ringColorOfResult(const VKTTagCooccurrenceTableResult *result);

} // namespace VKTTagCooccurrenceMeasures
