/*
 * Declares a wizard page that keeps its titles and the current library's URL apart from the
 * widgets, so they can be set before the view is loaded.
 */
#pragma once

#include "InterfaceUI/VKTViewController.h"

#include <QLabel>
#include <QPointer>
#include <QUrl>

/*!
    \brief The switch-library wizard's introduction: what the wizard does and which library is
    in use now.

    \note Main thread only.
*/
class VKTSwitchLibraryStage1Controller : public VKTViewController
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString shortTitle READ shortTitle WRITE setShortTitle)

public:
    explicit VKTSwitchLibraryStage1Controller(QObject *parent = nullptr);
    ~VKTSwitchLibraryStage1Controller() override;

    /* Both titles are also Qt properties, so they can be read by name through QObject::property(). */
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString shortTitle() const { return m_shortTitle; }
    void setShortTitle(const QString &shortTitle) { m_shortTitle = shortTitle; }

    QUrl currentURL() const { return m_currentURL; }
    void setCurrentURL(const QUrl &url);

    /* Null before loadView() has run and after the label is destroyed. */
    QLabel *currentLocationLabel() const { return m_currentLocationLabel; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void updateCurrentLocation();

    QString m_title;
    QString m_shortTitle;
    QUrl m_currentURL;
    /* Owned by the view as its child; the QPointer turns null when the view deletes it. */
    QPointer<QLabel> m_currentLocationLabel;
};
