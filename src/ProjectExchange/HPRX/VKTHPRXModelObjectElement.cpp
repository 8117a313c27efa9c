/*
 * Supplies what the elements for stored model objects share: picking an element class for an
 * object, asking the session for its ID, gathering its comments and appending optional attributes.
 * The add helpers leave an attribute out when its value is missing, so derived classes can call
 * them without testing first. Attributes are appended to the caller's list, so the order of the
 * calls is the order in that list.
 */
#include "ProjectExchange/HPRX/VKTHPRXModelObjectElement.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "ProjectExchange/HPRX/VKTHPRXColorElement.h"
#include "ProjectExchange/HPRX/VKTHPRXCommentElement.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXProjectElement.h"
#include "ProjectExchange/HPRX/VKTHPRXUserElement.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Keeps a plain pointer and takes no ownership, so the object has to outlive the element.
VKTHPRXModelObjectElement::VKTHPRXModelObjectElement(Platform::ManagedObject *object)
    : m_object(object)
{ }

QString VKTHPRXModelObjectElement::elementNameForExportSession(VKTHPRXExportSession &) const
{
    // Reached when a derived class has no name of its own, and also for the plain element that
    // elementForObject returns for a type it does not list.
    throw Platform::Exception(Platform::Exception::genericName(),
                              u"Method must be overridden in specific model class categories"_s);
}

// A null object fails each cast and ends up in the plain base element as well.
VKTHPRXExportablePtr VKTHPRXModelObjectElement::elementForObject(Platform::ManagedObject *object)
{
    if (auto *project = dynamic_cast<VKTProject *>(object))
        return std::make_shared<VKTHPRXProjectElement>(project);
    if (auto *user = dynamic_cast<VKTUser *>(object))
        return std::make_shared<VKTHPRXUserElement>(user);
    if (auto *color = dynamic_cast<VKTColor *>(object))
        return std::make_shared<VKTHPRXColorElement>(color);
    if (auto *comment = dynamic_cast<VKTComment *>(object))
        return std::make_shared<VKTHPRXCommentElement>(comment);
    return std::make_shared<VKTHPRXModelObjectElement>(object);
}

QString VKTHPRXModelObjectElement::UUIDText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString VKTHPRXModelObjectElement::HPRXIDForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXIDForElement(m_object);
}

QList<VKTHPRXExportablePtr>
VKTHPRXModelObjectElement::commentsForExportSession(VKTHPRXExportSession &) const
{
    // The entity is asked first because not each kind of object has this relationship; without it
    // the result is simply empty.
    if (!m_object || !m_object->entity().hasRelationship(u"comments"_s))
        return {};
    QList<VKTComment *> comments;
    for (Platform::ManagedObject *object : m_object->toMany(u"comments"_s))
        if (auto *comment = dynamic_cast<VKTComment *>(object); comment && !comment->isDeleted())
            comments.append(comment);
    // A set in the store: by creation date, then UUID, so that two exports agree.
    std::sort(comments.begin(), comments.end(), [](const VKTComment *a, const VKTComment *b) {
        const QDateTime da = a->creationDate(), db = b->creationDate();
        // Comments without a valid date come before the dated ones. Settling this case first keeps
        // the order consistent, which std::sort requires.
        if (da.isValid() != db.isValid())
            return !da.isValid();
        if (da.isValid() && da != db)
            return da < db;
        // Decides between equal dates and between two missing ones. Both texts have the same
        // length and upper-case digits, so comparing them as strings gives a fixed order.
        return UUIDText(a->UUID()) < UUIDText(b->UUID());
    });
    QList<VKTHPRXExportablePtr> elements;
    elements.reserve(comments.size());
    for (VKTComment *comment : std::as_const(comments))
        elements.append(std::make_shared<VKTHPRXCommentElement>(comment));
    return elements;
}

// Null and empty differ here: a null text adds nothing, while an empty one still adds the
// attribute. The text is escaped at this point, so callers pass it raw.
void VKTHPRXModelObjectElement::addText(VKTHPRXAttributes &attributes, const QString &name,
                                        const QString &text)
{
    if (!text.isNull())
        attributes.append(
            { name, VKTAdditions::vkt_stringByRemovingControlCharactersAndAddingXMLEscapes(text) });
}

void VKTHPRXModelObjectElement::addUser(VKTHPRXAttributes &attributes, const QString &name,
                                        VKTHPRXExportSession &session, const VKTUser *user)
{
    if (!user || user->isDeleted())
        return;
    const QString id = session.HPRXIDForElement(user);
    // A user without an ID in this session is left out, so the attribute never refers to nothing.
    if (!id.isEmpty())
        attributes.append({ name, id });
}

void VKTHPRXModelObjectElement::addDate(VKTHPRXAttributes &attributes, const QString &name,
                                        VKTHPRXExportSession &session, const QDateTime &date)
{
    if (date.isValid())
        attributes.append({ name, session.stringFromDate(date) });
}

void VKTHPRXModelObjectElement::addUUID(VKTHPRXAttributes &attributes, const QString &name,
                                        const QUuid &uuid)
{
    // Without this test a missing UUID would be written as a row of zeros, and objects lacking one
    // would seem to share it.
    if (!uuid.isNull())
        attributes.append({ name, UUIDText(uuid) });
}
