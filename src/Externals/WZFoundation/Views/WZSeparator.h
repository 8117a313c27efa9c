#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <QMetaObject>
#include <QPointer>

/*!
    \brief A one-point separator line whose colour follows its window's state: the interface
    palette's separator colour for level() (0, 1 or 2), active while the window is key or main.

    The colour is recomputed at creation and whenever its window becomes or stops being key or
    main, or the application becomes or stops being active; setLevel() only stores the level,
    which shows at the next recomputation. It takes no mouse events and asks for 1 by 1 points.

    \note Main thread only. It watches its window and the application only while it is in a
    window.
*/
class WZSeparator : public WZView
{
    Q_OBJECT

public:
    explicit WZSeparator(QWidget *parent = nullptr);
    explicit WZSeparator(const Platform::Rect &frame, QWidget *parent = nullptr);
    ~WZSeparator() override;

    quint64 level() const { return m_level; }
    void setLevel(quint64 level) { m_level = level; }

    void updateColor();
    void windowDidChange();

    void viewWillMoveToWindow(Platform::Window *newWindow) override;
    QSize sizeHint() const override { return { 1, 1 }; }

private:
    void setUp();
    void disconnectWindow();

    quint64 m_level = 0;
    // Held as a QObject: it is read while that window is being destroyed, when it is no longer
    // a Platform::Window.
    QPointer<QObject> m_observedWindow;
    QList<QMetaObject::Connection> m_windowConnections;
    QMetaObject::Connection m_applicationConnection;
};
