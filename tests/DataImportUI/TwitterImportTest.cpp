// The tweet search over a scripted client (paging, the retweet rule, a refused token), the query
// sheet (enable rules, Return, sign-out) and the sign-in window: its navigation policy, and a
// real page of a loopback service whose redirect to the callback is intercepted, never loaded.

#include "DataImportUI/VKTTwitterAuthenticationWindowController.h"
#include "DataImportUI/VKTTwitterImport.h"
#include "DataImportUI/VKTTwitterImportWindowController.h"
#include "TestSupport/NoSecretService.h"

#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/System/Keychain.h"
#include "Shell/VKTApplicationState.h"
#include "TestSupport/TavrelTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Answers every search with the next scripted page (or an error) and records the requests.
class ScriptedClient : public Platform::SocialNetworkClient
{
public:
    // Lives outside the clients, because the import makes and owns a client through the factory
    // and may need more than one in a run. Each client writes into this one record, so counts and
    // lists cover the whole run.
    struct Script
    {
        QList<Platform::SocialNetworkClient::SearchRequest> searches;
        // Taken from the front, one entry per search. Entries the run does not ask for stay in the
        // list.
        QList<std::variant<QVariantList, qint64>> pages; // statuses, or an error code
        std::optional<qint64> verifyError;
        int verified = 0;
        int tokenRequests = 0;
        int accessRequests = 0;
        // One token for each client made, in order; empty for a client made without a token.
        QStringList credentials;
    };
    explicit ScriptedClient(Script &script)
        : m_script(script)
    { }
    void requestToken(const QUrl &, std::function<void(const QUrl &, const QString &)> done,
                      Failure) override
    {
        // Answers before returning. The "r" is what the sign-in's callback has to name later, and
        // the fixture's callbackToken starts out with the same value.
        ++m_script.tokenRequests;
        done(QUrl(u"https://api.twitter.com/oauth/authenticate?oauth_token=r"_s), u"r"_s);
    }
    void accessToken(const QString &verifier, std::function<void(const AccessToken &)> done,
                     Failure) override
    {
        // The verifier becomes part of the token, so a saved token tells which callback it came
        // from: "verifier" gives "new-verifier", "v" gives "new-v".
        ++m_script.accessRequests;
        done({ u"new-" + verifier, u"new-secret"_s, u"ana"_s });
    }
    void verifyCredentials(std::function<void()> done, Failure failed) override
    {
        ++m_script.verified;
        // std::exchange empties the optional and hands out the old code in one step, before
        // failed() runs. The refusal works once; a second verification, even one made from inside
        // that callback, succeeds.
        if (m_script.verifyError)
            return failed(Platform::Error::make(u"x"_s, *std::exchange(m_script.verifyError, {}),
                                                u"refused"_s));
        done();
    }
    void searchTweets(const SearchRequest &request, std::function<void(const QVariantList &)> done,
                      Failure failed) override
    {
        // Recorded before the answer is chosen, so a search that fails or finds no page is in the
        // list as well.
        m_script.searches.append(request);
        // With no page left the answer is an empty list, not silence. Tests that script no pages,
        // such as the sign-in ones, still reach the completion call.
        if (m_script.pages.isEmpty())
            return done({});
        // The page leaves the list before the callback is called: if the callback asks for the
        // next page at once, that nested call must find the following entry, not this one again.
        const auto page = m_script.pages.takeFirst();
        if (const auto *code = std::get_if<qint64>(&page))
            return failed(Platform::Error::make(u"x"_s, *code, u"failed"_s));
        done(std::get<QVariantList>(page));
    }

private:
    Script &m_script;
};

