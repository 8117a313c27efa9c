#pragma once

#include "InterfaceUI/VKTWindowController.h"

#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/Foundation/WeakRef.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>

namespace Platform {
class Window;
}

/*!
    \brief The sheet that asks for a new name of a project.

    Rename performs a VKTChangeProjectNameAction on the project's controller: an open project's,
    or one opened here without windows, which is then saved and closed again whatever the result.
    The sheet ends with 1 once the action completed (an unchanged name counts); a failure is
    presented by the pipeline and the sheet stays. Only an empty name is refused here (the button
    disabled, Return beeps); the project name rule decides the rest.

    \note Main thread only.
*/
class VKTRenameProjectWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(bool renamed)>;

    VKTRenameProjectWindowController();
    ~VKTRenameProjectWindowController() override;

    // The project to rename; cleared when the sheet ends.
    VKTProjectProxy *projectProxy() const { return m_projectProxy.get(); }
    QString name() const { return m_name; }
    void setName(const QString &name);

    QLineEdit *nameTextField() const { return m_nameTextField; }
    QPushButton *renameButton() const { return m_renameButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // Hard assertions on \a projectProxy and \a window. Shows the application-modal sheet with
    // the project's current name and returns once it has ended; the handler (when given) then
    // receives whether it ended with 1.
    void showSheetWithProjectProxy(VKTProjectProxy *projectProxy, Platform::Window *window,
                                   CompletionHandler completionHandler);

    void done(QObject *sender);
    void cancel(QObject *sender);
    bool controlTextViewDoCommandBySelector(const QString &selector);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
    void validateButtons();

protected:
    void loadWindow() override;

private:
    void endSheet(Platform::ModalResponse response);

    Platform::WeakRef<VKTProjectProxy> m_projectProxy;
    QString m_name;
    QPointer<QLineEdit> m_nameTextField;
    QPointer<QPushButton> m_renameButton;
    QPointer<QPushButton> m_cancelButton;
};
