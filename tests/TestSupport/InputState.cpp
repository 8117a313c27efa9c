#include "TestSupport/InputState.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

namespace TavrelTest {

void releaseHeldInput(QWindow *window)
{
    if (!window)
        return;
    const Qt::MouseButtons held = QGuiApplication::mouseButtons();
    for (const Qt::MouseButton button :
         { Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton }) {
        if (held & button)
            QTest::mouseRelease(window, button);
    }
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    const struct
    {
        Qt::KeyboardModifier modifier;
        Qt::Key key;
    } modifierKeys[] = { { Qt::ShiftModifier, Qt::Key_Shift },
                         { Qt::ControlModifier, Qt::Key_Control },
                         { Qt::AltModifier, Qt::Key_Alt },
                         { Qt::MetaModifier, Qt::Key_Meta } };
    for (const auto &entry : modifierKeys) {
        if (modifiers & entry.modifier)
            QTest::keyRelease(window, entry.key);
    }
    // The window-system layer drops a move to where the pointer already is, so a test whose
    // first move goes where an earlier test left the pointer would lose it. Off the window, no
    // test's first move lands there.
    QTest::mouseMove(window, QPoint(-1, -1));
}

} // namespace TavrelTest
