#pragma once

#include "Actions/VKTAction.h"

/*!
    \brief Renames the open project and its library record: a project action named "Change
    Project Name".

    Validation lets the project name rule check (and clean) the name: the cleaned form replaces
    the action's name; a refused name fails with the rule's error; a name equal to the project's
    is Unchanged. Performing makes sure the project has its current user (the check-or-create-user
    step) and stamps the project with it; a project without its library record fails with
    VKTErrorDomain 132. A context that holds no project (a damaged store) fails both with the
    fetch's error, Cocoa 133000 when the fetch finds none.
*/
class VKTChangeProjectNameAction : public VKTProjectAction
{
public:
    explicit VKTChangeProjectNameAction(const QString &name);
    ~VKTChangeProjectNameAction() override;

    VKTActionResultPtr validateWithContext(VKTActionContext &context) override;
    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

    QString name() const { return m_name; }

private:
    QString m_name;
};
