// The version 2 reader's project, users and colours over a real library: archives the export
// writes (the same project, users and colours come back), and hand-written documents for what the
// export never writes — passwords of every kind and the questions they ask, names that collide or
// are missing, repeated GUIDs, colours found by GUID or by their components, unreadable values.
// Every refused file leaves the library as it was.

#include "ImportFixture.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "ProjectExchange/VKTExportProjectAction.h"
#include "ProjectImport/VKTImportProjectPrompts.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>

namespace {

using namespace ImportTest;
namespace Store = Platform::ObjectStoreConvenience;

// Upper-case digits are fine because the tests compare GUIDs as QUuid values, not as text.
// Password verifiers are computed from the project's UUID, so a pass attribute written for this
// document has to be made with this GUID.
const QString projectGUID = u"5A6B7C8D-1E2F-4A3B-8C4D-665544332211"_s;

// A 2.2 document: \a root adds attributes to the root, \a users is the users section's body,
// \a project the project element's attributes after its GUID, \a after what follows it.
QByteArray hprx2Document(const QString &users, const QString &project, const QString &after = {},
                         const QString &root = {})
{
    // All five texts go in through one arg() call, so a percent sign inside an argument is not
    // taken for another placeholder. They are inserted raw: callers write finished XML with its
    // own escapes. The root text follows a closing quote directly and must therefore begin with a
    // space.
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<ziziziRU version=\"2.2\" "
            u"creator=\"Tavrel for Mac OS X\" creatorVersion=\"8.4.4\"%1>\n<users>\n%2</users>\n"
            u"<dovaZode guid=\"%3\" %4/>\n%5</ziziziRU>\n"_s.arg(root, users, projectGUID, project,
                                                                 after))
        .toUtf8();
}

// Gives the whole attribute, not just the value. The password test cuts the hex digits out of it
// again by position, so the six characters before them and the one quote after them must stay as
// they are.
QString passOf(const QByteArray &hash)
{
    return u"pass=\""_s + VKTAdditions::vkt_hexString(hash) + u'"';
}

// The installed questions for one test; the application's own are restored after it.
class ScopedPrompts
{
public:
    // The member initialiser copies the current hooks before the body replaces them; in the other
    // order the destructor would put the test's own hooks back.
    explicit ScopedPrompts(const VKTImportProjectPrompts::Hooks &hooks)
        : m_before(VKTImportProjectPrompts::hooks())
    {
        VKTImportProjectPrompts::setHooks(hooks);
    }
    // Runs also when a failed ASSERT returns early from the test, so hooks that capture the test's
    // locals by reference do not outlive them.
    ~ScopedPrompts() { VKTImportProjectPrompts::setHooks(m_before); }

private:
    VKTImportProjectPrompts::Hooks m_before;
};

// Plain copies of what a test compares, so the values can still be read after the context they
// came from is gone. The owner and creating user are kept as names, empty where the relation is
// not set.
struct ImportedUser
{
    QString name;
    QString owner;
    QString creatingUser;
    bool inProject = false;
};

