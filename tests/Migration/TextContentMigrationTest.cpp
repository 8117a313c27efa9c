// The text-content migration over fixture projects of QHTML1 contents: documents, memos and
// comments become QHTML2 with their quotations and transcript entries moved into the new texts;
// an item that cannot be converted (also one whose conversion raises) keeps its QHTML1 text, loses
// its stale table and is reported with a private copy of its file, and the run goes on; a kind
// that stops fails the run; the single steps and the locators converter on their own.

#include "Migration/VKTConvertToQHTML2MigrationAction.h"
#include "Migration/VKTQHTML1ToQHTML2MigrationSteps.h"

#include "TextMigrationFixture.h"

#include "Common/VKTPreConversionCopies.h"
#include "Conversion/VKTQHTML2Converter.h"
#include "Conversion/VKTQHTML2ConverterContext.h"
#include "Conversion/VKTQHTML2Validator.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTSynchroListEntry.h"
#include "Platform/DOM/Document.h"
#include "Platform/DOM/Node.h"
#include "Platform/FileSystem/FileSystem.h"
#include "Platform/Foundation/MediaTimeRange.h"
#include "Positions/VKTHTMLLookupTable.h"
#include "Positions/VKTTimeLocator.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"
#include "Shell/VKTConstants.h"
#include "TestSupport/SyncFaults.h"

#include <QDir>

#include <QFileInfo>
#include <QTemporaryDir>
#include <thread>

using namespace Qt::StringLiterals;
using namespace MigrationTest;

namespace {

QString page(const QString &body)
{
    return u"<html><head><title>t</title></head><body>"_s + body + u"</body></html>"_s;
}

// The natural location of \a word in the composed QHTML1 text's encoded-range table.
quint64 locationIn(const QString &html, const QString &word)
{
    std::shared_ptr<VKTTextLookupTable> table;
    VKTNFCStringForQHTML1StringStep().NFCStringForQHTML1String(html, &table);
    EXPECT_TRUE(table) << qPrintable(html);
    return table ? quint64(table->string().indexOf(word)) : 0;
}

// The text a quotation's new locator covers in its document's stored table.
QString QHTML2TextOf(VKTDocument *document, const VKTLocatorPtr &locator)
{
    const auto *text = dynamic_cast<const VKTTextLocator *>(locator.get());
    const auto table = std::dynamic_pointer_cast<const VKTHTMLLookupTable>(
        VKTDocumentView::textLookupTable(document));
    if (!text || !table)
        return u"<none>"_s;
    return table->substringWithHTMLRange(text->HTMLRange());
}

bool isValidQHTML2(const QByteArray &bytes)
{
    VKTQHTML2Validator validator;
    Platform::Error error;
    return validator.validateHTMLString(QString::fromUtf8(bytes), &error);
}

// A repair that moves a quotation block into its own child, as a faulty fix of the body would:
// the tree refuses it with an exception.
class MoveBlockIntoItsChildPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *) override
    {
        Platform::DOM::Element *block = context.DOMDocument()->body()->firstElementChild();
        if (!block || !block->hasHTMLName(u"blockquote"))
            return true;
        if (Platform::DOM::Element *child = block->firstElementChild())
            child->appendChild(block);
        return true;
    }
};

// A pass that adds a word: the result validates but no longer says the same.
class AddWordPass final : public VKTAbstractQHTML2ConverterPass
{
public:
    bool performWithContext(VKTQHTML2ConverterContext &context, Platform::Error *) override
    {
        Platform::DOM::Document *document = context.DOMDocument();
        Platform::DOM::Element *paragraph = document->createElement(u"p"_s);
        paragraph->setAttribute(u"id"_s, u"900"_s);
        Platform::DOM::Element *span = document->createElement(u"span"_s);
        span->setAttribute(u"id"_s, u"901"_s);
        span->appendChild(document->createTextNode(u"added"_s));
        paragraph->appendChild(span);
        document->body()->insertBefore(paragraph, document->body()->firstChild());
        return true;
    }
};

