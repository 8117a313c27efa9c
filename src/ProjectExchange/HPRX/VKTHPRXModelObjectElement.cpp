#include "ProjectExchange/HPRX/VKTHPRXModelObjectElement.h"

#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTComment.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMediumMetadatum.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/Model/VKTWord.h"
#include "ModelKit/Model/VKTWordList.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObject.h"
#include "ProjectExchange/HPRX/VKTHPRXColorElement.h"
#include "ProjectExchange/HPRX/VKTHPRXCommentElement.h"
#include "ProjectExchange/HPRX/VKTHPRXContentElements.h"
#include "ProjectExchange/HPRX/VKTHPRXDocumentElements.h"
#include "ProjectExchange/HPRX/VKTHPRXEntityElements.h"
#include "ProjectExchange/HPRX/VKTHPRXExportSession.h"
#include "ProjectExchange/HPRX/VKTHPRXGroupElements.h"
#include "ProjectExchange/HPRX/VKTHPRXNetworkElements.h"
#include "ProjectExchange/HPRX/VKTHPRXProjectElement.h"
#include "ProjectExchange/HPRX/VKTHPRXSynchroListElements.h"
#include "ProjectExchange/HPRX/VKTHPRXUserElement.h"

#include <algorithm>

using namespace Qt::StringLiterals;

VKTHPRXModelObjectElement::VKTHPRXModelObjectElement(Platform::ManagedObject *object)
    : m_object(object)
{ }

QString VKTHPRXModelObjectElement::elementNameForExportSession(VKTHPRXExportSession &) const
{
    throw Platform::Exception(Platform::Exception::genericName(),
                              u"Method must be overridden in specific model class categories"_s);
}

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
    if (auto *handle = dynamic_cast<VKTContentHandle *>(object))
        return std::make_shared<VKTHPRXContentHandleElement>(handle);
    if (auto *content = dynamic_cast<VKTContent *>(object))
        return std::make_shared<VKTHPRXSubContentElement>(content);
    if (auto *metadatum = dynamic_cast<VKTMediumMetadatum *>(object))
        return std::make_shared<VKTHPRXAttachmentElement>(metadatum);
    if (auto *medium = dynamic_cast<VKTMedium *>(object))
        return std::make_shared<VKTHPRXMediumElement>(medium);
    if (auto *document = dynamic_cast<VKTDocument *>(object))
        return std::make_shared<VKTHPRXDocumentElement>(document);
    if (auto *layer = dynamic_cast<VKTLayer *>(object))
        return std::make_shared<VKTHPRXLayerElement>(layer);
    if (auto *quotation = dynamic_cast<VKTQuotation *>(object))
        return std::make_shared<VKTHPRXQuotationElement>(quotation);
    if (auto *tag = dynamic_cast<VKTTag *>(object))
        return std::make_shared<VKTHPRXTagElement>(tag);
    if (auto *memo = dynamic_cast<VKTMemo *>(object))
        return std::make_shared<VKTHPRXMemoElement>(memo);
    if (auto *network = dynamic_cast<VKTNetwork *>(object))
        return std::make_shared<VKTHPRXNetworkElement>(network);
    if (auto *node = dynamic_cast<VKTNode *>(object))
        return std::make_shared<VKTHPRXNodeElement>(node);
    if (auto *link = dynamic_cast<VKTLink *>(object))
        return std::make_shared<VKTHPRXLinkElement>(link);
    if (auto *relation = dynamic_cast<VKTRelation *>(object))
        return std::make_shared<VKTHPRXRelationElement>(relation);
    if (auto *group = dynamic_cast<VKTEntityGroup *>(object))
        return std::make_shared<VKTHPRXGroupElement>(group);
    if (auto *list = dynamic_cast<VKTWordList *>(object))
        return std::make_shared<VKTHPRXWordListElement>(list);
    if (auto *word = dynamic_cast<VKTWord *>(object))
        return std::make_shared<VKTHPRXWordElement>(word);
    if (auto *list = dynamic_cast<VKTSynchroList *>(object))
        return std::make_shared<VKTHPRXSynchroListElement>(list);
    return std::make_shared<VKTHPRXModelObjectElement>(object);
}

QString VKTHPRXModelObjectElement::UUIDText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString VKTHPRXModelObjectElement::entityUUIDText(const Platform::ManagedObject *object)
{
    const QUuid uuid
        = VKTModelObject::UUIDFromData(object->valueForKey(u"uuidData"_s).toByteArray());
    return uuid.isNull() ? QString() : UUIDText(uuid);
}

QString VKTHPRXModelObjectElement::HPRXIDForExportSession(VKTHPRXExportSession &session) const
{
    return session.HPRXIDForElement(m_object);
}

QList<VKTHPRXExportablePtr>
VKTHPRXModelObjectElement::commentsForExportSession(VKTHPRXExportSession &) const
{
    if (!m_object || !m_object->entity().hasRelationship(u"comments"_s))
        return {};
    QList<VKTComment *> comments;
    for (Platform::ManagedObject *object : m_object->toMany(u"comments"_s))
        if (auto *comment = dynamic_cast<VKTComment *>(object); comment && !comment->isDeleted())
            comments.append(comment);
    // A set in the store: by creation date, then UUID, so that two exports agree.
    std::sort(comments.begin(), comments.end(), [](const VKTComment *a, const VKTComment *b) {
        const QDateTime da = a->creationDate(), db = b->creationDate();
        if (da.isValid() != db.isValid())
            return !da.isValid();
        if (da.isValid() && da != db)
            return da < db;
        return UUIDText(a->UUID()) < UUIDText(b->UUID());
    });
    QList<VKTHPRXExportablePtr> elements;
    elements.reserve(comments.size());
    for (VKTComment *comment : std::as_const(comments))
        elements.append(std::make_shared<VKTHPRXCommentElement>(comment));
    return elements;
}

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
    if (!uuid.isNull())
        attributes.append({ name, UUIDText(uuid) });
}

void VKTHPRXModelObjectElement::addEntityHead(VKTHPRXAttributes &attributes,
                                              VKTHPRXExportSession &session,
                                              const VKTEntity *entity)
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    addUser(attributes, names.attCreatingUser(), session, entity->creatingUser());
    addDate(attributes, names.attCreationDate(), session, entity->creationDate());
    addDate(attributes, names.attModificationDate(), session, entity->modificationDate());
    addUUID(attributes, names.attGUID(), VKTModelObject::UUIDFromData(entity->uuidData()));
}

void VKTHPRXModelObjectElement::addEntityOwners(VKTHPRXAttributes &attributes,
                                                VKTHPRXExportSession &session,
                                                const VKTEntity *entity)
{
    const VKTHPRXDefinition &names = session.HPRXDefinition();
    addUser(attributes, names.attOwner(), session, entity->owner());
    addUser(attributes, names.attModificationUser(), session, entity->modifyingUser());
}
