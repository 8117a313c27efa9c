#pragma once

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"

#include <QFont>
#include <QImage>
#include <QString>

class QLineEdit;
class QPainter;

namespace Platform {

class View;

// What a point of a cell is for, as bits.
enum CellHitResult : unsigned {
    CellHitNone = 0,
    CellHitContentArea = 1u << 0,
    CellHitEditableTextArea = 1u << 1,
};
using CellHitResults = unsigned;

/*!
    \brief Draws, measures and edits one line of text (and an optional image) inside a frame
    that its control or item view gives it: the rectangle methods a text field or a table
    column's cell answers.

    All rectangles are in the bounds coordinates of the view the cell draws in. The drawing
    rectangle is the whole frame (a borderless cell) and the title rectangle the drawing
    rectangle; the text is drawn at the top of the drawing rectangle, left-aligned, elided at the
    end. The cell size is the text's width by one line of the font (at most the frame's width).

    Editing and selecting put a field editor (a QLineEdit, made a child widget of the view) over
    the drawing rectangle of the frame they are given, with the cell's text; the editor's owner
    reads the text back when editing ends.

    \note Main thread only. The image is the cell's own; the cell keeps no widget.
*/
class TextFieldCell
{
public:
    TextFieldCell();
    virtual ~TextFieldCell();

    QString stringValue() const { return m_stringValue; }
    void setStringValue(const QString &value) { m_stringValue = value; }
    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }

    virtual Rect titleRectForBounds(const Rect &bounds) const;
    virtual Rect drawingRectForBounds(const Rect &bounds) const;
    virtual Size cellSizeForBounds(const Rect &bounds) const;

    virtual void drawInteriorWithFrame(QPainter &painter, const Rect &frame, View *view);
    virtual void editWithFrame(const Rect &frame, View *view, QLineEdit *editor);
    virtual void selectWithFrame(const Rect &frame, View *view, QLineEdit *editor, qint64 start,
                                 qint64 length);
    // \a location in \a view's bounds coordinates.
    virtual CellHitResults hitTestForEvent(const Point &location, const Rect &frame,
                                           View *view) const;

private:
    void placeFieldEditor(const Rect &frame, View *view, QLineEdit *editor, qint64 start,
                          qint64 length);

    QString m_stringValue;
    QFont m_font;
    QImage m_image;
    bool m_editable = false;
};

} // namespace Platform
