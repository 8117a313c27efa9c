#pragma once

#include <QtGlobal>

namespace Platform {
class View;
} // namespace Platform

namespace VKTIndex {
/*!
    Puts \a view at position \a index of \a receiver's subviews, taken before the call: nothing
    when it is there already; appended (frontmost) when \a index is their number; otherwise
    directly in front of the view that held \a index. The index lies between 0 and the number of
    subviews; on a receiver without subviews any other index than 0 is a soft assertion
    ("Invalid index for view: %li") and changes nothing.
*/
void insertView(Platform::View *receiver, Platform::View *view, qint64 index);
} // namespace VKTIndex
