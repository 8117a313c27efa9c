#pragma once

#include "Platform/AppKit/TextFieldCell.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>

#include <memory>

/*!
    \brief The one-line entity cell of the compact lists: a colour bar, the entity's icon, its
    number, its name and a count suffix at the right end, painted in one pass for the row being
    drawn (no widget per row).

    The cell is a column's data cell: the table gives it each row's name as its value and the
    column's controller sets the other parts before it draws. The name is the cell's own text
    and the part the table's field editor covers; number and suffix are painted with digits of
    one width. Parts without a value are hidden and give their room to the name.

    Layout, in points, from the left of the cell's frame: 4 empty without a colour bar, else the
    6-point bar and a gap of 2; the 16-point icon and a gap of 2; the number (the common width
    the controller gives, or its own text's width); from the right the suffix's width; the name
    takes the rest. Number, name and suffix lie 2 points inside the frame's top and bottom.

    Setters that find an equal value change nothing.

    \note Main thread.
*/
class VKTCompactEntityTableCellView : public Platform::TextFieldCell
{
public:
    // Where the parts lie for a frame; a hidden part has the null rectangle.
    struct Layout
    {
        Platform::Rect colorView = Platform::Rect::null();
        Platform::Rect checkBox = Platform::Rect::null();
        Platform::Rect imageView = Platform::Rect::null();
        Platform::Rect numberTextField = Platform::Rect::null();
        Platform::Rect nameTextField = Platform::Rect::null();
        Platform::Rect suffixTextField = Platform::Rect::null();
    };

    VKTCompactEntityTableCellView();
    ~VKTCompactEntityTableCellView() override;

    double numberWidth() const { return m_numberWidth; }
    void setNumberWidth(double width);
    bool isHighlighted() const { return m_highlightedName; }
    void setHighlighted(bool highlighted);
    bool isDimmed() const { return m_dimmed; }
    void setDimmed(bool dimmed);
    bool isAdHoc() const { return m_adHoc; }
    void setAdHoc(bool adHoc);
    bool isNameEditable() const { return isEditable(); }
    void setNameEditable(bool editable);
    // An invalid colour hides the bar; a clear one keeps its room.
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QImage iconImage() const { return m_iconImage; }
    void setIconImage(const QImage &image);
    QImage disabledIconImage() const { return m_disabledIconImage; }
    void setDisabledIconImage(const QImage &image);
    // An invalid value hides the part.
    QVariant numberObject() const { return m_numberObject; }
    void setNumberObject(const QVariant &value);
    QVariant suffixObject() const { return m_suffixObject; }
    void setSuffixObject(const QVariant &value);
    QString suffixTooltip() const { return m_suffixTooltip; }
    void setSuffixTooltip(const QString &tooltip);
    QString nameString() const { return stringValue(); }
    void setNameString(const QString &name);

    void setObjectValue(const QVariant &value) override;
    void setBackgroundStyle(int style) override;

    // A copy of the number part's cell (font and all), for measuring text without touching the
    // part.
    std::unique_ptr<Platform::TextFieldCell> numberTextFieldCell() const;
    // The fonts, colours and icon the parts show.
    QFont nameFont() const { return font(); }
    QColor numberTextColor() const { return m_numberCell->textColor(); }
    QColor nameTextColor() const { return textColor(); }
    QColor suffixTextColor() const { return m_suffixCell->textColor(); }
    QImage shownImage() const { return m_shownImage; }

    void updateTextFonts();
    void updateTextColors();
    void updateImage();
    Layout resizeSubviews(const Platform::Rect &bounds) const;

    // The name part: where the field editor goes.
    Platform::Rect drawingRectForBounds(const Platform::Rect &bounds) const override;
    Platform::Rect titleRectForBounds(const Platform::Rect &bounds) const override;
    void drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                               Platform::View *view) override;

protected:
    // Cells with a check box (the checked lists) keep 18 points for it right after the colour
    // bar (or the lead without one), then a gap of 2.
    void setReservesCheckBox(bool reserves) { m_reservesCheckBox = reserves; }

private:
    static double textWidth(const Platform::TextFieldCell &cell);

    std::unique_ptr<Platform::TextFieldCell> m_numberCell;
    std::unique_ptr<Platform::TextFieldCell> m_suffixCell;
    double m_numberWidth = 0.0;
    bool m_highlightedName = false;
    bool m_dimmed = false;
    bool m_adHoc = false;
    bool m_reservesCheckBox = false;
    QColor m_color;
    QImage m_iconImage;
    QImage m_disabledIconImage;
    QImage m_shownImage;
    QVariant m_numberObject;
    QVariant m_suffixObject;
    QString m_suffixTooltip;
};
