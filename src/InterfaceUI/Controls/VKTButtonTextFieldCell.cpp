/*
 * Lays out a text followed by a space and an image-sized blank, and draws a button cell over the
 * blank so that the button flows and wraps with the text. setObjectValue() builds the extended
 * string, buttonRectForBounds() lays it out in a QTextDocument and caches the button's rectangle,
 * and drawing, hit testing and tracking start from that rectangle. The value as set stays apart in
 * m_originalValue, from which editing starts. The layout is made on demand inside const methods,
 * so code that reads m_layout must call buttonRectForBounds() first.
 */
#include "InterfaceUI/Controls/VKTButtonTextFieldCell.h"

#include "InterfaceUI/Controls/VKTFollowLinkButton_p.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/AttributedTextDocument.h"
#include "Platform/AppKit/Responder.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Text/Font.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QUrl>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The layout's text container: this high, and this much padding at each side of a line.
constexpr double buttonTextFieldContainerHeight = 10000000.0;
// Used in three places that must agree: the text width loses it twice, and both the drawn text and
// the button's x are shifted by it once.
constexpr double buttonTextFieldLinePadding = 2.0;
const QChar buttonTextFieldAttachmentCharacter(0xFFFC);
const QString buttonTextFieldBlankName = u"vkt-button-text-field-blank"_s;

} // namespace

VKTButtonTextFieldCell::VKTButtonTextFieldCell()
{
    VKTFollowLinkButton::configureButtonCell(m_buttonCell);
}

VKTButtonTextFieldCell::~VKTButtonTextFieldCell() = default;

// The layout and its cached string are left out, so a copy makes its own document on first need
// and never shares the original's. A new member that belongs to the cell's value must be added to
// this list.
VKTButtonTextFieldCell::VKTButtonTextFieldCell(const VKTButtonTextFieldCell &other)
    : Platform::TextFieldCell(other)
    , m_buttonPosition(other.m_buttonPosition)
    , m_buttonImage(other.m_buttonImage)
    , m_buttonCell(other.m_buttonCell)
    , m_originalValue(other.m_originalValue)
    , m_stringWithAttachment(other.m_stringWithAttachment)
    , m_action(other.m_action)
    , m_target(other.m_target)
    , m_targetObject(other.m_targetObject)
{ }

void VKTButtonTextFieldCell::setButtonImage(const QImage &image)
{
    m_buttonImage = image;
    // The attachment takes the new size at once.
    setObjectValue(m_originalValue);
}

void VKTButtonTextFieldCell::setObjectValue(const QVariant &value)
{
    m_originalValue = value;
    // Forces the next buttonRectForBounds() to lay out again. An image change needs this, as its
    // text compares equal.
    m_cachedCurrentAttributedString.reset();
    std::optional<Platform::AttributedString> text;
    if (value.metaType() == QMetaType::fromType<QString>())
        text = Platform::AttributedString(value.toString());
    else if (value.metaType() == QMetaType::fromType<Platform::AttributedString>())
        text = value.value<Platform::AttributedString>();
    // A value of another type, such as a number or an invalid QVariant, goes to the base cell
    // unchanged and gets no button.
    if (!text) {
        m_stringWithAttachment.reset();
        Platform::TextFieldCell::setObjectValue(value);
        return;
    }
    // "Hi" becomes four characters: two letters, the space and the attachment. Even an empty text
    // has two, which is how buttonRectForBounds() tells it from no text.
    text->append(u" "_s);
    text->append(QString(buttonTextFieldAttachmentCharacter));
    m_stringWithAttachment = *text;
    Platform::TextFieldCell::setObjectValue(text->string());
}

Platform::AttributedString
VKTButtonTextFieldCell::coverAttributeString(const Platform::AttributedString &string,
                                             const QString &attribute, const QVariant &value)
{
    TAVREL_PARAMETER_ASSERT(!attribute.isEmpty());
    // Nothing to add or nowhere to add it: the string comes back as it is.
    if (!value.isValid() || string.isEmpty())
        return string;
    std::optional<Platform::AttributedString> covered;
    string.enumerateAttribute(attribute, string.range(), 0,
                              [&](const QVariant &present, Platform::Range range, bool &) {
                                  // Only runs without the attribute are filled. If characters 0 to
                                  // 3 have a font and 4 to 9 have none, only 4 to 9 receive the
                                  // value. The copy is changed while the original is enumerated,
                                  // and is made only when a gap is found.
                                  if (present.isValid())
                                      return;
                                  if (!covered)
                                      covered = string;
                                  covered->addAttribute(attribute, value, range);
                              });
    return covered ? *covered : string;
}

