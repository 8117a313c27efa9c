// The lookup tables of documents read from their media's metadata: each of the three tables
// decoded from its stored form; the documented failures, each logged once and remembered (no
// content handle, a missing file, a text table of the wrong type, an archive naming a class that
// is no table, no library context); the per-context cache; and the tables read ahead for many
// documents, against reading each on demand, also after unsaved changes of the metadata and
// handles they were first read through.

#include "DocumentContentFixture.h"

#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTSharedContextCache.h"
#include "Presentation/VKTDocument+VKTLookupTables.h"

#include <QFile>

#include <functional>

namespace {

using PresentationTest::DocumentContentFixture;
using namespace VKTDocumentView;

const QString lookupTablesHTML = QStringLiteral(
    R"(<body id="0"><p id="1"><span id="2">Hello</span><b id="3">you</b></p></body>)");

class DocumentLookupTablesTest : public DocumentContentFixture
{
};

TEST_F(DocumentLookupTablesTest, tablesDecodeAndAreSharedInTheirContext)
{
    VKTDocument *text = documentWithContent(
        VKTRendererTypeText, std::nullopt,
        { { VKTMediumMetadatumNameTextLookupTable, htmlTableArchive(lookupTablesHTML) } });
    const auto table = textLookupTable(text);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->type(), VKTTextLookupTableTypeHTML);
    EXPECT_EQ(table->string(), QStringLiteral("Helloyou"));
    EXPECT_EQ(textLookupTable(text), table); // the same object from the cache

    VKTDocument *pdf = documentWithContent(
        VKTRendererTypePDF, std::nullopt,
        { { VKTMediumMetadatumNamePDFLookupTable, pdfTableData({ u"ab"_qs, u"cde"_qs }) },
          { VKTMediumMetadatumNameSearchLookupTable,
            searchTableArchive({ u"ab"_qs, u"cde"_qs }) } });
    const auto pdfTable = pdfLookupTable(pdf);
    ASSERT_TRUE(pdfTable);
    EXPECT_EQ(pdfTable->numberOfCharactersForPage(1), 3u);
    const auto search
        = std::dynamic_pointer_cast<VKTPagedTextNFCLookupTable>(searchLookupTable(pdf));
    ASSERT_TRUE(search);
    EXPECT_EQ(search->globalString(), QStringLiteral("ab\ncde"));
    EXPECT_EQ(searchLookupTable(pdf), search);

    // Costs are the files' sizes; a cleared cache reads the file again, into a new object.
    VKTModel::cache(project()).removeAll();
    const auto again = textLookupTable(text);
    ASSERT_TRUE(again);
    EXPECT_NE(again, table);
}

// A table replaced on the same medium (the text editor rebuilding a missing or unreadable table
// in the main context): the metadatum is deleted and a new one made with a handle of its own. A
// context that read the old table (the main context keeps its cache as long as the project is
// open) reads the new one at once. An edited text is saved into a new medium, whose
// table is read afresh anyway.
TEST_F(DocumentLookupTablesTest, aReplacedTableIsReadAgain)
{
    VKTDocument *text = documentWithContent(
        VKTRendererTypeText, std::nullopt,
        { { VKTMediumMetadatumNameTextLookupTable, htmlTableArchive(lookupTablesHTML) } });
    const auto before = textLookupTable(text);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->string(), QStringLiteral("Helloyou"));

    VKTMedium *medium = text->medium();
    project()->deleteObject(medium->metadatumWithName(VKTMediumMetadatumNameTextLookupTable));
    auto *replacement = VKTMediumMetadatum::insertInManagedObjectContext(project());
    replacement->setName(VKTMediumMetadatumNameTextLookupTable);
    replacement->setMedium(medium);
    replacement->setContentHandle(contentHandle(htmlTableArchive(
        QStringLiteral(R"(<body id="0"><p id="1"><span id="2">Goodbye</span></p></body>)"))));

    const auto after = textLookupTable(text);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->string(), QStringLiteral("Goodbye"));
    EXPECT_EQ(textLookupTable(text), after);
}

