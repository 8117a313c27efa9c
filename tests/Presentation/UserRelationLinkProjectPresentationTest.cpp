// Users, relations, links and projects: fresh user names around taken ones, the password check
// over every stored form (none, the 16-byte digest of the UTF-16LE password, the salted verifier,
// and stored bytes that are none of them), link names with and without relation, the formal type
// through its transformer (and a transformer that refuses), the relation colour by UUID, the
// project counts and the project summary.

#include "PresentationFixture.h"
#include "ValueTransformerStubs.h"

#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Presentation/VKTProject+VKTView.h"
#include "Presentation/VKTProjectProxy+VKTView.h"
#include "Presentation/VKTQuotationQuotationLink+VKTView.h"
#include "Presentation/VKTRelation+VKTView.h"
#include "Presentation/VKTTagTagLink+VKTView.h"
#include "Presentation/VKTUser+VKTView.h"

#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"

#include <QFile>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Checks how users, relations, links and projects turn stored values into names, icons, colours
// and counts, and how a stored password value is matched with a typed one. Objects are inserted
// into a store, joined by setters and read back through static view helpers or by key. The
// password table makes its stored bytes inside the test, because a verifier is tied to the UUID of
// the user created there. User and code counts are taken relative to what the project already
// holds.
class UserPresentation : public PresentationTest::PresentationFixture
{
protected:
    VKTUser *user(const QString &name)
    {
        auto *user = VKTUser::insertInManagedObjectContext(project());
        user->setName(name);
        return user;
    }

    VKTRelation *relation(const QString &name)
    {
        auto *relation = VKTRelation::insertInManagedObjectContext(project());
        relation->setName(name);
        return relation;
    }

    qint64 storedUsers()
    {
        return Platform::ObjectStoreConvenience::countOf(*project(), VKTUser::entityName());
    }
};

TEST_F(UserPresentation, FreshNameStartsAtTheUserCountAndSkipsTakenNames)
{
    const qint64 before = storedUsers();
    user(u"Anna"_s);
    // With the three users added here the count is before + 3, and this user already has that
    // name, so the search moves on by one. If the project starts with one user, the count is 4,
    // User 4 is taken and User 5 is the answer.
    user(u"User %1"_s.arg(before + 3));
    VKTUser *bob = user(u"Bob"_s);
    EXPECT_EQ(VKTUserView::newUniqueName(*bob), u"User %1"_s.arg(before + 4));
}

TEST_F(UserPresentation, FreshNameIsTheCountWhenNobodyBearsIt)
{
    VKTUser *anna = user(u"Anna"_s);
    // The count is taken after the insertion, so it includes the user who is to be named.
    EXPECT_EQ(VKTUserView::newUniqueName(*anna), u"User %1"_s.arg(storedUsers()));
}

TEST_F(UserPresentation, IconShowsComments)
{
    VKTUser *anna = user(u"Anna"_s);
    EXPECT_EQ(VKTUserView::iconName(*anna), u"VKTNewIcon_User"_s);
    auto *comment = VKTComment::insertInManagedObjectContext(project());
    comment->setUser(anna);
    EXPECT_EQ(VKTUserView::iconName(*anna), u"VKTNewIcon_User_Commented"_s);
    EXPECT_FALSE(VKTUserView::iconImage(*anna).isNull());
}

// Writes the low byte of each UTF-16 unit first, whatever the byte order of the machine, with no
// byte order mark and no terminator. U+00E9 becomes E9 00; a character beyond U+FFFF is two units
// and so gives four bytes.
QByteArray utf16LEOf(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return bytes;
}

struct PasswordCase
{
    const char *name;
    // The stored value, made for the user's UUID.
    std::function<QByteArray(const QUuid &)> stored;
    QString candidate;
    bool passes;
};

class PasswordChecks : public UserPresentation, public ::testing::WithParamInterface<PasswordCase>
{
};

