/*
 * Reads and writes a node's layout as one value, and takes its title, title prefix and icon from
 * the entity it represents. Reading and writing share one list of attribute names addressed by
 * index, so the order of that list is a contract between them.
 */
#include "Presentation/VKTNode+VKTView.h"

#include "ModelKit/Model/VKTNode.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Presentation/VKTEntity+VKTNodeView.h"

namespace {

// The attributes every node class declares, in the order of the layout value.
const QString &nodeViewKey(int index)
{
    // Built once, on the first call, so the returned references stay valid. The index is not
    // checked and must lie between 0 and 8.
    static const QString keys[] = {
        QStringLiteral("frameHeight"),
        QStringLiteral("frameWidth"),
        QStringLiteral("frameX"),
        QStringLiteral("frameY"),
        QStringLiteral("positionedManually"),
        QStringLiteral("resizedManually"),
        QStringLiteral("zIndex"),
        QStringLiteral("showsComment"),
        QStringLiteral("showsPreview"),
    };
    return keys[index];
}

// Whether the node's class declares attribute \a index (layer nodes lack the last two).
bool hasNodeViewKey(const VKTNode &node, int index)
{
    // Indexes 0 to 6 skip the lookup; only 7 and 8 depend on the node's class.
    return index < 7 || node.entity().hasProperty(nodeViewKey(index));
}

} // namespace

namespace VKTNodeView {

VKTNodeLayoutAttributes layoutAttributes(const VKTNode &node)
{
    // Layer nodes declare no comment or preview flags: those read as off.
    const auto read = [&node](int index) {
        // An invalid QVariant converts to false, which gives the "off" reading.
        return hasNodeViewKey(node, index) ? node.value(nodeViewKey(index)) : QVariant();
    };
    VKTNodeLayoutAttributes attributes;
    // Height comes before width, as in the key list; swapping two indexes would still compile.
    attributes.height = read(0).toLongLong();
    attributes.width = read(1).toLongLong();
    attributes.x = read(2).toLongLong();
    attributes.y = read(3).toLongLong();
    attributes.positionedManually = read(4).toBool();
    attributes.resizedManually = read(5).toBool();
    attributes.zIndex = read(6).toULongLong();
    attributes.showsComment = read(7).toBool();
    attributes.showsPreview = read(8).toBool();
    return attributes;
}

void setLayoutAttributes(VKTNode &node, const VKTNodeLayoutAttributes &attributes)
{
    // fromValue() keeps the field's own integer type in the QVariant.
    node.setValue(nodeViewKey(0), QVariant::fromValue(attributes.height));
    node.setValue(nodeViewKey(1), QVariant::fromValue(attributes.width));
    node.setValue(nodeViewKey(2), QVariant::fromValue(attributes.x));
    node.setValue(nodeViewKey(3), QVariant::fromValue(attributes.y));
    node.setValue(nodeViewKey(4), attributes.positionedManually);
    node.setValue(nodeViewKey(5), attributes.resizedManually);
    node.setValue(nodeViewKey(6), QVariant::fromValue(attributes.zIndex));
    // A layer node skips this write, so a flag set to true in the attributes reads back as false.
    if (hasNodeViewKey(node, 7))
        node.setValue(nodeViewKey(7), attributes.showsComment);
    if (hasNodeViewKey(node, 8))
        node.setValue(nodeViewKey(8), attributes.showsPreview);
}

QString title(const VKTNode &node)
{
    // Nodes that represent the same entity get the same title, since nothing of the node itself is
    // passed on.
    return VKTEntityNodeView::nodeTitle(node.representedEntity());
}

QString titlePrefix(const VKTNode &node)
{
    return VKTEntityNodeView::nodeTitlePrefix(node.representedEntity());
}

QImage iconImage(const VKTNode &node)
{
    return VKTEntityNodeView::nodeIconImage(node.representedEntity());
}

} // namespace VKTNodeView
