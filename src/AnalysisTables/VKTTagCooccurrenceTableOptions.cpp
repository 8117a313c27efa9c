#include "AnalysisTables/VKTTagCooccurrenceTableOptions.h"

#include "Platform/Foundation/ObjectClass.h"

#include <QHashFunctions>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTTagCooccurrenceTableOptions::staticObjectClass()
{
    using Options = VKTTagCooccurrenceTableOptions;
    static const auto info
        = Platform::ObjectClass::Builder<Options>(u"VKTTagCooccurrenceTableOptions"_s)
              .property(u"showsExtendedHeaders"_s, &Options::showsExtendedHeaders,
                        &Options::setShowsExtendedHeaders)
              .property(u"showsCounts"_s, &Options::showsCounts, &Options::setShowsCounts)
              .property(u"showsCoefficients"_s, &Options::showsCoefficients,
                        &Options::setShowsCoefficients)
              .property(u"orientation"_s, &Options::orientation, &Options::setOrientation)
              .build();
    return info;
}

void VKTTagCooccurrenceTableOptions::setShowsExtendedHeaders(bool showsExtendedHeaders)
{
    changeValueForKey(u"showsExtendedHeaders"_s,
                      [&] { m_showsExtendedHeaders = showsExtendedHeaders; });
}

void VKTTagCooccurrenceTableOptions::setShowsCounts(bool showsCounts)
{
    if (!showsCounts && !m_showsCoefficients)
        setShowsCoefficients(true);
    changeValueForKey(u"showsCounts"_s, [&] { m_showsCounts = showsCounts; });
}

void VKTTagCooccurrenceTableOptions::setShowsCoefficients(bool showsCoefficients)
{
    if (!showsCoefficients && !m_showsCounts)
        setShowsCounts(true);
    changeValueForKey(u"showsCoefficients"_s, [&] { m_showsCoefficients = showsCoefficients; });
}

void VKTTagCooccurrenceTableOptions::setOrientation(quint64 orientation)
{
    changeValueForKey(u"orientation"_s, [&] { m_orientation = orientation; });
}

bool VKTTagCooccurrenceTableOptions::isEqual(const VKTTagCooccurrenceTableOptions *other) const
{
    return other && other->m_showsExtendedHeaders == m_showsExtendedHeaders
        && other->m_showsCounts == m_showsCounts
        && other->m_showsCoefficients == m_showsCoefficients
        && other->m_orientation == m_orientation;
}

size_t VKTTagCooccurrenceTableOptions::hash() const
{
    return qHashMulti(0, m_showsExtendedHeaders, m_showsCounts, m_showsCoefficients, m_orientation);
}

std::shared_ptr<VKTTagCooccurrenceTableOptions> VKTTagCooccurrenceTableOptions::copy() const
{
    auto options = std::make_shared<VKTTagCooccurrenceTableOptions>();
    options->setShowsExtendedHeaders(m_showsExtendedHeaders);
    options->setShowsCounts(m_showsCounts);
    options->setShowsCoefficients(m_showsCoefficients);
    options->setOrientation(m_orientation);
    return options;
}
