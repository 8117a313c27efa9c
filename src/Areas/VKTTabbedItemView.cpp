/*
 * Draws one tab and runs its hover close button. The view keeps its own copy of the item's title
 * and image, renewed through key-value observation while it is installed, and drawRect() and
 * preferredWidth() work from that copy. updateParts() turns the selected and active flags into the
 * cell state and places the button; the setters of those flags, resizing and drawing call it.
 * Frames are computed with y counting up and turned into widget coordinates only for the child
 * widgets.
 */
#include "Areas/VKTTabbedItemView.h"

#include "Areas/VKTTabbedItem.h"
#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Observations/WZObservations.h"
#include "Platform/AppKit/Drawing.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ObjectClass.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

VKTTabbedItemViewDelegate::~VKTTabbedItemViewDelegate() = default;

namespace {
// Only the address is used, as a mark that sets these observations apart from others on the same
// view; the number stored there has no role.
const int VKTTabbedItemViewContextValue = 0;
const void *const VKTTabbedItemViewContext = &VKTTabbedItemViewContextValue;
constexpr double tabbedItemImageSize = 16;
constexpr double tabbedItemImageGap = 4;
constexpr double tabbedItemCellPadding = 8;

QIcon tabbedItemBundledIcon(const QString &name)
{
    const QString path
        = Platform::Bundle::mainBundle().pathForResource(u"Icons/"_s + name, u"svg"_s);
    return path.isEmpty() ? QIcon() : QIcon(path);
}
} // namespace

const Platform::ObjectClass &VKTTabbedItemView::staticObjectClass()
{
    using V = VKTTabbedItemView;
    static const auto info = Platform::ObjectClass::Builder<V>(u"VKTTabbedItemView"_s)
                                 .property(u"selected"_s, &V::isSelected, &V::setSelected)
                                 .property(u"active"_s, &V::isActive, &V::setActive)
                                 .build();
    return info;
}

VKTTabbedItemView::VKTTabbedItemView(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
    , m_closeButton(new QToolButton(this))
    , m_closeButtonBackground(new QLabel(this))
{
    m_closeButtonBackground->setScaledContents(true);
    m_closeButtonBackground->setPixmap(
        tabbedItemBundledIcon(u"VKTTabbedCloseBackground"_s).pixmap(QSize(28, 22)));
    m_closeButtonBackground->hide();
    // The system's stop image, with a bundled one where the theme has none.
    m_closeButton->setIcon(
        QIcon::fromTheme(u"process-stop"_s, tabbedItemBundledIcon(u"VKTTabbedCloseStop"_s)));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setIconSize(QSize(10, 10));
    m_closeButton->hide();
    connect(m_closeButton, &QToolButton::clicked, this, [this] { selectClose(); });
    updateParts();
}

VKTTabbedItemView::~VKTTabbedItemView()
{
    // The observation and the update handler both call into this view, so they have to go before
    // it is destroyed.
    WZObservations::removeAllObservationsForContext(this, VKTTabbedItemViewContext);
    if (m_trackingArea)
        Platform::TrackingArea::removeFromView(this, m_trackingArea.get());
    Platform::TrackingArea::setUpdateHandler(this, {});
}

void VKTTabbedItemView::setItem(const std::shared_ptr<VKTTabbedItem> &item)
{
    if (m_item == item)
        return;
    // An installed view goes through uninstall and install around the swap, so that the
    // observation leaves the old item and starts on the new one; otherwise the old item's changes
    // would still arrive. A view that is not installed just copies the values.
    const bool installed = isInstalled();
    if (installed)
        viewWillUninstall();
    m_item = item;
    if (installed)
        viewDidInstall();
    else
        copyItemValues();
}

void VKTTabbedItemView::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    changeValueForKey(u"selected"_s, [&] { m_selected = selected; });
    updateParts();
    update();
}

void VKTTabbedItemView::setActive(bool active)
{
    if (m_active == active)
        return;
    changeValueForKey(u"active"_s, [&] { m_active = active; });
    updateParts();
    update();
}

void VKTTabbedItemView::setCloseAtRightSide(bool right)
{
    if (m_closeAtRightSide == right)
        return;
    m_closeAtRightSide = right;
    updateParts();
    update();
}

