#pragma once

#include "InterfaceUI/VKTBackgroundStyleAwareAndCenteredTextFieldCell.h"
#include "Platform/AppKit/View.h"

/*!
    \brief A text field drawn by a VKTBackgroundStyleAwareAndCenteredTextFieldCell: the field of
   list rows whose coloured attributed text takes the selection's text colour while the row is
   selected.
*/
class VKTBackgroundStyleAwareAndCenteredTextField : public Platform::View
{
    Q_OBJECT

public:
    explicit VKTBackgroundStyleAwareAndCenteredTextField(QWidget *parent = nullptr);
    ~VKTBackgroundStyleAwareAndCenteredTextField() override;

    VKTBackgroundStyleAwareAndCenteredTextFieldCell &cell() { return m_cell; }
    const VKTBackgroundStyleAwareAndCenteredTextFieldCell &cell() const { return m_cell; }
    void setObjectValue(const QVariant &value);
    void setBackgroundStyle(int style);
    bool isFlipped() const override { return true; }

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    VKTBackgroundStyleAwareAndCenteredTextFieldCell m_cell;
};
