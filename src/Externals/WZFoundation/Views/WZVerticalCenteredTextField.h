#pragma once

#include "Externals/WZFoundation/Views/WZVerticalCenteredTextFieldCell.h"
#include "Platform/AppKit/View.h"

#include <QPointer>

class QLineEdit;

/*!
    \brief A one-line text field whose text sits in its vertical middle: a view drawn by a
    WZVerticalCenteredTextFieldCell.

    When editable, a click in the text puts a field editor over the centred text; Return or
    leaving the editor takes its text as the new value.

    \note Main thread only.
*/
class WZVerticalCenteredTextField : public Platform::View
{
    Q_OBJECT

public:
    explicit WZVerticalCenteredTextField(QWidget *parent = nullptr);
    ~WZVerticalCenteredTextField() override;

    WZVerticalCenteredTextFieldCell &cell() { return m_cell; }
    const WZVerticalCenteredTextFieldCell &cell() const { return m_cell; }

    QString stringValue() const { return m_cell.stringValue(); }
    void setStringValue(const QString &value);
    bool isEditable() const { return m_cell.isEditable(); }
    void setEditable(bool editable) { m_cell.setEditable(editable); }
    // The field editor while editing, else null.
    QLineEdit *currentEditor() const;

    bool isFlipped() const override { return true; }

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void endEditing();

    WZVerticalCenteredTextFieldCell m_cell;
    QPointer<QLineEdit> m_editor;
};
