// The application state over a defaults file of its own and a keychain in memory: what a first
// start writes, values that survive a restart, stored values of the wrong type (a table: each
// kind of property with a value it cannot take), setters that write nothing when nothing
// changes, the application files path shared with the resource manager, the restoration flag on
// disk at once, and the sign-in secrets kept out of the defaults with and without a secret
// service.

#include "Shell/VKTApplicationState.h"

#include "ModelKit/VKTResourceManager.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/KeyValueObserver.h"

#include "ShellTestKeychain.h"
#include "TestSupport/TavrelTest.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

class VKTApplicationStateTest : public testing::Test
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs without a
    // usable folder.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString defaultsPath() const { return m_folder.filePath(u"defaults.ini"_s); }
    // What the file holds, read by a fresh reader without registered defaults.
    QVariantMap stored() const
    {
        // With no registered defaults here, a key missing from the result was never written to the
        // file, even when the state answers a value for it.
        Platform::UserDefaults reader(defaultsPath());
        return reader.dictionaryRepresentation();
    }

    // googletest builds a new fixture for each test, so every test begins with an empty folder and
    // no secrets.
    QTemporaryDir m_folder;
    // A fixture member, so it outlives the keychains that the test bodies build over it.
    QHash<QString, QString> m_secrets;
};

TEST_F(VKTApplicationStateTest, FirstStartWritesTheNonZeroDefaults)
{
    {
        // The block ends the first run before the file is read. Locals go in reverse order: the
        // state first, then the keychain and the defaults it was built on.
        Platform::UserDefaults defaults(defaultsPath());
        auto keychain = ShellTest::makeKeychain(&m_secrets);
        VKTApplicationState state(defaults, *keychain);
        EXPECT_TRUE(state.showUndoRedo());
        EXPECT_TRUE(state.findWrapAround());
        EXPECT_TRUE(state.ignoreCodeListHeader());
        EXPECT_FALSE(state.directQuoting());
        EXPECT_FALSE(state.inStateRestoration());
        EXPECT_EQ(state.excelExportDelimiter(), u';');
        // Zero, false and empty values are answered too, but their keys are missing from the list
        // expected below.
        EXPECT_EQ(state.excelExportFormat(), 0u);
        EXPECT_TRUE(state.recentProjectProxyUUIDs().isEmpty());
        // Null, not merely empty, stands for a path that has not been set.
        EXPECT_TRUE(state.applicationFilesPath().isNull());
        defaults.synchronize();
    }
    // In alphabetical order to match the sorted keys. The whole list is compared, so an extra key
    // fails the test just as a missing one does.
    const QStringList expected { u"VKTDocumentDuplicationSettings"_s,
                                 u"VKTExcelExportDelimiter"_s,
                                 u"VKTIgnoreCodeListHeader"_s,
                                 u"VKTReferenceManagerImportSettings"_s,
                                 u"VKTSPSSSettings"_s,
                                 u"VKTShowUndoRedo"_s,
                                 u"VKTTwitterSettings"_s,
                                 u"VKTWrapAround"_s };
    QStringList keys = stored().keys();
    keys.sort();
    EXPECT_EQ(keys, expected);
    // The property is a single character, but the file holds it as a string of length one.
    EXPECT_EQ(stored().value(u"VKTExcelExportDelimiter"_s), QVariant(u";"_s));
}

