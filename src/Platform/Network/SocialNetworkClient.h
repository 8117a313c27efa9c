#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace Platform {

// The error domain of the social network client; an error the service answered carries the
// service's own code (89: the access token was refused).
inline const QString SocialNetworkErrorDomain = QStringLiteral("SocialNetworkErrorDomain");

/*!
    \brief OAuth 1.0a request signing (RFC 5849, HMAC-SHA1).

    percentEncode() is the RFC's 3.6 encoding (unreserved characters kept, every other byte of
    the UTF-8 form as %XX upper case). signatureBaseString() is 3.4.1: the method, the base URL
    (scheme and host lower-cased, default port left out, no query) and the normalised parameters
    (encoded, sorted by name then value, joined with "=" and "&"). The key of the signature is
    the encoded consumer secret and the encoded token secret joined by "&".
*/
namespace OAuth1 {

using Parameters = QList<QPair<QString, QString>>;

QString percentEncode(const QString &value);
QString baseStringURI(const QUrl &url);
QByteArray signatureBaseString(const QByteArray &method, const QUrl &url,
                               const Parameters &parameters);
// The base64 HMAC-SHA1 signature of \a baseString.
QString signature(const QByteArray &baseString, const QString &consumerSecret,
                  const QString &tokenSecret);
// The "Authorization: OAuth …" value of a request: \a oauthParameters (oauth_consumer_key,
// oauth_token, oauth_nonce, oauth_timestamp, oauth_signature_method, oauth_version, and
// oauth_callback or oauth_verifier where they belong) signed together with \a requestParameters
// (the query and form parameters of the request).
QByteArray authorizationHeader(const QByteArray &method, const QUrl &url,
                               const Parameters &requestParameters,
                               const Parameters &oauthParameters, const QString &consumerSecret,
                               const QString &tokenSecret);

} // namespace OAuth1

/*!
    \brief A client of the social network's web service (version 1.1 of its REST interface):
    the OAuth sign-in on the web (request token, access token), the check of a stored access
    token and the tweet search.

    Every request is signed with OAuth 1.0a (OAuth1) and sent to apiBaseURL(); the callbacks
    arrive on the thread that made the request (the main thread for the tweet search). An answer
    that is not what the operation expects fails with code 0; an error the service reports in its
    "errors" array keeps the service's code; a transport error keeps Qt's network error code
    offset by 1000. The answers are data from outside: nothing in them is trusted beyond its
    type.

    Credentials (the consumer secret, the access token and its secret, the verifier) are never
    written to the log.
*/
class SocialNetworkClient
{
public:
    struct Credentials
    {
        QString consumerKey;
        QString consumerSecret;
        QString token;
        QString tokenSecret;
    };
    struct AccessToken
    {
        QString token;
        QString tokenSecret;
        QString screenName;
    };
    struct SearchRequest
    {
        QString query;
        QString resultType;
        QString count;
        QString maxID;
    };
    using Failure = std::function<void(const Error &)>;

    virtual ~SocialNetworkClient();

    // A request token for a web sign-in through the authenticate page (force_login=true,
    // screen_name empty); answers the sign-in page's address for it and the token itself, which
    // the callback must name.
    virtual void requestToken(const QUrl &callbackURL,
                              std::function<void(const QUrl &page, const QString &token)> done,
                              Failure failed)
        = 0;
    // The access token for \a verifier (of the last request token).
    virtual void accessToken(const QString &verifier, std::function<void(const AccessToken &)> done,
                             Failure failed)
        = 0;
    virtual void verifyCredentials(std::function<void()> done, Failure failed) = 0;
    // The statuses of one search page (extended mode, with entities).
    virtual void searchTweets(const SearchRequest &request,
                              std::function<void(const QVariantList &)> done, Failure failed)
        = 0;

