#pragma once

#include "Platform/AppKit/TextFieldCell.h"

#include <memory>

/*!
    \brief The cell of count columns: the row's number right-aligned at the right edge and, in
    the rest of the width, a pill-shaped bar whose filled part is the number's share of the
    column's maximum.

    The object value is a pair [value, maximum] (a list of two numbers, as the maximum-value
    transformer makes it); anything else draws nothing. The bar area ends where the maximum's
    text begins, so the bars of a column line up. A value above the maximum, a maximum of 0 or
    less, and a negative or not-a-number value give an empty bar. On the dark background of a
    selected row the filled part is clear, the rest a translucent white, the outline white.

    \note Main thread only. The colours are made once and shared by all cells.
*/
class VKTBarValueCell : public Platform::TextFieldCell
{
public:
    VKTBarValueCell();
    ~VKTBarValueCell() override;

    // The cell that measures and draws the number; never null.
    Platform::TextFieldCell *textFieldCell() const { return m_textFieldCell.get(); }
    void setTextFieldCell(std::unique_ptr<Platform::TextFieldCell> cell);

    // Where the parts go for \a frame, on a screen of \a backingScale.
    struct Layout
    {
        bool drawn = false;
        QString valueText;
        Platform::Rect barArea;
        Platform::Rect textRect;
        Platform::Rect barRect;
        double filledWidth = 0;
        // Whether only the inner half of the outline shows (clipped to the bar's path).
        bool outlineClipped = false;
    };
    Layout layoutForFrame(const Platform::Rect &frame, double backingScale);

    void drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                               Platform::View *view) override;

private:
    QString textOfNumber(const QVariant &number) const;
    void prepareNumberCell();

    std::unique_ptr<Platform::TextFieldCell> m_textFieldCell;
};
