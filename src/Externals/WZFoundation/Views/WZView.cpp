/*
 * Keeps a view's flags, colours and sizes, paints them, and tracks whether the view is installed.
 * A setter drops an equal value and stores a new one inside changeValueForKey(), while decoding
 * and copy() write past that step. The window callbacks send the install hooks, which flip one
 * flag through storeInstalled(); the same flag decides whether a later window change or the
 * destructor sends a hook. drawRect() converts the border width first, since the outline and the
 * rounded path are both inset by half of it.
 */
#include "Externals/WZFoundation/Views/WZView.h"

#include "Platform/AppKit/ArchivedColor.h"
#include "Platform/Archiving/KeyedArchiver.h"
#include "Platform/Archiving/KeyedUnarchiver.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

const Platform::ObjectClass &WZView::staticObjectClass()
{
    static const auto info
        = Platform::ObjectClass::Builder<WZView>(u"WZView"_s)
              .add(
                  u"flipped"_s,
                  [](const Platform::Object &o) {
                      return QVariant(static_cast<const WZView &>(o).isFlipped());
                  },
                  [](Platform::Object &o, const QVariant &v) {
                      // Goes to Platform::View directly, past the change notice that
                      // WZView::setFlipped() gives. The flag has no field in this class, so it
                      // needs accessors where the properties below name a member.
                      static_cast<WZView &>(o).Platform::View::setFlipped(v.toBool());
                  },
                  true)
              .property(u"opaque"_s, &WZView::m_opaque)
              .property(u"backgroundColor"_s, &WZView::m_backgroundColor)
              .property(u"borderColor"_s, &WZView::m_borderColor)
              .property(u"borderWidth"_s, &WZView::m_borderWidth)
              .property(u"cornerRadius"_s, &WZView::m_cornerRadius)
              .readOnly(u"installed"_s, &WZView::isInstalled)
              .build();
    return info;
}

WZView::WZView(QWidget *parent)
    : Platform::View(parent)
{ }

WZView::WZView(const Platform::Rect &frame, QWidget *parent)
    : Platform::View(frame, parent)
{ }

// Stores straight into the fields, so decoding announces no property changes and counts no
// redraws. The keys must stay the same as in encodeWithCoder().
WZView::WZView(Platform::KeyedUnarchiver &coder, QWidget *parent)
    : Platform::View(parent)
{
    Platform::ArchivedColor::registerForKeyedArchiving();
    Platform::View::setFlipped(coder.decodeBoolForKey(u"WZIsFlippedKey"_s));
    m_opaque = coder.decodeBoolForKey(u"WZOpaqueKey"_s);
    const QStringList colorClass { u"NSColor"_s };
    m_backgroundColor = Platform::ArchivedColor::colorOf(
        coder.decodeObjectOfClassesForKey(colorClass, u"WZBackgroundColorKey"_s));
    m_borderColor = Platform::ArchivedColor::colorOf(
        coder.decodeObjectOfClassesForKey(colorClass, u"WZBorderColorKey"_s));
    m_borderWidth = coder.decodeDoubleForKey(u"WZBorderWidthKey"_s);
    m_cornerRadius = coder.decodeDoubleForKey(u"WZCornerRadiusKey"_s);
}

void WZView::encodeWithCoder(Platform::KeyedArchiver &coder) const
{
    coder.encodeBool(isFlipped(), u"WZIsFlippedKey"_s);
    coder.encodeBool(m_opaque, u"WZOpaqueKey"_s);
    if (m_backgroundColor.isValid()) {
        coder.encodeObject(QVariant::fromValue(Platform::CodingPtr(
                               std::make_shared<Platform::ArchivedColor>(m_backgroundColor))),
                           u"WZBackgroundColorKey"_s);
    }
    if (m_borderColor.isValid()) {
        coder.encodeObject(QVariant::fromValue(Platform::CodingPtr(
                               std::make_shared<Platform::ArchivedColor>(m_borderColor))),
                           u"WZBorderColorKey"_s);
    }
    coder.encodeDouble(m_borderWidth, u"WZBorderWidthKey"_s);
    coder.encodeDouble(m_cornerRadius, u"WZCornerRadiusKey"_s);
}

WZView::~WZView()
{
    // A view that left its window earlier has already cleared the flag, so the hook is not sent a
    // second time.
    if (m_installed)
        viewWillUninstall();
}

void WZView::setFlipped(bool flipped)
{
    if (flipped == isFlipped())
        return;
    // The store runs inside the call so that observers of the key learn of the change; the test
    // above keeps an equal value from notifying them.
    changeValueForKey(u"flipped"_s, [&] { Platform::View::setFlipped(flipped); });
}

void WZView::setOpaque(bool opaque)
{
    if (opaque == m_opaque)
        return;
    changeValueForKey(u"opaque"_s, [&] { m_opaque = opaque; });
}

