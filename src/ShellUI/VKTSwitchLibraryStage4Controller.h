#pragma once

#include "InterfaceUI/VKTViewController.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>

/*!
    \brief The switch-library wizard's confirmation: what will happen, with warnings for a
    destination on a network volume, on an external or removable volume, or in a
    cloud-synchronised folder (which cannot be confirmed).

    The confirmation and warning views are stacked under the title in the order create, open,
    copy, move, network, external, synchronised: the first shown 20 points below the title, each
    further one 8 points below the one before.

    \note Main thread only. The destination must be set when the stage is shown (hard assertion
    "Missing destination URL").
*/
class VKTSwitchLibraryStage4Controller : public VKTViewController
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString shortTitle READ shortTitle WRITE setShortTitle)

public:
    // The volume questions asked of a destination; tests replace them.
    struct VolumeTests
    {
        std::function<bool(const QUrl &)> isLocal;
        std::function<bool(const QUrl &)> isInternal;
        std::function<bool(const QUrl &)> isSynced;
    };
    // The installed questions (by default those of the library's URL additions).
    static const VolumeTests &volumeTests();
    // Empty members restore the defaults.
    static void setVolumeTests(const VolumeTests &tests);

    explicit VKTSwitchLibraryStage4Controller(QObject *parent = nullptr);
    ~VKTSwitchLibraryStage4Controller() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString shortTitle() const { return m_shortTitle; }
    void setShortTitle(const QString &shortTitle) { m_shortTitle = shortTitle; }

    unsigned option() const { return m_option; }
    void setOption(unsigned option) { m_option = option; }
    unsigned location() const { return m_location; }
    void setLocation(unsigned location) { m_location = location; }
    bool libraryCopy() const { return m_libraryCopy; }
    void setLibraryCopy(bool copy) { m_libraryCopy = copy; }
    QUrl currentURL() const { return m_currentURL; }
    void setCurrentURL(const QUrl &url) { m_currentURL = url; }
    QUrl destinationURL() const { return m_destinationURL; }
    void setDestinationURL(const QUrl &url) { m_destinationURL = url; }
    bool currentURLIsDefault() const { return m_currentURLIsDefault; }
    bool destinationURLIsDefault() const { return m_destinationURLIsDefault; }

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *confirmCreateView() const { return m_confirmCreateView; }
    QLabel *confirmOpenView() const { return m_confirmOpenView; }
    QLabel *confirmCopyView() const { return m_confirmCopyView; }
    QLabel *confirmMoveView() const { return m_confirmMoveView; }
    QLabel *networkWarningView() const { return m_networkWarningView; }
    QLabel *publicWarningView() const { return m_publicWarningView; }
    QLabel *syncWarningView() const { return m_syncWarningView; }
    // The views shown, top to bottom.
    QList<QLabel *> stackedViews() const;

    // Each time the stage is shown: picks and stacks the views.
    void viewDidInstall() override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void fillTexts();
    void stackViews();

    QString m_title;
    QString m_shortTitle;
    unsigned m_option = 0;
    unsigned m_location = 0;
    bool m_libraryCopy = false;
    QUrl m_currentURL;
    QUrl m_destinationURL;
    bool m_currentURLIsDefault = false;
    bool m_destinationURLIsDefault = false;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_confirmCreateView;
    QPointer<QLabel> m_confirmOpenView;
    QPointer<QLabel> m_confirmCopyView;
    QPointer<QLabel> m_confirmMoveView;
    QPointer<QLabel> m_networkWarningView;
    QPointer<QLabel> m_publicWarningView;
    QPointer<QLabel> m_syncWarningView;
};
