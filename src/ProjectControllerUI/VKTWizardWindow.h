#pragma once

#include "Platform/AppKit/View.h"
#include "Platform/AppKit/ViewController.h"
#include "Platform/Foundation/Rect.h"
#include "ProjectControllerUI/VKTNonMainWindow.h"

#include <QImage>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>

#include <functional>

class QScreen;
class VKTWizardWindow;

/*!
    \brief What a wizard window asks and tells its delegate (the wizard's window controller).

    Like the pinnable window's delegate, a mixin that the window finds on its window delegate.
    Every member has the behaviour of a delegate that does not implement it: the buttons are
    enabled, a null title means the default title ("Continue", "Back", "Cancel"), every move is
    allowed, and the notices do nothing.
*/
class VKTWizardWindowDelegate : public VKTPinnableWindowDelegate
{
public:
    ~VKTWizardWindowDelegate() override;

    virtual bool windowCanContinue(VKTWizardWindow *window) { return true; }
    // Back stays disabled on stage 0 whatever the answer.
    virtual bool windowCanGoBack(VKTWizardWindow *window) { return true; }
    virtual bool windowCanCancel(VKTWizardWindow *window) { return true; }
    virtual QString windowTitleForContinueButton(VKTWizardWindow *window) { return {}; }
    virtual QString windowTitleForBackButton(VKTWizardWindow *window) { return {}; }
    virtual QString windowTitleForCancelButton(VKTWizardWindow *window) { return {}; }
    // False refuses a press of Next (also the last one); the will-notice is then not sent.
    virtual bool windowShouldProgressToNextStage(VKTWizardWindow *window) { return true; }
    // Before a forward move, also before finishing.
    virtual void windowWillProgressToNextStage(VKTWizardWindow *window) { }
    // Once the new stage's view is in place.
    virtual void windowDidProgressToNextStage(VKTWizardWindow *window) { }
    virtual bool windowShouldRevertToPreviousStage(VKTWizardWindow *window) { return true; }
    virtual void windowWillRevertToPreviousStage(VKTWizardWindow *window) { }
    virtual void windowDidRevertToPreviousStage(VKTWizardWindow *window) { }
};

/*!
    \brief A fixed-size window that leads through stages: one view controller's view at a time
    in a content box, the list of stage titles on the left, a bold title above the stage, and
    Cancel, Back and Next along the bottom.

        auto *wizard = VKTWizardWindow::makeWithViewControllers(stages, screen,
                                                                [](bool finished) { ... });
        wizard->setWindowTitle(tr("Switch Library"));
        wizard->setDelegate(controller);
        wizard->makeKeyAndOrderFront();

    A stage's title comes from its controller's "title" property, the stage list's entry from
    "shortTitle" (or "title" when the controller has no such property); with
    funnelsRepresentedObjects() each newly shown stage gets the previous stage's
    "representedObject" property.

    Next (also Return) moves forward, Back moves back, Cancel (also Escape, even while Cancel is
    disabled) ends the wizard with false; Next on the last stage ends it with true. Each ending
    closes the window (or ends its sheet with code 0) and then calls the completion handler, once.
    Closing the window otherwise (its close button) calls no handler. Stage changes slide the
    views sideways, for 3 seconds while Shift is held.

    Geometry (points, origin at the top left of the 640 x 420 content): the faint application
    icon at (-40, 40), 320 x 320; title, box and Cancel 148 from the left; Back and Next at the
    bottom right; the stage list 10 from the left and 10 short of the box, the first entry 100
    from the top and 8 between entries.

    \note Main thread only.
*/
class VKTWizardWindow : public VKTNonMainWindow
{
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(bool finished)>;

    static constexpr int contentWidth = 640;
    static constexpr int contentHeight = 420;
    static constexpr double shiftSlideDuration = 3.0;

    // Null, building nothing, when \a viewControllers is empty or \a completionHandler is null.
    // A null \a screen fails the parameter assertion "screen". The controllers are not owned.
    static VKTWizardWindow *
    makeWithViewControllers(const QList<Platform::ViewController *> &viewControllers,
                            QScreen *screen, CompletionHandler completionHandler);
    ~VKTWizardWindow() override;

    QList<Platform::ViewController *> viewControllers() const;
    void setViewControllers(const QList<Platform::ViewController *> &viewControllers);
    int currentStage() const { return m_currentStage; }
    // Null when currentStage() lies outside the stages.
    Platform::ViewController *currentViewController() const;
    CompletionHandler completionHandler() const { return m_completionHandler; }
    void setCompletionHandler(CompletionHandler handler) { m_completionHandler = handler; }
    bool animates() const { return m_animates; }
    void setAnimates(bool animates) { m_animates = animates; }
    bool funnelsRepresentedObjects() const { return m_funnelsRepresentedObjects; }
    void setFunnelsRepresentedObjects(bool funnels) { m_funnelsRepresentedObjects = funnels; }
    QImage backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QImage &image);

    QLabel *imageView() const { return m_imageView; }
    QLabel *titleLabel() const { return m_titleLabel; }
    Platform::View *contentBox() const { return m_contentBox; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *backButton() const { return m_backButton; }
    QPushButton *nextButton() const { return m_nextButton; }
    QList<QLabel *> shortTitleLabels() const;

    // The wizard delegate, when the delegate is one.
    VKTWizardWindowDelegate *wizardDelegate() const;
    // The platform window's setDelegate(), then updateButtons().
    void setDelegate(Platform::WindowDelegate *delegate);

    void next(QObject *sender = nullptr);
    void back(QObject *sender = nullptr);
    void cancel(QObject *sender = nullptr);
    void cancelOperation(QObject *sender = nullptr);
    // One stage forward or back without asking the should-methods.
    void progressToNextStage();
    void revertToPreviousStage();
    // Back to stage 0 at once, without sliding and without asking.
    void resetToZeroStage();
    // Insert after the current stage, append, or remove (never the current stage's). The stage
    // list follows at the next stage change.
    void addNextViewController(Platform::ViewController *controller);
    void addFinalViewController(Platform::ViewController *controller);
    void removeViewController(Platform::ViewController *controller);
    // Ends the wizard: the sheet ends with code 0 or the window closes, then the completion
    // handler gets \a finished.
    void finish(bool finished);

    void updateButtons();
    void updateTopTitle();
    void updateShortTitles();

    // How long the next stage change slides: the animation default, or 3 s with Shift held.
    static double stageChangeDuration();
    // The frame a stage's view takes in the content box.
    Platform::Rect stageFrame() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    VKTWizardWindow(const QList<Platform::ViewController *> &viewControllers, QScreen *screen,
                    CompletionHandler completionHandler);
    void initializeContentViewForRect(const QRect &rect);
    void layoutContent();
    void layoutShortTitleLabels();
    void shiftBy(int delta);
    void sendDidNotice(int delta);

    QList<QPointer<Platform::ViewController>> m_viewControllers;
    int m_currentStage = -1;
    CompletionHandler m_completionHandler;
    bool m_animates = true;
    bool m_funnelsRepresentedObjects = false;
    bool m_ended = false;
    QImage m_backgroundImage;

    QPointer<Platform::View> m_rootView;
    QPointer<QLabel> m_imageView;
    QPointer<QLabel> m_titleLabel;
    QPointer<Platform::View> m_contentBox;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QPushButton> m_backButton;
    QPointer<QPushButton> m_nextButton;
    QList<QPointer<QLabel>> m_shortTitleLabels;
};