TEST_P(PasswordChecks, AnswerByStoredForm)
{
    VKTUser *anna = user(u"Anna"_s);
    anna->setPasswordHash(GetParam().stored(anna->UUID()));
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_EQ(VKTUserView::checkPassword(*anna, GetParam().candidate), GetParam().passes);
    // Every text contains the empty string, so an empty candidate has to be left out or each log
    // line would count as a leak.
    for (const auto &line : sink.lines())
        EXPECT_FALSE(line.message.contains(GetParam().candidate) && !GetParam().candidate.isEmpty())
            << "a log line shows the password";
}

QByteArray verifierOf(const QUuid &uuid, const QString &password)
{
    return VKTUserView::newPasswordHash(uuid, password, 1000);
}

// Has an accented letter and a character that needs a surrogate pair, so its UTF-8 and UTF-16LE
// bytes differ and a digest over the wrong encoding can't match by chance of plain ASCII.
const QString secret = u"s\u00e9cret \U0001F511"_s;

// An empty stored value means no password and accepts just the empty candidate. Anything else must
// match in full: a single stray byte refuses even the empty candidate, so damaged data never turns
// into an account without a password. The verifier of another user fails with the right password
// because the UUID enters into it, and one missing byte at the end is enough for a refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordChecks,
    ::testing::Values(
        PasswordCase { "NoneTakesEmpty", [](const QUuid &) { return QByteArray(); }, QString(),
                       true },
        PasswordCase { "NoneRefusesText", [](const QUuid &) { return QByteArray(); }, u"a"_s,
                       false },
        PasswordCase { "DigestOfUTF16LE",
                       [](const QUuid &) { return Platform::Digest::md5(utf16LEOf(secret)); },
                       secret, true },
        PasswordCase { "DigestRefusesEmpty",
                       [](const QUuid &) { return Platform::Digest::md5(utf16LEOf(secret)); },
                       QString(), false },
        PasswordCase { "DigestOfUTF8IsNotTheForm",
                       [](const QUuid &) { return Platform::Digest::md5(secret.toUtf8()); }, secret,
                       false },
        PasswordCase { "DigestHelperIsTheStoredForm",
                       [](const QUuid &) { return VKTUserView::storedMD5PasswordHash(secret); },
                       secret, true },
        PasswordCase { "Verifier", [](const QUuid &uuid) { return verifierOf(uuid, secret); },
                       secret, true },
        PasswordCase { "VerifierRefusesOther",
                       [](const QUuid &uuid) { return verifierOf(uuid, secret); }, u"secret"_s,
                       false },
        PasswordCase { "VerifierRefusesEmpty",
                       [](const QUuid &uuid) { return verifierOf(uuid, secret); }, QString(),
                       false },
        PasswordCase { "VerifierOfAnotherUser",
                       [](const QUuid &) { return verifierOf(QUuid::createUuid(), secret); },
                       secret, false },
        PasswordCase { "TruncatedVerifier",
                       [](const QUuid &uuid) { return verifierOf(uuid, secret).chopped(1); },
                       secret, false },
        PasswordCase { "UnknownVersion",
                       [](const QUuid &uuid) {
                           QByteArray bytes = verifierOf(uuid, secret);
                           // The other bytes stay as in the case that passes with the same UUID
                           // and password, so the refusal can only come from this first byte.
                           bytes[0] = char(2);
                           return bytes;
                       },
                       secret, false },
        PasswordCase { "ZeroIterations",
                       [](const QUuid &uuid) {
                           QByteArray bytes = verifierOf(uuid, secret);
                           // Clears the four bytes after the first and leaves the rest. Such a
                           // value has to be refused, not worked through with a count of zero.
                           bytes[1] = bytes[2] = bytes[3] = bytes[4] = '\0';
                           return bytes;
                       },
                       secret, false },
        PasswordCase { "ProjectPasswordFormIsNoUserForm",
                       [](const QUuid &uuid) {
                           // Made from the same UUID and password, yet refused: the older form of
                           // project passwords must not open a user account.
                           return VKTProjectProxy::legacyProjectPasswordHashForProjectUUID(uuid,
                                                                                           secret);
                       },
                       secret, false },
        PasswordCase { "OneByte", [](const QUuid &) { return QByteArray(1, '\1'); }, QString(),
                       false }),
    [](const ::testing::TestParamInfo<PasswordCase> &info) { return info.param.name; });

