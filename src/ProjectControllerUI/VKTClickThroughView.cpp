#include "ProjectControllerUI/VKTClickThroughView.h"

VKTClickThroughView::VKTClickThroughView(QWidget *parent)
    : Platform::View(parent)
{ }

VKTClickThroughView::~VKTClickThroughView() = default;

bool VKTClickThroughView::acceptsFirstMouse(const QEvent *) const
{
    // Qt already hands the press that activates a window to the widget under it; the answer is
    // kept for the callers that ask.
    return true;
}