// \a count statuses with ids from \a highest down; every \a retweetEvery-th a retweet.
QVariantList page(qint64 highest, int count, int retweetEvery = 0)
{
    // Each status has its id twice. The string is exact, while a double holds 53 significant bits:
    // near 1234567890123456789 neighbouring doubles are 256 apart, so the 100 ids of a page fall
    // onto one or two values. A paging bound taken from the number would not match the strings the
    // tests expect.
    QVariantList statuses;
    for (int i = 0; i < count; ++i) {
        QVariantMap status { { u"id_str"_s, QString::number(highest - i) },
                             { u"id"_s, double(highest - i) } };
        // Position 0 is the first retweet: with 2 the even positions 0 to 98 of a page of 100 are
        // retweets and the last status, position 99, is not; with 1 all are. Testing retweetEvery
        // first keeps its default 0 out of the modulo, where it would divide by zero.
        if (retweetEvery && i % retweetEvery == 0)
            status.insert(u"retweeted_status"_s, QVariantMap { { u"id_str"_s, u"1"_s } });
        statuses.append(status);
    }
    return statuses;
}

// Holds the stores, the query and the script of a run; the handlers set in runSearch() write
// counts, errors and results back here. Members are destroyed in reverse order of declaration, so
// the state goes before the keychain and the defaults it was built on, and the folder goes last.
class TwitterSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        defaults = std::make_unique<Platform::UserDefaults>(folder.filePath(u"defaults.plist"_s));
        keychain
            = std::make_unique<Platform::Keychain>(std::make_unique<TavrelTest::NoSecretService>());
        state = std::make_unique<VKTApplicationState>(*defaults, *keychain);
        query = VKTTwitterQuery::currentSettings(*state);
        query.setQuery(u"#a"_s);
    }
    // Runs a search to its end; the sheets answer as told, the errors are recorded.
    bool runSearch(bool confirm = true, std::function<void(VKTTwitterQuery &)> edit = {})
    {
        // The import lives for this call only, and its handlers refer to locals of this frame. The
        // run therefore has to finish inside the wait below, and the statuses are copied out
        // before the return.
        VKTTwitterImport search(query, *state);
        search.setClientFactory([this](const Platform::SocialNetworkClient::Credentials &given) {
            script.credentials.append(given.token);
            return std::make_unique<ScriptedClient>(script);
        });
        search.setQuerySheet([&, confirm, edit](const VKTTwitterQuery &shown, auto done) {
            ++querySheets;
            VKTTwitterQuery edited = shown;
            if (edit)
                edit(edited);
            done(confirm, edited);
        });
        // 1 is also the code with which the real window ends at the callback. Verifier and token
        // are read when the sheet is asked for, so a test sets them before the run.
        search.setSignInSheet([&](const QUrl &, auto done) {
            ++signIns;
            done(1, callbackVerifier, callbackToken);
        });
        search.setErrorPresenter([&](const Platform::Error &error) { errors.append(error); });
        // Set by the completion call alone; a shown error or a cancelled sheet leaves it false,
        // and that is returned. A recorded error also ends the wait, so errors must be empty when
        // a run starts, or an old entry could end the wait too early.
        bool completed = false;
        search.loginOnTheWeb([&] { completed = true; });
        // A cancelled run ends without a call: the scripted sheets answer at once.
        TavrelTest::processEventsUntil([&] { return completed || !errors.isEmpty(); },
                                       confirm ? std::chrono::milliseconds(5000)
                                               : std::chrono::milliseconds(200));
        statuses = search.twitterStatuses();
        return completed;
    }

    QTemporaryDir folder;
    std::unique_ptr<Platform::UserDefaults> defaults;
    std::unique_ptr<Platform::Keychain> keychain;
    std::unique_ptr<VKTApplicationState> state;
    VKTTwitterQuery query;
    ScriptedClient::Script script;
    int querySheets = 0;
    int signIns = 0;
    // What the sign-in's callback names: the verifier and the request token ("r" is the run's).
    QString callbackVerifier = u"verifier"_s;
    QString callbackToken = u"r"_s;
    QList<Platform::Error> errors;
    QVariantList statuses;
};