// The fuzzer's seeds, made by a recipe of their own (tests/fixtures/Presentation/UserPassword).
TEST(UserPasswordFixtures, StoredFormsMadeElsewhereVerify)
{
    // Fixed, because the stored verifier was made for this UUID. The same bytes checked with a
    // null UUID fail below.
    const QUuid user = QUuid::fromString(u"00112233-4455-6677-8899-aabbccddeeff"_s);
    const auto read = [](const char *name) {
        QFile file(TavrelTest::fixturesPath() + u"/Presentation/UserPassword/"_s
                   + QString::fromLatin1(name));
        // A file that can't be opened reads as an empty value, which refuses the text x, so a
        // missing digest or verifier file fails the checks that expect true.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_TRUE(VKTUserView::checkPasswordHash(read("md5-utf16le"), user, u"x"_s));
    EXPECT_TRUE(VKTUserView::checkPasswordHash(read("verifier-1000"), user, u"x"_s));
    EXPECT_FALSE(VKTUserView::checkPasswordHash(read("verifier-1000"), QUuid(), u"x"_s));
    EXPECT_FALSE(VKTUserView::checkPasswordHash(read("verifier-truncated"), user, u"x"_s));
    EXPECT_TRUE(VKTUserView::checkPasswordHash(read("empty"), user, QString()));
}

TEST_F(UserPresentation, EmptyPasswordStoresNothingAndVerifierNamesItsForm)
{
    // An empty password gives null instead of a verifier, which fits the check above, where an
    // empty stored value accepts the empty candidate.
    EXPECT_TRUE(VKTUserView::newPasswordHash(QUuid::createUuid(), QString()).isNull());
    const QByteArray verifier = verifierOf(QUuid::createUuid(), secret);
    // User verifiers have the same outer form as current project hashes, so the project's own test
    // recognises them. A change to that form therefore touches both.
    EXPECT_TRUE(VKTProjectProxy::isCurrentProjectPasswordHash(verifier));
    EXPECT_FALSE(verifier.contains(secret.toUtf8()));
}

TEST_F(UserPresentation, CodeLinkNamesReadSourceRelationTarget)
{
    auto *link = VKTTagTagLink::insertInManagedObjectContext(project());
    link->setSource(code(u"Anger"_s));
    link->setTarget(code(u"Grief"_s));
    link->setRelation(relation(u"is cause of"_s));
    EXPECT_EQ(VKTTagTagLinkView::displayName(*link), u"Anger is cause of Grief"_s);
    link->setRelation(nullptr);
    // Both separating spaces stay when the relation is missing, so two of them stand between the
    // names. Joining only the parts that exist would give one.
    EXPECT_EQ(VKTTagTagLinkView::displayName(*link), u"Anger  Grief"_s);
    EXPECT_EQ(VKTTagTagLinkView::iconName(*link), u"VKTNewIcon_Link_CodeCode"_s);
    EXPECT_EQ(project()->objectWithID(link->objectID())->valueForKey(u"displayName"_s).toString(),
              u"Anger  Grief"_s);
}

TEST_F(UserPresentation, QuotationLinkNamesCarryNumbers)
{
    VKTDocument *interview = document(12, u"Interview"_s);
    VKTQuotation *first = quotation(interview, 3);
    first->setName(u"first"_s);
    VKTQuotation *second = quotation(interview, 4);
    second->setName(u"second"_s);
    auto *link = VKTQuotationQuotationLink::insertInManagedObjectContext(project());
    link->setSource(first);
    link->setTarget(second);
    link->setRelation(relation(u"explains"_s));
    // Each end appears as document number, quotation number and name, so quotations with equal
    // names can still be told apart in a link.
    EXPECT_EQ(VKTQuotationQuotationLinkView::displayName(*link),
              u"12:3 : first explains 12:4 : second"_s);
    auto *comment = VKTComment::insertInManagedObjectContext(project());
    comment->setQuotationQuotationLink(link);
    EXPECT_EQ(VKTQuotationQuotationLinkView::iconName(*link),
              u"VKTNewIcon_Link_QuotationQuotation_Commented"_s);
}

TEST_F(UserPresentation, LinkWithoutEndsKeepsBothSpaces)
{
    auto *link = VKTQuotationQuotationLink::insertInManagedObjectContext(project());
    // Without source, relation and target just the two separators are left.
    EXPECT_EQ(VKTQuotationQuotationLinkView::displayName(*link), u"  "_s);
}

TEST_F(UserPresentation, FormalTypeNameThroughTheRegisteredTransformer)
{
    VKTRelation *cause = relation(u"is cause of"_s);
    cause->setFormalType(2);
    {
        const PresentationTest::ScopedValueTransformer names(
            u"VKTRelationFormalTypeTransformerName"_s,
            std::make_shared<PresentationTest::FormalTypeNamesTransformer>());
        EXPECT_EQ(VKTRelationView::formalTypeName(*cause), u"Transitive"_s);
        EXPECT_EQ(project()->objectWithID(cause->objectID())->valueForKey(u"formalTypeName"_s),
                  QVariant(u"Transitive"_s));
    }
    // Sets up the name with no transformer behind it. The formal type then falls back to its
    // number as text, unlike a transformer that refuses, which gives empty text.
    const PresentationTest::ScopedValueTransformer none(u"VKTRelationFormalTypeTransformerName"_s,
                                                        nullptr);
    EXPECT_EQ(VKTRelationView::formalTypeName(*cause), u"2"_s);
}

TEST_F(UserPresentation, RefusingTransformerGivesEmptyTextAndASoftAssertion)
{
    VKTRelation *cause = relation(u"is cause of"_s);
    const PresentationTest::ScopedValueTransformer refusing(
        u"VKTRelationFormalTypeTransformerName"_s,
        std::make_shared<PresentationTest::RefusingTransformer>());
    Platform::CapturingDiagnosticsSink sink;
    const QString name = VKTRelationView::formalTypeName(*cause);
    EXPECT_TRUE(name.isEmpty());
    // Empty but not null: the refusal is reported through the diagnostics sink, and the caller
    // still gets a text it can show.
    EXPECT_FALSE(name.isNull());
    // The first event is read below, so the test must stop here if none was captured.
    ASSERT_EQ(sink.events().size(), 1);
    EXPECT_TRUE(sink.events()
                    .first()
                    .properties.value(u"AssertMessage"_s)
                    .toString()
                    .contains(u"Cannot transform value ("_s));
}

TEST_F(UserPresentation, RelationColourByUUID)
{
    VKTRelation *cause = relation(u"is cause of"_s);
    auto *red = VKTColor::insertInManagedObjectContext(project());
    const QUuid uuid = QUuid::createUuid();
    // The colour is stored under the 16 bytes of its UUID in RFC 4122 order, and the lookup by
    // UUID has to find it in that form.
    red->setUuidData(uuid.toRfc4122());
    VKTRelationView::setColorByUUID(*cause, uuid);
    EXPECT_EQ(cause->color(), red);
    EXPECT_EQ(VKTRelationView::colorByUUID(*cause), uuid);
    // No colour bears this new UUID. The relation then loses the colour it had instead of keeping
    // it, and reading the UUID back gives null.
    VKTRelationView::setColorByUUID(*cause, QUuid::createUuid());
    EXPECT_EQ(cause->color(), nullptr);
    EXPECT_TRUE(VKTRelationView::colorByUUID(*cause).isNull());
}

TEST_F(UserPresentation, ProjectCountsCountEachKindAndGroupsByItemType)
{
    auto *theProject = dynamic_cast<VKTProject *>(
        Platform::ObjectStoreConvenience::findFirst(*project(), VKTProject::entityName()));
    // The project may already contain its own project object; a second one is inserted only if
    // none is found.
    if (!theProject)
        theProject = VKTProject::insertInManagedObjectContext(project());
    VKTDocument *interview = document(1, u"Interview"_s);
    quotation(interview, 1);
    quotation(interview, 2);
    VKTMemo::insertInManagedObjectContext(project());
    // Codes are counted against a baseline because the project may hold some from the start. The
    // other counts below are absolute, so they rely on a project without documents, quotations,
    // memos, groups and networks.
    const quint64 codesBefore = VKTProjectView::numberOfTags(*theProject);
    code(u"A"_s);
    // Groups are told apart by item type alone: 3 occurs twice and gives the two document groups,
    // 12 occurs three times and gives the three network groups, and 7 and 8 once each make up the
    // code group and the memo group. The uneven numbers reveal a count that looks at the wrong
    // type.
    for (const quint64 itemType : { 3, 3, 8, 7, 12, 12, 12 }) {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(project());
        group->setItemEntityTypeValue(itemType);
    }
    EXPECT_EQ(VKTProjectView::numberOfDocuments(*theProject), 1u);
    EXPECT_EQ(VKTProjectView::numberOfQuotations(*theProject), 2u);
    EXPECT_EQ(VKTProjectView::numberOfMemos(*theProject), 1u);
    EXPECT_EQ(VKTProjectView::numberOfTags(*theProject), codesBefore + 1);
    EXPECT_EQ(VKTProjectView::numberOfDocumentGroups(*theProject), 2u);
    EXPECT_EQ(VKTProjectView::numberOfTagGroups(*theProject), 1u);
    EXPECT_EQ(VKTProjectView::numberOfMemoGroups(*theProject), 1u);
    EXPECT_EQ(VKTProjectView::numberOfNetworkGroups(*theProject), 3u);
    // The three groups of networks must not be counted as networks themselves.
    EXPECT_EQ(VKTProjectView::numberOfNetworks(*theProject), 0u);
}

struct ProjectSummaryCase
{
    const char *name;
    quint64 documents, quotations, codes, memos;
    const char *text;
};

class ProjectSummaries : public UserPresentation,
                         public ::testing::WithParamInterface<ProjectSummaryCase>
{
};

TEST_P(ProjectSummaries, NonZeroCountsInOrder)
{
    // The proxy lives in the library, not in the project, and its counts are set by hand. The
    // summary is therefore made from the numbers stored in the proxy, with no project behind it.
    auto *proxy = VKTProjectProxy::insertInManagedObjectContext(stores.library());
    proxy->setNumberOfDocumentsValue(GetParam().documents);
    proxy->setNumberOfQuotationsValue(GetParam().quotations);
    proxy->setNumberOfTagsValue(GetParam().codes);
    proxy->setNumberOfMemosValue(GetParam().memos);
    EXPECT_EQ(VKTProjectProxyView::detailText(*proxy), QString::fromUtf8(GetParam().text));
}

// Zero counts are left out together with their comma, so 2, 0, 5, 0 becomes 2 Documents, 5 Codes.
// The order stays documents, quotations, codes, memos, and the noun is plural even for 1. Only
// when all four are zero does the text Empty Project take their place.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectSummaries,
    ::testing::Values(ProjectSummaryCase { "TwoOfFour", 2, 0, 5, 0, "2 Documents, 5 Codes" },
                      ProjectSummaryCase { "All", 1, 2, 3, 4,
                                           "1 Documents, 2 Quotations, 3 Codes, 4 Memos" },
                      ProjectSummaryCase { "OnlyMemos", 0, 0, 0, 7, "7 Memos" },
                      ProjectSummaryCase { "Empty", 0, 0, 0, 0, "Empty Project" }),
    [](const ::testing::TestParamInfo<ProjectSummaryCase> &info) { return info.param.name; });

} // namespace
