#pragma once

// What the user's clicks in a filter pane do, for the suites of the panes' hosts: the box stores
// the flag and tells the delegate, the remove button asks the delegate.

#include "QueryEditorsUI/VKTConcreteEntityFilterEditorArea.h"

namespace FilterEditorUser {

inline void setEnabled(VKTConcreteEntityFilterEditorArea *area,
                       const VKTConcreteEntityFilterPointer &filter, bool enabled)
{
    area->setEnable(enabled, filter);
    if (VKTConcreteEntityFilterEditorAreaDelegate *delegate = area->delegate()) {
        if (enabled)
            delegate->didEnableConcreteEntityFilter(area, filter);
        else
            delegate->didDisableConcreteEntityFilter(area, filter);
    }
}

inline void remove(VKTConcreteEntityFilterEditorArea *area,
                   const VKTConcreteEntityFilterPointer &filter)
{
    if (VKTConcreteEntityFilterEditorAreaDelegate *delegate = area->delegate())
        delegate->didRemoveConcreteEntityFilter(area, filter);
}

} // namespace FilterEditorUser
