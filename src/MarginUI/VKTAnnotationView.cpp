/*
 * Paints a quotation's bar and orders bars among their sibling widgets. The constructor and
 * setColor both end in updateSelection, which derives the fill from m_color alone, so a background
 * set from elsewhere lasts only until the colour next changes.
 */
#include "MarginUI/VKTAnnotationView.h"

#include "Common/VKTInterfaceColor.h"
#include "MarginUI/VKTMarginColor_p.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTAnnotationView::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<VKTAnnotationView>(u"VKTAnnotationView"_s).build();
    return info;
}

VKTAnnotationView::VKTAnnotationView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
{
    setBackgroundColor(VKTInterfaceColor::calibratedRed_0_953_green_0_969_blue_0_986_alpha_1_0());
    setBorderColor(VKTInterfaceColor::white());
    setCornerRadius(2.5);
    updateSelection();
}

VKTAnnotationView::~VKTAnnotationView() = default;

void VKTAnnotationView::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    updateSelection();
}

void VKTAnnotationView::updateSelection()
{
    // Level 0.95 moves each channel 95 percent of the way to white: a red of 0.2 becomes 0.2 + 0.8
    // * 0.95 = 0.96. An invalid colour stays invalid and takes the fallback.
    QColor background = VKTMarginColor::highlight(m_color, 0.95);
    if (!background.isValid())
        background = VKTInterfaceColor::calibratedRed_0_953_green_0_969_blue_0_986_alpha_1_0();
    setBackgroundColor(background);
}

int VKTAnnotationView::compare(const QWidget *left, const QWidget *right)
{
    const auto *l = qobject_cast<const VKTAnnotationView *>(left);
    const auto *r = qobject_cast<const VKTAnnotationView *>(right);
    if (l && r)
        return l->m_zOrder < r->m_zOrder ? -1 : (l->m_zOrder > r->m_zOrder ? 1 : 0);
    if (l)
        return -1;
    if (r)
        return 1;
    return 0;
}
