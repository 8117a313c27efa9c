/*
 * Draws a narrow bar whose button, covering all of it, switches between collapsed and expanded. A
 * click sets "collapsed" first and then tells the delegate, while a call of setCollapsed() from
 * code updates the value and the button without a report. Mouse tracking keeps "mouseInside" and
 * reports entering and leaving. While installed, the bar also watches the application state and
 * its window's activation, because the colours it draws depend on whether the window is active.
 */
#include "Areas/VKTCollapseBar.h"

#include "Common/VKTInterfaceColor.h"
#include "Platform/AppKit/Drawing.h"
#include "Platform/AppKit/TemplateImage.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ObjectClass.h"
#include "Platform/Foundation/Random.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

VKTCollapseBarDelegate::~VKTCollapseBarDelegate() = default;

const Platform::ObjectClass &VKTCollapseBar::staticObjectClass()
{
    using B = VKTCollapseBar;
    // "mouseInside" has no setter because only the tracking events below may change it.
    static const auto info = Platform::ObjectClass::Builder<B>(u"VKTCollapseBar"_s)
                                 .property(u"left"_s, &B::isLeft, &B::setLeft)
                                 .property(u"collapsed"_s, &B::isCollapsed, &B::setCollapsed)
                                 .property(u"style"_s, &B::style, &B::setStyle)
                                 .property(u"drawsBorder"_s, &B::drawsBorder, &B::setDrawsBorder)
                                 .readOnly(u"mouseInside"_s, &B::isMouseInside)
                                 .build();
    return info;
}

namespace {

// The arrow images, tinted from the palette like every template image.
QIcon collapseBarIcon(const QString &offName, const QString &onName)
{
    const auto pixmapFor = [](const QString &name) {
        // The path is looked up once per image and copied into the drawing function, which
        // therefore does not depend on this scope.
        const QString path
            = Platform::Bundle::mainBundle().pathForResource(u"Icons/"_s + name, u"svg"_s);
        Platform::TemplateImage image(QSizeF(16, 16),
                                      [path](QPainter &painter, const QRectF &rect) {
                                          if (path.isEmpty())
                                              return false;
                                          QIcon(path).paint(&painter, rect.toRect());
                                          return true;
                                      });
        return image.pixmap(QSizeF(16, 16), qApp ? qApp->devicePixelRatio() : 1.0,
                            QGuiApplication::palette().color(QPalette::WindowText));
    };
    QIcon icon;
    // The button picks the picture by its checked state, so collapsing and expanding need no new
    // icon; only a change of side does.
    icon.addPixmap(pixmapFor(offName), QIcon::Normal, QIcon::Off);
    icon.addPixmap(pixmapFor(onName), QIcon::Normal, QIcon::On);
    return icon;
}

} // namespace

VKTCollapseBar::VKTCollapseBar(const Platform::Rect &frame, QWidget *parent)
    : WZView(frame, parent)
    , m_button(new QToolButton(this))
{
    m_button->setCheckable(true);
    // An auto-raised button draws no frame until the mouse is over it, which lets the bar's own
    // drawing show behind the arrow.
    m_button->setAutoRaise(true);
    m_button->setGeometry(rect());
    // The button has already flipped its state when this runs, so checked is the new value. Qt
    // does not emit clicked from setChecked(), so the call in setCollapsed() cannot lead back
    // here. The value must be set first, as selectCollapsed() reports m_collapsed.
    connect(m_button, &QToolButton::clicked, this, [this](bool checked) {
        setCollapsed(checked);
        selectCollapsed();
    });
    updateButton();
}

VKTCollapseBar::~VKTCollapseBar()
{
    if (m_trackingArea)
        Platform::TrackingArea::removeFromView(this, m_trackingArea.get());
    // The handler captures this, so it is replaced with an empty one before the bar goes.
    Platform::TrackingArea::setUpdateHandler(this, {});
    QObject::disconnect(m_applicationStateConnection);
}

