// The project password verifier: the current form round-trips and is bound to its project, the
// empty password means no password, the older 20-byte digest (built here from its documented
// parts) is still accepted but never written, and stored bytes of neither form open nothing.
// Also the project's intercoder agreement mode over its stored attribute.

#include "TestSupport/TavrelTest.h"
#include "TestSupport/TestEnvironment.h"

#include "../KeyPathRecorder.h"
#include "../ModelStores.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/KeyValueObserver.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

using Changes = ModelKitTest::KeyPathRecorder;

// Exercises the password verifier that a VKTProjectProxy record in the library store keeps for its
// project, through the record and through the static functions on raw bytes. The project UUID goes
// into each verifier, so this fixed value ties together the records, the hand-built older digests
// and the stored fixture. Verifiers for the same password differ from one another, so the tests
// judge them by what they open and not by their bytes. The last test leaves passwords and covers
// two accessors of VKTProject.
const QUuid projectUUID(u"{00112233-4455-6677-8899-aabbccddeeff}"_s);

class ProjectPassword : public ::testing::Test
{
protected:
    // The default UUID suits most tests; another one is passed where two projects have to differ.
    VKTProjectProxy *record(const QUuid &project = projectUUID)
    {
        VKTProjectProxy *made = VKTProjectProxy::insertInManagedObjectContext(stores.library());
        made->setProjectUUID(project);
        return made;
    }
    ModelKitTest::ModelStores stores;
};

TEST_F(ProjectPassword, AVerifierOpensOnlyItsPassword)
{
    VKTProjectProxy *proxy = record();
    proxy->resetPassword(u"Geheimnis"_s);
    EXPECT_TRUE(VKTProjectProxy::isCurrentProjectPasswordHash(proxy->passwordHash()));
    EXPECT_TRUE(proxy->hasPassword());
    EXPECT_TRUE(proxy->checkPassword(u"Geheimnis"_s));
    EXPECT_FALSE(proxy->checkPassword(u"geheimnis"_s));
    EXPECT_FALSE(proxy->checkPassword(QString()));

    // The same password again leaves the verifier as it is.
    Changes changes;
    proxy->addObserver(&changes, u"passwordHash"_s, 0, nullptr);
    proxy->resetPassword(u"Geheimnis"_s);
    // A fresh verifier would have other bytes even for the same password, so silence here shows
    // that the stored one was tested first and kept.
    EXPECT_TRUE(changes.paths.isEmpty());
    proxy->resetPassword(QString());
    EXPECT_EQ(changes.paths, QStringList { u"passwordHash"_s });
    proxy->removeObserver(&changes, u"passwordHash"_s);
    // An empty password is stored as a verifier too. hasPassword() is false because that verifier
    // opens for the empty password, not because the bytes are missing.
    EXPECT_FALSE(proxy->hasPassword());
    EXPECT_TRUE(proxy->checkPassword(QString()));
    EXPECT_FALSE(proxy->checkPassword(u"Geheimnis"_s));
}

TEST_F(ProjectPassword, VerifiersDifferAndAreBoundToTheirProject)
{
    VKTProjectProxy *first = record();
    VKTProjectProxy *second = record(QUuid::createUuid());
    first->resetPassword(u"same"_s);
    second->resetPassword(u"same"_s);
    EXPECT_NE(first->passwordHash(), second->passwordHash());
    // The same bytes under another project UUID no longer open with the same password, so a
    // verifier cannot be moved between records.
    second->setPasswordHash(first->passwordHash());
    EXPECT_FALSE(second->checkPassword(u"same"_s));
    // Equal inputs give different bytes on each call, so a password must be checked with the
    // validating functions and never by hashing again and comparing. Ten iterations keep the two
    // calls short.
    EXPECT_NE(VKTProjectProxy::projectPasswordHashForProjectUUID(projectUUID, u"same"_s, 10),
              VKTProjectProxy::projectPasswordHashForProjectUUID(projectUUID, u"same"_s, 10));
}