// The whole sequence with \a pass in front of the body check.
std::function<std::unique_ptr<VKTQHTML2Converter>()>
converterWithPass(std::unique_ptr<VKTAbstractQHTML2ConverterPass> (*make)())
{
    return [make] {
        QList<VKTQHTML2Converter::Pass> passes = VKTQHTML2Converter::fullPassTable();
        const auto check = std::find_if(passes.begin(), passes.end(), [](const auto &pass) {
            return QByteArrayView(pass.warning) == "Failed to check body element.";
        });
        passes.insert(check, { make, "Test pass failed." });
        return std::make_unique<VKTQHTML2Converter>(passes);
    };
}

class TextContentMigrationTest : public TextMigrationFixture
{
protected:
    // The copies of failed items go to a temporary folder of the test's own ($TMPDIR). The
    // user's one is shared by all their processes, and each start of the program there removes
    // every folder of copies it finds (in a test run: another suite's launch), also the one a
    // test here is still reading.
    void SetUp() override
    {
        TextMigrationFixture::SetUp();
        ASSERT_TRUE(m_temporary.isValid());
        m_hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
        m_previousTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporaryFolder()));
    }
    void TearDown() override
    {
        VKTQHTML2StringFromQHTML1StringStep::setConverterFactory({});
        if (m_hadTemporary)
            qputenv("TMPDIR", m_previousTemporary);
        else
            qunsetenv("TMPDIR");
    }
    QString temporaryFolder() const { return QFileInfo(m_temporary.path()).canonicalFilePath(); }

    VKTActionResultPtr migrate(VKTActionContext &context, bool cancelled = false)
    {
        return perform(std::make_shared<VKTConvertToQHTML2MigrationAction>(), context, cancelled);
    }
    VKTActionResultPtr migrate(bool cancelled = false)
    {
        VKTActionContext context;
        return migrate(context, cancelled);
    }

private:
    QTemporaryDir m_temporary;
    QByteArray m_previousTemporary;
    bool m_hadTemporary = false;
};

