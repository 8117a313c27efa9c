#pragma once

#include "InterfaceUI/VKTViewController.h"

#include <QPointer>
#include <QRadioButton>

/*!
    \brief The switch-library wizard's choice of action: open an existing library (1), move the
    current library (2) or create a new empty one (3). The radio buttons carry these tags.

    \note Main thread only.
*/
class VKTSwitchLibraryStage2Controller : public VKTViewController
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString shortTitle READ shortTitle WRITE setShortTitle)

public:
    explicit VKTSwitchLibraryStage2Controller(QObject *parent = nullptr);
    ~VKTSwitchLibraryStage2Controller() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString shortTitle() const { return m_shortTitle; }
    void setShortTitle(const QString &shortTitle) { m_shortTitle = shortTitle; }

    unsigned option() const { return m_option; }
    void setOption(unsigned option) { m_option = option; }

    QRadioButton *libraryExistingButton() const { return m_libraryExistingButton; }
    QRadioButton *libraryMoveButton() const { return m_libraryMoveButton; }
    QRadioButton *libraryNewButton() const { return m_libraryNewButton; }

    // The option becomes the sender's tag; the window's buttons follow.
    void chooseOption(QObject *sender);

    // Each time the stage is shown: the radio button of the option is on, the others off.
    void viewDidInstall() override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void showOption();

    QString m_title;
    QString m_shortTitle;
    unsigned m_option = 0;
    QPointer<QRadioButton> m_libraryExistingButton;
    QPointer<QRadioButton> m_libraryMoveButton;
    QPointer<QRadioButton> m_libraryNewButton;
};
