/*
 * Splits a cell's frame into an image slice on the left and a title rectangle, with
 * titleRectForBounds() as the single source of the title's place. Drawing, editing, selecting and
 * hit testing all go through it, so a change there moves the title for all four.
 */
#include "Externals/WZFoundation/Views/WZImageAndTextFieldCell.h"

#include "Externals/WZFoundation/Views/WZTextFieldCellSupport_p.h"
#include "Platform/AppKit/View.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Image slice: 2 points, the image, 2 points.
constexpr double ImageMargin = 2;

} // namespace

Platform::Rect WZImageAndTextFieldCell::titleRectForBounds(const Platform::Rect &bounds) const
{
    Platform::Rect rect = Platform::TextFieldCell::titleRectForBounds(bounds);
    if (!m_editingOrSelecting) {
        // A title 30 high in a cell that needs 20 shrinks to 20 and moves down by 5. While
        // m_editingOrSelecting is set, this centring is left out.
        const double difference = rect.height() - cellSizeForBounds(bounds).height;
        if (difference > 0) {
            rect.size.height -= difference;
            rect.origin.y += difference * 0.5;
        }
    }
    // With an image 16 wide, a title 100 wide at x = 0 becomes 80 wide at x = 20. Without an image
    // the two margins still apply: 96 wide at x = 4.
    const double imageWidth = image().isNull() ? 0 : image().deviceIndependentSize().width();
    rect.origin.x += imageWidth + 2 * ImageMargin;
    rect.size.width = std::max(0.0, rect.size.width - (imageWidth + 2 * ImageMargin));
    return rect;
}

void WZImageAndTextFieldCell::drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                                                    Platform::View *view)
{
    const QImage shown = image();
    if (!shown.isNull()) {
        const QSizeF size = shown.deviceIndependentSize();
        const Platform::Rect area = frame.standardized();
        const Platform::Rect slice(area.minX() + ImageMargin, area.minY(), size.width(),
                                   area.height());
        const QRectF target(slice.minX(),
                            slice.minY() + std::floor((slice.height() - size.height()) * 0.5),
                            size.width(), size.height());
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        // Mirrors about the image's own middle: y becomes top + bottom - y, so a target from 10 to
        // 26 still covers 10 to 26, with its rows turned over.
        if (view && !view->isFlipped()) {
            painter.translate(0, target.top() + target.bottom());
            painter.scale(1, -1);
        }
        painter.drawImage(target, shown);
        painter.restore();
    }
    Platform::TextFieldCell::drawInteriorWithFrame(painter, titleRectForBounds(frame), view);
}

void WZImageAndTextFieldCell::editWithFrame(const Platform::Rect &frame, Platform::View *view,
                                            QLineEdit *editor)
{
    // Worked out before the helper is handed the flag, so that the title is centred as it is for
    // drawing.
    const Platform::Rect adjusted = titleRectForBounds(frame);
    WZTextFieldCellSupport::whileEditingOrSelecting(m_editingOrSelecting, [&] {
        Platform::TextFieldCell::editWithFrame(adjusted, view, editor);
    });
}

void WZImageAndTextFieldCell::selectWithFrame(const Platform::Rect &frame, Platform::View *view,
                                              QLineEdit *editor, qint64 start, qint64 length)
{
    const Platform::Rect adjusted = titleRectForBounds(frame);
    WZTextFieldCellSupport::whileEditingOrSelecting(m_editingOrSelecting, [&] {
        Platform::TextFieldCell::selectWithFrame(adjusted, view, editor, start, length);
    });
}

Platform::CellHitResults WZImageAndTextFieldCell::hitTestForEvent(const Platform::Point &location,
                                                                  const Platform::Rect &frame,
                                                                  Platform::View *) const
{
    // Bounds coordinates already carry the view's flippedness.
    if (titleRectForBounds(frame).contains(location))
        return Platform::CellHitContentArea | Platform::CellHitEditableTextArea;
    return Platform::CellHitNone;
}