TEST_F(VKTApplicationStateTest, ValuesSurviveARestart)
{
    // Sixteen bytes, the length of a UUID; the table of wrong types below has a three-byte entry
    // that is refused.
    const QByteArray uuid(16, '\x07');
    {
        // Nothing calls synchronize() in this block: leaving it must be enough to get the values
        // into the file.
        Platform::UserDefaults defaults(defaultsPath());
        auto keychain = ShellTest::makeKeychain(&m_secrets);
        VKTApplicationState state(defaults, *keychain);
        state.setExcelExportDelimiter(u'\t');
        state.setShowUndoRedo(false);
        state.setWordExportFormat(3);
        state.setRecentProjectProxyUUIDs({ uuid });
    }
    // This format was not set, and its default is zero, so saving the other values must not bring
    // its key along.
    EXPECT_FALSE(stored().contains(u"VKTExcelExportFormat"_s));
    Platform::UserDefaults defaults(defaultsPath());
    auto keychain = ShellTest::makeKeychain(&m_secrets);
    VKTApplicationState state(defaults, *keychain);
    EXPECT_EQ(state.excelExportDelimiter(), u'\t');
    EXPECT_EQ(state.excelExportFormat(), 0u);
    EXPECT_FALSE(state.showUndoRedo());
    EXPECT_EQ(state.wordExportFormat(), 3u);
    EXPECT_EQ(state.recentProjectProxyUUIDs(), QList<QByteArray> { uuid });
}

// One row of the table: storedValue is put under key in the defaults file, then property is read
// from a state built over that file and compared with expected.
struct StateWrongTypeCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters and digits.
    const char *name;
    const char *key;
    QVariant storedValue;
    const char *property;
    // Must have the type the property answers with, hence the quint64 zeros for the export
    // formats.
    QVariant expected;
    // Zero where the stored value is used or quietly adjusted, one where it is refused for its
    // type or range.
    int warnings;
};

class VKTApplicationStateWrongTypeTest : public VKTApplicationStateTest,
                                         public testing::WithParamInterface<StateWrongTypeCase>
{
};

TEST_P(VKTApplicationStateWrongTypeTest, RegisteredDefaultWins)
{
    const StateWrongTypeCase &c = GetParam();
    {
        // Written through a separate object that is gone before the state is built, so the state
        // meets the value as it comes from the file.
        Platform::UserDefaults defaults(defaultsPath());
        defaults.setObject(c.storedValue, QString::fromLatin1(c.key));
    }
    // Must exist before the state does, or warnings given while it loads would be missed.
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    Platform::UserDefaults defaults(defaultsPath());
    auto keychain = ShellTest::makeKeychain(&m_secrets);
    VKTApplicationState state(defaults, *keychain);
    // Reading by property name lets one test body serve booleans, numbers, strings, lists and
    // maps.
    EXPECT_EQ(state.valueForKey(QString::fromLatin1(c.property)), c.expected);
    // Has to be fatal: with a warning expected but none captured, first() below would be called on
    // an empty list.
    ASSERT_EQ(sink.lines().size(), c.warnings);
    if (c.warnings)
        EXPECT_TRUE(sink.lines().first().message.contains(QString::fromLatin1(c.key)));
}

// Not each row falls back. The number 0 is accepted as false without a warning, while the text
// "no" is refused and gives the default true. The delimiter ",;" is cut to "," and an empty one
// becomes ";", both silently, but the number 44 is refused with a warning. The format -3 gives 0,
// as the property is unsigned.
INSTANTIATE_TEST_SUITE_P(
    Cases, VKTApplicationStateWrongTypeTest,
    testing::Values(
        StateWrongTypeCase { "BooleanAsText", "VKTShowUndoRedo", u"no"_s, "showUndoRedo", true, 1 },
        StateWrongTypeCase { "BooleanAsNumber", "VKTWrapAround", 0, "findWrapAround", false, 0 },
        StateWrongTypeCase { "IntegerAsText", "VKTWordExportFormat", u"2"_s, "wordExportFormat",
                             QVariant::fromValue(quint64(0)), 1 },
        StateWrongTypeCase { "NegativeInteger", "VKTExcelExportFormat", -3, "excelExportFormat",
                             QVariant::fromValue(quint64(0)), 1 },
        StateWrongTypeCase { "DelimiterAsNumber", "VKTExcelExportDelimiter", 44,
                             "excelExportDelimiter", u";"_s, 1 },
        StateWrongTypeCase { "EmptyDelimiter", "VKTExcelExportDelimiter", u""_s,
                             "excelExportDelimiter", u";"_s, 0 },
        StateWrongTypeCase { "LongDelimiter", "VKTExcelExportDelimiter", u",;"_s,
                             "excelExportDelimiter", u","_s, 0 },
        StateWrongTypeCase { "ShortUUID", "VKTRecentProjects", QVariantList { QByteArray(3, 'x') },
                             "recentProjectProxyUUIDs", QVariantList(), 1 },
        StateWrongTypeCase { "SettingsAsText", "VKTSPSSSettings", u"x"_s, "spssSettings",
                             VKTApplicationState::registeredDefaults().value(u"VKTSPSSSettings"_s),
                             1 }),
    [](const auto &info) { return std::string(info.param.name); });

