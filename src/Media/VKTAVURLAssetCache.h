#pragma once

#include "Platform/Media/MediaAsset.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>

// The one asset per media file of the whole run: every view, preview, waveform generator and
// import that looks at a file asks here, so that the file's tracks and duration are loaded once.
// Entries are keyed by the URL's path and made with precise timing. An entry stands for the file
// as it was when its asset was made: once the file's existence, size or modification time has
// changed (a missing file that appeared, a volume mounted, a file replaced), the next lookup
// makes a new asset for it; users holding the old one keep it.
// Thread: any; lookups and insertions happen under the cache's lock.
class VKTAVURLAssetCache
{
public:
    VKTAVURLAssetCache() = default;

    static VKTAVURLAssetCache &sharedCache();

    // The asset of the file at \a url: the stored one for its path while the file is unchanged,
    // else a new one (which opens nothing yet) stored under the path. Null for an empty URL;
    // nothing is stored then.
    static std::shared_ptr<Platform::MediaAsset> assetForURL(const QUrl &url);

    QHash<QString, std::shared_ptr<Platform::MediaAsset>> dictionary() const;
    void setDictionary(const QHash<QString, std::shared_ptr<Platform::MediaAsset>> &dictionary);

private:
    // What the file system says of a path: whether a file is there, its size and modification
    // time.
    struct FileState
    {
        bool exists = false;
        qint64 size = -1;
        qint64 modified = 0; // milliseconds since the epoch

        static FileState of(const QString &path);
        friend bool operator==(const FileState &a, const FileState &b)
        {
            return a.exists == b.exists && a.size == b.size && a.modified == b.modified;
        }
    };
    struct Entry
    {
        std::shared_ptr<Platform::MediaAsset> asset;
        FileState file;
    };

    std::shared_ptr<Platform::MediaAsset> assetForURLInCache(const QUrl &url);

    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_dictionary;
};
