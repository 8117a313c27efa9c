#pragma once

#include <QImage>
#include <QString>
#include <QVariant>

#include <optional>

namespace Platform {
class ManagedObject;
}

/*!
    \brief What the previews show of an entity, by its kind: documents, quotations, memos and
    comments have text content; documents and quotations image content. An entity of another
    kind (a code, a network, a group) has none, and its keys are invalid.

    Equal keys mean equal content: keysEqual() compares lists element by element and locators
    by value (a quotation's key holds its locator).

    \note Thread: the entity's context's queue.
*/
namespace VKTPreviewContent {

// Invalid when the entity has no text content of that kind.
QVariant textContentCacheKey(Platform::ManagedObject *entity);
// None when the entity has no text (hasTextContent NO, or a kind without text).
std::optional<QString> textContent(Platform::ManagedObject *entity);

QVariant imageContentCacheKey(Platform::ManagedObject *entity);
// Null when the entity has no image.
QImage imageContent(Platform::ManagedObject *entity);

bool keysEqual(const QVariant &a, const QVariant &b);

} // namespace VKTPreviewContent
