#pragma once

#include "Presentation/VKTNodeLayoutAttributes.h"

#include <QImage>
#include <QString>

class VKTNode;

/*!
    \brief What a network shows of a node: its layout attributes, read and written as one value,
    and the title, title prefix and icon of the entity it represents (VKTEntityNodeView).

    \note Thread: the node's context's queue.
*/
namespace VKTNodeView {

// The node's frameHeight, frameWidth, frameX, frameY, positionedManually, resizedManually,
// zIndex, showsComment and showsPreview; an unset attribute reads as 0 (false), and so do
// the comment and preview flags of a layer node, which has none.
[[nodiscard]] VKTNodeLayoutAttributes layoutAttributes(const VKTNode &node);
// Writes the nine fields back to the same attributes, one attribute change each, in that order
// (observers hear only the attributes whose value changes); a layer node keeps no comment or
// preview flag.
void setLayoutAttributes(VKTNode &node, const VKTNodeLayoutAttributes &attributes);

// The nodeTitle and nodeTitlePrefix of the represented entity (VKTEntityNodeView); null without
// one.
[[nodiscard]] QString title(const VKTNode &node);
[[nodiscard]] QString titlePrefix(const VKTNode &node);
// The nodeIconImage of the represented entity; a null image without one.
[[nodiscard]] QImage iconImage(const VKTNode &node);

} // namespace VKTNodeView
