// The direct imports of QHTML2 files: documents numbered after the highest with their layer and
// lookup table, the bytes stored as they are, names after the files (not made unique); memos
// with the page's text; a file that is not valid QHTML2 (a script) or cannot be read fails the
// run, which keeps nothing of it; nor does a run cancelled at any point it asks.

#include "DataImport/VKTDirectMemoImportAction.h"
#include "DataImport/VKTDirectTextDocumentImportAction.h"

#include "ImportRunFixture.h"

#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemo.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

class DirectImport : public DataImportTest::ImportRun
{
protected:
    // A valid page of one line of text, in a folder of its own so that names may repeat.
    QUrl page(const QString &folder, const QString &name, const QString &text)
    {
        QDir().mkpath(scratch.filePath(folder));
        const QByteArray bytes
            = VKTImportDataAction::convertText(text).value_or(QString()).toUtf8();
        EXPECT_FALSE(bytes.isEmpty());
        return QUrl::fromLocalFile(writeFile(folder + u'/' + name, bytes));
    }
    QUrl scripted()
    {
        QString html = VKTImportDataAction::convertText(u"Hello"_s).value_or(QString());
        html.replace(u"</body>"_s, u"<script>window.bridge.post('x')</script></body>"_s);
        return QUrl::fromLocalFile(writeFile(u"scripted.html"_s, html.toUtf8()));
    }
    static QByteArray storedBytes(VKTContentHandle *handle)
    {
        QFile file(handle->mainContent()->currentURL().toLocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QByteArray fileBytes(const QUrl &url)
    {
        QFile file(url.toLocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(DirectImport, DocumentsAreNumberedAfterTheHighestAndKeepTheirBytes)
{
    textDocument(u"<html><body id=\"0\"></body></html>"_s)->setNumberValue(12);
    stores.project()->save();
    const QList<QUrl> files { page(u"a"_s, u"Notes.html"_s, u"First"_s),
                              page(u"b"_s, u"Notes.html"_s, u"Second"_s) };
    const auto action = std::make_shared<VKTDirectTextDocumentImportAction>(project, files);
    const VKTActionResultPtr result = run(action);
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(lastUndoName, u"Import Document(s)"_s);
    ASSERT_EQ(action->documents().size(), 2);
    for (int i = 0; i < 2; ++i) {
        VKTDocument *document = action->documents().at(i);
        SCOPED_TRACE(i);
        // The main context's documents, after the run.
        EXPECT_EQ(document->managedObjectContext(), stores.project());
        EXPECT_EQ(document->name(), u"Notes.html"_s);
        EXPECT_EQ(document->numberValue(), quint64(13 + i));
        EXPECT_EQ(document->rendererType(), VKTRendererTypeText);
        ASSERT_EQ(document->layers().size(), 1);
        EXPECT_EQ(document->layers().first()->name(), u"Layer 1 for Document %1"_s.arg(13 + i));
        EXPECT_EQ(storedBytes(document->medium()->contentHandle()), fileBytes(files.at(i)));
        QStringList metadata;
        for (VKTMediumMetadatum *metadatum : document->medium()->metadata())
            metadata.append(metadatum->name());
        EXPECT_EQ(metadata, QStringList { VKTMediumMetadatumNameTextLookupTable });
    }
}

TEST_F(DirectImport, MemosTakeTheirNamesAndTheTextOfTheirPage)
{
    const QList<QUrl> files { page(u"a"_s, u"Memo one.html"_s, u"Said & done"_s),
                              page(u"b"_s, u"Memo two.htm"_s, u"Second"_s) };
    const auto action = std::make_shared<VKTDirectMemoImportAction>(project, files);
    const VKTActionResultPtr result = run(action);
    ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
    EXPECT_EQ(lastUndoName, u"Import Memo(s)"_s);
    ASSERT_EQ(action->memos().size(), 2);
    EXPECT_EQ(action->memos().at(0)->name(), u"Memo one.html"_s);
    EXPECT_EQ(action->memos().at(0)->plainText(), u"Said & done"_s);
    EXPECT_EQ(action->memos().at(1)->name(), u"Memo two.htm"_s);
    EXPECT_EQ(storedBytes(action->memos().at(0)->contentHandle()), fileBytes(files.at(0)));
    EXPECT_EQ(project->memos().size(), 2);
}

TEST_F(DirectImport, AFileThatIsNotValidOrCannotBeReadKeepsNothing)
{
    const QStringList filesBefore = libraryFiles();
    const QUrl good = page(u"a"_s, u"Good.html"_s, u"Fine"_s);
    const QUrl missing = QUrl::fromLocalFile(scratch.filePath(u"gone.html"_s));
    const struct
    {
        const char *name;
        QList<QUrl> files;
        qint64 code;
        QString description;
    } cases[] = {
        { "a script element",
          { good, scripted() },
          262,
          u"Document could not be converted for import."_s },
        { "the second of three cannot be read", { good, missing, good }, -1, QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool memos : { false, true }) {
            SCOPED_TRACE(memos ? "memos" : "documents");
            const VKTActionPtr action = memos
                ? VKTActionPtr(std::make_shared<VKTDirectMemoImportAction>(project, c.files))
                : VKTActionPtr(
                    std::make_shared<VKTDirectTextDocumentImportAction>(project, c.files));
            const VKTActionResultPtr result = run(action);
            ASSERT_TRUE(result->isFailure()) << result->description().toStdString();
            if (c.code > 0) {
                EXPECT_EQ(result->error().code(), c.code);
                EXPECT_EQ(result->error().localizedDescription(), c.description);
            }
            EXPECT_TRUE(project->documents().isEmpty());
            EXPECT_TRUE(project->memos().isEmpty());
            // Not even the first file's content stays in the library.
            EXPECT_EQ(libraryFiles(), filesBefore);
        }
    }
}

// A cancel at any of the points the run asks (the user checked, each file read, stored, made
// and given its table) ends it cancelled, with nothing of it kept, its stored pages neither; the
// run that is asked past its last point completes.
TEST_F(DirectImport, ARunCancelledAtAnyPointKeepsNothing)
{
    // The memos' runs follow the documents' completed run, with pages of their own (a page the
    // library has already would be found again by its bytes, not stored).
    for (const bool memos : { false, true }) {
        SCOPED_TRACE(memos ? "memos" : "documents");
        const QString kind = memos ? u"memo"_s : u"document"_s;
        const QList<QUrl> files { page(kind + u"/a"_s, u"One.html"_s, u"First "_s + kind),
                                  page(kind + u"/b"_s, u"Two.html"_s, u"Second "_s + kind) };
        const QStringList filesBefore = libraryFiles();
        const qsizetype documentsBefore = project->documents().size();
        int cancelled = 0;
        VKTActionResultPtr result;
        for (int at = 1; at < 100; ++at) {
            SCOPED_TRACE(at);
            const VKTActionPtr action = memos
                ? VKTActionPtr(std::make_shared<VKTDirectMemoImportAction>(project, files))
                : VKTActionPtr(std::make_shared<VKTDirectTextDocumentImportAction>(project, files));
            int asked = 0;
            result = run(action, [&] { return ++asked == at; });
            if (asked < at)
                break;
            EXPECT_TRUE(result->isCancelled()) << result->description().toStdString();
            EXPECT_EQ(project->documents().size(), documentsBefore);
            EXPECT_TRUE(project->memos().isEmpty());
            EXPECT_EQ(libraryFiles(), filesBefore);
            ++cancelled;
        }
        ASSERT_TRUE(result->isSuccess()) << result->description().toStdString();
        // At least the user's check and every file's steps.
        EXPECT_GT(cancelled, 2 * files.size());
        EXPECT_EQ(memos ? project->memos().size() : project->documents().size(), files.size());
        EXPECT_GT(libraryFiles().size(), filesBefore.size());
    }
}

} // namespace