void VKTTabbedItemView::setAlphaValue(double alpha)
{
    if (m_alpha == alpha)
        return;
    m_alpha = alpha;
    // The attribute also covers the child widgets, so the close button of a faded tab takes no
    // click either.
    setAttribute(Qt::WA_TransparentForMouseEvents, alpha < 1);
    update();
}

void VKTTabbedItemView::copyItemValues()
{
    m_cellTitle = m_item ? m_item->title() : QString();
    m_cellImage = m_item ? m_item->image() : QIcon();
    setToolTip(m_cellTitle);
    update();
}

void VKTTabbedItemView::viewDidInstall()
{
    WZView::viewDidInstall();
    if (m_item) {
        WZObservations::addObservationWithObject(
            this, m_item.get(), QStringList { u"title"_s, u"image"_s },
            WZKeyValueObservingOptionEqualCheck, [this](auto &, const auto &) { copyItemValues(); },
            VKTTabbedItemViewContext);
    }
    // Copies even though the observation is now in place, because changes made while the view was
    // not installed have not been reported to it.
    copyItemValues();
    updateTrackingAreas();
    Platform::TrackingArea::setUpdateHandler(this, [this] { updateTrackingAreas(); });
}

void VKTTabbedItemView::viewWillUninstall()
{
    WZView::viewWillUninstall();
    WZObservations::removeAllObservationsForContext(this, VKTTabbedItemViewContext);
}

Platform::Rect VKTTabbedItemView::buttonRectForBounds(const Platform::Rect &b) const
{
    // In bounds of 100 × 22 the button sits at x = 6 on the left or 100 − 6 − 10 = 84 on the
    // right, with y = floor(11 − 4) = 7.
    const double x = m_closeAtRightSide ? b.minX() + b.width() - CloseButtonInset - CloseButtonSize
                                        : b.minX() + CloseButtonInset;
    const double y = std::floor(b.minY() + b.height() * 0.5 - 4);
    return { x, y, CloseButtonSize, CloseButtonSize };
}

Platform::Rect VKTTabbedItemView::buttonBackgroundFrameForButtonFrame(const Platform::Rect &frame)
{
    // The net shift is 6 left and 6 down. The button frame (6, 7, 10, 10) gives (0, 1, 28, 22),
    // the size at which the backdrop pixmap is made.
    return { frame.origin.x - 9 + 3, frame.origin.y - 6, frame.width() + 18, frame.height() + 12 };
}

Platform::Rect VKTTabbedItemView::titleRectForBounds(const Platform::Rect &b) const
{
    Platform::Rect r(b.origin.x, b.origin.y + 3, b.width(), b.height() - 6);
    if (m_closeAtRightSide)
        r.origin.x += 3;
    // Bounds of 100 × 22 give (0, 4, 97, 16), or (3, 4, 97, 16) with the button at the right.
    r.origin.y += 1;
    r.size.width -= 3;
    return r;
}

double VKTTabbedItemView::preferredWidth() const
{
    const QFontMetricsF metrics(font());
    double width = metrics.horizontalAdvance(m_cellTitle) + tabbedItemCellPadding;
    if (!m_cellImage.isNull())
        width += tabbedItemImageSize + tabbedItemImageGap;
    // isHidden() tells whether the button itself was hidden, so a shown button counts even while a
    // parent is not visible. A title 40 wide with an image and the button needs 40 + 8 + 20 + 24 =
    // 92.
    if (!m_closeButton->isHidden())
        width += CloseButtonWidthAddition;
    return std::ceil(width);
}

QRect VKTTabbedItemView::widgetRectForFrame(const Platform::Rect &frame) const
{
    // Unflipped: y counts up from the bottom edge.
    return QRect(int(frame.origin.x), int(bounds().height() - frame.maxY()), int(frame.width()),
                 int(frame.height()));
}

void VKTTabbedItemView::updateParts()
{
    const Platform::Rect button = buttonRectForBounds(bounds());
    // Hovering shows the button in an inactive bar too, but there it is disabled and cannot close
    // the tab.
    m_closeButton->setEnabled(m_active);
    m_closeButton->setGeometry(widgetRectForFrame(button));
    m_closeButtonBackground->setGeometry(
        widgetRectForFrame(buttonBackgroundFrameForButtonFrame(button)));
    m_cellEnabled = m_active;
    // The selected tab stays marked in a bar whose area has no focus: it is the one its area
    // shows, drawn disabled like the others but still on.
    m_cellOn = m_selected;
}

