// The reference-manager import: the settings' dictionary form; the export's reader (element
// names in any case, the first-child text rule, the url sections, hostile XML refused); the PDF
// search (names in NFD, the parent folder, regular files only, one walk per folder); and the
// import over real stores (documents of files and of abstracts, groups, names, comments, the
// summary, a second run, a record without title).

#include "DataImport/VKTImportReferenceManagerAction.h"
#include "DataImport/VKTParseReferenceManagerXMLAction.h"
#include "DataImport/VKTReferenceManagerImportSettings.h"

#include "../EditingActions/PdfFixture.h"
#include "ImportRunFixture.h"

#include "EditingActions/VKTPlainTextComment.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMedium.h"
#include "Shell/VKTApplicationState.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Records = VKTImportReferenceManagerAction::Records;

// --- Settings ---

TEST(ReferenceManagerSettings, DefaultsMissingKeysAndRoundTrip)
{
    // A fresh object has four of the fourteen switches on. The map is walked in the order of its
    // keys, so the expected list is alphabetical.
    const VKTReferenceManagerImportSettings defaults;
    const QVariantMap dictionary = defaults.toDictionary();
    EXPECT_EQ(dictionary.size(), 14);
    QStringList on;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        if (it.value().toBool())
            on.append(it.key());
    EXPECT_EQ(
        on,
        (QStringList { u"kDocumentGroupFromType"_s, u"kDocumentNameFromFirstAuthor"_s,
                       u"kDocumentNameFromPublishingYear"_s, u"kImportAbstractWhenNoDocument"_s }));
    // What the application state registers is a fresh object's dictionary.
    EXPECT_EQ(VKTApplicationState::registeredDefaults()
                  .value(u"VKTReferenceManagerImportSettings"_s)
                  .toMap(),
              dictionary);
    // A missing key is off, not its default; a missing dictionary turns everything off.
    const auto partial = VKTReferenceManagerImportSettings::initWithDictionary(
        { { u"kDocumentGroupFromYear"_s, true } });
    EXPECT_TRUE(partial.documentGroupFromYear());
    EXPECT_FALSE(partial.documentGroupFromType());
    EXPECT_FALSE(partial.importAbstractWhenNoDocument());
    // Fourteen times false: the dictionary always names all the switches, including those that are
    // off.
    EXPECT_EQ(VKTReferenceManagerImportSettings::initWithDictionary({}).toDictionary().values(),
              QVariantList(14, false));
    // Every switch alone survives the round trip.
    for (const auto &entry : VKTReferenceManagerImportSettings::switches()) {
        // Starts with everything off and turns on one switch through its member pointer. A switch
        // lost in either direction would come back off, and two switches sharing a key would not
        // come back as they were.
        VKTReferenceManagerImportSettings one
            = VKTReferenceManagerImportSettings::initWithDictionary({});
        one.*entry.member = true;
        EXPECT_EQ(VKTReferenceManagerImportSettings::initWithDictionary(one.toDictionary()), one)
            << entry.key;
    }
}

// --- The reader ---

class ReferenceManagerReader : public DataImportTest::ImportRun
{
protected:
    // Writes the XML to a file, runs the reader on it and returns the action, from which a test
    // takes the records. The outcome of the run goes to `result`, as some tests expect a failure
    // or a cancel.
    std::shared_ptr<VKTParseReferenceManagerXMLAction>
    read(const QByteArray &xml, VKTActionResultPtr *result, std::function<bool()> cancel = {})
    {
        const auto action = std::make_shared<VKTParseReferenceManagerXMLAction>(
            project, QUrl::fromLocalFile(writeFile(u"export.xml"_s, xml)));
        *result = run(action, std::move(cancel));
        return action;
    }
    Records readRecords(const QByteArray &body)
    {
        VKTActionResultPtr result;
        const auto action = read("<xml><records>" + body + "</records></xml>", &result);
        // A successful read counts as "unchanged": it only fills the action's records and alters
        // nothing in the project.
        EXPECT_TRUE(result->isUnchanged()) << result->description().toStdString();
        return action->records();
    }
};

