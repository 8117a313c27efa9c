// The shared asset cache: one asset per path whatever the URL object, none for no URL. A private
// cache is used where the shared one's contents matter.
#include "Media/VKTAVURLAssetCache.h"

#include "TestSupport/TavrelTest.h"

namespace {

using namespace Qt::StringLiterals;

TEST(VKTAVURLAssetCacheTest, SamePath_GivesTheSameAsset)
{
    const QUrl first = QUrl::fromLocalFile(u"/nowhere/asset-cache-test/a.mov"_s);
    const QUrl second(u"file:///nowhere/asset-cache-test/a.mov"_s);
    const auto asset = VKTAVURLAssetCache::assetForURL(first);
    ASSERT_TRUE(asset);
    EXPECT_EQ(VKTAVURLAssetCache::assetForURL(second).get(), asset.get());
    EXPECT_TRUE(asset->prefersPreciseTiming());
    EXPECT_NE(VKTAVURLAssetCache::assetForURL(QUrl::fromLocalFile(u"/nowhere/b.mov"_s)).get(),
              asset.get());
    // A file that does not exist still has its asset: its loading fails later.
    EXPECT_TRUE(VKTAVURLAssetCache::sharedCache().dictionary().contains(first.path()));
}

TEST(VKTAVURLAssetCacheTest, EmptyURL_GivesNoneAndStoresNothing)
{
    const qsizetype before = VKTAVURLAssetCache::sharedCache().dictionary().size();
    EXPECT_FALSE(VKTAVURLAssetCache::assetForURL(QUrl()));
    EXPECT_EQ(VKTAVURLAssetCache::sharedCache().dictionary().size(), before);
}

} // namespace
