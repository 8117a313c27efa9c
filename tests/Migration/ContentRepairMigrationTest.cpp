// The repairs of stored texts over fixture projects: the QHTML2 repairs (doctype, retweeter ids,
// stale size and hash) store a new content with a new lookup table; the legacy repairs give empty
// memos a document, retype plain texts that hold HTML, compose QHTML1 texts, derive the plain
// texts of comments and memos (a comment that gives none keeps its own), replace the empty QHTML1
// document and remove the preflight folder.

#include "Migration/VKTContentRepairMigrationActions.h"

#include "TextMigrationFixture.h"

#include "Conversion/VKTEmptyFileHTML.h"
#include "ModelKit/VKTResourceManager.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Positions/VKTTextLookupTable.h"
#include "Shell/VKTConstants.h"

#include <QDir>

using namespace Qt::StringLiterals;
using namespace MigrationTest;

namespace {

QString qhtml2(const QString &body, const QString &before = u"<!DOCTYPE html>\n"_s)
{
    return before + u"<html><head></head><body id=\"0\" style=\"white-space: pre-wrap;\">"_s + body
        + u"</body></html>"_s;
}

class ContentRepairMigrationTest : public TextMigrationFixture
{
protected:
    // The stored text of a document's medium.
    static QString storedText(VKTDocument *document)
    {
        return QString::fromUtf8(fileBytes(document->medium()->contentHandle()));
    }
    static QString storedTableText(VKTDocument *document)
    {
        const auto data
            = document->medium()->dataOfMetadatumWithName(VKTMediumMetadatumNameTextLookupTable);
        return data ? VKTTextLookupTable::stringFromLookupTableKeyedArchiveData(*data) : QString();
    }
};

TEST_F(ContentRepairMigrationTest, MissingDoctypesAreAddedAndOnlyThere)
{
    const QString body = u"<p id=\"1\"><span id=\"2\">text</span></p>"_s;
    VKTDocument *without = document(qhtml2(body, {}).toUtf8(), UTTypeQHTML2);
    VKTDocument *otherCase = document(qhtml2(body, u"<!doctype HTML>\n"_s).toUtf8(), UTTypeQHTML2);
    VKTDocument *blankFirst
        = document(qhtml2(body, u"\n<!DOCTYPE html>\n"_s).toUtf8(), UTTypeQHTML2);
    VKTDocument *legacy = QHTML1Document(u"<html><body><p>x</p></body></html>"_s);
    VKTContentHandle *kept = otherCase->medium()->contentHandle();
    VKTContentHandle *legacyHandle = legacy->medium()->contentHandle();

    VKTActionContext context;
    const VKTActionResultPtr result
        = perform(std::make_shared<VKTFixMissingDoctypeMigrationAction>(), context);

    ASSERT_TRUE(result->isSuccess()) << qPrintable(result->description());
    EXPECT_EQ(context.undoActionName(), u"Migrate Project"_s);
    EXPECT_EQ(storedText(without), u"<!DOCTYPE html>\n"_s + qhtml2(body, {}));
    EXPECT_EQ(contentType(without->medium()->contentHandle()), UTTypeQHTML2);
    EXPECT_EQ(storedTableText(without), u"text"_s);
    EXPECT_EQ(otherCase->medium()->contentHandle(), kept);
    // Kept as it is done: a text with a blank first line gets a second doctype line.
    EXPECT_TRUE(storedText(blankFirst).startsWith(u"<!DOCTYPE html>\n\n<!DOCTYPE html>"_s));
    EXPECT_EQ(legacy->medium()->contentHandle(), legacyHandle);

    // Nothing left to repair.
    EXPECT_TRUE(perform(std::make_shared<VKTFixMissingDoctypeMigrationAction>())->isUnchanged());
}

TEST_F(ContentRepairMigrationTest, RetweeterParagraphsGetNewIdsFromTheLastBackwards)
{
    struct Case
    {
        const char *name;
        QString text;
        bool changed;
        QString expected;
    };
    const QString later = u"<p id=\"30\"><span class=\"retweeterName\" id=\"31\">B</span></p>"_s;
    const QString earlier = u"<p id=\"10\"><span class=\"retweeterName\" id=\"11\">A</span></p>"_s;
    const QList<Case> cases {
        { "highest 40, two retweeter paragraphs", earlier + u"<p id=\"40\"></p>"_s + later, true,
          u"<p id=\"43\"><span class=\"retweeterName\" id=\"44\">A</span></p><p id=\"40\"></p>"
          "<p id=\"41\"><span class=\"retweeterName\" id=\"42\">B</span></p>"_s },
        { "no retweeter span", u"<p id=\"1\"><span id=\"2\">x</span></p>"_s, false, {} },
        { "empty", u""_s, false, {} },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        QString text = row.text;
        Platform::Error error;
        EXPECT_EQ(VKTFixTwitterImportsMigrationAction::processString(&text, &error), row.changed);
        EXPECT_TRUE(error.isNull());
        EXPECT_EQ(text, row.changed ? row.expected : row.text);
    }

    // Through the step: the document gets the renumbered text; one without retweets stays.
    VKTDocument *tweets = document(
        qhtml2(u"<p id=\"1\"><span class=\"retweeterName\" id=\"2\">A</span></p>"_s).toUtf8(),
        UTTypeQHTML2);
    VKTDocument *plain
        = document(qhtml2(u"<p id=\"1\"><span id=\"2\">x</span></p>"_s).toUtf8(), UTTypeQHTML2);
    VKTContentHandle *plainHandle = plain->medium()->contentHandle();
    const VKTActionResultPtr result
        = perform(std::make_shared<VKTFixTwitterImportsMigrationAction>());
    ASSERT_TRUE(result->isSuccess()) << qPrintable(result->description());
    EXPECT_TRUE(storedText(tweets).contains(
        u"<p id=\"3\"><span class=\"retweeterName\" id=\"4\">A</span></p>"_s));
    EXPECT_EQ(plain->medium()->contentHandle(), plainHandle);
}

TEST_F(ContentRepairMigrationTest, AStaleSizeStoresTheSameTextAgainWithItsPictures)
{
    const QString text = qhtml2(u"<p id=\"1\"><span id=\"2\">picture</span></p>"_s);
    VKTDocument *stale = document(text.toUtf8(), UTTypeQHTML2);
    VKTContentHandle *old = stale->medium()->contentHandle();
    VKTContentHandle *picture = handleFor("PNG bytes"_ba, u"public.png"_s);
    old->setSubContents({ picture->mainContent() });
    old->mainContent()->setCurrentSizeValue(old->mainContent()->currentSizeValue() + 7);
    VKTDocument *sound
        = document(qhtml2(u"<p id=\"1\"><span id=\"2\">fine</span></p>"_s).toUtf8(), UTTypeQHTML2);
    VKTContentHandle *soundHandle = sound->medium()->contentHandle();
    stores.project()->processPendingChanges();

    const VKTActionResultPtr result
        = perform(std::make_shared<VKTFixWrongContentSizeAndHashMigrationAction>());

    ASSERT_TRUE(result->isSuccess()) << qPrintable(result->description());
    VKTContentHandle *repaired = stale->medium()->contentHandle();
    EXPECT_NE(repaired, old);
    EXPECT_EQ(storedText(stale), text);
    EXPECT_EQ(repaired->mainContent()->currentSizeValue(), quint64(text.toUtf8().size()));
    ASSERT_EQ(repaired->subContents().size(), 1);
    EXPECT_EQ(fileBytes(repaired).size(), text.toUtf8().size());
    EXPECT_EQ(sound->medium()->contentHandle(), soundHandle);
}

TEST_F(ContentRepairMigrationTest, EmptyMemosGetTheEmptyDocument)
{
    VKTMemo *emptyFile = memo(u"Empty file"_s, handleFor(QByteArray(""), u"public.html"_s));
    VKTMemo *noContent = memo(u"No content"_s, nullptr);
    VKTContentHandle *written = handleFor("<html><body>x</body></html>"_ba, u"public.html"_s);
    VKTMemo *full = memo(u"Full"_s, written);

    const VKTActionResultPtr result = perform(std::make_shared<VKTEmptyMemoMigrationAction>());

    ASSERT_TRUE(result->isSuccess()) << qPrintable(result->description());
    for (VKTMemo *repaired : { emptyFile, noContent }) {
        ASSERT_TRUE(repaired->contentHandle());
        EXPECT_EQ(contentType(repaired->contentHandle()), u"public.html"_s);
        EXPECT_EQ(QString::fromUtf8(fileBytes(repaired->contentHandle())), VKTEmptyFileHTMLString);
    }
    EXPECT_EQ(full->contentHandle(), written);
    EXPECT_TRUE(perform(std::make_shared<VKTEmptyMemoMigrationAction>())->isUnchanged());
}

TEST_F(ContentRepairMigrationTest, PlainTextsHoldingHTMLAreRetypedOnly)
{
    VKTContentHandle *capitals = handleFor("<HTML><body>x</body></HTML>"_ba, u"public.text"_s);
    VKTContentHandle *plain = handleFor("just <b>text</b>"_ba, u"public.text"_s);
    VKTContentHandle *other = handleFor("<html>y</html>"_ba, u"public.plain-text"_s);

    EXPECT_TRUE(
        perform(std::make_shared<VKTFixPlainTextDocumentsMigrationAction>())->isUnchanged());
    EXPECT_EQ(contentType(capitals), u"public.html"_s);
    EXPECT_EQ(contentType(plain), u"public.text"_s);
    EXPECT_EQ(contentType(other), u"public.plain-text"_s);
}

TEST_F(ContentRepairMigrationTest, QHTML1TextsAreComposedWithANewTable)
{
    VKTDocument *decomposed = QHTML1Document(
        u"<html><head></head><body><p>Cafe\u0301 au <b>lait</b></p></body></html>"_s);
    const VKTActionResultPtr result
        = perform(std::make_shared<VKTConvertToComposedTextMigrationAction>());
    ASSERT_TRUE(result->isSuccess()) << qPrintable(result->description());
    EXPECT_EQ(contentType(decomposed->medium()->contentHandle()), u"public.html"_s);
    EXPECT_TRUE(storedText(decomposed).contains(u"Caf\u00E9"_s))
        << qPrintable(storedText(decomposed));
    EXPECT_TRUE(storedTableText(decomposed).startsWith(u"Caf\u00E9 au lait"_s))
        << qPrintable(storedTableText(decomposed));
}

TEST_F(ContentRepairMigrationTest, PlainTextsOfCommentsAndMemosComeFromTheirHTML)
{
    VKTDocument *interview = QHTML1Document(u"<html><body><p>x</p></body></html>"_s);
    VKTComment *written = comment(
        interview,
        handleFor("<html><body><p>Hello <b>there</b></p></body></html>"_ba, u"public.html"_s),
        u"old"_s);
    // A comment without a file, and one whose HTML holds no text, keep what they have; the
    // comments after them are still repaired.
    VKTComment *unreadable = comment(interview, nullptr, u"kept"_s);
    VKTComment *blank = comment(
        interview, handleFor("<html><body></body></html>"_ba, u"public.html"_s), u"also kept"_s);
    EXPECT_TRUE(perform(std::make_shared<VKTFixCommentPlaintextAction>())->isUnchanged());
    EXPECT_EQ(written->plainText(), u"Hello there"_s);
    EXPECT_EQ(unreadable->plainText(), u"kept"_s);
    EXPECT_EQ(blank->plainText(), u"also kept"_s);

    VKTMemo *note
        = memo(u"Note"_s, handleFor("<html><body><p>A memo</p></body></html>"_ba, u"public.html"_s),
               u"old"_s);
    VKTMemo *empty
        = memo(u"Empty"_s, handleFor("<html><body></body></html>"_ba, u"public.html"_s), u"old"_s);
    EXPECT_TRUE(perform(std::make_shared<VKTAddMemoPlaintextAction>())->isUnchanged());
    EXPECT_EQ(note->plainText(), u"A memo"_s);
    EXPECT_EQ(empty->plainText(), u""_s);

    // A memo whose file cannot be read stops the step.
    memo(u"Lost"_s, nullptr);
    const VKTActionResultPtr result = perform(std::make_shared<VKTAddMemoPlaintextAction>());
    EXPECT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 4);
}

