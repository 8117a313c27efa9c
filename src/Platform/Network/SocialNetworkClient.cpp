/*
 * Signs web service requests with OAuth 1.0a, sends them through QNetworkAccessManager and turns
 * the answers into tokens, statuses or errors. The four operations of NetworkSocialNetworkClient
 * pass through send(), which builds the address or form body, signs it and sorts the outcome into
 * done or failed; the static parsers then read the answer. The sign-in has an order:
 * requestToken() stores the temporary token pair in m_credentials, accessToken() is signed with
 * that pair and replaces it, and later calls are signed with whatever pair is held.
 * downloadPicture() stands apart: it is unsigned, uses its own network manager and blocks its
 * caller until the reply ends.
 */
#include "Platform/Network/SocialNetworkClient.h"

#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Log.h"
#include "Platform/PlatformLogging.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Platform {

namespace OAuth1 {

// An already encoded value is encoded again ("%20" becomes "%2520"), which signatureBaseString()
// relies on, so callers must know which form they hold. The result is pure ASCII, so the
// toLatin1() calls on it lose nothing.
QString percentEncode(const QString &value)
{
    // RFC 5849 3.6: ALPHA, DIGIT, "-", ".", "_", "~" stay; everything else is %XX.
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

QString baseStringURI(const QUrl &url)
{
    QUrl base;
    base.setScheme(url.scheme().toLower());
    base.setHost(url.host().toLower());
    const int port = url.port();
    // port() is -1 when the address names none. Port 80 on https, or 443 on http, is not a default
    // and stays in the result.
    const bool defaultPort = port < 0 || (base.scheme() == u"http" && port == 80)
        || (base.scheme() == u"https" && port == 443);
    if (!defaultPort)
        base.setPort(port);
    // The path is already percent-encoded; the tolerant mode keeps its "%XX" sequences, where a
    // decoded mode would turn "%20" into "%2520". An empty path is signed as "/".
    base.setPath(url.path(QUrl::FullyEncoded).isEmpty() ? u"/"_s : url.path(QUrl::FullyEncoded),
                 QUrl::TolerantMode);
    return base.toString(QUrl::FullyEncoded);
}

QByteArray signatureBaseString(const QByteArray &method, const QUrl &url,
                               const Parameters &parameters)
{
    QList<QPair<QString, QString>> encoded;
    encoded.reserve(parameters.size());
    for (const auto &[name, value] : parameters)
        encoded.append({ percentEncode(name), percentEncode(value) });
    // The sort runs on the encoded text and on pairs, not on joined strings. Values compare as
    // text, so "a=10" comes before "a=2". Names "a" and "a1" sort in that order, while the joined
    // "a1=" would come before "a=", because "1" is below "=" in ASCII.
    std::sort(encoded.begin(), encoded.end());
    QStringList pairs;
    for (const auto &[name, value] : std::as_const(encoded))
        pairs.append(name + u'=' + value);
    // The joined parameters are encoded a second time, so that the two "&" written here are the
    // only bare ones. A value "a b" is "a%20b" in its pair and "a%2520b" in the result, and the
    // "=" between name and value becomes "%3D".
    return method.toUpper() + '&' + percentEncode(baseStringURI(url)).toLatin1() + '&'
        + percentEncode(pairs.join(u'&')).toLatin1();
}

QString signature(const QByteArray &baseString, const QString &consumerSecret,
                  const QString &tokenSecret)
{
    // The "&" stays even when there is no token secret yet, as in the first step of a sign-in: the
    // key is then the encoded consumer secret followed by "&".
    const QByteArray key
        = (percentEncode(consumerSecret) + u'&' + percentEncode(tokenSecret)).toLatin1();
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(baseString, key, QCryptographicHash::Sha1).toBase64());
}

QByteArray authorizationHeader(const QByteArray &method, const QUrl &url,
                               const Parameters &requestParameters,
                               const Parameters &oauthParameters, const QString &consumerSecret,
                               const QString &tokenSecret)
{
    // The signature covers three sources: the caller's parameters, the address's own query and the
    // OAuth fields. A parameter given both in requestParameters and in the address would be signed
    // twice, so a caller passes it in one place.
    Parameters all = requestParameters;
    // The query of the address is signed as well (3.4.1.3.1).
    for (const auto &[name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        all.append({ name, value });
    all.append(oauthParameters);
    const QString signed_
        = signature(signatureBaseString(method, url, all), consumerSecret, tokenSecret);
    // Just the OAuth fields go into the header; the request parameters travel in the query or the
    // body. The signature is appended after signing, so it is not part of what it signs.
    Parameters header = oauthParameters;
    header.append({ u"oauth_signature"_s, signed_ });
    QStringList fields;
    for (const auto &[name, value] : std::as_const(header))
        fields.append(u"%1=\"%2\""_s.arg(percentEncode(name), percentEncode(value)));
    return "OAuth " + fields.join(u", "_s).toLatin1();
}

} // namespace OAuth1

namespace {

// In bytes (16777216). send() uses it twice: to stop a download that grows past it and to refuse
// an answer that is longer once read.
constexpr qint64 socialNetworkMaximumAnswer = 16 * 1024 * 1024;
// In milliseconds.
constexpr int socialNetworkTimeout = 30000;

Error socialNetworkError(qint64 code, const QString &description)
{
    return Error::make(SocialNetworkErrorDomain, code, description);
}

QString socialNetworkNonce()
{
    // The buffer starts uninitialised because the loop fills each of its bytes. Sixteen bytes give
    // 32 hexadecimal characters, which percent-encoding leaves unchanged.
    QByteArray bytes(16, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

SocialNetworkClient::~SocialNetworkClient() = default;

std::optional<QVariantList> SocialNetworkClient::statusesFromSearchAnswer(const QByteArray &answer,
                                                                          Error *error)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &parse);
    // object() of a document that is no object is an empty one, so this lookup is harmless before
    // the checks below. An empty "statuses" array passes them and gives an empty list, which is a
    // success and differs from no value.
    const QJsonValue statuses = document.object().value(u"statuses"_s);
    if (parse.error != QJsonParseError::NoError || !document.isObject() || !statuses.isArray()) {
        if (error)
            *error = socialNetworkError(0, u"The search answer is not a list of statuses."_s);
        return std::nullopt;
    }
    QVariantList list;
    for (const QJsonValue &status : statuses.toArray()) {
        if (status.isObject())
            list.append(status.toObject().toVariantMap());
    }
    return list;
}

// Text that is not JSON parses to an empty document and so reports no error. That lets send() try
// this on form-encoded token answers as well as on JSON ones.
std::optional<Error> SocialNetworkClient::errorFromAnswer(const QByteArray &answer)
{
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    const QJsonArray errors = document.object().value(u"errors"_s).toArray();
    if (errors.isEmpty() || !errors.first().isObject())
        return std::nullopt;
    const QJsonObject first = errors.first().toObject();
    const double code = first.value(u"code"_s).toDouble();
    // The range is tested before the cast, since converting a double outside the integer's range
    // is undefined. 89 stays 89, while -1, 1e12 and a code that is not a number become 0.
    const qint64 value = code >= 0 && code < 1e9 ? qint64(code) : 0;
    // The message comes from outside, so its length is capped at 500 characters.
    return socialNetworkError(value, first.value(u"message"_s).toString().left(500));
}

QHash<QString, QString> SocialNetworkClient::formFields(const QByteArray &answer)
{
    QHash<QString, QString> fields;
    // Only the first 64 KiB are parsed. When a name occurs twice, the later value replaces the
    // earlier one in the hash.
    const QUrlQuery query(QString::fromUtf8(answer.left(64 * 1024)));
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
        fields.insert(name, value);
    return fields;
}

std::optional<SocialNetworkClient::AccessToken>
SocialNetworkClient::requestTokenFromAnswer(const QByteArray &answer)
{
    const QHash<QString, QString> fields = formFields(answer);
    const QString token = fields.value(u"oauth_token"_s);
    if (token.isEmpty() || fields.value(u"oauth_callback_confirmed"_s) != u"true")
        return std::nullopt;
    // The secret is passed on even when it is empty; the screen name is not known at this step.
    return AccessToken { token, fields.value(u"oauth_token_secret"_s), {} };
}

std::optional<SocialNetworkClient::AccessToken>
SocialNetworkClient::accessTokenFromAnswer(const QByteArray &answer)
{
    const QHash<QString, QString> fields = formFields(answer);
    // A missing screen name is accepted and left empty; the token and its secret are both required
    // below.
    AccessToken token { fields.value(u"oauth_token"_s), fields.value(u"oauth_token_secret"_s),
                        fields.value(u"screen_name"_s) };
    if (token.token.isEmpty() || token.tokenSecret.isEmpty())
        return std::nullopt;
    return token;
}

namespace {

// A browser writes an address without a path as the site's root.
QString pathOrRoot(const QUrl &url)
{
    const QString path = url.path();
    return path.isEmpty() ? u"/"_s : path;
}

} // namespace

bool SocialNetworkClient::isCallback(const QUrl &url, const QUrl &callback)
{
    // A callback without a host matches nothing, so an unset callback address cannot match a page
    // by accident.
    if (!callback.isValid() || callback.host().isEmpty())
        return false;
    return url.scheme().compare(callback.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(callback.host(), Qt::CaseInsensitive) == 0
        && url.port() == callback.port() && url.userInfo().isEmpty()
        && pathOrRoot(url) == pathOrRoot(callback);
}

// Reads the query without checking whose address it is; isCallback() answers that. The token is
// empty when the query has none.
SocialNetworkClient::CallbackFields SocialNetworkClient::callbackFields(const QUrl &url)
{
    const QUrlQuery query(url);
    CallbackFields fields;
    fields.token = query.queryItemValue(u"oauth_token"_s, QUrl::FullyDecoded);
    const QString verifier = query.queryItemValue(u"oauth_verifier"_s, QUrl::FullyDecoded);
    if (!verifier.isEmpty())
        fields.verifier = verifier;
    return fields;
}

NetworkSocialNetworkClient::NetworkSocialNetworkClient(Credentials credentials, QUrl apiBaseURL)
    : m_credentials(std::move(credentials))
    , m_apiBaseURL(apiBaseURL.isValid() && !apiBaseURL.isEmpty() ? std::move(apiBaseURL)
                                                                 : defaultAPIBaseURL())
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // The signature covers the exact address, so a followed redirect would carry one made for
    // another address. With the manual policy a 3xx answer ends the request, and send() reports it
    // as unexpected.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Defined here because the header only declares QNetworkAccessManager, and unique_ptr needs the
// complete type to delete it.
NetworkSocialNetworkClient::~NetworkSocialNetworkClient() = default;

QUrl NetworkSocialNetworkClient::defaultAPIBaseURL()
{
    const QString stored
        = UserDefaults::standardUserDefaults().stringForKey(u"VKTTwitterAPIBaseURL"_s);
    const QUrl url(stored);
    // The host is tested because a setting such as "api.example.com/x", without a scheme, is a
    // valid relative address whose text is all path. Such a value falls back to the default.
    if (!stored.isEmpty() && url.isValid() && !url.host().isEmpty())
        return url;
    return QUrl(u"https://api.twitter.com"_s);
}

// GET parameters go into the query, those of other methods into a form body. One of the two
// callbacks is called when the reply finishes, provided it is set; both may be empty.
void NetworkSocialNetworkClient::send(const QByteArray &method, const QString &path,
                                      const OAuth1::Parameters &parameters,
                                      const OAuth1::Parameters &extraOAuth,
                                      std::function<void(const QByteArray &)> done, Failure failed)
{
    QUrl url = m_apiBaseURL;
    url.setPath(url.path().chopped(url.path().endsWith(u'/') ? 1 : 0) + path);
    QByteArray body;
    if (method == "GET") {
        // Names and values are encoded by the same function the signature uses, so what is sent
        // agrees with what was signed. A "&" or "+" in the search text goes out as "%26" or "%2B"
        // and cannot split the query.
        QUrlQuery query;
        for (const auto &[name, value] : parameters)
            query.addQueryItem(OAuth1::percentEncode(name), OAuth1::percentEncode(value));
        url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    } else {
        QStringList pairs;
        for (const auto &[name, value] : parameters)
            pairs.append(OAuth1::percentEncode(name) + u'=' + OAuth1::percentEncode(value));
        body = pairs.join(u'&').toLatin1();
    }
    // The nonce and the timestamp are made anew for each request, so a signed header belongs to
    // one request.
    OAuth1::Parameters oauth { { u"oauth_consumer_key"_s, m_credentials.consumerKey },
                               { u"oauth_nonce"_s, socialNetworkNonce() },
                               { u"oauth_signature_method"_s, u"HMAC-SHA1"_s },
                               { u"oauth_timestamp"_s,
                                 QString::number(QDateTime::currentSecsSinceEpoch()) },
                               { u"oauth_version"_s, u"1.0"_s } };
    if (!m_credentials.token.isEmpty())
        oauth.append({ u"oauth_token"_s, m_credentials.token });
    // These are signed and sent in the header like the fields above: oauth_callback from
    // requestToken(), oauth_verifier from accessToken().
    oauth.append(extraOAuth);
    // authorizationHeader() adds the address's query to the signed parameters by itself. The GET
    // parameters are already passed separately, so the query is removed here; otherwise they would
    // be signed twice.
    QUrl signedURL = url;
    signedURL.setQuery(QString());
    QNetworkRequest request(url);
    request.setTransferTimeout(socialNetworkTimeout);
    request.setRawHeader("Authorization",
                         OAuth1::authorizationHeader(method, signedURL, parameters, oauth,
                                                     m_credentials.consumerSecret,
                                                     m_credentials.tokenSecret));
    QNetworkReply *reply = nullptr;
    if (method == "GET") {
        reply = m_network->get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          u"application/x-www-form-urlencoded"_s);
        reply = m_network->post(request, body);
    }
    // The address is logged without its query (the search text and ids are the user's).
    TAVREL_LOG(lcPlatformNetwork, Info).noquote()
        << u"%1 %2"_s.arg(QString::fromLatin1(method), url.toString(QUrl::RemoveQuery));
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received) {
        if (received > socialNetworkMaximumAnswer)
            reply->abort();
    });
    // The callbacks are moved into the handler, which lives as long as this connection. The order
    // of its checks decides which error the caller sees.
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [reply, done = std::move(done), failed = std::move(failed)] {
            // The handler runs inside a signal of the reply, so the deletion waits for the event
            // loop.
            reply->deleteLater();
            // Reading one byte beyond the limit lets the size check below tell an answer of
            // exactly the limit, which is allowed, from a longer one.
            const QByteArray answer = reply->read(socialNetworkMaximumAnswer + 1);
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // The service's own error comes first because it says more than the HTTP status. An
            // HTTP 401 with code 89 in its body is reported as 89; the next check would make it
            // 1204, from Qt's code 204.
            if (const std::optional<Error> refused = errorFromAnswer(answer)) {
                if (failed)
                    failed(*refused);
                return;
            }
            // Status 0 means that no HTTP answer arrived. A refused connection, Qt's code 1, is
            // then reported as 1001.
            if (reply->error() != QNetworkReply::NoError && (status == 0 || status >= 400)) {
                if (failed)
                    failed(socialNetworkError(1000 + int(reply->error()), reply->errorString()));
                return;
            }
            // Redirects end up here, as Qt does not count an unfollowed 3xx as an error.
            if (status >= 300 || answer.size() > socialNetworkMaximumAnswer) {
                if (failed)
                    failed(socialNetworkError(0, u"Unexpected answer (HTTP %1)"_s.arg(status)));
                return;
            }
            if (done)
                done(answer);
        });
}

