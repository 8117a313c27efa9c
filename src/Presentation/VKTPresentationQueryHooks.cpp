/*
 * Answers the query engine's questions about an entity's text and renderer type by finding out its
 * concrete class and forwarding to the matching presentation functions. Documents and memos answer
 * for themselves, while a quotation is resolved through its layer to the document it belongs to.
 * Entities of other kinds get false or an empty string. install() passes these adapters to the
 * engine in one struct.
 */
#include "Presentation/VKTPresentationQueryHooks.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Presentation/VKTDocument+VKTContent.h"
#include "Presentation/VKTEntity+VKTGrouping.h"
#include "Presentation/VKTMemo+VKTView.h"
#include "Query/VKTQueryPresentationHooks.h"

namespace {

// Null when the quotation has no layer or its layer no document; callers test for it before using
// the result.
VKTDocument *presentationQueryHooksDocument(const VKTQuotation &quotation)
{
    const VKTLayer *layer = quotation.layer();
    return layer ? layer->document() : nullptr;
}

// The concrete class is known only at run time, so each cast is tried in turn and a failed one
// gives null and moves on to the next.
bool presentationQueryHooksHasTextContent(VKTEntity &entity)
{
    if (auto *document = dynamic_cast<VKTDocument *>(&entity))
        return VKTDocumentView::hasTextContent(document);
    if (auto *memo = dynamic_cast<VKTMemo *>(&entity))
        return VKTMemoView::hasTextContent(*memo);
    if (auto *quotation = dynamic_cast<VKTQuotation *>(&entity)) {
        VKTDocument *document = presentationQueryHooksDocument(*quotation);
        // The local pointer object keeps the locator available for the whole call that receives
        // the raw pointer.
        const VKTLocatorPtr locator = quotation->locatorObject();
        return document && locator
            && VKTDocumentView::hasTextContentForLocator(document, locator.get());
    }
    return false;
}

QString presentationQueryHooksTextContent(VKTEntity &entity)
{
    if (auto *document = dynamic_cast<VKTDocument *>(&entity))
        return VKTDocumentView::textContent(document);
    if (auto *memo = dynamic_cast<VKTMemo *>(&entity))
        return VKTMemoView::textContent(*memo);
    if (auto *quotation = dynamic_cast<VKTQuotation *>(&entity)) {
        // The quotation's text is the part of its document's text that its locator covers.
        VKTDocument *document = presentationQueryHooksDocument(*quotation);
        const VKTLocatorPtr locator = quotation->locatorObject();
        // Uses the same condition as the hasTextContent adapter, so a quotation reported without
        // text for lack of a document or locator also yields the empty string here.
        if (!document || !locator)
            return QString();
        return VKTDocumentView::textContentForLocator(document, locator.get());
    }
    return QString();
}

// Memos have no branch here: they can have text content but report an empty renderer type.
QString presentationQueryHooksRendererType(VKTEntity &entity)
{
    if (auto *document = dynamic_cast<VKTDocument *>(&entity))
        return document->rendererType();
    if (auto *quotation = dynamic_cast<VKTQuotation *>(&entity)) {
        const VKTDocument *document = presentationQueryHooksDocument(*quotation);
        return document ? document->rendererType() : QString();
    }
    return QString();
}

} // namespace

namespace VKTPresentationQueryHooks {

void install()
{
    // The hooks are plain functions without state, so no object has to outlive this call; the sort
    // order function fits the hook directly and needs no adapter.
    VKTQueryPresentationHooks hooks;
    hooks.hasTextContent = &presentationQueryHooksHasTextContent;
    hooks.textContent = &presentationQueryHooksTextContent;
    hooks.rendererType = &presentationQueryHooksRendererType;
    hooks.defaultSortDescriptorsForResultType
        = &VKTEntityGroupings::defaultSortDescriptorsForResultType;
    VKTQueryPresentation::install(hooks);
}

} // namespace VKTPresentationQueryHooks
