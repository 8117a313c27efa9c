#include "AnalysisTables/VKTTagDocumentTableOptions.h"

#include "Platform/Foundation/ObjectClass.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTTagDocumentTableOptions::staticObjectClass()
{
    using Options = VKTTagDocumentTableOptions;
    static const auto info
        = Platform::ObjectClass::Builder<Options>(u"VKTTagDocumentTableOptions"_s)
              .property(u"showsExtendedHeaders"_s, &Options::showsExtendedHeaders,
                        &Options::setShowsExtendedHeaders)
              .property(u"rowTotals"_s, &Options::rowTotals, &Options::setRowTotals)
              .property(u"columnTotals"_s, &Options::columnTotals, &Options::setColumnTotals)
              .property(u"absoluteFrequencies"_s, &Options::absoluteFrequencies,
                        &Options::setAbsoluteFrequencies)
              .property(u"rowRelativeFrequencies"_s, &Options::rowRelativeFrequencies,
                        &Options::setRowRelativeFrequencies)
              .property(u"columnRelativeFrequencies"_s, &Options::columnRelativeFrequencies,
                        &Options::setColumnRelativeFrequencies)
              .property(u"tableRelativeFrequencies"_s, &Options::tableRelativeFrequencies,
                        &Options::setTableRelativeFrequencies)
              .property(u"countWords"_s, &Options::countWords, &Options::setCountWords)
              .property(u"normalizeCounts"_s, &Options::normalizeCounts,
                        &Options::setNormalizeCounts)
              .property(u"binarizeCounts"_s, &Options::binarizeCounts, &Options::setBinarizeCounts)
              .property(u"orientation"_s, &Options::orientation, &Options::setOrientation)
              .build();
    return info;
}

void VKTTagDocumentTableOptions::setShowsExtendedHeaders(bool value)
{
    changeValueForKey(u"showsExtendedHeaders"_s, [&] { m_showsExtendedHeaders = value; });
}

void VKTTagDocumentTableOptions::setRowTotals(bool value)
{
    changeValueForKey(u"rowTotals"_s, [&] { m_rowTotals = value; });
}

void VKTTagDocumentTableOptions::setColumnTotals(bool value)
{
    changeValueForKey(u"columnTotals"_s, [&] { m_columnTotals = value; });
}

void VKTTagDocumentTableOptions::setAbsoluteFrequencies(bool value)
{
    changeValueForKey(u"absoluteFrequencies"_s, [&] { m_absoluteFrequencies = value; });
}

void VKTTagDocumentTableOptions::setRowRelativeFrequencies(bool value)
{
    changeValueForKey(u"rowRelativeFrequencies"_s, [&] { m_rowRelativeFrequencies = value; });
}

void VKTTagDocumentTableOptions::setColumnRelativeFrequencies(bool value)
{
    changeValueForKey(u"columnRelativeFrequencies"_s, [&] { m_columnRelativeFrequencies = value; });
}

void VKTTagDocumentTableOptions::setTableRelativeFrequencies(bool value)
{
    changeValueForKey(u"tableRelativeFrequencies"_s, [&] { m_tableRelativeFrequencies = value; });
}

void VKTTagDocumentTableOptions::setCountWords(bool value)
{
    changeValueForKey(u"countWords"_s, [&] { m_countWords = value; });
}

void VKTTagDocumentTableOptions::setNormalizeCounts(bool value)
{
    changeValueForKey(u"normalizeCounts"_s, [&] { m_normalizeCounts = value; });
}

void VKTTagDocumentTableOptions::setBinarizeCounts(bool value)
{
    changeValueForKey(u"binarizeCounts"_s, [&] { m_binarizeCounts = value; });
}

void VKTTagDocumentTableOptions::setOrientation(quint64 value)
{
    changeValueForKey(u"orientation"_s, [&] { m_orientation = value; });
}

bool VKTTagDocumentTableOptions::isEqual(const VKTTagDocumentTableOptions *other) const
{
    return other && other->m_showsExtendedHeaders == m_showsExtendedHeaders
        && other->m_rowTotals == m_rowTotals && other->m_columnTotals == m_columnTotals
        && other->m_absoluteFrequencies == m_absoluteFrequencies
        && other->m_rowRelativeFrequencies == m_rowRelativeFrequencies
        && other->m_columnRelativeFrequencies == m_columnRelativeFrequencies
        && other->m_tableRelativeFrequencies == m_tableRelativeFrequencies
        && other->m_countWords == m_countWords && other->m_normalizeCounts == m_normalizeCounts
        && other->m_binarizeCounts == m_binarizeCounts && other->m_orientation == m_orientation;
}

size_t VKTTagDocumentTableOptions::hash() const
{
    // The ten switches as bits above the orientation.
    quint64 switches = 0;
    switches = (switches << 1) | quint64(m_showsExtendedHeaders);
    switches = (switches << 1) | quint64(m_rowTotals);
    switches = (switches << 1) | quint64(m_columnTotals);
    switches = (switches << 1) | quint64(m_absoluteFrequencies);
    switches = (switches << 1) | quint64(m_rowRelativeFrequencies);
    switches = (switches << 1) | quint64(m_columnRelativeFrequencies);
    switches = (switches << 1) | quint64(m_tableRelativeFrequencies);
    switches = (switches << 1) | quint64(m_countWords);
    switches = (switches << 1) | quint64(m_normalizeCounts);
    switches = (switches << 1) | quint64(m_binarizeCounts);
    return qHashMulti(0x5bd1e995, switches, m_orientation);
}

std::shared_ptr<VKTTagDocumentTableOptions> VKTTagDocumentTableOptions::copy() const
{
    auto options = std::make_shared<VKTTagDocumentTableOptions>();
    options->m_showsExtendedHeaders = m_showsExtendedHeaders;
    options->m_rowTotals = m_rowTotals;
    options->m_columnTotals = m_columnTotals;
    options->m_absoluteFrequencies = m_absoluteFrequencies;
    options->m_rowRelativeFrequencies = m_rowRelativeFrequencies;
    options->m_columnRelativeFrequencies = m_columnRelativeFrequencies;
    options->m_tableRelativeFrequencies = m_tableRelativeFrequencies;
    options->m_countWords = m_countWords;
    options->m_normalizeCounts = m_normalizeCounts;
    options->m_binarizeCounts = m_binarizeCounts;
    options->m_orientation = m_orientation;
    return options;
}
