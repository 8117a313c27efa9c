#pragma once

#include "InterfaceUI/VKTWindowController.h"
#include "ProjectControllerUI/VKTWizardWindow.h"
#include "ShellUI/VKTSwitchLibraryStage1Controller.h"
#include "ShellUI/VKTSwitchLibraryStage2Controller.h"
#include "ShellUI/VKTSwitchLibraryStage3Controller.h"
#include "ShellUI/VKTSwitchLibraryStage4Controller.h"

#include <QPointer>
#include <QUrl>

#include <functional>

class VKTApplicationLauncher;

/*!
    \brief The "Switch Library" wizard: introduction, action, destination, confirmation; on
    Finish it hands the destination and a switch mode to the application launcher.

        auto *wizard = new VKTSwitchLibraryWizardController(launcher, this);
        wizard->showWindow(nullptr);

    Options: 1 open an existing library (mode 0), 2 move the current library (mode 2 when
    copying, else 3), 3 create a new empty library (mode 1). Locations: 0 none chosen, 1 the
    default library location, 2 a place the user chose. The controller's values are pushed into
    the stages whenever they change (a value set equal to the old one pushes nothing); the
    stages' own values are read back when stage 2 or 3 is left.

    The switch runs on a later pass of the run loop, after the wizard's window has gone: it
    closes the library, and with it whatever keeps this controller.

    \note Main thread only.
*/
class VKTSwitchLibraryWizardController : public VKTWindowController, public VKTWizardWindowDelegate
{
    Q_OBJECT

public:
    using SwitchHandler = std::function<void(const QUrl &destinationURL, unsigned mode)>;

    // Finish calls the launcher's switchApplicationFilesURL(). The launcher is not owned.
    explicit VKTSwitchLibraryWizardController(VKTApplicationLauncher *launcher,
                                              QObject *parent = nullptr);
    // Finish calls \a switchHandler instead (tests, other hosts).
    explicit VKTSwitchLibraryWizardController(SwitchHandler switchHandler,
                                              QObject *parent = nullptr);
    ~VKTSwitchLibraryWizardController() override;

    // The library's "switchLibrary:" command: while the wizard kept in \a kept shows its window,
    // nothing; otherwise a fresh wizard (its parent \a owner) replaces it, shows its window and
    // is kept there. Answers the wizard shown.
    static VKTSwitchLibraryWizardController *
    switchLibrary(QPointer<VKTSwitchLibraryWizardController> &kept, SwitchHandler switchHandler,
                  QObject *owner);

    VKTSwitchLibraryStage1Controller *stage1Controller() const { return m_stage1; }
    VKTSwitchLibraryStage2Controller *stage2Controller() const { return m_stage2; }
    VKTSwitchLibraryStage3Controller *stage3Controller() const { return m_stage3; }
    VKTSwitchLibraryStage4Controller *stage4Controller() const { return m_stage4; }
    VKTWizardWindow *wizardWindow() const { return m_wizardWindow; }

    unsigned option() const { return m_option; }
    void setOption(unsigned option);
    unsigned location() const { return m_location; }
    void setLocation(unsigned location);
    bool libraryCopy() const { return m_libraryCopy; }
    void setLibraryCopy(bool copy);
    QUrl currentURL() const { return m_currentURL; }
    void setCurrentURL(const QUrl &url);
    QUrl destinationURL() const { return m_destinationURL; }
    void setDestinationURL(const QUrl &url);

    // The mode handed to the launcher for \a option; an option outside 1 to 3 fails the hard
    // assertion "Unsupported case".
    static unsigned switchModeForOption(unsigned option, bool libraryCopy);
    // The title of stage 3 for \a option; empty for 0.
    static QString destinationTitleForOption(unsigned option);

    bool windowCanContinue(VKTWizardWindow *window) override;
    QString windowTitleForContinueButton(VKTWizardWindow *window) override;
    bool windowShouldProgressToNextStage(VKTWizardWindow *window) override;
    void windowWillProgressToNextStage(VKTWizardWindow *window) override;
    void windowWillRevertToPreviousStage(VKTWizardWindow *window) override;

private:
    void build();
    void finished(bool didFinish);
    void takeStage3Choices();
    bool currentIsAtDefaultLocation() const;

    SwitchHandler m_switchHandler;
    QPointer<VKTSwitchLibraryStage1Controller> m_stage1;
    QPointer<VKTSwitchLibraryStage2Controller> m_stage2;
    QPointer<VKTSwitchLibraryStage3Controller> m_stage3;
    QPointer<VKTSwitchLibraryStage4Controller> m_stage4;
    QPointer<VKTWizardWindow> m_wizardWindow;
    unsigned m_option = 0;
    unsigned m_location = 0;
    bool m_libraryCopy = false;
    QUrl m_currentURL;
    QUrl m_destinationURL;
};
