#pragma once

#include "InterfaceUI/Controls/VKTButtonTextFieldCell.h"
#include "Platform/AppKit/View.h"

#include <QPointer>

class WZGrowingTextField;

/*!
    \brief A growing text field whose text ends in a small image button, drawn by its
    VKTButtonTextFieldCell: the button follows the text's last character (or sits at the right
    edge) and wraps with it; the field's preferred height is the laid out text's, space and
    button included.

    A press on the button sends the field's action (the cell's) at once, without tracking; a
    press on the text of an editable field puts a growing text editor over the text, which
    starts from the value's text alone (never the space and the button). Leaving the editor
    stores its text as the value.
*/
class VKTButtonTextField : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTButtonTextField(QWidget *parent = nullptr);
    ~VKTButtonTextField() override;

    VKTButtonTextFieldCell &cell() { return m_cell; }
    const VKTButtonTextFieldCell &cell() const { return m_cell; }

    QVariant objectValue() const { return m_cell.objectValue(); }
    void setObjectValue(const QVariant &value);
    QImage buttonImage() const { return m_cell.buttonImage(); }
    void setButtonImage(const QImage &image);
    quint64 buttonPosition() const { return m_cell.buttonPosition(); }
    void setButtonPosition(quint64 position);
    QString action() const { return m_cell.action(); }
    void setAction(const QString &selector) { m_cell.setAction(selector); }
    Platform::Responder *target() const { return m_cell.target(); }
    void setTarget(Platform::Responder *target) { m_cell.setTarget(target); }

    // The editor while the text is edited, else null.
    WZGrowingTextField *fieldEditor() const;

    QSize sizeHint() const override;
    bool isFlipped() const override { return true; }

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void mousePressEvent(QMouseEvent *event) override;
    // The arrow over the button, the I-beam over the text.
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void beginEditing();
    void endEditing();

    VKTButtonTextFieldCell m_cell;
    QPointer<QWidget> m_editor;
};
