#include "PreviewsUI/VKTPreviewContent.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Positions/VKTLocator.h"
#include "Positions/VKTLocatorDataTransformer.h"
#include "Presentation/VKTComment+VKTView.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTMemo+VKTView.h"
#include "Presentation/VKTQuotation+VKTContent.h"

namespace VKTPreviewContent {

QVariant textContentCacheKey(Platform::ManagedObject *entity)
{
    if (auto *document = dynamic_cast<VKTDocument *>(entity))
        return VKTDocumentView::textContentCacheKey(document);
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(entity))
        return VKTQuotationView::textContentCacheKey(*quotation);
    if (const auto *memo = dynamic_cast<const VKTMemo *>(entity))
        return VKTMemoView::textContentCacheKey(*memo);
    if (const auto *comment = dynamic_cast<const VKTComment *>(entity))
        return VKTCommentView::textContentCacheKey(*comment);
    return {};
}

std::optional<QString> textContent(Platform::ManagedObject *entity)
{
    QString text;
    if (auto *document = dynamic_cast<VKTDocument *>(entity)) {
        if (!VKTDocumentView::hasTextContent(document))
            return std::nullopt;
        text = VKTDocumentView::textContent(document);
    } else if (const auto *quotation = dynamic_cast<const VKTQuotation *>(entity)) {
        if (!VKTQuotationView::hasTextContent(*quotation))
            return std::nullopt;
        text = VKTQuotationView::textContent(*quotation);
    } else if (const auto *memo = dynamic_cast<const VKTMemo *>(entity)) {
        text = VKTMemoView::textContent(*memo);
        // A memo always holds text, an empty one too.
        if (text.isNull())
            text = QStringLiteral("");
    } else if (const auto *comment = dynamic_cast<const VKTComment *>(entity)) {
        if (!VKTCommentView::hasTextContent(*comment))
            return std::nullopt;
        text = VKTCommentView::textContent(*comment);
    } else {
        return std::nullopt;
    }
    if (text.isNull())
        return std::nullopt;
    return text;
}

QVariant imageContentCacheKey(Platform::ManagedObject *entity)
{
    if (auto *document = dynamic_cast<VKTDocument *>(entity))
        return VKTDocumentView::imageContentCacheKey(document);
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(entity))
        return VKTQuotationView::imageContentCacheKey(*quotation);
    return {};
}

QImage imageContent(Platform::ManagedObject *entity)
{
    if (auto *document = dynamic_cast<VKTDocument *>(entity))
        return VKTDocumentView::imageContent(document);
    if (const auto *quotation = dynamic_cast<const VKTQuotation *>(entity))
        return VKTQuotationView::imageContent(*quotation);
    return {};
}

bool keysEqual(const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    if (a.metaType() == QMetaType::fromType<VKTLocatorPtr>()
        && b.metaType() == QMetaType::fromType<VKTLocatorPtr>()) {
        const VKTLocatorPtr first = a.value<VKTLocatorPtr>();
        const VKTLocatorPtr second = b.value<VKTLocatorPtr>();
        if (!first || !second)
            return first == second;
        return first->isEqual(second.get());
    }
    if (a.metaType() == QMetaType::fromType<QVariantList>()
        && b.metaType() == QMetaType::fromType<QVariantList>()) {
        const QVariantList first = a.toList();
        const QVariantList second = b.toList();
        if (first.size() != second.size())
            return false;
        for (qsizetype i = 0; i < first.size(); ++i)
            if (!keysEqual(first.at(i), second.at(i)))
                return false;
        return true;
    }
    return a == b;
}

} // namespace VKTPreviewContent