void NetworkSocialNetworkClient::requestToken(
    const QUrl &callbackURL, std::function<void(const QUrl &page, const QString &token)> done,
    Failure failed)
{
    const QUrl base = m_apiBaseURL;
    send(
        "POST", u"/oauth/request_token"_s, {},
        { { u"oauth_callback"_s, callbackURL.toString(QUrl::FullyEncoded) } },
        [this, base, done, failed](const QByteArray &answer) {
            const std::optional<AccessToken> request = requestTokenFromAnswer(answer);
            if (!request) {
                if (failed)
                    failed(socialNetworkError(0, u"No request token in the answer."_s));
                return;
            }
            const QString &token = request->token;
            // The request token pair must be in place before the user returns from the page,
            // because accessToken() signs with it. It overwrites any token held before.
            m_credentials.token = token;
            m_credentials.tokenSecret = request->tokenSecret;
            QUrl page = base;
            page.setPath(page.path().chopped(page.path().endsWith(u'/') ? 1 : 0)
                         + u"/oauth/authenticate"_s);
            QUrlQuery query;
            // addQueryItem() takes text that is already encoded, so a "&" or "%" within the token
            // must be escaped first.
            query.addQueryItem(u"oauth_token"_s, OAuth1::percentEncode(token));
            query.addQueryItem(u"force_login"_s, u"true"_s);
            query.addQueryItem(u"screen_name"_s, QString());
            page.setQuery(query);
            if (done)
                done(page, token);
        },
        failed);
}