// Drives an import and then reads the result back from the imported project's own store. The
// helpers below return values keyed by UUID, because the tests identify users and colours by UUID
// while names may be changed on the way in.
class HPRX2Project : public ImportProject
{
protected:
    // The imported users by UUID.
    QHash<QUuid, ImportedUser> importedUsers() const
    {
        // Keyed by UUID, so two users sharing one would collapse into a single entry and the size
        // would be one short; the tests that check the number of users rely on this.
        QHash<QUuid, ImportedUser> users;
        const auto context = openImported();
        // The block fills a local by reference and the function returns that local, so the work
        // has to be finished when this call comes back.
        context->performAndWait([&] {
            for (Platform::ManagedObject *object : Store::findAll(*context, u"User"_s)) {
                auto *user = static_cast<VKTUser *>(object);
                users.insert(user->UUID(),
                             { user->name(), user->owner() ? user->owner()->name() : QString(),
                               user->creatingUser() ? user->creatingUser()->name() : QString(),
                               user->project() != nullptr });
            }
        });
        return users;
    }
    QStringList importedUserNames() const
    {
        QStringList names;
        for (const ImportedUser &user : importedUsers())
            names.append(user.name);
        names.sort();
        return names;
    }
    // Each imported colour as "name RRGGBB/RRGGBB" by UUID.
    QHash<QUuid, QString> importedColors() const
    {
        QHash<QUuid, QString> colors;
        const auto context = openImported();
        context->performAndWait([&] {
            for (Platform::ManagedObject *object : Store::findAll(*context, u"Color"_s)) {
                auto *color = static_cast<VKTColor *>(object);
                colors.insert(color->UUID(), colorText(color));
            }
        });
        return colors;
    }
    // One line of text per colour lets a test compare name and all six components at once and
    // print them on failure. Components 12, 9A, FF and E0, F4, 01 become "129AFF/E0F401" after the
    // name and a space.
    static QString colorText(const VKTColor *color)
    {
        // The 64-bit parameters match the ll in the format, since a variadic call converts nothing
        // to fit it. The padding to two digits keeps 0x01 as "01", so each colour has the same
        // width as in the file.
        const auto hex = [](quint64 r, quint64 g, quint64 b) {
            return QString::asprintf("%02llX%02llX%02llX", r, g, b);
        };
        return color->name() + u' '
            + hex(color->foregroundRedValue(), color->foregroundGreenValue(),
                  color->foregroundBlueValue())
            + u'/'
            + hex(color->backgroundRedValue(), color->backgroundGreenValue(),
                  color->backgroundBlueValue());
    }
    // The library record of the fixture's project, with \a password.
    VKTProjectProxy *recordProject(const QString &password)
    {
        // Copies the project's name and UUID as they are now, so a test names its project before
        // calling this. The UUID is set ahead of the password because a verifier is made from
        // both. An empty password still goes through resetPassword, which gives the record a
        // verifier for the export to carry.
        auto *record = VKTProjectProxy::insertInManagedObjectContext(stores.library());
        record->setName(project->name());
        record->setProjectUUID(project->UUID());
        record->resetPassword(password);
        project->setProjectProxy(record);
        return record;
    }
    // ASSERT needs a function that returns void, and a failure leaves this helper only: the
    // calling test goes on with the failure recorded. Both stores are saved because one test's
    // data can lie in both, such as the record in the library and the users in the project.
    void saveStores()
    {
        Platform::Error error;
        ASSERT_TRUE(stores.library()->save(&error)) << error.debugDescription().toStdString();
        ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();
    }
    QString exportProject()
    {
        // The counter gives each export of a test its own file name, starting with "Exported
        // 1.vrqproj", so a second export does not meet the first one's archive.
        const QString archive = path(u"Exported %1.vrqproj"_s.arg(++m_exports));
        const auto exporter = std::make_shared<VKTExportProjectAction>(
            QUrl::fromLocalFile(archive), project, VKTExportProjectAction::containerFormatHPRX);
        // EXPECT rather than ASSERT, because this function returns a value. A failed export is
        // recorded here and the path is returned all the same.
        EXPECT_TRUE(perform(exporter)->hasCompleted());
        return archive;
    }
    // Drops the fraction of a second for comparison with an imported date: 09:30:15.250 becomes
    // 09:30:15 UTC.
    static QDateTime seconds(const QDateTime &date)
    {
        return QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), Qt::UTC);
    }

private:
    int m_exports = 0;
};

// --- Round trips ---