void WZView::setBackgroundColor(const QColor &color)
{
    // QColor's comparison includes the colour model, so the same red given as RGB and then as HSV
    // counts as a change.
    if (color == m_backgroundColor)
        return;
    changeValueForKey(u"backgroundColor"_s, [&] { m_backgroundColor = color; });
    setNeedsDisplay();
}

void WZView::setBorderColor(const QColor &color)
{
    if (color == m_borderColor)
        return;
    changeValueForKey(u"borderColor"_s, [&] { m_borderColor = color; });
    setNeedsDisplay();
}

void WZView::setBorderWidth(double width)
{
    if (width == m_borderWidth)
        return;
    changeValueForKey(u"borderWidth"_s, [&] { m_borderWidth = width; });
    setNeedsDisplay();
}

void WZView::setCornerRadius(double radius)
{
    if (radius == m_cornerRadius)
        return;
    changeValueForKey(u"cornerRadius"_s, [&] { m_cornerRadius = radius; });
    setNeedsDisplay();
}

void WZView::storeInstalled(bool installed)
{
    // Hooks may be sent by hand as well as by the window, so a repeated one must not notify the
    // observers of "installed" again.
    if (installed == m_installed)
        return;
    changeValueForKey(u"installed"_s, [&] { m_installed = installed; });
}

void WZView::viewDidInstall()
{
    storeInstalled(true);
}

void WZView::viewWillUninstall()
{
    storeInstalled(false);
}

void WZView::viewWillMoveToWindow(Platform::Window *newWindow)
{
    Platform::View::viewWillMoveToWindow(newWindow);
    // Sent here, before the move, so that the hook still runs ahead of the view losing its window.
    // A move straight to another window has a non-null newWindow and leaves the view installed,
    // with no hook.
    if (!newWindow && m_installed)
        viewWillUninstall();
}

void WZView::viewDidMoveToWindow()
{
    Platform::View::viewDidMoveToWindow();
    // A view set up by hand for off-screen drawing is installed already, so gaining a window sends
    // nothing more.
    if (!m_installed && platformWindow())
        viewDidInstall();
}

WZView *WZView::copy() const
{
    // The copy starts without a parent and not installed, whatever the state of this view. A
    // subclass that does not override copy() gets a plain WZView.
    auto *view = new WZView(frame());
    view->Platform::View::setFlipped(isFlipped());
    view->m_opaque = m_opaque;
    view->m_backgroundColor = m_backgroundColor;
    view->m_borderColor = m_borderColor;
    view->m_borderWidth = m_borderWidth;
    view->m_cornerRadius = m_cornerRadius;
    return view;
}

QString WZView::description() const
{
    // Opaque red reads #ffff0000, alpha first, and an invalid colour reads (null).
    const auto colorText = [](const QColor &color) {
        return color.isValid() ? color.name(QColor::HexArgb) : u"(null)"_s;
    };
    return Platform::Object::description()
        + u"{@cornerRadius=%1, backgroundColor=%2, borderColor=%3, flipped=%4, opaque=%5, "
          u"frame=%6}"_s.arg(QString::number(m_cornerRadius, 'f', 6), colorText(m_backgroundColor),
                             colorText(m_borderColor), QString::number(int(isFlipped())),
                             QString::number(int(m_opaque)), frame().toString());
}

void WZView::setNeedsDisplay()
{
    // Counts requests, not paints: Qt may merge several update() calls into one paint event.
    ++m_redrawRequests;
    update();
}

double WZView::lineWidthInViewUnits() const
{
    // One window point expressed in this view's units; where the axes scale differently, the
    // axis on which a window point is smaller counts.
    const Platform::Rect unit = convertRectFromView(Platform::Rect(0, 0, 1, 1), nullptr);
    const double scale = std::min(std::abs(unit.width()), std::abs(unit.height()));
    return m_borderWidth * scale;
}

void WZView::drawRect(QPainter &painter, const Platform::Rect &dirtyRect)
{
    Platform::View::drawRect(painter, dirtyRect);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const double lineWidth = lineWidthInViewUnits();
    const Platform::Rect inset = bounds().insetBy(lineWidth * 0.5, lineWidth * 0.5);
    QPainterPath path;
    const bool rounded = m_cornerRadius != 0;
    if (rounded)
        path.addRoundedRect(inset.toQRectF(), m_cornerRadius, m_cornerRadius);

    if (m_backgroundColor.isValid()) {
        if (rounded)
            painter.fillPath(path, m_backgroundColor);
        else
            painter.fillRect(dirtyRect.toQRectF(), m_backgroundColor);
    }
    if (m_borderColor.isValid()) {
        // Width 0 is Qt's cosmetic one-pixel line, the thinnest there is.
        QPen pen(m_borderColor, lineWidth);
        painter.setPen(pen);
        // Without this, a brush left set on the painter would fill the shape and cover the
        // background.
        painter.setBrush(Qt::NoBrush);
        if (rounded)
            painter.drawPath(path);
        else
            painter.drawRect(inset.toQRectF());
    }
}
