/*
 * Draws a line of text through its cell and, on a click in editable text, lays a QLineEdit over
 * it. The cell holds the value; the line edit is made on first use, then hidden and reused, so its
 * visibility tells whether an edit is under way.
 */
#include "Externals/WZFoundation/Views/WZVerticalCenteredTextField.h"

#include <QLineEdit>
#include <QMouseEvent>

WZVerticalCenteredTextField::WZVerticalCenteredTextField(QWidget *parent)
    : Platform::View(parent)
{
    m_cell.setFont(font());
}

WZVerticalCenteredTextField::~WZVerticalCenteredTextField() = default;

void WZVerticalCenteredTextField::setStringValue(const QString &value)
{
    m_cell.setStringValue(value);
    update();
}

QLineEdit *WZVerticalCenteredTextField::currentEditor() const
{
    return m_editor && m_editor->isVisible() ? m_editor.data() : nullptr;
}

void WZVerticalCenteredTextField::drawRect(QPainter &painter, const Platform::Rect &)
{
    if (!currentEditor())
        m_cell.drawInteriorWithFrame(painter, bounds(), this);
}

void WZVerticalCenteredTextField::mousePressEvent(QMouseEvent *event)
{
    // The event arrives in widget coordinates, while the hit test works within bounds(), so the
    // bounds transform is undone first.
    const Platform::Point location
        = Platform::Point(boundsTransform().inverted().map(event->position()));
    if (!currentEditor()
        && (m_cell.hitTestForEvent(location, bounds(), this) & Platform::CellHitEditableTextArea)) {
        if (!m_editor) {
            m_editor = new QLineEdit(this);
            connect(m_editor, &QLineEdit::editingFinished, this, [this] { endEditing(); });
        }
        m_cell.editWithFrame(bounds(), this, m_editor);
        update();
        event->accept();
        return;
    }
    Platform::View::mousePressEvent(event);
}

void WZVerticalCenteredTextField::endEditing()
{
    // editingFinished can come again after Return, when the focus leaves; once the editor is
    // hidden, that call ends here.
    if (!currentEditor())
        return;
    m_cell.setStringValue(m_editor->text());
    m_editor->hide();
    update();
}
