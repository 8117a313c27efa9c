// Linked contents brought into the library and linked documents pointed at another file. The
// cases are the ways a link can go wrong: its file deleted, another file put at its place, a link
// that is also a sub content, a file on another volume; then reuse of library bytes, and the
// preconditions of the update.

#include "Library/VKTLinkedContentActions.h"

#include "../ModelKit/ModelStores.h"
#include "Actions/VKTActionContext.h"
#include "Common/NSData+VKTHash.h"
#include "Common/VKTProgressMonitor.h"
#include "Library/VKTContent+VKTAction.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/Error.h"

#include "TestSupport/MediaFixtures.h"
#include "TestSupport/TavrelTest.h"

#include <QDir>
#include <QTemporaryDir>

#include <thread>

using namespace Qt::StringLiterals;
namespace FS = Platform::FileSystem;

namespace {

// Wraps a raw context in a shared_ptr that does not own it: the aliasing constructor with an empty
// owner yields a pointer without a control block, so dropping the last copy deletes nothing. The
// context must therefore outlive the copies made here.
std::shared_ptr<Platform::ManagedObjectContext> shared(Platform::ManagedObjectContext *context)
{
    return std::shared_ptr<Platform::ManagedObjectContext>(std::shared_ptr<void>(), context);
}

// Sets up an action context over a library and a project store, with a separate temporary folder
// for the files that links point at. The helpers make a linked content and perform an action on
// it; the tests then compare the model, the contents folder and the external file.
class LinkedContents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test writes its media
        // to an invalid folder.
        ASSERT_TRUE(outside.isValid());
        actionContext.setLibraryContext(shared(stores.library()));
        actionContext.setProjectContext(shared(stores.project()));
    }

    VKTManagedObjectContext *library() const { return stores.library(); }
    // Hidden files are listed too, so a leftover with a leading dot would also count in the tests
    // that expect one file or none. A contents folder that does not exist gives an empty list.
    QStringList contentFiles() const
    {
        return QDir(stores.contentsPath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Returns the path so that a test can name and write the file in one expression. The helper is
    // not void, so it can use only the non-fatal EXPECT; a failed write is reported, and the test
    // goes on with the path.
    QString writeAudio(const QString &path, double seconds = 1.0) const
    {
        TavrelTest::AudioTrackSpec audio;
        audio.seconds = seconds;
        const QString failure = TavrelTest::writeMediaFile(path, {}, { audio });
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        return path;
    }
    // A linked content of the file at \a path and a handle whose main content it is.
    VKTContent *linkedContent(const QString &path)
    {
        Platform::Error error;
        VKTContent *content = VKTContentAction::createContentWithURL(
            QUrl::fromLocalFile(path), {}, false, true, library(), &error);
        // Checks the link itself, not just that a content came back: a list without linked
        // contents is answered as unchanged, so a content that is not linked would send the import
        // tests down another path. The result may still be null here.
        EXPECT_TRUE(content && content->isLinked()) << error.debugDescription().toStdString();
        if (content)
            VKTContentAction::contentHandleForImportedFile(content, {}, path, 1, "hash", false,
                                                           true, {}, library());
        return content;
    }
    // Performs the action on a worker thread inside a progress monitor's block and waits for it,
    // so callers see an ordinary synchronous call. The fixture's one context serves each call,
    // with the stores set in SetUp.
    VKTActionResultPtr perform(const VKTActionPtr &action)
    {
        VKTActionResultPtr result;
        std::thread worker([&] {
            VKTProgressMonitor monitor;
            monitor.performBlock([&] { result = actionContext.performAction(action); });
        });
        // The join makes the worker's write to the result visible here and ends its use of the
        // locals captured by reference. Destroying a thread that is still joinable would terminate
        // the program.
        worker.join();
        return result;
    }
    VKTActionResultPtr importContents(const QList<VKTContent *> &contents)
    {
        return perform(std::make_shared<VKTImportLinkedContentsAction>(contents));
    }

    // Declared before the action context and so destroyed after it; the context holds pointers
    // into these stores that do not keep them alive.
    ModelKitTest::ModelStores stores;
    QTemporaryDir outside;
    VKTActionContext actionContext;
};

// --- Import into the library ---

TEST_F(LinkedContents, AListWithoutLinkedContentsIsUnchanged)
{
    VKTContent *resident
        = VKTContentAction::createContentWithData("bytes", u"public.data"_s, {}, library());
    EXPECT_TRUE(importContents({ resident })->isUnchanged());
    EXPECT_FALSE(resident->isDeleted());
}

TEST_F(LinkedContents, TheHandlesUseTheLibraryCopyAndTheExternalFileStays)
{
    const QString path = writeAudio(outside.filePath(u"interview.wav"_s));
    const QByteArray bytes = FS::readFile(path).value_or(QByteArray());
    VKTContent *linked = linkedContent(path);
    // Fetched before the import, because the test is about this very handle changing its content
    // while the handle itself stays.
    VKTContentHandle *handle = linked->mainContentHandles().value(0);
    ASSERT_TRUE(handle);

    const VKTActionResultPtr result = importContents({ linked });

    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    VKTContent *copy = handle->mainContent();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, linked);
    EXPECT_FALSE(copy->isLinked());
    EXPECT_TRUE(linked->isDeleted());
    EXPECT_EQ(FS::readFile(copy->currentURL().toLocalFile()), bytes);
    EXPECT_EQ(FS::readFile(path), bytes);
    // With the external file gone, the library copy must still resolve, which a content that still
    // led to the old path would not.
    ASSERT_TRUE(FS::removeItem(path));
    EXPECT_TRUE(FS::exists(copy->currentURL().toLocalFile()));
}

