// The importer's driver and errors: which files are read and which refused (namespace, version,
// well-formedness, document types), the schema warning, GUIDs and the registry, the summary and
// the progress, and the names and user infos of the errors.

#include "QDPXImportFixture.h"

#include "ModelKit/Model/VKTTag.h"
#include "Platform/XML/XMLDocument.h"

using namespace Qt::StringLiterals;
using namespace QDPXTest;

namespace {

// Runs the importer on small project texts with one or two creation steps overridden, so that the
// results show the driver's own decisions. One subclass answers unchanged, one calls back into the
// test from within the import, and one inserts a record and can fail in a later step. The tests
// then read the action result: a plain success, a mixed result whose error carries the summary
// rows, or a failure with a code. The tests at the end call static helpers on errors and element
// names and need no import.
class QDPXDriver : public ImporterTest
{
};

// The driver alone: every creation step answers unchanged.
class Stubbed : public VKTImportQDPXProjectFromFile
{
public:
    using VKTImportQDPXProjectFromFile::VKTImportQDPXProjectFromFile;
    VKTActionResultPtr createProjectAndUsers(VKTProjectProxy **) override
    {
        // Unchanged is not a failure: a clean file run through this step still ends as a success,
        // so the rows and errors seen in the tests come from reading the file.
        return VKTActionResult::unchanged();
    }
};

// The rows say what a complete run of the stubbed steps left behind.
TEST_F(QDPXDriver, ReadsOnlyVersionOneAndRefusesWhatItCannotRead)
{
    struct Case
    {
        const char *name;
        QByteArray xml;
        // Together with the rows this gives three outcomes: false means refused with 179, true
        // without rows a plain success, and true with rows a mixed result.
        bool completes;
        QStringList rowsContaining; // the start of each row's description
    };
    // The 1.0 name stands only in the schema location and the element itself has no namespace. A
    // search of the raw text for the version would wrongly accept this file.
    const QByteArray schemaOnly
        = "<?xml version=\"1.0\"?>\n<Project "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
          "xsi:schemaLocation=\"urn:QDA-XML:project:1.0 Project.xsd\" name=\"Study\"/>";
    // The entity b expands to just sixteen letters, four times "aaaa". The file is refused for
    // having a document type at all, not for the size of the expansion.
    const QByteArray doctype
        = "<?xml version=\"1.0\"?>\n<!DOCTYPE Project [<!ENTITY a \"aaaa\">"
          "<!ENTITY b \"&a;&a;&a;&a;\">]>\n<Project xmlns=\"urn:QDA-XML:project:"
          "1.0\" name=\"&b;\"/>";
    const QByteArray external = "<?xml version=\"1.0\"?>\n<!DOCTYPE Project SYSTEM "
                                "\"file:///etc/passwd\">\n<Project xmlns=\"urn:QDA-XML:project:"
                                "1.0\" name=\"x\"/>";
    // Users is never closed, but the namespace is right, so the repaired document still passes the
    // version check.
    const QByteArray broken = "<?xml version=\"1.0\"?>\n<Project xmlns=\"urn:QDA-XML:project:1.0\" "
                              "name=\"Study\"><Users></Project>";
    const QByteArray prefixed = "<?xml version=\"1.0\"?>\n<qda:Project xmlns:qda=\"urn:QDA-XML:"
                                "project:1.0\" name=\"Study\"/>";
    const Case cases[] = {
        { "the 1.0 namespace", projectDocument(), true, {} },
        { "a prefixed 1.0 namespace", prefixed, true, {} },
        { "another version", projectDocument().replace("1.0\"", "1.1\""), false, {} },
        { "the version only in the schema location", schemaOnly, false, {} },
        { "no version at all", "<?xml version=\"1.0\"?><Project name=\"Study\"/>", false, {} },
        { "a document type with entities", doctype, false, {} },
        { "a document type naming an external subset", external, false, {} },
        { "not XML", "this is not a project", false, {} },
        { "no bytes", QByteArray(), false, {} },
        { "not well-formed, repaired",
          broken,
          true,
          { u"The project file was repaired while reading."_s } },
        { "breaking the schema",
          projectDocument(u"<Unknown/>"_s),
          true,
          { u"The project file does not follow the REFI-QDA schema."_s } },
    };
    // The rows are independent, since each has an import of its own.
    for (const Case &c : cases) {
        const VKTActionResultPtr result = run<Stubbed>(c.xml);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->hasCompleted(), c.completes) << c.name;
        if (!c.completes) {
            EXPECT_TRUE(result->isFailure()) << c.name;
            // All refusals share one code and one text, whatever the cause, so a caller cannot
            // tell from the code why a file was rejected.
            EXPECT_EQ(result->error().code(), 179) << c.name;
            EXPECT_EQ(result->error().localizedDescription(),
                      u"The project file is corrupted. Please try creating a new export file."_s)
                << c.name;
            EXPECT_EQ(result->error().localizedRecoverySuggestion(),
                      u"If the error persists, please contact support for the application this "
                      u"project was exported with."_s)
                << c.name;
            // A refused file has no rows to compare.
            continue;
        }
        if (c.rowsContaining.isEmpty()) {
            EXPECT_TRUE(result->isSuccess())
                << c.name << " " << rows(result).join(u'|').toStdString();
            continue;
        }
        ASSERT_TRUE(result->isMixed()) << c.name;
        // A mixed result completes and still carries an error. That error is the container for the
        // summary, so its presence alone does not mean that the import failed.
        EXPECT_EQ(result->error().code(), 261) << c.name;
        EXPECT_EQ(result->error().localizedDescription(), u"Project import finished."_s);
        const QStringList found = rows(result);
        for (const QString &start : c.rowsContaining) {
            // Searched within the row and not at its start, because a row's text begins with the
            // status and the title, as in "2 Invalid project file: ...".
            EXPECT_TRUE(std::any_of(found.cbegin(), found.cend(),
                                    [&](const QString &row) { return row.contains(start); }))
                << c.name << ": " << found.join(u'|').toStdString();
        }
    }
}

