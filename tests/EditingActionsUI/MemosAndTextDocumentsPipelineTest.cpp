// Creating memos and text documents from plain text through the pipeline: chosen and given
// names, the page made from the lines (escapes, ids, composed form), the empty page, the stored
// lookup tables, numbers and layers, and undo. Besides, a file import cancelled in its run.

#include "EditingActions/VKTCreateDocumentsAction.h"
#include "EditingActions/VKTCreateDocumentsFromMemosAction.h"
#include "EditingActions/VKTCreateMemoAction.h"
#include "EditingActions/VKTCreateTextDocumentAction.h"
#include "EditingActions/VKTPlainTextPage.h"
#include "EditingActions/VKTProjectActionSupport.h"

#include "GroupFixture.h"

#include "Actions/VKTCompoundAction.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "Common/VKTProgressMonitor.h"
#include "Conversion/VKTQHTML2Converter.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Shell/VKTMetricsEvent.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace GroupTest;

namespace {

// The body has id 0 and the paragraph id 1, so the elements made from the text are numbered from
// 2. For the text a<b, newline, c that gives span 2, br 3 and span 4.
const QString memoOpening = u"<html><head><meta charset=\"utf-8\"><style></style></head>"
                            u"<body id=\"0\"><p id=\"1\">"_s;

// Follows the handle to its main content and reads the file from disk as UTF-8. A null handle,
// missing content or unreadable file gives an empty string. A check that something is absent from
// the page would pass on that, so pair it with one that needs text to be present.
QString pageOf(VKTContentHandle *handle)
{
    VKTContent *content = handle ? handle->mainContent() : nullptr;
    const std::optional<QByteArray> bytes = content
        ? Platform::FileSystem::readFile(content->currentURL().toLocalFile())
        : std::nullopt;
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

// Fixture for making memos and documents from text and for importing a file. Its helpers build
// actions without running them; a test passes them to perform and then reads the page with pageOf
// or compares counts. Two stores are involved: memos, documents, media and layers are counted in
// the project context, content handles in the library context. A test that expects nothing to be
// left behind has to look at both.
class NewTexts : public Groups
{
protected:
    // An imported HTML page is converted into the program's own text.
    void SetUp() override
    {
        Groups::SetUp();
        VKTQHTML2Converter::install();
    }
    void TearDown() override
    {
        // The factory is static state of VKTProjectAction. Left set, it would reach tests that run
        // later in the same process.
        VKTProjectAction::setQHTML2ConverterFactory(nullptr);
        Groups::TearDown();
    }
    qint64 count(const QString &entityName) const
    {
        return Platform::ObjectStoreConvenience::countOf(*projectContext(), entityName);
    }
    // Uses the library context, unlike count, which would look for handles in the project.
    qint64 handles() const
    {
        return Platform::ObjectStoreConvenience::countOf(*libraryContext(),
                                                         VKTContentHandle::entityName());
    }
    // Without a name the action picks a free one, such as Memo and then Memo (2); a given name is
    // trimmed and may be refused. Missing and empty content both lead to the empty page.
    std::shared_ptr<VKTCreateMemoAction> memo(std::optional<QString> name,
                                              std::optional<QString> content = std::nullopt)
    {
        return std::make_shared<VKTCreateMemoAction>(project(), std::move(name),
                                                     std::move(content));
    }
    // Takes the same optional arguments as memo, but a given document name may repeat one already
    // in use.
    std::shared_ptr<VKTCreateTextDocumentAction>
    document(std::optional<QString> name, std::optional<QString> content = std::nullopt)
    {
        return std::make_shared<VKTCreateTextDocumentAction>(project(), std::move(name),
                                                             std::move(content));
    }
    // One HTML file to import, in a folder of the fixture's own.
    std::shared_ptr<VKTCreateDocumentsAction> importAction()
    {
        const QString path = QDir(files.path()).filePath(u"Interview.html"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><head></head><body><p id=\"1\">Hello</p></body></html>");
        // Closing flushes the buffered text, so the import finds the whole file.
        file.close();
        return std::make_shared<VKTCreateDocumentsAction>(
            project(), QList { QUrl::fromLocalFile(path) }, false);
    }
    // The documents, media, layers and the library's content handles.
    QList<qint64> importCounts() const
    {
        // Tests rely on this order: they index the list and cut off its first three entries, the
        // project's counts, because undo is checked on those and not on the library's handles.
        return { count(VKTDocument::entityName()), count(VKTMedium::entityName()),
                 count(VKTLayer::entityName()), handles() };
    }

    // Deletes the folder with its contents when the fixture is destroyed.
    QTemporaryDir files;
};

TEST(PlainTextPageLines, TerminatorsEndLinesAndATrailingOneStartsNone)
{
    // CR LF is one terminator but CR CR is two, which leaves an empty line between them. In the
    // last case four terminators end four lines, the second and fourth of them empty; no fifth
    // line follows.
    const QList<std::pair<QString, QStringList>> cases {
        { u"a"_s, { u"a"_s } },
        { u"a\n"_s, { u"a"_s } },
        { u"\n"_s, { u""_s } },
        { u"a\r\nb"_s, { u"a"_s, u"b"_s } },
        { u"a\r\rb"_s, { u"a"_s, u""_s, u"b"_s } },
        { u"a\u2028b\u2029c\u0085d"_s, { u"a"_s, u"b"_s, u"c"_s, u"d"_s } },
        { u"a\n\nb\n\n"_s, { u"a"_s, u""_s, u"b"_s, u""_s } },
    };
    for (const auto &[text, lines] : cases)
        EXPECT_EQ(VKTPlainTextPage::lines(text), lines) << text.toStdString();
}

TEST_F(NewTexts, MemosAreNamedAndTheirPagesMadeFromTheLines)
{
    const auto first = memo(std::nullopt, u"a<b\nc"_s);
    ASSERT_TRUE(perform(first)->isSuccess());
    ASSERT_TRUE(first->memo());
    EXPECT_EQ(first->memo()->managedObjectContext(), projectContext().get());
    EXPECT_EQ(first->memo()->name(), u"Memo"_s);
    // The plain text keeps the bare < and the newline; escaping and line elements belong to the
    // page alone.
    EXPECT_EQ(first->memo()->plainText(), u"a<b\nc"_s);
    EXPECT_EQ(first->memo()->creatingUser(), me);
    EXPECT_EQ(pageOf(first->memo()->contentHandle()),
              memoOpening
                  + u"<span id=\"2\">a&lt;b</span><br id=\"3\"/><span id=\"4\">c</span>"
                    u"</p></body></html>"_s);
    EXPECT_EQ(undoName(), u"Create Memo"_s);
    // The length of the name the action chose, Memo, although none was passed in.
    EXPECT_EQ(first->metricMeasurements().value(VKTMetricsNameLengthMeasurementsKey).toLongLong(),
              4);

    // The same content is one content handle; no content is the empty page.
    const auto second = memo(std::nullopt, u"a<b\nc"_s);
    ASSERT_TRUE(perform(second)->isSuccess());
    EXPECT_EQ(second->memo()->name(), u"Memo (2)"_s);
    EXPECT_EQ(second->memo()->contentHandleUUIDData(), first->memo()->contentHandleUUIDData());
    // No value and an empty string are separate inputs that must give the same page.
    for (const std::optional<QString> &empty : { std::optional<QString>(), std::optional(u""_s) }) {
        const auto blank = memo(std::nullopt, empty);
        ASSERT_TRUE(perform(blank)->isSuccess());
        // A null and an empty QString compare equal, so this asks for no text and not for a null
        // string.
        EXPECT_EQ(blank->memo()->plainText(), QString());
        EXPECT_EQ(pageOf(blank->memo()->contentHandle()), VKTEmptyFileHTMLString);
    }
    // The comparison above would follow a change to the constant; the pinned length makes such a
    // change show up.
    EXPECT_EQ(VKTEmptyFileHTMLString.size(), 409);
    expectSaves();
}

// Page and plain text are in composed form; quotes and ampersands are escaped.
TEST_F(NewTexts, MemoTextIsComposedAndEscaped)
{
    // The name loses its outer blanks and keeps the inner one. The content has e followed by a
    // combining accent, two code points that become the single U+00E9 in both plain text and page.
    const auto made = memo(u"  Caf\u00e9 notes "_s, u"Cafe\u0301 & \"bar\""_s);
    ASSERT_TRUE(perform(made)->isSuccess());
    EXPECT_EQ(made->memo()->name(), u"Caf\u00e9 notes"_s);
    // The ampersand and quotes stay as typed here and are escaped in the page below.
    EXPECT_EQ(made->memo()->plainText(), u"Caf\u00e9 & \"bar\""_s);
    EXPECT_EQ(pageOf(made->memo()->contentHandle()),
              memoOpening
                  + u"<span id=\"2\">Caf\u00e9 &amp; &quot;bar&quot;</span>"
                    u"</p></body></html>"_s);
}

// A name another memo bears, or blanks, fail before anything is stored.
TEST_F(NewTexts, RefusedMemoNamesStoreNoContent)
{
    const qint64 memos = count(VKTMemo::entityName());
    const qint64 before = handles();
    struct Case
    {
        QString name;
        qint64 code;
    };
    // The first name is taken, which gives 514. The second has nothing left after trimming, which
    // gives 515.
    for (const Case &c : { Case { u"minutes"_s, 514 }, Case { u" \t"_s, 515 } }) {
        const auto action = memo(c.name, u"text"_s);
        const VKTActionResultPtr result = perform(action);
        ASSERT_TRUE(result->isFailure()) << c.name.toStdString();
        EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, c.code))
            << described(result->error());
        EXPECT_FALSE(action->memo());
    }
    EXPECT_EQ(count(VKTMemo::entityName()), memos);
    // Handles live in the library, so an unchanged memo count would not reveal content stored
    // ahead of the refusal.
    EXPECT_EQ(handles(), before);
}

