/*
 * Wraps a plain-text editor without frame, margin or scroll bars whose height follows its text.
 * Layout changes and setEditingFrame both lead to fitHeightToText, which keeps at least the height
 * of the last editing frame. Return, Enter, Tab, Backtab and focus loss emit the same signal, and
 * a flag shared by the key and focus handlers keeps one ending from being reported twice.
 */
#include "NetworksUI/VKTNetworkTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <memory>

VKTNetworkTextView::VKTNetworkTextView(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // The text starts at the view's left edge, as the node's title does: no margin (a text view
    // here pads its lines by nothing, so there is no padding to take back either).
    document()->setDocumentMargin(0);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &VKTNetworkTextView::fitHeightToText);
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
    // Read-only goes off first because setSelectable looks at isReadOnly() to choose between
    // selection-only and full editor flags.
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

void VKTNetworkTextView::setEditingFrame(const QRect &rect)
{
    // Stored before the geometry changes, so that a fit triggered by the new layout already uses
    // the new minimum.
    m_minimumHeight = rect.height();
    setGeometry(rect);
    fitHeightToText();
}

void VKTNetworkTextView::fitHeightToText()
{
    // Measured on a copy at the view's width: the view's own document is laid out only once the
    // view is shown.
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDefaultFont(font());
    copy->setDocumentMargin(document()->documentMargin());
    // Kept at 1 or more because a negative text width would switch wrapping off.
    copy->setTextWidth(std::max(1, width() - 2 * frameWidth()));
    const int needed = int(std::ceil(copy->size().height())) + 2 * frameWidth();
    // With a minimum of 20 and text needing 33.2, the height becomes 34; once the text needs only
    // 15 it returns to 20. The check below skips resizes that would change nothing.
    const int height = std::max(m_minimumHeight, needed);
    if (height != this->height())
        resize(width(), height);
}

void VKTNetworkTextView::selectAllText()
{
    selectAll();
}

void VKTNetworkTextView::deselectAll()
{
    // Moving the cursor without keeping its anchor drops the selection and leaves the caret at the
    // start.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
}

void VKTNetworkTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        event->accept();
        // A receiver may hide the view, which takes its focus away; the flag stops focusOutEvent
        // from emitting again. The view has to stay alive until the emission returns, because the
        // rollback then writes to the member.
        QScopedValueRollback ending(m_endingEditing, true);
        Q_EMIT textDidEndEditing();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void VKTNetworkTextView::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    // A view that is already hidden or read-only has no editing to end.
    if (!m_endingEditing && isVisible() && isEditable()) {
        QScopedValueRollback ending(m_endingEditing, true);
        Q_EMIT textDidEndEditing();
    }
}

void VKTNetworkTextView::mousePressEvent(QMouseEvent *event)
{
    // An ignored event is offered by Qt to the parent widget, so the pointer can act on what holds
    // this view.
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
