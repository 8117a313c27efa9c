#pragma once

#include "Actions/VKTAction.h"
#include "CodingTools/VKTFocusGroupsCoding.h"
#include "CodingToolsUI/VKTFocusGroupsWizardStage1Controller.h"
#include "CodingToolsUI/VKTFocusGroupsWizardStage2Controller.h"
#include "CodingToolsUI/VKTFocusGroupsWizardStage3Controller.h"
#include "InterfaceUI/VKTWindowController.h"
#include "ProjectControllerUI/VKTWizardWindow.h"

#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QScreen;
class VKTDocument;
class VKTEntity;
class VKTManagedObjectContext;
class VKTProjectController;
class VKTSearchScanCache;

/*!
    \brief The focus-group coding wizard "Focus Group Coding": Pattern (documents and speaker
    pattern), Coding (speakers and their codes), Summary (the number of codings made).

    Continue on the first stage finds the speakers (VKTCreateFocusGroupsCodingAction) in the
    chosen document, or in the text documents of the chosen group, narrowed by the global filters
    of documents and in their default order; Code on the second codes the turns of the ticked
    speakers that have code names (VKTCodingFocusGroupsAction, one undo step); Close ends the
    wizard. A stage is left only when its step succeeded: every refusal is an alert sheet on the
    wizard (or the pipeline's presentation of a failed action) and leaves every choice as it
    was. A pattern the engine gives up on while searching (a match that takes too many steps) is
    refused like an invalid one. Going back and continuing again searches anew.

    Of a project (the first constructor) the wizard opens with the project window's first active
    document chosen when it is a text document, and is one of the project's window controllers
    that its window state passes over. The second constructor takes what the wizard needs of a
    project as hooks (headless use).

    \note Main thread only.
*/
class VKTFocusGroupsWizardController : public VKTWindowController, public VKTWizardWindowDelegate
{
    Q_OBJECT

public:
    struct Hooks
    {
        // The active documents, the first of which is chosen when it is a text document.
        std::function<QList<VKTDocument *>()> activeDocuments;
        // The documents the global filters let through; none when no filter applies.
        std::function<std::optional<QSet<VKTEntity *>>()> globalFilteredDocuments;
        // Performs the action through the action pipeline; null when it could not run.
        std::function<VKTActionResultPtr(const VKTActionPtr &action)> performAction;
    };

    // Hard parameter assertions on \a projectController and \a screen.
    VKTFocusGroupsWizardController(const std::shared_ptr<VKTProjectController> &projectController,
                                   QScreen *screen, QObject *parent = nullptr);
    VKTFocusGroupsWizardController(std::shared_ptr<VKTManagedObjectContext> context, Hooks hooks,
                                   QScreen *screen, QObject *parent = nullptr);
    ~VKTFocusGroupsWizardController() override;

    // Registers the kind "VKTFocusGroupsWizardController" with the project windows. Once.
    static void install();

    VKTFocusGroupsWizardStage1Controller *stage1Controller() const { return m_stage1; }
    VKTFocusGroupsWizardStage2Controller *stage2Controller() const { return m_stage2; }
    VKTFocusGroupsWizardStage3Controller *stage3Controller() const { return m_stage3; }
    VKTWizardWindow *wizardWindow() const { return m_wizardWindow; }
    const VKTFocusGroupsCodingPointer &coding() const { return m_coding; }

    // Whether the first and the second stage may be left.
    bool findSpeaker();
    bool performCoding();

    bool windowShouldProgressToNextStage(VKTWizardWindow *window) override;
    bool windowCanGoBack(VKTWizardWindow *window) override;
    bool windowCanCancel(VKTWizardWindow *window) override;
    QString windowTitleForContinueButton(VKTWizardWindow *window) override;

private:
    void build(QScreen *screen);
    void alert(const QString &messageText, const QString &informativeText);
    // The documents of the first stage's scope; empty after an alert.
    QList<VKTDocument *> documentsToSearch();

    std::weak_ptr<VKTManagedObjectContext> m_context;
    Hooks m_hooks;
    QPointer<VKTFocusGroupsWizardStage1Controller> m_stage1;
    QPointer<VKTFocusGroupsWizardStage2Controller> m_stage2;
    QPointer<VKTFocusGroupsWizardStage3Controller> m_stage3;
    QPointer<VKTWizardWindow> m_wizardWindow;
    VKTFocusGroupsCodingPointer m_coding;
    // The tables the searches decoded, while the project's texts stay as they were.
    std::unique_ptr<VKTSearchScanCache> m_tables;
};
