/*
 * Describes one comment by reference: the session supplies the ID of its content handle, and users
 * and dates go to the inherited add helpers together with the session. When the content cannot be
 * named, its attribute is left out and the remaining ones are still added.
 */
#include "ProjectExchange/HPRX/VKTHPRXCommentElement.h"

#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTUser.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"

VKTHPRXCommentElement::VKTHPRXCommentElement(VKTComment *comment)
    : VKTHPRXModelObjectElement(comment)
{ }

QString VKTHPRXCommentElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXDefinition().kComment();
}

VKTHPRXAttributes
VKTHPRXCommentElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    auto *comment = static_cast<VKTComment *>(object());
    VKTHPRXAttributes attributes;
    // A comment whose handle is gone (a damaged project) names no content.
    if (VKTContentHandle *handle = comment->contentHandle()) {
        // An empty ID is treated like a missing handle: the attribute is omitted, so the element
        // never carries a content reference with a blank value.
        const QString id = session.HPRXIDForElement(handle);
        if (!id.isEmpty())
            attributes.append({ names.attContent(), id });
    }
    addUser(attributes, names.attCreatingUser(), session, comment->creatingUser());
    addDate(attributes, names.attCreationDate(), session, comment->creationDate());
    addDate(attributes, names.attModificationDate(), session, comment->modificationDate());
    addUUID(attributes, names.attGUID(), comment->UUID());
    // A comment has no owner of its own: its creating user stands in.
    addUser(attributes, names.attOwner(), session, comment->creatingUser());
    addUser(attributes, names.attModificationUser(), session, comment->modifyingUser());
    return attributes;
}
