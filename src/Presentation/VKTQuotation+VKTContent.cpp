/*
 * Presents a quotation as a section of its document: most functions find the document through the
 * quotation's layer and forward the request with a locator to VKTDocumentView. The functions
 * without a locator parameter mostly fetch the quotation's own locator and call their ForLocator
 * counterpart, so both forms share one path. Cache keys combine the document's key with the
 * locator. Nothing is stored here, so each call follows the current layer, document and locator.
 */
#include "Presentation/VKTQuotation+VKTContent.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Positions/VKTLocatorDataTransformer.h"

using namespace Qt::StringLiterals;

namespace VKTQuotationView {

namespace {

// Both steps can end in null. Several callers pass that null straight on, so the VKTDocumentView
// functions they call have to accept a null document.
VKTDocument *quotationContentDocument(const VKTQuotation &quotation)
{
    VKTLayer *layer = quotation.layer();
    return layer ? layer->document() : nullptr;
}

// The document's key with the quotation's locator; invalid when either is missing.
QVariant quotationContentCacheKey(const VKTQuotation &quotation, const QVariant &documentKey)
{
    const VKTLocatorPtr locator = quotation.locatorObject();
    // Without both parts the key would not identify the content, so an invalid variant is returned
    // and not a partial list.
    if (!documentKey.isValid() || !locator)
        return QVariant();
    return QVariantList { documentKey, QVariant::fromValue(locator) };
}

} // namespace

bool hasTextContent(const VKTQuotation &quotation)
{
    // The raw pointer is used only within this expression; a temporary locator pointer lives until
    // the expression ends. A quotation without locator passes null on. The image, video, audio and
    // map functions below work the same way.
    return hasTextContentForLocator(quotation, quotation.locatorObject().get());
}

QString textContent(const VKTQuotation &quotation)
{
    return textContentForLocator(quotation, quotation.locatorObject().get());
}

bool hasImageContent(const VKTQuotation &quotation)
{
    return hasImageContentForLocator(quotation, quotation.locatorObject().get());
}

QImage imageContent(const VKTQuotation &quotation)
{
    return imageContentForLocator(quotation, quotation.locatorObject().get());
}

bool hasVideoContent(const VKTQuotation &quotation)
{
    return hasVideoContentForLocator(quotation, quotation.locatorObject().get());
}

Platform::PlayableContent videoContent(const VKTQuotation &quotation)
{
    return videoContentForLocator(quotation, quotation.locatorObject().get());
}

bool hasAudioContent(const VKTQuotation &quotation)
{
    return hasAudioContentForLocator(quotation, quotation.locatorObject().get());
}

Platform::PlayableContent audioContent(const VKTQuotation &quotation)
{
    return audioContentForLocator(quotation, quotation.locatorObject().get());
}

bool hasGeoContent(const VKTQuotation &quotation)
{
    // Unlike the other content checks this one asks about the document as a whole and does not
    // read the locator.
    return VKTDocumentView::hasGeoContent(quotationContentDocument(quotation));
}

VKTDocumentView::MapRect geoContent(const VKTQuotation &quotation)
{
    // The region itself does depend on the locator, although hasGeoContent() does not.
    return geoContentForLocator(quotation, quotation.locatorObject().get());
}

QVariant textContentCacheKey(const VKTQuotation &quotation)
{
    // The document is asked first; its invalid key, or a missing locator, makes the whole key
    // invalid.
    return quotationContentCacheKey(
        quotation, VKTDocumentView::textContentCacheKey(quotationContentDocument(quotation)));
}

QVariant imageContentCacheKey(const VKTQuotation &quotation)
{
    // Built on the document's image key, so it changes with that key and not with the text key.
    return quotationContentCacheKey(
        quotation, VKTDocumentView::imageContentCacheKey(quotationContentDocument(quotation)));
}

bool hasTextContentForLocator(const VKTQuotation &quotation, const VKTLocator *locator)
{
    VKTDocument *document = quotationContentDocument(quotation);
    // A missing document is settled here, before VKTDocumentView is called; the locator goes on
    // untested and may be null.
    return document && VKTDocumentView::hasTextContentForLocator(document, locator);
}

QString textContentForLocator(const VKTQuotation &quotation, const VKTLocator *locator)
{
    // There is no check for a document here or in the image, video and audio functions that
    // follow; VKTDocumentView receives the null and decides the answer.
    return VKTDocumentView::textContentForLocator(quotationContentDocument(quotation), locator);
}

bool hasImageContentForLocator(const VKTQuotation &quotation, const VKTLocator *locator)
{
    return VKTDocumentView::hasImageContentForLocator(quotationContentDocument(quotation), locator);
}

QImage imageContentForLocator(const VKTQuotation &quotation, const VKTLocator *locator)
{
    return VKTDocumentView::imageContentForLocator(quotationContentDocument(quotation), locator);
}

bool hasVideoContentForLocator(const VKTQuotation &quotation, const VKTLocator *locator)
{
    return VKTDocumentView::hasVideoContentForLocator(quotationContentDocument(quotation), locator);
}

Platform::PlayableContent videoContentForLocator(const VKTQuotation &quotation,
                                                 const VKTLocator *locator)
{
    return VKTDocumentView::videoContentForLocator(quotationContentDocument(quotation), locator);
}

bool hasAudioContentForLocator(const VKTQuotation &quotation, const VKTLocator *locator)
{
    return VKTDocumentView::hasAudioContentForLocator(quotationContentDocument(quotation), locator);
}

Platform::PlayableContent audioContentForLocator(const VKTQuotation &quotation,
                                                 const VKTLocator *locator)
{
    return VKTDocumentView::audioContentForLocator(quotationContentDocument(quotation), locator);
}

bool hasGeoContentForLocator(const VKTQuotation &quotation, const VKTLocator *)
{
    // Forwards to the form without a locator, so the two cannot give different answers for one
    // quotation.
    return hasGeoContent(quotation);
}

VKTDocumentView::MapRect geoContentForLocator(const VKTQuotation &quotation,
                                              const VKTLocator *locator)
{
    VKTDocument *document = quotationContentDocument(quotation);
    // Returns early because a region is expected even without a document; the braces
    // value-initialise it.
    if (!document)
        return VKTDocumentView::MapRect {};
    return VKTDocumentView::geoContentForLocator(document, locator);
}

QStringList keyPathsForValuesAffectingContentKey(const QString &key)
{
    // Built once and shared by later calls. A new content key has to be added here too, or it
    // reports no dependencies and its observers miss changes of locator or medium.
    static const QStringList contentKeys {
        u"hasTextContent"_s,  u"textContent"_s,  u"hasImageContent"_s, u"imageContent"_s,
        u"hasVideoContent"_s, u"videoContent"_s, u"hasAudioContent"_s, u"audioContent"_s,
        u"hasGeoContent"_s,   u"geoContent"_s,
    };
    if (contentKeys.contains(key))
        return { u"locator"_s, u"layer.document.medium"_s };
    return {};
}

} // namespace VKTQuotationView
