/*
 * Divides a frame into a text part and a button strip and sends drawing, hit testing and editing
 * to the right part. Drawing and both editing entry points hand the base class the same narrowed
 * rectangle, so text and editor keep off the button. Hit testing is const yet records the pressed
 * state in the mutable button cell, where the next draw picks it up.
 */
#include "InterfaceUI/Controls/VKTLinkTextFieldCell.h"

#include "InterfaceUI/Controls/VKTFollowLinkButton_p.h"

namespace {

constexpr double linkTextFieldButtonWidth = 10.0;
constexpr double linkTextFieldTextInset = 14.0;

} // namespace

VKTLinkTextFieldCell::VKTLinkTextFieldCell()
{
    VKTFollowLinkButton::configureButtonCell(m_linkButtonCell);
}

VKTLinkTextFieldCell::~VKTLinkTextFieldCell() = default;

// The change handler is deliberately not copied: it is bound to the field that installed it, which
// would otherwise hear of changes made on the copy.
VKTLinkTextFieldCell::VKTLinkTextFieldCell(const VKTLinkTextFieldCell &other)
    : Platform::TextFieldCell(other)
    , m_linkVisible(other.m_linkVisible)
    , m_linkAction(other.m_linkAction)
    , m_linkButtonCell(other.m_linkButtonCell)
{ }

void VKTLinkTextFieldCell::setLinkVisible(bool visible)
{
    if (m_linkVisible == visible)
        return;
    // Stored before the handler runs, because the handler reads the new value back from the cell.
    m_linkVisible = visible;
    if (m_changeHandler)
        m_changeHandler();
}

void VKTLinkTextFieldCell::setLinkAction(const QString &selector)
{
    if (m_linkAction == selector)
        return;
    m_linkAction = selector;
    if (m_changeHandler)
        m_changeHandler();
}

Platform::Rect VKTLinkTextFieldCell::titleRectForBounds(const Platform::Rect &bounds) const
{
    if (!m_linkVisible)
        return Platform::TextFieldCell::titleRectForBounds(bounds);
    // With bounds at 0,0 sized 100 by 20, the text gets x 0 to 86 and the button x 90 to 100.
    return Platform::Rect(bounds.origin.x, bounds.origin.y,
                          bounds.size.width - linkTextFieldTextInset, bounds.size.height);
}

Platform::Rect VKTLinkTextFieldCell::linkRectForBounds(const Platform::Rect &bounds) const
{
    // The strip keeps the full height but starts one point lower in y: bounds with y 0 to 20 give
    // a button from -1 to 19, for drawing and hit testing alike.
    return Platform::Rect(bounds.origin.x + bounds.size.width - linkTextFieldButtonWidth,
                          bounds.origin.y - 1, linkTextFieldButtonWidth, bounds.size.height);
}

void VKTLinkTextFieldCell::drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                                                 Platform::View *view)
{
    Platform::TextFieldCell::drawInteriorWithFrame(painter, titleRectForBounds(frame), view);
    if (!m_linkVisible)
        return;
    // The button inverts with the text in a selected row.
    m_linkButtonCell.setBackgroundStyle(backgroundStyle());
    m_linkButtonCell.drawInteriorWithFrame(painter, linkRectForBounds(frame), view);
}

Platform::CellHitResults VKTLinkTextFieldCell::hitTestForEvent(const Platform::Point &location,
                                                               const Platform::Rect &frame,
                                                               Platform::View *view) const
{
    if (m_linkVisible && linkRectForBounds(frame).contains(location)) {
        m_linkButtonCell.setState(Platform::CellStateOn);
        return Platform::CellHitContentArea | Platform::CellHitTrackableArea;
    }
    // Reached for a hidden link too, so a button hidden while pressed is released by the next hit
    // test. The base class is given the whole frame here, not the title rectangle.
    m_linkButtonCell.setState(Platform::CellStateOff);
    return Platform::TextFieldCell::hitTestForEvent(location, frame, view);
}

void VKTLinkTextFieldCell::editWithFrame(const Platform::Rect &frame, Platform::View *view,
                                         QLineEdit *editor)
{
    Platform::TextFieldCell::editWithFrame(titleRectForBounds(frame), view, editor);
}

void VKTLinkTextFieldCell::selectWithFrame(const Platform::Rect &frame, Platform::View *view,
                                           QLineEdit *editor, qint64 start, qint64 length)
{
    Platform::TextFieldCell::selectWithFrame(titleRectForBounds(frame), view, editor, start,
                                             length);
}
