#pragma once

class QWindow;

namespace TavrelTest {

// Releases, through the window-system layer on \a window, every mouse button and modifier key
// that the application still believes held (an earlier test that pressed without releasing, or
// an event sent straight to a window), and moves the pointer off the window. Input fixtures call
// it before each test, so that no test sees a drag, a modifier or a pointer position left over
// from another.
void releaseHeldInput(QWindow *window);

} // namespace TavrelTest