TEST_F(TwitterSearch, PagesAskForTheRestBelowTheSmallestCountedID)
{
    // counts and maxIDs have one entry per expected request, so their length also states where the
    // fetch has to stop.
    struct Row
    {
        const char *what;
        qint64 maximum;
        QList<QVariantList> pages;
        bool includeRetweets;
        QStringList counts;
        QStringList maxIDs;
    };
    const qint64 top = 1234567890123456789;
    // The first bound is the largest signed 64-bit number, which excludes no id. Afterwards the
    // count is the maximum less the statuses received, and the bound is one below the smallest
    // counted id. For 250: ids top to top - 99 leave 150 with the bound top - 100, the next 100
    // leave 50 with top - 200, and 100 more use up the maximum, so the fourth page is not asked
    // for. Excluded retweets use up the maximum too: 100 statuses, 50 of them retweets, turn 300
    // into 200.
    const Row rows[] = {
        { "one request of the maximum",
          80,
          { page(top, 80) },
          false,
          { u"80"_s },
          { u"9223372036854775807"_s } },
        { "a short first page ends the fetch",
          250,
          { page(top, 60) },
          false,
          { u"250"_s },
          { u"9223372036854775807"_s } },
        { "250: 250, 150, 50; the third page ends it even when full",
          250,
          { page(top, 100), page(top - 100, 100), page(top - 200, 100), page(1, 100) },
          false,
          { u"250"_s, u"150"_s, u"50"_s },
          { u"9223372036854775807"_s, QString::number(top - 100), QString::number(top - 200) } },
        { "retweets excluded do not set the bound",
          300,
          { page(top, 100, 2), page(top - 100, 10) },
          false,
          { u"300"_s, u"200"_s },
          { u"9223372036854775807"_s, QString::number(top - 99 - 1) } },
        { "an all-retweet page ends the fetch",
          300,
          { page(top, 100, 1), page(5, 100) },
          false,
          { u"300"_s },
          { u"9223372036854775807"_s } },
        { "retweets included count for the bound",
          300,
          { page(top, 100, 1), page(5, 3) },
          true,
          { u"300"_s, u"200"_s },
          { u"9223372036854775807"_s, QString::number(top - 100) } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Pages may be left over, such as the fourth one of the 250 row. Without the reset the
        // next row would be served them, and its searches would be added to the old ones.
        script = {};
        for (const QVariantList &statuses : row.pages)
            script.pages.append(statuses);
        query.setMaxTweets(row.maximum);
        query.setIncludeRetweets(row.includeRetweets);
        ASSERT_TRUE(runSearch());
        QStringList counts;
        QStringList maxIDs;
        for (const auto &request : std::as_const(script.searches)) {
            counts.append(request.count);
            maxIDs.append(request.maxID);
            EXPECT_EQ(request.query, u"#a"_s);
        }
        EXPECT_EQ(counts, row.counts);
        EXPECT_EQ(maxIDs, row.maxIDs);
    }
}

TEST_F(TwitterSearch, AWebSignInKeepsTheTokenOnlyWhenTheSheetIsConfirmed)
{
    // Not signed in: a web sign-in; the query sheet's maximum applies to the first request.
    query.setMaxTweets(100);
    // The sheet's 7 has to replace the 100 set before. No page is scripted, so the empty answer
    // ends the fetch after that single request.
    ASSERT_TRUE(runSearch(true, [](VKTTwitterQuery &edited) { edited.setMaxTweets(7); }));
    EXPECT_EQ(signIns, 1);
    ASSERT_EQ(script.searches.size(), 1);
    EXPECT_EQ(script.searches.first().count, u"7"_s);
    VKTTwitterQuery saved = VKTTwitterQuery::currentSettings(*state);
    EXPECT_EQ(saved.screenName(), u"ana"_s);
    EXPECT_EQ(saved.oauthToken(), u"new-verifier"_s);
    EXPECT_EQ(saved.maxTweets(), 7);
    EXPECT_FALSE(defaults->objectForKey(u"VKTTwitterSettings"_s).toMap().contains(u"oauthToken"_s))
        << "the token never goes into the defaults";

    // Cancelled after a web sign-in: the screen name stays, the credentials do not.
    SetUp();
    signIns = 0;
    // Drops the search of the first half, so that the check for no searches speaks of the
    // cancelled run alone.
    script = {};
    // The sheet answers false, so neither the completion nor an error arrives; the wait runs its
    // full 200 ms and the run counts as not completed.
    EXPECT_FALSE(runSearch(false));
    saved = VKTTwitterQuery::currentSettings(*state);
    EXPECT_EQ(saved.screenName(), u"ana"_s);
    EXPECT_FALSE(saved.isSignedIn());
    EXPECT_TRUE(script.searches.isEmpty());
}

TEST_F(TwitterSearch, TheCallbackMustNameTheRunsRequestToken)
{
    struct Row
    {
        const char *callbackToken;
        const char *verifier;
        const char *error; // nullptr: signed in and fetched
    };
    // The client issues "r" as the request token in every row. An empty token is refused like a
    // different one, and so is "R", since the comparison heeds letter case. The last row names the
    // right token but brings no verifier, which gives the shorter message under the same code.
    const Row rows[] = {
        { "r", "v", nullptr },
        { "other", "v",
          "Failed to authenticate with Twitter: the sign-in answered for another "
          "request (error code 262)" },
        { "", "v",
          "Failed to authenticate with Twitter: the sign-in answered for another request "
          "(error code 262)" },
        { "R", "v",
          "Failed to authenticate with Twitter: the sign-in answered for another request "
          "(error code 262)" },
        { "r", "", "Failed to authenticate with Twitter (error code 262)" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.callbackToken);
        // Own stores for each row: the first row signs in and saves "new-v", and with shared
        // stores the later rows could find that account where they expect none.
        QTemporaryDir rowFolder;
        defaults
            = std::make_unique<Platform::UserDefaults>(rowFolder.filePath(u"defaults.plist"_s));
        keychain
            = std::make_unique<Platform::Keychain>(std::make_unique<TavrelTest::NoSecretService>());
        state = std::make_unique<VKTApplicationState>(*defaults, *keychain);
        query = VKTTwitterQuery::currentSettings(*state);
        query.setQuery(u"#a"_s);
        script = {};
        // runSearch() stops waiting as soon as an error is recorded, so the error of the row
        // before must go first.
        errors.clear();
        callbackToken = QString::fromUtf8(row.callbackToken);
        callbackVerifier = QString::fromUtf8(row.verifier);

        EXPECT_EQ(runSearch(), row.error == nullptr);
        const VKTTwitterQuery saved = VKTTwitterQuery::currentSettings(*state);
        if (!row.error) {
            EXPECT_TRUE(errors.isEmpty());
            EXPECT_EQ(saved.oauthToken(), u"new-v"_s);
            continue;
        }
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.first().code(), 262);
        EXPECT_EQ(errors.first().localizedDescription(), QString::fromUtf8(row.error));
        // Refused before the access token: nothing asked for, nothing saved.
        EXPECT_EQ(script.accessRequests, 0);
        EXPECT_TRUE(script.searches.isEmpty());
        // Not even the screen name may be kept here. A cancelled query sheet does keep it, because
        // there the sign-in itself had succeeded.
        EXPECT_FALSE(saved.isSignedIn());
        EXPECT_TRUE(saved.screenName().isEmpty());
        EXPECT_FALSE(
            keychain->password(VKTApplicationState::twitterKeychainService(), u"oauthToken"_s));
    }
}

