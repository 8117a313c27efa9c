// The shared asset cache: one asset per path whatever the URL object, none for no URL, and a
// new asset once the file behind a path has changed. A private cache is used where the shared
// one's contents matter.
#include "Media/VKTAVURLAssetCache.h"

#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QFile>
#include <QTemporaryDir>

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

// A file missing at the first question that appears later (a volume mounted, a link repaired)
// gets a new asset, which sees its tracks; so does a file replaced by another. An unchanged file
// keeps its asset, failed or not.
TEST(VKTAVURLAssetCacheTest, ChangedFile_GetsANewAsset)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"late.wav"_s);
    const QUrl url = QUrl::fromLocalFile(file);
    const auto missing = VKTAVURLAssetCache::assetForURL(url);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->tracks().isEmpty());
    EXPECT_EQ(VKTAVURLAssetCache::assetForURL(url).get(), missing.get()) << "still missing";

    TavrelTest::AudioTrackSpec spec;
    ASSERT_EQ(TavrelTest::writeMediaFile(file, {}, { spec }), QString());
    const auto appeared = VKTAVURLAssetCache::assetForURL(url);
    ASSERT_NE(appeared.get(), missing.get());
    EXPECT_EQ(appeared->tracksWithKind(Platform::MediaTrackKind::Audio).size(), 1);
    EXPECT_EQ(VKTAVURLAssetCache::assetForURL(url).get(), appeared.get()) << "unchanged";
    EXPECT_NEAR(appeared->duration().seconds(), 1.0, 0.01);

    spec.seconds = 2.5;
    ASSERT_EQ(TavrelTest::writeMediaFile(file, {}, { spec }), QString());
    const auto replaced = VKTAVURLAssetCache::assetForURL(url);
    ASSERT_NE(replaced.get(), appeared.get());
    EXPECT_NEAR(replaced->duration().seconds(), 2.5, 0.01);
    EXPECT_NEAR(appeared->duration().seconds(), 1.0, 0.01) << "holders keep what they had";

    QFile::remove(file);
    EXPECT_NE(VKTAVURLAssetCache::assetForURL(url).get(), replaced.get()) << "removed";
}

} // namespace
