#pragma once

#include "Platform/AppKit/ButtonCell.h"
#include "Platform/AppKit/TextFieldCell.h"
#include "Platform/Text/AttributedString.h"

#include <QImage>
#include <QPointer>

#include <memory>
#include <optional>

class QTextDocument;

namespace Platform {
class Responder;
} // namespace Platform

/*!
    \brief A text cell whose text ends in a small image button: the button follows the last
    character of the text (wrapping with it), or with position 1 sits at the right edge on the
    same line.

    The displayed text is the value's text, one space and a blank object of the button image's
    size; the cell lays it out itself (a QTextDocument with the inline object, 2 points of
    padding at each side of a line) to find where the object landed, and draws the button there.
    The layout is kept for one text and one width. A value that is no text (nil, a marker, a
    number) shows no button. Editing starts from the value's text alone.

    A release over the button (trackMouse()) sends the cell's action to its target with the
    control view as sender; without an action it beeps. The button shows pressed while a hit
    test finds the pointer over it.
*/
class VKTButtonTextFieldCell : public Platform::TextFieldCell
{
public:
    VKTButtonTextFieldCell();
    ~VKTButtonTextFieldCell() override;
    VKTButtonTextFieldCell(const VKTButtonTextFieldCell &other);
    VKTButtonTextFieldCell &operator=(const VKTButtonTextFieldCell &) = delete;

    // 0: after the text's last character; 1: at the right edge.
    quint64 buttonPosition() const { return m_buttonPosition; }
    void setButtonPosition(quint64 position) { m_buttonPosition = position; }
    // Decides the button's size (a null image: zero).
    QImage buttonImage() const { return m_buttonImage; }
    void setButtonImage(const QImage &image);
    const Platform::ButtonCell &buttonCell() const { return m_buttonCell; }

    QVariant objectValue() const override { return m_originalValue; }
    void setObjectValue(const QVariant &value) override;
    // The displayed text (text, space, object), or none for a value that is no text.
    std::optional<Platform::AttributedString> stringWithAttachment() const
    {
        return m_stringWithAttachment;
    }
    // stringWithAttachment() with the cell's font filled in; empty without one.
    Platform::AttributedString currentAttributedString() const;
    // The text an editor starts with: the value's text with the font filled in, never the space
    // and the object; none for a value that is no text.
    std::optional<Platform::AttributedString> attributedStringForEditing() const;
    // \a string with \a value wherever \a attribute is absent; \a string itself for an empty
    // string or an invalid value. Hard parameter assertion on an empty attribute name.
    [[nodiscard]] static Platform::AttributedString
    coverAttributeString(const Platform::AttributedString &string, const QString &attribute,
                         const QVariant &value);

    // Between the frame and the title rectangle.
    QMarginsF drawingEdgeInsets() const;
    Platform::Rect buttonRectForBounds(const Platform::Rect &bounds) const;
    // How many times the text was laid out (the cache answers the rest).
    int layoutCount() const { return m_layoutCount; }

    QString action() const { return m_action; }
    void setAction(const QString &selector) { m_action = selector; }
    Platform::Responder *target() const;
    void setTarget(Platform::Responder *target);

    void drawInteriorWithFrame(QPainter &painter, const Platform::Rect &frame,
                               Platform::View *view) override;
    // Over the button: content and trackable area (5), the button pressed; else the text
    // cell's answer, the button released.
    Platform::CellHitResults hitTestForEvent(const Platform::Point &location,
                                             const Platform::Rect &frame,
                                             Platform::View *view) const override;
    // A release at \a location: over the button the action goes (or the beep); never a value.
    bool trackMouse(const Platform::Point &location, const Platform::Rect &frame,
                    Platform::View *view, bool untilMouseUp) override;

private:
    QFont effectiveFont() const;
    void layOut(const Platform::AttributedString &string, double width) const;

    quint64 m_buttonPosition = 0;
    QImage m_buttonImage;
    mutable Platform::ButtonCell m_buttonCell;
    QVariant m_originalValue;
    std::optional<Platform::AttributedString> m_stringWithAttachment;
    mutable std::optional<Platform::AttributedString> m_cachedCurrentAttributedString;
    mutable std::shared_ptr<QTextDocument> m_layout;
    mutable double m_layoutWidth = -1;
    mutable Platform::Rect m_cachedButtonRect;
    mutable int m_layoutCount = 0;
    QString m_action;
    Platform::Responder *m_target = nullptr;
    QPointer<QObject> m_targetObject;
};