// Needs a successful requestToken() on the same client, whose token pair signs this request. On
// failure that pair stays in m_credentials.
void NetworkSocialNetworkClient::accessToken(const QString &verifier,
                                             std::function<void(const AccessToken &)> done,
                                             Failure failed)
{
    send(
        "POST", u"/oauth/access_token"_s, {}, { { u"oauth_verifier"_s, verifier } },
        [this, done, failed](const QByteArray &answer) {
            const std::optional<AccessToken> token = accessTokenFromAnswer(answer);
            if (!token) {
                if (failed)
                    failed(socialNetworkError(0, u"No access token in the answer."_s));
                return;
            }
            // From here on the client signs with the user's access token. The pair is stored
            // before done runs, so done can already start a signed request.
            m_credentials.token = token->token;
            m_credentials.tokenSecret = token->tokenSecret;
            if (done)
                done(*token);
        },
        failed);
}

void NetworkSocialNetworkClient::verifyCredentials(std::function<void()> done, Failure failed)
{
    send(
        "GET", u"/1.1/account/verify_credentials.json"_s, {}, {},
        [done, failed](const QByteArray &answer) {
            const QJsonDocument document = QJsonDocument::fromJson(answer);
            // The account's content is not used: a JSON object without an "errors" entry is
            // enough. A refused token has already gone to failed inside send().
            if (!document.isObject()) {
                if (failed)
                    failed(socialNetworkError(0, u"The account answer is no object."_s));
                return;
            }
            if (done)
                done();
        },
        failed);
}

