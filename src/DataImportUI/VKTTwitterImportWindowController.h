#pragma once

#include "DataImport/VKTTwitterQuery.h"
#include "InterfaceUI/VKTWindowController.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

class VKTApplicationState;

/*!
    \brief The query sheet of the tweet import: the search text, the result type, the maximum,
    what to include, which codes and links to make, and the signed-in account with "Log out".

    setTwitterQuery() shows a record, twitterQuery() builds a new one from the controls (the
    credentials carried over unchanged, the screen name from the account label). Enable rules:
    the author-location box only with author codes, the author-mentions box only with author and
    mention codes, the queried-hashtags box only with hashtag codes; a disabled box keeps its
    state. Import (or Return in a text field) ends the sheet with 1, Cancel (or Escape) with 0;
    "Log out" saves the controls' record without account and credentials as the application
    state's settings (which removes the keychain's secrets) and ends the sheet with 0.

    \note Main thread only. Showing the sheet without a parent window fails the parameter
    assertion "parentWindow".
*/
class VKTTwitterImportWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    explicit VKTTwitterImportWindowController(const VKTTwitterQuery &query,
                                              QObject *parent = nullptr);
    ~VKTTwitterImportWindowController() override;

    void showSheetForWindow(Platform::Window *parentWindow,
                            std::function<void(int returnCode)> completionHandler);
    void setTwitterQuery(const VKTTwitterQuery &query);
    VKTTwitterQuery twitterQuery() const;
    const VKTTwitterQuery &query() const { return m_query; }
    // Where "Log out" saves (none: the shared application state).
    void setApplicationState(VKTApplicationState *state) { m_state = state; }

    void importTweets(QObject *sender = nullptr);
    void cancel(QObject *sender = nullptr);
    void resetTwitterAccess(QObject *sender = nullptr);
    void selectAuthors(QObject *sender = nullptr);
    void selectMentions(QObject *sender = nullptr);
    void selectHashtags(QObject *sender = nullptr);

    // The controls by outlet name ("queryField", "includeRetweet", "linksAuthorMentions", …);
    // null before the window is loaded.
    QWidget *control(const QString &outlet) const;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void endWithCode(int code);
    QCheckBox *box(const QString &outlet) const;

    VKTTwitterQuery m_query;
    QString m_oauthToken;
    QString m_oauthTokenSecret;
    VKTApplicationState *m_state = nullptr;
    QHash<QString, QPointer<QWidget>> m_controls;
};
