#pragma once

#include "Platform/AppKit/ScrollView.h"

// An inner scroll view that hands the wheel to its enclosing scroll view at its top (scrolling
// up) and bottom (scrolling down) edges; a document shorter than the visible area hands every
// vertical wheel movement on. Horizontal deltas play no part.
class VKTNestingScrollView : public Platform::ScrollView
{
    Q_OBJECT

public:
    explicit VKTNestingScrollView(QWidget *parent = nullptr);
    ~VKTNestingScrollView() override;

    void scrollWheel(QWheelEvent *event) override;
};
