#pragma once

#include "Positions/VKTLocator.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <memory>

class VKTDocument;
class VKTTextLocator;

/*!
    A document's content for previews, reports, exports and editors: availability tests, text,
    images, geographic extents, cache keys, and the text locators at the start and end of a
    text document. Nothing is stored; the content comes from the medium's main content file, its
    lookup tables (VKTDocument+VKTLookupTables.h) and the positions of geographic quotations.

    Not here: the media asset and the video and audio content and images (the media facility
    brings them), and the map image of geographic documents, which needs the map view of the
    map editor: it answers a null image with a Warning line.

    \note Thread: the document's context's queue.
*/
namespace VKTDocumentView {

// A rectangle in map points (Web Mercator, the world 2^28 points a side).
struct MapRect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const MapRect &, const MapRect &) = default;
};
// The null map rectangle: origin at infinity, size 0.
MapRect nullMapRect();
// The map point of a coordinate and the metres one map point measures at a latitude.
double mapPointXForLongitude(double longitude);
double mapPointYForLatitude(double latitude);
double metersPerMapPointAtLatitude(double latitude);
// The square of side 2 × d centred on the position, d being 50 metres in map points there.
MapRect mapSquareForPosition(double latitude, double longitude);

bool hasTextContent(VKTDocument *document);
// The text of a text document's table, or the page texts of a PDF document joined by "\n"; a
// null string otherwise.
QString textContent(VKTDocument *document);
// The content handle UUID (a QUuid) of the text table (text documents) or search table (PDF
// documents) metadatum; invalid otherwise.
QVariant textContentCacheKey(VKTDocument *document);

bool hasImageContent(VKTDocument *document);
// The image of an image document, the first page of a PDF document; null otherwise.
QImage imageContent(VKTDocument *document);
// The medium's content handle UUID (image, PDF, video, audio); for geographic documents the
// positions (latitude, longitude, distance) of the first layer with quotations, in the order
// of creation date then name; invalid otherwise.
QVariant imageContentCacheKey(VKTDocument *document);

bool hasVideoContent(VKTDocument *document);
bool hasAudioContent(VKTDocument *document);
bool hasGeoContent(VKTDocument *document);
// The union of the squares of the geographic positions; the null map rectangle otherwise.
MapRect geoContent(VKTDocument *document);

std::shared_ptr<const VKTTextLocator> locatorAtStart(VKTDocument *document);
std::shared_ptr<const VKTTextLocator> locatorAtEnd(VKTDocument *document);

bool hasTextContentForLocator(VKTDocument *document, const VKTLocator *locator);
// The text a locator covers; a null string for other locators, documents and missing tables,
// and for PDF text locators with a page beyond the pages, an end before the start or a start
// beyond its page.
QString textContentForLocator(VKTDocument *document, const VKTLocator *locator);
bool hasImageContentForLocator(VKTDocument *document, const VKTLocator *locator);
// The part of the image, the page part under a PDF rectangle, the highlighted page part of a
// PDF text locator (the first page without a PDF table); null otherwise.
QImage imageContentForLocator(VKTDocument *document, const VKTLocator *locator);
bool hasGeoContentForLocator(VKTDocument *document, const VKTLocator *locator);
MapRect geoContentForLocator(VKTDocument *document, const VKTLocator *locator);

} // namespace VKTDocumentView
