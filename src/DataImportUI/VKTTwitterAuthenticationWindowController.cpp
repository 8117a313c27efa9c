/*
 * Runs the web sign-in in a sheet and reduces it to a return code plus the two values the callback
 * address carried. Loading the window builds the view and its page, the page puts its navigations
 * to acceptNavigation, and the callback's query is copied into members before the end of the sheet
 * is queued, so the completion handler can read them. The callback, the cancel actions and a load
 * that finishes at the authenticate page all meet in endWithCode, where m_ended lets just the
 * first through. The address to show has to be set before the window loads, because windowDidLoad
 * reads it once.
 */
#include "DataImportUI/VKTTwitterAuthenticationWindowController.h"

#include "DataImport/DataImportLogging.h"
#include "DataImportUI/VKTDataImportSheet.h"
#include "Platform/AppKit/View.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Network/SocialNetworkClient.h"
#include "Shell/VKTConstants.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

// The sign-in page: every navigation goes through the window's policy; a new window loads here.
class TwitterSignInPage : public QWebEnginePage
{
public:
    // Created without a parent: a view does not take ownership of a page set on it, so the
    // controller's destructor deletes the page and decides the moment.
    TwitterSignInPage(QWebEngineProfile *profile, VKTTwitterAuthenticationWindowController *owner)
        : QWebEnginePage(profile, nullptr)
        , m_owner(owner)
    { }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return m_owner && m_owner->acceptNavigation(url);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return this; }

private:
    // Becomes null when the controller is gone, and a late navigation is then refused.
    QPointer<VKTTwitterAuthenticationWindowController> m_owner;
};

} // namespace

VKTTwitterAuthenticationWindowController::VKTTwitterAuthenticationWindowController(QObject *parent)
    : VKTWindowController(static_cast<Platform::Window *>(nullptr), parent)
{
    Platform::UserDefaults &defaults = Platform::UserDefaults::standardUserDefaults();
    m_callbackURL = QUrl(defaults.stringForKey(VKTTwitterCallBackURLDefaultsKey));
    m_webDomain = defaults.stringForKey(u"VKTTwitterWebDomain"_s);
    if (m_webDomain.isEmpty())
        m_webDomain = u"twitter.com"_s;
    // setPath replaces whatever path the base address has; scheme, host and port stay.
    // loadFinished compares the shown page with the result.
    m_authenticatePage = Platform::NetworkSocialNetworkClient::defaultAPIBaseURL();
    m_authenticatePage.setPath(u"/oauth/authenticate"_s);
    addActionHandler(u"cancel:"_s, [this](QObject *sender) { cancel(sender); });
    addActionHandler(u"cancelOperation:"_s, [this](QObject *sender) { cancel(sender); });
}

VKTTwitterAuthenticationWindowController::~VKTTwitterAuthenticationWindowController()
{
    // The page goes before its profile.
    if (m_view)
        delete m_view->page();
    // The profile has no parent either. If the window was never loaded it is null, and the delete
    // does nothing.
    delete m_profile;
}

bool VKTTwitterAuthenticationWindowController::isHostOfDomain(const QString &host,
                                                              const QString &domain)
{
    // An empty domain would leave a lone dot as the suffix below, which a host written with a
    // trailing dot would match.
    if (host.isEmpty() || domain.isEmpty())
        return false;
    // The dot belongs to the compared suffix: with "twitter.com", the host "mobile.twitter.com"
    // passes and "nottwitter.com" does not.
    return host.compare(domain, Qt::CaseInsensitive) == 0
        || host.endsWith(u'.' + domain, Qt::CaseInsensitive);
}

bool VKTTwitterAuthenticationWindowController::isCallback(const QUrl &url, const QUrl &callback)
{
    return Platform::SocialNetworkClient::isCallback(url, callback);
}

