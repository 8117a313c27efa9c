#include "Migration/VKTProjectImportMigrationAction.h"

#include "Migration/MigrationLogging.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"

using namespace Qt::StringLiterals;

std::shared_ptr<VKTProjectImportMigrationAction>
VKTProjectImportMigrationAction::makeWithCreatorInfo(const VKTHPRXCreatorInfo &creator,
                                                     Platform::Error *)
{
    return std::make_shared<VKTProjectImportMigrationAction>(creator);
}

VKTProjectImportMigrationAction::VKTProjectImportMigrationAction(const VKTHPRXCreatorInfo &creator)
    : m_creator(creator)
{
    TAVREL_LOG(lcMigration, Info).noquote()
        << u"Import migration steps are not available: %1"_s.arg(
               u"%1 %2"_s.arg(creator.platform(), creator.versionAsString()));
}

QString VKTProjectImportMigrationAction::className() const
{
    return u"VKTProjectImportMigrationAction"_s;
}

VKTActionResultPtr VKTProjectImportMigrationAction::performWithContext(VKTActionContext &)
{
    return VKTActionResult::unchanged();
}
