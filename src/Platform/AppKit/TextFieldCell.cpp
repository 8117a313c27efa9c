#include "Platform/AppKit/TextFieldCell.h"

#include "Platform/AppKit/AttributedTextDocument.h"
#include "Platform/AppKit/TextAttachmentObject_p.h"
#include "Platform/AppKit/View.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/TextAttachment.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Platform {

namespace {

// The room a line of text keeps from the left and right edges of its rectangle, as the field
// editor's own margin: the text drawn and the text edited start at the same place.
constexpr double lineHorizontalPadding = 2.0;

QRectF paddedLineRect(const QRectF &rect)
{
    return rect.adjusted(lineHorizontalPadding, 0, -lineHorizontalPadding, 0);
}

// Whether \a text, one line in \a font, is wider than \a width. A list paints the same values
// again after every change, and telling whether one must be elided shaped it each time before
// it was drawn; the answers of the texts last asked are kept by font, resolution and text (fonts
// compare equal whatever device they were made for, and a font made for a window on a screen of
// another resolution is as wide as that screen makes it).
bool isWiderThan(const QFont &font, const QFontMetricsF &metrics, const QString &text, qreal width)
{
    struct Key
    {
        QFont font;
        qreal dpi = 0;
        QString text;
        bool operator==(const Key &other) const
        {
            return text == other.text && dpi == other.dpi && font == other.font;
        }
    };
    struct KeyHash
    {
        size_t operator()(const Key &key) const noexcept
        {
            return qHash(key.text, qHash(key.font, qHash(key.dpi)));
        }
    };
    constexpr size_t kMostKept = 20000;
    thread_local std::unordered_map<Key, qreal, KeyHash> advances;
    Key key { font, metrics.fontDpi(), text };
    auto known = advances.find(key);
    if (known == advances.end()) {
        if (advances.size() >= kMostKept)
            advances.clear();
        known = advances.emplace(std::move(key), metrics.horizontalAdvance(text)).first;
    }
    return known->second > width;
}

Qt::Alignment horizontalAlignment(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Right:
        return Qt::AlignRight;
    case TextAlignment::Center:
        return Qt::AlignHCenter;
    case TextAlignment::Justified:
        return Qt::AlignJustify;
    case TextAlignment::Left:
    case TextAlignment::Natural:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

QSizeF TextAttachmentObject::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    const QImage image = format.property(imageProperty).value<QImage>();
    const QSizeF size = image.deviceIndependentSize();
    const double offset = format.doubleProperty(baselineOffsetProperty);
    return { size.width(), std::max(0.0, size.height() + offset) };
}

void TextAttachmentObject::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                                      const QTextFormat &format)
{
    const QImage image = format.property(imageProperty).value<QImage>();
    if (image.isNull())
        return;
    // The box ends at the baseline; the image's bottom lies the offset above it.
    painter->drawImage(QRectF(rect.topLeft(), image.deviceIndependentSize()), image);
}

double systemFontSizeForControlSize(ControlSize size)
{
    double points = QApplication::font().pointSizeF();
    if (points <= 0)
        points = 10;
    switch (size) {
    case ControlSize::Regular:
        return points;
    case ControlSize::Small:
        return std::max(1.0, points - 2);
    case ControlSize::Mini:
        return std::max(1.0, points - 4);
    }
    return points;
}

QFont systemFontForControlSize(ControlSize size, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPointSizeF(systemFontSizeForControlSize(size));
    font.setWeight(weight);
    return font;
}

TextFieldCell::TextFieldCell() = default;
TextFieldCell::~TextFieldCell() = default;

QWidget *TextFieldCell::controlView() const
{
    return m_controlView;
}

void TextFieldCell::setControlView(QWidget *view)
{
    m_controlView = view;
}

QImage TextFieldCell::imageOfAttachment(const QVariant &attachment) const
{
    if (m_attachmentImageProvider) {
        const QImage image = m_attachmentImageProvider(attachment);
        if (!image.isNull())
            return image;
    }
    const auto pointer = attachment.value<TextAttachmentPointer>();
    return pointer ? QImage::fromData(pointer->contents()) : QImage();
}

