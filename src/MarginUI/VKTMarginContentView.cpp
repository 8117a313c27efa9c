/*
 * Registers the class and hands frame and parent on to WZView; the view's responder behaviour
 * comes from its inline overrides.
 */
#include "MarginUI/VKTMarginContentView.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTMarginContentView::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTMarginContentView>(u"VKTMarginContentView"_s).build();
    return info;
}

VKTMarginContentView::VKTMarginContentView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{ }

VKTMarginContentView::~VKTMarginContentView() = default;