// The export of a project with users, preset and own colours, the intercoder flag and dates comes
// back with the same UUIDs, names, components and dates (to the second); the record carries the
// export's verifier, so the imported project opens with the same (here: no) password.
TEST_F(HPRX2Project, ProjectUsersAndColoursComeBackFromAnExport)
{
    // The source needs the preset colours as well as its own one, so that the comparison at the
    // end covers both kinds.
    ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(stores.project()));
    auto *anna = VKTUser::insertInManagedObjectContext(stores.project());
    anna->setName(u"Anna <Lead> & Co"_s);
    auto *teal = VKTColor::insertInManagedObjectContext(stores.project());
    teal->setName(u"Teal & \"Sea\""_s);
    // Six different values, among them the largest and one with a leading zero, so that swapped
    // components, swapped foreground and background or lost padding would show up.
    teal->setForegroundRedValue(0x12);
    teal->setForegroundGreenValue(0x9A);
    teal->setForegroundBlueValue(0xFF);
    teal->setBackgroundRedValue(0xE0);
    teal->setBackgroundGreenValue(0xF4);
    teal->setBackgroundBlueValue(0x01);
    project->setName(u"Interview study"_s);
    // The 250 milliseconds are there to be lost: the expected dates below go through seconds()
    // first.
    const QDateTime created = QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15, 250), Qt::UTC);
    project->setCreationDate(created);
    project->setModificationDate(created.addDays(40));
    project->setCreatingUser(anna);
    project->setAllowsDuplicateTagQuotationLinksValue(true);
    VKTProjectProxy *record = recordProject(QString());
    saveStores();
    // Copied before the import runs, so that the later comparison is against the verifier the
    // export started from.
    const QByteArray verifier = record->passwordHash();

    const auto result = import(exportProject());
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    VKTProjectProxy *imported = lastAction->projectProxy();
    ASSERT_TRUE(imported);
    // Beside the source's own record the name is made unique.
    EXPECT_EQ(imported->name(), u"Interview study (2)"_s);
    // The UUID is kept although the library already holds a record with the same one; only the
    // name has to give way.
    EXPECT_EQ(imported->projectUUID(), project->UUID());
    EXPECT_EQ(imported->passwordHash(), verifier);
    EXPECT_FALSE(imported->hasPassword());
    EXPECT_EQ(imported->ownerName(), anna->name());
    EXPECT_FALSE(imported->transientValue());

    const auto context = openImported();
    context->performAndWait([&] {
        auto *copy = static_cast<VKTProject *>(Store::findFirst(*context, u"Project"_s));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->UUID(), project->UUID());
        EXPECT_EQ(copy->creationDate(), seconds(created));
        EXPECT_EQ(copy->modificationDate(), seconds(created.addDays(40)));
        EXPECT_TRUE(copy->allowsDuplicateTagQuotationLinksValue());
        // The link is checked from both sides: the project in its store must name the library
        // record that the action created for it.
        EXPECT_EQ(copy->projectProxyUUID(), lastAction->projectProxyUUID());
        // The author (the file's "cUser") owns, created and last changed the project.
        for (const VKTUser *who : { copy->owner(), copy->creatingUser(), copy->modifyingUser() }) {
            ASSERT_TRUE(who);
            EXPECT_EQ(who->UUID(), anna->UUID());
        }
    });

    const QHash<QUuid, ImportedUser> users = importedUsers();
    // The fixture's own user is checked next to the one added here, since both belong to the
    // exported project.
    for (const VKTUser *source : { user, anna }) {
        ASSERT_TRUE(users.contains(source->UUID())) << source->name().toStdString();
        EXPECT_EQ(users[source->UUID()].name, source->name());
        EXPECT_TRUE(users[source->UUID()].inProject);
    }
    // The file's users, the super user and at most the current user of this computer.
    EXPECT_LE(users.size(), 4);

    const QHash<QUuid, QString> colors = importedColors();
    qint64 sourceColors = 0;
    for (Platform::ManagedObject *object : Store::findAll(*stores.project(), u"Color"_s)) {
        auto *color = static_cast<VKTColor *>(object);
        ++sourceColors;
        // A colour missing from the import yields an empty string from value(), so it fails here
        // as a mismatch. Comparing std::string makes the failure message readable.
        EXPECT_EQ(colors.value(color->UUID()).toStdString(), colorText(color).toStdString());
    }
    // With every source colour found above, equal counts mean that the import added none of its
    // own and did not create the presets twice.
    EXPECT_EQ(colors.size(), sourceColors);
}

// A comment's text travels as a content of its own: the export lists it in the contents, the
// reader finds it there and the comment comes back on its project with its text.
TEST_F(HPRX2Project, ACommentOfTheProjectComesBackFromAnExport)
{
    project->setName(u"Commented study"_s);
    auto *note = VKTComment::insertInManagedObjectContext(stores.project());
    note->setProject(project);
    note->setCreatingUser(user);
    // The comment lives in the project store but its content is created in the library, so both
    // stores must be saved before the export can find the text.
    note->setContentHandle(VKTContentHandle::contentHandleWithData(
        "<p>Ask about <b>the move</b></p>", QString(), u"com.tavrel.qhtml2"_s, stores.library()));
    const QUuid noteUUID = note->UUID();
    recordProject(QString());
    saveStores();

    const auto result = import(exportProject());
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    const auto context = openImported();
    context->performAndWait([&] {
        const auto comments = Store::findAll(*context, u"Comment"_s);
        // Must stop the block on a wrong count, because first() may not be called on an empty
        // list.
        ASSERT_EQ(comments.size(), 1);
        auto *copy = static_cast<VKTComment *>(comments.first());
        EXPECT_EQ(copy->UUID(), noteUUID);
        EXPECT_TRUE(copy->project());
        EXPECT_FALSE(copy->contentHandleUUIDData().isEmpty());
        // The text is compared without its markup, so the p and b tags of the source are gone
        // while the words and their spacing remain.
        EXPECT_EQ(copy->displayPlainText(), u"Ask about the move"_s);
    });
}