TEST_F(ProjectPassword, ARecordWithoutVerifierOpensForNoPassword)
{
    VKTProjectProxy *proxy = record();
    // No verifier at all is not the same as an empty password: the record counts as protected and
    // no password tried here opens it, not even the empty one.
    EXPECT_TRUE(proxy->hasPassword());
    EXPECT_FALSE(proxy->checkPassword(QString()));
    EXPECT_FALSE(proxy->checkPassword(u"anything"_s));
    VKTProjectProxy *orphan = VKTProjectProxy::insertInManagedObjectContext(stores.library());
    // Without a project UUID there is nothing to bind a verifier to, so the reset stores none and
    // the record stays closed.
    orphan->resetPassword(u"x"_s);
    EXPECT_TRUE(orphan->passwordHash().isNull());
    EXPECT_FALSE(orphan->checkPassword(u"x"_s));
}

// SHA-1 of the prefix, the UUID in GUID order and the UTF-8 password, put together here.
QByteArray legacyDigest(const QByteArray &prefix, const QString &password)
{
    // The bytes of projectUUID with its first three groups reversed: 00112233 becomes 33221100,
    // 4455 becomes 5544 and 6677 becomes 7766, while the last eight bytes keep their order. Both
    // constants must be changed together.
    const QByteArray guid = QByteArray::fromHex("33221100554477668899aabbccddeeff");
    const QByteArray input = prefix + guid + password.toUtf8();
    return QCryptographicHash::hash(input, QCryptographicHash::Sha1);
}

TEST_F(ProjectPassword, TheOlderDigestIsAcceptedButReplacedOnReset)
{
    Platform::UserDefaults &defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = VKTProjectProxy::legacyHashPrefixDefaultsKey();
    // Twenty characters, the length a prefix must have to be used.
    const QByteArray prefix = "0123456789abcdefghij";
    defaults.setObject(prefix, key);
    VKTProjectProxy *proxy = record();
    // The umlaut makes the password encoding count: the digest is taken over UTF-8, where it fills
    // two bytes.
    proxy->setPasswordHash(legacyDigest(prefix, u"Passwört"_s));
    EXPECT_TRUE(proxy->checkPassword(u"Passwört"_s));
    EXPECT_FALSE(proxy->checkPassword(u"Passwort"_s));
    EXPECT_TRUE(proxy->hasPassword());
    proxy->setPasswordHash(legacyDigest(prefix, QString()));
    EXPECT_FALSE(proxy->hasPassword());
    // A prefix of the wrong length gives way to the built-in one.
    defaults.setObject(QByteArray("short"), key);
    // The stored digest was made with the other prefix, so under the built-in one it no longer
    // matches the empty password, and the record appears to have a password.
    EXPECT_TRUE(proxy->hasPassword());
    defaults.setObject(prefix, key);

    proxy->setPasswordHash(legacyDigest(prefix, u"Passwört"_s));
    // The password matches the stored digest, yet the reset writes anew. Keeping the stored bytes
    // applies to the current form alone, so this is how an older digest gets replaced.
    proxy->resetPassword(u"Passwört"_s);
    EXPECT_TRUE(VKTProjectProxy::isCurrentProjectPasswordHash(proxy->passwordHash()));
    EXPECT_TRUE(proxy->checkPassword(u"Passwört"_s));
    // The standard defaults outlive the test, and a prefix left behind would change how later
    // tests read older digests.
    defaults.removeObjectForKey(key);
}