QFont VKTButtonTextFieldCell::effectiveFont() const
{
    const QFont own = font();
    // A font equal to a default-constructed QFont counts as not set.
    if (own != QFont())
        return own;
    return Platform::systemFontForControlSize(controlSize());
}

Platform::AttributedString VKTButtonTextFieldCell::currentAttributedString() const
{
    if (!m_stringWithAttachment)
        return {};
    return coverAttributeString(*m_stringWithAttachment, Platform::FontAttributeName,
                                QVariant::fromValue(Platform::Font::fromQFont(effectiveFont())));
}

std::optional<Platform::AttributedString> VKTButtonTextFieldCell::attributedStringForEditing() const
{
    std::optional<Platform::AttributedString> text;
    if (m_originalValue.metaType() == QMetaType::fromType<QString>())
        text = Platform::AttributedString(m_originalValue.toString());
    else if (m_originalValue.metaType() == QMetaType::fromType<Platform::AttributedString>())
        text = m_originalValue.value<Platform::AttributedString>();
    if (!text)
        return std::nullopt;
    return coverAttributeString(*text, Platform::FontAttributeName,
                                QVariant::fromValue(Platform::Font::fromQFont(effectiveFont())));
}

QMarginsF VKTButtonTextFieldCell::drawingEdgeInsets() const
{
    // Derives the insets from a 30 × 30 probe: a title at (2, 3) of 26 × 24 gives left 2, top 3,
    // right 2 and bottom 3.
    const Platform::Rect title = titleRectForBounds(Platform::Rect(0, 0, 30, 30));
    return QMarginsF(title.origin.x, title.origin.y, 30 - title.origin.x - title.size.width,
                     30 - title.origin.y - title.size.height);
}