void TextFieldCell::setStringValue(const QString &value)
{
    m_stringValue = value;
    m_objectValue = value;
}

void TextFieldCell::setObjectValue(const QVariant &value)
{
    m_objectValue = value;
    if (value.metaType() == QMetaType::fromType<AttributedString>())
        m_stringValue = value.value<AttributedString>().string();
    else
        m_stringValue = value.toString();
}

Rect TextFieldCell::titleRectForBounds(const Rect &bounds) const
{
    return drawingRectForBounds(bounds);
}

Rect TextFieldCell::drawingRectForBounds(const Rect &bounds) const
{
    return bounds.standardized();
}

Size TextFieldCell::cellSizeForBounds(const Rect &bounds) const
{
    if (hasAttachments()) {
        const Size size = cellSize();
        return { std::min(size.width, bounds.standardized().width()), size.height };
    }
    const QFontMetricsF metrics(m_font);
    const double width = metrics.horizontalAdvance(m_stringValue) + 2 * lineHorizontalPadding;
    return { std::min(width, bounds.standardized().width()), metrics.height() };
}

Size TextFieldCell::cellSize() const
{
    if (hasAttachments()) {
        // The pictures may make the line taller than the font's.
        QTextDocument document;
        layOutAttributedValue(document);
        const QSizeF size = document.size();
        return { size.width() + 2 * lineHorizontalPadding,
                 std::max(size.height(), QFontMetricsF(m_font).height()) };
    }
    const QFontMetricsF metrics(m_font);
    return { metrics.horizontalAdvance(m_stringValue) + 2 * lineHorizontalPadding,
             metrics.height() };
}

void TextFieldCell::drawWithFrame(QPainter &painter, const Rect &frame, View *view)
{
    if (m_drawsBackground && m_backgroundColor.isValid())
        painter.fillRect(frame.toQRectF(), m_backgroundColor);
    drawInteriorWithFrame(painter, frame, view);
}

QColor TextFieldCell::effectiveTextColor() const
{
    const QPalette palette = m_controlView ? m_controlView->palette() : QApplication::palette();
    // Asked through the virtual getter: a subclass may keep the style itself.
    if (backgroundStyle() == CellBackgroundStyleDark)
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    return m_textColor.isValid() ? m_textColor : palette.color(QPalette::Text);
}

void TextFieldCell::drawText(QPainter &painter, const QString &text, const QRectF &frame,
                             View *view) const
{
    const QRectF rect = paddedLineRect(frame);
    if (rect.isEmpty() || text.isEmpty())
        return;
    painter.save();
    painter.setFont(m_font);
    painter.setPen(effectiveTextColor());
    // An unflipped view's painter maps y upwards: draw through a flip around the rectangle's
    // centre so that the text stays upright and starts at the visual top.
    if (view && !view->isFlipped()) {
        painter.translate(0, rect.top() + rect.bottom());
        painter.scale(1, -1);
    }
    const Qt::Alignment alignment = Qt::AlignTop | horizontalAlignment(m_alignment);
    const QFontMetricsF metrics(m_font);
    const bool wrapping = !m_singleLine && m_wraps
        && (m_lineBreakMode == LineBreakMode::ByWordWrapping
            || m_lineBreakMode == LineBreakMode::ByCharWrapping);
    if (wrapping) {
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawText(rect, int(alignment) | Qt::TextWordWrap, text);
    } else {
        Qt::TextElideMode elide = Qt::ElideNone;
        switch (m_lineBreakMode) {
        case LineBreakMode::ByTruncatingHead:
            elide = Qt::ElideLeft;
            break;
        case LineBreakMode::ByTruncatingMiddle:
            elide = Qt::ElideMiddle;
            break;
        case LineBreakMode::ByTruncatingTail:
            elide = Qt::ElideRight;
            break;
        default:
            break;
        }
        QString shown = text;
        shown.replace(u'\n', u' ');
        // A text that fits is drawn whole, as eliding it would give it back unchanged
        // (alternatives of a text with several lengths are left to the eliding).
        if (elide != Qt::ElideNone
            && (shown.contains(QChar(0x9C)) || isWiderThan(m_font, metrics, shown, rect.width())))
            shown = metrics.elidedText(shown, elide, rect.width());
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
    }
    painter.restore();
}

