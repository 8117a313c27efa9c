// Linked documents of version 2 files: the questions answered as scripted, files of the chosen
// folder reused only with the same bytes, files written under the digest's name, and every file
// the import wrote removed again when it does not complete.

#include "ImportFixture.h"

#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectImport/VKTImportProjectPrompts.h"

#include <chrono>
#include <filesystem>

namespace {

using namespace ImportTest;
namespace Store = Platform::ObjectStoreConvenience;
using Answer = VKTImportProjectPrompts::LinkedDocumentsAnswer;

const QByteArray linkedSound = QByteArray("RIFF", 4) + QByteArray(200, 's');

QString linkedDigest()
{
    return Platform::Digest::hexString(Platform::Digest::sampledContentMD5(linkedSound));
}

// A 2.2 file with one linked sound (cnt_1, named by \a md5 and \a type) and its document.
QByteArray linkedDocument(const QString &md5, const QString &type = u"audio"_s,
                          const QString &extension = u"wav"_s, const QString &after = {})
{
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"2.2\" "
            u"creator=\"Tavrel for Mac OS X\" creatorVersion=\"8.4.4\">\n<users/>\n"
            u"<dovaZode name=\"Study\" guid=\"%1\" pass=\"%2\"/>\n"
            u"<contents><content id=\"cnt_1\" loc=\"c1\" type=\"%4\" md5=\"%3\" size=\"204\"/>"
            u"</contents>\n<media><medium id=\"med_1\" content=\"cnt_1\" ext=\"%5\" "
            u"linked=\"true\"/></media>\n<documents><document id=\"doc_1\" name=\"Sound\" "
            u"medium=\"med_1\">%6</document></documents>\n</ziziziRU>\n"_s.arg(
                templateProjectUUID.toString(QUuid::WithoutBraces).toUpper(), emptyPasswordText(),
                md5, type, extension, after))
        .toUtf8();
}

class ScopedLinkedPrompts
{
public:
    explicit ScopedLinkedPrompts(const VKTImportProjectPrompts::Hooks &hooks)
        : m_before(VKTImportProjectPrompts::hooks())
    {
        VKTImportProjectPrompts::setHooks(hooks);
    }
    ~ScopedLinkedPrompts() { VKTImportProjectPrompts::setHooks(m_before); }

private:
    VKTImportProjectPrompts::Hooks m_before;
};

class HPRX2Linked : public ImportProject
{
protected:
    QTemporaryDir linkedFolder;