void VKTButtonTextFieldCell::layOut(const Platform::AttributedString &string, double width) const
{
    if (!m_layout)
        m_layout = std::make_shared<QTextDocument>();
    QTextDocument &document = *m_layout;
    document.setDocumentMargin(0);
    document.setUseDesignMetrics(true);
    document.setDefaultFont(effectiveFont());
    // The text without its object, then the object: a blank of the button image's size.
    Platform::AttributedString text = string;
    // Removes the attachment character but keeps the space before it; the string must not be
    // empty. The image inserted below takes the removed character's place.
    text.deleteCharacters(Platform::Range(text.length() - 1, 1));
    Platform::setAttributedString(document, text);
    const QSize size = m_buttonImage.size();
    // A missing image still needs a valid resource, hence 1 × 1; the format's width and height
    // below keep the real size. The blank is transparent because the button cell paints there
    // itself.
    QImage blank(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    document.addResource(QTextDocument::ImageResource, QUrl(buttonTextFieldBlankName), blank);
    QTextImageFormat object;
    object.setName(buttonTextFieldBlankName);
    object.setWidth(size.width());
    object.setHeight(size.height());
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertImage(object);
    // A width of 104 leaves 100 for the text; anything under 4 is held at 0 rather than going
    // negative.
    document.setTextWidth(std::max(0.0, width - 2 * buttonTextFieldLinePadding));
    document.setPageSize(QSizeF(document.textWidth(), buttonTextFieldContainerHeight));
    document.documentLayout()->documentSize(); // lays out fully
    // Keeps the full width, padding included, because the cache test compares it with the title's
    // width.
    m_layoutWidth = width;
    ++m_layoutCount;
}

Platform::Rect VKTButtonTextFieldCell::buttonRectForBounds(const Platform::Rect &bounds) const
{
    const QMarginsF insets = drawingEdgeInsets();
    const Platform::AttributedString string = currentAttributedString();
    if (string.length() <= 1)
        return {};
    const Platform::Rect title = titleRectForBounds(bounds);
    // The string compared already has the font filled in, so a new effective font also counts as a
    // change where the text has runs without their own.
    if (m_layout && m_cachedCurrentAttributedString && *m_cachedCurrentAttributedString == string
        && m_layoutWidth == title.size.width) {
        return m_cachedButtonRect;
    }
    layOut(string, title.size.width);
    const QTextDocument &document = *m_layout;
    // characterCount() includes the closing paragraph separator, so the last real character is at
    // the count minus 2. "Hi" with space and object counts 5, which puts the object at 3.
    const int objectPosition = document.characterCount() - 2;
    const QTextBlock block = document.findBlock(objectPosition);
    const QTextLayout *layout = block.layout();
    const int inBlock = objectPosition - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
    const QSizeF objectSize(m_buttonImage.width(), m_buttonImage.height());
    const double lineX = buttonTextFieldLinePadding + line.cursorToX(inBlock);
    const double baseline = blockRect.top() + line.y() + line.ascent();
    double x = std::round(lineX + bounds.origin.x + insets.left());
    // The button stands on the baseline of its line: a baseline at 20 and an image 16 high give a
    // top of 4, before origin and inset are added. Rounding keeps it on whole points.
    const double y = std::round(baseline - objectSize.height() + bounds.origin.y + insets.top());
    // Position 1 pins the button to the right edge of the bounds, without insets: bounds from 0,
    // 200 wide, and an image 16 wide give x = 184. The y still follows the last line.
    if (m_buttonPosition == 1)
        x = bounds.origin.x + bounds.size.width - objectSize.width();
    m_cachedCurrentAttributedString = string;
    m_cachedButtonRect = Platform::Rect(x, y, objectSize.width(), objectSize.height());
    return m_cachedButtonRect;
}

Platform::Responder *VKTButtonTextFieldCell::target() const
{
    // Null also for a responder whose responderObject() was null when it was set.
    return m_targetObject ? m_target : nullptr;
}

void VKTButtonTextFieldCell::setTarget(Platform::Responder *target)
{
    m_target = target;
    m_targetObject = target ? target->responderObject() : nullptr;
}

void VKTButtonTextFieldCell::drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                                                   Platform::View *view)
{
    if (!m_stringWithAttachment) {
        Platform::TextFieldCell::drawInteriorWithFrame(painter, frame, view);
        return;
    }
    // Must come before m_layout is used below, since this call creates or refreshes the layout.
    const Platform::Rect button = buttonRectForBounds(frame);
    const Platform::Rect title = titleRectForBounds(frame);
    painter.save();
    painter.translate(title.origin.x + buttonTextFieldLinePadding, title.origin.y);
    QAbstractTextDocumentLayout::PaintContext context;
    // Colours only the text that has no foreground colour of its own.
    context.palette.setColor(QPalette::Text, effectiveTextColor());
    m_layout->documentLayout()->draw(&painter, context);
    painter.restore();
    // Drawn after restore(), because the button's rectangle is already in the frame's coordinates.
    m_buttonCell.setBackgroundStyle(backgroundStyle());
    m_buttonCell.drawInteriorWithFrame(painter, button, view);
}

Platform::CellHitResults VKTButtonTextFieldCell::hitTestForEvent(const Platform::Point &location,
                                                                 const Platform::Rect &frame,
                                                                 Platform::View *view) const
{
    if (buttonRectForBounds(frame).contains(location)) {
        // The hit test also sets the button's state: on for a hit, off for a miss. trackMouse()
        // switches it off again.
        m_buttonCell.setState(Platform::CellStateOn);
        return Platform::CellHitContentArea | Platform::CellHitTrackableArea;
    }
    m_buttonCell.setState(Platform::CellStateOff);
    return Platform::TextFieldCell::hitTestForEvent(location, frame, view);
}

bool VKTButtonTextFieldCell::trackMouse(const Platform::Point &location,
                                        const Platform::Rect &frame, Platform::View *, bool)
{
    const bool over = buttonRectForBounds(frame).contains(location);
    m_buttonCell.setState(Platform::CellStateOff);
    // A click beside the button sends nothing.
    if (!over)
        return false;
    if (m_action.isEmpty()) {
        // A button without an action answers with a beep instead of a message.
        Platform::Application::shared().beep();
        return false;
    }
    Platform::Application::shared().sendActionFromEvent(m_action, target(), controlView());
    // The click is the button's: no value goes to a data source.
    return false;
}
