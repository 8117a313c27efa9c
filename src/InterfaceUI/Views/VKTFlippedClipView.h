#pragma once

#include "Platform/AppKit/ClipView.h"

// A clip view with flipped coordinates (origin at the top left), whatever its document is.
class VKTFlippedClipView : public Platform::ClipView
{
    Q_OBJECT

public:
    explicit VKTFlippedClipView(QWidget *parent = nullptr);
    ~VKTFlippedClipView() override;

    bool isFlipped() const override { return true; }
};
