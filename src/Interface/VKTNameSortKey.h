#pragma once

#include <QString>

/*!
    \brief A name's sort key: read once per object, it orders exactly as the names compare
    case- and diacritic-insensitively with digit runs by value
   (vkt_localizedStandardCaseInsensitiveCompare, the sort comparison
   NumericCaseDiacriticInsensitive): leading zeros do not count, then code units decide.

    Names whose digits are all ASCII get a key of code units that compares as plain text; the
    others keep their folded text and are compared with the full numeric comparison, so the
    order is the same in every case.
*/
struct VKTNameSortKey
{
    // The folded name with each digit run written as '0', its length in two code units and its
    // digits without leading zeros; or, when !exact, the folded name.
    QString key;
    bool exact = true;
};

namespace VKTNameSortKeys {

VKTNameSortKey nameSortKey(const QString &name);
// −1, 0, 1, as the two names compare.
int compareNameSortKeys(const VKTNameSortKey &a, const VKTNameSortKey &b);

} // namespace VKTNameSortKeys
