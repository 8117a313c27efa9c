#pragma once

#include "Positions/VKTLocator.h"

#include "Platform/Media/MediaAsset.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>

class VKTDocument;
class VKTTextLocator;

/*!
    A document's content for previews, reports, exports and editors: availability tests, text,
    images, video and audio content, geographic extents, cache keys, the media asset, and the
    text locators at the start and end of a text document. Nothing is stored; the content comes
    from the medium's main content file, its lookup tables (VKTDocument+VKTLookupTables.h), the
    shared media asset of the file (VKTAVURLAssetCache) with its waveform generator, and the
    positions of geographic quotations.

    The map image of geographic documents is drawn by the renderer the map editors install
    (setGeoContentImageRenderer()); without one it is a null image with a Warning line.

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
// The image of an image document, the first page of a PDF document, the map of a geographic
// document's positions (first layer with quotations); null otherwise.
QImage imageContent(VKTDocument *document);
// The medium's content handle UUID (image, PDF, video, audio); for geographic documents the
// positions (latitude, longitude, distance) of the first layer with quotations, in the order
// of creation date then name; invalid otherwise.
QVariant imageContentCacheKey(VKTDocument *document);

bool hasVideoContent(VKTDocument *document);
bool hasAudioContent(VKTDocument *document);
// The shared asset of the main content file (VKTAVURLAssetCache); null without medium or file.
std::shared_ptr<Platform::MediaAsset> asset(VKTDocument *document);
// What a player of the main content file is made from (no end times: the ends of the medium),
// for a video (respectively audio) document with an asset; a null value otherwise. Every call
// answers a new value.
Platform::PlayableContent videoContent(VKTDocument *document);
Platform::PlayableContent audioContent(VKTDocument *document);
bool hasGeoContent(VKTDocument *document);
// A position of a geographic document for its map image: degrees, and the metres of map the
// quotation was marked under.
struct GeoContentPosition
{
    double latitude = 0;
    double longitude = 0;
    double distance = 0;
};
// Draws the map that shows the positions (one: centred on it at its distance; several: fitted
// to all) with a pin at each; called on any thread.
using GeoContentImageRenderer = std::function<QImage(const QList<GeoContentPosition> &)>;
void setGeoContentImageRenderer(GeoContentImageRenderer renderer);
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
// PDF text locator (the first page without a PDF table), the video frame shown at the start of
// a time locator (exactly, turned as the track says, opaque), the waveform of a time locator's
// range (1000 × 300); null otherwise. The waveform waits for the peak table at most
// audioImageWaitTimeout() and ends its wait when the thread's current progress monitor is
// cancelled: it then answers a null image (the table goes on being read for later requests).
QImage imageContentForLocator(VKTDocument *document, const VKTLocator *locator);
// One minute unless set (for tests and headless runs).
std::chrono::milliseconds audioImageWaitTimeout();
void setAudioImageWaitTimeout(std::chrono::milliseconds timeout);
// The waveform cache file of the document's main content: the library cache file of the
// content's stored hash (currentHash, which holds "<HASH>-<n>" for a content whose sampled hash
// collided) with the suffix "waveformData3" and the extension "dat", in the data folder of the
// project's library context; empty when any of them is missing.
QUrl waveformCacheURL(VKTDocument *document);
// Video documents (audio documents) with a time locator.
bool hasVideoContentForLocator(VKTDocument *document, const VKTLocator *locator);
bool hasAudioContentForLocator(VKTDocument *document, const VKTLocator *locator);
// videoContent() (audioContent()) that stops at the end of the time locator's range playing
// forward and at its start playing backward; not positioned. Null for other locators.
Platform::PlayableContent videoContentForLocator(VKTDocument *document, const VKTLocator *locator);
Platform::PlayableContent audioContentForLocator(VKTDocument *document, const VKTLocator *locator);
bool hasGeoContentForLocator(VKTDocument *document, const VKTLocator *locator);
MapRect geoContentForLocator(VKTDocument *document, const VKTLocator *locator);

} // namespace VKTDocumentView
