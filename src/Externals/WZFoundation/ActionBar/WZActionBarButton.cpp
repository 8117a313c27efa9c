/*
 * Turns left clicks and a keyboard shortcut into a named action, and paints the button as an image
 * with an optional dark wash. Both inputs meet in performClick(), which flips a switch's state
 * first and then hands the action, target and button to the application. The setters behind the
 * picture store a value and call update(), and drawRect() reads the members when the repaint
 * comes. The highlight flag ties the mouse handlers together: press sets it, dragging follows the
 * pointer, and release clicks only if it is still set.
 */
#include "Externals/WZFoundation/ActionBar/WZActionBarButton.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Views/WZKitViewSupport_p.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Responder.h"

#include <QAction>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using Platform::Rect;

namespace {

// The pressed wash, shared by every button.
const QColor &pressedWash()
{
    static const QColor wash = VKTInterfaceColor::calibratedWhite_0_0_alpha_0_2();
    return wash;
}

} // namespace

WZActionBarButton::WZActionBarButton(const Rect &frame, QWidget *parent)
    : Platform::View(frame, parent)
{ }

WZActionBarButton::~WZActionBarButton() = default;

void WZActionBarButton::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void WZActionBarButton::setAlternateImage(const QImage &image)
{
    m_alternateImage = image;
    update();
}

void WZActionBarButton::setState(qint64 state)
{
    if (m_state == state)
        return;
    m_state = state;
    update();
}

void WZActionBarButton::setKeyEquivalent(const QString &keyEquivalent)
{
    m_keyEquivalent = keyEquivalent;
    updateShortcut();
}

void WZActionBarButton::setKeyEquivalentModifierMask(quint64 mask)
{
    m_keyEquivalentModifierMask = mask;
    updateShortcut();
}

// Both key setters come through here, so the key and its mask may be set in either order; an
// action that is already there is reused with the new sequence.
void WZActionBarButton::updateShortcut()
{
    if (m_keyEquivalent.isEmpty()) {
        delete m_shortcutAction;
        m_shortcutAction = nullptr;
        return;
    }
    if (!m_shortcutAction) {
        m_shortcutAction = new QAction(this);
        QObject::connect(m_shortcutAction, &QAction::triggered, this, [this] { performClick(); });
        addAction(m_shortcutAction);
    }
    const QKeySequence sequence
        = WZKitViewSupport::keySequence(m_keyEquivalent, m_keyEquivalentModifierMask);
    // A key equivalent of a plain character (Shift at most) answers only while the focus is on
    // the button: window-wide, it would take the letter from whatever the user types in, a text
    // or a list's type-select, as it reaches the window first.
    const bool plainCharacter = !sequence.isEmpty()
        && !(sequence[0].keyboardModifiers()
             & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // For example, S alone or with Shift gets the widget context, while Control+S gets the window
    // context.
    m_shortcutAction->setShortcutContext(plainCharacter ? Qt::WidgetShortcut : Qt::WindowShortcut);
    m_shortcutAction->setShortcut(sequence);
}

Platform::Responder *WZActionBarButton::target() const
{
    // The guard becomes null when the target's QObject is destroyed, so the raw pointer is not
    // handed out after that.
    return m_targetObject ? m_target : nullptr;
}

void WZActionBarButton::setTarget(Platform::Responder *target)
{
    m_target = target;
    m_targetObject = target ? target->responderObject() : nullptr;
}

void WZActionBarButton::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void WZActionBarButton::performClick()
{
    if (!isEnabled())
        return;
    // The toggle precedes the send, so the receiver reads the new state from the sender. State 0
    // becomes 1; any other value, such as -1, becomes 0.
    if (m_buttonType == Switch)
        setState(m_state == 0 ? 1 : 0);
    sendAction();
}

void WZActionBarButton::sendAction()
{
    if (m_action.isEmpty())
        return;
    // The action may rebuild the bar and so retire this button: the bar deletes it later.
    Platform::Application::shared().sendActionFromEvent(m_action, target(), this);
}

Rect WZActionBarButton::imageRectForBounds(const Rect &bounds) const
{
    return bounds;
}

Rect WZActionBarButton::highlightRectForBounds(const Rect &bounds) const
{
    return bounds;
}

QImage WZActionBarButton::displayedImage() const
{
    if (m_buttonType == Switch && m_state != 0 && !m_alternateImage.isNull())
        return m_alternateImage;
    return m_image;
}

void WZActionBarButton::drawRect(QPainter &painter, const Rect &)
{
    drawImage(painter, bounds());
    drawPressedWash(painter, bounds());
}

void WZActionBarButton::drawImage(QPainter &painter, const Rect &bounds) const
{
    const QImage image = displayedImage();
    if (image.isNull())
        return;
    const QRectF target = WZKitViewSupport::imageRectScaledDown(
        image.deviceIndependentSize(), imageRectForBounds(bounds).standardized().toQRectF());
    if (target.isEmpty())
        return;
    // Saving confines the opacity and the flip to the image, so the wash drawn next keeps its full
    // strength and the plain coordinates.
    painter.save();
    if (!isEnabled())
        painter.setOpacity(0.5);
    // The painter maps bounds coordinates; an unflipped view has y going up, so the image is
    // drawn through a flip around its own centre to stay upright.
    if (!isFlipped()) {
        // With a target from y 10 to 30 the shift is 40: y 10 lands on 30 and 30 on 10, so the
        // image keeps its place and is only mirrored.
        painter.translate(0, target.top() + target.bottom());
        painter.scale(1, -1);
    }
    painter.drawImage(target, image);
    painter.restore();
}

void WZActionBarButton::drawPressedWash(QPainter &painter, const Rect &bounds) const
{
    if (!m_highlighted)
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(highlightRectForBounds(bounds).standardized().toQRectF(), pressedWash());
    painter.restore();
}

void WZActionBarButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        Platform::View::mousePressEvent(event);
        return;
    }
    setHighlighted(true);
    event->accept();
}

void WZActionBarButton::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging out with the left button held clears the highlight and coming back sets it again,
    // so a press can be called off by releasing outside.
    if (event->buttons() & Qt::LeftButton)
        setHighlighted(rect().contains(event->position().toPoint()));
    event->accept();
}

void WZActionBarButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        Platform::View::mouseReleaseEvent(event);
        return;
    }
    // Read before the next line clears the flag, or no release would count as a click.
    const bool click = m_highlighted && rect().contains(event->position().toPoint());
    setHighlighted(false);
    event->accept();
    if (click)
        performClick();
}