TEST_F(TextContentMigrationTest, DocumentsMemosAndCommentsBecomeQHTML2WithTheirPositions)
{
    const QString text
        = page(u"<p>Hello  brave <b>new</b> world</p><hr><p>Second <i>line</i></p>"_s);
    VKTDocument *interview = QHTML1Document(text);
    const quint64 brave = locationIn(text, u"brave"_s);
    const quint64 world = locationIn(text, u"world"_s);
    const quint64 second = locationIn(text, u"Second"_s);
    VKTQuotation *first = QHTML1Quotation(interview, brave, 5);
    VKTQuotation *twin = QHTML1Quotation(interview, brave, 5);
    VKTQuotation *across = QHTML1Quotation(interview, brave, 9);
    // After a rule: the rule's character in the older table does not count.
    VKTQuotation *afterRule = QHTML1Quotation(interview, second, 6);
    // A quotation of another kind stays as it is.
    const VKTTextLocator foreign(VKTNaturalRange { 0, 1 });
    VKTQuotation *other = quotation(interview, foreign);
    // The transcript names the recording first: the entries' second side is the text.
    VKTDocument *recording = document("RIFF"_ba, u"public.data"_s, VKTRendererTypeAudio);
    auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
    list->setProject(project);
    list->addDocumentsObject(recording);
    list->addDocumentsObject(interview);
    auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
    const VKTTimeLocator seconds(
        Platform::MediaTimeRange(Platform::MediaTime::make(4, 1), Platform::MediaTime::make(0, 1)));
    entry->setLocator1Object(&seconds);
    const VKTQHTML1TextLocator worldLocator(VKTNaturalRange { world, 5 });
    entry->setLocator2Object(&worldLocator);
    list->addEntriesObject(entry);
    VKTMemo *note
        = memo(u"Note"_s, handleFor(page(u"<p>A <b>memo</b></p>"_s).toUtf8(), u"public.html"_s),
               u"A memo"_s);
    VKTComment *remark = comment(
        interview, handleFor(page(u"<p>A remark</p>"_s).toUtf8(), u"public.html"_s), u"A remark"_s);
    stores.project()->processPendingChanges();

    VKTActionContext context;
    const VKTActionResultPtr result = migrate(context);

    ASSERT_TRUE(result->isSuccess()) << qPrintable(result->description());
    EXPECT_EQ(context.undoActionName(), u"Migrate Project"_s);
    // The steps that stored each item (with its text and table) were finished with the item:
    // the run's context holds the run alone, not a record per item until the run is finished.
    EXPECT_EQ(context.invocationResults().size(), 1);
    VKTContentHandle *stored = interview->medium()->contentHandle();
    EXPECT_EQ(contentType(stored), UTTypeQHTML2);
    EXPECT_TRUE(isValidQHTML2(fileBytes(stored)));
    EXPECT_EQ(QHTML2TextOf(interview, first->locatorObject()), u"brave"_s);
    EXPECT_TRUE(first->locatorObject()->isEqual(twin->locatorObject().get()));
    EXPECT_EQ(QHTML2TextOf(interview, across->locatorObject()), u"brave new"_s);
    EXPECT_EQ(QHTML2TextOf(interview, afterRule->locatorObject()), u"Second"_s);
    EXPECT_TRUE(other->locatorObject()->isEqual(&foreign));
    EXPECT_TRUE(entry->locator1Object()->isEqual(&seconds));
    EXPECT_EQ(QHTML2TextOf(interview, entry->locator2Object()), u"world"_s);
    EXPECT_EQ(contentType(note->contentHandle()), UTTypeQHTML2);
    EXPECT_TRUE(isValidQHTML2(fileBytes(note->contentHandle())));
    EXPECT_EQ(note->plainText(), u"A memo"_s);
    EXPECT_EQ(contentType(remark->contentHandle()), UTTypeQHTML2);
    EXPECT_TRUE(fileBytes(remark->contentHandle()).contains("A remark"));
    // The recording is no text document: untouched.
    EXPECT_EQ(contentType(recording->medium()->contentHandle()), u"public.data"_s);

    // A second run finds nothing left to convert and moves nothing again.
    const VKTLocatorPtr moved = first->locatorObject();
    const VKTLocatorPtr movedEntry = entry->locator2Object();
    VKTContentHandle *memoHandle = note->contentHandle();
    const VKTActionResultPtr again = migrate();
    EXPECT_TRUE(again->isUnchanged()) << qPrintable(again->description());
    EXPECT_EQ(interview->medium()->contentHandle(), stored);
    EXPECT_EQ(note->contentHandle(), memoHandle);
    EXPECT_TRUE(first->locatorObject()->isEqual(moved.get()));
    EXPECT_TRUE(entry->locator2Object()->isEqual(movedEntry.get()));
}

TEST_F(TextContentMigrationTest, TheTextAfterFormControlsKeepsItsQuotations)
{
    // The conversion puts each control's text in its place (a check mark, the chosen option);
    // the words after them keep their quotations. A list of options holds text of its own in
    // the older text, which the positions leave out as the conversion check does.
    const QString text = page(u"<p>Agree <input type=\"checkbox\" checked> yes</p><p>Pick "
                              "<select><option>one</option><option selected>two</option></select>"
                              " done</p>"_s);
    VKTDocument *form = QHTML1Document(text);
    VKTQuotation *yes = QHTML1Quotation(form, locationIn(text, u"yes"_s), 3);
    VKTQuotation *done = QHTML1Quotation(form, locationIn(text, u"done"_s), 4);

    const VKTActionResultPtr result = migrate();

    ASSERT_TRUE(result->isSuccess()) << qPrintable(result->description());
    EXPECT_EQ(contentType(form->medium()->contentHandle()), UTTypeQHTML2);
    EXPECT_EQ(QHTML2TextOf(form, yes->locatorObject()), u"yes"_s);
    EXPECT_EQ(QHTML2TextOf(form, done->locatorObject()), u"done"_s);
}

