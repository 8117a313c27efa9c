#pragma once

#include "Platform/AppKit/ScrollView.h"

// A scroll view whose wheel scrolling can be switched off; the wheel then goes, unchanged, to
// the enclosing scroll view (or on up the widget tree).
class VKTDisableableScrollView : public Platform::ScrollView
{
    Q_OBJECT

public:
    explicit VKTDisableableScrollView(QWidget *parent = nullptr);
    ~VKTDisableableScrollView() override;

    bool scrollingEnabled() const { return m_scrollingEnabled; }
    void setScrollingEnabled(bool enabled) { m_scrollingEnabled = enabled; }
    void scrollWheel(QWheelEvent *event) override;

private:
    bool m_scrollingEnabled = true;
};
