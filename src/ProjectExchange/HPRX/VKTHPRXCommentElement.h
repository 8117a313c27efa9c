#pragma once

#include "ProjectExchange/HPRX/VKTHPRXModelObjectElement.h"

class VKTComment;

/*!
    \brief A comment ("comment"), written inside the element of the object it comments: the ID
    of its content handle (whose element and file the contents carry), creating user, creation
    and modification dates, guid, the creating user again as "owner", and the modifying user.
    No ID, no children; its plain text, type and name are not written (the text travels in its
    content).
*/
class VKTHPRXCommentElement : public VKTHPRXModelObjectElement
{
public:
    explicit VKTHPRXCommentElement(VKTComment *comment);

    QString elementNameForExportSession(VKTHPRXExportSession &session) const override;
    VKTHPRXAttributes attributesForExportSession(VKTHPRXExportSession &session) const override;
};
