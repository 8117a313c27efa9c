#include "Platform/System/Keychain.h"

#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutexLocker>

#include <qt6keychain/keychain.h>

namespace Platform {

namespace {

const QString keychainErrorDomain = QStringLiteral("Platform.Keychain");

class SecretServiceBackend final : public Keychain::Backend
{
public:
    Status read(const QString &service, const QString &account, QString *secret,
                Error *error) override
    {
        QKeychain::ReadPasswordJob job(service);
        job.setKey(account);
        const Status status = run(job, error);
        if (status == Status::Ok && secret)
            *secret = job.textData();
        return status;
    }

    Status write(const QString &service, const QString &account, const QString &secret,
                 Error *error) override
    {
        QKeychain::WritePasswordJob job(service);
        job.setKey(account);
        job.setTextData(secret);
        return run(job, error);
    }

    Status remove(const QString &service, const QString &account, Error *error) override
    {
        QKeychain::DeletePasswordJob job(service);
        job.setKey(account);
        const Status status = run(job, error);
        return status == Status::NotFound ? Status::Ok : status;
    }

private:
    static Status run(QKeychain::Job &job, Error *error)
    {
        // The answer comes through an event loop, which needs the application object: without
        // one the loop spins for ever.
        if (!QCoreApplication::instance()) {
            if (error)
                *error = Error::make(keychainErrorDomain, QKeychain::OtherError,
                                     QStringLiteral("No application object to wait for the "
                                                    "secret service"));
            return Status::Unavailable;
        }
        job.setAutoDelete(false);
        // Never the plain-text file qtkeychain can fall back to.
        job.setInsecureFallback(false);
        bool finished = false;
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
            finished = true;
            loop.quit();
        });
        job.start();
        if (!finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        // A loop that ended without an answer (the application quitting) is no success.
        if (!finished) {
            if (error)
                *error = Error::make(keychainErrorDomain, QKeychain::OtherError,
                                     QStringLiteral("The secret service did not answer"));
            return Status::Unavailable;
        }
        switch (job.error()) {
        case QKeychain::NoError:
            return Status::Ok;
        case QKeychain::EntryNotFound:
            return Status::NotFound;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            if (error)
                *error = Error::make(keychainErrorDomain, job.error(), job.errorString());
            return Status::Failed;
        default:
            if (error)
                *error = Error::make(keychainErrorDomain, job.error(), job.errorString());
            return Status::Unavailable;
        }
    }
};

} // namespace

Keychain::Backend::~Backend() = default;

Keychain &Keychain::shared()
{
    static Keychain keychain(makeSecretServiceBackend());
    return keychain;
}

std::unique_ptr<Keychain::Backend> Keychain::makeSecretServiceBackend()
{
    return std::make_unique<SecretServiceBackend>();
}

Keychain::Keychain(std::unique_ptr<Backend> backend)
    : m_backend(std::move(backend))
    , m_inMemory(!m_backend)
{ }

Keychain::~Keychain() = default;

QString Keychain::memoryKey(const QString &service, const QString &account)
{
    return service + QChar(0) + account;
}

void Keychain::fallBackToMemory()
{
    m_inMemory = true;
    TAVREL_LOG(lcPlatformSystem, Warning).noquote()
        << "No secret service is available: secrets are kept in memory for this run only";
}

bool Keychain::turnsToMemory(Backend::Status status, Error *error)
{
    if (status != Backend::Status::Unavailable)
        return false;
    if (error)
        *error = Error();
    fallBackToMemory();
    return true;
}

std::optional<QString> Keychain::password(const QString &service, const QString &account,
                                          Error *error)
{
    QMutexLocker locker(&m_mutex);
    if (!m_inMemory) {
        QString secret;
        const Backend::Status status = m_backend->read(service, account, &secret, error);
        if (!turnsToMemory(status, error))
            return status == Backend::Status::Ok ? std::optional<QString>(secret) : std::nullopt;
    }
    const auto found = m_memory.constFind(memoryKey(service, account));
    if (found == m_memory.constEnd())
        return std::nullopt;
    return *found;
}

bool Keychain::setPassword(const QString &service, const QString &account, const QString &secret,
                           Error *error)
{
    QMutexLocker locker(&m_mutex);
    if (!m_inMemory) {
        const Backend::Status status = m_backend->write(service, account, secret, error);
        if (!turnsToMemory(status, error))
            return status == Backend::Status::Ok;
    }
    m_memory.insert(memoryKey(service, account), secret);
    return true;
}

bool Keychain::removePassword(const QString &service, const QString &account, Error *error)
{
    QMutexLocker locker(&m_mutex);
    if (!m_inMemory) {
        const Backend::Status status = m_backend->remove(service, account, error);
        if (!turnsToMemory(status, error))
            return status == Backend::Status::Ok || status == Backend::Status::NotFound;
    }
    m_memory.remove(memoryKey(service, account));
    return true;
}

bool Keychain::isKeepingSecretsInMemory() const
{
    QMutexLocker locker(&m_mutex);
    return m_inMemory;
}

} // namespace Platform