// A verifier of "x" made by another PBKDF2-HMAC-SHA-256 (Python's hashlib), 1,000 iterations.
TEST(ProjectPasswordForm, IsStandardPBKDF2)
{
    QFile file(TavrelTest::fixturesPath() + u"/ModelKit/ProjectPassword/verifier-1000.bin"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray verifier = file.readAll();
    EXPECT_TRUE(VKTProjectProxy::isCurrentProjectPasswordHash(verifier));
    // No iteration count is passed, since it is read from the verifier. The file was made for
    // projectUUID, so changing that constant would make this check fail.
    EXPECT_TRUE(VKTProjectProxy::isValidProjectPasswordHash(verifier, projectUUID, u"x"_s));
    EXPECT_FALSE(VKTProjectProxy::isValidProjectPasswordHash(verifier, projectUUID, u"y"_s));
}

struct MalformedCase
{
    const char *name;
    // Takes its argument by value, so a case can alter the bytes freely without touching the valid
    // verifier.
    std::function<QByteArray(QByteArray)> change; // of a valid verifier of ""
};

class MalformedVerifier : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedVerifier, OpensNothing)
{
    const QByteArray valid
        = VKTProjectProxy::projectPasswordHashForProjectUUID(projectUUID, QString(), 1000);
    // Proves that the unchanged bytes are accepted, so a refusal below can come only from the
    // change.
    ASSERT_TRUE(VKTProjectProxy::isEmptyPassword(valid, projectUUID));
    const QByteArray bad = GetParam().change(valid);
    EXPECT_FALSE(VKTProjectProxy::isEmptyPassword(bad, projectUUID));
}

QByteArray withIterations(QByteArray verifier, quint32 iterations)
{
    // Byte 0 holds the version and the next four the iteration count, highest byte first. data()
    // detaches the copy, so the caller's array stays as it was.
    qToBigEndian(iterations, verifier.data() + 1);
    return verifier;
}

// Some cases break the form, such as the length, the version or an iteration count of 0 or one
// above the maximum. Others keep it and spoil the match: 999 iterations instead of 1000 derive
// another key.
INSTANTIATE_TEST_SUITE_P(
    ProjectPassword, MalformedVerifier,
    ::testing::Values(
        MalformedCase { "None", [](QByteArray) { return QByteArray(); } },
        MalformedCase { "Truncated", [](QByteArray v) { return v.left(v.size() - 1); } },
        MalformedCase { "Longer", [](QByteArray v) -> QByteArray { return v + '\0'; } },
        MalformedCase { "UnknownVersion",
                        [](QByteArray v) {
                            v[0] = 2;
                            return v;
                        } },
        MalformedCase { "NoIterations", [](QByteArray v) { return withIterations(v, 0); } },
        MalformedCase { "TooManyIterations",
                        [](QByteArray v) {
                            return withIterations(v, VKTProjectProxy::MaximumIterationCount + 1);
                        } },
        MalformedCase { "OtherIterations", [](QByteArray v) { return withIterations(v, 999); } },
        MalformedCase { "KeyChanged",
                        [](QByteArray v) {
                            // Flips the lowest bit of the last byte, the smallest change a
                            // comparison of the whole key must notice.
                            v[v.size() - 1] = char(v[v.size() - 1] ^ 1);
                            return v;
                        } },
        MalformedCase { "TwentyBytesOfNothing", [](QByteArray) { return QByteArray(20, '\0'); } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Project, IntercoderAgreementModeIsTheStoredAttribute)
{
    ModelKitTest::ModelStores stores;
    VKTProject *project = VKTProject::insertInManagedObjectContext(stores.project());
    Changes changes;
    project->addObserver(&changes, u"inIntercoderAgreementMode"_s, 0, nullptr);
    // The mode is written here and read through the attribute, then the other way round below.
    // Both directions must notify observers of the mode, which makes two changes.
    project->setInIntercoderAgreementMode(true);
    EXPECT_TRUE(project->allowsDuplicateTagQuotationLinksValue());
    project->setAllowsDuplicateTagQuotationLinksValue(false);
    EXPECT_FALSE(project->isInIntercoderAgreementMode());
    EXPECT_EQ(changes.paths.size(), 2);
    project->removeObserver(&changes, u"inIntercoderAgreementMode"_s);
    const QUuid proxy = QUuid::createUuid();
    project->setProjectProxyUUID(proxy);
    EXPECT_EQ(project->projectProxyUUID(), proxy);
    // The stored form is the sixteen bytes of RFC 4122 order, not the GUID order used by the older
    // password digest.
    EXPECT_EQ(project->projectProxyUUIDData(), proxy.toRfc4122());
}

} // namespace
