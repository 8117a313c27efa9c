#pragma once

#include "InterfaceUI/VKTWindowController.h"

#include "ModelKit/Model/VKTProjectProxy.h"
#include "Platform/Foundation/WeakRef.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>
#include <memory>

namespace Platform {
class ManagedObjectContext;
class Window;
} // namespace Platform

/*!
    \brief The dialog that asks for the name of a new project: a sheet on the project library
    window, or a free window when that window is not shown.

    Create performs a VKTCreateProjectAction (with the default word lists) through the perform
    pipeline; the dialog ends once it completed and hands the new record to its handler. The
    Create button is enabled exactly while the action's validation of the entered name completes
    (a name the project name rule refuses, such as one already taken, leaves it disabled), and
    Return then only beeps. A name left untouched since the dialog opened is no name: the project
    gets the next free default name.

    \note Main thread only.
*/
class VKTCreateProjectWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(VKTProjectProxy *projectProxy)>;

    VKTCreateProjectWindowController();
    ~VKTCreateProjectWindowController() override;

    // The library's main context while the dialog is up; cleared when it ends.
    std::shared_ptr<Platform::ManagedObjectContext> managedObjectContext() const
    {
        return m_managedObjectContext;
    }
    // The created project's record; none until one was created, cleared after the handler ran.
    VKTProjectProxy *projectProxy() const { return m_projectProxy.get(); }
    // The entered name; null until the field is edited.
    QString name() const { return m_name; }
    void setName(const QString &name);
    CompletionHandler completionHandler() const { return m_completionHandler; }

    QLineEdit *nameTextField() const { return m_nameTextField; }
    QPushButton *createButton() const { return m_createButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // Hard assertions on \a context and \a window. Shows the dialog as an application-modal
    // sheet on \a window and returns once the sheet has ended; the handler (when given) receives
    // the new record, or none after Cancel.
    void showSheetWithContext(const std::shared_ptr<Platform::ManagedObjectContext> &context,
                              Platform::Window *window, CompletionHandler completionHandler);
    // Shows the dialog as an ordinary window; the handler runs through Create or Cancel.
    void showWindowWithContext(const std::shared_ptr<Platform::ManagedObjectContext> &context,
                               CompletionHandler completionHandler);
    // Closes the free window, hands the record to the handler, clears context and record.
    void completeWindow();

    void done(QObject *sender);
    void cancel(QObject *sender);
    // The name field's commands: "insertNewline:" validates the name and creates or beeps
    // (true); any other command is not handled (false).
    bool controlTextViewDoCommandBySelector(const QString &selector);
    bool validateUserInterfaceItem(Platform::UserInterfaceItem &item) override;
    // Validates the default button now (done after every change of the name).
    void validateButtons();

protected:
    void loadWindow() override;

private:
    void prepare(const std::shared_ptr<Platform::ManagedObjectContext> &context);

    std::shared_ptr<Platform::ManagedObjectContext> m_managedObjectContext;
    Platform::WeakRef<VKTProjectProxy> m_projectProxy;
    CompletionHandler m_completionHandler;
    QString m_name;
    bool m_showsSheet = false;
    QPointer<QLineEdit> m_nameTextField;
    QPointer<QPushButton> m_createButton;
    QPointer<QPushButton> m_cancelButton;
};
