#pragma once

#include <QImage>
#include <QString>

namespace Platform {
class ManagedObject;
}

/*!
    \brief The title, title prefix and icon that a network node shows for the entity it
    represents.

    \note Thread: the entity's context's queue.
*/
namespace VKTEntityNodeView {

// A quotation's displayName, any other entity's name; null for null or an object that is no
// entity.
[[nodiscard]] QString nodeTitle(const Platform::ManagedObject *entity);
// "%lu:%lu" of a quotation's document number (0 without layer or document) and its own number,
// "%lu" of a document's number; null for every other entity (no prefix).
[[nodiscard]] QString nodeTitlePrefix(const Platform::ManagedObject *entity);
// The entity's icon (its derived "iconImage"); a null image for an entity that has none.
[[nodiscard]] QImage nodeIconImage(const Platform::ManagedObject *entity);

} // namespace VKTEntityNodeView
