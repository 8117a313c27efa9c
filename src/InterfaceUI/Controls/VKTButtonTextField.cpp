/*
 * Hosts the button cell in a view: it passes drawing to the cell, turns mouse positions into the
 * cell's coordinates and lays a temporary text editor over the text. A left press either sends the
 * action or calls beginEditing(); the editor's loss of focus comes back through eventFilter() to
 * endEditing(), which stores the text. m_editor is set exactly while an edit is under way.
 */
#include "InterfaceUI/Controls/VKTButtonTextField.h"

#include "Externals/WZFoundation/Views/WZGrowingTextField.h"
#include "Platform/AppKit/Application.h"

#include <QFocusEvent>
#include <QMouseEvent>

VKTButtonTextField::VKTButtonTextField(QWidget *parent)
    : Platform::View(parent)
{
    m_cell.setControlView(this);
    m_cell.setWraps(true);
    m_cell.setUsesSingleLineMode(false);
    // Without tracking, move events come only while a mouse button is held, and the cursor would
    // not change on hover.
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);
}

VKTButtonTextField::~VKTButtonTextField() = default;

WZGrowingTextField *VKTButtonTextField::fieldEditor() const
{
    return qobject_cast<WZGrowingTextField *>(m_editor.data());
}

void VKTButtonTextField::setObjectValue(const QVariant &value)
{
    m_cell.setObjectValue(value);
    updateGeometry();
    update();
}

void VKTButtonTextField::setButtonImage(const QImage &image)
{
    m_cell.setButtonImage(image);
    updateGeometry();
    update();
}

void VKTButtonTextField::setButtonPosition(quint64 position)
{
    m_cell.setButtonPosition(position);
    // No updateGeometry() here: sizeHint() uses the button's y and height, which the position does
    // not enter.
    update();
}

QSize VKTButtonTextField::sizeHint() const
{
    // Measures at the current width in a practically unlimited height, so wrapped text is not cut.
    // With text 33.2 high and a button ending at 34, the hint is 34.
    const Platform::Rect frame(0, 0, std::max(1.0, bounds().size.width), 10000000.0);
    const Platform::Rect button = m_cell.buttonRectForBounds(frame);
    const Platform::Size text = m_cell.cellSizeForBounds(frame);
    const double height = std::max(text.height, button.origin.y + button.size.height);
    return QSize(int(std::ceil(frame.size.width)), int(std::ceil(height)));
}

void VKTButtonTextField::drawRect(QPainter &painter, const Platform::Rect &)
{
    m_cell.drawWithFrame(painter, bounds(), this);
}

void VKTButtonTextField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        Platform::View::mousePressEvent(event);
        return;
    }
    event->accept();
    const QPointF point = boundsTransform().inverted().map(event->position());
    const Platform::Point location(point.x(), point.y());
    if (m_cell.buttonRectForBounds(bounds()).contains(location)) {
        // A press on the button ends here even without an action, so it never starts an edit.
        if (!m_cell.action().isEmpty())
            Platform::Application::shared().sendActionFromEvent(m_cell.action(), target(), this);
        return;
    }
    if (m_cell.isEditable())
        beginEditing();
}

void VKTButtonTextField::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = boundsTransform().inverted().map(event->position());
    const bool overButton
        = m_cell.buttonRectForBounds(bounds()).contains(Platform::Point(point.x(), point.y()));
    const Qt::CursorShape shape = overButton ? Qt::ArrowCursor : Qt::IBeamCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
    Platform::View::mouseMoveEvent(event);
}

void VKTButtonTextField::beginEditing()
{
    if (m_editor)
        return;
    auto *editor = new WZGrowingTextField(this);
    m_editor = editor;
    editor->setFrameStyle(0);
    editor->setFont(font());
    editor->setAttributedStringValue(
        m_cell.attributedStringForEditing().value_or(Platform::AttributedString()));
    const Platform::Rect title = m_cell.titleRectForBounds(bounds());
    // toAlignedRect() rounds outwards to whole pixels, so the editor covers the whole title area.
    editor->setGeometry(boundsTransform().mapRect(title.toQRectF()).toAlignedRect());
    editor->installEventFilter(this);
    editor->show();
    editor->setFocus(Qt::MouseFocusReason);
}

void VKTButtonTextField::endEditing()
{
    auto *editor = fieldEditor();
    if (!editor)
        return;
    // Cleared, and the filter removed, before hide(): hiding a focused editor takes its focus
    // away, which would otherwise end the edit a second time.
    m_editor = nullptr;
    editor->removeEventFilter(this);
    const QString text = editor->attributedStringValue().string();
    editor->hide();
    // Deferred because this runs inside the delivery of the editor's own focus event.
    editor->deleteLater();
    // Stores a plain QString, also when the edit began from an attributed string.
    setObjectValue(text);
}

bool VKTButtonTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Switching windows or opening a popup, such as a context menu, keeps the edit open.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            endEditing();
    }
    return Platform::View::eventFilter(watched, event);
}