void VKTCollapseBar::setLeft(bool left)
{
    if (m_left == left)
        return;
    changeValueForKey(u"left"_s, [&] { m_left = left; });
    updateButton();
    update();
}

// The value and the button are compared separately. After a click the button already matches and
// only the value changes; after a call from code both do. The delegate is not told in either case.
void VKTCollapseBar::setCollapsed(bool collapsed)
{
    if (m_collapsed != collapsed)
        changeValueForKey(u"collapsed"_s, [&] { m_collapsed = collapsed; });
    if (m_button->isChecked() != collapsed)
        m_button->setChecked(collapsed);
}

void VKTCollapseBar::setStyle(quint64 style)
{
    if (m_style == style)
        return;
    changeValueForKey(u"style"_s, [&] { m_style = style; });
    update();
}

void VKTCollapseBar::setDrawsBorder(bool drawsBorder)
{
    if (m_drawsBorder == drawsBorder)
        return;
    changeValueForKey(u"drawsBorder"_s, [&] { m_drawsBorder = drawsBorder; });
    update();
}

void VKTCollapseBar::updateButton()
{
    const QString leftArrow = u"VKTCollapseLeftTemplate"_s;
    const QString rightArrow = u"VKTCollapseRightTemplate"_s;
    // The plain image is for the expanded bar, the alternate one for the collapsed bar. A left bar
    // thus shows the left arrow while expanded and the right arrow once collapsed; a right bar
    // shows them the other way round.
    m_imageName = m_left ? leftArrow : rightArrow;
    m_alternateImageName = m_left ? rightArrow : leftArrow;
    m_button->setIcon(collapseBarIcon(m_imageName, m_alternateImageName));
}

void VKTCollapseBar::selectCollapsed()
{
    if (m_delegate)
        m_delegate->didChangeCollapsed(this, m_collapsed);
}

void VKTCollapseBar::viewDidInstall()
{
    WZView::viewDidInstall();
    // The connection is kept so that viewWillUninstall() can end it; otherwise installing the bar
    // again would add a second one and redraw twice per change.
    m_applicationStateConnection = connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                           [this] { redrawForObservation(); });
    // Remembered so that the filter is later taken off the same window it was put on, whatever
    // window() returns by then.
    m_observedWindow = window();
    if (m_observedWindow)
        m_observedWindow->installEventFilter(this);
    updateTrackingAreas();
    Platform::TrackingArea::setUpdateHandler(this, [this] { updateTrackingAreas(); });
}

void VKTCollapseBar::viewWillUninstall()
{
    WZView::viewWillUninstall();
    QObject::disconnect(m_applicationStateConnection);
    if (m_observedWindow)
        m_observedWindow->removeEventFilter(this);
    m_observedWindow = nullptr;
}

bool VKTCollapseBar::eventFilter(QObject *watched, QEvent *event)
{
    // The window's key and main state only changes the gradient of style 0.
    if (watched == m_observedWindow.data() && event->type() == QEvent::ActivationChange
        && (m_style == 0 || m_style > 2))
        redrawForObservation();
    return WZView::eventFilter(watched, event);
}

// Counts only the redraws caused by the application state or the window's activation; the setters
// and mouse events call update() directly.
void VKTCollapseBar::redrawForObservation()
{
    ++m_observedRedraws;
    update();
}

// Runs on installing and again whenever the update handler set there is called, so that the area
// follows the bar's bounds.
void VKTCollapseBar::updateTrackingAreas()
{
    Platform::TrackingArea::replaceWithBoundsArea(
        this, m_trackingArea,
        Platform::TrackingAreaOption::MouseEnteredAndExited
            | Platform::TrackingAreaOption::ActiveInActiveApp,
        this);
}

void VKTCollapseBar::mouseEntered(const Platform::TrackingEvent &)
{
    // The value changes before the delegate is called, so a delegate that asks isMouseInside()
    // already gets the new answer. mouseExited() keeps the same order.
    changeValueForKey(u"mouseInside"_s, [&] { m_mouseInside = true; });
    update();
    if (m_delegate)
        m_delegate->collapseBarDidEntered(this);
}