void TextFieldCell::layOutAttributedValue(QTextDocument &document) const
{
    document.setDocumentMargin(0);
    document.setDefaultFont(m_font);
    const AttributedString string = m_objectValue.value<AttributedString>();
    Platform::setAttributedString(document, string);
    if (string.containsAttachments()) {
        // Each attachment character becomes an inline object drawing its image, in the
        // character's own format (the same index: one character for one).
        auto *objects = new TextAttachmentObject(&document);
        document.documentLayout()->registerHandler(TextAttachmentObject::objectType, objects);
        const QString text = string.string();
        QTextCursor cursor(&document);
        for (qsizetype index = 0; index < text.size(); ++index) {
            if (text.at(index) != QChar(AttachmentCharacter))
                continue;
            const QVariant attachment = string.attribute(AttachmentAttributeName, index);
            if (!attachment.isValid())
                continue;
            cursor.setPosition(int(index));
            cursor.setPosition(int(index) + 1, QTextCursor::KeepAnchor);
            QTextCharFormat format = cursor.charFormat();
            format.setObjectType(TextAttachmentObject::objectType);
            format.setProperty(TextAttachmentObject::imageProperty, imageOfAttachment(attachment));
            format.setProperty(TextAttachmentObject::baselineOffsetProperty,
                               string.attribute(BaselineOffsetAttributeName, index).toDouble());
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
        }
    }
    QTextOption option = document.defaultTextOption();
    if (m_singleLine || !m_wraps)
        option.setWrapMode(QTextOption::NoWrap);
    // The cell's alignment places the value's lines (a header's picture centred or at the right).
    // Left and right are the edges themselves, as for a plain string, whatever the direction of
    // the text; the natural alignment follows it.
    switch (m_alignment) {
    case TextAlignment::Left:
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        break;
    case TextAlignment::Right:
        option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        break;
    case TextAlignment::Center:
        option.setAlignment(Qt::AlignHCenter);
        break;
    case TextAlignment::Justified:
        option.setAlignment(Qt::AlignJustify);
        break;
    case TextAlignment::Natural:
        break;
    }
    document.setDefaultTextOption(option);
}

namespace {

const QString ellipsis(QChar(0x2026));

// The layout of the first line of \a document when the document is wider than \a width.
const QTextLayout *overlongFirstLine(const QTextDocument &document, double width)
{
    if (document.idealWidth() <= width)
        return nullptr;
    const QTextLayout *layout = document.firstBlock().layout();
    return layout && layout->lineCount() > 0 ? layout : nullptr;
}

double ellipsisWidthAt(QTextDocument &document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    return QFontMetricsF(cursor.charFormat().font()).horizontalAdvance(ellipsis);
}

// Replaces the characters from \a from to \a to with an ellipsis in the format of the text
// before it.
void replaceWithEllipsis(QTextDocument &document, int from, int to)
{
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    QTextCharFormat format = cursor.charFormat();
    // An ellipsis after a picture is text, not another picture.
    if (format.objectType() != QTextFormat::NoObject)
        format = QTextCharFormat();
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.insertText(ellipsis, format);
}

} // namespace

void TextFieldCell::truncateTail(QTextDocument &document, double width)
{
    // The first line ends with an ellipsis, in the format of the text it follows, where the
    // text would run past the width.
    const QTextLayout *layout = overlongFirstLine(document, width);
    if (!layout)
        return;
    const QTextBlock block = document.firstBlock();
    const int end = block.position() + block.length() - 1;
    const double ellipsisWidth = ellipsisWidthAt(document, end);
    const int cut = layout->lineAt(0).xToCursor(std::max(0.0, width - ellipsisWidth),
                                                QTextLine::CursorBetweenCharacters);
    replaceWithEllipsis(document, block.position() + std::max(0, cut),
                        document.characterCount() - 1);
}

