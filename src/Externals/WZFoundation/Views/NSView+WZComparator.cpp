/*
 * Reorders subviews by sorting a copy of the list and then restacking the real views to match.
 */
#include "Externals/WZFoundation/Views/NSView+WZComparator.h"

#include "Platform/AppKit/View.h"

#include <algorithm>

namespace WZComparator {

void sortSubviewsUsingComparator(Platform::View &view, const ViewComparator &comparator)
{
    QList<Platform::View *> subviews = view.subviews();
    std::stable_sort(subviews.begin(), subviews.end(),
                     [&](Platform::View *a, Platform::View *b) { return comparator(a, b) < 0; });
    // Raising each in order leaves them in that order, the last on top.
    for (Platform::View *subview : std::as_const(subviews))
        subview->raise();
}

void bringSubviewToFront(Platform::View &view, Platform::View *subview)
{
    // Every pair without the chosen view compares equal, so the stable sort keeps their order:
    // bringing A forward in A, B, C gives B, C, A.
    sortSubviewsUsingComparator(view, [subview](Platform::View *a, Platform::View *b) {
        if (a == subview && b != subview)
            return 1;
        if (b == subview && a != subview)
            return -1;
        return 0;
    });
}

} // namespace WZComparator
