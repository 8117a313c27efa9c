/*
 * Draws a frameless tool window's own background, title and close button, and hands presses on the
 * bare panel to the window system as moves or resizes. The constructor sizes the window before it
 * makes the child views, because they take their first geometry from it; resizeEvent() and
 * changeEvent() keep them in step afterwards. The close button, Ctrl+W and the close command all
 * end in a click on m_closeButton, so closeButtonClicked() is the one place that runs the close
 * and stops its exceptions. The two static rectangle conversions and the layout margins describe
 * the same insets and must change together.
 */
#include "InspectorsUI/VKTInspectorWindow.h"

#include "Common/VKTInterfaceColor.h"
#include "Externals/WZFoundation/Views/WZView.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/RunLoopMode.h"
#include "ProjectControllerUI/VKTNonMainWindow.h"

#include <QEvent>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// One string serves the action handler, the validation of the close item and the exception
// reports, so they cannot drift apart.
const QString closeSelector = u"performClose:"_s;

// The panel's first content rectangle and its smallest frame before the area sets its own.
constexpr QSize initialContentSize(100, 300);
constexpr QSize initialMinimumSize(160, 200);

} // namespace

VKTInspectorWindow::VKTInspectorWindow(QWidget *parent)
    : VKTPanel(parent)
{
    // The order counts: the next two calls read rect() and width(), which are settled here.
    initWindowProperties();
    initBackgroundView();
    initWindowTitleView();
    // The close command is the close button's, whatever the window's flags say.
    addActionHandler(closeSelector, [this](QObject *) {
        // click() does nothing on a disabled button, so disabling the button also disables the
        // command.
        if (m_closeButton)
            m_closeButton->click();
    });
}

VKTInspectorWindow::~VKTInspectorWindow() = default;

QRect VKTInspectorWindow::frameRectForContentRect(const QRect &content)
{
    // A content rectangle of 100 by 300 at (0, 0) gives a frame of 102 by 327 at (-1, -26).
    return content.adjusted(-1, -TitleStripHeight, 1, 1);
}

QRect VKTInspectorWindow::contentRectForFrameRect(const QRect &frame)
{
    // The exact inverse of frameRectForContentRect(): the same four offsets with their signs
    // turned.
    return frame.adjusted(1, TitleStripHeight, -1, -1);
}

QRect VKTInspectorWindow::contentViewFrame() const
{
    // The frame is taken at the window's own origin, not at its place on screen, because child
    // widgets lie in window coordinates.
    return contentRectForFrameRect(QRect(QPoint(0, 0), size()));
}

QSize VKTInspectorWindow::contentMinSize() const
{
    // An invalid size until setContentMinSize() has run: the constructor sets the window's minimum
    // directly and leaves this field alone.
    return m_contentMinSize;
}

void VKTInspectorWindow::setContentMinSize(const QSize &size)
{
    // Negative sides become 0, so (-5, 120) is kept as (0, 120) and gives a window minimum of 2 by
    // 147.
    m_contentMinSize = size.expandedTo(QSize(0, 0));
    setMinimumSize(frameRectForContentRect(QRect(QPoint(0, 0), m_contentMinSize)).size());
}

void VKTInspectorWindow::initWindowProperties()
{
    // A tool window without the window system's frame: the panel draws its own.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // Lets the corners outside the rounded background show what lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAutoFillBackground(false);
    // Without tracking, moves arrive only while a button is held, and mouseMoveEvent() picks the
    // resize cursor only while none is.
    setMouseTracking(true);
    // The content view keeps the content rectangle through the window's layout, which
    // Platform::Window::setContentView() fills.
    auto *layout = new QVBoxLayout(this);
    // These margins must match contentRectForFrameRect(), or contentViewFrame() would differ from
    // where the layout puts the content.
    layout->setContentsMargins(1, TitleStripHeight, 1, 1);
    layout->setSpacing(0);
    setMinimumSize(initialMinimumSize);
    // The content of 100 by 300 makes a frame of 102 by 327, which the minimum widens to 160 by
    // 327.
    resize(frameRectForContentRect(QRect(QPoint(0, 0), initialContentSize))
               .size()
               .expandedTo(initialMinimumSize));
}

void VKTInspectorWindow::initBackgroundView()
{
    m_backgroundView = new WZView(this);
    m_backgroundView->setObjectName(u"backgroundView"_s);
    m_backgroundView->setCornerRadius(4.5);
    m_backgroundView->setBackgroundColor(VKTInterfaceColor::calibratedWhite_1_0_alpha_0_95());
    // Presses and moves go through to the window, which moves and resizes itself.
    m_backgroundView->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_backgroundView->setGeometry(rect());
    // Keeps the background behind the content, the title and the button, which are its siblings.
    m_backgroundView->lower();
}