TEST_F(TextContentMigrationTest, AQuotationThatCannotBeMovedFailsItsDocumentBeforeAnyMoves)
{
    // A quotation past the end of its text: the document fails before any of its quotations
    // is moved, keeps its QHTML1 text and loses its table; the next document still converts.
    const QString text = page(u"<p>alpha beta gamma</p>"_s);
    VKTDocument *broken = QHTML1Document(text);
    addMetadatum(broken, VKTMediumMetadatumNameTextLookupTable, "stale"_ba);
    VKTQuotation *sound = QHTML1Quotation(broken, 0, 5);
    QHTML1Quotation(broken, 1000, 5);
    VKTDocument *next = QHTML1Document(text);
    VKTQuotation *moved = QHTML1Quotation(next, 6, 4);
    const VKTActionResultPtr result = migrate();
    ASSERT_TRUE(result->isMixed()) << qPrintable(result->description());
    const QList<Platform::Error> items
        = result->error().userInfoValue(VKTDetailedErrorsKey).value<QList<Platform::Error>>();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().code(), 138);
    EXPECT_TRUE(items.first().localizedDescription().startsWith(
        u"Failed to add QHTML1 text locator to converter:"_s));
    EXPECT_EQ(contentType(broken->medium()->contentHandle()), u"public.html"_s);
    EXPECT_FALSE(broken->medium()->metadatumWithName(VKTMediumMetadatumNameTextLookupTable));
    EXPECT_TRUE(dynamic_cast<const VKTQHTML1TextLocator *>(sound->locatorObject().get()));
    EXPECT_EQ(QHTML2TextOf(next, moved->locatorObject()), u"beta"_s);
}

TEST_F(TextContentMigrationTest, ATranscriptEntryThatCannotBeMovedStopsTheDocuments)
{
    // The run fails, the document keeps its QHTML1 text and the entry its locator; memos are
    // still converted.
    const QString text = page(u"<p>alpha beta gamma</p>"_s);
    VKTDocument *transcribed = QHTML1Document(text);
    auto *list = VKTSynchroList::insertInManagedObjectContext(stores.project());
    list->setProject(project);
    list->addDocumentsObject(transcribed);
    list->addDocumentsObject(document("RIFF"_ba, u"public.data"_s, VKTRendererTypeAudio));
    auto *entry = VKTSynchroListEntry::insertInManagedObjectContext(stores.project());
    const VKTQHTML1TextLocator pastTheEnd(VKTNaturalRange { 1000, 5 });
    entry->setLocator1Object(&pastTheEnd);
    list->addEntriesObject(entry);
    VKTMemo *note = memo(u"Note"_s, handleFor(page(u"<p>memo</p>"_s).toUtf8(), u"public.html"_s));
    stores.project()->processPendingChanges();

    const VKTActionResultPtr result = migrate();
    ASSERT_TRUE(result->isFailure()) << qPrintable(result->description());
    EXPECT_EQ(result->error().code(), 138);
    EXPECT_EQ(result->error().localizedDescription(), u"Unable to migrate contents."_s);
    const QVariantMap kinds = result->error().userInfoValue(VKTDetailedErrorsKey).toMap();
    const auto documents = kinds.value(VKTDetailedDocumentsErrorKey).value<Platform::Error>();
    EXPECT_EQ(documents.code(), 138);
    EXPECT_EQ(documents.localizedDescription(),
              u"Could not convert transcripts. (Error code: 138)"_s);
    EXPECT_EQ(contentType(transcribed->medium()->contentHandle()), u"public.html"_s);
    EXPECT_TRUE(entry->locator1Object()->isEqual(&pastTheEnd));
    EXPECT_EQ(contentType(note->contentHandle()), UTTypeQHTML2);
}