    VKTActionResultPtr importLinked(const QByteArray &xml, std::optional<Answer> answer,
                                    bool giveFolder = true)
    {
        TavrelTest::ZipBuilder zip;
        zip.add(u"project.vrqx"_s, xml);
        zip.add(u"contents/c1/content"_s, linkedSound);
        const QString file = writeZip(u"Linked.vrqproj"_s, zip);
        VKTImportProjectPrompts::Hooks hooks;
        if (answer) {
            hooks.askLinkedDocuments = [answer] { return *answer; };
            hooks.chooseLinkedDocumentsFolder
                = [this, giveFolder](const QString &, const QString &) -> std::optional<QUrl> {
                if (!giveFolder)
                    return std::nullopt;
                return QUrl::fromLocalFile(linkedFolder.path());
            };
        }
        const ScopedLinkedPrompts prompts(hooks);
        return import(file);
    }
    QStringList folderFiles() const
    {
        return QDir(linkedFolder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The file the imported sound's content is, or an empty text for a stored copy.
    QString linkedFileOfSound()
    {
        QString path;
        const auto context = openImported();
        context->performAndWait([&] {
            auto *document = static_cast<VKTDocument *>(
                Store::findFirstByAttribute(*context, u"Document"_s, u"name"_s, u"Sound"_s));
            ASSERT_TRUE(document && document->medium());
            const QUuid handleUUID = document->medium()->contentHandleUUID();
            stores.library()->performAndWait([&] {
                auto *handle = static_cast<VKTContentHandle *>(Store::findFirstByAttribute(
                    *stores.library(), u"ContentHandle"_s, u"uuidData"_s, handleUUID.toRfc4122()));
                ASSERT_TRUE(handle && handle->mainContent());
                if (handle->mainContent()->isLinked())
                    path = handle->mainContent()->currentURL().toLocalFile();
            });
        });
        return path;
    }
    void writeInFolder(const QString &name, const QByteArray &bytes)
    {
        QFile file(QDir(linkedFolder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(HPRX2Linked, LinkedSoundsAreCopiedOrLinkedAsAnswered)
{
    const QString digest = linkedDigest();
    // Without the user interface, and with "Import Managed": copied, nothing in the folder; a
    // folder chosen later for the same bytes gets no file, the library holds them.
    for (const std::optional<Answer> answer :
         { std::optional<Answer>(), std::optional<Answer>(Answer::ImportManaged) }) {
        const auto result = importLinked(linkedDocument(digest), answer);
        ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
        EXPECT_TRUE(linkedFileOfSound().isEmpty());
        EXPECT_TRUE(folderFiles().isEmpty());
        rememberLibrary();
    }
}

TEST_F(HPRX2Linked, AChosenFolderGetsTheFileUnderItsDigestsName)
{
    const QString digest = linkedDigest();
    auto result = importLinked(linkedDocument(digest), Answer::ChooseFolder);
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(folderFiles(), QStringList { digest + u".wav"_s });
    EXPECT_EQ(QFileInfo(linkedFileOfSound()).fileName(), digest + u".wav"_s);
    rememberLibrary();
    // Imported again while the library holds the content: the linked file there is reused.
    result = importLinked(linkedDocument(digest), Answer::ChooseFolder);
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(folderFiles(), QStringList { digest + u".wav"_s });
}

TEST_F(HPRX2Linked, FilesOfTheFolderAreReusedOnlyWithTheSameBytes)
{
    const QString digest = linkedDigest();
    // A file of the digest's name with other bytes stays as it was; the sound goes beside it.
    writeInFolder(digest + u".wav"_s, "other bytes");
    auto result = importLinked(linkedDocument(digest), Answer::ChooseFolder);
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(QFileInfo(linkedFileOfSound()).fileName(), digest + u"-2.wav"_s);
    QFile other(QDir(linkedFolder.path()).filePath(digest + u".wav"_s));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "other bytes");
    rememberLibrary();

    // A file of any name with the same bytes is linked; nothing is written.
    QDir(linkedFolder.path()).removeRecursively();
    QDir().mkpath(linkedFolder.path());
    writeInFolder(u"interview.wav"_s, linkedSound);
    // Not even a passing file: the folder's own time stays as set here (a folder the user may
    // only read serves as well).
    namespace fs = std::filesystem;
    const fs::path folderPath = linkedFolder.path().toStdString();
    const fs::file_time_type past = fs::last_write_time(folderPath) - std::chrono::hours(24 * 365);
    fs::last_write_time(folderPath, past);
    result = importLinked(linkedDocument(digest), Answer::ChooseFolder);
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(fs::last_write_time(folderPath), past);
    EXPECT_EQ(folderFiles(), QStringList { u"interview.wav"_s });
    EXPECT_EQ(QFileInfo(linkedFileOfSound()).fileName(), u"interview.wav"_s);
}

TEST_F(HPRX2Linked, AnImportThatDoesNotCompleteTakesItsFilesWithIt)
{
    const QString digest = linkedDigest();
    writeInFolder(u"kept.txt"_s, "the user's");
    const struct
    {
        const char *what;
        QByteArray xml;
        bool giveFolder;
        bool cancelled;
        qint64 code;
        QString description;
    } cases[] = {
        // A failure after the sound was written (a comment of unknown content).
        { "a later failure",
          linkedDocument(digest, u"audio"_s, u"wav"_s, u"<comment content=\"cnt_9\"/>"_s), true,
          false, 134, u"No content found for comment cnt_9"_s },
        { "a panel closed without a folder", linkedDocument(digest), false, true, 0, {} },
        { "a linked picture", linkedDocument(digest, u"graphic"_s, u"png"_s), true, false, 262,
          u"Non-multimedia file c1 marked as linked, which is unsupported."_s },
        { "a digest that is no file name", linkedDocument(u"../../escape"_s), true, false, 262,
          u"Failed to deflate document data to "_s },
    };
    for (const auto &c : cases) {
        const auto result = importLinked(c.xml, Answer::ChooseFolder, c.giveFolder);
        if (c.cancelled) {
            EXPECT_TRUE(result->isCancelled()) << c.what;
        } else {
            ASSERT_TRUE(result->isFailure()) << c.what;
            EXPECT_EQ(result->error().code(), c.code) << c.what;
            EXPECT_TRUE(result->error().localizedDescription().startsWith(c.description))
                << c.what << ": " << result->error().localizedDescription().toStdString();
        }
        EXPECT_EQ(folderFiles(), QStringList { u"kept.txt"_s }) << c.what;
        EXPECT_FALSE(QFileInfo::exists(QDir(linkedFolder.path()).filePath(u"../escape.wav"_s)));
        expectLibraryUnchanged(c.what);
    }
}

} // namespace
