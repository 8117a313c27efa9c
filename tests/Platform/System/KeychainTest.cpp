// The keychain over a scripted backend: a working secret service is used as is; one that is not
// available turns the keychain to memory with one Warning line (and never again); a refusal is
// an error, not a silent fallback. No test speaks to a real secret service.

#include "Platform/System/Keychain.h"

#include "Platform/Foundation/DiagnosticsSink.h"

#include "TestSupport/TavrelTest.h"

#include <QHash>

namespace {

using KeychainTestStatus = Platform::Keychain::Backend::Status;

// The status given at construction decides the outcome of each call, so one object plays one kind
// of secret service for its whole life. The secrets map is reached only under Ok.
class ScriptedKeychainBackend : public Platform::Keychain::Backend
{
public:
    // The counter is borrowed, not owned: the keychain takes the backend by unique_ptr, so a test
    // reads the count through its own int. That int must outlive the backend, hence its
    // declaration before the keychain in each test.
    explicit ScriptedKeychainBackend(KeychainTestStatus status, int *calls)
        : m_status(status)
        , m_calls(calls)
    { }

    KeychainTestStatus read(const QString &service, const QString &account, QString *secret,
                            Platform::Error *error) override
    {
        // Counted before the status is looked at, so a refused or unavailable call counts as well.
        ++*m_calls;
        if (m_status != KeychainTestStatus::Ok)
            return fail(error);
        // Service and account are joined into one key, such as "com.tavrel.test/token". Pairs stay
        // distinct as long as the service name holds no slash.
        const auto found = m_secrets.constFind(service + u'/' + account);
        // An absent entry is no failure: neither the secret nor the error is written.
        if (found == m_secrets.constEnd())
            return KeychainTestStatus::NotFound;
        *secret = *found;
        return KeychainTestStatus::Ok;
    }
    KeychainTestStatus write(const QString &service, const QString &account, const QString &secret,
                             Platform::Error *error) override
    {
        ++*m_calls;
        if (m_status != KeychainTestStatus::Ok)
            return fail(error);
        m_secrets.insert(service + u'/' + account, secret);
        return KeychainTestStatus::Ok;
    }
    KeychainTestStatus remove(const QString &service, const QString &account,
                              Platform::Error *error) override
    {
        ++*m_calls;
        if (m_status != KeychainTestStatus::Ok)
            return fail(error);
        // Removing a key that is not there still answers Ok.
        m_secrets.remove(service + u'/' + account);
        return KeychainTestStatus::Ok;
    }

private:
    // Returns the scripted status itself, so it may be called only after that status was found not
    // to be Ok. The error is optional.
    KeychainTestStatus fail(Platform::Error *error)
    {
        if (error)
            *error = Platform::Error::make(QStringLiteral("Test"), 1, QStringLiteral("no"));
        return m_status;
    }

    KeychainTestStatus m_status;
    int *m_calls;
    QHash<QString, QString> m_secrets;
};

const QString keychainService = QStringLiteral("com.tavrel.test");

TEST(KeychainTest, WorkingServiceKeepsTheSecrets)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    int calls = 0;
    Platform::Keychain keychain(
        std::make_unique<ScriptedKeychainBackend>(KeychainTestStatus::Ok, &calls));
    EXPECT_EQ(keychain.password(keychainService, QStringLiteral("token")), std::nullopt);
    EXPECT_TRUE(
        keychain.setPassword(keychainService, QStringLiteral("token"), QStringLiteral("s3")));
    EXPECT_EQ(keychain.password(keychainService, QStringLiteral("token")), QStringLiteral("s3"));
    EXPECT_TRUE(keychain.removePassword(keychainService, QStringLiteral("token")));
    EXPECT_EQ(keychain.password(keychainService, QStringLiteral("token")), std::nullopt);
    EXPECT_FALSE(keychain.isKeepingSecretsInMemory());
    // Read, write, read, remove, read: each keychain call went to the backend once, and asking
    // where the secrets are kept cost no call.
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(sink.lines().isEmpty());
}

TEST(KeychainTest, MissingServiceKeepsSecretsInMemoryWithOneWarning)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    int calls = 0;
    Platform::Keychain keychain(
        std::make_unique<ScriptedKeychainBackend>(KeychainTestStatus::Unavailable, &calls));
    Platform::Error error;
    // The backend fills in an error along with Unavailable. The keychain must not pass it on,
    // because the secret was kept after all.
    EXPECT_TRUE(keychain.setPassword(keychainService, QStringLiteral("token"), QStringLiteral("s3"),
                                     &error));
    EXPECT_TRUE(error.isNull());
    // A second account, so that the removal below can be seen to take "token" alone.
    EXPECT_TRUE(
        keychain.setPassword(keychainService, QStringLiteral("secret"), QStringLiteral("x")));
    EXPECT_EQ(keychain.password(keychainService, QStringLiteral("token")), QStringLiteral("s3"));
    EXPECT_TRUE(keychain.removePassword(keychainService, QStringLiteral("token")));
    EXPECT_EQ(keychain.password(keychainService, QStringLiteral("token")), std::nullopt);
    EXPECT_EQ(keychain.password(keychainService, QStringLiteral("secret")), QStringLiteral("x"));
    EXPECT_TRUE(keychain.isKeepingSecretsInMemory());
    // Of six keychain calls only the first reached the backend; the other five were answered from
    // memory.
    EXPECT_EQ(calls, 1);
    // Asserted rather than expected, since first() on an empty list is invalid.
    ASSERT_EQ(sink.lines().size(), 1);
    EXPECT_EQ(sink.lines().first().level, Platform::LogLevel::Warning);
}

TEST(KeychainTest, RefusalIsAnErrorNotAFallback)
{
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Warning);
    int calls = 0;
    Platform::Keychain keychain(
        std::make_unique<ScriptedKeychainBackend>(KeychainTestStatus::Failed, &calls));
    Platform::Error error;
    EXPECT_FALSE(keychain.setPassword(keychainService, QStringLiteral("token"),
                                      QStringLiteral("s3"), &error));
    EXPECT_FALSE(error.isNull());
    // Shows that the refused "s3" was not quietly kept in memory. A refused read gives nullopt,
    // the same value as a missing entry.
    EXPECT_EQ(keychain.password(keychainService, QStringLiteral("token")), std::nullopt);
    EXPECT_FALSE(keychain.isKeepingSecretsInMemory());
    EXPECT_TRUE(sink.lines().isEmpty());
}

} // namespace
