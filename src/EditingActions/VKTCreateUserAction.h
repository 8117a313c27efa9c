#pragma once

#include "Actions/VKTAction.h"
#include "Platform/Foundation/WeakRef.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QString>

#include <optional>

class VKTProject;
class VKTUser;

/*!
    \brief Adds a user to a project, with an optional password.

    A given name is cleaned by the user name rule (blanks only: 515 "No user name given."); user
    names need not be unique, yet a user that already bears the name exactly is handed back as
    user() and the run is Unchanged (its password untouched). Without a name the user is named
    "User", made unique with " (2)" …. A non-empty password is stored as a salted PBKDF2 verifier
    (never 16 bytes long); an empty one stores none. No progress task; undo name "Create User";
    user() is the new user (the main context's after finishing).
*/
class VKTCreateUserAction : public VKTProjectAction
{
public:
    // Hard assertion: a project.
    VKTCreateUserAction(VKTProject *project, std::optional<QString> userName,
                        std::optional<QString> password);
    ~VKTCreateUserAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    VKTActionResultPtr finishSuccessfully(bool successfully, VKTActionContext &context) override;
    // "NameLength": the user's name in UTF-16 code units.
    QVariantMap metricMeasurements() const override;
    QString className() const override;

    std::optional<QString> userName() const { return m_userName; }
    VKTUser *user() const;

private:
    Platform::ObjectID m_projectID;
    std::optional<QString> m_userName;
    QString m_password;
    Platform::WeakRef<VKTUser> m_user;
};
