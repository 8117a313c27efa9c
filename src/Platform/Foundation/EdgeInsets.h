#pragma once

namespace Platform {

/*!
    \brief Space kept inside the edges of a rectangle, in points: top, left, bottom, right, in
    that order (as AppKit writes them). Top and bottom keep their meaning in flipped and unflipped
    views alike.
*/
struct EdgeInsets
{
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    friend bool operator==(const EdgeInsets &, const EdgeInsets &) = default;
};

} // namespace Platform
