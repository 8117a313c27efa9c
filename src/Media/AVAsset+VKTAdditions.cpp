#include "Media/AVAsset+VKTAdditions.h"

#include <cmath>

namespace VKTAdditions {

Platform::Size vkt_videoSize(const Platform::MediaAsset *asset)
{
    if (!asset)
        return {};
    const QList<Platform::MediaTrack> videoTracks
        = asset->tracksWithKind(Platform::MediaTrackKind::Video);
    if (videoTracks.isEmpty())
        return {};
    const Platform::MediaTrack &track = videoTracks.first();
    const double width = track.naturalSize.width;
    const double height = track.naturalSize.height;
    const Platform::MediaTransform &t = track.preferredTransform;
    if (t.isIdentity())
        return track.naturalSize;
    return { std::fabs(width * t.a + height * t.c), std::fabs(width * t.b + height * t.d) };
}

bool allVideoTracksAreDecodeable(const Platform::MediaAsset *asset)
{
    if (!asset)
        return false;
    const QList<Platform::MediaTrack> videoTracks
        = asset->tracksWithKind(Platform::MediaTrackKind::Video);
    if (videoTracks.isEmpty())
        return false;
    for (const Platform::MediaTrack &track : videoTracks)
        if (!track.decodable)
            return false;
    return true;
}

std::optional<QStringList> videoCodecsOfAssetTracks(const Platform::MediaAsset *asset)
{
    if (!asset)
        return std::nullopt;
    const QList<Platform::MediaTrack> videoTracks
        = asset->tracksWithKind(Platform::MediaTrackKind::Video);
    if (videoTracks.isEmpty())
        return std::nullopt;
    QStringList codecs;
    for (const Platform::MediaTrack &track : videoTracks)
        if (!track.codecFourCC.isEmpty())
            codecs.append(track.codecFourCC);
    return codecs;
}

QSet<QString> uniqueCodecsOfAssetTracks(const Platform::MediaAsset *asset)
{
    const std::optional<QStringList> codecs = videoCodecsOfAssetTracks(asset);
    return codecs ? QSet<QString>(codecs->cbegin(), codecs->cend()) : QSet<QString>();
}

bool containsHVC1Video(const Platform::MediaAsset *asset)
{
    return uniqueCodecsOfAssetTracks(asset).contains(QStringLiteral("hvc1"));
}

} // namespace VKTAdditions
