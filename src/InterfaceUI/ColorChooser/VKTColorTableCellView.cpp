/*
 * Draws a table row as two side-by-side parts, a dot painted by an embedded chooser cell and a
 * name painted by the inherited text cell. The two have separate inputs, the colour reference and
 * the object value, so a table that reuses the cell sets both for each row.
 */
#include "InterfaceUI/ColorChooser/VKTColorTableCellView.h"

#include "Common/VKTInterfaceColor.h"

namespace {

constexpr double colorTableDotColumnWidth = 16.0;

} // namespace

VKTColorTableCellView::VKTColorTableCellView()
{
    // Without its label the chooser cell centres the dot in the strip it is given and paints no
    // text of its own.
    m_chooserCell.setShowsLabel(false);
    m_chooserCell.setControlSize(Platform::ControlSize::Small);
    setControlSize(Platform::ControlSize::Small);
    setFont(Platform::systemFontForControlSize(Platform::ControlSize::Small));
    setTextColor(VKTInterfaceColor::controlText());
}

VKTColorTableCellView::~VKTColorTableCellView() = default;

void VKTColorTableCellView::setColorReference(const QVariant &reference,
                                              Platform::ManagedObjectContext *context)
{
    m_chooserCell.setManagedObjectContext(context);
    m_chooserCell.setObjectValue(reference);
}

void VKTColorTableCellView::setBackgroundStyle(int style)
{
    Platform::TextFieldCell::setBackgroundStyle(style);
    // The dot's outline depends on the chooser cell's own style, so the style has to be passed on
    // to it.
    m_chooserCell.setBackgroundStyle(style);
    setTextColor(style == Platform::CellBackgroundStyleDark ? VKTInterfaceColor::white()
                                                            : VKTInterfaceColor::controlText());
}

void VKTColorTableCellView::drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                                                  Platform::View *view)
{
    const Platform::Rect dot(frame.origin.x, frame.origin.y, colorTableDotColumnWidth,
                             frame.size.height);
    m_chooserCell.drawInteriorWithFrame(painter, dot, view);
    // In a frame 100 wide the dot's strip takes 0 to 16 and the text starts at 18 with a width of
    // 82; below 18 the text's width is 0.
    const Platform::Rect text(frame.origin.x + colorTableDotColumnWidth + 2, frame.origin.y,
                              std::max(0.0, frame.size.width - colorTableDotColumnWidth - 2),
                              frame.size.height);
    Platform::TextFieldCell::drawInteriorWithFrame(painter, text, view);
}
