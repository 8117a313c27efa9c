/*
 * Fetches the tweets a query asks for and hands them to an import action on the open project.
 * loginOnTheWeb resets the counters and makes a client, with the kept token or through the web
 * sign-in; both ways lead to showQuerySheet, whose confirmation starts performRequest, which
 * repeats itself until the paging stops and the completion runs. The query, the counters and the
 * lowest id carry the state from one asynchronous step to the next. The callbacks hold guarded
 * pointers because a search can be deleted while an answer is on its way, as importFromTwitter
 * does with an earlier one.
 */
#include "DataImportUI/VKTTwitterImport.h"

#include "Common/NSString+VKTLocalization.h"
#include "DataImport/DataImportLogging.h"
#include "DataImport/VKTImportTwitterAction.h"
#include "DataImportUI/VKTTwitterAuthenticationWindowController.h"
#include "DataImportUI/VKTTwitterImportWindowController.h"
#include "InterfaceUI/NSApplication+VKTErrorPresentation.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Archiving/UserDefaults.h"
#include "Platform/Foundation/Log.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"
#include "Shell/VKTApplicationState.h"
#include "Shell/VKTConstants.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Doubles as the mark for "no id seen yet": a search starts with it, and performRequest compares
// against it before asking for another page.
constexpr qint64 twitterLargestID = std::numeric_limits<qint64>::max();
constexpr qint64 twitterPageSize = 100;
constexpr qint64 twitterTokenRefused = 89;
constexpr qint64 twitterErrorCode = 262;

// The context string is part of the key under which a translation is found; changing it here alone
// would lose the translated texts.
QString twitterLocalized(const char *text)
{
    return QCoreApplication::translate("VKTTwitterImport_", text);
}

} // namespace

VKTTwitterImport::VKTTwitterImport(const VKTTwitterQuery &query, VKTApplicationState &state,
                                   QObject *parent)
    : QObject(parent)
    , m_query(query)
    , m_state(state)
{
    // The client and the error presenter have defaults, the two sheets have none: until useWindow
    // or the setters supply them, a run stops silently where it would show one.
    m_clientFactory = [](const Platform::SocialNetworkClient::Credentials &credentials) {
        return std::make_unique<Platform::NetworkSocialNetworkClient>(credentials);
    };
    m_errorPresenter = [](const Platform::Error &error) {
        VKTErrorPresentation::presentError(Platform::Application::shared(), error);
    };
}

VKTTwitterImport::~VKTTwitterImport() = default;

std::optional<qint64> VKTTwitterImport::statusID(const QVariantMap &status)
{
    // 19 digits is the length of the largest signed 64-bit number, but not every 19-digit number
    // fits: "9999999999999999999" matches and then fails in toLongLong, so the ok flag is needed
    // as well.
    static const QRegularExpression digits(u"^[0-9]{1,19}$"_s);
    const QString text = status.value(u"id_str"_s).toString();
    if (digits.match(text).hasMatch()) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        if (ok)
            return id;
    }
    const QVariant number = status.value(u"id"_s);
    // Integer variants are read directly, because a detour through a double would round large ids.
    // A negative number is not accepted as an id.
    if (number.typeId() == QMetaType::LongLong || number.typeId() == QMetaType::Int
        || number.typeId() == QMetaType::ULongLong) {
        const qint64 id = number.toLongLong();
        return id >= 0 ? std::optional<qint64>(id) : std::nullopt;
    }
    const double value = number.toDouble();
    // Below 2^53 a double holds every whole number exactly; above it neighbouring ids would merge.
    // The range is tested before the cast, since converting a double that does not fit is
    // undefined. A fraction fails the last test: 12.5 is cast to 12, which differs.
    if (value >= 0 && value < 9007199254740992.0 && value == double(qint64(value)))
        return qint64(value);
    return std::nullopt;
}

