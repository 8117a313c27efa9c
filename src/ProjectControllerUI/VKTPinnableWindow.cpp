#include "ProjectControllerUI/VKTPinnableWindow.h"

#include "Externals/WZFoundation/Views/WZTitleBarButton.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/TemplateImage.h"
#include "Platform/AppKit/UserInterfaceItem.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QWindowStateChangeEvent>

using namespace Qt::StringLiterals;

namespace {

const QString pinWindowSelector = u"pinWindow:"_s;

// "VKTPinTemplate": a push pin drawn as a template (only its alpha counts), so that it takes the
// colour of the button's state.
Platform::TemplateImage &pinTemplateImage()
{
    static Platform::TemplateImage image(QSizeF(14, 14), [](QPainter &painter, const QRectF &rect) {
        painter.setRenderHint(QPainter::Antialiasing);
        const double unit = rect.width() / 14.0;
        painter.translate(rect.topLeft());
        painter.scale(unit, unit);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        QPainterPath head;
        head.addRoundedRect(QRectF(4, 1, 6, 2), 1, 1);
        head.addRect(QRectF(5, 3, 4, 4));
        head.addRoundedRect(QRectF(3, 7, 8, 1.5), 0.75, 0.75);
        painter.drawPath(head);
        painter.drawRect(QRectF(6.5, 8.5, 1, 4.5));
        return true;
    });
    return image;
}

} // namespace

VKTPinnableWindowDelegate::~VKTPinnableWindowDelegate() = default;

VKTPinnableWindow::VKTPinnableWindow(QWidget *parent)
    : VKTWindow(parent)
{
    addActionHandler(pinWindowSelector, [this](QObject *sender) { pinWindow(sender); });
    // The full-screen changes arrive as state changes of the window itself (changeEvent); hiding
    // while the application is inactive is the platform window's.
}

VKTPinnableWindow::~VKTPinnableWindow() = default;

void VKTPinnableWindow::setPinned(bool pinned)
{
    if (m_pinned == pinned)
        return;
    m_pinned = pinned;
    pinnedDidChange();
}

void VKTPinnableWindow::pinWindow(QObject *)
{
    setPinned(!isPinned());
}

VKTPinnableWindowDelegate *VKTPinnableWindow::pinnableDelegate() const
{
    return dynamic_cast<VKTPinnableWindowDelegate *>(delegate());
}

WZTitleBarButton *VKTPinnableWindow::pinButton() const
{
    return m_pinButton;
}

void VKTPinnableWindow::awakeFromNib()
{
    if (m_pinButton)
        return;
    auto *button = new WZTitleBarButton(this);
    button->setCheckable(true);
    button->setIconSize(QSize(14, 14));
    button->setIcon(QIcon(pinTemplateImage().pixmap(QSizeF(14, 14), devicePixelRatioF(),
                                                    palette().color(QPalette::WindowText))));
    button->setToolTip(tr("Show window always on top"));
    button->setChecked(m_pinned);
    button->setEnabled(m_pinned);
    connect(button, &QToolButton::clicked, this, [this] { pinWindow(nullptr); });
    m_pinButton = button;
    placePinButton();
    button->show();
    button->raise();

    setHidesOnDeactivate(true);
    applyPinState(false);
    // The project's commands are in the main menu, which has no screen-wide bar here: a window
    // that can be main (a manager, an explorer) shows it as its menu bar, as the project window
    // does, so that its commands are validated against this window's selection.
    if (canBecomeMainWindow())
        Platform::MainMenu::showInWindow(this);
}

void VKTPinnableWindow::placePinButton()
{
    if (!m_pinButton)
        return;
    int x = width() - pinButtonRightInset;
    if (windowFlags().testFlag(Qt::WindowFullscreenButtonHint))
        x -= pinButtonSize;
    m_pinButton->setGeometry(x, pinButtonTopInset, pinButtonSize, pinButtonSize);
    m_pinButton->raise();
}

void VKTPinnableWindow::applyPinState(bool bringToFront)
{
    if (m_pinned) {
        if (bringToFront)
            makeKeyAndOrderFront();
        setLevel(VKTWindowLevel::Floating);
        setHidesOnDeactivate(true);
    } else {
        setLevel(VKTWindowLevel::Normal);
        setHidesOnDeactivate(false);
    }
}

void VKTPinnableWindow::pinnedDidChange()
{
    if (!isFullScreen())
        applyPinState(true);
    if (m_pinButton && m_pinButton->isChecked() != m_pinned) {
        m_pinButton->setChecked(m_pinned);
        m_pinButton->setEnabled(m_pinned || m_pinButton->underMouse());
    }
    if (VKTPinnableWindowDelegate *windowDelegate = pinnableDelegate())
        windowDelegate->didChangePinned(this, m_pinned);
}

bool VKTPinnableWindow::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    if (item.action() == pinWindowSelector) {
        if (dynamic_cast<Platform::ActionItem *>(&item)) {
            item.setHidden(false);
            item.setState(m_pinned ? Platform::ControlState::On : Platform::ControlState::Off);
        }
        return true;
    }
    return VKTWindow::validateUserInterfaceItem(item);
}

void VKTPinnableWindow::changeEvent(QEvent *event)
{
    VKTWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    const bool wasFullScreen = change->oldState().testFlag(Qt::WindowFullScreen);
    const bool fullScreen = windowState().testFlag(Qt::WindowFullScreen);
    if (fullScreen && !wasFullScreen) {
        if (m_pinButton)
            m_pinButton->hide();
        setLevel(VKTWindowLevel::Normal);
        setHidesOnDeactivate(false);
    } else if (wasFullScreen && !fullScreen) {
        if (m_pinButton)
            m_pinButton->show();
        applyPinState(true);
    }
}

void VKTPinnableWindow::resizeEvent(QResizeEvent *event)
{
    VKTWindow::resizeEvent(event);
    placePinButton();
}
