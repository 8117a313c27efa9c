#pragma once

#include "Actions/VKTAction.h"
#include "Platform/ObjectStore/ObjectID.h"

#include <QHash>
#include <QList>
#include <QString>

namespace Platform {
class ManagedObjectContext;
}

/*!
    \brief Merges the users whose names are the same when case and diacritics are ignored: each
    such group into the project's current user when it is among them, else into the first user
    of the group (VKTMergeUsersAction, without the password question). A group of which fewer
    than two users can be loaded is left alone. Progress "Merging users…", undo name "Merge
    Users"; no two users of one name: Unchanged.
*/
class VKTMergeUsersByNameAction : public VKTProjectAction
{
public:
    VKTMergeUsersByNameAction();
    ~VKTMergeUsersByNameAction() override;

    // The users of \a context that have a name, by folded name, in the store's order; none
    // (with the Warning line "Unable to fetch user names: %@") when the fetch fails.
    static QHash<QString, QList<Platform::ObjectID>>
    userIDsByNameInContext(Platform::ManagedObjectContext &context);

    VKTActionResultPtr performWithContext(VKTActionContext &context) override;
    QString className() const override;
};