void VKTTwitterImport::useWindow(Platform::Window *window)
{
    const QPointer<Platform::Window> parent(window);
    m_querySheet = [this, parent](const VKTTwitterQuery &query,
                                  std::function<void(bool, const VKTTwitterQuery &)> done) {
        // If the window has gone meanwhile, done is not called and the run ends here without a
        // message.
        if (!parent)
            return;
        // The search is the sheet's parent, so deleting the search takes an open sheet with it.
        auto *sheet = new VKTTwitterImportWindowController(query, this);
        sheet->setApplicationState(&m_state);
        const QPointer<VKTTwitterImportWindowController> shown(sheet);
        sheet->showSheetForWindow(parent, [shown, done](int code) {
            if (!shown)
                return;
            // Copied out before the sheet is dismissed, because done works with the record after
            // that.
            const VKTTwitterQuery edited = shown->twitterQuery();
            shown->close();
            // Deleted later, not at once: this handler is being called on behalf of the sheet
            // itself.
            shown->deleteLater();
            done(code == 1, edited);
        });
    };
    m_signInSheet
        = [this, parent](const QUrl &page,
                         std::function<void(int, const QString &, const QString &)> done) {
              if (!parent)
                  return;
              auto *sheet = new VKTTwitterAuthenticationWindowController(this);
              sheet->setURL(page);
              const QPointer<VKTTwitterAuthenticationWindowController> shown(sheet);
              sheet->showSheetForWindow(parent, [shown, done](int code) {
                  if (!shown)
                      return;
                  // A missing verifier becomes an empty string, which loginOnTheWeb treats as a
                  // failed sign-in.
                  const QString verifier = shown->verifier().value_or(QString());
                  const QString token = shown->callbackToken();
                  // Closed before done runs, because done can present an error on the same parent
                  // window.
                  shown->close();
                  shown->deleteLater();
                  done(code, verifier, token);
              });
          };
    // Replaces the constructor's presenter, so that errors appear on the window that also carries
    // the sheets.
    m_errorPresenter = [parent](const Platform::Error &error) {
        VKTErrorPresentation::presentError(Platform::Application::shared(), error, parent, {});
    };
}

void VKTTwitterImport::save()
{
    m_query.saveCredentials(m_state);
}

void VKTTwitterImport::loginOnTheWeb(std::function<void()> completion)
{
    // Kept in a member because the sheets come between here and the first request, and because
    // handleError starts over with it.
    m_completion = std::move(completion);
    // Everything counted or collected is reset, so a restart after a refused token does not mix
    // the statuses of two runs.
    m_statusCount = 0;
    m_statuses.clear();
    m_tweetsRemain = m_query.maxTweets();
    m_lowestID = twitterLargestID;
    Platform::UserDefaults &defaults = Platform::UserDefaults::standardUserDefaults();
    Platform::SocialNetworkClient::Credentials credentials {
        defaults.stringForKey(u"VKTTwitterConsumerKey"_s),
        defaults.stringForKey(u"VKTTwitterConsumerSecret"_s),
        {},
        {}
    };
    const QPointer<VKTTwitterImport> guard(this);
    if (m_query.isSignedIn()) {
        credentials.token = m_query.oauthToken();
        credentials.tokenSecret = m_query.oauthTokenSecret();
        m_twitter = m_clientFactory(credentials);
        // The kept token is checked before the user is asked for anything; a refusal goes to
        // handleError, which can turn to the web sign-in.
        m_twitter->verifyCredentials(
            [guard] {
                // The empty token is not used: showQuerySheet stores the pair only after a web
                // sign-in.
                if (guard)
                    guard->showQuerySheet(false, {});
            },
            [guard](const Platform::Error &error) {
                if (guard)
                    guard->handleError(error);
            });
        return;
    }
    // Without a kept token the client starts with the consumer key and secret alone and asks for a
    // request token first.
    m_twitter = m_clientFactory(credentials);
    TAVREL_LOG(lcDataImport, Info).noquote()
        << u"Trying to login on the web...is in mainthread: %1"_s.arg(
               QThread::currentThread() == qApp->thread() ? 1 : 0);
    const QUrl callback(defaults.stringForKey(VKTTwitterCallBackURLDefaultsKey));
    m_twitter->requestToken(
        callback,
        [guard](const QUrl &page, const QString &requestToken) {
            if (!guard || !guard->m_signInSheet)
                return;
            guard->m_signInSheet(
                page,
                [guard, requestToken](int code, const QString &verifier,
                                      const QString &callbackToken) {
                    // Code 0 means the user left: the run ends without an error and without the
                    // completion.
                    if (!guard || code == 0)
                        return;
                    // Capturing guard by reference is possible because fail is called only inside
                    // this handler and is not stored.
                    const auto fail = [&guard](const char *message) {
                        QString text = twitterLocalized(message);
                        // QString's arg() does not know "%li", so the placeholder is replaced by
                        // hand: "(error code %li)" becomes "(error code 262)".
                        text.replace(u"%li"_s, QString::number(twitterErrorCode));
                        guard->m_errorPresenter(
                            Platform::Error::make(VKTErrorDomain, twitterErrorCode, text));
                    };
                    if (verifier.isEmpty())
                        return fail("Failed to authenticate with Twitter (error code %li)");
                    // The verifier is good only for the request token the callback names: a
                    // callback of another sign-in is refused before anything is asked for or saved.
                    if (requestToken.isEmpty() || callbackToken != requestToken) {
                        // An empty request token is refused too; otherwise a callback without a
                        // token would compare equal to it and pass.
                        TAVREL_LOG(lcDataImport, Warning)
                            << "The sign-in's callback named another request token; refused";
                        return fail("Failed to authenticate with Twitter: the sign-in answered for "
                                    "another request (error code %li)");
                    }
                    // The call passes just the verifier, so it has to go to the same client that
                    // obtained the request token.
                    guard->m_twitter->accessToken(
                        verifier,
                        [guard](const Platform::SocialNetworkClient::AccessToken &token) {
                            if (!guard)
                                return;
                            // Just the screen name enters the query now. The token pair travels on
                            // through showQuerySheet and is stored when that sheet is confirmed,
                            // so after a cancel the new pair is not in the query.
                            guard->m_query.setScreenName(token.screenName);
                            guard->save();
                            guard->showQuerySheet(true, token);
                        },
                        [guard](const Platform::Error &error) {
                            if (guard)
                                guard->handleError(error);
                        });
                });
        },
        [guard](const Platform::Error &error) {
            if (guard)
                guard->handleError(error);
        });
}

