#pragma once

#include "InterfaceUI/VKTWindowController.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <functional>
#include <optional>

/*!
    \brief The sign-in window of the tweet import: the social network's sign-in page in a web
    view of its own off-the-record profile (no cookie, cache or storage outlives the window).

    Navigation policy (acceptNavigationRequest): the callback URL itself (scheme, host, port and
    path equal, whatever the query; the settings' "VKTTwitterCallBackURL") is never loaded: the
    verifier and the request token it answers for are taken from its query ("oauth_verifier",
    "oauth_token") and the sheet ends with 1 (without a verifier: 1 and none). Whoever started
    the sign-in checks that token against its own request token. Any other address is loaded only
   over https or http whose host is the network's web domain ("VKTTwitterWebDomain", default
   "twitter.com") or a subdomain of it, and ignored otherwise. New windows load in the same view. A
   page that finishes loading at the authenticate page itself (no query: the user left without
   granting access) ends the sheet with 0; Cancel ends it with 0. The verifier is never logged.

    \note Main thread only. Showing the sheet without a parent window fails the parameter
    assertion "parentWindow".
*/
class VKTTwitterAuthenticationWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    explicit VKTTwitterAuthenticationWindowController(QObject *parent = nullptr);
    ~VKTTwitterAuthenticationWindowController() override;

    // Before the window loads.
    void setURL(const QUrl &url) { m_URL = url; }
    const QUrl &URL() const { return m_URL; }
    const std::optional<QString> &verifier() const { return m_verifier; }
    // The request token the callback named (empty until the callback, or when it named none).
    const QString &callbackToken() const { return m_callbackToken; }
    void setCallbackURL(const QUrl &url) { m_callbackURL = url; }
    void setWebDomain(const QString &domain) { m_webDomain = domain; }
    void setAuthenticatePageURL(const QUrl &url) { m_authenticatePage = url; }

    void showSheetForWindow(Platform::Window *parentWindow,
                            std::function<void(int returnCode)> completionHandler);
    void cancel(QObject *sender = nullptr);

    // Whether a navigation to \a url may load; the callback ends the sheet instead.
    bool acceptNavigation(const QUrl &url);
    // Whether \a host is the web domain or one of its subdomains.
    static bool isHostOfDomain(const QString &host, const QString &domain);
    // Whether \a url is the address \a callback (scheme, host, port, path).
    static bool isCallback(const QUrl &url, const QUrl &callback);
    QWebEngineView *authenticationView() const { return m_view; }

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void endWithCode(int code);
    void loadFinished(bool ok);

    QUrl m_URL;
    QUrl m_callbackURL;
    QString m_webDomain;
    QUrl m_authenticatePage;
    std::optional<QString> m_verifier;
    QString m_callbackToken;
    QPointer<QWebEngineView> m_view;
    QPointer<QWebEngineProfile> m_profile;
    bool m_ended = false;
};