TEST_F(NewTexts, TextDocumentsAreNumberedWithMediumLayerAndTables)
{
    // Raises the highest number in the project to 9, so the next document has to get 10 and the
    // one after it 11.
    stored([&](Platform::ManagedObjectContext *) { documents[2]->setNumberValue(9); });
    const qint64 before = count(VKTDocument::entityName());
    const qint64 media = count(VKTMedium::entityName());
    const qint64 layers = count(VKTLayer::entityName());
    const auto first = document(std::nullopt, u"Cafe\u0301\nline <2>"_s);
    ASSERT_TRUE(perform(first)->isSuccess());
    VKTDocument *made = first->document();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->managedObjectContext(), projectContext().get());
    EXPECT_EQ(made->name(), u"Document"_s);
    EXPECT_EQ(made->numberValue(), 10u);
    EXPECT_EQ(made->rendererType(), VKTRendererTypeText);
    ASSERT_TRUE(made->medium());
    // The medium takes the document's name with .txt added, for chosen and given names alike.
    EXPECT_EQ(made->medium()->name(), u"Document.txt"_s);
    EXPECT_TRUE(made->medium()->temporaryValue());
    ASSERT_EQ(made->layers().size(), 1);
    // The layer's name carries the document's number, so the number must be settled before the
    // layer is named.
    EXPECT_EQ(made->layers().first()->name(), u"Layer 1 for Document 10"_s);
    EXPECT_TRUE(made->medium()->metadatumWithName(VKTMediumMetadatumNameTextLookupTable));
    EXPECT_TRUE(made->medium()->metadatumWithName(VKTMediumMetadatumNameSearchLookupTable));
    const QString page = pageOf(made->medium()->contentHandle());
    // The document page has a doctype and a style of its own, unlike the memo page, so parts of it
    // are checked and not the whole text.
    EXPECT_TRUE(page.startsWith(u"<!DOCTYPE html>"_s)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"white-space: pre-wrap;"_s)) << page.toStdString();
    EXPECT_TRUE(page.contains(u"Caf\u00e9"_s)) << "composed form";
    EXPECT_TRUE(page.contains(u"line &lt;2&gt;"_s)) << page.toStdString();
    EXPECT_EQ(undoName(), u"Create Text Document"_s);

    // Document names may repeat; an unnamed one is still made unique.
    const auto named = document(u"Interview 1"_s);
    // The given name is kept without a counter. The unnamed document after it becomes Document
    // (2), because the first one holds Document.
    ASSERT_TRUE(perform(named)->isSuccess());
    EXPECT_EQ(named->document()->medium()->name(), u"Interview 1.txt"_s);
    EXPECT_EQ(named->document()->numberValue(), 11u);
    const auto second = document(std::nullopt);
    ASSERT_TRUE(perform(second)->isSuccess());
    EXPECT_EQ(second->document()->name(), u"Document (2)"_s);
    EXPECT_EQ(count(VKTDocument::entityName()), before + 3);
    expectSaves();

    // One undo takes back the last of the three runs, with its document, medium and layer
    // together: from before + 3 to before + 2.
    controller->undoManager()->undo();
    EXPECT_EQ(count(VKTDocument::entityName()), before + 2);
    EXPECT_EQ(count(VKTMedium::entityName()), media + 2);
    EXPECT_EQ(count(VKTLayer::entityName()), layers + 2);
    controller->undoManager()->redo();
    EXPECT_EQ(count(VKTDocument::entityName()), before + 3);
}