void VKTTwitterImport::showQuerySheet(bool afterWebSignIn,
                                      const Platform::SocialNetworkClient::AccessToken &token)
{
    if (!m_querySheet)
        return;
    const QPointer<VKTTwitterImport> guard(this);
    m_querySheet(
        m_query, [guard, afterWebSignIn, token](bool confirmed, const VKTTwitterQuery &edited) {
            if (!guard || !confirmed)
                return;
            guard->m_query = edited;
            if (afterWebSignIn) {
                // Set after the assignment above: the edited record comes from a sheet opened
                // before the new pair was in the query, and assigning it later would overwrite the
                // pair.
                guard->m_query.setOauthToken(token.token);
                guard->m_query.setOauthTokenSecret(token.tokenSecret);
            }
            // The maximum can have been changed in the sheet, so the value set by loginOnTheWeb is
            // replaced before the first request.
            guard->m_tweetsRemain = guard->m_query.maxTweets();
            guard->save();
            guard->performRequest(guard->m_completion, [guard](const Platform::Error &error) {
                if (guard)
                    guard->handleError(error);
            });
        });
}

void VKTTwitterImport::performRequest(std::function<void()> completion,
                                      std::function<void(const Platform::Error &)> failed)
{
    const QPointer<VKTTwitterImport> guard(this);
    m_twitter->searchTweets(
        { m_query.query(), m_query.resultType(), QString::number(m_tweetsRemain),
          QString::number(m_lowestID) },
        [guard, completion, failed](const QVariantList &statuses) {
            if (!guard)
                return;
            // The statuses themselves are the user's data: only their number is logged.
            TAVREL_LOG(lcDataImport, Info).noquote()
                << u"Received %1 statuses"_s.arg(statuses.size());
            guard->m_statuses.append(statuses);
            guard->m_statusCount += quint64(statuses.size());
            // With a maximum of 250, the first full page of 100 leaves 150 to ask for, the second
            // leaves 50, and the third, with 50 statuses, is shorter than a page and ends the
            // search. With a maximum of 100, the first full page already ends it.
            if (statuses.size() >= twitterPageSize
                && qint64(guard->m_statusCount) < guard->m_query.maxTweets()) {
                guard->m_tweetsRemain = guard->m_query.maxTweets() - qint64(guard->m_statusCount);
                for (const QVariant &item : statuses) {
                    const QVariantMap status = item.toMap();
                    if (status.contains(u"retweeted_status"_s) && !guard->m_query.includeRetweets())
                        continue;
                    // The minimum is taken over the page instead of trusting its order; a status
                    // without a readable id does not move it.
                    if (const std::optional<qint64> id = statusID(status))
                        guard->m_lowestID = std::min(guard->m_lowestID, *id);
                }
                TAVREL_LOG(lcDataImport, Info).noquote()
                    << u"lowest id = %1"_s.arg(guard->m_lowestID);
                // If the starting value is still there, no status so far has given an id, and
                // there is no bound to ask below.
                if (guard->m_lowestID != twitterLargestID) {
                    // The bound sent with a request includes the id itself; without the
                    // subtraction the oldest status would come again.
                    guard->m_lowestID -= 1;
                    guard->performRequest(completion, failed);
                    // Returns before the completion, which therefore runs once, after the last
                    // page.
                    return;
                }
            }
            if (completion)
                completion();
        },
        [guard, failed](const Platform::Error &error) {
            if (guard && failed)
                failed(error);
        });
}