// Counts notifications without looking at which property changed, so one counter can watch two
// properties and the test compares a single total.
class VKTApplicationStateChangeCounter : public Platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &, Platform::Object *,
                                const Platform::KeyValueChangeRecord &, void *) override
    {
        ++changes;
    }
    int changes = 0;
};

TEST_F(VKTApplicationStateTest, UnchangedValuesWriteNothing)
{
    Platform::UserDefaults defaults(defaultsPath());
    auto keychain = ShellTest::makeKeychain(&m_secrets);
    VKTApplicationState state(defaults, *keychain);
    VKTApplicationStateChangeCounter counter;
    state.addObserver(&counter, u"showUndoRedo"_s, 0, nullptr);
    state.addObserver(&counter, u"recentProjectProxyUUIDs"_s, 0, nullptr);
    // The first real change, which brings the counter to 1. It also gives the state a list that
    // the later, equal call is compared with.
    state.setRecentProjectProxyUUIDs({ QByteArray(16, 'a') });
    // Written by someone else meanwhile: equal values are not written over it.
    defaults.setBool(false, u"VKTShowUndoRedo"_s);
    defaults.setObject(QVariantList(), u"VKTRecentProjects"_s);
    // The state still holds true while the defaults now say false. The setter must compare with
    // the state's own value; comparing with the defaults would see a difference and write true
    // over the false.
    state.setShowUndoRedo(true);
    state.setRecentProjectProxyUUIDs({ QByteArray(16, 'a') });
    EXPECT_FALSE(defaults.boolForKey(u"VKTShowUndoRedo"_s));
    EXPECT_TRUE(defaults.arrayForKey(u"VKTRecentProjects"_s).isEmpty());
    EXPECT_EQ(counter.changes, 1);
    // A change for the state, from true to false, although the defaults already hold false. The
    // counter goes from 1 to 2.
    state.setShowUndoRedo(false);
    EXPECT_EQ(counter.changes, 2);
    // The counter is declared after the state and so is destroyed first; unregistering it keeps
    // the state from holding a pointer to a dead observer.
    state.removeObserver(&counter, u"showUndoRedo"_s, nullptr);
    state.removeObserver(&counter, u"recentProjectProxyUUIDs"_s, nullptr);
}

TEST_F(VKTApplicationStateTest, ApplicationFilesPathIsTheResourceManagersKey)
{
    Platform::UserDefaults defaults(defaultsPath());
    auto keychain = ShellTest::makeKeychain(&m_secrets);
    VKTApplicationState state(defaults, *keychain);
    EXPECT_EQ(VKTApplicationState::applicationFilesPathKey(),
              VKTResourceManager::applicationFilesPathDefaultsKey());
    state.setApplicationFilesPath(u"/data/library"_s);
    // The defaults object is still open and the test has not synchronized it, so the setter itself
    // must have brought the path to the file.
    EXPECT_EQ(stored().value(VKTResourceManager::applicationFilesPathDefaultsKey()),
              QVariant(u"/data/library"_s));
    // Always read fresh.
    defaults.setObject(u"/elsewhere"_s, VKTResourceManager::applicationFilesPathDefaultsKey());
    // A copy kept by the state would still answer "/data/library" here.
    EXPECT_EQ(state.applicationFilesPath(), u"/elsewhere"_s);
    // A null path removes the key instead of storing an empty string, so the getter answers null
    // again.
    state.setApplicationFilesPath(QString());
    EXPECT_TRUE(state.applicationFilesPath().isNull());
    EXPECT_FALSE(stored().contains(VKTResourceManager::applicationFilesPathDefaultsKey()));
}