TEST_F(LinkedContents, BytesTheLibraryHoldsAreReused)
{
    const QString path = writeAudio(outside.filePath(u"interview.wav"_s));
    VKTContent *linked = linkedContent(path);
    // Holds the same bytes as the linked file but is made separately, so the import can only find
    // it by comparing what the files contain.
    VKTContent *resident = VKTContentAction::createContentWithData(
        FS::readFile(path).value(), u"com.microsoft.waveform-audio"_s, u"wav"_s, library());

    ASSERT_TRUE(importContents({ linked })->isSuccess());

    // The one handle is that of the linked content, now moved to the resident content. A single
    // file in the folder shows that no second copy of the bytes was stored.
    EXPECT_EQ(resident->mainContentHandles().size(), 1);
    EXPECT_EQ(contentFiles().size(), 1);
}

struct BrokenLinkCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char *name;
    // Runs after the link is made. An ASSERT inside it leaves only this function, not the test
    // that called it.
    std::function<void(const QString &path)> breakLink;
};

class BrokenLink : public LinkedContents, public ::testing::WithParamInterface<BrokenLinkCase>
{
};

TEST_P(BrokenLink, FailsWithFileNotFoundAndKeepsTheLinkedContent)
{
    const QString path = writeAudio(outside.filePath(u"interview.wav"_s));
    VKTContent *linked = linkedContent(path);
    GetParam().breakLink(path);

    const VKTActionResultPtr result = importContents({ linked });

    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 147);
    EXPECT_EQ(result->error().localizedDescription(), u"File not found. (Error code: 147)"_s);
    EXPECT_FALSE(linked->isDeleted());
    // A refused import leaves nothing behind in the library folder, not even a partial copy.
    EXPECT_TRUE(contentFiles().isEmpty());
}

const BrokenLinkCase brokenLinkCases[] = {
    { "Deleted", [](const QString &path) { ASSERT_TRUE(FS::removeItem(path)); } },
    { "OtherFileAtItsPlace",
      [](const QString &path) {
          // After these two steps the path resolves again, so a check for existence alone would
          // pass. The import has to notice that the file there is not the one that was linked.
          ASSERT_TRUE(FS::removeItem(path));
          ASSERT_TRUE(FS::writeDataAtomically("another recording altogether", path));
      } },
};

INSTANTIATE_TEST_SUITE_P(Cases, BrokenLink, ::testing::ValuesIn(brokenLinkCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkedContents, ALinkedSubContentIsRefused)
{
    const QString path = writeAudio(outside.filePath(u"interview.wav"_s));
    VKTContent *linked = linkedContent(path);
    VKTContent *main = VKTContentAction::createContentWithData("text", u"public.plain-text"_s,
                                                               u"txt"_s, library());
    // The content is already the main content of the handle made by linkedContent; this second
    // handle lists it as a sub content. Those two references are what the import refuses with code
    // 149.
    VKTContentAction::contentHandleForStoredData(main, { linked }, false, true, {}, library());

    const VKTActionResultPtr result = importContents({ linked });

    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 149);
    EXPECT_EQ(result->error().localizedDescription(),
              u"Could not import file because of multiple references. (Error code: 149)"_s);
}

TEST_F(LinkedContents, AFileOnAnotherVolumeIsCopiedIn)
{
    QTemporaryDir otherVolume(u"/dev/shm/TavrelLinked-XXXXXX"_s);
    // The folder must exist before its attributes are read; otherwise there would be no device to
    // compare and the test would be skipped.
    ASSERT_TRUE(FS::ensureDirectory(stores.contentsPath()));
    const auto here = FS::attributes(stores.contentsPath());
    const auto there = otherVolume.isValid() ? FS::attributes(otherVolume.path()) : std::nullopt;
    // The case needs two different devices. If the temporary folder is itself on the device of
    // /dev/shm, the copy would not cross a volume and the test would prove nothing.
    if (!here || !there || here->device == there->device)
        GTEST_SKIP() << "no second volume at /dev/shm";
    const QString path = writeAudio(otherVolume.filePath(u"card.wav"_s));
    VKTContent *linked = linkedContent(path);
    VKTContentHandle *handle = linked->mainContentHandles().value(0);

    ASSERT_TRUE(importContents({ linked })->isSuccess());

    EXPECT_EQ(FS::readFile(handle->mainContent()->currentURL().toLocalFile()), FS::readFile(path));
    EXPECT_TRUE(FS::exists(path));
}

