/*
 * Keeps secrets in a hash the caller owns, so several keychains built in turn over one hash see
 * the same entries. makeKeychain wraps a KeychainBackend in a Platform::Keychain. Each request
 * checks availability before it touches the hash, so an unavailable backend leaves the entries as
 * they were.
 */
#pragma once

#include "Platform/System/Keychain.h"

#include <QHash>

#include <memory>

namespace ShellTest {

// A keychain backend in memory: with a secret service (it keeps what it is given) or without
// one (every request answers that no service is available).
class KeychainBackend : public Platform::Keychain::Backend
{
public:
    explicit KeychainBackend(QHash<QString, QString> *secrets, bool available = true)
        : m_secrets(secrets)
        , m_available(available)
    { }

    Status read(const QString &service, const QString &account, QString *secret,
                Platform::Error *) override
    {
        if (!m_available)
            return Status::Unavailable;
        // Service and account form one key: account "oauthToken" of service "S" is found under
        // "S/oauthToken". Tests look entries up by that same form.
        const auto found = m_secrets->constFind(service + u'/' + account);
        if (found == m_secrets->constEnd())
            return Status::NotFound;
        *secret = *found;
        return Status::Ok;
    }
    Status write(const QString &service, const QString &account, const QString &secret,
                 Platform::Error *) override
    {
        if (!m_available)
            return Status::Unavailable;
        m_secrets->insert(service + u'/' + account, secret);
        return Status::Ok;
    }
    Status remove(const QString &service, const QString &account, Platform::Error *) override
    {
        if (!m_available)
            return Status::Unavailable;
        // Removing an absent entry still answers Ok, unlike read, which answers NotFound.
        m_secrets->remove(service + u'/' + account);
        return Status::Ok;
    }

private:
    // Borrowed, so the hash must outlive the backend.
    QHash<QString, QString> *m_secrets;
    bool m_available;
};

inline std::unique_ptr<Platform::Keychain> makeKeychain(QHash<QString, QString> *secrets,
                                                        bool available = true)
{
    return std::make_unique<Platform::Keychain>(
        std::make_unique<KeychainBackend>(secrets, available));
}

} // namespace ShellTest
