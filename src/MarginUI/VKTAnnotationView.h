#pragma once

#include "Externals/WZFoundation/Views/WZView.h"

#include <memory>

/*!
    \brief The bar of one quotation in the margin: a rounded rectangle (radius 2.5) with the
    thinnest white border, filled with the quotation's colour lightened to level 0.95, or with
    the pale default when the quotation has no colour. It holds the quotation's name strip and
    its labels.

    zOrder() is the track number the layout gave the quotation; the margin keeps its content
    view's subviews ordered by compare(), so that bars of higher tracks are drawn above. Not
    flipped. Main thread only.
*/
class VKTAnnotationView : public WZView
{
    Q_OBJECT
    TAVREL_OBJECT(VKTAnnotationView, WZView)

public:
    explicit VKTAnnotationView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTAnnotationView() override;

    // Invalid: none.
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    qint64 zOrder() const { return m_zOrder; }
    void setZOrder(qint64 zOrder) { m_zOrder = zOrder; }

    // The quotation the bar shows.
    std::shared_ptr<Platform::Object> representedObject() const { return m_representedObject; }
    void setRepresentedObject(std::shared_ptr<Platform::Object> object)
    {
        m_representedObject = std::move(object);
    }

    // The order of the content view's subviews: bars by ascending zOrder, every bar before any
    // other view, other views equal among themselves. Answers -1, 0 or 1.
    static int compare(const QWidget *left, const QWidget *right);

private:
    void updateSelection();

    QColor m_color;
    qint64 m_zOrder = 0;
    std::shared_ptr<Platform::Object> m_representedObject;
};
