#pragma once

// A keychain back end without a secret service: every request answers that none is available,
// so the keychain keeps what it is given in memory for the test (as it does on a bare desktop).

#include "Platform/System/Keychain.h"

namespace TavrelTest {

class NoSecretService : public Platform::Keychain::Backend
{
public:
    Status read(const QString &, const QString &, QString *, Platform::Error *) override
    {
        return Status::Unavailable;
    }
    Status write(const QString &, const QString &, const QString &, Platform::Error *) override
    {
        return Status::Unavailable;
    }
    Status remove(const QString &, const QString &, Platform::Error *) override
    {
        return Status::Unavailable;
    }
};

} // namespace TavrelTest
