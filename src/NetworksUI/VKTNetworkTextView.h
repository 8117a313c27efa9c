#pragma once

#include <QTextEdit>

/*!
    \brief The text field that edits a node's title in place on the canvas: a field editor
    (Return and Tab end editing, and so does losing the focus), which handles the pointer only
    while its user interaction is on and can become editable only while allowed to. It is at
    least as high as its text.

    \note Main thread only.
*/
class VKTNetworkTextView : public QTextEdit
{
    Q_OBJECT

public:
    explicit VKTNetworkTextView(QWidget *parent = nullptr);
    ~VKTNetworkTextView() override;

    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool canBecomeEditable() const { return m_canBecomeEditable; }
    // Switching it off ends editability.
    void setCanBecomeEditable(bool can);
    bool isEditable() const { return !isReadOnly(); }
    // Editable only while it may become so; then selectable too.
    void setEditable(bool editable);
    // Not selectable also ends editability; the pointer is handled only while selectable.
    void setSelectable(bool selectable);
    // A background is drawn only for a valid colour.
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void selectAllText();
    void deselectAll();
    // Places the view at \a rect; it grows downwards beyond it to hold its text (vertically
    // resizable), and follows the text while it is edited.
    void setEditingFrame(const QRect &rect);

Q_SIGNALS:
    // Return, Tab or the loss of the focus ended editing.
    void textDidEndEditing();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fitHeightToText();

    int m_minimumHeight = 0;
    bool m_userInteractionEnabled = true;
    bool m_canBecomeEditable = true;
    bool m_endingEditing = false;
    QColor m_backgroundColor;
};
