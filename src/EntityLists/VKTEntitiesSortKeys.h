#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

#include <optional>

/*!
    Sort keys and comparisons of entity list columns.

    A name's sort key is read once per object and sorting compares keys: it orders exactly as
    vkt_localizedStandardCaseInsensitiveCompare() orders the names (case and diacritics ignored,
    digit runs by value, leading zeros not counted). Names whose digits are all ASCII get a key
    of code units that compares as plain text; the others keep their folded text and are
    compared with the full numeric comparison, so the order is the same in every case.
*/
struct VKTNameSortKey
{
    // The folded name with each digit run written as '0', its length in two code units and its
    // digits without leading zeros; or, when !exact, the folded name.
    QString key;
    bool exact = true;
};

namespace VKTEntitiesSortKeys {

VKTNameSortKey nameSortKey(const QString &name);
// −1, 0, 1, as vkt_localizedStandardCaseInsensitiveCompare() orders the two names.
int compareNameSortKeys(const VKTNameSortKey &a, const VKTNameSortKey &b);

// Values that may be missing (a null QVariant or none): missing first, then \a compare.
template <typename T, typename Compare>
int compareWithMissingFirst(const std::optional<T> &a, const std::optional<T> &b,
                            Compare compare)
{
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    return compare(*a, *b);
}

// Colours by hue (0 to 1); a colour without hue (greys: Qt's −1) counts as hue 0 and no colour
// comes first.
int compareHues(const std::optional<QColor> &a, const std::optional<QColor> &b);

} // namespace VKTEntitiesSortKeys
