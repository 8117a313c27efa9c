/*
 * Holds only construction and destruction; the header's isFlipped() does the work.
 */
#include "InterfaceUI/Views/VKTFlippedClipView.h"

VKTFlippedClipView::VKTFlippedClipView(QWidget *parent)
    : Platform::ClipView(parent)
{ }

VKTFlippedClipView::~VKTFlippedClipView() = default;
