// Content storage in the library. Each case is a way stored bytes could be lost or mixed up:
// the same data twice (must be one content and one file, and one handle for the same path),
// two large buffers that share the sampled hash because they differ only in the middle (each
// must keep its own bytes), a content file removed by hand (healed by the next store), a batch
// with repeated items, and extensions that would put a file outside "Contents". Then a
// content's cached file URL: after each change of what names the file (hash, extension, link
// data, the context's data folder, a linked file renamed) it must name the new file, never the
// one read before.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "Common/NSData+VKTHash.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTContentStorage.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/Bookmark.h"
#include "Platform/FileSystem/FaultInjection.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/UniformType.h"
#include "Platform/Foundation/Error.h"
#include "Platform/ObjectStore/FetchRequest.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/Predicate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>

#include <functional>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

class ContentHandles : public ::testing::Test
{
protected:
    ModelKitTest::ModelStores stores;
    VKTManagedObjectContext *library() const { return stores.library(); }

    QStringList contentFiles() const
    {
        return QDir(stores.contentsPath()).entryList(QDir::Files, QDir::Name);
    }
    static QByteArray fileBytes(const VKTContent *content)
    {
        return FS::readFile(content->currentURL().toLocalFile()).value_or(QByteArray());
    }
    // Every file below the data folder's parent, for the hostile-name case.
    QStringList allFiles() const
    {
        QStringList files;
        QDirIterator it(QFileInfo(stores.dataURL().toLocalFile()).dir().absolutePath(), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }
    static const QString plainText;
};

const QString ContentHandles::plainText = u"public.plain-text"_s;

TEST_F(ContentHandles, SameDataAndPathGivesOneHandleAndOneFile)
{
    const QByteArray data = "The same interview.";
    VKTContentHandle *first
        = VKTContentHandle::contentHandleWithData(data, u"/in/a.txt"_s, plainText, library());
    VKTContentHandle *again
        = VKTContentHandle::contentHandleWithData(data, u"/in/a.txt"_s, plainText, library());
    ASSERT_TRUE(first);
    EXPECT_EQ(first, again);
    VKTContentHandle *other
        = VKTContentHandle::contentHandleWithData(data, u"/in/b.txt"_s, plainText, library());
    VKTContentHandle *noPath
        = VKTContentHandle::contentHandleWithData(data, QString(), plainText, library());
    EXPECT_NE(other, first);
    EXPECT_NE(noPath, first);
    EXPECT_EQ(other->mainContent(), first->mainContent());
    EXPECT_EQ(noPath->mainContent(), first->mainContent());
    EXPECT_EQ(contentFiles(), QStringList { VKTHash::MD5Hash(data) + u".txt"_s });
    EXPECT_EQ(first->originalHash(), VKTHash::MD5HashData(data));
    EXPECT_EQ(first->originalSizeValue(), quint64(data.size()));
    EXPECT_EQ(first->UUID().toRfc4122(), first->uuidData());
    ASSERT_TRUE(library()->save());
}

TEST_F(ContentHandles, LargeBuffersEqualButInTheMiddleKeepTheirOwnBytes)
{
    QByteArray a(3000000, 'a');
    QByteArray b = a;
    b[1500000] = 'b';
    ASSERT_EQ(VKTHash::MD5Hash(a), VKTHash::MD5Hash(b));
    VKTContentHandle *first
        = VKTContentHandle::contentHandleWithData(a, u"/in/a.mov"_s, plainText, library());
    VKTContentHandle *second
        = VKTContentHandle::contentHandleWithData(b, u"/in/b.mov"_s, plainText, library());
    ASSERT_TRUE(first && second);
    ASSERT_NE(first->mainContent(), second->mainContent());
    EXPECT_EQ(fileBytes(first->mainContent()), a);
    EXPECT_EQ(fileBytes(second->mainContent()), b);
    EXPECT_EQ(contentFiles().size(), 2);
    // Storing either again finds its own content.
    EXPECT_EQ(VKTContentHandle::contentHandleWithData(b, u"/in/b.mov"_s, plainText, library()),
              second);
    EXPECT_EQ(VKTContentHandle::contentHandleWithData(a, u"/in/a.mov"_s, plainText, library()),
              first);
    ASSERT_TRUE(library()->save());
    stores.reopen();
    const auto contents = stores.library()->fetch(Platform::FetchRequest(u"Content"_s));
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->size(), 2);
    QList<QByteArray> bytes;
    for (Platform::ManagedObject *object : *contents)
        bytes.append(fileBytes(dynamic_cast<VKTContent *>(object)));
    EXPECT_TRUE(bytes.contains(a));
    EXPECT_TRUE(bytes.contains(b));
}

TEST_F(ContentHandles, RemovedFileIsHealedByTheNextStore)
{
    const QByteArray data = "Field notes";
    VKTContentHandle *first
        = VKTContentHandle::contentHandleWithData(data, u"/n.txt"_s, plainText, library());
    ASSERT_TRUE(first);
    const QString path = first->mainContent()->currentURL().toLocalFile();
    ASSERT_TRUE(QFile::remove(path));
    VKTContentHandle *again
        = VKTContentHandle::contentHandleWithData(data, u"/n.txt"_s, plainText, library());
    EXPECT_EQ(again, first);
    EXPECT_EQ(FS::readFile(path).value_or(QByteArray()), data);
}

TEST_F(ContentHandles, ContentTypeWithoutExtensionNamesTheFileByTheHashAlone)
{
    const QByteArray data("\x01\x02\x03", 3);
    VKTContentHandle *handle
        = VKTContentHandle::contentHandleWithData(data, QString(), u"public.data"_s, library());
    ASSERT_TRUE(handle);
    EXPECT_EQ(contentFiles(), QStringList { VKTHash::MD5Hash(data) });
}

TEST_F(ContentHandles, BatchKeepsOrderAndSharesEqualItems)
{
    const QByteArray known = "known";
    VKTContentHandle *stored
        = VKTContentHandle::contentHandlesWithData({ known }, { plainText }, library()).value(0);
    ASSERT_TRUE(stored);
    const QList<VKTContentHandle *> handles = VKTContentHandle::contentHandlesWithData(
        { "new", known, "new" }, { plainText, plainText, plainText }, library());
    ASSERT_EQ(handles.size(), 3);
    EXPECT_EQ(handles.at(1), stored);
    EXPECT_EQ(handles.at(0), handles.at(2));
    EXPECT_NE(handles.at(0), stored);
    EXPECT_EQ(contentFiles().size(), 2);
    EXPECT_EQ(*library()->count(Platform::FetchRequest(u"ContentHandle"_s)), 2);
}