TEST_F(ReferenceManagerReader, ElementsAndTheirText)
{
    // Names are compared without regard to case, so "AUTHOR" gives an author, but they must match
    // in full: "authors" gives none. List values are added in document order and repeated ones are
    // kept, as with the two years 2010.
    const Records records = readRecords(
        "<record><AUTHOR>Smith, J.</AUTHOR><authors>not read</authors><author>Doe</author>"
        "<titles><title><style face=\"normal\">Styled</style><style>second</style></title>"
        "<title><!-- note -->after a comment</title><title>  </title></titles>"
        "<year>2010</year><year>2010</year><abstract>&amp;amp; &amp;lt;b&amp;gt;</abstract>"
        "<ref-type name=\"Journal Article\">17</ref-type><ref-type>no name</ref-type>"
        "<qd:notes xmlns:qd=\"urn:x\">prefixed</qd:notes><notes>first</notes><notes>last</notes>"
        "<database>My Library.enl</database><keyword>k</keyword><number>3</number>"
        "</record>"
        // A record after elements that fill the record before it (end tags are not tracked).
        "<year>1999</year><record><title>Second</title></record>");
    ASSERT_EQ(records.size(), 2);
    const VKTReferenceManagerRecord &first = *records.at(0);
    EXPECT_EQ(first.authors(), (QStringList { u"Smith, J."_s, u"Doe"_s }));
    // The first child's text, a first "style" element's, nothing after a comment; blanks stay.
    EXPECT_EQ(first.titles(), (QStringList { u"Styled"_s, u"  "_s }));
    EXPECT_EQ(first.years(), (QStringList { u"2010"_s, u"2010"_s, u"1999"_s }));
    // Escaped twice in the export: the parser resolves one level, the reader the other.
    EXPECT_EQ(first.abstract(), u"& <b>"_s);
    // The type comes from the "name" attribute, not from the element's text. The second ref-type
    // has no name and does not wipe out the first.
    EXPECT_EQ(first.refType(), u"Journal Article"_s);
    // A field with a single value is overwritten by each later element, so the last note wins.
    EXPECT_EQ(first.notes(), u"last"_s);
    EXPECT_EQ(first.databaseName(), u"My Library.enl"_s);
    EXPECT_EQ(first.keywords(), QStringList { u"k"_s });
    EXPECT_EQ(first.numbers(), QStringList { u"3"_s });
    EXPECT_EQ(records.at(1)->titles(), QStringList { u"Second"_s });
}

TEST_F(ReferenceManagerReader, URLsGoWhereTheirSectionSays)
{
    // An url belongs to the section that was opened last. The title and the unknown element leave
    // pdf-urls open, so "b.pdf" still counts as a PDF. The url after the year stands in no section
    // any more and goes into neither list.
    const Records records = readRecords(
        "<record><urls><pdf-urls><url>internal-pdf://1/a.pdf</url><title>T</title>"
        "<unknown/><url>b.pdf</url></pdf-urls><web-urls><url>http://x</url></web-urls>"
        "<year>2001</year><url>dropped</url></urls></record>");
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0)->PDFURLStrings(),
              (QStringList { u"internal-pdf://1/a.pdf"_s, u"b.pdf"_s }));
    EXPECT_EQ(records.at(0)->webURLStrings(), QStringList { u"http://x"_s });
}

TEST_F(ReferenceManagerReader, TheRootIsNeverARecordAndElementsBeforeTheFirstFillNothing)
{
    VKTActionResultPtr result;
    // The root element may be called "record" and still starts none, so its title has nowhere to
    // go.
    auto action = read("<record><title>root</title></record>", &result);
    EXPECT_TRUE(result->isUnchanged());
    EXPECT_TRUE(action->records().isEmpty());
    // The section opened before the record ends where the record begins, so "x.pdf" is dropped.
    // The one opened inside it outlasts the record's end tag, so "y.pdf" still goes to that
    // record.
    action = read("<xml><pdf-urls/><title>before</title><RECORD><url>x.pdf</url>"
                  "<pdf-urls/></RECORD><url>y.pdf</url></xml>",
                  &result);
    ASSERT_EQ(action->records().size(), 1);
    // A record starts its own section: its first url follows no pdf-urls and is dropped.
    EXPECT_EQ(action->records().at(0)->PDFURLStrings(), QStringList { u"y.pdf"_s });
    EXPECT_TRUE(action->records().at(0)->titles().isEmpty());
}

