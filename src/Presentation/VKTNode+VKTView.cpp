#include "Presentation/VKTNode+VKTView.h"

#include "ModelKit/Model/VKTNode.h"
#include "Presentation/VKTEntity+VKTNodeView.h"

namespace {

// The attributes every node class declares, in the order of the layout value.
const QString &nodeViewKey(int index)
{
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

} // namespace

namespace VKTNodeView {

VKTNodeLayoutAttributes layoutAttributes(const VKTNode &node)
{
    VKTNodeLayoutAttributes attributes;
    attributes.height = node.value(nodeViewKey(0)).toLongLong();
    attributes.width = node.value(nodeViewKey(1)).toLongLong();
    attributes.x = node.value(nodeViewKey(2)).toLongLong();
    attributes.y = node.value(nodeViewKey(3)).toLongLong();
    attributes.positionedManually = node.value(nodeViewKey(4)).toBool();
    attributes.resizedManually = node.value(nodeViewKey(5)).toBool();
    attributes.zIndex = node.value(nodeViewKey(6)).toULongLong();
    attributes.showsComment = node.value(nodeViewKey(7)).toBool();
    attributes.showsPreview = node.value(nodeViewKey(8)).toBool();
    return attributes;
}

void setLayoutAttributes(VKTNode &node, const VKTNodeLayoutAttributes &attributes)
{
    node.setValue(nodeViewKey(0), QVariant::fromValue(attributes.height));
    node.setValue(nodeViewKey(1), QVariant::fromValue(attributes.width));
    node.setValue(nodeViewKey(2), QVariant::fromValue(attributes.x));
    node.setValue(nodeViewKey(3), QVariant::fromValue(attributes.y));
    node.setValue(nodeViewKey(4), attributes.positionedManually);
    node.setValue(nodeViewKey(5), attributes.resizedManually);
    node.setValue(nodeViewKey(6), QVariant::fromValue(attributes.zIndex));
    node.setValue(nodeViewKey(7), attributes.showsComment);
    node.setValue(nodeViewKey(8), attributes.showsPreview);
}

QString title(const VKTNode &node)
{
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