TEST_F(TwitterSearch, ARefusedTokenIsClearedAndTheWebSignInFollowsWithoutAMessage)
{
    // Puts the account into the stores as well as the query, so that the refusal has a saved token
    // to clear.
    query.setOauthToken(u"old"_s);
    query.setOauthTokenSecret(u"old-secret"_s);
    query.saveCredentials(*state);
    // Refuses the one verification the run makes. The import then has to give up "old" and make a
    // second client without a token for the web sign-in, which the credentials list shows. The new
    // token is not verified again, hence the count of 1.
    script.verifyError = 89;
    ASSERT_TRUE(runSearch());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(script.verified, 1);
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(script.credentials, (QStringList { u"old"_s, QString() }));
    EXPECT_EQ(VKTTwitterQuery::currentSettings(*state).oauthToken(), u"new-verifier"_s);
}

TEST_F(TwitterSearch, OtherErrorsAreShownAndEndTheRun)
{
    // The credentials are set on the query and not saved. The import works on the query it is
    // given, so the run starts signed in and no sign-in sheet comes up.
    query.setOauthToken(u"t"_s);
    query.setOauthTokenSecret(u"s"_s);
    script.pages.append(qint64(1099));
    EXPECT_FALSE(runSearch());
    ASSERT_EQ(errors.size(), 1);
    // Two layers: the user sees the import's own error with a general text, and the client's 1099
    // stays reachable as the underlying error.
    EXPECT_EQ(errors.first().code(), 262);
    EXPECT_EQ(errors.first().localizedDescription(),
              u"Unable to import Twitter data - please make sure that you are connected to the "
              u"Internet."_s);
    EXPECT_EQ(errors.first().underlyingError().code(), 1099);
    EXPECT_EQ(signIns, 0);
}

