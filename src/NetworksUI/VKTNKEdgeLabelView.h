#pragma once

#include "NetworksUI/VKTNKView.h"

#include <QFont>
#include <QSizeF>
#include <QUuid>

#include <memory>

class VKTNKEdgeLayoutAttributes;

/*!
    \brief An edge's title (its relation's name) centred on the visible part of the edge, grey
    text with a white halo whose shade follows the edge's opacity: an opaque edge gives black
    text, a faint one light grey. The size is measured once per title ("HelveticaNeue" 12, 4
    points added each way).

    \note Main thread only.
*/
class VKTNKEdgeLabelView : public VKTNKView
{
    Q_OBJECT

public:
    explicit VKTNKEdgeLabelView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTNKEdgeLabelView() override;

    const QUuid &UUID() const { return m_UUID; }
    void setUUID(const QUuid &uuid) { m_UUID = uuid; }
    const std::shared_ptr<VKTNKEdgeLayoutAttributes> &edgeLayoutAttributes() const
    {
        return m_edgeLayoutAttributes;
    }
    void setEdgeLayoutAttributes(const std::shared_ptr<VKTNKEdgeLayoutAttributes> &attributes)
    {
        m_edgeLayoutAttributes = attributes;
    }
    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    QFont font() const;

    QSizeF cachedSizeThatFits() const { return m_cachedSizeThatFits; }
    QSizeF sizeThatFits();
    void discardSizeThatFits() { m_cachedSizeThatFits = QSizeF(0, 0); }
    // Centres the label on its edge's visible centre (integral).
    void updateFrameFromLayoutAttributesAnimated(bool animated);
    // The grey of the text: 1 − the edge colour's alpha.
    QColor textColor() const;

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    QUuid m_UUID;
    std::shared_ptr<VKTNKEdgeLayoutAttributes> m_edgeLayoutAttributes;
    QString m_title;
    QSizeF m_cachedSizeThatFits { 0, 0 };
};