// The text editor stores a table for a text that has none: the failure the main context
// remembered from before does not hide it.
TEST_F(DocumentLookupTablesTest, aTableStoredAfterAFailedReadIsRead)
{
    VKTDocument *text = documentWithContent(VKTRendererTypeText, std::nullopt);
    {
        Platform::CapturingDiagnosticsSink sink;
        ASSERT_FALSE(textLookupTable(text));
    }
    auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(project());
    metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
    metadatum->setMedium(text->medium());
    metadatum->setContentHandle(contentHandle(htmlTableArchive(lookupTablesHTML)));
    const auto table = textLookupTable(text);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->string(), QStringLiteral("Helloyou"));
}

TEST_F(DocumentLookupTablesTest, documentWithoutMediumAsksNothing)
{
    VKTDocument *document = this->document(1, QStringLiteral("no medium"));
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_FALSE(textLookupTable(document));
    EXPECT_FALSE(pdfLookupTable(document));
    EXPECT_FALSE(searchLookupTable(document));
    EXPECT_TRUE(presentationLines(sink).isEmpty());
    EXPECT_EQ(VKTModel::cache(project()).count(), 0);
}

struct LookupTableFailureCase
{
    const char *name;
    const char *metadatum; // the metadatum stored (nullptr: none)
    int content; // 0 an HTML table, 1 an EDR table, 2 a PDF table archived, 3 garbage
    bool removeFile;
    const char *warning; // the start of the one line logged
};

class LookupTableFailureCases : public DocumentContentFixture,
                                public ::testing::WithParamInterface<LookupTableFailureCase>
{
};

TEST_P(LookupTableFailureCases, giveNoTableAndLogOnce)
{
    const LookupTableFailureCase &c = GetParam();
    QMap<QString, QByteArray> metadata;
    if (c.metadatum) {
        QByteArray bytes;
        switch (c.content) {
        case 0:
            bytes = htmlTableArchive(lookupTablesHTML);
            break;
        case 1:
            bytes = edrTableArchive(lookupTablesHTML);
            break;
        case 2:
            bytes = archived(
                VKTPDFLookupTable::lookupTableWithData(nullptr, pdfTableData({ u"ab"_qs })));
            break;
        default:
            bytes = "not an archive";
        }
        metadata.insert(QString::fromLatin1(c.metadatum), bytes);
    }
    VKTDocument *document = documentWithContent(VKTRendererTypeText, std::nullopt, metadata);
    if (c.removeFile) {
        VKTMediumMetadatum *metadatum
            = document->medium()->metadatumWithName(QString::fromLatin1(c.metadatum));
        ASSERT_TRUE(
            QFile::remove(metadatum->contentHandle()->mainContent()->currentURL().toLocalFile()));
    }
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_FALSE(textLookupTable(document));
    EXPECT_FALSE(textLookupTable(document)); // remembered: nothing read, nothing logged again
    const QStringList lines = presentationLines(sink);
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.first().startsWith(QString::fromLatin1(c.warning)))
        << lines.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LookupTableFailureCases,
    ::testing::Values(LookupTableFailureCase { "NoMetadatum", nullptr, 0, false,
                                               "Cannot find content handle data for metadatum" },
                      LookupTableFailureCase { "OtherMetadatumOnly", "PDFLookupTable", 0, false,
                                               "Cannot find content handle data for metadatum" },
                      LookupTableFailureCase { "FileMissing", "TextLookupTable", 0, true,
                                               "Cannot read data for metadatum" },
                      LookupTableFailureCase { "WrongType", "TextLookupTable", 1, false,
                                               "The text lookup table must be of type "
                                               "VKTTextLookupTableTypeHTML" },
                      // The decoder admits only table classes: the PDF table's archive is refused.
                      LookupTableFailureCase { "ClassNotAllowed", "TextLookupTable", 2, false,
                                               "Cannot read lookup table for metadatum" },
                      LookupTableFailureCase { "NotAnArchive", "TextLookupTable", 3, false,
                                               "Cannot read lookup table for metadatum" }),
    [](const ::testing::TestParamInfo<LookupTableFailureCase> &info) { return info.param.name; });

