#pragma once

#include "Presentation/VKTDocument+VKTContent.h"

#include "Platform/Media/MediaAsset.h"
#include "Positions/VKTLocator.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

class VKTQuotation;

/*!
    \brief A quotation's content: its document's content at the quotation's locator (text,
    image, video, audio, map region), the cache keys, and the same operations with a locator
    given by the caller, which go to the document unchanged. A quotation without layer or
    document has no content, and its map region is four zeros.

    \note Thread: the quotation's context's queue.
*/
namespace VKTQuotationView {

bool hasTextContent(const VKTQuotation &quotation);
QString textContent(const VKTQuotation &quotation);
bool hasImageContent(const VKTQuotation &quotation);
QImage imageContent(const VKTQuotation &quotation);
bool hasVideoContent(const VKTQuotation &quotation);
Platform::PlayableContent videoContent(const VKTQuotation &quotation);
bool hasAudioContent(const VKTQuotation &quotation);
Platform::PlayableContent audioContent(const VKTQuotation &quotation);
// The document's hasGeoContent.
bool hasGeoContent(const VKTQuotation &quotation);
// The square of the quotation's position; all four values zero without document.
VKTDocumentView::MapRect geoContent(const VKTQuotation &quotation);

// The document's key of that kind, then the quotation's locator (a VKTLocatorPtr), as a
// two-element list; invalid when either is missing.
QVariant textContentCacheKey(const VKTQuotation &quotation);
QVariant imageContentCacheKey(const VKTQuotation &quotation);

// The document's operations of the same name with \a locator; none without document.
bool hasTextContentForLocator(const VKTQuotation &quotation, const VKTLocator *locator);
QString textContentForLocator(const VKTQuotation &quotation, const VKTLocator *locator);
bool hasImageContentForLocator(const VKTQuotation &quotation, const VKTLocator *locator);
QImage imageContentForLocator(const VKTQuotation &quotation, const VKTLocator *locator);
bool hasVideoContentForLocator(const VKTQuotation &quotation, const VKTLocator *locator);
Platform::PlayableContent videoContentForLocator(const VKTQuotation &quotation,
                                                 const VKTLocator *locator);
bool hasAudioContentForLocator(const VKTQuotation &quotation, const VKTLocator *locator);
Platform::PlayableContent audioContentForLocator(const VKTQuotation &quotation,
                                                 const VKTLocator *locator);
// The document's hasGeoContent; \a locator is not looked at.
bool hasGeoContentForLocator(const VKTQuotation &quotation, const VKTLocator *locator);
// The document's geoContentForLocator; all four values zero without document.
VKTDocumentView::MapRect geoContentForLocator(const VKTQuotation &quotation,
                                              const VKTLocator *locator);

// The key paths the content keys change with ("locator", "layer.document.medium"); none for
// the cache keys and for other keys.
QStringList keyPathsForValuesAffectingContentKey(const QString &key);

} // namespace VKTQuotationView
