#include "Media/VKTAVURLAssetCache.h"

#include <QFileInfo>

VKTAVURLAssetCache &VKTAVURLAssetCache::sharedCache()
{
    static VKTAVURLAssetCache cache;
    return cache;
}

std::shared_ptr<Platform::MediaAsset> VKTAVURLAssetCache::assetForURL(const QUrl &url)
{
    return sharedCache().assetForURLInCache(url);
}

VKTAVURLAssetCache::FileState VKTAVURLAssetCache::FileState::of(const QString &path)
{
    FileState state;
    if (path.isEmpty())
        return state;
    const QFileInfo info(path);
    if (!info.exists())
        return state;
    state.exists = true;
    state.size = info.size();
    state.modified = info.lastModified().toMSecsSinceEpoch();
    return state;
}

std::shared_ptr<Platform::MediaAsset> VKTAVURLAssetCache::assetForURLInCache(const QUrl &url)
{
    if (url.isEmpty())
        return {};
    const QString path = url.path();
    const FileState file = FileState::of(url.isLocalFile() ? url.toLocalFile() : QString());
    std::lock_guard lock(m_mutex);
    if (auto found = m_dictionary.constFind(path);
        found != m_dictionary.cend() && found->file == file)
        return found->asset;
    auto asset = std::make_shared<Platform::MediaAsset>(url, true);
    if (!path.isEmpty())
        m_dictionary.insert(path, { asset, file });
    return asset;
}

QHash<QString, std::shared_ptr<Platform::MediaAsset>> VKTAVURLAssetCache::dictionary() const
{
    std::lock_guard lock(m_mutex);
    QHash<QString, std::shared_ptr<Platform::MediaAsset>> assets;
    for (auto entry = m_dictionary.cbegin(); entry != m_dictionary.cend(); ++entry)
        assets.insert(entry.key(), entry->asset);
    return assets;
}

void VKTAVURLAssetCache::setDictionary(
    const QHash<QString, std::shared_ptr<Platform::MediaAsset>> &dictionary)
{
    QHash<QString, Entry> entries;
    for (auto entry = dictionary.cbegin(); entry != dictionary.cend(); ++entry) {
        const QUrl url = entry.value() ? entry.value()->url() : QUrl();
        entries.insert(
            entry.key(),
            { entry.value(), FileState::of(url.isLocalFile() ? url.toLocalFile() : QString()) });
    }
    std::lock_guard lock(m_mutex);
    m_dictionary = entries;
}