TEST_F(ContentRepairMigrationTest, OnlyTheExactEmptyQHTML1DocumentIsReplaced)
{
    VKTMemo *empty
        = memo(u"Empty"_s, handleFor(VKTEmptyFileHTML1String.toUtf8(), u"public.html"_s));
    VKTMemo *spaced = memo(
        u"Spaced"_s, handleFor((VKTEmptyFileHTML1String + u" "_s).toUtf8(), u"public.html"_s));
    VKTDocument *interview = QHTML1Document(VKTEmptyFileHTML1String);
    VKTContentHandle *spacedHandle = spaced->contentHandle();

    const VKTActionResultPtr result
        = perform(std::make_shared<VKTEmptyQHTML1ContentMigrationAction>());

    ASSERT_TRUE(result->isSuccess()) << qPrintable(result->description());
    EXPECT_EQ(contentType(empty->contentHandle()), UTTypeQHTML2);
    EXPECT_EQ(QString::fromUtf8(fileBytes(empty->contentHandle())), VKTEmptyFileHTMLString);
    EXPECT_EQ(contentType(interview->medium()->contentHandle()), UTTypeQHTML2);
    EXPECT_EQ(spaced->contentHandle(), spacedHandle);

    // A memo without a file fails the step with "File not found".
    memo(u"Lost"_s, nullptr);
    const VKTActionResultPtr lost
        = perform(std::make_shared<VKTEmptyQHTML1ContentMigrationAction>());
    EXPECT_TRUE(lost->isFailure());
    EXPECT_EQ(lost->error().localizedDescription(), u"File not found"_s);
}

TEST_F(ContentRepairMigrationTest, ThePreflightFolderIsRemovedWhenThere)
{
    const QString folder
        = QDir(VKTResourceManager::sharedResourceManager().applicationFilesURL().toLocalFile())
              .filePath(u"QHTML2ConversionPreflight"_s);
    QDir(folder).removeRecursively();
    EXPECT_TRUE(
        perform(std::make_shared<VKTRemovePreflightDirectoryMigrationAction>())->isUnchanged());
    ASSERT_TRUE(QDir().mkpath(folder + u"/inner"_s));
    QFile file(folder + u"/inner/copy.html"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(
        perform(std::make_shared<VKTRemovePreflightDirectoryMigrationAction>())->isSuccess());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace
