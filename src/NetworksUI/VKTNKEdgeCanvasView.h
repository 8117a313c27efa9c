#pragma once

#include "NetworksUI/VKTNKView.h"

#include <memory>
#include <vector>

class VKTNKEdgeLayoutAttributes;
class VKTNKNodeLayoutAttributes;

// An edge being dragged out of a node, with the two node attributes it joins (copies that
// follow the pointer).
struct VKTNKEdgeLayoutAttributesTuple
{
    std::shared_ptr<VKTNKEdgeLayoutAttributes> edgeLayoutAttributes;
    std::shared_ptr<VKTNKNodeLayoutAttributes> headLayoutAttributes;
    std::shared_ptr<VKTNKNodeLayoutAttributes> tailLayoutAttributes;
};

/*!
    \brief The transparent overlay in which the canvas draws the edges being dragged out of the
    selected nodes, from node centre to the pointer.

    \note Main thread only.
*/
class VKTNKEdgeCanvasView : public VKTNKView
{
    Q_OBJECT

public:
    explicit VKTNKEdgeCanvasView(const Platform::Rect &frame = {}, QWidget *parent = nullptr);
    ~VKTNKEdgeCanvasView() override;

    const std::vector<VKTNKEdgeLayoutAttributesTuple> &layoutAttributeTuples() const
    {
        return m_layoutAttributeTuples;
    }
    void setLayoutAttributeTuples(std::vector<VKTNKEdgeLayoutAttributesTuple> tuples);

protected:
    void drawRect(QPainter &painter, const Platform::Rect &dirtyRect) override;

private:
    std::vector<VKTNKEdgeLayoutAttributesTuple> m_layoutAttributeTuples;
};
