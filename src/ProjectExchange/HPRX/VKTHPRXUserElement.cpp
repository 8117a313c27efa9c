/*
 * Answers what the writing of one user's element needs: its tag name and its attributes, with
 * every name taken from the session's definition and none spelled here.
 */
#include "ProjectExchange/HPRX/VKTHPRXUserElement.h"

#include "ModelKit/Model/VKTUser.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"

VKTHPRXUserElement::VKTHPRXUserElement(VKTUser *user)
    : VKTHPRXModelObjectElement(user)
{ }

QString VKTHPRXUserElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXDefinition().kUser();
}

VKTHPRXAttributes
VKTHPRXUserElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    // The constructor admits only a VKTUser, which is what lets this cast go unchecked.
    const auto *user = static_cast<const VKTUser *>(object());
    VKTHPRXAttributes attributes;
    addText(attributes, names.attName(), user->name());
    addUUID(attributes, names.attGUID(), VKTModelObject::UUIDFromData(user->uuidData()));
    return attributes;
}