class TwitterSheets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        parent.resize(800, 700);
        parent.makeKeyAndOrderFront();
    }
    // Shows the sheet on the parent and returns the code it ended with, or nothing if the wait
    // gave up first; comparing that with an expected code then fails.
    template<class Sheet> std::optional<int> run(Sheet &sheet, std::function<void()> whileShown)
    {
        std::optional<int> code;
        // Queued before the sheet is shown, but run only from the event loop, by which time the
        // sheet is up and can be ended by a click or a key.
        QTimer::singleShot(0, &parent, whileShown);
        sheet.showSheetForWindow(&parent, [&](int returnCode) { code = returnCode; });
        TavrelTest::processEventsUntil([&] { return code.has_value(); });
        return code;
    }
    Platform::Window parent;
};

TEST_F(TwitterSheets, QuerySheetShowsTheRecordAndAppliesTheEnableRules)
{
    VKTTwitterQuery query
        = VKTTwitterQuery::initWithDictionary(VKTTwitterQuery::initializeDictionary());
    query.setQuery(u"#a #b"_s);
    query.setResultType(u"other"_s);
    query.setScreenName(u"ana"_s);
    query.setOauthToken(u"t"_s);
    query.setOauthTokenSecret(u"s"_s);
    VKTTwitterImportWindowController sheet(query);
    ASSERT_TRUE(sheet.window());
    const auto box = [&](const char *outlet) {
        return qobject_cast<QCheckBox *>(sheet.control(QString::fromLatin1(outlet)));
    };
    EXPECT_EQ(qobject_cast<QLabel *>(sheet.control(u"accountLabel"_s))->text(), u"ana"_s);
    EXPECT_EQ(qobject_cast<QPushButton *>(sheet.control(u"logInOutButton"_s))->text(),
              u"Log out"_s);
    // Authors on, mentions off: only the author-location box is enabled.
    EXPECT_TRUE(box("linksAuthorLocation")->isEnabled());
    EXPECT_FALSE(box("linksAuthorMentions")->isEnabled());
    // The link box for mentions needs both authors and mentions. Turning mentions on enables it,
    // the next click checks it, and turning authors off disables both link boxes although mentions
    // are still on.
    box("codingsFromMentions")->click();
    EXPECT_TRUE(box("linksAuthorMentions")->isEnabled());
    box("linksAuthorMentions")->click();
    box("codingsFromAuthors")->click();
    EXPECT_FALSE(box("linksAuthorLocation")->isEnabled());
    EXPECT_FALSE(box("linksAuthorMentions")->isEnabled());
    EXPECT_TRUE(box("linksAuthorMentions")->isChecked()) << "a disabled box keeps its state";
    box("codingsFromHashtags")->click();
    EXPECT_FALSE(box("codingsFromQueriedHashtagsOnly")->isEnabled());
    // Another result type shows the interface's default, and the record takes what is on.
    const VKTTwitterQuery built = sheet.twitterQuery();
    EXPECT_EQ(built.resultType(), u"mixed"_s);
    EXPECT_EQ(built.query(), u"#a #b"_s);
    EXPECT_EQ(built.maxTweets(), 100);
    EXPECT_TRUE(built.createLinksFromAuthorMentioning());
    EXPECT_FALSE(built.createCodingsFromAuthors());
    EXPECT_TRUE(built.isSignedIn()) << "credentials carried over";

    // Return in the search field confirms.
    EXPECT_EQ(run(sheet, [&] { QTest::keyClick(sheet.control(u"queryField"_s), Qt::Key_Return); }),
              1);
}

