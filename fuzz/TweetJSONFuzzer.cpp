// The social network's answers (a search's statuses, an account check, the "errors" array, the
// form-encoded token answers): arbitrary bytes never crash the readers, a search answer gives
// objects only, and an error's code is never negative.

#include "Platform/Network/SocialNetworkClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Platform::Error error;
    if (const std::optional<QVariantList> statuses
        = Platform::SocialNetworkClient::statusesFromSearchAnswer(bytes, &error)) {
        for (const QVariant &status : *statuses) {
            if (status.typeId() != QMetaType::QVariantMap)
                std::abort();
            // The fields the search and the import read, as they read them.
            const QVariantMap map = status.toMap();
            (void)map.value(QStringLiteral("id_str")).toString();
            (void)map.value(QStringLiteral("id")).toDouble();
            (void)map.value(QStringLiteral("user")).toMap().value(QStringLiteral("screen_name"));
        }
    } else if (error.code() != 0) {
        std::abort();
    }
    if (const std::optional<Platform::Error> refused
        = Platform::SocialNetworkClient::errorFromAnswer(bytes)) {
        if (refused->code() < 0)
            std::abort();
    }
    (void)Platform::SocialNetworkClient::formFields(bytes);
    return 0;
}
