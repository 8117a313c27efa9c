#pragma once

#include "InterfaceUI/ColorChooser/VKTColorChooserCell.h"

/*!
    \brief One row of the colour table: the colour's dot (a chooser cell without label, small)
    and the colour's name, or "No Color" for the row without colour. The name is white on the
    dark background of a selected row and the control text colour otherwise.

    The object value is the name shown; colorReference() the dot's colour (a UUID, or none).
*/
class VKTColorTableCellView : public Platform::TextFieldCell
{
public:
    VKTColorTableCellView();
    ~VKTColorTableCellView() override;

    const VKTColorChooserCell &chooserCell() const { return m_chooserCell; }
    void setColorReference(const QVariant &reference, Platform::ManagedObjectContext *context);
    void setBackgroundStyle(int style) override;

    void drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                               Platform::View *view) override;

private:
    VKTColorChooserCell m_chooserCell;
};
