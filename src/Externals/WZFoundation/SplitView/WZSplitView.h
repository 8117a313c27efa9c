#pragma once

#include "Platform/AppKit/SplitView.h"

#include <memory>

class WZWindowActivityWatch;

/*!
    \brief A plain split view whose dividers take the separator colour of an interface level,
    active while its window is key or main, and redraw when the window or the application
    changes state.

    \note Main thread only.
*/
class WZSplitView : public Platform::SplitView
{
    Q_OBJECT

public:
    explicit WZSplitView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZSplitView() override;

    // 0, 1 or 2.
    quint64 level() const { return m_level; }
    void setLevel(quint64 level);

    QColor dividerColor() const override;
    void viewWillMoveToWindow(Platform::Window *newWindow) override;
    // Redraws the view, and with it the dividers in their new colour.
    void windowDidChange();

private:
    quint64 m_level = 0;
    std::unique_ptr<WZWindowActivityWatch> m_activityWatch;
};
