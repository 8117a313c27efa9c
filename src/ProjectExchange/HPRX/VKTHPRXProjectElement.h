#pragma once

#include "ProjectExchange/HPRX/VKTHPRXModelObjectElement.h"

class VKTProject;

/*!
    \brief The project record ("dovaZode"), directly under the root: name, creating user,
    creation and modification dates, guid, owner, modifying user and "pass", the password
    verifier the project library stores for the project, as lower-case hexadecimal text (a
    project without a password carries the verifier of the empty password). No ID; its
    comments are its children. The verifier is never logged.
*/
class VKTHPRXProjectElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXProjectElement(VKTProject *project);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
};