// The name of a project, user or colour passes the export's escaping and the reader's second
// unescape: text that reads as an entity after the first comes back as its character.
TEST_F(HPRX2Project, NamesThatReadAsEntitiesAreUnescapedTwice)
{
    auto *named = VKTUser::insertInManagedObjectContext(stores.project());
    // Traced: the export escapes the ampersand again and writes R&amp;amp;D, the XML parser turns
    // that into R&amp;D, and the second unescape leaves R&D.
    named->setName(u"R&amp;D"_s);
    project->setName(u"Plain &lt;study&gt;"_s);
    recordProject(QString());
    saveStores();
    const auto result = import(exportProject());
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    // No number is added here, unlike in the first round trip: the source's record is still named
    // with the entities spelled out, so the unescaped name collides with nothing.
    EXPECT_EQ(lastAction->projectProxy()->name(), u"Plain <study>"_s);
    EXPECT_EQ(importedUsers().value(named->UUID()).name, u"R&D"_s);
}

// --- Passwords ---

TEST_F(HPRX2Project, PasswordsAreCarriedOverAndAskedFor)
{
    // The same UUID as the document's project element carries. Verifiers computed for another UUID
    // would not match, and the empty password would then no longer be recognised without asking.
    const QUuid uuid(projectGUID);
    const QByteArray empty = VKTProjectProxy::projectPasswordHashForProjectUUID(uuid, {}, 1000);
    const QByteArray secret
        = VKTProjectProxy::projectPasswordHashForProjectUUID(uuid, u"secret"_s, 1000);
    const QString headless = u"This project is protected by a password and cannot be imported "
                             u"without the user interface. (Error code: 262)"_s;
    // NoWindow leaves the askPassword hook unset, which stands for running without a user
    // interface. Yes and No are what the hook returns when it is set.
    enum Answer { NoWindow, Yes, No };
    const struct
    {
        const char *what;
        QString pass;
        Answer answer;
        // The number of times the question must be put. It is checked separately from the outcome,
        // so a needless question fails a row even if the import ends as expected.
        int asked;
        qint64 code; // 0: imported; -1: cancelled
        QString description;
    } cases[] = {
        { "the empty password: nothing asked", passOf(empty), Yes, 0, 0, {} },
        { "the empty password, older form",
          passOf(VKTProjectProxy::legacyProjectPasswordHashForProjectUUID(uuid, {})),
          NoWindow,
          0,
          0,
          {} },
        { "the empty password headless", passOf(empty), NoWindow, 0, 0, {} },
        { "a password entered", passOf(secret), Yes, 1, 0, {} },
        { "a password not entered", passOf(secret), No, 1, -1, {} },
        { "a password headless", passOf(secret), NoWindow, 0, 262, headless },
        { "no pass attribute", QString(), Yes, 0, 134, u"Missing Password hash in HPRX"_s },
        { "an empty pass", u"pass=\"\""_s, Yes, 0, 134, u"Missing Password hash in HPRX"_s },
        { "a pass of one character", u"pass=\"a\""_s, Yes, 0, 134,
          u"Missing Password hash in HPRX"_s },
        // Bytes of neither form verify nothing: asked, and no entry can match.
        { "bytes of no verifier", u"pass=\"0102\""_s, No, 1, -1, {} },
    };
    // The rows share one library, so each one starts from what the earlier rows left there.
    for (const auto &c : cases) {
        int asked = 0;
        VKTImportProjectPrompts::Hooks hooks;
        if (c.answer != NoWindow) {
            // The hook's answer alone decides: a Yes imports the project without any password text
            // being handed back. The row with a password entered therefore tests the asking, not
            // the verification.
            hooks.askPassword = [&](const QByteArray &hash, const QUuid &project) {
                ++asked;
                // A missing or too short pass attribute has to be refused before this point, so
                // the hook is never expected to see an empty hash.
                EXPECT_FALSE(hash.isEmpty());
                EXPECT_EQ(project, uuid);
                return c.answer == Yes;
            };
        }
        const ScopedPrompts prompts(hooks);
        const auto result
            = import(writeFile(u"pass.hprx"_s, hprx2Document({}, u"name=\"Study\" "_s + c.pass)));
        EXPECT_EQ(asked, c.asked) << c.what;
        if (c.code == 0) {
            ASSERT_TRUE(result->isSuccess())
                << c.what << " " << result->error().debugDescription().toStdString();
            // Cuts the hex digits out of the attribute: mid(6) drops the name, equals sign and
            // opening quote, chopped(1) the closing quote, so pass="0102" would give 0102. This
            // also holds for the older form of the verifier, which must be stored as it came and
            // not converted.
            EXPECT_EQ(VKTAdditions::vkt_hexString(lastAction->projectProxy()->passwordHash()),
                      c.pass.mid(6).chopped(1))
                << c.what;
            // A successful row changes the library, so its state is taken as the new baseline;
            // otherwise the next refused row would be blamed for this row's project.
            rememberLibrary();
            continue;
        }
        // Cancelling is an outcome of its own and not a failure, so no error code or text is
        // compared for it.
        if (c.code < 0) {
            EXPECT_TRUE(result->isCancelled()) << c.what;
        } else {
            ASSERT_TRUE(result->isFailure()) << c.what;
            EXPECT_EQ(result->error().code(), c.code) << c.what;
            EXPECT_EQ(result->error().localizedDescription(), c.description) << c.what;
        }
        expectLibraryUnchanged(c.what);
    }
}

