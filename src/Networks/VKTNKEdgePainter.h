#pragma once

#include <vector>

class QPainter;
class VKTNKEdgeLayoutAttributes;

/*!
    \brief Draws one edge of a network from its layout attributes: the shaft from node border to
    node border (or centre to centre), the arrow heads, the dash pattern and the selection halo.
    It decides no colour or width itself and draws no label. Nodes whose frames overlap (an edge
    from a node to itself included) show no edge.

    The whole edge is drawn at the alpha of its colour, the colour itself opaque; heads are 6 line
    widths wide and 9 long; a dashed shaft is 2 line widths on, 2 off (Qt counts dashes in pen
    widths), the heads solid; a selected edge has a band 2 points wide in the selection colour
    beneath it. Works on any paint device.

    Drawn so small that an arrow head would be narrower than a device pixel (a network zoomed
    far out), an edge is a plain line between the same two points at the same width: its heads
    and dashes would not show, and a dashed line is drawn at half its alpha instead (as much ink
    as its dashes). The halo of a selected edge stays.

    \note Thread: the painter's.
*/
class VKTNKEdgePainter
{
public:
    // With \a intersectWithNodes the edge runs between the node borders, shifted by its offset;
    // without, between the two node centres, unshifted. The caller updates the attributes first.
    static void drawEdgeWithLayoutAttributes(const VKTNKEdgeLayoutAttributes &attributes,
                                             QPainter *painter, bool intersectWithNodes);

    // Draws \a edges in their order, each as drawEdgeWithLayoutAttributes draws it. Plain lines
    // in a row that take the same ink and width go to the painter together.
    static void
    drawEdgesWithLayoutAttributes(const std::vector<const VKTNKEdgeLayoutAttributes *> &edges,
                                  QPainter *painter, bool intersectWithNodes);

    // Device pixels per point of what \a painter draws now (its scale, the device's pixel ratio
    // included).
    static double deviceScaleOfPainter(const QPainter &painter);
};
