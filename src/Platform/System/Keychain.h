#pragma once

#include "Platform/Foundation/Error.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {

/*!
    \brief Secrets of the user (sign-in tokens), kept by the desktop's secret service.

        Platform::Keychain &keychain = Platform::Keychain::shared();
        keychain.setPassword(service, account, token);
        std::optional<QString> token = keychain.password(service, account);

    A secret is found by a service and an account name. The shared keychain speaks to the
    secret service (qtkeychain over D-Bus: the Secret Service API, KWallet). Where none is
    available (a bare X session, CI), the first operation says so in one Warning line and from
    then on the keychain keeps its secrets in memory for the rest of the run: they are never
    written anywhere else, and they are gone at the next start.

    The store behind a keychain is a Backend; tests give one of their own.

    \note Thread-safe: operations are serialised. The secret-service backend waits for each
    request in a local event loop, so the calling thread needs a Qt event dispatcher (every
    QThread, and the main thread, has one).
*/
class Keychain
{
public:
    class Backend
    {
    public:
        enum class Status { Ok, NotFound, Unavailable, Failed };
        virtual ~Backend();
        virtual Status read(const QString &service, const QString &account, QString *secret,
                            Error *error)
            = 0;
        virtual Status write(const QString &service, const QString &account, const QString &secret,
                             Error *error)
            = 0;
        virtual Status remove(const QString &service, const QString &account, Error *error) = 0;
    };

    // The keychain of the desktop's secret service, made on first use.
    static Keychain &shared();
    // The backend over qtkeychain.
    static std::unique_ptr<Backend> makeSecretServiceBackend();

    explicit Keychain(std::unique_ptr<Backend> backend);
    ~Keychain();
    Keychain(const Keychain &) = delete;
    Keychain &operator=(const Keychain &) = delete;

    // The secret, or nothing when there is none (no error) or it cannot be read (with error).
    std::optional<QString> password(const QString &service, const QString &account,
                                    Error *error = nullptr);
    bool setPassword(const QString &service, const QString &account, const QString &secret,
                     Error *error = nullptr);
    // Removing a secret that does not exist succeeds.
    bool removePassword(const QString &service, const QString &account, Error *error = nullptr);

    // Whether the keychain found no secret service and keeps its secrets in memory.
    bool isKeepingSecretsInMemory() const;

private:
    void fallBackToMemory();
    // On an unavailable service: clears \a error, turns to memory and answers true.
    bool turnsToMemory(Backend::Status status, Error *error);
    static QString memoryKey(const QString &service, const QString &account);

    mutable QMutex m_mutex;
    std::unique_ptr<Backend> m_backend;
    bool m_inMemory = false;
    QHash<QString, QString> m_memory;
};

} // namespace Platform
