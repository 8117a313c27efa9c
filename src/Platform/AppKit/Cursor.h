#pragma once

#include <QCursor>

namespace Platform {

/*!
    \brief The standard cursors by name, over QCursor.

    Qt has two-way resize cursors only; the one-way ones (a divider at one end of its range) are
    drawn here: a bar with an arrow pointing the way the divider can still move, hot spot in the
    middle, black on a white outline.

    \note Main thread (the one-way cursors are made once and kept).
*/
class Cursor
{
public:
    enum class Kind {
        Arrow,
        IBeam,
        PointingHand,
        OpenHand,
        ClosedHand,
        Crosshair,
        OperationNotAllowed,
        ResizeLeft,
        ResizeRight,
        ResizeLeftRight,
        ResizeUp,
        ResizeDown,
        ResizeUpDown,
    };

    Cursor() = default;
    explicit Cursor(Kind kind)
        : m_kind(kind)
    { }

    static Cursor arrowCursor() { return Cursor(Kind::Arrow); }
    static Cursor pointingHandCursor() { return Cursor(Kind::PointingHand); }
    static Cursor resizeLeftCursor() { return Cursor(Kind::ResizeLeft); }
    static Cursor resizeRightCursor() { return Cursor(Kind::ResizeRight); }
    static Cursor resizeLeftRightCursor() { return Cursor(Kind::ResizeLeftRight); }
    static Cursor resizeUpCursor() { return Cursor(Kind::ResizeUp); }
    static Cursor resizeDownCursor() { return Cursor(Kind::ResizeDown); }
    static Cursor resizeUpDownCursor() { return Cursor(Kind::ResizeUpDown); }

    Kind kind() const { return m_kind; }
    QCursor qCursor() const;

    // Hides the pointer over every window of the program until the mouse next moves or a button
    // is pressed (typing hides it so it does not stand over the text). Hiding it again while
    // hidden changes nothing. A cursor another part of the program put over the hidden one
    // stays; the pointer shows again once that one is gone and the mouse moves.
    static void setHiddenUntilMouseMoves();
    static bool isHiddenUntilMouseMoves();

    friend bool operator==(const Cursor &a, const Cursor &b) { return a.m_kind == b.m_kind; }

private:
    Kind m_kind = Kind::Arrow;
};

} // namespace Platform