TEST_F(VKTApplicationStateTest, RestorationFlagIsOnDiskAtOnce)
{
    Platform::UserDefaults defaults(defaultsPath());
    auto keychain = ShellTest::makeKeychain(&m_secrets);
    VKTApplicationState state(defaults, *keychain);
    state.setInStateRestoration(true);
    // Read by another reader while this one still holds the file, as after a crash.
    EXPECT_EQ(stored().value(u"VKTInStateRestoration"_s), QVariant(true));
    // A second defaults object over the same file plays the next start; the first is neither
    // closed nor synchronized by the test.
    Platform::UserDefaults next(defaultsPath());
    VKTApplicationState restarted(next, *keychain);
    EXPECT_TRUE(restarted.inStateRestoration());
}

TEST_F(VKTApplicationStateTest, SignInSecretsLiveInTheKeychainOnly)
{
    const QString service = VKTApplicationState::twitterKeychainService();
    {
        Platform::UserDefaults defaults(defaultsPath());
        auto keychain = ShellTest::makeKeychain(&m_secrets);
        VKTApplicationState state(defaults, *keychain);
        // One map goes in and is split: the query goes to the defaults, the two tokens to the
        // keychain. The getter puts them together again.
        state.setTwitterSettings({ { u"query"_s, u"#qda"_s },
                                   { u"oauthToken"_s, u"token-1"_s },
                                   { u"oauthTokenSecret"_s, u"secret-1"_s } });
        EXPECT_EQ(state.twitterSettings().value(u"oauthToken"_s), QVariant(u"token-1"_s));
    }
    // The whole map is compared, so a token left beside the query would fail here.
    EXPECT_EQ(stored().value(u"VKTTwitterSettings"_s),
              QVariant(QVariantMap { { u"query"_s, u"#qda"_s } }));
    EXPECT_EQ(m_secrets.value(service + u"/oauthToken"_s), u"token-1"_s);
    EXPECT_EQ(m_secrets.value(service + u"/oauthTokenSecret"_s), u"secret-1"_s);

    // A second run over the same file and hash: the secret can only come back from the keychain,
    // as the file holds just the query.
    Platform::UserDefaults defaults(defaultsPath());
    auto keychain = ShellTest::makeKeychain(&m_secrets);
    VKTApplicationState state(defaults, *keychain);
    EXPECT_EQ(state.twitterSettings().value(u"oauthTokenSecret"_s), QVariant(u"secret-1"_s));
    // Leaving the tokens out of the map means deleting them: both keychain entries must go, not
    // just stay unused.
    state.setTwitterSettings({ { u"query"_s, u"#qda"_s } });
    EXPECT_TRUE(m_secrets.isEmpty());
}

TEST_F(VKTApplicationStateTest, SecretsLeftInTheDefaultsMoveIntoTheKeychain)
{
    {
        Platform::UserDefaults defaults(defaultsPath());
        // Settings with a token still in plain form, next to an ordinary value that has to stay
        // where it is.
        defaults.setObject(QVariantMap { { u"oauthToken"_s, u"old"_s }, { u"count"_s, 5 } },
                           u"VKTTwitterSettings"_s);
    }
    Platform::UserDefaults defaults(defaultsPath());
    auto keychain = ShellTest::makeKeychain(&m_secrets);
    VKTApplicationState state(defaults, *keychain);
    EXPECT_EQ(state.twitterSettings().value(u"oauthToken"_s), QVariant(u"old"_s));
    // The defaults object is still alive, so it is flushed before stored() reads the file with
    // another one.
    defaults.synchronize();
    EXPECT_EQ(stored().value(u"VKTTwitterSettings"_s), QVariant(QVariantMap { { u"count"_s, 5 } }));
    EXPECT_EQ(m_secrets.value(VKTApplicationState::twitterKeychainService() + u"/oauthToken"_s),
              u"old"_s);
}