bool VKTTwitterAuthenticationWindowController::acceptNavigation(const QUrl &url)
{
    if (m_ended)
        return false;
    if (isCallback(url, m_callbackURL)) {
        // Never loaded: the verifier and the token are read from the address's query.
        TAVREL_LOG(lcDataImport, Info) << "The sign-in reached the callback address";
        Platform::SocialNetworkClient::CallbackFields fields
            = Platform::SocialNetworkClient::callbackFields(url);
        m_callbackToken = std::move(fields.token);
        // Without a verifier in the query the member stays without a value, which tells the
        // sheet's starter that none came.
        if (fields.verifier)
            m_verifier = std::move(fields.verifier);
        // Queued because the web engine is still waiting for this navigation's answer: ending the
        // sheet here would stop the view and run the completion handler in the middle of that
        // call.
        QMetaObject::invokeMethod(
            this, [this] { endWithCode(1); }, Qt::QueuedConnection);
        return false;
    }
    const QString scheme = url.scheme().toLower();
    const bool allowed
        = (scheme == u"https" || scheme == u"http") && isHostOfDomain(url.host(), m_webDomain);
    // The query is cut from the logged address because it can carry tokens.
    TAVREL_LOG(lcDataImport, Info).noquote() << u"new URL: %1 (%2)"_s.arg(
        url.toString(QUrl::RemoveQuery), allowed ? u"allowed"_s : u"ignored"_s);
    return allowed;
}

void VKTTwitterAuthenticationWindowController::loadWindow()
{
    auto *window = new Platform::Window;
    window->setWindowTitle(tr("Sign in to Twitter"));
    auto *content = new Platform::View;
    auto *layout = new QVBoxLayout(content);
    // An off-the-record profile: nothing of the sign-in is written to disk.
    m_profile = new QWebEngineProfile;
    m_view = new QWebEngineView(content);
    m_view->setObjectName(u"authenticationView"_s);
    m_view->setPage(new TwitterSignInPage(m_profile, this));
    m_view->setMinimumSize(600, 500);
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) { loadFinished(ok); });
    layout->addWidget(m_view, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancelButton = new QPushButton(tr("Cancel"), content);
    cancelButton->setObjectName(u"cancel"_s);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(nullptr); });
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    window->setContentView(content);
    setWindow(window);
}

void VKTTwitterAuthenticationWindowController::windowDidLoad()
{
    // An unset or invalid address is not loaded; the sheet then stays blank until it is cancelled.
    if (m_view && m_URL.isValid())
        m_view->setUrl(m_URL);
}

void VKTTwitterAuthenticationWindowController::loadFinished(bool ok)
{
    if (!m_view || m_ended)
        return;
    const QUrl shown = m_view->url();
    TAVREL_LOG(lcDataImport, Info).noquote() << u"finished loading URL: %1 (%2)"_s.arg(
        shown.toString(QUrl::RemoveQuery), ok ? u"ok"_s : u"failed"_s);
    // The query makes the difference: the same address with one is a sign-in still under way. The
    // trailing slash is stripped so that both spellings of the path match. A failed load at
    // another address leaves the sheet open.
    if (shown.adjusted(QUrl::StripTrailingSlash) == m_authenticatePage && !shown.hasQuery())
        endWithCode(0);
}

void VKTTwitterAuthenticationWindowController::showSheetForWindow(
    Platform::Window *parentWindow, std::function<void(int)> completionHandler)
{
    TAVREL_PARAMETER_ASSERT(parentWindow);
    VKTDataImportSheet::begin(*this, parentWindow, std::move(completionHandler));
}

void VKTTwitterAuthenticationWindowController::endWithCode(int code)
{
    if (m_ended)
        return;
    // Set before stop(), so that a loadFinished caused by the stop returns at once and cannot end
    // the sheet a second time.
    m_ended = true;
    if (m_view)
        m_view->stop();
    VKTDataImportSheet::end(*this, code);
}

void VKTTwitterAuthenticationWindowController::cancel(QObject *)
{
    endWithCode(0);
}
