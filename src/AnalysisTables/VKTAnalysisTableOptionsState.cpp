#include "AnalysisTables/VKTAnalysisTableOptionsState.h"

#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"
#include "AnalysisTables/VKTTagDocumentTableOptions.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

std::optional<bool> savedSwitch(const QVariantMap &data, const QString &key)
{
    const auto found = data.constFind(key);
    if (found == data.cend() || found->typeId() != QMetaType::Bool)
        return std::nullopt;
    return found->toBool();
}

std::optional<quint64> savedOrientation(const QVariantMap &data)
{
    const auto found = data.constFind(u"Orientation"_s);
    if (found == data.cend())
        return std::nullopt;
    switch (found->typeId()) {
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return found->toULongLong();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: {
        const qint64 value = found->toLongLong();
        return value >= 0 ? std::optional<quint64>(quint64(value)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

template<typename Options>
void restoreSwitch(Options &options, const QVariantMap &data, const QString &key,
                   void (Options::*setter)(bool))
{
    if (const auto value = savedSwitch(data, key))
        (options.*setter)(*value);
}

} // namespace

namespace VKTAnalysisTableOptionsState {

QVariantMap stateDataOfOptions(const VKTTagCooccurrenceTableOptions &options)
{
    QVariantMap data;
    data.insert(u"ShowsExtendedHeaders"_s, options.showsExtendedHeaders());
    data.insert(u"ShowsCounts"_s, options.showsCounts());
    data.insert(u"ShowsCoefficients"_s, options.showsCoefficients());
    data.insert(u"Orientation"_s, QVariant::fromValue(options.orientation()));
    return data;
}

void restoreOptionsWithData(VKTTagCooccurrenceTableOptions &options, const QVariantMap &data)
{
    using Options = VKTTagCooccurrenceTableOptions;
    restoreSwitch(options, data, u"ShowsExtendedHeaders"_s, &Options::setShowsExtendedHeaders);
    restoreSwitch(options, data, u"ShowsCounts"_s, &Options::setShowsCounts);
    restoreSwitch(options, data, u"ShowsCoefficients"_s, &Options::setShowsCoefficients);
    if (const auto orientation = savedOrientation(data))
        options.setOrientation(*orientation);
}

QVariantMap stateDataOfOptions(const VKTTagDocumentTableOptions &options)
{
    QVariantMap data;
    data.insert(u"ShowsExtendedHeaders"_s, options.showsExtendedHeaders());
    data.insert(u"RowTotals"_s, options.rowTotals());
    data.insert(u"ColumnTotals"_s, options.columnTotals());
    data.insert(u"AbsoluteFrequencies"_s, options.absoluteFrequencies());
    data.insert(u"RowRelativeFrequencies"_s, options.rowRelativeFrequencies());
    data.insert(u"ColumnRelativeFrequencies"_s, options.columnRelativeFrequencies());
    data.insert(u"TableRelativeFrequencies"_s, options.tableRelativeFrequencies());
    data.insert(u"CountWords"_s, options.countWords());
    data.insert(u"NormalizeCounts"_s, options.normalizeCounts());
    data.insert(u"BinarizeCounts"_s, options.binarizeCounts());
    data.insert(u"Orientation"_s, QVariant::fromValue(options.orientation()));
    return data;
}

void restoreOptionsWithData(VKTTagDocumentTableOptions &options, const QVariantMap &data)
{
    using Options = VKTTagDocumentTableOptions;
    restoreSwitch(options, data, u"ShowsExtendedHeaders"_s, &Options::setShowsExtendedHeaders);
    restoreSwitch(options, data, u"RowTotals"_s, &Options::setRowTotals);
    restoreSwitch(options, data, u"ColumnTotals"_s, &Options::setColumnTotals);
    restoreSwitch(options, data, u"AbsoluteFrequencies"_s, &Options::setAbsoluteFrequencies);
    restoreSwitch(options, data, u"RowRelativeFrequencies"_s, &Options::setRowRelativeFrequencies);
    restoreSwitch(options, data, u"ColumnRelativeFrequencies"_s,
                  &Options::setColumnRelativeFrequencies);
    restoreSwitch(options, data, u"TableRelativeFrequencies"_s,
                  &Options::setTableRelativeFrequencies);
    restoreSwitch(options, data, u"CountWords"_s, &Options::setCountWords);
    restoreSwitch(options, data, u"NormalizeCounts"_s, &Options::setNormalizeCounts);
    restoreSwitch(options, data, u"BinarizeCounts"_s, &Options::setBinarizeCounts);
    if (const auto orientation = savedOrientation(data))
        options.setOrientation(*orientation);
}

} // namespace VKTAnalysisTableOptionsState