// --- Update of a linked document ---

class UpdateLinkedContent : public LinkedContents
{
protected:
    // Adds a project document whose medium uses the handle of a linked audio file, the state in
    // which an update is allowed. The base set-up comes first because it gives the action context
    // its stores.
    void SetUp() override
    {
        LinkedContents::SetUp();
        original = writeAudio(outside.filePath(u"first.wav"_s));
        VKTContent *linked = linkedContent(original);
        ASSERT_TRUE(linked);
        handle = linked->mainContentHandles().value(0);
        document = VKTDocument::insertInManagedObjectContext(stores.project());
        document->setRendererType(VKTRendererTypeAudio);
        medium = VKTMedium::insertInManagedObjectContext(stores.project());
        document->setMedium(medium);
        // The medium lives in the project store and the handle in the library store, so the tie is
        // a UUID and not an object reference. The tests resolve it again with
        // contentHandleInLibraryContext.
        medium->setContentHandleUUID(handle->UUID());
    }
    VKTActionResultPtr update(const QString &path)
    {
        return perform(
            std::make_shared<VKTUpdateLinkedContentAction>(document, QUrl::fromLocalFile(path)));
    }

    QString original;
    VKTContentHandle *handle = nullptr;
    VKTDocument *document = nullptr;
    VKTMedium *medium = nullptr;
};

TEST_F(UpdateLinkedContent, PointsTheMediumAtANewLinkedHandle)
{
    // Two seconds instead of the default one, so the bytes differ from those of the first file.
    const QString replacement = writeAudio(outside.filePath(u"second.wav"_s), 2.0);

    ASSERT_TRUE(update(replacement)->isSuccess());

    VKTContentHandle *now = medium->contentHandleInLibraryContext(library());
    ASSERT_TRUE(now);
    EXPECT_NE(now, handle);
    EXPECT_TRUE(now->mainContent()->isLinked());
    EXPECT_EQ(now->mainContent()->currentURL().toLocalFile(), replacement);
}

TEST_F(UpdateLinkedContent, TheSameFileAgainMakesASecondLinkedContent)
{
    ASSERT_TRUE(update(original)->isSuccess());
    VKTContentHandle *now = medium->contentHandleInLibraryContext(library());
    ASSERT_TRUE(now);
    // Path and bytes are the same as before, yet a new content is made: an existing linked content
    // is not reused, unlike a library content with equal bytes.
    EXPECT_NE(now->mainContent(), handle->mainContent());
}

TEST_F(UpdateLinkedContent, BytesTheLibraryHoldsEndInTheLibraryContent)
{
    const QString replacement = writeAudio(outside.filePath(u"second.wav"_s), 2.0);
    VKTContent *resident = VKTContentAction::createContentWithData(
        FS::readFile(replacement).value(), u"com.microsoft.waveform-audio"_s, u"wav"_s, library());

    ASSERT_TRUE(update(replacement)->isSuccess());

    // The medium ends at the resident content itself, so the document is no longer linked although
    // the update was given an external file.
    EXPECT_EQ(medium->contentHandleInLibraryContext(library())->mainContent(), resident);
}

TEST_F(UpdateLinkedContent, PreconditionsThatDoNotHoldAnswerUnchanged)
{
    const QString replacement = writeAudio(outside.filePath(u"second.wav"_s), 2.0);
    document->setRendererType(VKTRendererTypePDF);
    EXPECT_TRUE(update(replacement)->isUnchanged());
    // Put back so that the next call fails on the linked content alone and not on the renderer
    // type.
    document->setRendererType(VKTRendererTypeAudio);
    VKTContent *resident
        = VKTContentAction::createContentWithData("bytes", u"public.data"_s, {}, library());
    // The handle now has a main content that is not linked, so there is no link to update.
    handle->setMainContent(resident);
    EXPECT_TRUE(update(replacement)->isUnchanged());
    EXPECT_EQ(medium->contentHandleInLibraryContext(library()), handle);
}

TEST_F(UpdateLinkedContent, AFileThatCannotBecomeAHandleKeepsTheOldContent)
{
    const QString broken = outside.filePath(u"broken.wav"_s);
    // The name promises audio, but 1024 equal bytes hold none. This is a failure, whereas the
    // unknown kind below is answered as unchanged.
    ASSERT_TRUE(FS::writeDataAtomically(QByteArray(1024, '\x33'), broken));
    const QString refused = outside.filePath(u"notes.xyz"_s);
    // The length is given because the data starts with a zero byte; without it the array would end
    // there and be empty.
    ASSERT_TRUE(FS::writeDataAtomically(QByteArray("\x00\x9f\x01\xfe\x00\x00\x13", 7), refused));

    EXPECT_TRUE(update(broken)->isFailure());
    EXPECT_TRUE(update(refused)->isUnchanged());
    EXPECT_EQ(medium->contentHandleInLibraryContext(library()), handle);
}

} // namespace
