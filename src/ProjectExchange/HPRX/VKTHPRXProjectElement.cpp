/*
 * Writes the project's own record as one element whose values are read from the stored project
 * when the session asks for them. The password verifier is the exception: it comes from the
 * project's library record, reached through the project.
 */
#include "ProjectExchange/HPRX/VKTHPRXProjectElement.h"

#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/NSData+VKTAdditions.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"

VKTHPRXProjectElement::VKTHPRXProjectElement(VKTProject *project)
    : VKTHPRXModelObjectElement(project)
{ }

QString VKTHPRXProjectElement::elementNameForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXDefinition().kProject();
}

VKTHPRXAttributes
VKTHPRXProjectElement::attributesForExportSession(VKTHPRXExportSession &session) const
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    // The constructor accepts only a project, which is what makes this downcast of the base
    // class's generic pointer valid.
    auto *project = static_cast<VKTProject *>(object());
    VKTHPRXAttributes attributes;
    addText(attributes, names.attName(), project->name());
    addUser(attributes, names.attCreatingUser(), session, project->creatingUser());
    addDate(attributes, names.attCreationDate(), session, project->creationDate());
    addDate(attributes, names.attModificationDate(), session, project->modificationDate());
    addUUID(attributes, names.attGUID(), VKTModelObject::UUIDFromData(project->uuidData()));
    addUser(attributes, names.attOwner(), session, project->owner());
    addUser(attributes, names.attModificationUser(), session, project->modifyingUser());
    // Without its library record the project has no verifier to carry: the attribute stays out.
    if (VKTProjectProxy *record = project->projectProxy())
        attributes.append(
            { names.attPassword(), VKTAdditions::vkt_hexString(record->passwordHash()) });
    return attributes;
}