void NetworkSocialNetworkClient::searchTweets(const SearchRequest &request,
                                              std::function<void(const QVariantList &)> done,
                                              Failure failed)
{
    // An empty field, such as maxID, is still passed on and signed; nothing here drops it.
    const OAuth1::Parameters parameters { { u"q"_s, request.query },
                                          { u"result_type"_s, request.resultType },
                                          { u"count"_s, request.count },
                                          { u"max_id"_s, request.maxID },
                                          { u"include_entities"_s, u"true"_s },
                                          { u"tweet_mode"_s, u"extended"_s } };
    send(
        "GET", u"/1.1/search/tweets.json"_s, parameters, {},
        [done, failed](const QByteArray &answer) {
            Error error;
            const std::optional<QVariantList> statuses = statusesFromSearchAnswer(answer, &error);
            if (!statuses) {
                if (failed)
                    failed(error);
                return;
            }
            if (done)
                done(*statuses);
        },
        failed);
}

// An empty list allows nothing, and user info in the address is refused outright. Just the scheme,
// host and port of an entry count; a path in it is ignored.
bool isAllowedOrigin(const QUrl &url, const QStringList &allowedOrigins)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    // Any scheme but https gets 80, which is sound because schemes other than http and https are
    // skipped before this is used.
    const auto defaultPort = [](const QString &s) { return s == u"https" ? 443 : 80; };
    for (const QString &origin : allowedOrigins) {
        const QUrl allowed(origin.trimmed());
        const QString allowedScheme = allowed.scheme().toLower();
        if (allowedScheme != scheme || (scheme != u"https" && scheme != u"http"))
            continue;
        // Hosts must be equal, so "example.com" does not allow "img.example.com".
        if (allowed.host().compare(url.host(), Qt::CaseInsensitive) != 0)
            continue;
        if (allowed.port(defaultPort(allowedScheme)) == url.port(defaultPort(scheme)))
            return true;
    }
    return false;
}

