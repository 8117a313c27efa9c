#pragma once

#include "InterfaceUI/VKTBackgroundStyleAwareTextFieldCell.h"
#include "Platform/AppKit/View.h"

/*!
    \brief A text field drawn by a VKTBackgroundStyleAwareTextFieldCell: the field of list rows
   whose coloured attributed text takes the selection's text colour while the row is selected.
*/
class VKTBackgroundStyleAwareTextField : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTBackgroundStyleAwareTextField(QWidget *parent = nullptr);
    ~VKTBackgroundStyleAwareTextField() override;

    VKTBackgroundStyleAwareTextFieldCell &cell() { return m_cell; }
    const VKTBackgroundStyleAwareTextFieldCell &cell() const { return m_cell; }
    void setObjectValue(const QVariant &value);
    void setBackgroundStyle(int style);
    bool isFlipped() const override { return true; }

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    VKTBackgroundStyleAwareTextFieldCell m_cell;
};
