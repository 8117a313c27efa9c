#pragma once

#include "ProjectExchange/HPRX/VKTHPRXModelObjectElement.h"

class VKTUser;

/*!
    \brief A user of the users section ("user"): its ID, the escaped name and guid; its comments
    are its children. The user's own password verifier is not written.
*/
class VKTHPRXUserElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXUserElement(VKTUser *user);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
};