// A run of stores inside a batch (an import's) must end exactly as the same run without one:
// the same contents reused, the same "<HASH>-<n>" names chosen, each file holding its bytes.
// Each case is one run; its trace lists per store the content's name, whether an earlier store
// of the run gave the same content, and whether the file holds the bytes.
struct BatchRunCase
{
    const char *name;
    std::function<QStringList(ModelKitTest::ModelStores &stores)> run;
};

void PrintTo(const BatchRunCase &c, std::ostream *os)
{
    *os << c.name;
}

QStringList storeAll(ModelKitTest::ModelStores &stores, const QList<QByteArray> &items,
                     Platform::ManagedObjectContext *into = nullptr)
{
    QList<VKTContent *> seen;
    QStringList trace;
    for (const QByteArray &item : items) {
        VKTContentHandle *handle = VKTContentHandle::contentHandleWithData(
            item, QString(), u"public.plain-text"_s, into ? into : stores.library());
        if (!handle) {
            trace << u"failed"_s;
            continue;
        }
        VKTContent *content = handle->mainContent();
        const QByteArray bytes
            = FS::readFile(content->currentURL().toLocalFile()).value_or(QByteArray());
        trace << u"%1 again:%2 bytes:%3"_s.arg(QString::fromLatin1(content->currentHash()))
                     .arg(seen.indexOf(content))
                     .arg(bytes == item);
        seen << content;
    }
    return trace;
}

QByteArray largeWithMiddle(char middle)
{
    QByteArray bytes(3000000, 'a');
    bytes[1500000] = middle;
    return bytes;
}

const BatchRunCase batchRunCases[] = {
    { "SameBytesTwice",
      [](ModelKitTest::ModelStores &stores) {
          return storeAll(stores, { "Interview one.", "Interview two.", "Interview one." });
      } },
    { "EqualSizeOtherBytes",
      [](ModelKitTest::ModelStores &stores) {
          return storeAll(stores, { "Interview A.", "Interview B.", "Interview A." });
      } },
    { "SampledHashSharedTakesTheNextStem",
      [](ModelKitTest::ModelStores &stores) {
          return storeAll(stores,
                          { largeWithMiddle('b'), largeWithMiddle('c'), largeWithMiddle('d'),
                            largeWithMiddle('c'), largeWithMiddle('b') });
      } },
    { "StoredAndSavedBeforeTheRun",
      [](ModelKitTest::ModelStores &stores) {
          QStringList trace = storeAll(stores, { "Saved first.", largeWithMiddle('b') });
          stores.library()->save();
          return trace + storeAll(stores, { largeWithMiddle('c'), "Saved first." });
      } },
    { "RemovedFileHealedInTheRun",
      [](ModelKitTest::ModelStores &stores) {
          QStringList trace = storeAll(stores, { "Field notes." });
          QFile::remove(stores.contentsPath() + u'/' + VKTHash::MD5Hash("Field notes.")
                        + u".txt"_s);
          return trace + storeAll(stores, { "Field notes." });
      } },
    { "LeftoverFileAtAFreeName",
      [](ModelKitTest::ModelStores &stores) {
          FS::ensureDirectory(stores.contentsPath());
          FS::writeDataAtomically(
              "other bytes", stores.contentsPath() + u'/' + VKTHash::MD5Hash("Memo.") + u".txt"_s);
          return storeAll(stores, { "Memo.", "Memo." });
      } },
};

class ContentBatch : public ::testing::TestWithParam<BatchRunCase>
{
};

TEST_P(ContentBatch, EndsAsTheSameRunWithoutABatch)
{
    const BatchRunCase &c = GetParam();
    ModelKitTest::ModelStores plain;
    const QStringList expected = c.run(plain);
    ModelKitTest::ModelStores batched;
    QStringList traced;
    {
        const VKTContentStorage::Batch batch(batched.library());
        traced = c.run(batched);
    }
    EXPECT_EQ(traced, expected);
    EXPECT_FALSE(expected.contains(u"failed"_s));
    EXPECT_EQ(FS::deferredWriteCount(), 0) << "the batch's end syncs its files";
    ASSERT_TRUE(plain.library()->save());
    ASSERT_TRUE(batched.library()->save());
    EXPECT_EQ(QDir(batched.contentsPath()).entryList(QDir::Files, QDir::Name),
              QDir(plain.contentsPath()).entryList(QDir::Files, QDir::Name));
}

