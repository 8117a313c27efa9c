#pragma once

#include <functional>

namespace Platform {
class View;
}

/*!
    Reordering of a view's subviews; the last subview is drawn on top. Main thread only.
*/
namespace WZComparator {

// Negative: \a a goes before \a b; positive: after; 0: keep their order (the sort is stable).
using ViewComparator = std::function<int(Platform::View *a, Platform::View *b)>;

void sortSubviewsUsingComparator(Platform::View &view, const ViewComparator &comparator);
// Moves \a subview behind every other subview in the list, so it is drawn on top.
void bringSubviewToFront(Platform::View &view, Platform::View *subview);

} // namespace WZComparator
