#pragma once

#include <QVariantMap>

/*!
    \brief The project search pane's saved options and how they are read back.

    The state ("UseGrep", "SearchExtend", "SearchElements", "SearchScope") comes from a file, so
    each key that is present is taken only as a whole number in range: the pattern flag from a
    boolean or 0 and 1, the expansion from 0 to 6, the elements and the scope keeping only their
    own bits (below 8 and below 2048); any other value (a string, a fraction, a negative or a
    huge number, a list) leaves the default. A key that is absent keeps the present value.
*/
struct VKTProjectSearchOptions
{
    bool useGrep = false;
    quint64 extend = 1;
    unsigned elements = 2;
    unsigned scope = 1;

    [[nodiscard]] QVariantMap stateData() const;
    // \a current with the keys of \a data that are present.
    [[nodiscard]] static VKTProjectSearchOptions restored(const VKTProjectSearchOptions &current,
                                                          const QVariantMap &data);
    bool operator==(const VKTProjectSearchOptions &other) const = default;
};
