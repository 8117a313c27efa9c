#include "Media/VKTAVURLAssetCache.h"

VKTAVURLAssetCache &VKTAVURLAssetCache::sharedCache()
{
    static VKTAVURLAssetCache cache;
    return cache;
}

std::shared_ptr<Platform::MediaAsset> VKTAVURLAssetCache::assetForURL(const QUrl &url)
{
    return sharedCache().assetForURLInCache(url);
}

std::shared_ptr<Platform::MediaAsset> VKTAVURLAssetCache::assetForURLInCache(const QUrl &url)
{
    if (url.isEmpty())
        return {};
    const QString path = url.path();
    std::lock_guard lock(m_mutex);
    if (auto found = m_dictionary.constFind(path); found != m_dictionary.cend())
        return found.value();
    auto asset = std::make_shared<Platform::MediaAsset>(url, true);
    if (!path.isEmpty())
        m_dictionary.insert(path, asset);
    return asset;
}

QHash<QString, std::shared_ptr<Platform::MediaAsset>> VKTAVURLAssetCache::dictionary() const
{
    std::lock_guard lock(m_mutex);
    return m_dictionary;
}

void VKTAVURLAssetCache::setDictionary(
    const QHash<QString, std::shared_ptr<Platform::MediaAsset>> &dictionary)
{
    std::lock_guard lock(m_mutex);
    m_dictionary = dictionary;
}
