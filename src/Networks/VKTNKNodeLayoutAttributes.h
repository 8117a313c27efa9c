#pragma once

#include "Networks/VKTNKLayoutAttributes.h"

#include <QColor>
#include <QImage>

#include <vector>

class VKTNKEdgeLayoutAttributes;

/*!
    \brief The layout attributes of a node: the base's, the node's colours and icon, whether the
    user placed or resized it by hand, and the attributes of the edges that touch it (an edge from
    the node to itself is listed twice). Colours and icon are not archived.

    \note Thread: main.
*/
class VKTNKNodeLayoutAttributes : public VKTNKLayoutAttributes
{
public:
    VKTNKNodeLayoutAttributes() = default;

    void addEdgeLayoutAttributes(const std::shared_ptr<VKTNKEdgeLayoutAttributes> &edge);
    // Removes every occurrence.
    void removeEdgeLayoutAttributes(const VKTNKEdgeLayoutAttributes *edge);
    const std::vector<std::shared_ptr<VKTNKEdgeLayoutAttributes>> &layoutAttributesOfEdges() const
    {
        return m_edges;
    }

    // Invalid when none is set.
    const QColor &foregroundColor() const { return m_foregroundColor; }
    void setForegroundColor(const QColor &color) { m_foregroundColor = color; }
    const QColor &backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    const QImage &icon() const { return m_icon; }
    void setIcon(const QImage &icon) { m_icon = icon; }
    bool isPositionedManually() const { return m_positionedManually; }
    void setPositionedManually(bool value) { m_positionedManually = value; }
    bool isResizedManually() const { return m_resizedManually; }
    void setResizedManually(bool value) { m_resizedManually = value; }

    // The base copy plus the same edge attributes (the same objects), both colours and the two
    // flags; not the icon.
    [[nodiscard]] std::shared_ptr<VKTNKLayoutAttributes> copy() const override;
    QString description() const override;

    QString classNameForKeyedArchiver() const override;
    QStringList classHierarchyForKeyedArchiver() const override;
    void encodeWithCoder(Platform::KeyedArchiver &coder) const override;
    static Platform::CodingPtr decode(Platform::KeyedUnarchiver &coder);

private:
    friend class VKTNKNetworkViewModel; // drops unresolved edges after reading an archive
    std::vector<std::shared_ptr<VKTNKEdgeLayoutAttributes>> m_edges;
    QColor m_foregroundColor;
    QColor m_backgroundColor;
    QImage m_icon;
    bool m_positionedManually = false;
    bool m_resizedManually = false;
};
