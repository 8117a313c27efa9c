#include "PagedEditorsUI/VKTPagedDocumentView.h"

VKTPagedDocumentView::VKTPagedDocumentView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    setFlipped(true);
}

VKTPagedDocumentView::~VKTPagedDocumentView() = default;

VKTUnresponsiveScrollView::VKTUnresponsiveScrollView(QWidget *parent)
    : Platform::ScrollView(parent)
{ }

VKTUnresponsiveScrollView::~VKTUnresponsiveScrollView() = default;
