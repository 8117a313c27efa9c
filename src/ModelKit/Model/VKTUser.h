#pragma once

#include "ModelKit/Model/Generated/_VKTUser.h"

#include <QUuid>

/*!
    \brief A user of the project store.

    Every project holds the built-in super user: the user with the fixed UUID superUserUUID(),
    named "Tavrel", created and modified in the distant past, and its own owner, creating user and
    modifying user. It owns what the program makes by itself (the default relations, say).

    \note Thread: the context's queue; superUserUUID() and systemUserName() from any thread.
*/
class VKTUser : public _VKTUser
{
    TAVREL_OBJECT(VKTUser, _VKTUser)
public:
    using _VKTUser::_VKTUser;

    // C32A2BD5-537F-4838-8B17-DF9EFBAFDF4B, the same in every project.
    static const QUuid &superUserUUID();
    // The super user of \a context's project store, inserted (not saved) when the store has none;
    // the hard assertion "Invalid parameter not satisfying: context" fails without a context.
    // When it cannot be inserted (a read-only store, a full disk): null with \a error saying
    // why, or the hard assertion without \a error.
    static VKTUser *superUserForManagedObjectContext(Platform::ManagedObjectContext *context,
                                                     Platform::Error *error = nullptr);
    // The full name of the user running the program, or the login name when the system gives no
    // full name.
    static QString systemUserName();
};
