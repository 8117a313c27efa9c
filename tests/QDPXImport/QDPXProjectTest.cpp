// The project, its record, owner and users, the codes of the code book with their colours and
// comments, and the users and codes of the peer files of other programs.

#include "QDPXImportFixture.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace QDPXTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Feeds REFI-QDA project XML, written in place or taken from fixture files, to the import and
// checks what it leaves in the project store. A test builds or loads the document, hands it to
// run(), and then compares the result's rows with users, owner and codes fetched afresh from the
// store. The helpers of the class do that fetching inside performAndWait() and hand the values out
// through captured locals, which works because the call blocks until the block has run. Table
// tests go through several documents in one test body, so they tear the fixture down and set it up
// again before each case.
class QDPXProject : public ImporterTest
{
protected:
    // The names of the users besides the super user, sorted.
    QStringList userNames() const
    {
        QStringList names;
        project()->performAndWait([&] {
            for (Platform::ManagedObject *object :
                 Store::findAll(*project(), VKTUser::entityName()))
                if (auto *user = dynamic_cast<VKTUser *>(object);
                    user && user->UUID() != VKTUser::superUserUUID())
                    names.append(user->name());
        });
        // The store promises no order for a fetch without one, while the tests compare the whole
        // list element by element. Expected lists therefore have to be written in sorted order
        // too.
        names.sort();
        return names;
    }
    VKTProject *theProject() const
    {
        // Stays null when the store has no project or the object found is of another type, so a
        // test that can meet this asserts on it before use.
        VKTProject *found = nullptr;
        project()->performAndWait([&] {
            found = dynamic_cast<VKTProject *>(
                Store::findFirst(*project(), VKTProject::entityName(), {}));
        });
        return found;
    }
    VKTTag *code(const QString &name) const
    {
        // Looks for the full name with its levels, such as "Root::A", not for the last part alone.
        // Null means that no code has exactly this name.
        VKTTag *found = nullptr;
        project()->performAndWait([&] {
            found = dynamic_cast<VKTTag *>(
                Store::findFirstByAttribute(*project(), VKTTag::entityName(), u"name"_s, name));
        });
        return found;
    }
    // The import falls back on this user, so its name is in the expected list of every case, and
    // it is the owner wherever the file settles on none.
    QString local() const { return VKTUser::systemUserName(); }
};

TEST_F(QDPXProject, MakesTheRecordAndTheProjectWithItsOwner)
{
    VKTProjectProxy *proxy = nullptr;
    const VKTActionResultPtr result = run(
        projectDocument(u"<Users><User name=\"Ann\" guid=\"10000000-0000-0000-0000-000000000001\"/>"
                        u"</Users>"_s,
                        u"name=\"Study\" creationDateTime=\"2024-09-15T15:36:45Z\" "
                        u"creatingUserGUID=\"10000000-0000-0000-0000-000000000001\""_s),
        &proxy);
    ASSERT_TRUE(result->isSuccess()) << rows(result).join(u'|').toStdString();
    ASSERT_NE(proxy, nullptr);
    VKTProject *study = theProject();
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->name(), u"Study"_s);
    // The Z of the attribute marks UTC, so the expected time is built in UTC as well; built as
    // local time it would be off by the zone's offset.
    EXPECT_EQ(study->creationDate(), QDateTime(QDate(2024, 9, 15), QTime(15, 36, 45), Qt::UTC));
    // Ann becomes the owner because creatingUserGUID of the root names her GUID. The record keeps
    // the owner's name too, so both places are checked.
    EXPECT_EQ(study->owner()->name(), u"Ann"_s);
    EXPECT_EQ(study->owner()->UUID(), QUuid(u"10000000-0000-0000-0000-000000000001"_s));
    EXPECT_EQ(proxy->ownerName(), u"Ann"_s);
    EXPECT_EQ(proxy->name(), u"Study"_s);
    // This UUID is what ties the project in its store to its record; both sides must hold the same
    // bytes.
    EXPECT_EQ(study->projectProxyUUIDData(), proxy->uuidData());
    // The record opens without a password: it holds a current verifier of the empty one.
    EXPECT_TRUE(VKTProjectProxy::isCurrentProjectPasswordHash(proxy->passwordHash()));
    EXPECT_TRUE(proxy->checkPassword(QString()));
    EXPECT_FALSE(proxy->hasPassword());
    EXPECT_FALSE(study->allowsDuplicateTagQuotationLinksValue());
    // The document defines no code and no colour, so the colours counted here do not come from it.
    EXPECT_GT(count(VKTColor::entityName()), 0);
    EXPECT_EQ(count(VKTProject::entityName()), 1);
}

