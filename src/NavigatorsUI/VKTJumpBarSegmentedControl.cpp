/*
 * Draws a two-part control and opens its pop-up menus. Each draw pass records a hit rectangle per
 * segment in the cell, and a later press is resolved against those rectangles, so hit testing
 * follows what was last painted. The control sizes the second segment just before drawing, then on
 * a press asks the cell for the segment and either pops up that segment's menu or hands the event
 * to the base class.
 */
#include "NavigatorsUI/VKTJumpBarSegmentedControl.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/TemplateImage.h"
#include "Platform/Foundation/Bundle.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double CornerRadius = 3;
constexpr QSizeF ArrowSize(7, 10);
constexpr double ArrowInset = 11;

QImage arrowImage(const QColor &tint)
{
    const QString path = Platform::Bundle::mainBundle().pathForResource(
        u"Icons/VKTPopUpButtonArrowTemplate"_s, u"svg"_s);
    // The painter callback holds its own copy of the path, and returns false without drawing when
    // the bundle has no such resource.
    Platform::TemplateImage image(ArrowSize, [path](QPainter &painter, const QRectF &rect) {
        if (path.isEmpty())
            return false;
        QIcon(path).paint(&painter, rect.toRect());
        return true;
    });
    return image.pixmap(ArrowSize, qApp ? qApp->devicePixelRatio() : 1.0, tint).toImage();
}

} // namespace

// --- VKTJumpBarSegmentedCell ---

VKTJumpBarSegmentedCell::VKTJumpBarSegmentedCell() = default;
VKTJumpBarSegmentedCell::~VKTJumpBarSegmentedCell() = default;

int VKTJumpBarSegmentedCell::segmentForPoint(const Platform::Point &point) const
{
    if (!m_segmentFrames)
        return -1;
    // Ascending order matters: the rectangles overlap at the join, and the first match is
    // returned.
    for (int segment = 0; segment < segmentCount(); ++segment) {
        const auto found = m_segmentFrames->constFind(segment);
        if (found != m_segmentFrames->cend() && found->contains(point))
            return segment;
    }
    return -1;
}

Platform::Rect VKTJumpBarSegmentedCell::frameForSegment(int segment) const
{
    return m_segmentFrames ? m_segmentFrames->value(segment) : Platform::Rect();
}

void VKTJumpBarSegmentedCell::drawSegment(QPainter &painter, int segment,
                                          const Platform::Rect &frame, Platform::View *view)
{
    const double minX = frame.minX();
    const double maxX = frame.maxX();
    const double minY = frame.minY();
    const double maxY = frame.maxY();

    // The hit rectangle: a little taller than drawn, and the halves overlapping at the join.
    if (!m_segmentFrames) {
        m_segmentFrames = std::make_unique<QHash<int, Platform::Rect>>();
        m_segmentFrames->reserve(segmentCount());
    }
    // A frame at y 2 and 20 high gives a hit from y 1 to 24.
    Platform::Rect hit(minX, minY - 1, frame.width(), frame.height() + 3);
    if (segment == 0)
        hit.size.width += 2;
    else if (segment == 1) {
        // Moving the origin left and widening by the same amount keeps the right edge in place.
        // With the join at x 100, segment 0 reaches 102 and segment 1 starts at 99.
        hit.origin.x -= 1;
        hit.size.width += 1;
    }
    m_segmentFrames->insert(segment, hit);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (segment == 0 || segment == 1) {
        // Rounded at the outer end only; the left half reaches 2 points under the right one.
        const QRectF shape = segment == 0 ? QRectF(minX, minY, maxX + 2 - minX, maxY - minY)
                                          : QRectF(minX - 1, minY, maxX - minX + 1, maxY - minY);
        QPainterPath path;
        path.addRoundedRect(shape, CornerRadius, CornerRadius);
        // A plain rectangle over the inner half squares off the two corners at the join. The
        // shapes are united before filling because the colours are translucent, and two separate
        // fills would show a denser overlap.
        QPainterPath square;
        square.addRect(segment == 0 ? shape.adjusted(shape.width() / 2, 0, 0, 0)
                                    : shape.adjusted(0, 0, -shape.width() / 2, 0));
        painter.fillPath(path.united(square),
                         segment == 0 ? VKTInterfaceColor::calibratedWhite_0_45_alpha_0_1()
                                      : VKTInterfaceColor::calibratedWhite_1_0_alpha_0_2());
    }
    painter.restore();

    // A menu that is still empty counts too, so its segment keeps the arrow and the shorter label.
    const bool hasMenu = menuForSegment(segment) != nullptr;
    if (!m_textFieldCell) {
        m_textFieldCell = std::make_unique<Platform::TextFieldCell>();
        m_textFieldCell->setStringValue(QString());
        m_textFieldCell->setBackgroundStyle(Platform::CellBackgroundStyleNormal);
        m_textFieldCell->setBordered(false);
        m_textFieldCell->setUsesSingleLineMode(true);
        m_textFieldCell->setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
        m_textFieldCell->setWraps(false);
    }
    // Both segments share this one cell, so alignment and text must be set again on every call.
    Platform::TextFieldCell &label = *m_textFieldCell;
    label.setControlSize(controlSize());
    label.setFont(font());
    label.setAlignment(segment == 0 ? Platform::TextAlignment::Right
                                    : Platform::TextAlignment::Left);
    label.setStringValue(labelForSegment(segment));
    Platform::Rect labelFrame(minX, minY, frame.width() - (hasMenu ? MenuLabelInset : 0),
                              frame.height());
    // Measured once font and text are set, as the height depends on them. A 14 point label in a 25
    // point frame starts ceil(5.5) = 6 points down.
    const double height = label.cellSizeForBounds(labelFrame).height;
    labelFrame.origin.y = minY + std::ceil((frame.height() - height) / 2);
    labelFrame.size.height = height;
    label.drawWithFrame(painter, labelFrame, view);

    if (hasMenu) {
        if (m_arrowImage.isNull()) {
            const QColor tint = view ? view->palette().color(QPalette::WindowText)
                                     : QGuiApplication::palette().color(QPalette::WindowText);
            m_arrowImage = arrowImage(tint);
        }
        // With maxX at 200 the arrow spans 189 to 196, just clear of the label, which ends at 188.
        // The literal 10 has to match the height in ArrowSize.
        const QRectF arrow(maxX - ArrowInset, minY + std::ceil((frame.height() - 10) / 2),
                           ArrowSize.width(), ArrowSize.height());
        painter.drawImage(arrow, m_arrowImage);
    }
}

