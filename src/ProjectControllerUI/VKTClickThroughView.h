#pragma once

#include "Platform/AppKit/View.h"

/*!
    \brief A view that takes the click that activates its window: the press is handled as an
    ordinary click instead of only activating the window.

    \note Main thread only.
*/
class VKTClickThroughView : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTClickThroughView(QWidget *parent = nullptr);
    ~VKTClickThroughView() override;

    // Always true, whatever the event.
    bool acceptsFirstMouse(const QEvent *event) const;
};