TEST_F(TextContentMigrationTest, FailedItemsKeepTheirTextAndAreReportedInNumberOrder)
{
    // A conversion that raises inside a pass fails its text only (129), and the run goes on.
    VKTQHTML2StringFromQHTML1StringStep::setConverterFactory(
        converterWithPass([]() -> std::unique_ptr<VKTAbstractQHTML2ConverterPass> {
            return std::make_unique<MoveBlockIntoItsChildPass>();
        }));
    const QString raising = page(u"<blockquote><p>quoted</p></blockquote>"_s);
    VKTDocument *tenth = QHTML1Document(raising, 10);
    VKTDocument *second = QHTML1Document(raising, 2);
    addMetadatum(second, VKTMediumMetadatumNameTextLookupTable, "stale"_ba);
    VKTQuotation *kept = QHTML1Quotation(second, 0, 6);
    VKTDocument *sound = QHTML1Document(page(u"<p>fine</p>"_s), 3);
    const QByteArray before = fileBytes(second->medium()->contentHandle());

    const VKTActionResultPtr result = migrate();

    ASSERT_TRUE(result->isMixed()) << qPrintable(result->description());
    EXPECT_EQ(result->error().localizedDescription(),
              u"Some text content could not be migrated."_s);
    EXPECT_TRUE(result->error().localizedRecoverySuggestion().startsWith(
        u"Tavrel has done a necessary migration"_s));
    const QList<VKTConversionResult> records = VKTConversionResult::summaryOfError(result->error());
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records.at(0).title, u"Project \"Project\""_s);
    EXPECT_EQ(records.at(1).userFacingDescription, u"Document 2 \"Interview 2\""_s);
    EXPECT_EQ(records.at(2).userFacingDescription, u"Document 10 \"Interview 10\""_s);
    EXPECT_EQ(records.at(1).status, 0);
    EXPECT_TRUE(records.at(1).isQHTML);

    // The failed documents keep their QHTML1 text and position, and lose the stale table.
    EXPECT_EQ(contentType(second->medium()->contentHandle()), u"public.html"_s);
    EXPECT_EQ(fileBytes(second->medium()->contentHandle()), before);
    EXPECT_EQ(contentType(tenth->medium()->contentHandle()), u"public.html"_s);
    EXPECT_FALSE(second->medium()->metadatumWithName(VKTMediumMetadatumNameTextLookupTable));
    EXPECT_TRUE(dynamic_cast<const VKTQHTML1TextLocator *>(kept->locatorObject().get()));
    EXPECT_EQ(contentType(sound->medium()->contentHandle()), UTTypeQHTML2);

    // The copy of the file before the run is the user's alone, in the temporary folder.
    const QString copy = records.at(1).preConversionURL.toLocalFile();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QFileInfo(QFileInfo(copy).absolutePath()).absolutePath(), temporaryFolder());
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), before);
    const auto file = Platform::FileSystem::attributes(copy);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->permissions & 0777, 0600u);
    const auto folder = Platform::FileSystem::attributes(QFileInfo(copy).absolutePath());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->permissions & 0777, 0700u);

    // The two documents hold the same text, stored once: they share its copy.
    EXPECT_EQ(records.at(2).preConversionURL, records.at(1).preConversionURL);

    // Each item error names its item and says what went wrong.
    const QList<Platform::Error> items
        = result->error().userInfoValue(VKTDetailedErrorsKey).value<QList<Platform::Error>>();
    ASSERT_FALSE(items.isEmpty());
    const bool raised = std::any_of(items.begin(), items.end(), [](const Platform::Error &e) {
        return e.code() == 129
            && e.userInfoValue(VKTModelObjectInfoKey).toString().contains(u"'Interview 2'"_s);
    });
    EXPECT_TRUE(raised);
    // The report's clean-up knows the folder as one of copies.
    EXPECT_TRUE(VKTPreConversionCopies::isCopiesFolder(QFileInfo(copy).absolutePath()));
    EXPECT_EQ(VKTPreConversionCopies::removeCopiesOfRecords(
                  result->error().userInfoValue(VKTConversionSummaryKey).toList()),
              1);
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(TextContentMigrationTest, AMemoWithoutContentStopsItsKindAndTheRunFails)
{
    memo(u"Empty"_s, nullptr);
    VKTDocument *interview = QHTML1Document(page(u"<p>text</p>"_s));
    VKTComment *remark
        = comment(interview, handleFor(page(u"<p>A remark</p>"_s).toUtf8(), u"public.html"_s));

    const VKTActionResultPtr result = migrate();

    ASSERT_TRUE(result->isFailure()) << qPrintable(result->description());
    EXPECT_EQ(result->error().code(), 138);
    EXPECT_EQ(result->error().localizedDescription(), u"Unable to migrate contents."_s);
    const QStringList lines = result->error().localizedRecoverySuggestion().split(u'\n');
    EXPECT_EQ(lines.first(), u"0 memos could not be converted."_s);
    EXPECT_TRUE(result->error().localizedRecoverySuggestion().endsWith(
        u"~/Desktop/VKTQHTML1ToQHTML2DiagnosticsHelperOutput"_s));
    const QVariantMap kinds = result->error().userInfoValue(VKTDetailedErrorsKey).toMap();
    const auto memos = kinds.value(VKTDetailedMemosErrorKey).value<Platform::Error>();
    EXPECT_EQ(memos.code(), 141);
    EXPECT_EQ(memos.localizedDescription(), u"Missing ContentHandle"_s);
    EXPECT_FALSE(kinds.contains(VKTDetailedCommentsErrorKey));
    // The other kinds still ran.
    EXPECT_EQ(contentType(interview->medium()->contentHandle()), UTTypeQHTML2);
    EXPECT_EQ(contentType(remark->contentHandle()), UTTypeQHTML2);
}

