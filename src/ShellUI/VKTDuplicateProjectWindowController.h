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
class UndoManager;
class Window;
} // namespace Platform

/*!
    \brief The sheet that asks for the name of a copy of a closed project.

    Duplicate ends the sheet when the name is not empty and differs from the source project's;
    the copy is then made after the sheet has gone, by a VKTDuplicateProjectAction under its own
    progress sheet on the parent window, and the handler receives the copy's record (none after
    Cancel or a failed copy, whose error the pipeline presented). The Duplicate button is enabled
    exactly while the action's validation completes. Edits here are not undoable.

    \note Main thread only.
*/
class VKTDuplicateProjectWindowController : public VKTWindowController
{
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(VKTProjectProxy *copy)>;

    VKTDuplicateProjectWindowController();
    ~VKTDuplicateProjectWindowController() override;

    // The project to copy; cleared when the sheet ends.
    VKTProjectProxy *originalProjectProxy() const { return m_originalProjectProxy.get(); }
    QString name() const { return m_name; }
    void setName(const QString &name);

    QLineEdit *nameTextField() const { return m_nameTextField; }
    QPushButton *duplicateButton() const { return m_duplicateButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // Hard assertions on \a projectProxy and \a window. Shows the application-modal sheet with
    // the source's name and returns once it has ended and the copy (if any) was made.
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
    VKTProjectProxy *duplicate(VKTProjectProxy *original, const QString &name,
                               Platform::Window *parent);

    Platform::WeakRef<VKTProjectProxy> m_originalProjectProxy;
    QString m_name;
    QPointer<QLineEdit> m_nameTextField;
    QPointer<QPushButton> m_duplicateButton;
    QPointer<QPushButton> m_cancelButton;
};