// The imported project opens with the exported project's password.
TEST_F(HPRX2Project, AnExportedPasswordOpensTheImportedProject)
{
    recordProject(u"s3cret"_s);
    saveStores();
    VKTImportProjectPrompts::Hooks hooks;
    // Here the hook really verifies, with the hash and UUID the reader passes in. The import can
    // succeed only if the archive carried a verifier that accepts the source's password.
    hooks.askPassword = [](const QByteArray &hash, const QUuid &uuid) {
        return VKTProjectProxy::isValidProjectPasswordHash(hash, uuid, u"s3cret"_s);
    };
    const ScopedPrompts prompts(hooks);
    const auto result = import(exportProject());
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_TRUE(lastAction->projectProxy()->checkPassword(u"s3cret"_s));
    // Shows that the protection came along too: a record whose password had been reset to the
    // empty one would pass this check and must not.
    EXPECT_FALSE(lastAction->projectProxy()->checkPassword(QString()));
}

// --- Users ---

TEST_F(HPRX2Project, UsersAreNamedUniquelyAndFiledByTheirIDs)
{
    const QString twice = u"0E4F5C1A-7A5B-4C3D-9E8F-112233445566"_s;
    // Names are compared without regard to case. "name" meets "Name" and becomes "name (2)";
    // "NAME" becomes "NAME (2)", meets that one and gets a further number, "NAME (2) (3)". A
    // missing or blank name is built from the digits of the id: usr_0070 gives "User 70", usr_x
    // gives "User 0", and a number too long for 64 bits is kept in full. The repeated usr_3 still
    // yields two users.
    const QString users
        = u"<user id=\"usr_1\" name=\"Name\" guid=\"%1\"/>\n"
          u"<user id=\"usr_2\" name=\"name\" guid=\"%1\"/>\n"
          u"<user id=\"usr_3\" name=\"NAME\"/>\n"
          u"<user id=\"usr_12\"/>\n"
          u"<user id=\"usr_x\" name=\"\"/>\n"
          u"<user id=\"usr_0070\" name=\"   \"/>\n"
          u"<user id=\"usr_99999999999999999999999\"/>\n"
          u"<user id=\"usr_3\" name=\"Later\"/>\n"
          u"<user name=\"No ID\" guid=\"{11111111-2222-3333-4444-555555555555}\"/>\n"_s.arg(twice);
    const auto result
        = import(writeFile(u"users.hprx"_s,
                           hprx2Document(users,
                                         u"name=\"Study\" cUser=\"usr_12\" "_s + u"pass=\""_s
                                             + emptyPasswordText(QUuid(projectGUID)) + u'"')));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    const QHash<QUuid, ImportedUser> imported = importedUsers();
    QStringList names;
    for (const ImportedUser &user : imported)
        names.append(user.name);
    for (const QString &name :
         { u"Name"_s, u"name (2)"_s, u"NAME (2) (3)"_s, u"User 12"_s, u"User 0"_s, u"User 70"_s,
           u"User 99999999999999999999999"_s, u"No ID"_s, u"Later"_s })
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    // The first of a repeated GUID keeps it, the second gets a new one; a braced GUID is no
    // GUID of the format.
    EXPECT_EQ(imported.value(QUuid(twice)).name, u"Name"_s);
    // QUuid itself would accept the braces, so this fails if the reader passed the attribute
    // straight to it. The user is imported all the same, under a new UUID.
    EXPECT_FALSE(imported.contains(QUuid(u"11111111-2222-3333-4444-555555555555"_s)));
    bool warned = false;
    // Only the start of the line is compared, up to and including the GUID, so the rest of the
    // wording is free to change.
    for (const QString &line : lastAction->warnings())
        warned = warned || line.startsWith(u"Duplicate GUID "_s + twice);
    EXPECT_TRUE(warned) << lastAction->warnings().join(u'\n').toStdString();

    // Users without an owner: the current user owns, created and changed them.
    for (const ImportedUser &user : imported) {
        if (user.name == u"Tavrel"_s)
            continue;
        EXPECT_FALSE(user.owner.isEmpty()) << user.name.toStdString();
        // No user element in this document names an owner or creator, so both must have been
        // filled in with the same user.
        EXPECT_EQ(user.creatingUser, user.owner) << user.name.toStdString();
        EXPECT_TRUE(user.inProject) << user.name.toStdString();
    }
    // The author named by "cUser".
    EXPECT_EQ(lastAction->projectProxy()->ownerName(), u"User 12"_s);
}

