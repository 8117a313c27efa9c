#pragma once

#include "Platform/AppKit/View.h"

#include <functional>

/*!
    \brief The disclosure triangle of an expandable header: a push-on-push-off button drawn as a
    triangle pointing right while off and down while on. A click toggles the state and runs the
    action.

    \note Main thread only.
*/
class WZExpandableDisclosureButton : public Platform::View
{
public:
    explicit WZExpandableDisclosureButton(const Platform::Rect &frame = {},
                                          QWidget *parent = nullptr);
    ~WZExpandableDisclosureButton() override;

    // 1 on (pointing down), 0 off.
    int state() const { return m_state; }
    void setState(int state);
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // What a click does.
    void performClick();

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_state = 0;
    std::function<void()> m_action;
};