void VKTTabbedItemView::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    updateParts();
}

void VKTTabbedItemView::setCloseButtonShown(bool shown)
{
    m_closeButton->setVisible(shown);
    m_closeButtonBackground->setVisible(shown);
    // The backdrop is created after the button and so starts out above it; raising the button
    // keeps it visible and clickable.
    if (shown)
        m_closeButton->raise();
    update();
}

void VKTTabbedItemView::updateTrackingAreas()
{
    // The old area goes first, so that this view has one of its own areas registered at a time.
    if (m_trackingArea)
        Platform::TrackingArea::removeFromView(this, m_trackingArea.get());
    m_trackingArea = std::make_shared<Platform::TrackingArea>(
        QRectF(),
        Platform::TrackingAreaOption::MouseEnteredAndExited
            | Platform::TrackingAreaOption::MouseMoved
            | Platform::TrackingAreaOption::ActiveInKeyWindow
            | Platform::TrackingAreaOption::InVisibleRect,
        this);
    Platform::TrackingArea::addToView(this, m_trackingArea);
}

void VKTTabbedItemView::mouseEntered(const Platform::TrackingEvent &)
{
    setCloseButtonShown(true);
}

void VKTTabbedItemView::mouseMoved(const Platform::TrackingEvent &)
{
    // A move shows the button as well, which covers a mouse already inside when the tracking area
    // is replaced.
    setCloseButtonShown(true);
}

void VKTTabbedItemView::mouseExited(const Platform::TrackingEvent &)
{
    setCloseButtonShown(false);
}

void VKTTabbedItemView::selectClose()
{
    if (m_delegate)
        m_delegate->tabbedItemViewDidSelectClose(this);
}

void VKTTabbedItemView::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    painter.setOpacity(m_alpha);
    WZView::drawRect(painter, dirtyRect);
    const Platform::Rect b = bounds();
    // The bar's own background shows through the bottom point row.
    const QRectF fill(b.origin.x, b.origin.y + 1, b.width(), b.height() - 1);
    painter.fillRect(fill, VKTInterfaceColor::tabbedItemBackground());
    static const Platform::Gradient separator(VKTInterfaceColor::tabbedItemSeparatorGradientStart(),
                                              VKTInterfaceColor::tabbedItemSeparatorGradientEnd());
    separator.drawInRect(painter, QRectF(fill.right() - 1, fill.top(), 1, fill.height()), 90);
    // The cell state must be current before the image and title below are drawn from m_cellEnabled
    // and m_cellOn.
    updateParts();
    const Platform::Rect title = titleRectForBounds(b);
    QRectF textRect = title.toQRectF();
    const QIcon::Mode mode = m_cellEnabled ? QIcon::Normal : QIcon::Disabled;
    if (!m_cellImage.isNull()) {
        const QRectF imageRect(textRect.left() + tabbedItemCellPadding / 2,
                               textRect.center().y() - tabbedItemImageSize / 2, tabbedItemImageSize,
                               tabbedItemImageSize);
        m_cellImage.paint(&painter, imageRect.toRect(), Qt::AlignCenter, mode,
                          m_cellOn ? QIcon::On : QIcon::Off);
        textRect.setLeft(imageRect.right() + tabbedItemImageGap);
    }
    // Text runs top-down: mirror the unflipped coordinates about the title's middle.
    painter.save();
    // Maps y to 2c − y, where c is the middle of the title: with the title from 4 to 20, c is 12
    // and 4 becomes 20, so the rectangle covers the same area while its text stands upright.
    painter.translate(0, textRect.center().y() * 2);
    painter.scale(1, -1);
    painter.setPen(palette().color(m_cellEnabled ? QPalette::Active : QPalette::Disabled,
                                   QPalette::WindowText));
    QFont font = painter.font();
    font.setBold(m_cellOn);
    painter.setFont(font);
    const QString text
        = QFontMetrics(font).elidedText(m_cellTitle, Qt::ElideRight, int(textRect.width()));
    painter.drawText(textRect, Qt::AlignCenter, text);
    painter.restore();
}