void TextFieldCell::truncateMiddle(QTextDocument &document, double width)
{
    // The fewest characters from the middle of the text that follows the leading pictures and
    // blanks give way to an ellipsis, so that both ends of the text stay in sight.
    const QTextLayout *layout = overlongFirstLine(document, width);
    if (!layout)
        return;
    const QTextBlock block = document.firstBlock();
    const QString text = block.text();
    qsizetype start = 0;
    while (start < text.size()
           && (text.at(start) == QChar::ObjectReplacementCharacter || text.at(start).isSpace()))
        ++start;
    const qsizetype count = text.size() - start;
    const QTextLine line = layout->lineAt(0);
    const double ellipsisWidth = ellipsisWidthAt(document, block.position() + int(start));
    const double natural = line.naturalTextWidth();
    for (qsizetype removed = 1; removed <= count; ++removed) {
        const int from = int(start + (count - removed + 1) / 2);
        const int to = int(from + removed);
        // Never half of a surrogate pair.
        if ((from < text.size() && text.at(from).isLowSurrogate())
            || (to < text.size() && text.at(to).isLowSurrogate()))
            continue;
        if (natural - (line.cursorToX(to) - line.cursorToX(from)) + ellipsisWidth <= width) {
            replaceWithEllipsis(document, block.position() + from, block.position() + to);
            return;
        }
    }
    // Not even the ellipsis alone fits beside the pictures: the end goes as well.
    truncateTail(document, width);
}

bool TextFieldCell::hasAttachments() const
{
    return m_objectValue.metaType() == QMetaType::fromType<AttributedString>()
        && m_objectValue.value<AttributedString>().containsAttachments();
}

void TextFieldCell::drawInteriorWithFrame(QPainter &painter, const Rect &frame, View *view)
{
    const QRectF drawingRect = drawingRectForBounds(frame).toQRectF();
    if (m_objectValue.metaType() != QMetaType::fromType<AttributedString>()) {
        drawText(painter, m_stringValue, drawingRect, view);
        return;
    }
    const QRectF rect = paddedLineRect(drawingRect);
    // An attributed value draws with its own attributes; runs without a colour take the cell's.
    if (rect.isEmpty())
        return;
    QTextDocument document;
    layOutAttributedValue(document);
    document.setTextWidth(rect.width());
    if (m_singleLine || !m_wraps) {
        if (m_lineBreakMode == LineBreakMode::ByTruncatingTail)
            truncateTail(document, rect.width());
        else if (m_lineBreakMode == LineBreakMode::ByTruncatingMiddle)
            truncateMiddle(document, rect.width());
    }
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, effectiveTextColor());
    context.clip = QRectF(0, 0, rect.width(), rect.height());
    painter.save();
    if (view && !view->isFlipped()) {
        painter.translate(0, rect.top() + rect.bottom());
        painter.scale(1, -1);
    }
    painter.translate(rect.topLeft());
    painter.setClipRect(context.clip, Qt::IntersectClip);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

void TextFieldCell::editWithFrame(const Rect &frame, View *view, QLineEdit *editor)
{
    placeFieldEditor(frame, view, editor, 0, 0);
}

void TextFieldCell::selectWithFrame(const Rect &frame, View *view, QLineEdit *editor, qint64 start,
                                    qint64 length)
{
    placeFieldEditor(frame, view, editor, start, length);
}

void TextFieldCell::placeFieldEditor(const Rect &frame, View *view, QLineEdit *editor, qint64 start,
                                     qint64 length)
{
    if (!view || !editor)
        return;
    const Rect rect = drawingRectForBounds(frame);
    editor->setParent(view);
    editor->setFrame(false);
    editor->setFont(m_font);
    editor->setText(m_stringValue);
    editor->setGeometry(view->boundsTransform().mapRect(rect.toQRectF()).toAlignedRect());
    editor->setSelection(int(start), int(length));
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
}

CellHitResults TextFieldCell::hitTestForEvent(const Point &location, const Rect &frame,
                                              View *) const
{
    if (!frame.contains(location))
        return CellHitNone;
    return m_editable ? CellHitContentArea | CellHitEditableTextArea : CellHitContentArea;
}

} // namespace Platform