TEST_F(TextContentMigrationTest, ACommentWithoutTextIsDeleted)
{
    VKTDocument *interview = QHTML1Document(page(u"<p>text</p>"_s));
    VKTComment *empty = comment(interview, handleFor(page(u""_s).toUtf8(), u"public.html"_s));

    const VKTActionResultPtr result = migrate();

    ASSERT_TRUE(result->isSuccess()) << qPrintable(result->description());
    EXPECT_TRUE(empty->isDeleted() || !empty->managedObjectContext());
}

// The converted texts and tables are stored as one batch, their files synced together before
// the next commit of the stores that may name them or at the end of the run: a file that cannot
// be synced fails the run. A key reservation names no file and syncs none, so both kinds meet
// the sync at the end of the run: the first file syncs, each of the others fails once (two
// documents leave their texts and tables, two memos their texts).
struct UnsyncedRunCase
{
    const char *name;
    bool documents;
    qsizetype failedSyncs;
};

class UnsyncedTextContentMigrationTest : public TextContentMigrationTest,
                                         public ::testing::WithParamInterface<UnsyncedRunCase>
{
};

TEST_P(UnsyncedTextContentMigrationTest, ARunWhoseFilesCannotBeSyncedFails)
{
    const QString first = page(u"<p>first</p>"_s);
    const QString second = page(u"<p>second</p>"_s);
    if (GetParam().documents) {
        QHTML1Document(first, 1);
        QHTML1Document(second, 2);
    } else {
        memo(u"First"_s, handleFor(first.toUtf8(), u"public.html"_s));
        memo(u"Second"_s, handleFor(second.toUtf8(), u"public.html"_s));
    }
    const TavrelTest::FailingEachSyncOnce faults;

    const VKTActionResultPtr result = migrate();

    ASSERT_TRUE(result->isFailure()) << qPrintable(result->description());
    const Platform::Error documents = result->error()
                                          .userInfoValue(VKTDetailedErrorsKey)
                                          .toMap()
                                          .value(VKTDetailedDocumentsErrorKey)
                                          .value<Platform::Error>();
    const Platform::Error &failed = documents.isNull() ? result->error() : documents;
    EXPECT_EQ(failed.underlyingError().code(), EIO) << qPrintable(failed.debugDescription());
    EXPECT_EQ(faults.failed().size(), GetParam().failedSyncs);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnsyncedTextContentMigrationTest,
                         ::testing::Values(UnsyncedRunCase { "Documents", true, 3 },
                                           UnsyncedRunCase { "Memos", false, 1 }),
                         [](const auto &info) { return std::string(info.param.name); });

