/*
 * Paints a group row's title with an optional button at its right, and answers hits and clicks on
 * that button. Drawing, hit testing and tracking take the button's place from
 * followLinkButtonRectForBounds(), so what is painted and what reacts to the mouse stay aligned.
 * The flag for showing the button also decides how much width drawingRectForBounds() leaves to the
 * title.
 */
#include "EntityListsUI/VKTEntitiesGroupCell.h"

#include "Platform/Text/AttributedString.h"
#include "Platform/Text/Font.h"
#include "Presentation/VKTEntity+VKTView.h"
#include "Presentation/VKTEntityIcons.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr double titleInset = 8.0;
constexpr double buttonWidth = 20.0;
constexpr double buttonHeight = 18.0;
// Measured from the row's right edge to the button's left edge; with a 20-point button, 8 points
// stay free at the right, the same as the title's inset.
constexpr double buttonRightOffset = 28.0;
constexpr double imageSide = 12.0;
constexpr double imagePixelRatio = 2.0;

QImage followLinkImage()
{
    // Built on the first call and shared by every cell after that; a null icon is kept as well, so
    // the lookup is not repeated.
    static const QImage image = [] {
        const QImage icon = VKTEntityIcons::namedIcon(u"VKTFollowLinkTemplate"_s);
        if (icon.isNull())
            return icon;
        // 12 points at ratio 2 make a 24-pixel box. The aspect ratio is kept, so a 48 by 24 icon
        // becomes 24 by 12 pixels and draws at 12 by 6 points.
        const int pixels = int(imageSide * imagePixelRatio);
        QImage scaled = icon.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(imagePixelRatio);
        return scaled;
    }();
    return image;
}

} // namespace

VKTEntitiesGroupCell::VKTEntitiesGroupCell()
{
    setEditable(false);
    setBordered(false);
    setBezeled(false);
    setDrawsBackground(false);
    setUsesSingleLineMode(true);
    setLineBreakMode(Platform::LineBreakMode::ByTruncatingTail);
    setControlSize(Platform::ControlSize::Small);
    // Titles carry the icons of their entities as attachments.
    setAttachmentImageProvider(
        [](const QVariant &attachment) { return VKTEntityView::imageOfAttachment(attachment); });
    m_buttonCell.setButtonType(Platform::ButtonType::MomentaryPushIn);
    m_buttonCell.setImagePosition(Platform::CellImagePosition::ImageOnly);
    m_buttonCell.setImageScaling(Platform::ImageScaling::ProportionallyDown);
    m_buttonCell.setBordered(false);
    m_buttonCell.setBezeled(false);
    m_buttonCell.setControlSize(Platform::ControlSize::Small);
    m_buttonCell.setImage(followLinkImage());
}

VKTEntitiesGroupCell::~VKTEntitiesGroupCell() = default;

void VKTEntitiesGroupCell::setObjectValue(const QVariant &value)
{
    // Plain values need no font work and go straight to the base class.
    if (value.metaType() != QMetaType::fromType<Platform::AttributedString>()) {
        WZVerticalCenteredTextFieldCell::setObjectValue(value);
        return;
    }
    Platform::AttributedString title = value.value<Platform::AttributedString>();
    // A font sized in pixels reports a point size of -1; the title then keeps its own sizes.
    const double size = font().pointSizeF();
    if (size > 0) {
        // The new fonts are gathered first and applied afterwards, so the title's attributes do
        // not change while they are being enumerated. Runs without a font, or already at the right
        // size, are left alone.
        QList<std::pair<Platform::Range, Platform::Font>> resized;
        title.enumerateAttribute(Platform::FontAttributeName, title.range(), 0,
                                 [&](const QVariant &run, Platform::Range range, bool &) {
                                     const auto runFont = run.value<Platform::Font>();
                                     if (run.isValid() && runFont.isValid()
                                         && runFont.pointSize() != size)
                                         resized.append({ range, runFont.withPointSize(size) });
                                 });
        for (const auto &[range, runFont] : std::as_const(resized))
            title.addAttribute(Platform::FontAttributeName, QVariant::fromValue(runFont), range);
    }
    WZVerticalCenteredTextFieldCell::setObjectValue(QVariant::fromValue(title));
}

Platform::Rect
VKTEntitiesGroupCell::followLinkButtonRectForBounds(const Platform::Rect &bounds) const
{
    if (!m_showsFollowLinkButton)
        return Platform::Rect::null();
    const Platform::Rect frame = bounds.standardized();
    // In a row 200 points wide starting at 0, the button spans 172 to 192. Its height is 18 in a
    // row 30 high, but 14 in a row 14 high, so it never reaches below the row.
    return Platform::Rect(frame.maxX() - buttonRightOffset, frame.minY(), buttonWidth,
                          std::min(buttonHeight, frame.height()));
}

Platform::Rect VKTEntitiesGroupCell::drawingRectForBounds(const Platform::Rect &bounds) const
{
    const Platform::Rect frame = bounds.standardized();
    // For a row from 0 to 200 the title spans 8 to 192, or 8 to 172 with the button shown.
    double right = frame.maxX() - titleInset;
    if (m_showsFollowLinkButton)
        right = std::min(right, frame.maxX() - buttonRightOffset);
    const double left = frame.minX() + titleInset;
    // A very narrow row can put the right limit left of the inset: at width 30 with the button,
    // right is 2 and left is 8, so the width is held at 0 instead of turning negative.
    const Platform::Rect inset(left, frame.minY(), std::max(0.0, right - left), frame.height());
    return WZVerticalCenteredTextFieldCell::drawingRectForBounds(inset);
}

void VKTEntitiesGroupCell::drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                                                 Platform::View *view)
{
    WZVerticalCenteredTextFieldCell::drawInteriorWithFrame(painter, frame, view);
    if (!m_showsFollowLinkButton)
        return;
    // The inner cell is not installed in a view by itself, so it is given this cell's control view
    // before each drawing.
    m_buttonCell.setControlView(controlView());
    m_buttonCell.drawInteriorWithFrame(painter, followLinkButtonRectForBounds(frame), view);
}

Platform::CellHitResults VKTEntitiesGroupCell::hitTestForEvent(const Platform::Point &location,
                                                               const Platform::Rect &frame,
                                                               Platform::View *view) const
{
    if (m_showsFollowLinkButton && followLinkButtonRectForBounds(frame).contains(location))
        return Platform::CellHitContentArea | Platform::CellHitTrackableArea;
    return WZVerticalCenteredTextFieldCell::hitTestForEvent(location, frame, view);
}

bool VKTEntitiesGroupCell::trackMouse(const Platform::Point &location, const Platform::Rect &frame,
                                      Platform::View *, bool)
{
    // No event loop is run here: the answer depends only on whether the given location lies in the
    // button, and is false whenever the button is hidden.
    return m_showsFollowLinkButton && followLinkButtonRectForBounds(frame).contains(location);
}