void VKTInspectorWindow::initWindowTitleView()
{
    m_titleTextField = new QLabel(this);
    m_titleTextField->setObjectName(u"titleTextField"_s);
    m_titleTextField->setAlignment(Qt::AlignCenter);
    m_titleTextField->setTextFormat(Qt::PlainText);
    m_titleTextField->setWordWrap(false);
    m_titleTextField->setAutoFillBackground(false);
    // Presses on the title reach the window, so the title strip drags the panel like the rest of
    // the background.
    m_titleTextField->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QPalette palette = m_titleTextField->palette();
    palette.setColor(QPalette::WindowText,
                     VKTInterfaceColor::calibratedRed_0_745_green_0_725_blue_0_725_alpha_1_0());
    m_titleTextField->setPalette(palette);
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setPointSizeF(13);
    m_titleTextField->setFont(font);
    // Equal gaps of 20 keep the title centred and clear of the button, which ends at x 20. A
    // window narrower than 40 gives width 0, not a negative one. resizeEvent() repeats these
    // figures.
    m_titleTextField->setGeometry(20, 4, std::max(0, width() - 40), 19);
    m_titleTextField->raise();

    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(u"closeButton"_s);
    m_closeButton->setAutoRaise(true);
    // Clicking the button leaves the keyboard focus where it was.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_closeButton->setStyleSheet(u"QToolButton { border: none; padding: 0; }"_s);
    m_closeButton->setIconSize(QSize(12, 12));
    const QString image = Platform::Bundle::mainBundle().pathForResource(
        u"Icons/StopProgressFreestandingTemplate"_s, u"svg"_s);
    // Without the image the button is blank but keeps its place and still closes the panel.
    if (!image.isEmpty())
        m_closeButton->setIcon(QIcon(image));
    m_closeButton->setGeometry(8, 8, 12, 12);
    m_closeButton->raise();
    connect(m_closeButton, &QToolButton::clicked, this, [this] { closeButtonClicked(); });
    updateTitleText();
}

void VKTInspectorWindow::closeButtonClicked()
{
    // The user close: the delegate may refuse it. Nothing it raises crosses the event loop.
    try {
        close();
    } catch (const std::exception &exception) {
        Platform::Application::shared().reportException(closeSelector, &exception);
    } catch (...) {
        // Something not derived from std::exception has no object to pass on, so only the selector
        // is reported.
        Platform::Application::shared().reportException(closeSelector, nullptr);
    }
}

void VKTInspectorWindow::updateTitleText()
{
    if (!m_titleTextField)
        return;
    const QString title = windowTitle();
    // The cut depends on the label's width, so callers that resize the label must do so first.
    m_titleTextField->setText(m_titleTextField->fontMetrics().elidedText(
        title, Qt::ElideRight, m_titleTextField->width()));
    // The full title appears as a tool tip only when it was cut; an empty string clears an older
    // one.
    m_titleTextField->setToolTip(m_titleTextField->text() == title ? QString() : title);
}

bool VKTInspectorWindow::validateUserInterfaceItem(Platform::UserInterfaceItem &item)
{
    // The panel has no frame, so the platform sees no close button: the panel's own counts.
    if (item.action() == closeSelector)
        return m_closeButton && m_closeButton->isEnabled() && !isSheet()
            && Platform::RunLoop::main().currentMode() != Platform::RunLoopMode::ModalPanel;
    return VKTPanel::validateUserInterfaceItem(item);
}

void VKTInspectorWindow::setVisible(bool visible)
{
    // Must come before the base call: once hidden, the panel would no longer pass these tests.
    if (!visible && isVisible() && isKeyWindow())
        VKTNonMainWindow::handOnKeyStatus(this);
    VKTPanel::setVisible(visible);
}

Qt::Edges VKTInspectorWindow::resizeEdgesAt(const QPoint &point) const
{
    Qt::Edges edges;
    if (!rect().contains(point))
        return edges;
    // In a window 160 wide, x 0 to 3 is the left edge and x 156 to 159 the right. The vertical
    // test is separate, so (2, 1) gives left and top together, a corner.
    if (point.x() < ResizeMargin)
        edges |= Qt::LeftEdge;
    else if (point.x() >= width() - ResizeMargin)
        edges |= Qt::RightEdge;
    if (point.y() < ResizeMargin)
        edges |= Qt::TopEdge;
    else if (point.y() >= height() - ResizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

void VKTInspectorWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_W && event->modifiers() == Qt::ControlModifier) {
        // Accepted even when the button is gone, so the key goes no further.
        event->accept();
        if (m_closeButton)
            m_closeButton->click();
        return;
    }
    VKTPanel::keyPressEvent(event);
}

void VKTInspectorWindow::mousePressEvent(QMouseEvent *event)
{
    // Presses that reach the window itself land on its background: they move the panel, or
    // resize it at the edges.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        const Qt::Edges edges = resizeEdgesAt(event->position().toPoint());
        const bool started
            = edges ? windowHandle()->startSystemResize(edges) : windowHandle()->startSystemMove();
        // Both calls return false where the platform does not support them; the press then goes to
        // the base class.
        if (started) {
            event->accept();
            return;
        }
    }
    VKTPanel::mousePressEvent(event);
}

void VKTInspectorWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton) {
        const Qt::Edges edges = resizeEdgesAt(event->position().toPoint());
        Qt::CursorShape shape = Qt::ArrowCursor;
        // Corners are compared whole and first, since the single-edge tests below match them too:
        // left and top together would otherwise get the horizontal cursor.
        if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
            shape = Qt::SizeFDiagCursor;
        else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
            shape = Qt::SizeBDiagCursor;
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            shape = Qt::SizeHorCursor;
        else if (edges & (Qt::TopEdge | Qt::BottomEdge))
            shape = Qt::SizeVerCursor;
        if (shape == Qt::ArrowCursor)
            unsetCursor();
        else
            setCursor(shape);
    }
    VKTPanel::mouseMoveEvent(event);
}

void VKTInspectorWindow::resizeEvent(QResizeEvent *event)
{
    if (m_backgroundView)
        m_backgroundView->setGeometry(rect());
    if (m_titleTextField) {
        // The label gets its new width before the title is cut to fit it.
        m_titleTextField->setGeometry(20, 4, std::max(0, width() - 40), 19);
        updateTitleText();
    }
    VKTPanel::resizeEvent(event);
}

void VKTInspectorWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange)
        updateTitleText();
    VKTPanel::changeEvent(event);
}
