// The OAuth 1.0a signer on RFC 5849's example, and the client against a small HTTP service on
// loopback: what it sends (signed, the search's parameters) and how it reads answers and errors.

#include "Platform/Network/SocialNetworkClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Platform;

namespace {

TEST(OAuth1Signer, SignsTheRFCExample)
{
    // RFC 5849 3.4.1.1 and 3.4.2 (the request with the token of the example).
    const OAuth1::Parameters parameters {
        { u"b5"_s, u"=%3D"_s },
        { u"a3"_s, u"a"_s },
        { u"c@"_s, u""_s },
        { u"a2"_s, u"r b"_s },
        { u"oauth_consumer_key"_s, u"9djdj82h48djs9d2"_s },
        { u"oauth_token"_s, u"kkk9d7dh3k39sjv7"_s },
        { u"oauth_signature_method"_s, u"HMAC-SHA1"_s },
        { u"oauth_timestamp"_s, u"137131201"_s },
        { u"oauth_nonce"_s, u"7d8f3e4a"_s },
        { u"c2"_s, u""_s },
        { u"a3"_s, u"2 q"_s },
    };
    const QByteArray base = OAuth1::signatureBaseString(
        "post", QUrl(u"http://Example.com:80/request?b5=%3D%253D"_s), parameters);
    EXPECT_EQ(
        base,
        "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%"
        "253D%25253D%26c%2540%3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_"
        "nonce%3D7d8f3e4a%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131201%"
        "26oauth_token%3Dkkk9d7dh3k39sjv7");
    // RFC 5849 1.2's signed request (photos.example.net, the Authorization header's value).
    const OAuth1::Parameters photo {
        { u"oauth_consumer_key"_s, u"dpf43f3p2l4k3l03"_s },
        { u"oauth_token"_s, u"nnch734d00sl2jdk"_s },
        { u"oauth_signature_method"_s, u"HMAC-SHA1"_s },
        { u"oauth_timestamp"_s, u"137131202"_s },
        { u"oauth_nonce"_s, u"chapoH"_s },
        { u"file"_s, u"vacation.jpg"_s },
        { u"size"_s, u"original"_s },
    };
    EXPECT_EQ(OAuth1::signature(OAuth1::signatureBaseString(
                                    "GET", QUrl(u"http://photos.example.net/photos"_s), photo),
                                u"kd94hf93k423kf44"_s, u"pfkkdhi9sl3r4s00"_s),
              u"MdpQcU8iPSUjWoN/UDMsK2sui9I="_s);
}

TEST(OAuth1Signer, EncodesByTheRFCsRule)
{
    const std::pair<const char *, const char *> rows[] = {
        { "abc-._~", "abc-._~" }, { "a b", "a%20b" },     { "=%", "%3D%25" },
        { "é", "%C3%A9" },        { "+/*", "%2B%2F%2A" },
    };
    for (const auto &[in, out] : rows)
        EXPECT_EQ(OAuth1::percentEncode(QString::fromUtf8(in)), QString::fromLatin1(out)) << in;
}

// One canned answer per path; the requests it got, with their headers.
class LoopbackService
{
public:
    struct Request
    {
        QByteArray method;
        QUrl url;
        QByteArray authorization;
        QByteArray body;
    };
    LoopbackService()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    QUrl base() const { return QUrl(u"http://127.0.0.1:%1"_s.arg(m_server.serverPort())); }
    QHash<QString, QPair<int, QByteArray>> answers;
    // A redirect's target by path; paths that are never answered.
    QHash<QString, QString> locations;
    QSet<QString> stalled;
    QList<Request> requests;

private:
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            qsizetype length = 0;
            Request request;
            for (const QByteArray &raw : lines.mid(1)) {
                const QByteArray line = raw.trimmed();
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
                if (line.toLower().startsWith("authorization:"))
                    request.authorization = line.mid(14).trimmed();
            }
            if (buffer->size() < headEnd + 4 + length)
                return;
            const QList<QByteArray> first = lines.first().trimmed().split(' ');
            request.method = first.value(0);
            request.url = QUrl(QString::fromLatin1(first.value(1)));
            request.body = buffer->mid(headEnd + 4, length);
            requests.append(request);
            if (stalled.contains(request.url.path()))
                return;
            const auto [status, body] = answers.value(request.url.path(), { 404, "{}" });
            const QString location = locations.value(request.url.path());
            socket->write(
                "HTTP/1.1 " + QByteArray::number(status)
                + " X\r\nContent-Length: " + QByteArray::number(body.size())
                + (location.isEmpty() ? QByteArray() : "\r\nLocation: " + location.toLatin1())
                + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }
    QTcpServer m_server;
};

template<class Start> void waitFor(Start start)
{
    QEventLoop loop;
    bool done = false;
    start([&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    ASSERT_TRUE(done) << "no answer within 10 s";
}

TEST(SocialNetworkClient, SearchesSignedWithTheUsersToken)
{
    LoopbackService service;
    service.answers.insert(u"/1.1/search/tweets.json"_s,
                           { 200, R"({"statuses":[{"id_str":"12"},7,{"id_str":"11"}]})" });
    NetworkSocialNetworkClient client({ u"key"_s, u"secret"_s, u"token"_s, u"tokensecret"_s },
                                      service.base());
    QVariantList statuses;
    waitFor([&](auto finished) {
        client.searchTweets(
            { u"#a b&c"_s, u"mixed"_s, u"250"_s, u"9223372036854775807"_s },
            [&, finished](const QVariantList &got) {
                statuses = got;
                finished();
            },
            [finished](const Error &) { finished(); });
    });
    ASSERT_EQ(statuses.size(), 2) << "the entry that is no object is left out";
    EXPECT_EQ(statuses.at(1).toMap().value(u"id_str"_s), u"11"_s);
    ASSERT_EQ(service.requests.size(), 1);
    const LoopbackService::Request &sent = service.requests.first();
    const QUrlQuery query(sent.url);
    EXPECT_EQ(query.queryItemValue(u"q"_s, QUrl::FullyDecoded), u"#a b&c"_s);
    EXPECT_EQ(query.queryItemValue(u"count"_s), u"250"_s);
    EXPECT_EQ(query.queryItemValue(u"max_id"_s), u"9223372036854775807"_s);
    EXPECT_EQ(query.queryItemValue(u"tweet_mode"_s), u"extended"_s);
    EXPECT_EQ(query.queryItemValue(u"include_entities"_s), u"true"_s);
    EXPECT_TRUE(sent.authorization.startsWith("OAuth "));
    EXPECT_TRUE(sent.authorization.contains("oauth_token=\"token\""));
    EXPECT_TRUE(sent.authorization.contains("oauth_signature=\""));
    EXPECT_FALSE(sent.authorization.contains("tokensecret")) << "secrets are never sent";
    EXPECT_FALSE(sent.authorization.contains("\"secret\""));
}

TEST(SocialNetworkClient, AnswersAndErrorsOfTheService)
{
    struct Row
    {
        const char *what;
        int status;
        QByteArray body;
        qint64 code; // -1: success
    };
    const Row rows[] = {
        { "refused token", 401, R"({"errors":[{"code":89,"message":"Invalid or expired token."}]})",
          89 },
        { "no statuses", 200, R"({"search_metadata":{}})", 0 },
        { "not JSON", 200, "<html>", 0 },
        { "server error", 500, "", 1000 + 401 },
        { "empty list", 200, R"({"statuses":[]})", -1 },
    };
    for (const Row &row : rows) {
        LoopbackService service;
        service.answers.insert(u"/1.1/search/tweets.json"_s, { row.status, row.body });
        NetworkSocialNetworkClient client({ u"k"_s, u"s"_s, u"t"_s, u"ts"_s }, service.base());
        qint64 code = -2;
        waitFor([&](auto finished) {
            client.searchTweets(
                { u"q"_s, u"mixed"_s, u"1"_s, u"1"_s },
                [&, finished](const QVariantList &) {
                    code = -1;
                    finished();
                },
                [&, finished](const Error &error) {
                    code = error.code();
                    finished();
                });
        });
        if (row.code >= 1000)
            EXPECT_GE(code, 1000) << row.what;
        else
            EXPECT_EQ(code, row.code) << row.what;
    }
}

TEST(SocialNetworkClient, TokenAnswersNeedTheirFields)
{
    struct Row
    {
        const char *answer;
        const char *request; // the request token; nullptr: none
        const char *access; // the access token and its secret; nullptr: none
    };
    const Row rows[] = {
        { "oauth_token=r&oauth_token_secret=s&oauth_callback_confirmed=true", "r", "r s" },
        { "oauth_token=r&oauth_token_secret=s", nullptr, "r s" },
        { "oauth_token=r&oauth_callback_confirmed=TRUE", nullptr, nullptr },
        { "oauth_token=&oauth_token_secret=s&oauth_callback_confirmed=true", nullptr, nullptr },
        { "oauth_token=a%26b&oauth_token_secret=%E2%82%AC", nullptr, "a&b \u20ac" },
        { "", nullptr, nullptr },
        { "<html>oauth_token</html>", nullptr, nullptr },
    };
    for (const Row &row : rows) {
        const QByteArray answer(row.answer);
        const auto request = SocialNetworkClient::requestTokenFromAnswer(answer);
        EXPECT_EQ(request ? request->token : QString(),
                  row.request ? QString::fromUtf8(row.request) : QString())
            << row.answer;
        EXPECT_EQ(bool(request), row.request != nullptr) << row.answer;
        const auto access = SocialNetworkClient::accessTokenFromAnswer(answer);
        EXPECT_EQ(access ? access->token + u' ' + access->tokenSecret : QString(),
                  row.access ? QString::fromUtf8(row.access) : QString())
            << row.answer;
    }
}

TEST(SocialNetworkClient, OnlyTheCallbackAddressItselfIsTheCallback)
{
    const QUrl callback(u"https://maker.example/twitter-mac-auth"_s);
    const std::pair<const char *, bool> rows[] = {
        { "https://maker.example/twitter-mac-auth?oauth_token=r&oauth_verifier=v", true },
        { "https://maker.example/twitter-mac-auth", true },
        { "HTTPS://Maker.Example/twitter-mac-auth?x=1", true },
        { "https://maker.example/twitter-mac-auth#done", true },
        { "http://maker.example/twitter-mac-auth", false },
        { "https://user@maker.example/twitter-mac-auth", false },
        { "https://maker.example.evil/twitter-mac-auth", false },
        // Paths that only begin with the callback's.
        { "https://maker.example/twitter-mac-auth-evil?oauth_verifier=v", false },
        { "https://maker.example/twitter-mac-auth/more?oauth_verifier=v", false },
        { "https://maker.example/twitter-mac-auth/", false },
        { "https://maker.example/twitter-mac", false },
        { "https://maker.example/TWITTER-MAC-AUTH", false },
        { "https://maker.example/?u=https://maker.example/twitter-mac-auth", false },
    };
    for (const auto &[url, matches] : rows)
        EXPECT_EQ(SocialNetworkClient::isCallback(QUrl(QString::fromLatin1(url)), callback),
                  matches)
            << url;
    // A callback without a path is the site's root, as a browser writes it.
    const QUrl root(u"http://127.0.0.1:8080"_s);
    EXPECT_TRUE(
        SocialNetworkClient::isCallback(QUrl(u"http://127.0.0.1:8080/?oauth_token=r"_s), root));
    EXPECT_TRUE(
        SocialNetworkClient::isCallback(QUrl(u"http://127.0.0.1:8080?oauth_token=r"_s), root));
    EXPECT_FALSE(SocialNetworkClient::isCallback(QUrl(u"http://127.0.0.1:8080/x"_s), root));
    EXPECT_FALSE(SocialNetworkClient::isCallback(QUrl(u"https://maker.example/"_s), QUrl()));
}

TEST(SocialNetworkClient, SignInOnTheWeb)
{
    LoopbackService service;
    service.answers.insert(
        u"/oauth/request_token"_s,
        { 200, "oauth_token=req&oauth_token_secret=reqsecret&oauth_callback_confirmed=true" });
    service.answers.insert(
        u"/oauth/access_token"_s,
        { 200, "oauth_token=acc&oauth_token_secret=accsecret&user_id=1&screen_name=ana" });
    NetworkSocialNetworkClient client({ u"k"_s, u"s"_s, {}, {} }, service.base());
    QUrl page;
    QString requestToken;
    waitFor([&](auto finished) {
        client.requestToken(
            QUrl(u"https://callback.example/twitter-mac-auth"_s),
            [&, finished](const QUrl &url, const QString &token) {
                page = url;
                requestToken = token;
                finished();
            },
            [finished](const Error &) { finished(); });
    });
    EXPECT_EQ(page.path(), u"/oauth/authenticate"_s);
    EXPECT_EQ(QUrlQuery(page).queryItemValue(u"oauth_token"_s), u"req"_s);
    EXPECT_EQ(requestToken, u"req"_s);
    EXPECT_EQ(QUrlQuery(page).queryItemValue(u"force_login"_s), u"true"_s);
    ASSERT_EQ(service.requests.size(), 1);
    EXPECT_TRUE(service.requests.first().authorization.contains("oauth_callback=\"https%3A%2F%2F"));
    SocialNetworkClient::AccessToken token;
    waitFor([&](auto finished) {
        client.accessToken(
            u"ver"_s,
            [&, finished](const SocialNetworkClient::AccessToken &got) {
                token = got;
                finished();
            },
            [finished](const Error &) { finished(); });
    });
    EXPECT_EQ(token.token, u"acc"_s);
    EXPECT_EQ(token.tokenSecret, u"accsecret"_s);
    EXPECT_EQ(token.screenName, u"ana"_s);
    ASSERT_EQ(service.requests.size(), 2);
    EXPECT_TRUE(service.requests.at(1).authorization.contains("oauth_verifier=\"ver\""));
    EXPECT_TRUE(service.requests.at(1).authorization.contains("oauth_token=\"req\""));
}

TEST(PictureDownload, OnlyFromAllowedOriginsAndWithinTheLimit)
{
    LoopbackService service;
    service.answers.insert(u"/a.png:small"_s, { 200, QByteArray(100, 'x') });
    service.answers.insert(u"/big.png:small"_s, { 200, QByteArray(5000, 'x') });
    const QString origin = service.base().toString();
    const QStringList allowed { origin };
    Error error;
    EXPECT_EQ(downloadPicture(QUrl(origin + u"/a.png:small"_s), allowed, 1000, 5000, &error)
                  .value_or(QByteArray())
                  .size(),
              100);
    EXPECT_FALSE(downloadPicture(QUrl(origin + u"/big.png:small"_s), allowed, 1000, 5000, &error));
    EXPECT_FALSE(downloadPicture(QUrl(origin + u"/a.png:small"_s), { u"https://pbs.example"_s },
                                 1000, 5000, &error));
    // A redirect is not followed, not even to an allowed address.
    service.answers.insert(u"/moved.png:small"_s, { 302, {} });
    service.locations.insert(u"/moved.png:small"_s, origin + u"/a.png:small"_s);
    const qsizetype asked = service.requests.size();
    EXPECT_FALSE(
        downloadPicture(QUrl(origin + u"/moved.png:small"_s), allowed, 1000, 5000, &error));
    EXPECT_EQ(service.requests.size(), asked + 1) << "the redirect's target is never asked for";
    // A service that never answers gives up at the time limit.
    service.stalled.insert(u"/slow.png:small"_s);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(downloadPicture(QUrl(origin + u"/slow.png:small"_s), allowed, 1000, 300, &error));
    EXPECT_LT(clock.elapsed(), 5000);
    const std::pair<const char *, bool> origins[] = {
        { "https://pbs.example/x.jpg", true },
        { "https://pbs.example:443/x.jpg", true },
        { "http://pbs.example/x.jpg", false },
        { "https://evilpbs.example/x.jpg", false },
        { "https://pbs.example.evil/x.jpg", false },
        { "https://u@pbs.example/x.jpg", false },
        { "file:///etc/passwd", false },
    };
    for (const auto &[url, expected] : origins)
        EXPECT_EQ(isAllowedOrigin(QUrl(QString::fromLatin1(url)), { u"https://pbs.example"_s }),
                  expected)
            << url;
}

} // namespace