// A run that has failed and then cannot sync its files keeps the report of what failed; the
// sync's error comes with it as the underlying error.
TEST_F(TextContentMigrationTest, AFailedRunWhoseFilesCannotBeSyncedKeepsItsDetails)
{
    memo(u"Empty"_s, nullptr);
    VKTDocument *interview = QHTML1Document(page(u"<p>text</p>"_s));
    comment(interview, handleFor(page(u"<p>A remark</p>"_s).toUtf8(), u"public.html"_s));
    comment(interview, handleFor(page(u"<p>Another remark</p>"_s).toUtf8(), u"public.html"_s));
    const TavrelTest::FailingEachSyncOnce faults;

    const VKTActionResultPtr result = migrate();

    ASSERT_TRUE(result->isFailure()) << qPrintable(result->description());
    ASSERT_FALSE(faults.failed().isEmpty());
    EXPECT_EQ(result->error().code(), 138) << qPrintable(result->error().debugDescription());
    EXPECT_EQ(result->error().localizedDescription(), u"Unable to migrate contents."_s);
    const QVariantMap kinds = result->error().userInfoValue(VKTDetailedErrorsKey).toMap();
    EXPECT_EQ(kinds.value(VKTDetailedMemosErrorKey).value<Platform::Error>().code(), 141);
    const Platform::Error sync = result->error().underlyingError();
    EXPECT_EQ(sync.code(), 512) << qPrintable(sync.debugDescription());
    EXPECT_EQ(sync.underlyingError().code(), EIO);
}

TEST_F(TextContentMigrationTest, NothingToConvertIsUnchanged)
{
    {
        VKTActionContext context;
        EXPECT_TRUE(migrate(context)->isUnchanged());
        EXPECT_EQ(context.undoActionName(), u"Migrate Project"_s);
    }
    // A PDF document and a text document already in QHTML2 are left alone and get no record.
    VKTDocument *pdf = document("%PDF-1.4"_ba, u"com.adobe.pdf"_s, VKTRendererTypePDF);
    const QByteArray qhtml2 = "<!DOCTYPE html>\n<html><head></head><body id=\"0\" "
                              "style=\"white-space: pre-wrap;\"><p id=\"1\"><span "
                              "id=\"2\">x</span></p></body></html>";
    VKTDocument *current = document(qhtml2, UTTypeQHTML2);
    VKTContentHandle *handle = current->medium()->contentHandle();
    const VKTActionResultPtr result = migrate();
    EXPECT_TRUE(result->isUnchanged()) << qPrintable(result->description());
    EXPECT_EQ(current->medium()->contentHandle(), handle);
    EXPECT_EQ(contentType(pdf->medium()->contentHandle()), u"com.adobe.pdf"_s);
}

TEST_F(TextContentMigrationTest, CancellingDuringTheDocumentsLeavesMemosAlone)
{
    QHTML1Document(page(u"<p>text</p>"_s));
    VKTMemo *note = memo(u"Note"_s, handleFor(page(u"<p>memo</p>"_s).toUtf8(), u"public.html"_s));

    EXPECT_TRUE(migrate(true)->isCancelled());
    EXPECT_EQ(contentType(note->contentHandle()), u"public.html"_s);
}

TEST_F(TextContentMigrationTest, TheStepsFailWithTheirErrors)
{
    Platform::Error error;
    EXPECT_TRUE(VKTQHTML1StringForContentHandleStep()
                    .QHTML1StringForContentHandle(nullptr, &error)
                    .isNull());
    EXPECT_EQ(error.code(), 141);
    EXPECT_EQ(error.localizedDescription(), u"Missing ContentHandle"_s);

    VKTContentHandle *plain = handleFor("<html>x</html>"_ba, u"public.plain-text"_s);
    EXPECT_TRUE(
        VKTQHTML1StringForContentHandleStep().QHTML1StringForContentHandle(plain, &error).isNull());
    EXPECT_EQ(error.code(), 266);
    EXPECT_EQ(error.localizedDescription(), u"Unknown content type"_s);
    EXPECT_TRUE(error.userInfo().contains(u"ContentHandle"_s));

    // A conversion that validates but says something else is no conversion.
    VKTQHTML2StringFromQHTML1StringStep::setConverterFactory(
        converterWithPass([]() -> std::unique_ptr<VKTAbstractQHTML2ConverterPass> {
            return std::make_unique<AddWordPass>();
        }));
    EXPECT_TRUE(VKTQHTML2StringFromQHTML1StringStep()
                    .QHTML2StringFromQHTML1String(page(u"<p>a</p>"_s), 11, nullptr, nullptr, &error)
                    .isNull());
    EXPECT_EQ(error.code(), 154);
}

