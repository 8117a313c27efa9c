/*
 * Supplies the title, number prefix and icon of a managed object shown as a node, each chosen by
 * the object's runtime type. A null pointer or an object of another class gives null texts.
 */
#include "Presentation/VKTEntity+VKTNodeView.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Presentation/VKTEntity+VKTView.h"

namespace VKTEntityNodeView {

QString nodeTitle(const Platform::ManagedObject *entity)
{
    // Must come before the test for VKTEntity, which would show a quotation by name() instead of
    // displayName().
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(entity))
        return quotation->displayName();
    if (const auto *named = dynamic_cast<const VKTEntity *>(entity))
        return named->name();
    return {};
}

QString nodeTitlePrefix(const Platform::ManagedObject *entity)
{
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(entity)) {
        const VKTLayer *layer = quotation->layer();
        const VKTDocument *document = layer ? layer->document() : nullptr;
        // Quotation 3 of document 7 gives "7:3"; without a layer or document it gives "0:3".
        return QStringLiteral("%1:%2")
            .arg(document ? document->numberValue() : 0)
            .arg(quotation->numberValue());
    }
    if (const auto *document = dynamic_cast<const VKTDocument *>(entity))
        return QString::number(document->numberValue());
    return {};
}

QImage nodeIconImage(const Platform::ManagedObject *entity)
{
    return VKTEntityView::iconImageOfEntity(dynamic_cast<const VKTEntity *>(entity));
}

} // namespace VKTEntityNodeView
