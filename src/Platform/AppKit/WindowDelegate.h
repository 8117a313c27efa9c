#pragma once

namespace Platform {

class UndoManager;
class Window;

/*!
    \brief What a window tells its delegate. Every member has a default: the window may close.

    A window controller is its window's delegate unless another is set.
*/
class WindowDelegate
{
public:
    virtual ~WindowDelegate();

    // Asked before a user close (title-bar button, performClose()); false keeps it open.
    virtual bool windowShouldClose(Window *window) { return true; }
    virtual void windowWillClose(Window *window) { }
    // On the pass of the event loop after the window closed.
    virtual void windowDidClose(Window *window) { }
    virtual void windowDidBecomeKey(Window *window) { }
    virtual void windowDidResignKey(Window *window) { }
    virtual void windowDidBecomeMain(Window *window) { }
    virtual void windowDidResignMain(Window *window) { }
    // After the frame moved (a move on screen) or changed size, for top-level windows.
    virtual void windowDidMove(Window *window) { }
    virtual void windowDidResize(Window *window) { }
    // The undo manager the window's Undo and Redo commands work on; none by default.
    virtual UndoManager *windowWillReturnUndoManager(Window *window) const { return nullptr; }
};

} // namespace Platform
