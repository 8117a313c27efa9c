#pragma once

#include "Platform/AppKit/View.h"

#include <QColor>

#include <functional>

/*!
    \brief The background of an agreement item: its colour, or the selection's.

    Unselected it shows color() (white at first). Selected it shows the selection colour while
    its window is the key window and its item is the first responder, and otherwise the
    inactive selection colour blended with color() at a tenth. The window's activation repaints
    it. A press calls onMouseDown() and goes no further.

    \note Main thread only.
*/
class VKTSelectableBackgroundView : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTSelectableBackgroundView(QWidget *parent = nullptr);
    ~VKTSelectableBackgroundView() override;

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHostFirstResponder() const { return m_hostFirstResponder; }
    void setHostFirstResponder(bool host);
    const QColor &color() const { return m_color; }
    void setColor(const QColor &color);
    // The colour the background shows now.
    QColor backgroundColor() const;

    std::function<void(QMouseEvent *event)> onMouseDown;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_selected = false;
    bool m_hostFirstResponder = false;
    QColor m_color;
};
