#pragma once

#include "DataImport/VKTTwitterQuery.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Network/SocialNetworkClient.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <memory>

class VKTApplicationState;
class VKTTwitterAuthenticationWindowController;
class VKTWindowedProjectController;
namespace Platform {
class Window;
}

/*!
    \brief One tweet search: the sign-in (the kept access token checked, or a web sign-in in a
    sheet), the query sheet, then the search page by page, newest first, up to the maximum.

    Paging: the first request asks for the maximum below the largest signed 64-bit id; a page of
    100 or more statuses while fewer than the maximum have come asks for the rest below the
    smallest id of the page's counted statuses (retweets do not count while they are excluded)
    minus 1; a page whose statuses are all uncounted, or a smaller page, ends the search. Every
    status received counts toward the maximum. Ids are read from "id_str" (digits), never
    through a double.

    A web sign-in's callback must name the request token this run obtained: a callback that
    names another one (or none) is refused with 262 "Failed to authenticate with Twitter: the
    sign-in answered for another request (error code 262)"; no access token is asked for and
    nothing is saved.

    A refused token (the service's code 89) clears and saves the credentials and starts over
    with a web sign-in, without a message; any other error is shown ("Unable to import Twitter
    data - please make sure that you are connected to the Internet.", 262) and ends the run.

    The consumer key and secret are settings ("VKTTwitterConsumerKey",
    "VKTTwitterConsumerSecret"; none built in), as are the callback address
    ("VKTTwitterCallBackURL") and the service's address (see Platform::NetworkSocialNetworkClient).
    Neither the verifier nor a credential is logged.

    The sheets and the error presentation are hooks, so that the flow runs without windows in
    tests. \note Main thread only.
*/
class VKTTwitterImport : public QObject
{
    Q_OBJECT

public:
    using ClientFactory = std::function<std::unique_ptr<Platform::SocialNetworkClient>(
        const Platform::SocialNetworkClient::Credentials &)>;
    // Shows the query sheet for the record; answers whether it was confirmed and the record.
    using QuerySheet = std::function<void(const VKTTwitterQuery &,
                                          std::function<void(bool, const VKTTwitterQuery &)>)>;
    // Shows the sign-in page; answers the return code, the verifier (empty: none) and the request
    // token the callback named.
    using SignInSheet = std::function<void(
        const QUrl &,
        std::function<void(int, const QString &verifier, const QString &callbackToken)>)>;
    using ErrorPresenter = std::function<void(const Platform::Error &)>;

    VKTTwitterImport(const VKTTwitterQuery &query, VKTApplicationState &state,
                     QObject *parent = nullptr);
    ~VKTTwitterImport() override;

    void setClientFactory(ClientFactory factory) { m_clientFactory = std::move(factory); }
    void setQuerySheet(QuerySheet sheet) { m_querySheet = std::move(sheet); }
    void setSignInSheet(SignInSheet sheet) { m_signInSheet = std::move(sheet); }
    void setErrorPresenter(ErrorPresenter presenter) { m_errorPresenter = std::move(presenter); }
    // The sheets and error alerts on \a window (the real ones).
    void useWindow(Platform::Window *window);

    // Runs the whole search; \a completion after the last page (never after a cancel or error).
    void loginOnTheWeb(std::function<void()> completion);
    void performRequest(std::function<void()> completion,
                        std::function<void(const Platform::Error &)> failed);

    const VKTTwitterQuery &twitterQuery() const { return m_query; }
    const QVariantList &twitterStatuses() const { return m_statuses; }
    quint64 statusCount() const { return m_statusCount; }
    qint64 tweetsRemain() const { return m_tweetsRemain; }
    qint64 lowestID() const { return m_lowestID; }
    Platform::SocialNetworkClient *twitter() const { return m_twitter.get(); }

    // The status's id from "id_str" (else a whole "id" below 2^53); none when it has none.
    static std::optional<qint64> statusID(const QVariantMap &status);

private:
    void handleError(const Platform::Error &error);
    void showQuerySheet(bool afterWebSignIn,
                        const Platform::SocialNetworkClient::AccessToken &token);
    void save();

    VKTTwitterQuery m_query;
    VKTApplicationState &m_state;
    std::unique_ptr<Platform::SocialNetworkClient> m_twitter;
    ClientFactory m_clientFactory;
    QuerySheet m_querySheet;
    SignInSheet m_signInSheet;
    ErrorPresenter m_errorPresenter;
    std::function<void()> m_completion;
    QVariantList m_statuses;
    quint64 m_statusCount = 0;
    qint64 m_tweetsRemain = 0;
    qint64 m_lowestID = 0;
};

namespace VKTTwitterImportCommand {

// File ▸ Import Data ▸ Import from Twitter… ("importFromTwitter:"): the search on the project
// window, then the import of what it fetched; a failed or cancelled import shows its error and
// starts the command again. A beep without a project or a window for the sheet.
void importFromTwitter(VKTWindowedProjectController &controller, QObject *sender);

} // namespace VKTTwitterImportCommand