TEST_F(NewTexts, BlankDocumentNamesAreRefused)
{
    const qint64 before = count(VKTDocument::entityName());
    // U+200B is not whitespace to Qt, so QString::trimmed would leave it in place; the name must
    // still count as blank.
    const VKTActionResultPtr result = perform(document(u"\u200B "_s));
    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(VKTErrorDomain, 515));
    // Blank memo names share the code 515, so the text is what tells the user which kind of name
    // is missing.
    EXPECT_EQ(result->error().localizedDescription(), u"No document name given."_s);
    EXPECT_EQ(count(VKTDocument::entityName()), before);
}

// Text from outside (imports, pasted notes) may hold markup, NUL, lone surrogates and many lines:
// it stays text in the page, the run stores one memo or document, and undo takes it all back.
TEST_F(NewTexts, HostileTextStaysTextAndUndoesWhole)
{
    QString many;
    for (int i = 0; i < 20000; ++i)
        many += u"line <b>"_s + QString::number(i) + u"</b>\n"_s;
    // A high surrogate without its partner has no UTF-8 form, so it can't reach the page file
    // unchanged. The loop asks for success and a whole page, not for this character back.
    const QString lone = QString(u"x"_s) + QChar(0xD800) + u"y"_s;
    // The first text tries to run a script, to close the page early and to reuse id 2, which the
    // page gives to its first line.
    const QList<QString> texts {
        u"<script>alert(1)</script>\n</p></body></html><p id=\"2\">"_s,
        QString(u"a"_s) + QChar(0) + u"b"_s,
        lone,
        many,
    };
    for (const QString &text : texts) {
        // Cut to 40 characters, so that a failure on the 20000 lines does not flood the log.
        SCOPED_TRACE(text.left(40).toStdString());
        const qint64 memos = count(VKTMemo::entityName());
        const qint64 documents = count(VKTDocument::entityName());
        const auto made = memo(std::nullopt, text);
        ASSERT_TRUE(perform(made)->isSuccess());
        const QString page = pageOf(made->memo()->contentHandle());
        EXPECT_TRUE(page.startsWith(memoOpening));
        // Exactly one closing sequence: two would mean that the text's own tags got through, none
        // that the page was cut short, for instance at the NUL.
        EXPECT_EQ(page.count(u"</p></body></html>"_s), 1);
        EXPECT_FALSE(page.contains(u"<script"_s));
        EXPECT_FALSE(page.contains(u"<b>"_s));
        const auto doc = document(std::nullopt, text);
        const VKTActionResultPtr docResult = perform(doc);
        EXPECT_TRUE(docResult->isSuccess()) << described(docResult->error());
        // The check above does not stop the test on failure, so the document may be missing here.
        if (doc->document()) {
            const QString docPage = pageOf(doc->document()->medium()->contentHandle());
            EXPECT_FALSE(docPage.contains(u"<script"_s));
            EXPECT_EQ(docPage.count(u"</p></body></html>"_s), 1);
        }
        // Memo and document were two runs and so two undo steps, taken back in reverse order: the
        // document first, then the memo.
        controller->undoManager()->undo();
        EXPECT_EQ(count(VKTDocument::entityName()), documents);
        controller->undoManager()->undo();
        EXPECT_EQ(count(VKTMemo::entityName()), memos);
    }
}

