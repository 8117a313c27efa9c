#pragma once

#include <QMetaType>
#include <QVariant>

#include <QtGlobal>

/*!
    \brief Where and how large a network node is drawn, with its display switches: the nine
    stored attributes of every node class (frameHeight, frameWidth, frameX, frameY,
    positionedManually, resizedManually, zIndex, showsComment, showsPreview) as one value that is
    read, written, compared and boxed as a whole.

    The network-node actions carry it, boxed, from the network editor to the store and back.
*/
struct VKTNodeLayoutAttributes
{
    qint64 height = 0; // points
    qint64 width = 0; // points
    qint64 x = 0; // points
    qint64 y = 0; // points
    bool positionedManually = false; // placed by hand, not by an automatic layout
    bool resizedManually = false; // sized by hand
    quint64 zIndex = 0; // stacking order among the network's nodes
    bool showsComment = false; // the entity's comment in the node
    bool showsPreview = false; // a preview of the entity in the node
};

// Field by field, in the order of the declaration; false at the first difference.
bool VKTNodeLayoutAttributesEquals(const VKTNodeLayoutAttributes &a,
                                   const VKTNodeLayoutAttributes &b);

inline bool operator==(const VKTNodeLayoutAttributes &a, const VKTNodeLayoutAttributes &b)
{
    return VKTNodeLayoutAttributesEquals(a, b);
}

Q_DECLARE_METATYPE(VKTNodeLayoutAttributes)

// The boxed form that the actions carry.
namespace VKTNodeLayoutAttributesBoxing {

// A value holding a copy of all nine fields.
QVariant valueWithNodeLayoutAttributes(const VKTNodeLayoutAttributes &attributes);
// The boxed fields, unchanged; a value that holds no layout attributes answers the zero value.
VKTNodeLayoutAttributes nodeLayoutAttributesValue(const QVariant &value);

} // namespace VKTNodeLayoutAttributesBoxing