// Hostile or broken bytes never crash: each is refused as corrupt or read as repaired.
TEST_F(QDPXDriver, HostileBytesAreRefusedOrRepaired)
{
    // Without its end tag the document stays open, and the loop then nests ten thousand elements
    // that are never closed. This strains anything that walks the tree by recursion.
    QByteArray deep = projectDocument().replace("</Project>", "");
    for (int i = 0; i < 10000; ++i)
        deep += "<a>";
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE Project [<!ENTITY l0 \"ha\">";
    // Every entity is twice the one before it, so l9 stands for 512 times "ha", 1024 characters.
    // The growth doubles with each level while the file grows by one declaration.
    for (int i = 1; i < 10; ++i)
        laughs += QByteArray("<!ENTITY l") + QByteArray::number(i) + " \"" + QByteArray("&l")
            + QByteArray::number(i - 1) + ";" + QByteArray("&l") + QByteArray::number(i - 1)
            + ";\">";
    laughs += "]>\n<Project xmlns=\"urn:QDA-XML:project:1.0\" name=\"&l9;\"/>";
    // The accented letter is encoded as the two bytes C3 A9, which are swapped for FF FE. Neither
    // of these can occur in UTF-8, so the name is undecodable while the rest of the file is
    // intact.
    const QByteArray invalidUTF8
        = projectDocument(u""_s, u"name=\"St\u00e9dy\""_s).replace("\xc3\xa9", "\xff\xfe");
    for (const QByteArray &xml : { deep, laughs, invalidUTF8 }) {
        const VKTActionResultPtr result = run<Stubbed>(xml);
        ASSERT_TRUE(result);
        // Either outcome is accepted, as it may depend on how far the parser can recover. A
        // completed run must admit the repair in a row, so damage never passes silently.
        if (result->hasNotCompleted())
            EXPECT_EQ(result->error().code(), 179);
        else
            EXPECT_TRUE(rows(result).join(u'|').contains(u"repaired"_s))
                << rows(result).join(u'|').toStdString();
    }
}

// The schema row lists where the file breaks the schema, line by line.
TEST_F(QDPXDriver, SchemaRowNamesTheLinesOfTheProblems)
{
    const VKTActionResultPtr result = run<Stubbed>(projectDocument(u"<Unknown/>\n<Other/>\n"_s));
    ASSERT_TRUE(result->isMixed());
    const QList<VKTConversionResult> summary = VKTConversionResult::summaryOfError(result->error());
    // Two unknown elements still give a single row; the separate problems are lines within its
    // description.
    ASSERT_EQ(summary.size(), 1);
    EXPECT_EQ(summary.first().status, 2);
    // The leading line break shows that a problem starts a line of its own, with the line number
    // in front of the colon.
    EXPECT_TRUE(summary.first().userFacingDescription.contains(u"\n3: "_s))
        << summary.first().userFacingDescription.toStdString();
}

class GUIDProbe : public VKTImportQDPXProjectFromFile
{
public:
    using VKTImportQDPXProjectFromFile::VKTImportQDPXProjectFromFile;
    // Called from the overridden step, so calls made in it belong to the running import and the
    // rows they cause appear in its result. It must be set in the prepare callback, before the
    // import starts.
    std::function<void(GUIDProbe &)> atProject;
    VKTActionResultPtr createProjectAndUsers(VKTProjectProxy **) override
    {
        // Calling an empty std::function throws, so a probe without a callback just succeeds.
        if (atProject)
            atProject(*this);
        return VKTActionResult::success();
    }
};

TEST_F(QDPXDriver, GUIDsNameOneUUIDWhateverTheirCaseAndBraces)
{
    const QUuid uuid(u"b86192c2-19d1-4ab3-82ce-6086b0054924"_s);
    struct Case
    {
        const char *name;
        QString GUID;
        QUuid expected; // null: none
        bool derived;
    };
    // A text that is no UUID gets a version 5 UUID, computed from a fixed namespace and the
    // lower-case text. "c001" and "C001" therefore give the same value in every run, and
    // references in the file still meet their object. Changing the namespace would change all
    // derived identifiers.
    const Case cases[] = {
        { "lower case", u"b86192c2-19d1-4ab3-82ce-6086b0054924"_s, uuid, false },
        { "upper case in braces", u"{B86192C2-19D1-4AB3-82CE-6086B0054924}"_s, uuid, false },
        { "white space around", u"  B86192C2-19D1-4AB3-82CE-6086B0054924\n"_s, uuid, false },
        { "blank", u" \n "_s, QUuid(), false },
        { "empty", u""_s, QUuid(), false },
        { "all zero", u"00000000-0000-0000-0000-000000000000"_s, QUuid(), false },
        { "no UUID", u"c001"_s,
          QUuid::createUuidV5(QUuid(u"6f1c4b2e-8d3a-5e7f-9a10-2b4c6d8e0f12"_s), u"c001"_s), true },
        { "no UUID, other case", u"C001"_s,
          QUuid::createUuidV5(QUuid(u"6f1c4b2e-8d3a-5e7f-9a10-2b4c6d8e0f12"_s), u"c001"_s), true },
    };
    const VKTActionResultPtr result
        = run<GUIDProbe>(projectDocument(), nullptr, nullptr, nullptr, [&](GUIDProbe &importer) {
              // This lambda is stored and runs after the enclosing one has returned, so what it
              // captures by reference must belong to the test body, as the cases do.
              importer.atProject = [&](GUIDProbe &self) {
                  for (const Case &c : cases)
                      EXPECT_EQ(self.UUIDFromGUID(c.GUID), c.expected) << c.name;
              };
          });
    // The texts that are no GUIDs give one row for the whole import.
    ASSERT_TRUE(result->isMixed());
    // Both c001 and C001 were replaced, yet there is one row. The blank and empty texts add none.
    EXPECT_EQ(
        rows(result),
        QStringList { u"2 Invalid project file: Identifiers that are not GUIDs were replaced."_s });
}

// A second object under one GUID is a red row, keeps its place in the project under a UUID of
// its own, and references keep finding the first.
TEST_F(QDPXDriver, SecondObjectOfOneGUIDGetsAFreshUUID)
{
    // Declared outside the callbacks because the identifiers are compared again once the import
    // has ended.
    VKTTag *first = nullptr;
    VKTTag *second = nullptr;
    const QUuid shared(u"B86192C2-19D1-4AB3-82CE-6086B0054924"_s);
    const VKTActionResultPtr result
        = run<GUIDProbe>(projectDocument(), nullptr, nullptr, nullptr, [&](GUIDProbe &importer) {
              importer.atProject = [&](GUIDProbe &self) {
                  first = VKTTag::insertInManagedObjectContext(project());
                  first->setName(u"Joy"_s);
                  second = VKTTag::insertInManagedObjectContext(project());
                  second->setName(u"Fear"_s);
                  // The two spellings differ in case and braces but give the same UUID, so the
                  // second registration collides with the first.
                  first->setUUID(self.UUIDFromGUID(u"{b86192c2-19d1-4ab3-82ce-6086b0054924}"_s));
                  EXPECT_TRUE(self.addQDPXCreatedEntityByUUID(first->UUID(), first));
                  second->setUUID(self.UUIDFromGUID(u"B86192C2-19D1-4AB3-82CE-6086B0054924"_s));
                  // False tells the caller that the identifier is taken. The entry is not
                  // overwritten, which the next line proves by still finding the first object.
                  EXPECT_FALSE(self.addQDPXCreatedEntityByUUID(second->UUID(), second));
                  EXPECT_EQ(self.createdEntity(shared), first);
                  // A null UUID registers nothing and is no duplicate.
                  EXPECT_TRUE(self.addQDPXCreatedEntityByUUID(QUuid(), second));
              };
          });
    ASSERT_TRUE(result->isMixed());
    EXPECT_EQ(first->UUID(), shared);
    // By the end of the run the second object has an identifier that is neither the shared one nor
    // null, so both objects can be told apart.
    EXPECT_NE(second->UUID(), shared);
    EXPECT_FALSE(second->UUID().isNull());
    // In this text "First" is the newcomer that was turned away, Fear, and "second" the object
    // already registered, Joy. The names are quoted, so they are set before the objects are
    // registered.
    EXPECT_EQ(rows(result),
              QStringList { u"3 Invalid project file: Globally unique identifier is not unique. "
                            u"First: Code \"Fear\", second: Code \"Joy\". Please contact support "
                            u"for the application this project was exported with."_s });
}

// Steps that make a record and then complete or fail at the last step.
class CountingProbe : public VKTImportQDPXProjectFromFile
{
public:
    using VKTImportQDPXProjectFromFile::VKTImportQDPXProjectFromFile;
    // Dereferenced without a check in the step below, so the prepare callback has to set it before
    // the import runs.
    VKTActionContext *actions = nullptr;
    bool failNetworks = false;
    VKTActionResultPtr createProjectAndUsers(VKTProjectProxy **proxy) override
    {
        VKTProjectProxy *record = nullptr;
        // The call returns only when the block has finished, so the captured pointer is set before
        // it is handed on.
        actions->libraryContext()->performAndWait([&] {
            record = VKTProjectProxy::insertInManagedObjectContext(actions->libraryContext().get());
            record->setName(u"Study"_s);
        });
        // The proxy is optional for the caller, and the other tests pass none.
        if (proxy)
            *proxy = record;
        return VKTActionResult::success();
    }
    VKTActionResultPtr createNetworks() override
    {
        // The domain and code are arbitrary; the test expects the driver to return this very error
        // as its result.
        return failNetworks ? VKTActionResult::failureWithError(Platform::Error(u"Test"_s, 7))
                            : VKTActionResult::unchanged();
    }
};

TEST_F(QDPXDriver, ReportsNinetyEightUnitsAndSetsCountsOnlyAfterACompleteRun)
{
    for (const bool fail : { false, true }) {
        // A new monitor for each pass, as its total would otherwise run on from the first import
        // into the second.
        CountingMonitor monitor;
        VKTProjectProxy *proxy = nullptr;
        const VKTActionResultPtr result = run<CountingProbe>(projectDocument(), &proxy, &monitor,
                                                             nullptr, [&](CountingProbe &importer) {
                                                                 importer.actions = &context;
                                                                 importer.failNetworks = fail;
                                                             });
        // The record is handed out even when a later step fails, so a caller can hold a proxy for
        // an import that did not complete.
        ASSERT_NE(proxy, nullptr);
        if (fail) {
            EXPECT_TRUE(result->isFailure());
            EXPECT_EQ(result->error().code(), 7);
            // Eight units short of the full 98: they are reported only once the step for networks
            // has not failed.
            EXPECT_EQ(monitor.reported, 90u);
            // An invalid value means the count was never set. That differs from the zero of a
            // complete run on an empty project, so unknown and none stay distinct.
            EXPECT_FALSE(proxy->numberOfDocuments().isValid());
            EXPECT_FALSE(proxy->numberOfTags().isValid());
        } else {
            EXPECT_TRUE(result->isSuccess());
            EXPECT_EQ(monitor.reported, 98u);
            EXPECT_EQ(proxy->numberOfDocuments().toULongLong(), 0u);
            EXPECT_EQ(proxy->numberOfQuotations().toULongLong(), 0u);
            EXPECT_EQ(proxy->numberOfTags().toULongLong(), 0u);
            EXPECT_EQ(proxy->numberOfMemos().toULongLong(), 0u);
        }
    }
}

TEST(QDPXErrors, ElementsAreNamedByNameThenGUIDThenKind)
{
    struct Case
    {
        const char *xml;
        QString expected;
    };
    // A blank name or guid counts as missing and the next choice is used: two spaces as a name
    // lead to TextSource. The kind is the element name without its prefix, so q:PDFSource gives
    // PDFSource.
    const Case cases[] = {
        { "<TextSource name=\"Interview\" guid=\"g\"/>", u"Interview"_s },
        { "<TextSource name=\"\" guid=\"b86192c2\"/>", u"b86192c2"_s },
        { "<TextSource name=\"  \"/>", u"TextSource"_s },
        { "<q:PDFSource xmlns:q=\"urn:x\" guid=\" \"/>", u"PDFSource"_s },
    };
    for (const Case &c : cases) {
        const auto document = Platform::XMLDocument::fromData(QByteArray(c.xml));
        ASSERT_TRUE(document) << c.xml;
        EXPECT_EQ(VKTImportQDPXProjectFromFile::userfacingElementName(document->root()), c.expected)
            << c.xml;
    }
    // A null node has no name, guid or kind, and falls back to a fixed word so that a message is
    // never left with a gap.
    EXPECT_EQ(VKTImportQDPXProjectFromFile::userfacingElementName(Platform::XMLNode()),
              u"Entity"_s);
}

TEST(QDPXErrors, UserInfoHoldsOnlyWhatIsGiven)
{
    const QVariantMap onlySuggestion
        = VKTImportQDPXProjectFromFile::userInfoForErrorWithLocalizedDescription(
            QString(), u"Try again."_s, {});
    // The null description and the empty cause leave no keys behind. The whole map is compared, so
    // an extra key with an empty value would fail.
    EXPECT_EQ(onlySuggestion,
              (QVariantMap { { Platform::LocalizedRecoverySuggestionErrorKey, u"Try again."_s } }));
    const Platform::Error entry = VKTImportQDPXProjectFromFile::entryErrorOfFile(
        QUrl::fromLocalFile(u"/tmp/Study.qdpx"_s), u"sources/a.txt"_s, {});
    EXPECT_EQ(entry.code(), 141);
    // The text names the archive by its file name alone, not by the folder it lies in.
    EXPECT_EQ(entry.localizedDescription(),
              u"Could not locate file sources/a.txt in vrqproj archive at Study.qdpx.\n\nError "
              u"code: 141"_s);
    EXPECT_EQ(entry.localizedRecoverySuggestion(),
              u"Please contact support and supply the file you were trying to import."_s);
    // A status as the last argument selects the text for a failed close and is quoted in it;
    // without one the text is about an entry that could not be located.
    const Platform::Error closing = VKTImportQDPXProjectFromFile::entryErrorOfFile(
        QUrl::fromLocalFile(u"/tmp/Study.qdpx"_s), u"sources/a.txt"_s, {}, -105);
    EXPECT_TRUE(closing.localizedDescription().startsWith(
        u"Error closing file sources/a.txt in vrqproj archive at Study.qdpx: -105\n\n"_s));
}

} // namespace