void VKTTwitterImport::handleError(const Platform::Error &error)
{
    TAVREL_LOG(lcDataImport, Info).noquote()
        << u"the actual error: %1 (%2)"_s.arg(error.code()).arg(error.localizedDescription());
    if (error.code() == twitterTokenRefused) {
        // The kept token was refused: signed out, then a web sign-in, without a message.
        m_query.setOauthToken(QString());
        m_query.setOauthTokenSecret(QString());
        // Saved before the restart, so that the refused pair does not stay in the application
        // state.
        save();
        m_twitter.reset();
        const QPointer<VKTTwitterImport> guard(this);
        // Queued so that the callback which reported the refusal has returned before a new client
        // is made.
        QMetaObject::invokeMethod(
            this,
            [guard] {
                // The completion is passed by value: it is copied before loginOnTheWeb moves it
                // back into the same member.
                if (guard)
                    guard->loginOnTheWeb(guard->m_completion);
            },
            Qt::QueuedConnection);
        return;
    }
    // The user reads a general message; the service's own error stays attached as the underlying
    // one.
    if (m_errorPresenter)
        m_errorPresenter(Platform::Error::make(
                             VKTErrorDomain, twitterErrorCode,
                             twitterLocalized("Unable to import Twitter data - please make sure "
                                              "that you are connected to the Internet."))
                             .withUnderlyingError(error));
}

namespace VKTTwitterImportCommand {

namespace {

void processTwitterImport(VKTWindowedProjectController &controller, VKTTwitterImport &search,
                          QObject *sender)
{
    // The call arrives through the event loop, so the project is checked again here.
    if (!controller.project())
        return;
    const auto action = std::make_shared<VKTImportTwitterAction>(
        controller.project(), search.twitterQuery(), search.twitterStatuses());
    const VKTActionResultPtr result = controller.performRegisteredCommandAction(action, sender);
    // A null result and one that has not completed are handled alike: both lead to the restart
    // below.
    if (result && result->hasCompleted()) {
        if (action->currentDocument())
            controller.openDocument(action->currentDocument(), true);
        return;
    }
    // The import's error has been shown: the query sheet again.
    const QPointer<VKTWindowedProjectController> guard(&controller);
    const QPointer<QObject> from(sender);
    // Queued because importFromTwitter deletes the controller's current search, which is the very
    // object this function holds by reference.
    QMetaObject::invokeMethod(
        &controller,
        [guard, from] {
            if (guard)
                importFromTwitter(*guard, from);
        },
        Qt::QueuedConnection);
}

} // namespace

void importFromTwitter(VKTWindowedProjectController &controller, QObject *sender)
{
    Platform::Window *window = controller.windowForSheet();
    if (!controller.project() || !window)
        return Platform::Application::shared().beep();
    // One search per controller: a new one replaces the earlier.
    delete controller.findChild<VKTTwitterImport *>(u"twitterImporter"_s,
                                                    Qt::FindDirectChildrenOnly);
    VKTApplicationState &state = VKTApplicationState::sharedInstance();
    auto *search
        = new VKTTwitterImport(VKTTwitterQuery::currentSettings(state), state, &controller);
    // The next call finds this search by its name and replaces it; without the name the two would
    // exist side by side.
    search->setObjectName(u"twitterImporter"_s);
    // Has to come before loginOnTheWeb, which needs the sheets to get past the sign-in.
    search->useWindow(window);
    const QPointer<VKTWindowedProjectController> guard(&controller);
    const QPointer<VKTTwitterImport> running(search);
    const QPointer<QObject> from(sender);
    search->loginOnTheWeb([guard, running, from] {
        // performRequest runs the completion inside the client's callback. Queuing the import lets
        // that callback return first.
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, running, from] {
                // Checked once more on arrival: another start of the command can have replaced the
                // search while this call was queued.
                if (guard && running)
                    processTwitterImport(*guard, *running, from);
            },
            Qt::QueuedConnection);
    });
}

} // namespace VKTTwitterImportCommand