TEST_F(TwitterSheets, SigningOutSavesTheSheetWithoutAccountAndEndsWithZero)
{
    QTemporaryDir folder;
    Platform::UserDefaults defaults(folder.filePath(u"d.plist"_s));
    Platform::Keychain keychain(std::make_unique<TavrelTest::NoSecretService>());
    VKTApplicationState state(defaults, keychain);
    VKTTwitterQuery query = VKTTwitterQuery::currentSettings(state);
    query.setScreenName(u"ana"_s);
    query.setOauthToken(u"t"_s);
    query.setOauthTokenSecret(u"s"_s);
    query.saveCredentials(state);
    VKTTwitterImportWindowController sheet(query);
    sheet.setApplicationState(&state);
    ASSERT_TRUE(sheet.window());
    // Text not yet saved when the button is clicked; finding it in the state afterwards shows that
    // signing out saves the sheet's content too.
    qobject_cast<QLineEdit *>(sheet.control(u"queryField"_s))->setText(u"#edited"_s);
    EXPECT_EQ(
        run(sheet,
            [&] { qobject_cast<QPushButton *>(sheet.control(u"logInOutButton"_s))->click(); }),
        0);
    const VKTTwitterQuery saved = VKTTwitterQuery::currentSettings(state);
    EXPECT_EQ(saved.query(), u"#edited"_s);
    EXPECT_TRUE(saved.screenName().isEmpty());
    EXPECT_FALSE(saved.isSignedIn());
    EXPECT_FALSE(keychain.password(VKTApplicationState::twitterKeychainService(), u"oauthToken"_s));
}