// Loads that fail until attempt \a succeedAt (0: never).
class FlakyTableStep final : public VKTHTMLLookupTableForQHTML2StringStep
{
public:
    explicit FlakyTableStep(int succeedAt)
        : m_succeedAt(succeedAt)
    { }
    int attempts = 0;

protected:
    bool attemptLoad(int attempt) override
    {
        ++attempts;
        return m_succeedAt && attempt >= m_succeedAt;
    }

private:
    int m_succeedAt;
};

TEST_F(TextContentMigrationTest, TheLookupTableStepTriesFiveLoads)
{
    const QString text = u"<!DOCTYPE html>\n<html><head></head><body id=\"0\" style=\"white-space: "
                         "pre-wrap;\"><p id=\"1\"><span id=\"2\">x</span></p></body></html>"_s;
    Platform::Error error;
    QList<Platform::Range> ranges { Platform::Range(1, 1) };
    FlakyTableStep lastChance(5);
    EXPECT_TRUE(lastChance.HTMLLookupTableForQHTML2String(text, {}, &ranges, &error));
    EXPECT_EQ(lastChance.attempts, 5);
    // No ranges given: an empty list back.
    EXPECT_TRUE(ranges.isEmpty());

    FlakyTableStep never(0);
    EXPECT_FALSE(never.HTMLLookupTableForQHTML2String(text, {}, nullptr, &error));
    EXPECT_EQ(never.attempts, 5);
    EXPECT_EQ(error.code(), 141);
    EXPECT_EQ(error.localizedDescription(),
              u"Failed to load HTML string in VKTHTMLLookupTableForQHTML2StringStep."_s);
}

TEST_F(TextContentMigrationTest, TheStepsOfADocumentWithControlsRunOnTheCallersThread)
{
    // The migration runs on its action's queue: the places of the replaced form controls are
    // found without the main thread.
    const QString text = page(u"<p>Agree <input type=\"checkbox\" checked> yes</p>"_s);
    Platform::Error error;
    bool ok = false;
    QList<Platform::Range> QHTML2Ranges;
    std::thread worker([&] {
        std::shared_ptr<VKTTextLookupTable> EDRTable;
        const QString composed
            = VKTNFCStringForQHTML1StringStep().NFCStringForQHTML1String(text, &EDRTable);
        bool whitespaceChanged = false;
        QList<QList<VKTEncodedDOMRange>> inputs;
        const QString converted
            = VKTQHTML2StringFromQHTML1StringStep().QHTML2StringFromQHTML1String(
                composed, 11, &whitespaceChanged, &inputs, &error);
        if (converted.isNull() || inputs.value(1).isEmpty())
            return;
        ok = bool(VKTHTMLLookupTableForQHTML2StringStep().HTMLLookupTableForQHTML2String(
            converted, inputs.value(1), &QHTML2Ranges, &error));
    });
    worker.join();
    ASSERT_TRUE(ok) << qPrintable(error.debugDescription());
    ASSERT_EQ(QHTML2Ranges.size(), 1);
    EXPECT_EQ(QHTML2Ranges.first().length, 1);
}

TEST_F(TextContentMigrationTest, TheLocatorsConverterNeedsTextsThatDifferOnlyInWhiteSpace)
{
    std::shared_ptr<VKTTextLookupTable> EDRTable;
    VKTNFCStringForQHTML1StringStep().NFCStringForQHTML1String(page(u"<p>one two</p>"_s),
                                                               &EDRTable);
    ASSERT_TRUE(EDRTable);
    const QString other
        = u"<!DOCTYPE html>\n<html><head></head><body id=\"0\" style=\"white-space: "
          "pre-wrap;\"><p id=\"1\"><span id=\"2\">one three</span></p></body></html>"_s;
    Platform::Error error;
    const auto table = VKTHTMLLookupTableForQHTML2StringStep().HTMLLookupTableForQHTML2String(
        other, {}, nullptr, &error);
    ASSERT_TRUE(table);
    EXPECT_FALSE(VKTQHTML1ToQHTML2LocatorsConverter::converter(EDRTable, table, false, {}, &error));
    EXPECT_EQ(error.code(), 138);
    EXPECT_EQ(error.localizedDescription(), u"Unable to create mapping for locators."_s);
}

} // namespace
