#pragma once

namespace WZTextFieldCellSupport {

// Runs \a call with \a flag set, so that the rectangle methods the call reaches answer the
// inherited rectangle and the cell's adjustment is made only once.
template<typename Call> void whileEditingOrSelecting(bool &flag, Call call)
{
    flag = true;
    call();
    flag = false;
}

} // namespace WZTextFieldCellSupport
