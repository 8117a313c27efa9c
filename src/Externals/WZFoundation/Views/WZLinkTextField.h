#pragma once

#include "Externals/WZFoundation/Views/WZGrowingTextField.h"

#include <QList>
#include <QRectF>
#include <QVariantMap>

// Keys of one link rectangle of WZLinkTextField::linkInfos().
inline const QString WZLinkInfoCharacterRangeKey = QStringLiteral("WZLinkInfoCharacterRangeKey");
inline const QString WZLinkInfoURLKey = QStringLiteral("WZLinkInfoURLKey");
inline const QString WZLinkInfoRectKey = QStringLiteral("WZLinkInfoRectKey");

/*!
    \brief A growing text field that shows its text without editing or selecting it, and opens
    the links in it on a click.

    linkInfos() lists one entry per line rectangle of each link: the link's character range
    (WZLinkInfoCharacterRangeKey, a Platform::BoxedRange), the link attribute's value
    (WZLinkInfoURLKey) and the rectangle in the field's coordinates (WZLinkInfoRectKey, a
    Platform::BoxedRect, top-left origin). Over those rectangles the pointer is a pointing hand;
    a click (on release) opens, through the shared workspace, the link of every rectangle that
    holds the point.

    \note Main thread only. The rectangles are computed again on demand, with a fresh layout.
*/
class WZLinkTextField : public WZGrowingTextField
{
    Q_OBJECT

public:
    explicit WZLinkTextField(QWidget *parent = nullptr);

    // Empty when the text has no link.
    QList<QVariantMap> linkInfos() const;
    // Rebuilds the pointing-hand rectangles from linkInfos().
    void resetLinkCursorRects();
    QList<QRectF> linkCursorRects() const { return m_linkCursorRects; }

protected:
    void textDidChange() override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<QRectF> m_linkCursorRects;
};
