/*
 * Paints a replaceable list of edges over the canvas, repainting whenever the list is set.
 */
#include "NetworksUI/VKTNKEdgeCanvasView.h"

#include "Networks/VKTNKEdgeLayoutAttributes.h"
#include "Networks/VKTNKEdgePainter.h"

#include <QPainter>

VKTNKEdgeCanvasView::VKTNKEdgeCanvasView(const Platform::Rect &frame, QWidget *parent)
    : VKTNKView(frame, parent)
{
    // Lets the pointer reach the widgets beneath the overlay.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

VKTNKEdgeCanvasView::~VKTNKEdgeCanvasView() = default;

void VKTNKEdgeCanvasView::setLayoutAttributeTuples(
    std::vector<VKTNKEdgeLayoutAttributesTuple> tuples)
{
    m_layoutAttributeTuples = std::move(tuples);
    update();
}

void VKTNKEdgeCanvasView::drawRect(QPainter &painter, const Platform::Rect &)
{
    for (const auto &tuple : m_layoutAttributeTuples) {
        if (!tuple.edgeLayoutAttributes)
            continue;
        // Refreshed in the same pass, just before the painter reads them; the tuple's head and
        // tail attributes are not read here.
        tuple.edgeLayoutAttributes->update();
        VKTNKEdgePainter::drawEdgeWithLayoutAttributes(*tuple.edgeLayoutAttributes, &painter,
                                                       false);
    }
}
