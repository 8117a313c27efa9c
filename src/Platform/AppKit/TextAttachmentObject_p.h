#pragma once

#include <QObject>
#include <QTextObjectInterface>

namespace Platform {

/*!
    \internal
    Draws the attachments of an attributed value laid out in a text document: each is an inline
    object whose format carries its image (imageProperty, a QImage drawn at its size in points)
    and its baseline offset (baselineOffsetProperty, points, up positive). The object's box is as
    wide as the image and reaches from the image's top to the baseline, so that an image moved
    down hangs below the baseline without making the line taller.
*/
class TextAttachmentObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    static constexpr int objectType = QTextFormat::UserObject + 0x5441;
    static constexpr int imageProperty = QTextFormat::UserProperty + 0x5441;
    static constexpr int baselineOffsetProperty = QTextFormat::UserProperty + 0x5442;

    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;
};

} // namespace Platform
