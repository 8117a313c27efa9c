#pragma once

#include "Platform/AppKit/TextFieldCell.h"

/*!
    \brief A text cell that draws its image before its title: 2 points, the image, 2 points,
    then the title, centred vertically (by half the difference, not rounded).

    A click on the image (or anywhere outside the title) hits nothing, so it does not start
    editing. An image is drawn at its own size, centred vertically in its slice (rounded down),
    upright in flipped and unflipped views.

    \note Main thread only.
*/
class WZImageAndTextFieldCell : public Platform::TextFieldCell
{
public:
    bool editingOrSelecting() const { return m_editingOrSelecting; }

    Platform::Rect titleRectForBounds(const Platform::Rect &bounds) const override;
    void drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                               Platform::View *view) override;
    void editWithFrame(const Platform::Rect &frame, Platform::View *view,
                       QLineEdit *editor) override;
    void selectWithFrame(const Platform::Rect &frame, Platform::View *view, QLineEdit *editor,
                         qint64 start, qint64 length) override;
    Platform::CellHitResults hitTestForEvent(const Platform::Point &location,
                                             const Platform::Rect &frame,
                                             Platform::View *view) const override;

private:
    bool m_editingOrSelecting = false;
};