// A GUID is kept only in the groups 8-4-4-4-12 of hex digits of either case with nothing around
// it but a final line feed; any other text gives the user a new UUID.
TEST_F(HPRX2Project, OnlyGUIDsOfTheFormatAreKept)
{
    // For a refused row, uuid is the well-formed value that a more lenient reader might make of
    // the text; finding it in the import means the text was repaired instead of refused. The
    // second group differs in each row, so one row's UUID cannot be mistaken for another's.
    struct GUIDCase
    {
        const char *text; // as written in the attribute
        const char *uuid;
        bool kept;
    };
    // Line feed and carriage return are written as character references because an XML parser
    // turns a literal line break in an attribute into a space. The reference &#x661; is a digit in
    // Unicode but not a hex digit, which catches a check that accepts any digit character.
    const GUIDCase cases[] = {
        { "1A2B3C4D-0001-4A3B-8C4D-665544332211", "1a2b3c4d-0001-4a3b-8c4d-665544332211", true },
        { "1a2b3c4d-0002-4a3b-8c4d-665544332211", "1a2b3c4d-0002-4a3b-8c4d-665544332211", true },
        { "1a2B3c4D-0003-4a3b-8C4d-665544332211&#10;", "1a2b3c4d-0003-4a3b-8c4d-665544332211",
          true },
        { "1a2b3c4d-0004-4a3b-8c4d-665544332211&#10;&#10;", "1a2b3c4d-0004-4a3b-8c4d-665544332211",
          false },
        { "1a2b3c4d-0005-4a3b-8c4d-665544332211&#13;", "1a2b3c4d-0005-4a3b-8c4d-665544332211",
          false },
        { " 1a2b3c4d-0006-4a3b-8c4d-665544332211", "1a2b3c4d-0006-4a3b-8c4d-665544332211", false },
        { "1a2b3c4d-0007-4a3b-8c4d-665544332211 ", "1a2b3c4d-0007-4a3b-8c4d-665544332211", false },
        { "1a2b3c4d-0008-4a3b-8c4d-66554433221", "1a2b3c4d-0008-4a3b-8c4d-665544332210", false },
        { "1a2b3c4d-0009-4a3b-8c4d-6655443322110", "1a2b3c4d-0009-4a3b-8c4d-665544332211", false },
        { "1a2b3c4d-000a4-a3b-8c4d-665544332211", "1a2b3c4d-000a-4a3b-8c4d-665544332211", false },
        { "1a2b3c4d-000b-4a3b-8c4d-66554433221g", "1a2b3c4d-000b-4a3b-8c4d-665544332210", false },
        { "&#x661;a2b3c4d-000c-4a3b-8c4d-665544332211", "1a2b3c4d-000c-4a3b-8c4d-665544332211",
          false },
        { "1a2b3c4d000d4a3b8c4d665544332211", "1a2b3c4d-000d-4a3b-8c4d-665544332211", false },
    };
    QString users;
    int n = 0;
    // The first arg() fills both places of %1 with the row's number, the second puts in the GUID
    // text. The number ties each imported user to its row.
    for (const GUIDCase &c : cases)
        users += u"<user id=\"usr_%1\" name=\"User %1\" guid=\"%2\"/>\n"_s.arg(++n).arg(
            QString::fromLatin1(c.text));
    const auto result = import(writeFile(
        u"guids.hprx"_s,
        hprx2Document(users,
                      u"name=\"Study\" pass=\""_s + emptyPasswordText(QUuid(projectGUID)) + u'"')));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    const QHash<QUuid, ImportedUser> imported = importedUsers();
    // Counting starts again so that the names built here match those written into the document;
    // both loops must go through the rows in the same order.
    n = 0;
    for (const GUIDCase &c : cases) {
        const QString name = u"User %1"_s.arg(++n);
        const QUuid uuid(QString::fromLatin1(c.uuid));
        EXPECT_EQ(imported.contains(uuid), c.kept) << c.text;
        if (c.kept) {
            EXPECT_EQ(imported.value(uuid).name, name) << c.text;
        } else {
            // A refused GUID must not cost the user: it is looked up by name because its new UUID
            // is not known in advance.
            EXPECT_TRUE(std::any_of(imported.cbegin(), imported.cend(),
                                    [&](const ImportedUser &user) { return user.name == name; }))
                << c.text;
        }
    }
}

