// Content storage in the library. Each case is a way stored bytes could be lost or mixed up:
// the same data twice (must be one content and one file, and one handle for the same path),
// two large buffers that share the sampled hash because they differ only in the middle (each
// must keep its own bytes), a content file removed by hand (healed by the next store), a batch
// with repeated items, and extensions that would put a file outside "Contents".

#include "TestSupport/TavrelTest.h"

#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/NSData+VKTHash.h"
#include "../ModelStores.h"
#include "Platform/Foundation/Error.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/FileSystem/UniformType.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>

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
        QDirIterator it(QFileInfo(stores.dataURL().toLocalFile()).dir().absolutePath(),
                        QDir::Files, QDirIterator::Subdirectories);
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
    VKTContentHandle *first = VKTContentHandle::contentHandleWithData(data, u"/in/a.txt"_s,
                                                                      plainText, library());
    VKTContentHandle *again = VKTContentHandle::contentHandleWithData(data, u"/in/a.txt"_s,
                                                                      plainText, library());
    ASSERT_TRUE(first);
    EXPECT_EQ(first, again);
    VKTContentHandle *other = VKTContentHandle::contentHandleWithData(data, u"/in/b.txt"_s,
                                                                      plainText, library());
    VKTContentHandle *noPath =
        VKTContentHandle::contentHandleWithData(data, QString(), plainText, library());
    EXPECT_NE(other, first);
    EXPECT_NE(noPath, first);
    EXPECT_EQ(other->mainContent(), first->mainContent());
    EXPECT_EQ(noPath->mainContent(), first->mainContent());
    EXPECT_EQ(contentFiles(), QStringList{VKTHash::MD5Hash(data) + u".txt"_s});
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
    VKTContentHandle *first =
        VKTContentHandle::contentHandleWithData(a, u"/in/a.mov"_s, plainText, library());
    VKTContentHandle *second =
        VKTContentHandle::contentHandleWithData(b, u"/in/b.mov"_s, plainText, library());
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
    VKTContentHandle *first =
        VKTContentHandle::contentHandleWithData(data, u"/n.txt"_s, plainText, library());
    ASSERT_TRUE(first);
    const QString path = first->mainContent()->currentURL().toLocalFile();
    ASSERT_TRUE(QFile::remove(path));
    VKTContentHandle *again =
        VKTContentHandle::contentHandleWithData(data, u"/n.txt"_s, plainText, library());
    EXPECT_EQ(again, first);
    EXPECT_EQ(FS::readFile(path).value_or(QByteArray()), data);
}

TEST_F(ContentHandles, ContentTypeWithoutExtensionNamesTheFileByTheHashAlone)
{
    const QByteArray data("\x01\x02\x03", 3);
    VKTContentHandle *handle =
        VKTContentHandle::contentHandleWithData(data, QString(), u"public.data"_s, library());
    ASSERT_TRUE(handle);
    EXPECT_EQ(contentFiles(), QStringList{VKTHash::MD5Hash(data)});
}

TEST_F(ContentHandles, BatchKeepsOrderAndSharesEqualItems)
{
    const QByteArray known = "known";
    VKTContentHandle *stored =
        VKTContentHandle::contentHandlesWithData({known}, {plainText}, library()).value(0);
    ASSERT_TRUE(stored);
    const QList<VKTContentHandle *> handles = VKTContentHandle::contentHandlesWithData(
        {"new", known, "new"}, {plainText, plainText, plainText}, library());
    ASSERT_EQ(handles.size(), 3);
    EXPECT_EQ(handles.at(1), stored);
    EXPECT_EQ(handles.at(0), handles.at(2));
    EXPECT_NE(handles.at(0), stored);
    EXPECT_EQ(contentFiles().size(), 2);
    EXPECT_EQ(*library()->count(Platform::FetchRequest(u"ContentHandle"_s)), 2);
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
    const QString type =
        Platform::UniformType::fromFilenameExtension(GetParam().extension).identifier();
    const QStringList before = allFiles();
    Platform::Error error;
    EXPECT_EQ(VKTContentHandle::contentHandleWithData("x", QString(), type, library(), &error),
              nullptr);
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(VKTContentHandle::contentHandlesWithData({"y"}, {type}, library(), &error).isEmpty());
    EXPECT_EQ(allFiles(), before);
    EXPECT_EQ(*library()->count(Platform::FetchRequest(u"Content"_s)), 0);
}

INSTANTIATE_TEST_SUITE_P(ContentHandles, HostileExtension,
                         ::testing::Values(HostileCase{"ParentFolder", u"../x"_s},
                                           HostileCase{"Subfolder", u"a/b"_s}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