// The documents, media and layers of a cancelled import go, and so do the contents it stored in
// the library.
TEST_F(NewTexts, ACancelledImportLeavesNoDocumentMediumLayerOrContent)
{
    const QList<qint64> before = importCounts();
    const auto import = importAction();
    // Sets the monitor to cancelled but reports success itself, so the run has to notice the
    // cancellation from the monitor. It stands after the import in the compound, when the
    // documents have already been made.
    const auto cancel = PipelineTest::scripted(
        u"Cancel"_s, PipelineTest::ScriptedAction::Needs::Project, [](VKTActionContext &) {
            VKTProjectActionSupport::currentMonitor()->setCancelled(true);
            return VKTActionResult::success();
        });

    const VKTActionResultPtr result = perform(std::make_shared<VKTCompoundAction>(
        QList<VKTActionPtr> { import, cancel }, false, u"Import"_s));

    ASSERT_TRUE(result->isCancelled()) << result->description().toStdString();
    // Compares all four counts, the library's handles included, since a rollback of the project
    // alone would leave those behind.
    EXPECT_EQ(importCounts(), before);
    // A cancelled run must not leave an undo step, which would have nothing to take back.
    EXPECT_FALSE(undo()->canUndo());
}

TEST_F(NewTexts, AnImportIsOneStepUndoneAndRedone)
{
    const QList<qint64> before = importCounts();
    ASSERT_TRUE(perform(importAction())->isSuccess());
    const QList<qint64> after = importCounts();
    // A document, a medium, a layer and stored contents, so that the cancelled import above
    // has each to leave out.
    EXPECT_EQ(after.mid(0, 3), (QList<qint64> { before[0] + 1, before[1] + 1, before[2] + 1 }));
    // The exact number of contents an import stores is left open; it just has to grow.
    EXPECT_GT(after[3], before[3]);
    EXPECT_EQ(undo()->undoActionName(), u"Import Document(s)"_s);

    undo()->undo();
    // Lets the context work through what the undo changed before the rows are counted.
    projectContext()->processPendingChanges();
    EXPECT_EQ(importCounts().mid(0, 3), before.mid(0, 3));
    undo()->redo();
    projectContext()->processPendingChanges();
    EXPECT_EQ(importCounts().mid(0, 3), after.mid(0, 3));
}