TEST(TwitterSignIn, NavigationPolicy)
{
    VKTTwitterAuthenticationWindowController window;
    window.setCallbackURL(QUrl(u"https://maker.example/twitter-mac-auth"_s));
    window.setWebDomain(u"twitter.com"_s);
    const std::pair<const char *, bool> rows[] = {
        { "https://twitter.com/login", true },
        { "https://api.twitter.com/oauth/authenticate?oauth_token=x", true },
        { "https://mobile.twitter.com/x", true },
        { "http://TWITTER.com/login", true },
        { "https://eviltwitter.com/login", false },
        { "https://evil-twitter.com/login", false },
        { "https://twitter.com.evil/", false },
        { "https://twitter.com.evil.example/", false },
        { "https://twitter.com@evil.example/", false },
        { "ftp://twitter.com/x", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        // Contains the callback, does not begin with it.
        { "https://twitter.com/x?next=https://maker.example/twitter-mac-auth", true },
        { "https://evil.example/?u=https://maker.example/twitter-mac-auth&oauth_verifier=v",
          false },
        // Begins with the callback, is another address of its site.
        { "https://maker.example/twitter-mac-auth-x?oauth_token=r&oauth_verifier=v", false },
        { "https://maker.example/twitter-mac-auth/x?oauth_token=r&oauth_verifier=v", false },
    };
    for (const auto &[url, allowed] : rows)
        EXPECT_EQ(window.acceptNavigation(QUrl(QString::fromLatin1(url))), allowed) << url;
    // Has to come before the callback itself is tried. Three rows above carry an oauth_verifier,
    // and none of them may leave one behind.
    EXPECT_FALSE(window.verifier());
    // The callback itself is refused; its verifier is the query value.
    EXPECT_FALSE(window.acceptNavigation(
        QUrl(u"https://maker.example/twitter-mac-auth?oauth_token=r&oauth_verifier=v%26w"_s)));
    // %26 is an encoded ampersand and belongs to the value. The query must be split at its plain
    // ampersands first and decoded afterwards; the other way round the verifier would be cut to
    // "v".
    EXPECT_EQ(window.verifier().value_or(QString()), u"v&w"_s);
    EXPECT_EQ(window.callbackToken(), u"r"_s);
}

TEST(TwitterSignIn, ACallbackWithoutVerifierEndsWithOneAndNone)
{
    VKTTwitterAuthenticationWindowController window;
    window.setCallbackURL(QUrl(u"https://maker.example/twitter-mac-auth"_s));
    EXPECT_FALSE(
        window.acceptNavigation(QUrl(u"https://maker.example/twitter-mac-auth?denied=r"_s)));
    EXPECT_FALSE(window.verifier());
}

// A sign-in page on loopback whose form redirects to the callback: the callback is never asked
// for, and the sheet ends with 1 and the verifier.
TEST_F(TwitterSheets, TheSignInPageRedirectsToTheCallbackWhichIsNeverLoaded)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // listen() was given no port, so the system picks a free one, and the address can be built
    // only after listening has begun.
    const QString base = u"http://127.0.0.1:%1"_s.arg(server.serverPort());
    QStringList asked;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            // socket is captured by value because the loop variable is gone by the time data
            // arrives. As the context object it also ends the connection when it is deleted.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                const QByteArray request = socket->readAll();
                // The second word of the request line: "GET /grant HTTP/1.1" gives "/grant".
                const QByteArray path = request.split(' ').value(1);
                asked.append(QString::fromLatin1(path));
                QByteArray answer;
                // The page clicks its own link by script; that leads to /grant, which redirects to
                // the callback with "r" and "ver1". Any other path gets "loaded", so a callback
                // requested after all would be answered and noted in asked.
                if (path.startsWith("/oauth/authenticate"))
                    answer
                        = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                          "<html><body><a id=go href=\"/grant\">Allow</a><script>"
                          "document.getElementById('go').click()</script></body></html>";
                else if (path.startsWith("/grant"))
                    answer = "HTTP/1.1 302 Found\r\nLocation: " + base.toLatin1()
                        + "/twitter-mac-auth?oauth_token=r&oauth_verifier=ver1\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n";
                else
                    answer = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\n"
                             "loaded";
                socket->write(answer);
                socket->disconnectFromHost();
            });
        }
    });
    VKTTwitterAuthenticationWindowController window;
    window.setCallbackURL(QUrl(base + u"/twitter-mac-auth"_s));
    // Page and callback share the host here, so the domain rule alone would let the callback
    // through. The window has to recognise the callback before it applies that rule.
    window.setWebDomain(u"127.0.0.1"_s);
    window.setAuthenticatePageURL(QUrl(base + u"/oauth/authenticate"_s));
    window.setURL(QUrl(base + u"/oauth/authenticate?oauth_token=r"_s));
    std::optional<int> code;
    window.showSheetForWindow(&parent, [&](int returnCode) { code = returnCode; });
    TavrelTest::processEventsUntil([&] { return code.has_value(); }, std::chrono::seconds(60));
    ASSERT_EQ(code, 1);
    EXPECT_EQ(window.verifier().value_or(QString()), u"ver1"_s);
    EXPECT_EQ(window.callbackToken(), u"r"_s);
    for (const QString &path : std::as_const(asked))
        EXPECT_FALSE(path.startsWith(u"/twitter-mac-auth"_s)) << path.toStdString();
}

} // namespace