// Tables read ahead, on helper threads or on this one alone, are the ones later reads answer from
// the cache: each text document's table once, a failure logged once and remembered, documents of
// other kinds and repeats left alone.
TEST_F(DocumentLookupTablesTest, tablesReadAheadAreTheOnesReadOnDemand)
{
    for (const int workers : { 0, 1, 3 }) {
        VKTModel::cache(project()).removeAll();
        QList<VKTDocument *> texts;
        for (int i = 0; i < 6; ++i) {
            texts.append(documentWithContent(
                VKTRendererTypeText, std::nullopt,
                { { VKTMediumMetadatumNameTextLookupTable,
                    htmlTableArchive(
                        u"<body id=\"0\"><p id=\"1\">Text %1</p></body>"_qs.arg(i)) } }));
        }
        VKTDocument *broken = documentWithContent(
            VKTRendererTypeText, std::nullopt,
            { { VKTMediumMetadatumNameTextLookupTable, QByteArray("not an archive") } });
        VKTDocument *pdf = documentWithContent(
            VKTRendererTypePDF, std::nullopt,
            { { VKTMediumMetadatumNameSearchLookupTable, searchTableArchive({ u"ab"_qs }) } });
        Platform::CapturingDiagnosticsSink sink;
        prefetchTextLookupTables(
            QList<VKTDocument *>(texts) << broken << pdf << texts.first() << nullptr, workers);
        EXPECT_EQ(VKTModel::cache(project()).count(), 7) << "workers " << workers;
        for (int i = 0; i < texts.size(); ++i) {
            const auto table = textLookupTable(texts.at(i));
            ASSERT_TRUE(table) << "workers " << workers;
            EXPECT_EQ(table->string(), u"Text %1"_qs.arg(i));
            EXPECT_EQ(textLookupTable(texts.at(i)), table);
        }
        EXPECT_FALSE(textLookupTable(broken));
        const QStringList lines = presentationLines(sink);
        ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.first().startsWith(u"Cannot read lookup table for metadatum"_qs));
        EXPECT_EQ(VKTModel::cache(project()).count(), 7) << "read ahead, nothing read again";

        // Stopped after its first table, the tables not read are read on demand as before.
        VKTModel::cache(project()).removeAll();
        int asked = 0;
        prefetchTextLookupTables(texts, workers, [&asked] { return ++asked >= 1; });
        EXPECT_LE(asked, 1) << "asked on this thread once, after the one table it read";
        EXPECT_GE(VKTModel::cache(project()).count(), 1);
        if (workers == 0) {
            EXPECT_EQ(VKTModel::cache(project()).count(), 1);
        }
        for (int i = 0; i < texts.size(); ++i) {
            const auto table = textLookupTable(texts.at(i));
            ASSERT_TRUE(table);
            EXPECT_EQ(table->string(), u"Text %1"_qs.arg(i));
        }
    }
}