// --- VKTJumpBarSegmentedControl ---

VKTJumpBarSegmentedControl::VKTJumpBarSegmentedControl(const Platform::Rect &frame, QWidget *parent)
    : Platform::SegmentedControl(std::make_unique<VKTJumpBarSegmentedCell>(), frame, parent)
{ }

VKTJumpBarSegmentedControl::~VKTJumpBarSegmentedControl() = default;

VKTJumpBarSegmentedCell *VKTJumpBarSegmentedControl::jumpBarCell() const
{
    // The cast holds because the constructor passes a cell of this type; giving the control
    // another kind of cell would break it.
    return static_cast<VKTJumpBarSegmentedCell *>(cell());
}

void VKTJumpBarSegmentedControl::viewWillDraw()
{
    Platform::SegmentedControl::viewWillDraw();
    if (segmentCount() != 2)
        return;
    // A control 260 wide with a first segment of 80 leaves 260 - 5 - 80 = 175.
    const double width = bounds().width() - RightMargin - widthForSegment(0);
    if (width != widthForSegment(1))
        cell()->setWidth(width, 1);
}

void VKTJumpBarSegmentedControl::mouseDown(QMouseEvent *event)
{
    const Platform::Point location(event->position());
    const int segment = jumpBarCell()->segmentForPoint(location);
    if (segment < 0) {
        Platform::SegmentedControl::mouseDown(event);
        return;
    }
    Platform::Menu *menu = menuForSegment(segment);
    // Must come before the emptiness test, since a menu that fills itself on opening may hold no
    // items yet.
    if (menu)
        menu->prepareItems();
    if (!menu || menu->actions().isEmpty()) {
        Platform::SegmentedControl::mouseDown(event);
        return;
    }
    const Platform::Rect hit = jumpBarCell()->frameForSegment(segment);
    menu->setMinimumWidth(int(std::ceil(hit.width() + MenuExtraWidth)));
    Platform::MenuItem *positioned = nullptr;
    const QList<Platform::MenuItem *> items = menu->items();
    // With several items on, the first in menu order is the one positioned.
    for (Platform::MenuItem *item : items) {
        if (item->state() == Platform::ControlState::On) {
            positioned = item;
            break;
        }
    }
    if (!positioned && !items.isEmpty())
        positioned = items.first();
    // The offsets apply to the hit rectangle, not the drawn frame: a segment 1 drawn at (80, 0)
    // has its hit at (79, -1), so the menu goes to (61, 0).
    const QPointF at
        = boundsTransform().map(QPointF(hit.minX() + MenuOffsetX, hit.minY() + MenuOffsetY));
    menu->showPositioningItem(positioned, mapToGlobal(at.toPoint()));
}

Platform::Menu *VKTJumpBarSegmentedControl::menuForEvent(QMouseEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton)
        return Platform::SegmentedControl::menuForEvent(event);
    return nullptr;
}
