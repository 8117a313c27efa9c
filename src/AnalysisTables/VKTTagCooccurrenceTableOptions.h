#pragma once

#include "Platform/Foundation/Object.h"

#include <QtGlobal>

#include <memory>

/*!
    \brief The display options of a code co-occurrence table, shared by its view, its export and
    its window: extended headers, counts, coefficients and the orientation (0: first codes as
    columns; any other value transposes).

    At least one of counts and coefficients is always shown: switching one off while the other is
    off switches the other on first. Every property is observable under its name
    ("showsExtendedHeaders", "showsCounts", "showsCoefficients", "orientation").

    \note Thread: the thread that owns it (the main thread for the window's object); a
    computation gets a copy().
*/
class VKTTagCooccurrenceTableOptions : public Platform::Object
{
    TAVREL_OBJECT(VKTTagCooccurrenceTableOptions, Platform::Object)
public:
    VKTTagCooccurrenceTableOptions() = default;

    bool showsExtendedHeaders() const { return m_showsExtendedHeaders; }
    void setShowsExtendedHeaders(bool showsExtendedHeaders);
    bool showsCounts() const { return m_showsCounts; }
    void setShowsCounts(bool showsCounts);
    bool showsCoefficients() const { return m_showsCoefficients; }
    void setShowsCoefficients(bool showsCoefficients);
    quint64 orientation() const { return m_orientation; }
    void setOrientation(quint64 orientation);

    // Equal when both are of this class (or a subclass) with the same four values.
    bool isEqual(const VKTTagCooccurrenceTableOptions *other) const;
    size_t hash() const;
    // A new object with the same four values, set in the order extended headers, counts,
    // coefficients, orientation.
    std::shared_ptr<VKTTagCooccurrenceTableOptions> copy() const;

private:
    bool m_showsExtendedHeaders = true;
    bool m_showsCounts = true;
    bool m_showsCoefficients = false;
    quint64 m_orientation = 0;
};