INSTANTIATE_TEST_SUITE_P(ContentHandles, ContentBatch, ::testing::ValuesIn(batchRunCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An import stores into a child of the library's context: a batch there must meet what its
// parent holds (saved, or inserted and not saved there) and what the child itself held before the
// batch (inserted, or deleted) as the same run without a batch does.
TEST(ContentBatchInAChildContext, EndsAsTheSameRunWithoutABatch)
{
    const auto run = [](ModelKitTest::ModelStores &stores, bool batched) {
        QStringList trace = storeAll(stores, { "Saved in the library.", largeWithMiddle('b') });
        EXPECT_TRUE(stores.library()->save());
        trace += storeAll(stores, { "Pending in the library.", largeWithMiddle('c') });
        const auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        child->setParentContext(std::shared_ptr<Platform::ManagedObjectContext>(
            stores.library(), [](Platform::ManagedObjectContext *) {}));
        VKTModel::setDataURL(child.get(), stores.dataURL());
        trace += storeAll(stores, { "Pending in the child.", largeWithMiddle('d') }, child.get());
        // A content of the parent deleted in the child before the batch: its name is free there.
        const auto deleted = child->fetch(Platform::FetchRequest(
            VKTContent::entityName(),
            Platform::Predicate::equal(u"currentHash"_s,
                                       QByteArray(VKTHash::MD5Hash(QByteArray("Saved in the "
                                                                              "library."))
                                                      .toLatin1()))));
        EXPECT_EQ(deleted.value_or(QList<Platform::ManagedObject *>()).size(), 1);
        for (Platform::ManagedObject *object : deleted.value_or(QList<Platform::ManagedObject *>()))
            child->deleteObject(object);
        child->processPendingChanges();
        std::optional<VKTContentStorage::Batch> batch;
        if (batched)
            batch.emplace(child.get());
        trace
            += storeAll(stores,
                        { "Pending in the library.", "Pending in the child.", largeWithMiddle('e'),
                          largeWithMiddle('c'), largeWithMiddle('d'), largeWithMiddle('b'),
                          "Saved in the library.", "New in the run.", "New in the run." },
                        child.get());
        const auto contents = child->count(Platform::FetchRequest(VKTContent::entityName()));
        return trace + QStringList { u"contents:%1"_s.arg(contents.value_or(-1)) };
    };
    ModelKitTest::ModelStores plain;
    ModelKitTest::ModelStores batched;
    const QStringList expected = run(plain, false);
    const QStringList traced = run(batched, true);
    EXPECT_EQ(traced, expected);
    EXPECT_FALSE(expected.contains(u"failed"_s));
    // Each byte string one content, the large ones under their shared stem's names in turn; the
    // deleted content's bytes come back as a new content under its free name.
    const QString stem = expected.value(1).section(u' ', 0, 0);
    EXPECT_EQ(
        expected.mid(6, 9),
        (QStringList { expected.value(2).section(u' ', 0, 0) + u" again:-1 bytes:1"_s,
                       expected.value(4).section(u' ', 0, 0) + u" again:-1 bytes:1"_s,
                       stem + u"-3 again:-1 bytes:1"_s, stem + u"-1 again:-1 bytes:1"_s,
                       stem + u"-2 again:-1 bytes:1"_s, stem + u" again:-1 bytes:1"_s,
                       expected.value(0).section(u' ', 0, 0) + u" again:-1 bytes:1"_s,
                       VKTHash::MD5Hash(QByteArray("New in the run.")) + u" again:-1 bytes:1"_s,
                       VKTHash::MD5Hash(QByteArray("New in the run.")) + u" again:7 bytes:1"_s }));
    EXPECT_EQ(expected.last(), u"contents:8"_s);
}

// A batch begun over contents stored before it (saved and no longer in memory, or inserted and
// not saved) meets them as a run without a batch does: a name after one whose content went is
// still reused, the free name is taken again, and an unsaved content is found.
TEST(ContentBatchOverEarlierContents, FindsWhatARunWithoutABatchFinds)
{
    const auto run = [](ModelKitTest::ModelStores &stores, bool batched) {
        const QStringList first = storeAll(
            stores, { largeWithMiddle('b'), largeWithMiddle('c'), largeWithMiddle('d') });
        const QByteArray stem = first.value(0).section(u' ', 0, 0).toLatin1();
        EXPECT_EQ(first.value(2).section(u' ', 0, 0), QString::fromLatin1(stem + "-2"));
        const auto second = stores.library()->fetch(Platform::FetchRequest(
            VKTContent::entityName(),
            Platform::Predicate::equal(u"currentHash"_s, QByteArray(stem + "-1"))));
        EXPECT_EQ(second.value_or(QList<Platform::ManagedObject *>()).size(), 1);
        for (Platform::ManagedObject *object : second.value_or(QList<Platform::ManagedObject *>()))
            stores.library()->deleteObject(object);
        EXPECT_TRUE(stores.library()->save());
        stores.library()->reset();
        storeAll(stores, { "Not saved." });
        std::optional<VKTContentStorage::Batch> batch;
        if (batched)
            batch.emplace(stores.library());
        const QStringList trace = QStringList { QString::fromLatin1(stem) }
            + storeAll(stores,
                       { largeWithMiddle('d'), "Not saved.", largeWithMiddle('c'),
                         largeWithMiddle('b') });
        // One content per name: a content missed would come again under its own name.
        const auto contents
            = stores.library()->count(Platform::FetchRequest(VKTContent::entityName()));
        return trace + QStringList { u"contents:%1"_s.arg(contents.value_or(-1)) };
    };
    ModelKitTest::ModelStores plain;
    ModelKitTest::ModelStores batched;
    const QStringList expected = run(plain, false);
    const QStringList traced = run(batched, true);
    EXPECT_EQ(traced, expected);
    const QString stem = expected.value(0);
    EXPECT_EQ(expected,
              (QStringList { stem, stem + u"-2 again:-1 bytes:1"_s,
                             VKTHash::MD5Hash(QByteArray("Not saved.")) + u" again:-1 bytes:1"_s,
                             stem + u"-1 again:-1 bytes:1"_s, stem + u" again:-1 bytes:1"_s,
                             u"contents:4"_s }));
}

// Bytes that share a hash stem get the names after it in turn; when contents in the middle
// went, a batch must still see the names taken past the gap it fills: a name it took for taken
// by another content would give two contents one name and overwrite the other's file.
TEST(ContentBatchOverEarlierContents, NeverTakesANameFoundPastAGap)
{
    const QByteArray stem = VKTHash::MD5Hash(QByteArray("shared stem")).toLatin1();
    const auto store = [&](ModelKitTest::ModelStores &stores, const QByteArray &bytes) {
        VKTContentStorage::Source source = VKTContentStorage::sourceForData(bytes);
        source.hash = stem; // as a sampled hash of large files that differ between the samples
        VKTContent *content = VKTContentStorage::contentForSource(
            source, u"txt"_s, u"public.plain-text"_s, stores.library());
        return content ? QString::fromLatin1(content->currentHash()) : u"failed"_s;
    };
    const auto run = [&](ModelKitTest::ModelStores &stores, bool batched) {
        QStringList first;
        for (int i = 0; i <= 16; ++i)
            first << store(stores, "earlier " + QByteArray::number(i));
        EXPECT_EQ(first.last(), QString::fromLatin1(stem + "-16"));
        EXPECT_TRUE(stores.library()->save());
        // The names 1 to 15 become free; "<stem>-16" stays, saved and not in memory.
        for (int i = 1; i <= 15; ++i) {
            const auto found = stores.library()->fetch(Platform::FetchRequest(
                VKTContent::entityName(),
                Platform::Predicate::equal(u"currentHash"_s,
                                           QByteArray(stem + '-' + QByteArray::number(i)))));
            for (Platform::ManagedObject *object :
                 found.value_or(QList<Platform::ManagedObject *>()))
                stores.library()->deleteObject(object);
        }
        EXPECT_TRUE(stores.library()->save());
        stores.library()->reset();
        std::optional<VKTContentStorage::Batch> batch;
        if (batched)
            batch.emplace(stores.library());
        QStringList trace;
        for (int i = 1; i <= 17; ++i)
            trace << store(stores, "later " + QByteArray::number(i));
        trace << QString::fromLatin1(
            FS::readFile(stores.contentsPath() + u'/' + QString::fromLatin1(stem) + u"-16.txt"_s)
                .value_or("missing"));
        return trace;
    };
    ModelKitTest::ModelStores plain;
    ModelKitTest::ModelStores batched;
    const QStringList expected = run(plain, false);
    EXPECT_EQ(expected.value(15), QString::fromLatin1(stem + "-17"));
    EXPECT_EQ(expected.last(), u"earlier 16"_s);
    EXPECT_EQ(run(batched, true), expected);
}

// A batch keeps what it asked of its parent for a stem, while the parent gains names of that stem
// meanwhile: a sibling child saves into it, or it stores one itself and keeps it unsaved. A name
// the batch then takes must still be free there (two contents on one name share one file), in a
// child of the library as in a child of a child.
TEST(ContentBatchInAChildContext, NeverTakesANameItsParentGainedMeanwhile)
{
    const QByteArray stem = VKTHash::MD5Hash(QByteArray("stem gained meanwhile")).toLatin1();
    const auto store = [&](Platform::ManagedObjectContext *context, const QByteArray &bytes) {
        VKTContentStorage::Source source = VKTContentStorage::sourceForData(bytes);
        source.hash = stem; // as a sampled hash of large files that differ between the samples
        VKTContent *content = VKTContentStorage::contentForSource(source, u"txt"_s,
                                                                  u"public.plain-text"_s, context);
        return content ? QString::fromLatin1(content->currentHash()) : u"failed"_s;
    };
    for (const bool nested : { false, true }) {
        for (const bool batched : { false, true }) {
            SCOPED_TRACE(std::string(nested ? "parent is a child" : "parent is the library")
                         + (batched ? ", batched" : ", no batch"));
            ModelKitTest::ModelStores stores;
            const auto childOf = [&](Platform::ManagedObjectContext *parent) {
                auto child = VKTManagedObjectContext::make(
                    Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
                child->setParentContext(std::shared_ptr<Platform::ManagedObjectContext>(
                    parent, [](Platform::ManagedObjectContext *) {}));
                VKTModel::setDataURL(child.get(), stores.dataURL());
                return child;
            };
            QStringList trace { store(stores.library(), "saved before") };
            EXPECT_TRUE(stores.library()->save());
            const auto middle = nested ? childOf(stores.library()) : nullptr;
            Platform::ManagedObjectContext *parent = middle ? middle.get() : stores.library();
            const auto run = childOf(parent);
            std::optional<VKTContentStorage::Batch> batch;
            if (batched)
                batch.emplace(run.get());
            trace << store(run.get(), "saved before"); // found again: the stem is asked for
            const auto sibling = childOf(parent);
            trace << store(sibling.get(), "from a sibling");
            EXPECT_TRUE(sibling->save());
            trace << store(parent, "from the parent");
            trace << store(run.get(), "from the run");
            EXPECT_TRUE(run->save());
            for (const QByteArray suffix : { "", "-1", "-2", "-3" })
                trace << QString::fromLatin1(FS::readFile(stores.contentsPath() + u'/'
                                                          + QString::fromLatin1(stem + suffix)
                                                          + u".txt"_s)
                                                 .value_or("missing"));
            const QString s = QString::fromLatin1(stem);
            EXPECT_EQ(
                trace,
                (QStringList { s, s, s + u"-1"_s, s + u"-2"_s, s + u"-3"_s, u"saved before"_s,
                               u"from a sibling"_s, u"from the parent"_s, u"from the run"_s }));
        }
    }
}

// A run that looks up ahead the names of the contents it is about to store takes the names a run
// asking at each store takes: a name its parent gained between two look-ups (a sibling child
// saving into it, or the parent storing one itself) is never taken again, a stem with names taken
// in a window's second half is asked for further on, and a second store of one stem asks for
// itself; in a child of the library as in a child of a child.
TEST(ContentBatchLookUpAhead, TakesTheNamesALookUpPerStoreTakes)
{
    const QByteArray stem = VKTHash::MD5Hash(QByteArray("stem looked up ahead")).toLatin1();
    const QByteArray other = VKTHash::MD5Hash(QByteArray("other stem")).toLatin1();
    const QByteArray fresh = VKTHash::MD5Hash(QByteArray("fresh stem")).toLatin1();
    const auto store = [](Platform::ManagedObjectContext *context, const QByteArray &hash,
                          const QByteArray &bytes) {
        VKTContentStorage::Source source = VKTContentStorage::sourceForData(bytes);
        source.hash = hash; // as a sampled hash of large files that differ between the samples
        VKTContent *content = VKTContentStorage::contentForSource(source, u"txt"_s,
                                                                  u"public.plain-text"_s, context);
        return content ? QString::fromLatin1(content->currentHash()) : u"failed"_s;
    };
    const auto name = [](const QByteArray &of, int suffix) {
        return QString::fromLatin1(suffix == 0 ? of : of + '-' + QByteArray::number(suffix));
    };
    // Names taken before the run: one, the first half of a window, more than a window.
    for (const int taken : { 1, 9, 17 }) {
        for (const bool nested : { false, true }) {
            const auto run = [&](bool ahead) {
                ModelKitTest::ModelStores stores;
                const auto childOf = [&](Platform::ManagedObjectContext *parent) {
                    auto child = VKTManagedObjectContext::make(
                        Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
                    child->setParentContext(std::shared_ptr<Platform::ManagedObjectContext>(
                        parent, [](Platform::ManagedObjectContext *) {}));
                    VKTModel::setDataURL(child.get(), stores.dataURL());
                    return child;
                };
                QStringList trace;
                for (int i = 0; i < taken; ++i) {
                    store(stores.library(), stem, "earlier " + QByteArray::number(i));
                    store(stores.library(), other, "other " + QByteArray::number(i));
                }
                EXPECT_TRUE(stores.library()->save());
                const auto middle = nested ? childOf(stores.library()) : nullptr;
                Platform::ManagedObjectContext *parent = middle ? middle.get() : stores.library();
                const auto child = childOf(parent);
                const VKTContentStorage::Batch batch(child.get());
                const auto lookUpAhead = [&](const QList<QByteArray> &hashes) {
                    if (ahead) {
                        EXPECT_TRUE(VKTContentStorage::lookUpAhead(hashes, child.get()));
                    }
                };
                lookUpAhead({ stem });
                trace << store(child.get(), stem, "earlier 0"); // found again
                const auto sibling = childOf(parent);
                trace << store(sibling.get(), stem, "from a sibling");
                EXPECT_TRUE(sibling->save());
                trace << store(parent, stem, "from the parent");
                lookUpAhead({ stem, fresh, fresh });
                trace << store(child.get(), stem, "from the run");
                trace << store(child.get(), fresh, "fresh");
                trace << store(child.get(), fresh, "fresh again");
                lookUpAhead({ other, fresh });
                trace << store(child.get(), other, "other new");
                EXPECT_TRUE(child->save());
                if (middle) {
                    EXPECT_TRUE(middle->save());
                }
                EXPECT_TRUE(stores.library()->save());
                // Each name one content, its file holding that content's bytes.
                for (const QString &made : std::as_const(trace)) {
                    const auto owners = stores.library()->count(Platform::FetchRequest(
                        VKTContent::entityName(),
                        Platform::Predicate::equal(u"currentHash"_s, made.toLatin1())));
                    trace << u"%1:%2"_s.arg(made).arg(owners.value_or(-1));
                }
                for (const QString &made : { name(stem, taken), name(stem, taken + 1),
                                             name(stem, taken + 2), name(fresh, 1) })
                    trace << QString::fromLatin1(
                        FS::readFile(stores.contentsPath() + u'/' + made + u".txt"_s)
                            .value_or("missing"));
                return trace;
            };
            SCOPED_TRACE(std::to_string(taken) + " taken before"
                         + (nested ? ", parent is a child" : ", parent is the library"));
            const QStringList asked = run(false);
            EXPECT_EQ(asked.mid(0, 7),
                      (QStringList { name(stem, 0), name(stem, taken), name(stem, taken + 1),
                                     name(stem, taken + 2), name(fresh, 0), name(fresh, 1),
                                     name(other, taken) }));
            for (const QString &owned : asked.mid(7, 7))
                EXPECT_TRUE(owned.endsWith(u":1"_s)) << owned.toStdString();
            EXPECT_EQ(asked.mid(14),
                      (QStringList { u"from a sibling"_s, u"from the parent"_s, u"from the run"_s,
                                     u"fresh again"_s }));
            EXPECT_EQ(run(true), asked);
        }
    }
}

// What other contexts take after a look-up ahead, before a store it serves or after stores it
// never served, is never taken again by the run: each name ends with one content, its file
// holding that content's bytes.
TEST(ContentBatchLookUpAhead, NeverTakesANameTakenAfterIt)
{
    const QByteArray stem = VKTHash::MD5Hash(QByteArray("stem looked up ahead")).toLatin1();
    const QByteArray other = VKTHash::MD5Hash(QByteArray("other stem")).toLatin1();
    struct Row
    {
        const char *name;
        // Steps: "ahead:<stems>" (s = stem, o = other), "run:<s|o>:<bytes>",
        // "sibling:<s|o>:<bytes>" (stored and saved), "parent:<s|o>:<bytes>" (stored, unsaved).
        QStringList steps;
    };
    const QList<Row> rows {
        { "a sibling saves other bytes between the look-up and the store",
          { u"ahead:s"_s, u"sibling:s:from a sibling"_s, u"run:s:from the run"_s } },
        { "a sibling saves the same bytes between the look-up and the store",
          { u"ahead:s"_s, u"sibling:s:from the run"_s, u"run:s:from the run"_s } },
        { "the parent stores one unsaved between the look-up and the store",
          { u"ahead:s"_s, u"parent:s:from the parent"_s, u"run:s:from the run"_s } },
        { "the page's store after the look-up, then the tables' store after a sibling saves",
          { u"ahead:os"_s, u"run:o:page"_s, u"sibling:s:from a sibling"_s,
            u"run:s:from the run"_s } },
        { "a stem looked up ahead but never stored, stored past the window",
          { u"ahead:so"_s, u"run:o:first"_s, u"run:o:second"_s, u"run:o:third"_s,
            u"sibling:s:from a sibling"_s, u"run:s:from the run"_s } },
        { "a second look-up ahead before the first one's stores",
          { u"ahead:s"_s, u"ahead:o"_s, u"sibling:s:from a sibling"_s, u"run:s:from the run"_s } },
        { "the same stem stored twice, a sibling saving one of its names between",
          { u"ahead:ss"_s, u"sibling:s:from a sibling"_s, u"run:s:from the run"_s,
            u"run:s:again from the run"_s } },
    };
    for (const Row &row : rows) {
        for (const bool nested : { false, true }) {
            SCOPED_TRACE(std::string(row.name)
                         + (nested ? ", parent is a child" : ", parent is the library"));
            ModelKitTest::ModelStores stores;
            const auto childOf = [&](Platform::ManagedObjectContext *parent) {
                auto child = VKTManagedObjectContext::make(
                    Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
                child->setParentContext(std::shared_ptr<Platform::ManagedObjectContext>(
                    parent, [](Platform::ManagedObjectContext *) {}));
                VKTModel::setDataURL(child.get(), stores.dataURL());
                return child;
            };
            // The bytes each name was handed out for.
            QHash<QString, QByteArray> bytesOf;
            const auto store = [&](Platform::ManagedObjectContext *context, const QByteArray &hash,
                                   const QByteArray &bytes) {
                VKTContentStorage::Source source = VKTContentStorage::sourceForData(bytes);
                source.hash = hash; // as a sampled hash of large files that differ outside it
                VKTContent *content = VKTContentStorage::contentForSource(
                    source, u"txt"_s, u"public.plain-text"_s, context);
                ASSERT_TRUE(content);
                const QString name = QString::fromLatin1(content->currentHash());
                EXPECT_EQ(bytesOf.value(name, bytes), bytes)
                    << name.toStdString() << " handed out twice";
                bytesOf.insert(name, bytes);
            };
            store(stores.library(), stem, "earlier");
            store(stores.library(), other, "earlier other");
            ASSERT_TRUE(stores.library()->save());
            const auto middle = nested ? childOf(stores.library()) : nullptr;
            Platform::ManagedObjectContext *parent = middle ? middle.get() : stores.library();
            const auto child = childOf(parent);
            {
                const VKTContentStorage::Batch batch(child.get());
                for (const QString &step : row.steps) {
                    const QStringList parts = step.split(u':');
                    if (parts[0] == u"ahead"_s) {
                        QList<QByteArray> hashes;
                        for (const QChar letter : parts[1])
                            hashes << (letter == u's' ? stem : other);
                        EXPECT_TRUE(VKTContentStorage::lookUpAhead(hashes, child.get()));
                        continue;
                    }
                    const QByteArray hash = parts[1] == u"s"_s ? stem : other;
                    const QByteArray bytes = parts[2].toUtf8();
                    if (parts[0] == u"run"_s) {
                        store(child.get(), hash, bytes);
                    } else if (parts[0] == u"parent"_s) {
                        store(parent, hash, bytes);
                    } else {
                        const auto sibling = childOf(parent);
                        store(sibling.get(), hash, bytes);
                        EXPECT_TRUE(sibling->save());
                    }
                }
            }
            EXPECT_TRUE(child->save());
            if (middle) {
                EXPECT_TRUE(middle->save());
            }
            EXPECT_TRUE(stores.library()->save());
            for (auto made = bytesOf.cbegin(); made != bytesOf.cend(); ++made) {
                const auto owners = stores.library()->count(Platform::FetchRequest(
                    VKTContent::entityName(),
                    Platform::Predicate::equal(u"currentHash"_s, made.key().toLatin1())));
                EXPECT_EQ(owners.value_or(-1), 1) << made.key().toStdString();
                EXPECT_EQ(FS::readFile(stores.contentsPath() + u'/' + made.key() + u".txt"_s)
                              .value_or("missing"),
                          made.value())
                    << made.key().toStdString();
            }
        }
    }
}

// Two contexts over one library that store the same stem while neither has saved: neither sees
// the other's name, so both take it, and the later one finds a file no record it can see names.
// It keeps that file when it holds its bytes (two contents then name one file, which a run that
// does not complete removes with its own) and replaces it otherwise (the earlier one's bytes are
// lost). Disabled until names placed by a context that has not saved are seen by the others.
TEST(ContentBatchInAChildContext, DISABLED_NeverTakesANameAnUnsavedSiblingHolds)
{
    const QByteArray stem = VKTHash::MD5Hash(QByteArray("page of a case")).toLatin1();
    struct Row
    {
        const char *name;
        QByteArray otherBytes;
        bool otherInLibrary; // the library's own context stores it, else a sibling run
    };
    const QList<Row> rows {
        { "a sibling run stores the same page", "page", false },
        { "the library stores other bytes of the stem", "other bytes", true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ModelKitTest::ModelStores stores;
        const auto childOf = [&] {
            auto child = VKTManagedObjectContext::make(
                Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
            child->setParentContext(std::shared_ptr<Platform::ManagedObjectContext>(
                stores.library(), [](Platform::ManagedObjectContext *) {}));
            VKTModel::setDataURL(child.get(), stores.dataURL());
            return child;
        };
        QHash<QString, QByteArray> bytesOf;
        const auto store = [&](Platform::ManagedObjectContext *context, const QByteArray &bytes) {
            VKTContentStorage::Source source = VKTContentStorage::sourceForData(bytes);
            source.hash = stem; // as a sampled hash of large files that differ outside it
            VKTContent *content = VKTContentStorage::contentForSource(
                source, u"txt"_s, u"public.plain-text"_s, context);
            ASSERT_TRUE(content);
            const QString name = QString::fromLatin1(content->currentHash());
            EXPECT_FALSE(bytesOf.contains(name)) << name.toStdString() << " handed out twice";
            bytesOf.insert(name, bytes);
        };
        const auto run = childOf();
        const auto sibling = row.otherInLibrary ? nullptr : childOf();
        {
            const VKTContentStorage::Batch batch(run.get());
            store(run.get(), "page");
            store(sibling ? sibling.get() : stores.library(), row.otherBytes);
        }
        if (sibling) {
            EXPECT_TRUE(sibling->save());
        }
        EXPECT_TRUE(run->save());
        EXPECT_TRUE(stores.library()->save());
        for (auto made = bytesOf.cbegin(); made != bytesOf.cend(); ++made) {
            const auto owners = stores.library()->count(Platform::FetchRequest(
                VKTContent::entityName(),
                Platform::Predicate::equal(u"currentHash"_s, made.key().toLatin1())));
            EXPECT_EQ(owners.value_or(-1), 1) << made.key().toStdString();
            EXPECT_EQ(FS::readFile(stores.contentsPath() + u'/' + made.key() + u".txt"_s)
                          .value_or("missing"),
                      made.value())
                << made.key().toStdString();
        }
    }
}

struct HostileCase
{
    const char *name;
    QString extension;
};

class HostileExtension : public ContentHandles, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileExtension, IsRefusedAndWritesNothing)
{
    const QString type
        = Platform::UniformType::fromFilenameExtension(GetParam().extension).identifier();
    const QStringList before = allFiles();
    Platform::Error error;
    EXPECT_EQ(VKTContentHandle::contentHandleWithData("x", QString(), type, library(), &error),
              nullptr);
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(
        VKTContentHandle::contentHandlesWithData({ "y" }, { type }, library(), &error).isEmpty());
    EXPECT_EQ(allFiles(), before);
    EXPECT_EQ(*library()->count(Platform::FetchRequest(u"Content"_s)), 0);
}

INSTANTIATE_TEST_SUITE_P(ContentHandles, HostileExtension,
                         ::testing::Values(HostileCase { "ParentFolder", u"../x"_s },
                                           HostileCase { "Subfolder", u"a/b"_s }),
                         [](const auto &info) { return std::string(info.param.name); });

// A write of a content file that fails at one step: the store of the data fails with the
// step's error, leaves no file (not even the temporary one) and no content, and storing the
// same data again, once the fault has gone, lands.
struct WriteFaultCase
{
    const char *name;
    FS::FaultStep step;
    int errnoValue;
    qint64 code;
};

void PrintTo(const WriteFaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class ContentWriteFault : public ContentHandles,
                          public ::testing::WithParamInterface<WriteFaultCase>
{
};

TEST_P(ContentWriteFault, FailsClearlyLeavesNothingAndARetryLands)
{
    const WriteFaultCase &c = GetParam();
    const QByteArray data = "Transcript of the second interview.";
    ASSERT_TRUE(FS::ensureDirectory(stores.contentsPath()));
    const auto everything = [&] {
        return QDir(stores.contentsPath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    int met = 0;
    {
        const FS::ScopedFaultHook hook([&](FS::FaultStep step, const QString &path) {
            if (step != c.step || !path.startsWith(stores.contentsPath()))
                return 0;
            ++met;
            return c.errnoValue;
        });
        Platform::Error error;
        EXPECT_EQ(VKTContentHandle::contentHandleWithData(data, u"/in/i2.txt"_s, plainText,
                                                          library(), &error),
                  nullptr);
        EXPECT_GT(met, 0) << "the step was reached";
        EXPECT_EQ(error.code(), c.code) << qPrintable(error.debugDescription());
        EXPECT_EQ(error.underlyingError().code(), c.errnoValue);
        EXPECT_TRUE(error.localizedDescription().contains(u".txt"_s))
            << qPrintable(error.localizedDescription());
        EXPECT_EQ(everything(), QStringList()) << "no file is left, not even a temporary one";
        EXPECT_EQ(*library()->count(Platform::FetchRequest(u"Content"_s)), 0);
    }
    VKTContentHandle *handle
        = VKTContentHandle::contentHandleWithData(data, u"/in/i2.txt"_s, plainText, library());
    ASSERT_TRUE(handle);
    EXPECT_EQ(fileBytes(handle->mainContent()), data);
    EXPECT_EQ(everything(), QStringList { VKTHash::MD5Hash(data) + u".txt"_s });
    ASSERT_TRUE(library()->save());
}

INSTANTIATE_TEST_SUITE_P(
    ContentHandles, ContentWriteFault,
    ::testing::Values(WriteFaultCase { "DiskFullWhileWriting", FS::FaultStep::WriteData, ENOSPC,
                                       Platform::FileWriteOutOfSpaceError },
                      WriteFaultCase { "SyncFails", FS::FaultStep::SyncFile, EIO,
                                       Platform::FileWriteUnknownError },
                      WriteFaultCase { "RenameIntoPlaceFails", FS::FaultStep::RenameIntoPlace, EIO,
                                       Platform::FileWriteUnknownError },
                      WriteFaultCase { "TemporaryFileNotAllowed",
                                       FS::FaultStep::CreateTemporaryFile, EACCES,
                                       Platform::FileWriteNoPermissionError }),
    [](const auto &info) { return std::string(info.param.name); });

// A library store that cannot give keys (opened read-only, as a store the process may not write
// is) makes each way of storing data answer the store's error instead of ending the program, and
// leaves no content file that no record names.
TEST_F(ContentHandles, AStoreWithoutKeysFailsEveryWayOfStoringData)
{
    ASSERT_TRUE(library()->save());
    auto coordinator = std::make_shared<Platform::PersistentStoreCoordinator>(
        library()->persistentStoreCoordinator()->managedObjectModel());
    Platform::SQLiteStoreOptions readOnly;
    readOnly.readOnly = true;
    Platform::Error error;
    ASSERT_TRUE(coordinator->addPersistentStore(Platform::SQLiteStoreType,
                                                stores.libraryStorePath(), readOnly, &error))
        << error.debugDescription().toStdString();
    auto keyless
        = VKTManagedObjectContext::make(Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
    keyless->setPersistentStoreCoordinator(coordinator);
    VKTModel::setDataURL(keyless.get(), stores.dataURL());

    error = {};
    EXPECT_EQ(VKTContentHandle::contentHandleWithData("Field notes.", u"/in/n.txt"_s, plainText,
                                                      keyless.get(), &error),
              nullptr);
    EXPECT_FALSE(error.isNull());
    error = {};
    EXPECT_TRUE(VKTContentHandle::contentHandlesWithData({ "Memo one." }, { plainText },
                                                         keyless.get(), &error)
                    .isEmpty());
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(contentFiles(), QStringList());
}

// A stored content whose currentURL() was read (and cached) before \a change: afterwards it must
// be \a expected, the path of the file that the content's values now name.
class ContentURLChange;
struct ContentURLCase
{
    const char *name;
    void (*prepare)(ContentURLChange &, VKTContent *); // may be null; done before the first read
    void (*change)(ContentURLChange &, VKTContent *);
    QString (*expected)(const ContentURLChange &);
};

class ContentURLChange : public ContentHandles, public ::testing::WithParamInterface<ContentURLCase>
{
public:
    static const QByteArray storedData;
    static QString storedHash() { return VKTHash::MD5Hash(storedData); }

    // The file \a name in the "Contents" folder of \a dataURL (the fixture's when empty).
    QString contentsFile(const QString &name, const QUrl &dataURL = {}) const
    {
        const QUrl contents
            = VKTResourceManager::sharedResourceManager().libraryContentsURLWithDataURL(
                dataURL.isEmpty() ? stores.dataURL() : dataURL);
        return QDir(contents.toLocalFile()).filePath(name);
    }
    // A file outside the data folder; linkTo() writes it and gives its bookmark data.
    QString linkedFile(const QString &name) const
    {
        return QDir::cleanPath(stores.dataURL().toLocalFile() + u"/../Linked/"_s + name);
    }
    QByteArray linkTo(const QString &name) const
    {
        const QString path = linkedFile(name);
        EXPECT_TRUE(FS::ensureDirectory(QFileInfo(path).absolutePath()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(name.toUtf8()) > 0);
        file.close();
        const std::optional<Platform::Bookmark> bookmark = Platform::Bookmark::create(path);
        EXPECT_TRUE(bookmark);
        return bookmark ? bookmark->data() : QByteArray();
    }
    VKTManagedObjectContext *libraryContext() const { return library(); }
    QUrl otherDataURL() const
    {
        return QUrl::fromLocalFile(
            QDir::cleanPath(stores.dataURL().toLocalFile() + u"/../OtherData"_s) + u'/');
    }
};

void PrintTo(const ContentURLCase &c, std::ostream *os)
{
    *os << c.name;
}

const QByteArray ContentURLChange::storedData = "Interview with the first participant";

TEST_P(ContentURLChange, NamesTheNewFile)
{
    const ContentURLCase &c = GetParam();
    VKTContentHandle *handle = VKTContentHandle::contentHandleWithData(
        storedData, u"/in/interview.txt"_s, plainText, library());
    ASSERT_TRUE(handle);
    VKTContent *content = handle->mainContent();
    ASSERT_TRUE(library()->save());
    if (c.prepare)
        c.prepare(*this, content);
    const QUrl before = content->currentURL();
    c.change(*this, content);
    const QUrl after = content->currentURL();
    EXPECT_EQ(QDir::cleanPath(after.toLocalFile()), QDir::cleanPath(c.expected(*this)));
    EXPECT_NE(after.toLocalFile(), before.toLocalFile());
}

const ContentURLCase contentURLCases[] = {
    { "Hash", nullptr,
      [](ContentURLChange &, VKTContent *content) {
          content->setCurrentHash(VKTHash::MD5HashData("Other bytes"));
      },
      [](const ContentURLChange &f) {
          return f.contentsFile(VKTHash::MD5Hash("Other bytes") + u".txt"_s);
      } },
    { "Extension", nullptr,
      [](ContentURLChange &, VKTContent *content) { content->setExtension(u"md"_s); },
      [](const ContentURLChange &f) {
          return f.contentsFile(ContentURLChange::storedHash() + u".md"_s);
      } },
    // A damaged record without a hash has no file, rather than stopping its reader.
    { "HashCleared", nullptr,
      [](ContentURLChange &, VKTContent *content) { content->setCurrentHash(QByteArray()); },
      [](const ContentURLChange &) { return QString(); } },
    { "ExtensionRemoved", nullptr,
      [](ContentURLChange &, VKTContent *content) { content->setExtension(QString()); },
      [](const ContentURLChange &f) { return f.contentsFile(ContentURLChange::storedHash()); } },
    { "ChangeRolledBack",
      [](ContentURLChange &, VKTContent *content) { content->setExtension(u"md"_s); },
      [](ContentURLChange &f, VKTContent *) { f.libraryContext()->rollback(); },
      [](const ContentURLChange &f) {
          return f.contentsFile(ContentURLChange::storedHash() + u".txt"_s);
      } },
    { "LinkDataSet", nullptr,
      [](ContentURLChange &f, VKTContent *content) { content->setLinkData(f.linkTo(u"a.txt"_s)); },
      [](const ContentURLChange &f) { return f.linkedFile(u"a.txt"_s); } },
    { "LinkDataReplaced",
      [](ContentURLChange &f, VKTContent *content) { content->setLinkData(f.linkTo(u"a.txt"_s)); },
      [](ContentURLChange &f, VKTContent *content) { content->setLinkData(f.linkTo(u"b.txt"_s)); },
      [](const ContentURLChange &f) { return f.linkedFile(u"b.txt"_s); } },
    { "LinkDataCleared",
      [](ContentURLChange &f, VKTContent *content) { content->setLinkData(f.linkTo(u"a.txt"_s)); },
      [](ContentURLChange &, VKTContent *content) { content->setLinkData(QByteArray()); },
      [](const ContentURLChange &f) {
          return f.contentsFile(ContentURLChange::storedHash() + u".txt"_s);
      } },
    { "LinkedFileRenamed",
      [](ContentURLChange &f, VKTContent *content) { content->setLinkData(f.linkTo(u"a.txt"_s)); },
      [](ContentURLChange &f, VKTContent *) {
          EXPECT_TRUE(QFile::rename(f.linkedFile(u"a.txt"_s), f.linkedFile(u"renamed.txt"_s)));
      },
      [](const ContentURLChange &f) { return f.linkedFile(u"renamed.txt"_s); } },
    { "DataFolder", nullptr,
      [](ContentURLChange &f, VKTContent *) {
          VKTModel::setDataURL(f.libraryContext(), f.otherDataURL());
      },
      [](const ContentURLChange &f) {
          return f.contentsFile(ContentURLChange::storedHash() + u".txt"_s, f.otherDataURL());
      } },
};

INSTANTIATE_TEST_SUITE_P(Cases, ContentURLChange, ::testing::ValuesIn(contentURLCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ContentURLChange, AStaleBookmarkIsRewrittenOnce)
{
    VKTContentHandle *handle = VKTContentHandle::contentHandleWithData(
        storedData, u"/in/interview.txt"_s, plainText, library());
    ASSERT_TRUE(handle);
    VKTContent *content = handle->mainContent();
    content->setLinkData(linkTo(u"a.txt"_s));
    ASSERT_TRUE(library()->save());
    ASSERT_TRUE(QFile::rename(linkedFile(u"a.txt"_s), linkedFile(u"moved.txt"_s)));
    EXPECT_EQ(QDir::cleanPath(content->currentURL().toLocalFile()), linkedFile(u"moved.txt"_s));
    const QByteArray rewritten = content->linkData();
    EXPECT_EQ(QDir::cleanPath(Platform::Bookmark::storedPath(rewritten)),
              linkedFile(u"moved.txt"_s));
    EXPECT_TRUE(content->hasChanges());
    ASSERT_TRUE(library()->save());
    EXPECT_EQ(QDir::cleanPath(content->currentURL().toLocalFile()), linkedFile(u"moved.txt"_s));
    EXPECT_EQ(content->linkData(), rewritten);
    EXPECT_FALSE(content->hasChanges());
}

} // namespace
