/*
 * Finds or creates the built-in super user of a project store and provides the name of the system
 * user. The lookup by fixed UUID comes before the insertion, so an existing super user is returned
 * unchanged and its fields are filled in only when it is new.
 */
#include "ModelKit/Model/VKTUser.h"

#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/Dates.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/System/SystemUser.h"

using namespace Qt::StringLiterals;

const Platform::ObjectClass &VKTUser::staticObjectClass()
{
    static const auto info = Platform::ObjectClass::Builder<VKTUser>(u"VKTUser"_s).build();
    return info;
}

const QUuid &VKTUser::superUserUUID()
{
    static const QUuid uuid = QUuid::fromString(u"C32A2BD5-537F-4838-8B17-DF9EFBAFDF4B"_s);
    return uuid;
}

VKTUser *VKTUser::superUserForManagedObjectContext(Platform::ManagedObjectContext *context,
                                                   Platform::Error *error)
{
    TAVREL_PARAMETER_ASSERT(context);
    // The stored attribute is matched against the 16 bytes of the UUID in RFC 4122 order, so it
    // must be stored in that form to be found.
    if (auto *found
        = dynamic_cast<VKTUser *>(Platform::ObjectStoreConvenience::findFirstByAttribute(
            *context, entityName(), VKTUserAttributes::uuidData(), superUserUUID().toRfc4122())))
        return found;
    VKTUser *user = error ? insertInManagedObjectContext(context, error)
                          : insertInManagedObjectContext(context);
    if (!user)
        return nullptr;
    // The user refers to itself here, which is possible only once it has been inserted.
    user->setOwner(user);
    user->setUUID(superUserUUID());
    user->setName(u"Tavrel"_s);
    user->setCreationDate(Platform::Dates::distantPast());
    user->setCreatingUser(user);
    user->setModificationDate(Platform::Dates::distantPast());
    user->setModifyingUser(user);
    return user;
}

QString VKTUser::systemUserName()
{
    return Platform::SystemUser::fullName();
}
