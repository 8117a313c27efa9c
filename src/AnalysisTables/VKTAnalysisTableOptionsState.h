#pragma once

#include <QVariantMap>

class VKTTagCooccurrenceTableOptions;
class VKTTagDocumentTableOptions;

/*!
    The analysis windows' options in their saved window state: each option under its key
    ("ShowsExtendedHeaders", "ShowsCounts", "ShowsCoefficients", "Orientation" for the
    co-occurrence table; "ShowsExtendedHeaders", "RowTotals", "ColumnTotals",
    "AbsoluteFrequencies", "RowRelativeFrequencies", "ColumnRelativeFrequencies",
    "TableRelativeFrequencies", "CountWords", "NormalizeCounts", "BinarizeCounts",
    "Orientation" for the code-document table), switches as Boolean numbers and the orientation
    as an unsigned integer number.

    Restoring sets an option only when its key is present with a value of its type: a switch
    needs a Boolean, the orientation a whole number of at least 0 (any such number, however
    large, is kept; numbers other than 0 transpose). A key of another type is ignored, so a
    damaged state keeps the current value of that option; the co-occurrence options keep at
    least one of counts and coefficients shown. The window's own keys ("Frame", "Pinned",
    "AreaHost") are the window's.

    \note Thread: the options' thread.
*/
namespace VKTAnalysisTableOptionsState {

QVariantMap stateDataOfOptions(const VKTTagCooccurrenceTableOptions &options);
void restoreOptionsWithData(VKTTagCooccurrenceTableOptions &options, const QVariantMap &data);

QVariantMap stateDataOfOptions(const VKTTagDocumentTableOptions &options);
void restoreOptionsWithData(VKTTagDocumentTableOptions &options, const QVariantMap &data);

} // namespace VKTAnalysisTableOptionsState
