/*
 * Fixes the entity type, the members and the undo name for the shared group creation, which does
 * the work. The short constructor delegates to the full one, without a name and with no documents,
 * so both take the same path into the base class.
 */
#include "EditingActions/VKTCreateDocumentGroupAction.h"

#include "EditingActions/VKTAddMembersToGroupAction.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTModelTypes.h"

using namespace Qt::StringLiterals;

VKTCreateDocumentGroupAction::VKTCreateDocumentGroupAction(VKTProject *project,
                                                           std::optional<QString> name,
                                                           const QList<VKTDocument *> &documents)
    : VKTCreateEntityGroupAction(VKTEntityTypeDocument, project, std::move(name),
                                 VKTGroupMembersAsObjects(documents), false,
                                 "Create Document Group")
{ }

VKTCreateDocumentGroupAction::VKTCreateDocumentGroupAction(VKTProject *project)
    : VKTCreateDocumentGroupAction(project, std::nullopt, {})
{ }

QString VKTCreateDocumentGroupAction::className() const
{
    return u"VKTCreateDocumentGroupAction"_s;
}