std::optional<QByteArray> downloadPicture(const QUrl &url, const QStringList &allowedOrigins,
                                          qint64 maximumBytes, int timeoutMilliseconds,
                                          Error *error)
{
    const auto fail = [&](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = socialNetworkError(0, why);
        return std::nullopt;
    };
    if (!isAllowedOrigin(url, allowedOrigins))
        return fail(u"The picture's address is not of an allowed origin."_s);
    // A manager of its own keeps the download on the calling thread, where the local event loop
    // below drives it.
    QNetworkAccessManager network;
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMilliseconds);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    bool tooLarge = false;
    // The lambda refers to local variables, so the connection is tied to the loop and ends with it
    // when the function returns.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received) {
        if (received > maximumBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout covers a stalled transfer; this one the whole download.
    QTimer::singleShot(timeoutMilliseconds, &loop, [reply] { reply->abort(); });
    // A quit() before exec() has no effect, so the loop is not entered for a reply that has
    // already finished.
    if (!reply->isFinished())
        loop.exec();
    // The data, status and error text are copied out before the reply is deleted.
    const QByteArray data = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool failed = reply->error() != QNetworkReply::NoError;
    const QString reason = reply->errorString();
    delete reply;
    // The size comes first because abort() also leaves an error on the reply; the caller would
    // otherwise read of a cancelled operation.
    if (tooLarge || data.size() > maximumBytes)
        return fail(u"The picture is larger than %1 bytes."_s.arg(maximumBytes));
    // A redirect is not followed and has no Qt error, so the test for 200 is what refuses it. An
    // empty body fails too, with "HTTP 200" as the reason.
    if (failed || status != 200 || data.isEmpty())
        return fail(u"The picture could not be downloaded: %1"_s.arg(
            failed ? reason : u"HTTP %1"_s.arg(status)));
    return data;
}

} // namespace Platform