// The cUser attribute names usr_9 while the file has just usr_1. The unknown id neither fails the
// import nor falls back to the one user that the file does have.
TEST_F(HPRX2Project, AnAuthorNoUserElementHasIsTheCurrentUser)
{
    const auto result
        = import(writeFile(u"author.hprx"_s,
                           hprx2Document(u"<user id=\"usr_1\" name=\"Only\"/>\n"_s,
                                         u"name=\"Study\" cUser=\"usr_9\" pass=\""_s
                                             + emptyPasswordText(QUuid(projectGUID)) + u'"')));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    const QString owner = lastAction->projectProxy()->ownerName();
    EXPECT_FALSE(owner.isEmpty());
    EXPECT_NE(owner, u"Only"_s);
    EXPECT_EQ(importedUsers().size(), 3); // the file's, the super user, the current user
}

// --- Colours ---

TEST_F(HPRX2Project, ColoursAreFoundByGUIDThenByTheirComponents)
{
    // The source store's preset serves as a pattern for the document. The test relies on a preset
    // having the same UUID and components in the imported project's store. The presets are created
    // here if the fixture's store has none yet.
    auto *scratch = VKTColor::colorForPreset(0, stores.project());
    if (!scratch) {
        ASSERT_TRUE(VKTColor::createDefaultColorsForManagedObjectContext(stores.project()));
        scratch = VKTColor::colorForPreset(0, stores.project());
    }
    ASSERT_TRUE(scratch);
    const QUuid presetUUID = scratch->UUID();
    const QString presetText = colorText(scratch);
    // Takes the last word and then the part before the slash, so spaces in the preset's name do no
    // harm: "Some Name 112233/445566" gives 112233. The next line takes what follows the first
    // slash, which needs a name without one.
    const QString presetRGB = presetText.section(u' ', -1).section(u'/', 0, 0);
    const QString presetBG = presetText.section(u'/', 1);
    const QString own = u"22222222-3333-4444-5555-666666666666"_s;
    // The three bytes of a value are read one by one. In "zz 0+1" none of "zz", " 0" and "+1"
    // counts as hex, so the foreground is 000000, where a lenient number parser would take "+1" as
    // 1. In "12" the first byte is good and the two missing ones become FF, which gives 12FFFF.
    const QString colors
        = u"<colors>\n"
          // A preset by its GUID: reused with its own name, whatever the element says.
          u"<color id=\"col_1\" guid=\"%1\" name=\"Renamed\" rgb=\"000000\" rgbBG=\"000000\"/>\n"
          // The preset's components under another GUID: the preset again.
          u"<color id=\"col_2\" guid=\"33333333-4444-5555-6666-777777777777\" name=\"Copy\" "
          u"rgb=\"%2\" rgbBG=\"%3\"/>\n"
          u"<color id=\"col_3\" guid=\"%4\" name=\"Own\" rgb=\"0a0B0c\" rgbBG=\"F0F1F2\"/>\n"
          u"<color id=\"col_4\" rgb=\"123456\" rgbBG=\"654321\"/>\n"
          u"<color id=\"col_5\" name=\"Odd\" rgb=\"zz 0+1\" rgbBG=\"12\"/>\n"
          // The same GUID again with other components: the colour it names.
          u"<color id=\"col_6\" guid=\"%4\" name=\"Again\" rgb=\"FFFFFF\" rgbBG=\"FFFFFF\"/>\n"
          u"</colors>\n"_s.arg(presetUUID.toString(QUuid::WithoutBraces), presetRGB, presetBG, own);
    const auto result = import(writeFile(
        u"colors.hprx"_s,
        hprx2Document({},
                      u"name=\"Study\" pass=\""_s + emptyPasswordText(QUuid(projectGUID)) + u'"',
                      colors)));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    const QHash<QUuid, QString> imported = importedColors();
    EXPECT_EQ(imported.value(presetUUID), presetText);
    EXPECT_EQ(imported.value(QUuid(own)), u"Own 0A0B0C/F0F1F2"_s);
    QStringList created;
    for (const QString &text : imported)
        created.append(text);
    // A colour without a name is named after its rgb text, and one without a GUID is still
    // created.
    EXPECT_TRUE(created.contains(u"123456 123456/654321"_s)) << created.join(u", ").toStdString();
    // What cannot be read is black in front and white behind, with a warning.
    EXPECT_TRUE(created.contains(u"Odd 000000/12FFFF"_s)) << created.join(u", ").toStdString();
    EXPECT_FALSE(created.contains(u"Renamed"_s));
    // The three new colours are col_3, col_4 and col_5. The first two elements resolve to the
    // preset and col_6 to the colour of col_3, so they add nothing.
    EXPECT_EQ(imported.size(), VKTColor::PresetCount + 3);
    bool warned = false;
    for (const QString &line : lastAction->warnings())
        warned = warned || line.startsWith(u"Colour col_5 has an unreadable value"_s);
    EXPECT_TRUE(warned);
}

