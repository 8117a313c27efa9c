#pragma once

#include "Platform/Media/MediaAsset.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>

// The one asset per media file of the whole run: every view, preview, waveform generator and
// import that looks at a file asks here, so that the file's tracks and duration are loaded once.
// Entries are keyed by the URL's path, made with precise timing, and never removed.
// Thread: any; lookups and insertions happen under the cache's lock.
class VKTAVURLAssetCache
{
public:
    VKTAVURLAssetCache() = default;

    static VKTAVURLAssetCache &sharedCache();

    // The asset of the file at \a url: the stored one for its path, else a new one (which opens
    // nothing yet) stored under the path. Null for an empty URL; nothing is stored then.
    static std::shared_ptr<Platform::MediaAsset> assetForURL(const QUrl &url);

    QHash<QString, std::shared_ptr<Platform::MediaAsset>> dictionary() const;
    void setDictionary(const QHash<QString, std::shared_ptr<Platform::MediaAsset>> &dictionary);

private:
    std::shared_ptr<Platform::MediaAsset> assetForURLInCache(const QUrl &url);

    mutable std::mutex m_mutex;
    QHash<QString, std::shared_ptr<Platform::MediaAsset>> m_dictionary;
};