// A memo turned into a document: the document, its medium and layer come and go as one step; the
// medium refers to the memo's stored text, so only its lookup table is stored anew.
TEST_F(NewTexts, AMemoConvertedToADocumentIsOneStepUndoneAndRedone)
{
    // The memo is made in a run of its own, and the counts are taken after it, so undoing the
    // conversion must leave the memo in place.
    const auto made = memo(u"Field notes"_s, u"first line\nsecond"_s);
    ASSERT_TRUE(perform(made)->isSuccess());
    VKTMemo *notes = made->memo();
    ASSERT_TRUE(notes);
    const QList<qint64> before = importCounts();

    const auto convert = std::make_shared<VKTCreateDocumentsFromMemosAction>(QList { notes });
    ASSERT_TRUE(perform(convert)->isSuccess());
    const QList<qint64> after = importCounts();
    EXPECT_EQ(after, (QList<qint64> { before[0] + 1, before[1] + 1, before[2] + 1, before[3] + 1 }))
        << "a document, a medium, a layer and the stored lookup table";
    ASSERT_EQ(convert->documents().size(), 1);
    VKTDocument *document = convert->documents().first();
    // Document and memo share one stored text by its identifier; no copy of the page is made.
    EXPECT_EQ(document->medium()->valueForKey(u"contentHandleUUIDData"_s),
              notes->valueForKey(u"contentHandleUUIDData"_s));
    EXPECT_EQ(undo()->undoActionName(), u"Created Document(s)"_s);
    expectSaves();

    undo()->undo();
    projectContext()->processPendingChanges();
    EXPECT_EQ(importCounts().mid(0, 3), before.mid(0, 3));
    // The memo must outlive the undo of the document, even though the medium referred to the same
    // content.
    EXPECT_FALSE(notes->isDeleted());
    undo()->redo();
    projectContext()->processPendingChanges();
    EXPECT_EQ(importCounts().mid(0, 3), after.mid(0, 3));
    EXPECT_FALSE(notes->isDeleted());
    expectSaves();
}

} // namespace
