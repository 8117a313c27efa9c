// The web sign-in's readers of outside data: the address the sign-in page sends the browser to
// (is it the callback, and its oauth_token and oauth_verifier) and the form-encoded token
// answers. Arbitrary bytes never crash them; only the callback's own address (origin and path)
// counts as the callback; a verifier is never empty; a verifier written into a callback address
// comes back as it was; a token answer gives a token only with its required fields.

#include "Platform/Network/SocialNetworkClient.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using Platform::SocialNetworkClient;
using namespace Qt::StringLiterals;

namespace {

void checkCallback(const QUrl &url, const QUrl &callback)
{
    if (SocialNetworkClient::isCallback(url, callback)
        && (url.host().compare(callback.host(), Qt::CaseInsensitive) != 0
            || url.scheme().compare(callback.scheme(), Qt::CaseInsensitive) != 0
            || url.port() != callback.port() || !url.userInfo().isEmpty()
            || url.path() != callback.path()))
        std::abort();
    const SocialNetworkClient::CallbackFields fields = SocialNetworkClient::callbackFields(url);
    if (fields.verifier && fields.verifier->isEmpty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const QUrl callback(u"https://callback.example:8443/twitter-auth"_s);

    // The bytes as a whole address, and as the query and the path after the callback's.
    checkCallback(QUrl(text), callback);
    checkCallback(QUrl(u"https://callback.example:8443/twitter-auth?"_s + text), callback);
    checkCallback(QUrl(u"https://callback.example:8443/twitter-auth"_s + text), callback);
    checkCallback(QUrl(text, QUrl::StrictMode), callback);

    // Any text written percent-encoded as the verifier reads back unchanged.
    const QUrl written(u"https://callback.example:8443/twitter-auth?oauth_token=t&oauth_verifier="_s
                       + Platform::OAuth1::percentEncode(text));
    if (!SocialNetworkClient::isCallback(written, callback))
        std::abort();
    const SocialNetworkClient::CallbackFields fields = SocialNetworkClient::callbackFields(written);
    if (fields.token != u"t"_s || fields.verifier.value_or(QString()) != text)
        std::abort();

    if (const auto request = SocialNetworkClient::requestTokenFromAnswer(bytes)) {
        if (request->token.isEmpty()
            || SocialNetworkClient::formFields(bytes).value(u"oauth_callback_confirmed"_s)
                != u"true"_s)
            std::abort();
    }
    if (const auto access = SocialNetworkClient::accessTokenFromAnswer(bytes)) {
        if (access->token.isEmpty() || access->tokenSecret.isEmpty())
            std::abort();
    }
    return 0;
}