void VKTCollapseBar::mouseExited(const Platform::TrackingEvent &)
{
    changeValueForKey(u"mouseInside"_s, [&] { m_mouseInside = false; });
    update();
    if (m_delegate)
        m_delegate->collapseBarDidExited(this);
}

void VKTCollapseBar::resizeEvent(QResizeEvent *event)
{
    WZView::resizeEvent(event);
    // Keeps the button over the whole bar, so that a click anywhere on it counts.
    m_button->setGeometry(rect());
}

bool VKTCollapseBar::windowIsActive() const
{
    const QWidget *top = window();
    return top && top->isActiveWindow();
}

QImage VKTCollapseBar::noiseImage()
{
    // Made once and shared by all bars. The seed is a constant, so the pattern does not depend on
    // when or where it is made.
    static const QImage noise = [] {
        constexpr int side = 128;
        QImage image(side, side, QImage::Format_Grayscale8);
        Platform::RandSequence random(124);
        for (int y = 0; y < side; ++y) {
            uchar *row = image.scanLine(y);
            // The factor squeezes 0 to 255 into the grey levels 0 to 3: 66 gives 0.99 and becomes
            // 0, 67 gives 1.005 and becomes 1, and 255 gives 3.825 and becomes 3.
            for (int x = 0; x < side; ++x)
                row[x] = uchar(int(double(random.next() % 256) * 0.015));
        }
        return image;
    }();
    return noise;
}

void VKTCollapseBar::drawNoisePattern(QPainter &painter)
{
    // Converted at the first drawing, when the application object that a QPixmap needs exists. The
    // plus-lighter operation adds the tile to what is already painted, so the noise brightens by
    // at most 3 levels and never darkens.
    static const QPixmap tile = QPixmap::fromImage(noiseImage());
    Platform::drawTiledImage(painter, bounds().toQRectF(), tile, QSizeF(tile.size()),
                             Platform::CompositingOperation::PlusLighter);
}

void VKTCollapseBar::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    WZView::drawRect(painter, dirtyRect);
    const bool active = windowIsActive();
    const QRectF b = bounds().toQRectF();
    // Style 0 and every value above 2 get the gradient and return, so the line and the border
    // below belong to styles 1 and 2 alone. The noise must follow the gradient, as it adds to the
    // colours under it.
    if (m_style == 0 || m_style > 2) {
        static const Platform::Gradient activeGradient(
            VKTInterfaceColor::calibratedWhite_0_85_alpha_1_0(),
            VKTInterfaceColor::calibratedWhite_0_7_alpha_1_0());
        static const Platform::Gradient inactiveGradient(
            VKTInterfaceColor::calibratedWhite_0_965_alpha_1_0(),
            VKTInterfaceColor::calibratedWhite_0_85_alpha_1_0());
        (active ? activeGradient : inactiveGradient).drawInRect(painter, b, 180);
        drawNoisePattern(painter);
        return;
    }
    // Style 2 skips this fill and keeps the background that the base class drew.
    if (m_style == 1)
        painter.fillRect(dirtyRect.toQRectF(), VKTInterfaceColor::control());
    {
        Platform::PainterStateScope scope(painter);
        painter.setPen(QPen(VKTInterfaceColor::calibratedWhite_1_0_alpha_0_5(), 1));
        // A pen of width 1 reaches half a point to either side, so the offset of 0.5 makes the
        // line fill exactly one row instead of straddling two.
        painter.drawLine(QPointF(b.left(), b.top() + 0.5), QPointF(b.right(), b.top() + 0.5));
    }
    if (m_drawsBorder) {
        const QColor border
            = VKTInterfaceColor::separatorColorForLevel(0, active).value_or(QColor());
        // The border takes the last point of a left bar and the first of a right one: in a bar 10
        // wide starting at 0, x is 9 or 0.
        const double x = m_left ? b.right() - 1.0 : b.left();
        painter.fillRect(QRectF(x, b.top(), 1.0, b.height()), border);
    }
}
