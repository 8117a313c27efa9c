#pragma once

#include "Platform/Foundation/Size.h"
#include "Platform/Media/MediaAsset.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The video questions asked of a media asset: its display size, whether its video can be
// decoded, and which codecs its video tracks use. They read the asset's tracks synchronously
// (the first question opens the file); a null asset answers like one without video.
namespace VKTAdditions {

// The natural size of the first video track, carried through its preferred transform and made
// positive (a quarter turn swaps width and height); zero without video.
Platform::Size vkt_videoSize(const Platform::MediaAsset *asset);
// Whether there is a video track and every video track can be decoded.
bool allVideoTracksAreDecodeable(const Platform::MediaAsset *asset);
// The four-character codes of the video tracks in track order, repeats kept; none without
// video tracks. Tracks whose code is not printable text are left out.
std::optional<QStringList> videoCodecsOfAssetTracks(const Platform::MediaAsset *asset);
QSet<QString> uniqueCodecsOfAssetTracks(const Platform::MediaAsset *asset);
bool containsHVC1Video(const Platform::MediaAsset *asset);

} // namespace VKTAdditions
