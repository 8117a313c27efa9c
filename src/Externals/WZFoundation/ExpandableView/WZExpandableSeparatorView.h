#pragma once

#include "Platform/AppKit/View.h"

/*!
    \brief The one-point line under a section's header and under its body: the bounds filled
    with the first-level separator colour (active while the window is key or main).

    \note Main thread only.
*/
class WZExpandableSeparatorView : public Platform::View
{
public:
    explicit WZExpandableSeparatorView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~WZExpandableSeparatorView() override;

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
};
