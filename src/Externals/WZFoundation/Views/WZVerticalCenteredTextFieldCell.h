#pragma once

#include "Platform/AppKit/TextFieldCell.h"

/*!
    \brief A text cell that draws its text in the vertical middle of its frame.

    The drawing rectangle shrinks to the text's height and moves by half the difference, rounded
    down to whole points. While the cell edits or selects, the rectangle is adjusted once, before
    the field editor is placed, and used unchanged from then on.

    \note Main thread only.
*/
class WZVerticalCenteredTextFieldCell : public Platform::TextFieldCell
{
public:
    bool editingOrSelecting() const { return m_editingOrSelecting; }

    Platform::Rect drawingRectForBounds(const Platform::Rect &bounds) const override;
    void editWithFrame(const Platform::Rect &frame, Platform::View *view,
                       QLineEdit *editor) override;
    void selectWithFrame(const Platform::Rect &frame, Platform::View *view, QLineEdit *editor,
                         qint64 start, qint64 length) override;

private:
    bool m_editingOrSelecting = false;
};
