#pragma once

#include "Actions/VKTAction.h"
#include "ProjectExchange/HPRX/VKTHPRXCreatorInfo.h"

#include <memory>

namespace Platform {
class Error;
}

/*!
    \brief The migration of an imported project from the version that wrote its exchange file.

    The steps that would run after an import are not part of this build: the action is made for
    any creator, logs "Import migration steps are not available: <creator>" (Info) and, when
    performed, changes nothing (Unchanged).
*/
class VKTProjectImportMigrationAction : public VKTProjectAction
{
public:
    // The migration for \a creator; nothing with the error when it cannot be made.
    static std::shared_ptr<VKTProjectImportMigrationAction>
    makeWithCreatorInfo(const VKTHPRXCreatorInfo &creator, Platform::Error *error = nullptr);

    explicit VKTProjectImportMigrationAction(const VKTHPRXCreatorInfo &creator);

    const VKTHPRXCreatorInfo &creatorInfo() const { return m_creator; }

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;

private:
    VKTHPRXCreatorInfo m_creator;
};