// A secret service that refuses to read (locked, access denied) at start.
class RefusingReadsKeychainBackend : public ShellTest::KeychainBackend
{
public:
    using ShellTest::KeychainBackend::KeychainBackend;
    // Only reading is refused. Writing and removing still reach the hash, so a state that deleted
    // or replaced the secrets would be noticed.
    Status read(const QString &, const QString &, QString *, Platform::Error *error) override
    {
        if (error)
            *error = Platform::Error::make(u"Test"_s, 1, u"access denied"_s);
        // Failed differs from NotFound: it does not say that the secret is absent, so the state
        // must not treat it as deleted.
        return Status::Failed;
    }
};

TEST_F(VKTApplicationStateTest, ASecretThatCannotBeReadIsLeftInTheKeychain)
{
    const QString service = VKTApplicationState::twitterKeychainService();
    // Put straight into the hash under the backend's "service/account" form, as if saved by an
    // earlier run.
    m_secrets.insert(service + u"/oauthToken"_s, u"token-1"_s);
    m_secrets.insert(service + u"/oauthTokenSecret"_s, u"secret-1"_s);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    Platform::UserDefaults defaults(defaultsPath());
    // Built by hand because makeKeychain creates the plain backend.
    Platform::Keychain keychain(std::make_unique<RefusingReadsKeychainBackend>(&m_secrets));
    VKTApplicationState state(defaults, keychain);
    EXPECT_FALSE(state.twitterSettings().contains(u"oauthToken"_s));
    EXPECT_EQ(m_secrets.value(service + u"/oauthToken"_s), u"token-1"_s);
    EXPECT_EQ(m_secrets.value(service + u"/oauthTokenSecret"_s), u"secret-1"_s);
    // One warning for each secret that could not be read.
    EXPECT_EQ(sink.lines().size(), 2);
}

TEST_F(VKTApplicationStateTest, WithoutASecretServiceSecretsStayInMemory)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    Platform::UserDefaults defaults(defaultsPath());
    // Unavailable, so the backend returns before it touches the hash and m_secrets stays empty.
    auto keychain = ShellTest::makeKeychain(&m_secrets, false);
    {
        // This state ends before the next is built, but the keychain and defaults live on, so the
        // secrets must outlast the object they were set on.
        VKTApplicationState state(defaults, *keychain);
        state.setTwitterSettings(
            { { u"oauthToken"_s, u"token-1"_s }, { u"oauthTokenSecret"_s, u"secret-1"_s } });
    }
    defaults.synchronize();
    // The key is present with an empty map: both entries were secrets, and nothing else was left
    // to store.
    EXPECT_EQ(stored().value(u"VKTTwitterSettings"_s), QVariant(QVariantMap()));
    // Searches the raw text of the file as well, which would also show a token saved under some
    // other key.
    EXPECT_FALSE(QString::fromUtf8([&] {
                     QFile file(defaultsPath());
                     return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                 }())
                     .contains(u"token-1"_s));
    // The same run still has them.
    VKTApplicationState again(defaults, *keychain);
    EXPECT_EQ(again.twitterSettings().value(u"oauthToken"_s), QVariant(u"token-1"_s));
    // One warning in total, although two secrets and two states met the missing service.
    EXPECT_EQ(sink.lines().size(), 1);
}

} // namespace