TEST_F(QDPXProject, UsersAndOwner)
{
    const QString a = u"10000000-0000-0000-0000-000000000001"_s;
    const QString b = u"20000000-0000-0000-0000-000000000002"_s;
    struct Case
    {
        const char *name;
        QString body;
        QString rootAttributes;
        // Compared with userNames(), so sorted, without the super user and with the current user
        // included.
        QStringList users;
        QString owner; // empty: the current user
        // The complete list of rows, not a selection: an empty list means that the import must
        // report nothing. %SUPER% stands for the super user's name, which is filled in at run
        // time.
        QStringList rows;
    };
    // An unknown creating user makes the current user the owner without a row. Two Users called
    // Ann end as a single user. A missing name and one of blanks alone are treated alike, and the
    // GUID becomes the name. Bob, who carries the super user's GUID, is still expected in the
    // list; since userNames() leaves out the holder of that UUID, he must have been given another
    // one.
    const Case cases[] = {
        { "no Users element",
          {},
          u"name=\"S\""_s,
          { local() },
          {},
          { u"1 No User Information Found: Project does not contain user information. All user "
            u"info will be set to the default user."_s } },
        { "a creating user that is no User",
          u"<Users><User name=\"Ann\" guid=\"%1\"/></Users>"_s.arg(a),
          u"name=\"S\" creatingUserGUID=\"%1\""_s.arg(b),
          { u"Ann"_s, local() },
          {},
          {} },
        { "two Users of one name",
          u"<Users><User name=\"Ann\" guid=\"%1\"/><User name=\"Ann\" guid=\"%2\"/></Users>"_s.arg(
              a, b),
          u"name=\"S\" creatingUserGUID=\"%1\""_s.arg(b),
          { u"Ann"_s, local() },
          u"Ann"_s,
          {} },
        { "a User without a name is named by its GUID",
          u"<Users><User guid=\"%1\"/><User name=\" \" guid=\"%2\"/></Users>"_s.arg(a, b),
          u"name=\"S\" creatingUserGUID=\"%1\""_s.arg(a),
          { a, b, local() },
          a,
          {} },
        { "a User of the super user's GUID",
          u"<Users><User name=\"Bob\" guid=\"C32A2BD5-537F-4838-8B17-DF9EFBAFDF4B\"/></Users>"_s,
          u"name=\"S\""_s,
          { u"Bob"_s, local() },
          {},
          { u"3 Invalid project file: Globally unique identifier is not unique. First: User "
            u"\"Bob\", second: User \"%SUPER%\". Please contact support for the application this "
            u"project was exported with."_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp() and TearDown() once around the whole test body, not around a
        // loop pass. Without this pair the users of one case would still be there in the next.
        // TearDown() comes first because the fixture is already set up on entry, and the last pass
        // leaves it set up for the framework's own TearDown().
        TearDown();
        SetUp();
        QList<Platform::ManagedObject *> registered;
        QString superName;
        const VKTActionResultPtr result = run<VKTImportQDPXProjectFromFile>(
            projectDocument(c.body, c.rootAttributes), nullptr, nullptr, nullptr, {},
            [&](VKTImportQDPXProjectFromFile &importer) {
                // createdEntity() tells which object a GUID of the file ended as. It is asked in
                // the last callback of run(), once the import has made its objects.
                registered = { importer.createdEntity(QUuid(a)), importer.createdEntity(QUuid(b)) };
                if (auto *user
                    = dynamic_cast<VKTUser *>(importer.createdEntity(VKTUser::superUserUUID())))
                    superName = user->name();
            });
        ASSERT_TRUE(result->hasCompleted());
        QStringList expected = c.rows;
        // Rows without the placeholder stay as they are, so the replacement can run for every
        // case.
        expected.replaceInStrings(u"%SUPER%"_s, superName);
        EXPECT_EQ(rows(result), expected);
        EXPECT_EQ(userNames(), c.users);
        EXPECT_EQ(theProject()->owner()->name(), c.owner.isEmpty() ? local() : c.owner);
        // The name is a plain C string; without the string_view, == would compare two addresses
        // instead of the text.
        if (std::string_view(c.name) == "two Users of one name") {
            // One user under both GUIDs, the second its UUID.
            EXPECT_EQ(registered.value(0), registered.value(1));
            EXPECT_EQ(theProject()->owner()->UUID(), QUuid(b));
        }
    }
}

TEST_F(QDPXProject, CodesOfTheCodeBook)
{
    // Root is not codable and holds A, which holds B. The GUID of A is in capitals and braces and
    // that of B is bare, and the two colours have six digits and three, so both spellings of each
    // are read.
    const QString body = u"<CodeBook><Codes>"
                         u"<Code name=\"Root\" guid=\"aaaaaaaa-0000-0000-0000-000000000001\" "
                         u"isCodable=\"false\">"
                         u"<Code name=\"A\" guid=\"{AAAAAAAA-0000-0000-0000-000000000002}\" "
                         u"color=\"#33cc33\"><Description>About A</Description>"
                         u"<Code name=\"B\" guid=\"aaaaaaaa-0000-0000-0000-000000000003\" "
                         u"color=\"#FFF\"/></Code></Code>"
                         u"</Codes></CodeBook>"_s;
    QList<Platform::ManagedObject *> registered;
    const VKTActionResultPtr result = run<VKTImportQDPXProjectFromFile>(
        projectDocument(body), nullptr, nullptr, nullptr, {},
        [&](VKTImportQDPXProjectFromFile &importer) {
            registered
                = { importer.createdEntity(QUuid(u"aaaaaaaa-0000-0000-0000-000000000002"_s)),
                    importer.createdEntity(QUuid(u"aaaaaaaa-0000-0000-0000-000000000003"_s)) };
        });
    ASSERT_TRUE(result->hasCompleted()) << rows(result).join(u'|').toStdString();
    // Three Code elements give two codes: Root makes none of its own and lives on only as the
    // first level of the other names.
    EXPECT_EQ(count(VKTTag::entityName()), 2);
    VKTTag *a = code(u"Root::A"_s);
    VKTTag *b = code(u"Root::A::B"_s);
    ASSERT_TRUE(a && b);
    // The outer parentheses keep the macro from taking the comma between a and b as the end of an
    // argument.
    EXPECT_EQ(registered, (QList<Platform::ManagedObject *> { a, b }));
    EXPECT_EQ(a->UUID(), QUuid(u"aaaaaaaa-0000-0000-0000-000000000002"_s));
    ASSERT_TRUE(a->color() && b->color());
    // The green part of #33cc33 is cc, which is 12 * 16 + 12 = 204.
    EXPECT_EQ(a->color()->foregroundGreenValue(), 204u);
    // In the short form #FFF each digit stands for a doubled one, so red is FF = 255 and not 15.
    EXPECT_EQ(b->color()->foregroundRedValue(), 255u);
    ASSERT_EQ(a->comments().size(), 1);
    EXPECT_EQ(a->comments().first()->plainText().trimmed(), u"About A"_s);

    // A code whose GUID another code of another name has fails the import; its row is dropped.
    TearDown();
    SetUp();
    const VKTActionResultPtr refused = run(projectDocument(
        u"<Users/><CodeBook><Codes><Code name=\"X\" guid=\"aaaaaaaa-0000-0000-0000-000000000001\"/>"
        u"<Code name=\"Y\" guid=\"aaaaaaaa-0000-0000-0000-000000000001\"/></Codes></CodeBook>"_s));
    // X takes the GUID first, so the import stops at Y, and Y is the code that the message names.
    ASSERT_TRUE(refused->isFailure());
    EXPECT_EQ(refused->error().code(), 128);
    EXPECT_EQ(refused->error().localizedDescription(),
              u"Failed to import code Y. Import cancelled. Project remains unchanged."_s);
}

// The peer files: their users and codes (their documents are not imported yet).
TEST_F(QDPXProject, PeerFiles)
{
    struct Case
    {
        const char *name;
        QByteArray xml;
        qint64 codes;
        QStringList users;
        QString owner;
        // Only the beginning of the row, matched with startsWith(). When it is empty the rows are
        // not looked at, so a file may report some without failing its case.
        QString row; // a row that must be there
    };
    // Reads the project XML out of a zipped fixture. Failures to open the file or to find the XML
    // both come back as an empty array, which the loop below turns into a test failure.
    const auto entry = [](const QString &file) {
        Platform::ZipReader reader;
        Platform::Error error;
        if (!reader.open(TavrelTest::fixturesPath() + u"/refi-qda/"_s + file, {}, &error))
            return QByteArray();
        return VKTImportQDPXProjectFromFile::projectXMLData(reader, QUrl(), &error)
            .value_or(QByteArray());
    };
    QByteArray openqda = peerFile(u"openqda-example-codebook.qdc"_s);
    // This file is a bare code book, which projectDocument() wraps in a project. An XML
    // declaration is allowed only at the very start of a document, and the default namespace would
    // put the code book's elements outside that of the project, so both are cut out first.
    openqda.replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "");
    openqda.replace("xmlns=\"urn:QDA-XML:codebook:1.0\"", "");
    const Case cases[] = {
        { "qc-demo", entry(u"qc-demo.qdpx"_s), 262, { u"cp"_s, local() }, local(), {} },
        { "nvivo",
          entry(u"nvivo-mac15-export.qdpx"_s),
          262,
          { u"chrisp"_s, u"cp"_s, local() },
          u"chrisp"_s,
          {} },
        { "f4",
          peerFile(u"f4-export-project.qde"_s),
          1,
          { local() },
          local(),
          u"1 No User Information Found"_s },
        { "hand-authored",
          peerFile(u"hand-authored-all-source-types.qde"_s),
          3,
          { u"Researcher A"_s, local() },
          u"Researcher A"_s,
          {} },
        { "openqda code book",
          projectDocument(QString::fromUtf8(openqda)),
          44,
          { local() },
          local(),
          u"2 Invalid project file: Identifiers that are not GUIDs were replaced."_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // A failed ASSERT leaves the whole test, so the cases after an unreadable file do not run.
        ASSERT_FALSE(c.xml.isEmpty());
        const VKTActionResultPtr result = run(c.xml);
        ASSERT_TRUE(result->hasCompleted()) << result->error().debugDescription().toStdString();
        EXPECT_EQ(count(VKTTag::entityName()), c.codes);
        EXPECT_EQ(userNames(), c.users);
        EXPECT_EQ(theProject()->owner()->name(), c.owner);
        if (std::string_view(c.name) == "openqda code book") {
            // Four parents have descriptions; the children's one colour is made once.
            EXPECT_EQ(count(VKTComment::entityName()), 4);
            // Counts the colours of this name: 1 means that codes with the same colour value share
            // one object, where one object per code would give more.
            qint64 shared = 0;
            project()->performAndWait([&] {
                shared = Store::findAllByAttribute(*project(), VKTColor::entityName(), u"name"_s,
                                                   u"c95858"_s)
                             .size();
            });
            EXPECT_EQ(shared, 1);
        }
        if (!c.row.isEmpty()) {
            const QStringList found = rows(result);
            EXPECT_TRUE(std::any_of(found.cbegin(), found.cend(), [&](const QString &row) {
                return row.startsWith(c.row);
            })) << found.join(u'|').toStdString();
        }
    }
}

} // namespace