// --- The project element ---

TEST_F(HPRX2Project, TheProjectElementsDatesGUIDAndFlag)
{
    // Begins with a space because it is appended directly to each row's attributes.
    const QString pass = u" pass=\""_s + emptyPasswordText(QUuid(projectGUID)) + u'"';
    const struct
    {
        const char *what;
        QString root;
        QString project;
        QString version;
        // The flag is read without regard to case, so "TRUE" sets it, but "yes" does not.
        bool duplicates;
        bool keepsCreation; // the file's creation date
        bool modificationIsCreation;
    } cases[] = {
        { "both dates, the flag",
          u" allowDuplicateCodings=\"TRUE\""_s,
          u"name=\"A\" cDate=\"2020-01-02T03:04:05Z\" mDate=\"2021-01-02T03:04:05Z\""_s,
          {},
          true,
          true,
          false },
        { "no modification date: the creation date",
          {},
          u"name=\"B\" cDate=\"2020-01-02T03:04:05Z\""_s,
          {},
          false,
          true,
          true },
        { "no dates: the time of the import",
          u" allowDuplicateCodings=\"yes\""_s,
          u"name=\"C\" cDate=\"yesterday\""_s,
          {},
          false,
          false,
          false },
    };
    for (const auto &c : cases) {
        // One second of leeway: if the import starts at 10:00:00.700 and its date is cut to whole
        // seconds, 10:00:00 would otherwise lie before the start.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const auto result
            = import(writeFile(u"dates.hprx"_s, hprx2Document({}, c.project + pass, {}, c.root)));
        ASSERT_TRUE(result->isSuccess())
            << c.what << " " << result->error().debugDescription().toStdString();
        const auto context = openImported();
        context->performAndWait([&] {
            auto *copy = static_cast<VKTProject *>(Store::findFirst(*context, u"Project"_s));
            ASSERT_TRUE(copy) << c.what;
            EXPECT_EQ(copy->UUID(), QUuid(projectGUID)) << c.what;
            EXPECT_EQ(copy->allowsDuplicateTagQuotationLinksValue(), c.duplicates) << c.what;
            if (c.keepsCreation) {
                EXPECT_EQ(copy->creationDate(),
                          QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC))
                    << c.what;
            } else {
                // The text "yesterday" is no date and counts as a missing one; the import still
                // succeeds and uses its own time.
                EXPECT_GE(copy->creationDate(), before) << c.what;
            }
            if (c.modificationIsCreation) {
                EXPECT_EQ(copy->modificationDate(), copy->creationDate()) << c.what;
            }
        });
    }
}

// An element that needs the project before the project element fails the import; a second
// project element is skipped.
TEST_F(HPRX2Project, ElementsBeforeTheProjectFailAndASecondProjectIsSkipped)
{
    const QString pass = u"pass=\""_s + emptyPasswordText(QUuid(projectGUID)) + u'"';
    // Written out by hand because hprx2Document places just the users section ahead of the project
    // element, and this case needs the colours there.
    const QByteArray early
        = (u"<?xml version=\"1.0\"?>\n<ziziziRU version=\"2.2\" creator=\"Tavrel for Mac OS X\" "
           u"creatorVersion=\"8.4.4\">\n<colors><color id=\"c\" rgb=\"000000\"/></colors>\n"
           u"<dovaZode name=\"Late\" "_s
           + pass + u"/>\n</ziziziRU>"_s)
              .toUtf8();
    const auto failed = import(writeFile(u"early.hprx"_s, early));
    ASSERT_TRUE(failed->isFailure());
    EXPECT_EQ(failed->error().code(), 262);
    // The same outer code also stands for a password that cannot be asked for, so the cause has to
    // be read from the underlying error.
    EXPECT_EQ(failed->error().underlyingError().localizedDescription(),
              u"Missing Project or ProjectProxy entity"_s);
    // The import fails after it has begun reading, so this checks that nothing of it stays behind
    // in the library.
    expectLibraryUnchanged("colours before the project");

    // The second project element has a GUID of its own and a complete set of attributes, so it is
    // skipped for being the second and not for being unreadable.
    const auto result = import(writeFile(
        u"second.hprx"_s,
        hprx2Document({}, u"name=\"First\" "_s + pass,
                      u"<dovaZode name=\"Second\" guid=\"44444444-4444-4444-4444-444444444444\" "_s
                          + pass + u"/>\n"_s)));
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(lastAction->projectProxy()->name(), u"First"_s);
    EXPECT_EQ(importedCount(u"Project"_s), 1);
}

} // namespace
