#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class VKTProjectProxy;

/*!
    \brief Copies a closed project under a new name: a library action.

    Validation checks the name as the create-project action does (515, 514), finds the source
    record, and refuses a source with a working copy (267: it is open, or was left by a crash) or
    without its persistent copy (133). Performing asks for the passwords when the source has one
    (the prompt the widget layer installs; without one the run is Cancelled and nothing is made),
    performs a VKTCreateProjectAction as a step (record, folder, undo name "Create Project"),
    replaces the new folder by a durable copy of the source's persistent-copy folder, renames the
    project inside the copy and points it at the new record, and copies the project's UUID, name,
    owner name and counts into the new record with the chosen password. Content files are not
    copied: the copy refers to the same content handles. When the run does not complete, the
    create step's unsuccessful finish removes the new folder.
*/
class VKTDuplicateProjectAction : public VKTLibraryAction
{
public:
    // Hard assertion "Invalid parameter not satisfying: projectProxy" without a source record.
    VKTDuplicateProjectAction(VKTProjectProxy *projectProxy, const QString &name);
    ~VKTDuplicateProjectAction() override;

    QString name() const { return m_name; }
    VKTProjectProxy *projectProxy() const { return m_projectProxy.get(); }

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    QString className() const override;

    // The set-password window: given the source's project UUID and password verifier, it asks for
    // the old password (checked against the verifier) and a new, confirmed one; nothing when the
    // user cancels. Runs on the main thread. Null: none installed.
    using PasswordPrompt = std::function<std::optional<QString>(const QUuid &projectUUID,
                                                                const QByteArray &passwordHash)>;
    static void setPasswordPrompt(PasswordPrompt prompt);

private:
    Platform::ObjectID m_originalProjectProxy;
    QString m_name;
    Platform::WeakRef<VKTProjectProxy> m_projectProxy;
};
