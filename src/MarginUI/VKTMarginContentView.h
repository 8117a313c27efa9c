#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

/*!
    \brief The document view inside the margin's scroll view; it holds the bars. It takes first
    responder status whenever asked and gives it up whenever asked: the margin makes it first
    responder on every click and before its context menu. Not flipped. Main thread only.
*/
class VKTMarginContentView : public WZView
{
    Q_OBJECT
    TAVREL_OBJECT(VKTMarginContentView, WZView)

public:
    explicit VKTMarginContentView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTMarginContentView() override;

    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override { return true; }
    bool resignFirstResponder() override { return true; }

    // The content changes with the scroll position: scrolling redraws it rather than moving
    // pixels drawn ahead of time.
    static bool isCompatibleWithResponsiveScrolling() { return false; }
};