TEST_F(ReferenceManagerReader, FilesThatCannotBeReadFailWithoutRecords)
{
    // Well-formed, but 10,000 levels deep; the nesting alone has to make the read fail.
    QByteArray nested;
    for (int i = 0; i < 10000; ++i)
        nested += "<record>";
    for (int i = 0; i < 10000; ++i)
        nested += "</record>";
    // These inputs must all end in the same failure. In the entity case each level is ten times
    // the one before: 10 characters for a, 100 for b, 1,000 for c and 10,000 for d. It is the
    // expansion that gets refused, as the text as written is short.
    const struct
    {
        const char *name;
        QByteArray xml;
    } cases[] = {
        { "empty", "" },
        { "not well-formed", "<xml><record><title>x</record></xml>" },
        { "an external entity",
          "<?xml version=\"1.0\"?><!DOCTYPE xml [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
          "<xml><record><title>&x;</title></record></xml>" },
        { "billion laughs",
          "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
          "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
          "<!ENTITY d "
          "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><l><record><title>&d;</title></record></l>" },
        { "10,000 nested records", "<xml>" + nested + "</xml>" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VKTActionResultPtr result;
        const auto action = read(c.xml, &result);
        ASSERT_TRUE(result->isFailure());
        EXPECT_EQ(result->error().code(), 262);
        EXPECT_EQ(result->error().localizedDescription(),
                  u"Unable to load reference manager file."_s);
        // Some of these files go wrong only after a record has begun. What had been read up to
        // then must not be left in the action.
        EXPECT_TRUE(action->records().isEmpty());
    }
    // No file at all.
    const auto missing = std::make_shared<VKTParseReferenceManagerXMLAction>(
        project, QUrl::fromLocalFile(scratch.filePath(u"none.xml"_s)));
    // A file that does not exist gives the same error code as one that cannot be parsed.
    EXPECT_EQ(run(missing)->error().code(), 262);
}

TEST_F(ReferenceManagerReader, ACancelStopsTheWalk)
{
    VKTActionResultPtr result;
    int asked = 0;
    // The first four questions are answered with no and the fifth with yes, so the cancel comes
    // when the reader is already at work. Fewer than the three records may then be there.
    const auto action = read("<xml><record><title>a</title></record><record><title>b</title>"
                             "</record><record/></xml>",
                             &result, [&] { return ++asked > 4; });
    EXPECT_TRUE(result->isCancelled());
    EXPECT_LT(action->records().size(), 3);
}

// --- The PDF search ---

class ReferencePDFSearch : public ::testing::Test
{
protected:
    // Creates a file below the test's root together with its folders. The search goes by names, so
    // the content does not matter and a single byte will do.
    QString file(const QString &relative, const QByteArray &bytes = "x")
    {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    // Runs one search as a record would and returns the path found, relative to the root, or an
    // empty string. It also checks that the record has a loadable address exactly when the search
    // says yes.
    QString found(const QStringList &strings, const QString &folder)
    {
        VKTReferenceManagerRecord record;
        record.setPDFURLStrings(strings);
        const bool answer = record.checkFilesWithPath(root.filePath(folder), &index);
        EXPECT_EQ(answer, !record.loadableDocumentURL().isEmpty());
        return answer
            ? QDir(root.path()).relativeFilePath(record.loadableDocumentURL().toLocalFile())
            : QString();
    }
    // Must stay declared before `root`, which is initialised from its path; members are
    // initialised in the order of their declaration.
    QTemporaryDir folder;
    QDir root { folder.path() };
    // Shared by all the searches of a test, as it is by the records of one import, so that a
    // folder already walked need not be walked again.
    VKTReferenceManagerFileIndex index;
};

TEST_F(ReferencePDFSearch, NamesFoundBelowTheFolderOrItsParent)
{
    // The "ü" is written as "u" and a combining mark. To the file system this is a different name
    // from the one with the single character, so the search has to bring both to one form before
    // it compares them.
    const QString decomposed = u"Mu\u0308ller.pdf"_s;
    file(u"library/export/"_s + u"Paper.pdf"_s);
    file(u"library/PDF/1234/"_s + decomposed);
    file(u"library/PDF/paper-case.pdf"_s);
    file(u"library/PDF/Both.pdf"_s);
    // A folder named like the PDF is not a file: the file of that name deeper is taken.
    QDir().mkpath(root.filePath(u"library/export/Folder.pdf/inner"_s));
    file(u"library/export/Folder.pdf/inner/Folder.pdf"_s);
    QDir().mkpath(root.filePath(u"library/export/Empty.pdf"_s));
    file(u"library/PDF/Dossier \u00e9t\u00e9/Ein Papier \u00fcber.pdf"_s);
    const struct
    {
        const char *name;
        QStringList strings;
        QString expected;
    } cases[] = {
        { "internal-pdf name in the folder",
          { u"internal-pdf://0/Paper.pdf"_s },
          u"library/export/Paper.pdf"_s },
        { "precomposed name, decomposed file, sibling folder",
          { u"internal-pdf://1234/M\u00fcller.pdf"_s },
          u"library/PDF/1234/"_s + decomposed },
        { "a bare name as it is", { u"Both.pdf"_s }, u"library/PDF/Both.pdf"_s },
        { "a trailing slash ignored",
          { u"internal-pdf://9/Both.pdf/"_s },
          u"library/PDF/Both.pdf"_s },
        { "internal-pdf:// alone skipped, the next string wins",
          { u"internal-pdf://"_s, u"Paper.pdf"_s, u"Both.pdf"_s },
          u"library/export/Paper.pdf"_s },
        { "another case is another name", { u"Paper-Case.pdf"_s }, QString() },
        { "an absolute path never matches",
          { root.filePath(u"library/PDF/Both.pdf"_s) },
          QString() },
        { "a file URL never matches", { u"file:///tmp/Both.pdf"_s }, QString() },
        { "a folder is not taken",
          { u"Folder.pdf"_s },
          u"library/export/Folder.pdf/inner/Folder.pdf"_s },
        { "an empty folder of the name is nothing", { u"Empty.pdf"_s }, QString() },
        { "spaces and non-ASCII in folder and name",
          { u"internal-pdf://7/Ein Papier \u00fcber.pdf"_s },
          u"library/PDF/Dossier \u00e9t\u00e9/Ein Papier \u00fcber.pdf"_s },
        { "a file named by a second record found again",
          { u"internal-pdf://8/Ein Papier \u00fcber.pdf"_s },
          u"library/PDF/Dossier \u00e9t\u00e9/Ein Papier \u00fcber.pdf"_s },
        { "nothing", {}, QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The search starts in library/export and then goes to the parent, library, which is how
        // the files in the sibling folder PDF are reached.
        EXPECT_EQ(found(c.strings, u"library/export"_s), c.expected);
    }
    // Every search above walked the two folders once.
    EXPECT_EQ(index.walkedFolderCount(), 2);
}

TEST_F(ReferencePDFSearch, LinksAreNotFollowed)
{
    // A folder of its own outside the root. Its file could be reached only through one of the two
    // links made below.
    QTemporaryDir outside;
    QFile secret(QDir(outside.path()).filePath(u"Secret.pdf"_s));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.close();
    file(u"export/x"_s);
    ASSERT_TRUE(QFile::link(outside.path(), root.filePath(u"export/linked"_s)));
    ASSERT_TRUE(QFile::link(secret.fileName(), root.filePath(u"export/Linked.pdf"_s)));
    // The first search would have to enter a linked folder, the second to accept a linked file.
    // Neither happens.
    EXPECT_EQ(found({ u"Secret.pdf"_s }, u"export"_s), QString());
    EXPECT_EQ(found({ u"Linked.pdf"_s }, u"export"_s), QString());
    // A folder that is not there, nor its parent, finds nothing.
    EXPECT_EQ(found({ u"x"_s }, u"gone/missing"_s), QString());
}

TEST_F(ReferencePDFSearch, EntriesTakenAsAPlainListingGivesThem)
{
    file(u"export/.Hidden.pdf"_s);
    file(u"export/.cache/Cached.pdf"_s);
    // Opening a FIFO to look at it would block, as nobody writes to it, so a walk that opened each
    // entry would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.filePath(u"export/Pipe.pdf"_s)).constData(), 0600),
              0);
    // A name that is not UTF-8 neither stops the folder's walk nor hides its neighbours.
    const QByteArray latin1 = QFile::encodeName(root.filePath(u"export/odd"_s)) + "/Caf\xe9.pdf";
    QDir().mkpath(root.filePath(u"export/odd"_s));
    const int raw = ::open(latin1.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(raw, 0);
    ::close(raw);
    file(u"export/odd/Next.pdf"_s);
    // Two spellings of one name in one folder: the one a plain listing gives first wins.
    const QString composed = u"\u00c9t\u00e9.pdf"_s;
    const QString decomposed = u"E\u0301te\u0301.pdf"_s;
    file(u"export/twins/"_s + composed);
    file(u"export/twins/"_s + decomposed);
    // Left unsorted, so that it shows the order in which the directory itself gives its entries.
    // Which spelling comes first differs between file systems, so the expected name is read from
    // here instead of being fixed.
    const QStringList listed
        = QDir(root.filePath(u"export/twins"_s)).entryList(QDir::Files, QDir::Unsorted);
    // Makes sure that the file system keeps both spellings as two files; on one that merges them
    // the case below would prove nothing.
    ASSERT_EQ(listed.size(), 2);
    // A deep tree.
    QString deep = u"export/deep"_s;
    // Builds 64 nested folders, d0 to d63, with the file at the bottom.
    for (int level = 0; level < 64; ++level)
        deep += u"/d%1"_s.arg(level);
    file(deep + u"/Deep.pdf"_s);

    // Counts the process's open descriptors through /proc. The listing itself may need one, but it
    // does so in both counts, which leaves the comparison right.
    const auto openDescriptors = [] {
        return QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    };
    // Taken before the first search, so that a folder the walk leaves open raises the second
    // count.
    const qsizetype descriptorsBefore = openDescriptors();
    const struct
    {
        const char *name;
        QString string;
        QString expected;
    } cases[] = {
        { "a dot file is a file", u".Hidden.pdf"_s, u"export/.Hidden.pdf"_s },
        { "a dot folder is walked", u"Cached.pdf"_s, u"export/.cache/Cached.pdf"_s },
        { "a FIFO is not a file", u"Pipe.pdf"_s, QString() },
        { "the neighbour of a name that is not UTF-8", u"Next.pdf"_s, u"export/odd/Next.pdf"_s },
        { "of two spellings, the first listed", composed, u"export/twins/"_s + listed.first() },
        { "a file 64 folders down", u"Deep.pdf"_s, deep + u"/Deep.pdf"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(found({ c.string }, u"export"_s), c.expected);
    }
    // Every folder the walk opened is closed again.
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    // The temporary folder's clean-up cannot spell that name again.
    ::unlink(latin1.constData());
}

// --- The import ---

class ReferenceManagerImport : public DataImportTest::ImportRun
{
protected:
    // The PDF lies beside the export folder and not in it, so an import finds it only by looking
    // through the parent folder as well.
    void SetUp() override
    {
        DataImportTest::ImportRun::SetUp();
        QDir().mkpath(scratch.filePath(u"export"_s));
        QDir().mkpath(scratch.filePath(u"PDF"_s));
        QFile pdf(scratch.filePath(u"PDF/Paper.pdf"_s));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write(EditingActionsTest::pdfBytes(1));
    }
    // Writes the records to the export file, which a later call overwrites, and runs reader and
    // import as one action. A completed run is saved in two steps, from the worker's contexts to
    // those of the stores and from there to the stores, so that a test can check the result
    // through `project`.
    VKTActionResultPtr import(const QByteArray &records,
                              const VKTReferenceManagerImportSettings &settings = {})
    {
        const QString path = scratch.filePath(u"export/Library.xml"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<xml><records>" + records + "</records></xml>");
        // Closed before the run, so that the action reads the whole file and not what has left the
        // buffer so far.
        file.close();
        const auto action = std::make_shared<VKTParseImportReferenceManagerAction>(
            project, QUrl::fromLocalFile(path), settings);
        // On a thread of its own in contexts of their own, as the pipeline's background queue
        // runs it (documents of files are made only there); this thread serves the stores.
        auto library = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        // Both worker contexts are children of the stores' contexts. Nothing the action does
        // reaches the stores' contexts until the children are saved.
        library->setParentContext(LibraryTest::unowned(stores.library()));
        auto projectChild = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
        projectChild->setParentContext(LibraryTest::unowned(stores.project()));
        VKTActionContext context;
        context.setLibraryContext(library);
        context.setProjectContext(projectChild);
        VKTActionResultPtr result;
        // Set by the worker and read by this thread, hence atomic.
        std::atomic<bool> done = false;
        // The thread works on this function's local variables by reference, so it must be joined
        // before the function returns.
        std::thread worker([&] {
            projectChild->performAndWait([&] {
                // The data folder and the link from project to library must be set on the new
                // contexts before the action runs in them.
                VKTModel::setDataURL(library.get(), stores.dataURL());
                VKTModel::setLibraryManagedObjectContext(projectChild.get(), library);
                VKTProgressMonitor monitor;
                monitor.performBlock([&] { result = context.performAction(action); });
                lastUndoName = context.undoActionName();
                // A failed or cancelled run is not saved, so what it made stays in the child
                // contexts and goes away with them.
                if (result->hasCompleted()) {
                    Platform::Error error;
                    EXPECT_TRUE(projectChild->save(&error))
                        << error.debugDescription().toStdString();
                    library->performAndWait([&] {
                        EXPECT_TRUE(library->save(&error))
                            << error.debugDescription().toStdString();
                    });
                }
            });
            done = true;
        });
        // This thread has to go on handling events while the worker runs. Waiting in join()
        // straight away would block the stores that the worker depends on, and neither thread
        // would get any further.
        EXPECT_TRUE(
            TavrelTest::processEventsUntil([&] { return done.load(); }, std::chrono::seconds(60)));
        worker.join();
        // The worker's saves reached only the parent contexts; these two write the changes on.
        stores.library()->save();
        stores.project()->save();
        // The run is finished on this thread, so the context is moved from the worker's contexts
        // to those of the stores first. It is told whether the run completed; after a failed one,
        // the library's files must be as they were before.
        context.setLibraryContext(LibraryTest::unowned(stores.library()));
        context.setProjectContext(LibraryTest::unowned(stores.project()));
        context.finishSuccessfully(result->hasCompleted());
        return result;
    }
    VKTDocument *document(const QString &name) const
    {
        for (VKTDocument *document : project->documents())
            if (document->name() == name)
                return document;
        return nullptr;
    }
    static QStringList groupsOf(VKTDocument *document)
    {
        QStringList names;
        for (VKTEntityGroup *group : document->entityGroupsIncludedIn())
            names.append(group->name());
        names.sort();
        return names;
    }
    // Goes through all the groups of that name and does not stop at the first. A missing group
    // gives an empty list, just like a group without documents.
    QStringList membersOf(const QString &group) const
    {
        QStringList names;
        for (VKTEntityGroup *found : project->entityGroups())
            if (found->name() == group)
                for (VKTDocument *document : found->includedDocuments())
                    names.append(document->name());
        names.sort();
        return names;
    }
    // Puts each row of the conversion report on one line as status, title and description. Title
    // and description are filled in by a single arg() call, so a percent sign in the title cannot
    // be mistaken for a place.
    static QStringList summary(const VKTActionResultPtr &result)
    {
        QStringList lines;
        for (const VKTConversionResult &row : VKTConversionResult::summaryOfError(result->error()))
            lines.append(u"%1 %2: %3"_s.arg(row.status).arg(row.title, row.userFacingDescription));
        return lines;
    }
    // The lines of a text as the text view reads it back (its empty paragraphs left out).
    static QStringList linesOf(const QString &text)
    {
        return text.split(u'\n', Qt::SkipEmptyParts);
    }
    // Reads the first comment only; a document without comments gives an empty list.
    static QStringList commentOf(VKTDocument *document)
    {
        return document->comments().isEmpty() ? QStringList()
                                              : linesOf(document->comments().first()->plainText());
    }
    // Reads the page as it was stored. If that cannot be done the list is empty, which no test
    // expects, so the comparison fails.
    static QStringList textOf(VKTDocument *document)
    {
        return linesOf(
            VKTPlainTextComment::plainTextOfStoredPage(document->medium()->contentHandle())
                .value_or(QString()));
    }
};

TEST_F(ReferenceManagerImport, RecordsBecomeDocumentsOfFilesOrAbstractsWithASummary)
{
    // Three records for the three outcomes: one whose PDF is found, one with just an abstract, and
    // one with neither. The first also mixes blank and unused elements into those that do count.
    const VKTActionResultPtr result
        = import("<record><database>My Library.enl</database><source-app>Manager</source-app>"
                 "<ref-type name=\"Journal Article\"/><contributors><authors><author>Smith</author>"
                 "<author>Jones</author></authors></contributors><titles><title>Paper title</title>"
                 "</titles><dates><year>2010</year></dates><urls><pdf-urls>"
                 "<url>internal-pdf://7/Paper.pdf</url></pdf-urls><web-urls><url>http://a</url>"
                 "<url> </url></web-urls></urls><auth-address>no</auth-address>"
                 "<AuthorAddress>Uni A</AuthorAddress><notes>A note</notes></record>"
                 "<record><author>(null)</author><year>1999</year><title>From abstract</title>"
                 "<abstract>What it is about.</abstract></record>"
                 "<record><title>Nothing at all</title></record>");
    ASSERT_TRUE(result->isMixed()) << result->description().toStdString();
    EXPECT_EQ(result->error().code(), 142);
    // The conversion report's heading.
    EXPECT_EQ(result->error().localizedDescription(),
              u"Reference manager data imported with warnings."_s);
    // The report lists only what needs a word. The record whose PDF was found is missing from it,
    // and the number at the start tells the replaced content (2) from the record that made no
    // document (3).
    EXPECT_EQ(summary(result),
              (QStringList {
                  u"2 (1999) - From abstract: Document was created from reference manager meta "
                  "data because its content was unavailable."_s,
                  u"3 Nothing at all: Content and abstract missing. No Document generated."_s }));
    EXPECT_EQ(lastUndoName, u"Import Reference Manager Data"_s);
    ASSERT_EQ(project->documents().size(), 2);

    VKTDocument *paper = document(u"Smith (2010) - Paper title"_s);
    ASSERT_TRUE(paper);
    EXPECT_EQ(paper->rendererType(), VKTRendererTypePDF);
    // The library group drops the extension from "My Library.enl". By default co-authors get no
    // groups, so Jones does not appear here.
    EXPECT_EQ(groupsOf(paper),
              (QStringList { u"Publication Type::Journal Article"_s, u"RM-Import"_s,
                             u"RM-LastImport"_s, u"RM-Library::My Library"_s }));
    // The web addresses under their heading (a blank one left out), then the author address
    // and the note, each on its line.
    EXPECT_EQ(commentOf(paper),
              (QStringList { u"Web URLs"_s, u"http://a"_s, u"Uni A"_s, u"A note"_s }));

    // The exporter's "(null)" counts as no author, so the name begins with the year.
    VKTDocument *abstract = document(u"(1999) - From abstract"_s);
    ASSERT_TRUE(abstract);
    EXPECT_EQ(textOf(abstract),
              (QStringList { u"From abstract"_s, u"Abstract"_s, u"What it is about."_s }));
    // A document made from an abstract is put in a group of its own. The record names no type and
    // no database, so the groups for those are not made.
    EXPECT_EQ(groupsOf(abstract),
              (QStringList { u"Abstract"_s, u"RM-Import"_s, u"RM-LastImport"_s }));
    EXPECT_TRUE(abstract->comments().isEmpty());
}

TEST_F(ReferenceManagerImport, SettingsChooseGroupsNamesAndSkippedRecords)
{
    // All the switches are turned off first, so the result depends on the five set here and not on
    // the defaults.
    VKTReferenceManagerImportSettings settings
        = VKTReferenceManagerImportSettings::initWithDictionary({});
    settings.setDocumentGroupForCoAuthors(true);
    settings.setDocumentGroupFromYear(true);
    settings.setDocumentGroupFromVolume(true);
    settings.setDocumentGroupFromPeriodical(true);
    settings.setDocumentNameFromFirstAuthor(true);
    const VKTActionResultPtr result = import(
        "<record><author>A1</author><author>A2</author><author>A3</author><year>2001</year>"
        "<volume>4</volume><full-title>Journal</full-title><title>T1</title>"
        "<web-urls><url> </url></web-urls><pdf-urls><url>Paper.pdf</url></pdf-urls></record>"
        "<record><title>Skipped</title><abstract>not used</abstract></record>",
        settings);
    ASSERT_TRUE(result->isMixed()) << result->description().toStdString();
    // The same kind of record gave a document in the test before. With the switch for abstracts
    // off, it is skipped and reported.
    EXPECT_EQ(summary(result),
              QStringList { u"2 Skipped: Document was skipped because its content was "
                            "unavailable."_s });
    ASSERT_EQ(project->documents().size(), 1);
    VKTDocument *made = project->documents().first();
    // The record has a year, but the switch that puts it into the name is off.
    EXPECT_EQ(made->name(), u"A1 - T1"_s);
    // The group switch is for co-authors: A2 and A3 get a group each, the first author A1 does
    // not.
    EXPECT_EQ(
        groupsOf(made),
        (QStringList { u"Author::A2"_s, u"Author::A3"_s, u"Periodical::Journal"_s, u"RM-Import"_s,
                       u"RM-LastImport"_s, u"Volume::4"_s, u"Year::2001"_s }));
    // Blank web addresses still give the heading.
    EXPECT_EQ(commentOf(made), QStringList { u"Web URLs"_s });
}

TEST_F(ReferenceManagerImport, DocumentNames)
{
    // This action is never run; it only lends its naming method. That is why it needs no records
    // and its path need not exist.
    const auto action = std::make_shared<VKTImportReferenceManagerAction>(
        project, QUrl::fromLocalFile(u"/x/Library"_s), VKTReferenceManagerImportSettings(),
        Records {});
    // A part is left out of the name, along with its brackets or dash, when its switch is off,
    // when it is missing or when it reads "(null)". If nothing is left, there is no name at all,
    // which is not the same as an empty one. A line feed in the title becomes a blank.
    const struct
    {
        const char *name;
        QStringList authors, years, titles;
        bool author, year;
        std::optional<QString> expected;
    } cases[] = {
        { "both",
          { u"Smith"_s },
          { u"2010"_s },
          { u"Title"_s },
          true,
          true,
          u"Smith (2010) - Title"_s },
        { "author only",
          { u"Smith"_s },
          { u"2010"_s },
          { u"Title"_s },
          true,
          false,
          u"Smith - Title"_s },
        { "year only",
          { u"Smith"_s },
          { u"2010"_s },
          { u"Title"_s },
          false,
          true,
          u"(2010) - Title"_s },
        { "(null) author",
          { u"(null)"_s },
          { u"2010"_s },
          { u"Title"_s },
          true,
          true,
          u"(2010) - Title"_s },
        { "no year", { u"Smith"_s }, {}, { u"Title"_s }, true, true, u"Smith - Title"_s },
        { "(null) title alone", {}, {}, { u"(null)"_s }, true, true, std::nullopt },
        { "a title of two lines on one", {}, {}, { u"Two\nlines"_s }, true, true, u"Two lines"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VKTReferenceManagerImportSettings settings;
        settings.setDocumentNameFromFirstAuthor(c.author);
        settings.setDocumentNameFromPublishingYear(c.year);
        // The action is the same for all rows, so the settings are replaced before each name is
        // made.
        action->setImportSettings(settings);
        VKTReferenceManagerRecord record;
        record.setAuthors(c.authors);
        record.setYears(c.years);
        record.setTitles(c.titles);
        EXPECT_EQ(action->createDocumentNameFrom(record), c.expected);
    }
    // Either part may be absent, as "(null)" or as no value. The other is then the whole content,
    // without a heading.
    EXPECT_EQ(VKTImportReferenceManagerAction::createContentFromAbstract(u"A"_s, u"(null)"_s),
              u"A"_s);
    EXPECT_EQ(VKTImportReferenceManagerAction::createContentFromAbstract(std::nullopt, u"T"_s),
              u"T"_s);
}

TEST_F(ReferenceManagerImport, ASecondRunMovesTheLastImportGroup)
{
    // "Mixed" is the expected success here: a document made from an abstract brings a warning with
    // it.
    ASSERT_TRUE(import("<record><title>First</title><abstract>a</abstract></record>")->isMixed());
    ASSERT_TRUE(import("<record><title>Second</title><abstract>b</abstract></record>")->isMixed());
    // The second run empties the group of the last import before it fills it, while the general
    // group keeps the documents of both runs.
    EXPECT_EQ(membersOf(u"RM-LastImport"_s), QStringList { u"Second"_s });
    EXPECT_EQ(membersOf(u"RM-Import"_s), (QStringList { u"First"_s, u"Second"_s }));
    // A file without records: only the last run's group goes.
    EXPECT_TRUE(import("")->isSuccess());
    EXPECT_TRUE(membersOf(u"RM-LastImport"_s).isEmpty());
    // The documents themselves stay; it is only their place in the last run's group that is lost.
    EXPECT_EQ(project->documents().size(), 2);
}

TEST_F(ReferenceManagerImport, ARecordWithoutTitleStopsEverythingAndTakesItsFilesBack)
{
    const QStringList filesBefore = libraryFiles();
    // The first record is in order and names a PDF that exists. The second has no title, and this
    // must undo the import as a whole and not just leave out that one record.
    const VKTActionResultPtr result
        = import("<record><title>Good</title><pdf-urls><url>Paper.pdf</url></pdf-urls></record>"
                 "<record><author>No title</author></record>");
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 262);
    EXPECT_EQ(result->error().localizedDescription(),
              u"Invalid reference manager data file format: missing title."_s);
    EXPECT_TRUE(project->documents().isEmpty());
    EXPECT_TRUE(project->entityGroups().isEmpty());
    // The library folder must hold the same files as before, without a copy of Paper.pdf from the
    // first record.
    EXPECT_EQ(libraryFiles(), filesBefore);
}

} // namespace