    // The statuses of a search answer ({"statuses": [...]}); none with the error (code 0) when it
    // is no such object. Entries that are no objects are left out.
    static std::optional<QVariantList> statusesFromSearchAnswer(const QByteArray &answer,
                                                                Error *error);
    // The error of an answer's "errors" array ([{"code": 89, "message": …}]): the first entry's
    // code; none when the answer has none.
    static std::optional<Error> errorFromAnswer(const QByteArray &answer);
    // The fields of a form-encoded answer ("oauth_token=…&oauth_token_secret=…").
    static QHash<QString, QString> formFields(const QByteArray &answer);
    // The request token of a request token answer: none without a token or without
    // "oauth_callback_confirmed=true".
    static std::optional<AccessToken> requestTokenFromAnswer(const QByteArray &answer);
    // The access token of an access token answer: none without a token or its secret.
    static std::optional<AccessToken> accessTokenFromAnswer(const QByteArray &answer);

    // The web sign-in's callback: whether \a url is the address \a callback (scheme and host in
    // any case, the same port, no user info, the same path; the query and fragment aside). A
    // path that only begins with the callback's ("/auth-x", "/auth/x" for "/auth") is another
    // address.
    static bool isCallback(const QUrl &url, const QUrl &callback);
    struct CallbackFields
    {
        QString token;
        // None when the query has no verifier or an empty one.
        std::optional<QString> verifier;
    };
    // The "oauth_token" and "oauth_verifier" of a callback address's query, fully decoded.
    static CallbackFields callbackFields(const QUrl &url);
};

/*!
    \brief The social network client over QNetworkAccessManager.

    The service's address is a setting (apiBaseURL, "https://api.twitter.com" unless the user
    defaults "VKTTwitterAPIBaseURL" name another, the loopback fake of the tests for example);
    paths below it: /oauth/request_token, /oauth/authenticate, /oauth/access_token,
    /1.1/account/verify_credentials.json, /1.1/search/tweets.json. Each request times out after
    30 s. An answer larger than 16 MB fails.
*/
class NetworkSocialNetworkClient : public SocialNetworkClient
{
public:
    explicit NetworkSocialNetworkClient(Credentials credentials, QUrl apiBaseURL = {});
    ~NetworkSocialNetworkClient() override;

    // The user defaults' address of the service, else the real service.
    static QUrl defaultAPIBaseURL();
    const QUrl &apiBaseURL() const { return m_apiBaseURL; }
    const Credentials &credentials() const { return m_credentials; }

    void requestToken(const QUrl &callbackURL,
                      std::function<void(const QUrl &page, const QString &token)> done,
                      Failure failed) override;
    void accessToken(const QString &verifier, std::function<void(const AccessToken &)> done,
                     Failure failed) override;
    void verifyCredentials(std::function<void()> done, Failure failed) override;
    void searchTweets(const SearchRequest &request, std::function<void(const QVariantList &)> done,
                      Failure failed) override;

private:
    void send(const QByteArray &method, const QString &path, const OAuth1::Parameters &parameters,
              const OAuth1::Parameters &extraOAuth, std::function<void(const QByteArray &)> done,
              Failure failed);

    Credentials m_credentials;
    QUrl m_apiBaseURL;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

/*!
    \brief Downloads one picture synchronously (the tweet import's photos, on its background
    queue): only from an origin (scheme, host and port) of \a allowedOrigins, at most
    \a maximumBytes, within \a timeoutMilliseconds; no redirect is followed. None with the
    reason otherwise.
*/
std::optional<QByteArray> downloadPicture(const QUrl &url, const QStringList &allowedOrigins,
                                          qint64 maximumBytes, int timeoutMilliseconds,
                                          Error *error = nullptr);
// Whether \a url's origin is one of \a allowedOrigins ("https://pbs.example.com",
// "http://127.0.0.1:8080"; the default port of the scheme may be left out).
bool isAllowedOrigin(const QUrl &url, const QStringList &allowedOrigins);

} // namespace Platform
