#pragma once

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Foundation/Size.h"
#include "Platform/Text/TextAlignment.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QLineEdit;
class QPainter;
class QTextDocument;
class QWidget;

namespace Platform {

class View;

// What a point of a cell is for, as bits.
enum CellHitResult : unsigned {
    CellHitNone = 0,
    CellHitContentArea = 1u << 0,
    CellHitEditableTextArea = 1u << 1,
    CellHitTrackableArea = 1u << 2,
};
using CellHitResults = unsigned;

// The sizes of controls: regular is the application font's point size, small 2 points less,
// mini 4 less.
enum class ControlSize : int { Regular = 0, Small = 1, Mini = 2 };

// The background a cell draws on: normal (light), or dark as in a selected row.
enum CellBackgroundStyle : int { CellBackgroundStyleNormal = 0, CellBackgroundStyleDark = 1 };

// The application font's point size for \a size.
double systemFontSizeForControlSize(ControlSize size);
// The application font at the point size of \a size with \a weight.
QFont systemFontForControlSize(ControlSize size, QFont::Weight weight = QFont::Normal);

/*!
    \brief Draws, measures and edits one line of text (and an optional image) inside a frame
    that its control or item view gives it: the rectangle methods a text field or a table
    column's cell answers.

    All rectangles are in the bounds coordinates of the view the cell draws in. The drawing
    rectangle is the whole frame (a borderless cell) and the title rectangle the drawing
    rectangle; the text is drawn at the top of the drawing rectangle, 2 points inside its left
    and right edges (the field editor's own margin, so edited text does not move), with the
    cell's alignment, truncated as its line break mode says (clipped or elided; wrapping when the
    cell is not in single-line mode and wraps). The cell size is the text's width and those two
    margins by its height in the font (at most the frame's width for cellSizeForBounds()): a
    frame as wide as the cell size shows the whole text, and two such frames side by side keep
    their texts 4 points apart.

    Values: the object value is any QVariant; the string value is its text. An attributed value
    draws with its own fonts and colours (runs without a colour take the cell's), truncated at
    the tail with an ellipsis when the line break mode says so and it is one line, and its
    attachments as their images: the attachment image provider's answer, else the attachment's
    contents read as an image file; an image is drawn at its size in points, standing on the
    baseline moved by the run's baseline offset. A table's cells are
    one object per column, given each row's value before they draw. The control view is the
    widget the cell draws in for its owner (a table, a header), when that is not a View.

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
    void setStringValue(const QString &value);
    virtual QVariant objectValue() const { return m_objectValue; }
    virtual void setObjectValue(const QVariant &value);
    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }

    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment) { m_alignment = alignment; }
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode) { m_lineBreakMode = mode; }
    bool usesSingleLineMode() const { return m_singleLine; }
    void setUsesSingleLineMode(bool singleLine) { m_singleLine = singleLine; }
    bool wraps() const { return m_wraps; }
    void setWraps(bool wraps) { m_wraps = wraps; }
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered) { m_bordered = bordered; }
    bool isBezeled() const { return m_bezeled; }
    void setBezeled(bool bezeled) { m_bezeled = bezeled; }

    // An invalid colour is the palette's text colour.
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws) { m_drawsBackground = draws; }
    virtual int backgroundStyle() const { return m_backgroundStyle; }
    virtual void setBackgroundStyle(int style) { m_backgroundStyle = style; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    ControlSize controlSize() const { return m_controlSize; }
    void setControlSize(ControlSize size) { m_controlSize = size; }

    QWidget *controlView() const;
    void setControlView(QWidget *view);

    // The image of an attachment (the AttachmentAttributeName value of an attributed value); a
    // null answer, or no provider, reads the attachment's contents.
    using AttachmentImageProvider = std::function<QImage(const QVariant &attachment)>;
    void setAttachmentImageProvider(AttachmentImageProvider provider)
    {
        m_attachmentImageProvider = std::move(provider);
    }

    virtual Rect titleRectForBounds(const Rect &bounds) const;
    virtual Rect drawingRectForBounds(const Rect &bounds) const;
    virtual Size cellSizeForBounds(const Rect &bounds) const;
    // The size the cell needs without a limit.
    Size cellSize() const;

    // The background (when it draws one), then the interior.
    virtual void drawWithFrame(QPainter &painter, const Rect &frame, View *view);
    virtual void drawInteriorWithFrame(QPainter &painter, const Rect &frame, View *view);
    virtual void editWithFrame(const Rect &frame, View *view, QLineEdit *editor);
    virtual void selectWithFrame(const Rect &frame, View *view, QLineEdit *editor, qint64 start,
                                 qint64 length);
    // \a location in \a view's bounds coordinates.
    virtual CellHitResults hitTestForEvent(const Point &location, const Rect &frame,
                                           View *view) const;
    // A click at \a location released in \a frame (cells that track the mouse change their
    // value here); true when the click counts. Text cells do not track: false.
    virtual bool trackMouse(const Point &location, const Rect &frame, View *view, bool untilMouseUp)
    {
        return false;
    }

protected:
    // The colour the text is drawn in: the text colour, or on a dark background the palette's
    // highlighted text.
    QColor effectiveTextColor() const;
    // Draws \a text in \a rect with the cell's font, alignment and line break mode; \a view
    // decides whether the rectangle is flipped.
    void drawText(QPainter &painter, const QString &text, const QRectF &rect, View *view) const;

private:
    QImage imageOfAttachment(const QVariant &attachment) const;
    // The attributed value in \a document as it draws: fonts, colours, attachment pictures.
    void layOutAttributedValue(QTextDocument &document) const;
    bool hasAttachments() const;
    static void truncateTail(QTextDocument &document, double width);
    static void truncateMiddle(QTextDocument &document, double width);
    void placeFieldEditor(const Rect &frame, View *view, QLineEdit *editor, qint64 start,
                          qint64 length);

    QString m_stringValue;
    QVariant m_objectValue;
    QFont m_font;
    QImage m_image;
    QColor m_textColor;
    QColor m_backgroundColor;
    QPointer<QWidget> m_controlView;
    AttachmentImageProvider m_attachmentImageProvider;
    TextAlignment m_alignment = TextAlignment::Natural;
    LineBreakMode m_lineBreakMode = LineBreakMode::ByTruncatingTail;
    ControlSize m_controlSize = ControlSize::Regular;
    int m_backgroundStyle = CellBackgroundStyleNormal;
    bool m_editable = false;
    bool m_singleLine = true;
    bool m_wraps = false;
    bool m_bordered = false;
    bool m_bezeled = false;
    bool m_drawsBackground = false;
    bool m_highlighted = false;
};

} // namespace Platform
