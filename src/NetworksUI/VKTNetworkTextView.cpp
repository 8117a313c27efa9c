#include "NetworksUI/VKTNetworkTextView.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

VKTNetworkTextView::VKTNetworkTextView(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(0);
    setViewportMargins(-5, 0, 0, 0);
}

VKTNetworkTextView::~VKTNetworkTextView() = default;

void VKTNetworkTextView::setCanBecomeEditable(bool can)
{
    m_canBecomeEditable = can;
    if (!can)
        setReadOnly(true);
}

void VKTNetworkTextView::setEditable(bool editable)
{
    if (!editable) {
        setReadOnly(true);
        return;
    }
    if (!m_canBecomeEditable)
        return;
    setReadOnly(false);
    setSelectable(true);
}

void VKTNetworkTextView::setSelectable(bool selectable)
{
    setTextInteractionFlags(
        selectable ? (isReadOnly() ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                   : Qt::TextEditorInteraction)
                   : Qt::NoTextInteraction);
    if (!selectable)
        setReadOnly(true);
    m_userInteractionEnabled = selectable;
}

void VKTNetworkTextView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, color.isValid() ? color : QColor(Qt::transparent));
    setPalette(palette);
    viewport()->setAutoFillBackground(color.isValid());
    update();
}

void VKTNetworkTextView::selectAllText()
{
    selectAll();
}

void VKTNetworkTextView::deselectAll()
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
}

void VKTNetworkTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        event->accept();
        QScopedValueRollback ending(m_endingEditing, true);
        Q_EMIT textDidEndEditing();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void VKTNetworkTextView::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    if (!m_endingEditing && isVisible() && isEditable()) {
        QScopedValueRollback ending(m_endingEditing, true);
        Q_EMIT textDidEndEditing();
    }
}

void VKTNetworkTextView::mousePressEvent(QMouseEvent *event)
{
    if (m_userInteractionEnabled)
        QTextEdit::mousePressEvent(event);
    else
        event->ignore();
}

void VKTNetworkTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_userInteractionEnabled)
        QTextEdit::mouseMoveEvent(event);
    else
        event->ignore();
}

void VKTNetworkTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_userInteractionEnabled)
        QTextEdit::mouseReleaseEvent(event);
    else
        event->ignore();
}
