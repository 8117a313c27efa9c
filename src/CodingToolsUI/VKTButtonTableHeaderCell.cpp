/*
 * Draws a column header with a button at its right end and decides whether a point lies on that
 * button. The button cell's state links mouse and painting: hitTestPoint switches it on or off,
 * and drawInteriorWithFrame shows the button highlighted while it is on. Hit-testing and drawing
 * both take the button's place from buttonRectForBounds, so the area that reacts is the area that
 * is painted. sendAction is separate from hit-testing and is left to the code that tracks the
 * click.
 */
#include "CodingToolsUI/VKTButtonTableHeaderCell.h"

#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/ButtonCell.h"
#include "Platform/AppKit/TableView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Text/AttributedString.h"

#include <QIcon>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// Taken off the title's right side: the gap and the button.
constexpr double buttonHeaderGap = 2;
constexpr double buttonHeaderWidth = 9;

QImage buttonHeaderImage()
{
    // Loaded once and shared by the cells; a missing resource gives a null image, and that result
    // is kept too.
    static const QImage image = [] {
        const QString path = Platform::Bundle::mainBundle().pathForResource(
            u"Icons/StopProgressFreestandingTemplate"_s, u"svg"_s);
        return path.isEmpty() ? QImage() : QIcon(path).pixmap(QSize(18, 18)).toImage();
    }();
    return image;
}

} // namespace

VKTButtonTableHeaderCell::VKTButtonTableHeaderCell()
{
    setUp();
}

VKTButtonTableHeaderCell::~VKTButtonTableHeaderCell() = default;

void VKTButtonTableHeaderCell::setUp()
{
    m_buttonCell = std::make_unique<Platform::ButtonCell>();
    m_buttonCell->setButtonType(Platform::ButtonType::Switch);
    m_buttonCell->setImagePosition(Platform::CellImagePosition::ImageOnly);
    m_buttonCell->setImageScaling(Platform::ImageScaling::ProportionallyDown);
    m_buttonCell->setStringValue(QString());
    m_buttonCell->setBordered(false);
    m_buttonCell->setBezeled(false);
    m_buttonCell->setImage(buttonHeaderImage());
}

std::unique_ptr<VKTButtonTableHeaderCell> VKTButtonTableHeaderCell::copy() const
{
    // The constructor gives the new cell a button cell through setUp, so just the button's state
    // has to be carried over, not the button cell itself.
    auto cell = std::make_unique<VKTButtonTableHeaderCell>();
    cell->setObjectValue(objectValue());
    cell->setSortState(isSortable(), showsSortIndicator(), sortAscending(), sortPriority(), false);
    cell->setAction(m_action);
    cell->m_buttonCell->setState(m_buttonCell->state());
    return cell;
}

bool VKTButtonTableHeaderCell::hasButtonInRect(const Platform::Rect &frame,
                                               const Platform::TableHeaderView *view) const
{
    return view && view->columnAtPoint(frame.origin) >= 0;
}

Platform::Rect VKTButtonTableHeaderCell::titleRectForBounds(const Platform::Rect &bounds) const
{
    Platform::Rect rect = Platform::TableHeaderCell::titleRectForBounds(bounds);
    // A plain title 100 wide leaves 89; one narrower than 11 leaves 0 rather than a negative
    // width.
    rect.size.width = std::max(0.0, rect.size.width - buttonHeaderGap - buttonHeaderWidth);
    return rect;
}

Platform::Rect VKTButtonTableHeaderCell::buttonRectForBounds(const Platform::Rect &bounds) const
{
    // The base class's rectangle is needed here: the override has already lost 11 points, which
    // would shift the button left by that much. A plain title from x 0, 100 wide, gives right 98
    // and a button from 89 to 98, moved to 88 to 97.
    const Platform::Rect title = Platform::TableHeaderCell::titleRectForBounds(bounds);
    const double right = title.minX() + std::max(0.0, title.width() - buttonHeaderGap);
    const Platform::Rect button(right - buttonHeaderWidth, title.minY(), buttonHeaderWidth,
                                title.height());
    return button.offsetBy(-1, 1);
}

Platform::CellHitResults
VKTButtonTableHeaderCell::hitTestPoint(const Platform::Point &location, const Platform::Rect &frame,
                                       const Platform::TableHeaderView *view) const
{
    if (!hasButtonInRect(frame, view))
        return Platform::TableHeaderCell::hitTestForEvent(location, frame, nullptr);
    if (buttonRectForBounds(frame).contains(location)) {
        m_buttonCell->setState(Platform::CellStateOn);
        return Platform::CellHitContentArea | Platform::CellHitTrackableArea;
    }
    m_buttonCell->setState(Platform::CellStateOff);
    return Platform::TableHeaderCell::hitTestForEvent(location, frame, nullptr);
}

Platform::CellHitResults VKTButtonTableHeaderCell::hitTestForEvent(const Platform::Point &location,
                                                                   const Platform::Rect &frame,
                                                                   Platform::View *) const
{
    // The view passed in is ignored; the cell's own header view answers the column lookup.
    return hitTestPoint(location, frame, headerView());
}

bool VKTButtonTableHeaderCell::hitsButton(Platform::CellHitResults results)
{
    const Platform::CellHitResults button
        = Platform::CellHitContentArea | Platform::CellHitTrackableArea;
    // Both bits have to be set; one alone does not count as the button.
    return (results & button) == button;
}

void VKTButtonTableHeaderCell::sendAction(QWidget *sender) const
{
    if (m_action) {
        // A copy runs: the action may remove the column, and this cell with it.
        const Action action = m_action;
        action(sender);
    } else
        Platform::Application::shared().beep();
}

void VKTButtonTableHeaderCell::drawWithFrame(QPainter &painter, const Platform::Rect &frame,
                                             Platform::View *view)
{
    // The plain header's background, separators and sort indicator, then the title and the
    // button.
    const QVariant value = objectValue();
    // The base class draws the title too, so it is emptied for that call and then put back as the
    // object value, which keeps an attributed string intact.
    setStringValue(QString());
    Platform::TableHeaderCell::drawWithFrame(painter, frame, view);
    setObjectValue(value);
    drawInteriorWithFrame(painter, frame, view);
}

void VKTButtonTableHeaderCell::drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                                                     Platform::View *view)
{
    Platform::Rect area = frame;
    area.size.width = std::max(0.0, area.size.width - buttonHeaderGap - buttonHeaderWidth);
    Platform::Rect title = area.insetBy(4, 0);
    // The column sorted first gives up 12 more points for the indicator. With a frame 100 wide the
    // area is 89, the inset leaves 81, and the indicator 69.
    if (showsSortIndicator() && sortPriority() == 0)
        title.size.width = std::max(0.0, title.size.width - 12);
    // Centres a 16 point line: in a header 24 high the text starts 4 points down.
    const QRectF line = title.toQRectF().adjusted(0, (frame.height() - 16) / 2, 0, 0);
    if (objectValue().metaType() == QMetaType::fromType<Platform::AttributedString>())
        Platform::TextFieldCell::drawInteriorWithFrame(painter, Platform::Rect(line), view);
    else
        drawText(painter, stringValue(), line, view);
    if (hasButtonInRect(frame, headerView())) {
        m_buttonCell->setBackgroundStyle(backgroundStyle());
        m_buttonCell->setControlView(controlView());
        m_buttonCell->setHighlighted(m_buttonCell->state() == Platform::CellStateOn);
        m_buttonCell->drawInteriorWithFrame(painter, buttonRectForBounds(frame), view);
    }
}
