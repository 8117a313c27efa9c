#pragma once

#include "InterfaceUI/VKTWindowController.h"

#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;
class VKTWindowedProjectController;

/*!
    \brief The sheet that asks before a project is switched into intercoder agreement mode or out
    of it.

    Its texts follow the project's mode when it is shown: "Enter Intercoder Functionality" with
    "Enable", or "Disable Intercoder Functionality" with "Disable" and a message that names the
    project's current user in bold (the user whose coding the merge keeps). The confirm button
    (confirm(), also Return) ends it with 1, Cancel (cancelOperation(), also Escape) with 0; the
    handler learns whether it was confirmed once the sheet has gone. The project controller
    makes it once and shows it again for later switches.

    \note Main thread only.
*/
class VKTChangeIntercoderAgreementModeWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    // The sheet of \a projectController, as its child.
    explicit VKTChangeIntercoderAgreementModeWindowController(
        VKTWindowedProjectController *projectController);
    ~VKTChangeIntercoderAgreementModeWindowController() override;

    // Fills the texts from the project's mode and shows the sheet application-modally on
    // \a parentWindow. Hard parameter assertions "parentWindow" and "completionHandler".
    void showWindowForWindow(Platform::Window *parentWindow,
                             std::function<void(bool confirmed)> completionHandler);
    void confirm(QObject *sender = nullptr);
    void cancelOperation(QObject *sender = nullptr);

    QLabel *titleTextField() const;
    // Rich text: the message with the user's name in bold.
    QLabel *messageTextField() const;
    QPushButton *confirmButton() const;

    // The message for a project in the mode (\a inMode) or not, as rich text; \a userName, HTML
    // escaped, in bold where the message names the user.
    static QString messageForMode(bool inMode, const QString &userName);

protected:
    void loadWindow() override;

private:
    void end(int code);

    QPointer<VKTWindowedProjectController> m_projectController;
    QPointer<QLabel> m_titleTextField;
    QPointer<QLabel> m_messageTextField;
    QPointer<QPushButton> m_confirmButton;
};