// In a context that has resolved none of the tables' content handles (a worker's child context,
// alone or with a shared cache holding some tables), the tables read ahead, their handles looked
// up together, are the ones read on demand one by one, with the same failures logged: no
// metadatum, a handle no library object carries, a missing file.
TEST_F(DocumentLookupTablesTest, tablesReadAheadInAFreshContextAreTheOnesReadOnDemand)
{
    QList<VKTDocument *> documents;
    for (int i = 0; i < 4; ++i) {
        documents.append(documentWithContent(
            VKTRendererTypeText, std::nullopt,
            { { VKTMediumMetadatumNameTextLookupTable,
                htmlTableArchive(u"<body id=\"0\"><p id=\"1\">Text %1</p></body>"_qs.arg(i)) } }));
    }
    documents.append(documentWithContent(VKTRendererTypeText, std::nullopt));
    VKTDocument *unknown = documentWithContent(
        VKTRendererTypeText, std::nullopt,
        { { VKTMediumMetadatumNameTextLookupTable, htmlTableArchive(lookupTablesHTML) } });
    unknown->medium()
        ->metadatumWithName(VKTMediumMetadatumNameTextLookupTable)
        ->setValue(u"contentHandleUUIDData"_qs, QByteArray(16, '\x7f'));
    documents.append(unknown);
    VKTDocument *missing = documentWithContent(
        VKTRendererTypeText, std::nullopt,
        { { VKTMediumMetadatumNameTextLookupTable, htmlTableArchive(lookupTablesHTML) } });
    ASSERT_TRUE(QFile::remove(missing->medium()
                                  ->metadatumWithName(VKTMediumMetadatumNameTextLookupTable)
                                  ->contentHandle()
                                  ->mainContent()
                                  ->currentURL()
                                  .toLocalFile()));
    documents.append(missing);
    ASSERT_TRUE(stores.library()->save());
    ASSERT_TRUE(project()->save());

    struct Read
    {
        QStringList texts; // each document's table text, "-" for none
        QStringList lines; // sorted: helpers log in any order
    };
    const auto readIn = [&](bool ahead, int workers,
                            const std::shared_ptr<VKTModel::ContextCache> &cache) {
        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        child->setParentContext(project()->shared_from_this());
        VKTModel::setLibraryManagedObjectContext(child.get(), stores.library()->shared_from_this());
        if (cache)
            VKTModel::setCache(child.get(), cache);
        QList<VKTDocument *> here;
        for (VKTDocument *document : std::as_const(documents))
            here.append(static_cast<VKTDocument *>(child->objectWithID(document->objectID())));
        Read read;
        Platform::CapturingDiagnosticsSink sink;
        if (ahead)
            prefetchTextLookupTables(here, workers);
        for (VKTDocument *document : std::as_const(here)) {
            const auto table = textLookupTable(document);
            read.texts.append(table ? table->string() : u"-"_qs);
        }
        read.lines = presentationLines(sink);
        read.lines.sort();
        return read;
    };
    const Read alone = readIn(false, 0, nullptr);
    EXPECT_EQ(alone.texts,
              (QStringList { u"Text 0"_qs, u"Text 1"_qs, u"Text 2"_qs, u"Text 3"_qs, u"-"_qs,
                             u"-"_qs, u"-"_qs }));
    ASSERT_EQ(alone.lines.size(), 3) << alone.lines.join(u'\n').toStdString();
    for (const int workers : { 0, 2 }) {
        SCOPED_TRACE(workers);
        const Read ahead = readIn(true, workers, nullptr);
        EXPECT_EQ(ahead.texts, alone.texts);
        EXPECT_EQ(ahead.lines, alone.lines);
        // A shared cache holding the first two tables from an earlier run.
        const auto cache = std::make_shared<VKTModel::ContextCache>();
        {
            auto earlier = VKTManagedObjectContext::make(
                Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
            earlier->setParentContext(project()->shared_from_this());
            VKTModel::setLibraryManagedObjectContext(earlier.get(),
                                                     stores.library()->shared_from_this());
            VKTModel::setCache(earlier.get(), cache);
            for (int i = 0; i < 2; ++i)
                ASSERT_TRUE(textLookupTable(static_cast<VKTDocument *>(
                    earlier->objectWithID(documents.at(i)->objectID()))));
        }
        const Read shared = readIn(true, workers, cache);
        EXPECT_EQ(shared.texts, alone.texts);
        EXPECT_EQ(shared.lines, alone.lines);
    }
}

// Changes made after the tables were first read and not yet saved, in the project context or
// its library: a second read ahead there, and one in a fresh child context, give what reading on
// demand gives, with the same failures logged. The content handles they look up together must
// not answer an old handle, one deleted or no longer carrying the UUID, nor mix up documents.
class ReadAheadChangeCases;

struct ReadAheadChangeCase
{
    const char *name;
    // Changes some of three saved documents whose tables were read (the fixture makes handles).
    std::function<void(ReadAheadChangeCases &, VKTManagedObjectContext *project,
                       Platform::ManagedObjectContext *library, const QList<VKTDocument *> &)>
        change;
    QStringList texts; // each document's table text afterwards, "-" for none
};

void PrintTo(const ReadAheadChangeCase &c, std::ostream *out)
{
    *out << c.name;
}

class ReadAheadChangeCases : public DocumentContentFixture,
                             public ::testing::WithParamInterface<ReadAheadChangeCase>
{
public:
    VKTContentHandle *handleWith(const QString &text)
    {
        return contentHandle(
            htmlTableArchive(u"<body id=\"0\"><p id=\"1\">%1</p></body>"_qs.arg(text)));
    }
    static VKTMediumMetadatum *tableOf(VKTDocument *document)
    {
        return document->medium()->metadatumWithName(VKTMediumMetadatumNameTextLookupTable);
    }
};

TEST_P(ReadAheadChangeCases, readAheadGivesWhatIsReadOnDemand)
{
    const ReadAheadChangeCase &c = GetParam();
    QList<VKTDocument *> documents;
    for (int i = 0; i < 3; ++i) {
        documents.append(documentWithContent(
            VKTRendererTypeText, std::nullopt,
            { { VKTMediumMetadatumNameTextLookupTable,
                htmlTableArchive(u"<body id=\"0\"><p id=\"1\">Text %1</p></body>"_qs.arg(i)) } }));
    }
    ASSERT_TRUE(stores.library()->save());
    ASSERT_TRUE(project()->save());
    // Read once, so that the context remembers the handles and caches the tables.
    prefetchTextLookupTables(documents, 0);
    for (VKTDocument *document : std::as_const(documents))
        ASSERT_TRUE(textLookupTable(document));

    c.change(*this, project(), stores.library(), documents);
    project()->processPendingChanges();

    struct Read
    {
        QStringList texts;
        QStringList lines;
    };
    const auto readAll = [](const QList<VKTDocument *> &here, bool ahead, int workers) {
        Read read;
        Platform::CapturingDiagnosticsSink sink;
        if (ahead)
            prefetchTextLookupTables(QList<VKTDocument *>(here) << here, workers);
        for (VKTDocument *document : here) {
            const auto table = textLookupTable(document);
            read.texts.append(table ? table->string() : u"-"_qs);
        }
        read.lines = presentationLines(sink);
        read.lines.sort();
        return read;
    };
    const auto inChild = [&](bool ahead, int workers) {
        auto child = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        child->setParentContext(project()->shared_from_this());
        VKTModel::setLibraryManagedObjectContext(child.get(), stores.library()->shared_from_this());
        QList<VKTDocument *> here;
        for (VKTDocument *document : std::as_const(documents))
            here.append(static_cast<VKTDocument *>(child->objectWithID(document->objectID())));
        return readAll(here, ahead, workers);
    };

    // The second run in the context that read before the change.
    const Read again = readAll(documents, true, 2);
    EXPECT_EQ(again.texts, c.texts);
    VKTModel::cache(project()).removeAll();
    const Read onDemand = readAll(documents, false, 0);
    EXPECT_EQ(onDemand.texts, c.texts);
    EXPECT_EQ(again.lines, onDemand.lines);

    const Read childOnDemand = inChild(false, 0);
    EXPECT_EQ(childOnDemand.texts, c.texts);
    for (const int workers : { 0, 2 }) {
        SCOPED_TRACE(workers);
        const Read ahead = inChild(true, workers);
        EXPECT_EQ(ahead.texts, c.texts);
        EXPECT_EQ(ahead.lines, childOnDemand.lines);
    }
}

using Fixture = ReadAheadChangeCases;
using ProjectContext = VKTManagedObjectContext;
using LibraryContext = Platform::ManagedObjectContext;
using Documents = QList<VKTDocument *>;

INSTANTIATE_TEST_SUITE_P(
    Changes, ReadAheadChangeCases,
    ::testing::Values(
        ReadAheadChangeCase {
            "HandleReplaced",
            [](Fixture &f, ProjectContext *, LibraryContext *, const Documents &d) {
                Fixture::tableOf(d.at(1))->setContentHandle(f.handleWith(u"New"_qs));
            },
            { u"Text 0"_qs, u"New"_qs, u"Text 2"_qs } },
        ReadAheadChangeCase {
            "MetadatumReplaced",
            [](Fixture &f, ProjectContext *project, LibraryContext *, const Documents &d) {
                project->deleteObject(Fixture::tableOf(d.at(1)));
                auto *metadatum = VKTMediumMetadatum::insertInManagedObjectContext(project);
                metadatum->setName(VKTMediumMetadatumNameTextLookupTable);
                metadatum->setMedium(d.at(1)->medium());
                metadatum->setContentHandle(f.handleWith(u"New"_qs));
            },
            { u"Text 0"_qs, u"New"_qs, u"Text 2"_qs } },
        ReadAheadChangeCase {
            "MetadataSwapped",
            [](Fixture &, ProjectContext *, LibraryContext *, const Documents &d) {
                VKTMediumMetadatum *first = Fixture::tableOf(d.at(0));
                VKTMediumMetadatum *second = Fixture::tableOf(d.at(1));
                const QByteArray data = first->contentHandleUUIDData();
                first->setContentHandleUUIDData(second->contentHandleUUIDData());
                second->setContentHandleUUIDData(data);
            },
            { u"Text 1"_qs, u"Text 0"_qs, u"Text 2"_qs } },
        ReadAheadChangeCase {
            "TwoDocumentsOneHandle",
            [](Fixture &, ProjectContext *, LibraryContext *, const Documents &d) {
                Fixture::tableOf(d.at(1))->setContentHandleUUIDData(
                    Fixture::tableOf(d.at(2))->contentHandleUUIDData());
            },
            { u"Text 0"_qs, u"Text 2"_qs, u"Text 2"_qs } },
        ReadAheadChangeCase {
            "HandleDeletedInTheLibrary",
            [](Fixture &, ProjectContext *, LibraryContext *library, const Documents &d) {
                library->deleteObject(Fixture::tableOf(d.at(1))->contentHandle());
                library->processPendingChanges();
            },
            { u"Text 0"_qs, u"-"_qs, u"Text 2"_qs } },
        ReadAheadChangeCase {
            "HandleNoLongerCarriesTheUUID",
            [](Fixture &, ProjectContext *, LibraryContext *, const Documents &d) {
                Fixture::tableOf(d.at(1))->contentHandle()->setValue(u"uuidData"_qs,
                                                                     QByteArray(16, '\x7e'));
            },
            { u"Text 0"_qs, u"-"_qs, u"Text 2"_qs } },
        ReadAheadChangeCase {
            "TableRemoved",
            [](Fixture &, ProjectContext *project, LibraryContext *, const Documents &d) {
                project->deleteObject(Fixture::tableOf(d.at(1)));
            },
            { u"Text 0"_qs, u"-"_qs, u"Text 2"_qs } }),
    [](const ::testing::TestParamInfo<ReadAheadChangeCase> &info) { return info.param.name; });

TEST_F(DocumentLookupTablesTest, contextWithoutLibraryAnswersNoneWithAWarning)
{
    VKTDocument *text = documentWithContent(
        VKTRendererTypeText, std::nullopt,
        { { VKTMediumMetadatumNameTextLookupTable, htmlTableArchive(lookupTablesHTML) } });
    const auto library = VKTModel::libraryManagedObjectContext(project());
    VKTModel::setLibraryManagedObjectContext(project(), nullptr);
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_FALSE(textLookupTable(text));
    VKTModel::setLibraryManagedObjectContext(project(), library);
    EXPECT_EQ(presentationLines(sink), QStringList { QStringLiteral("Need Library Context") });
    EXPECT_TRUE(textLookupTable(text)); // nothing was cached
}

} // namespace
