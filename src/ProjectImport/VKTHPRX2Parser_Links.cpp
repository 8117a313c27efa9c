// The version 2 reader's relations (taking over the project's default relations by legacy ID)
// and the six kinds of links.

#include "ProjectImport/VKTHPRX2Parser.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTAdditions.h"
#include "Common/NSString+VKTLocalization.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoMemoLink.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "Platform/ObjectStore/EntityDescription.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "ProjectImport/VKTHPRXCreatorPlatform.h"

using namespace Qt::StringLiterals;

namespace {

QString hprx2LinksLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

} // namespace

// --- Relations ---

VKTRelation *VKTHPRX2Parser::relationWithAttributes(const Attributes &attributes,
                                                    quint64 relationType)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    const auto value
        = [&](const char16_t *property) { return attributes.value(HPRXName(property)); };
    VKTRelation *relation = nullptr;
    if (const QString legacyID = value(u"attLegacyID"); !legacyID.isNull()) {
        for (VKTRelation *candidate : project()->relations()) {
            if (candidate->legacyID() == legacyID
                && candidate->relationTypeValue() == relationType) {
                relation = candidate;
                break;
            }
        }
    }
    const bool takenOver = relation;
    if (!relation) {
        Platform::Error error;
        relation = VKTRelation::insertInManagedObjectContext(
            actionContext()->projectContext().get(), &error);
        if (!relation) {
            recordResult(VKTActionResult::failureWithError(error));
            return nullptr;
        }
        relation->setRelationTypeValue(relationType);
        relation->setProject(project());
    }
    relation->setLegacyID(value(u"attLegacyID"));
    // The file's UUID: a default relation taken over under its own UUID keeps it without
    // counting as a repeat.
    const QString guid = attributes.value(names.attGUID());
    if (!(takenOver && QUuid::fromString(guid) == relation->UUID() && !guid.startsWith(u'{')))
        relation->setUUID(uniqueUUIDFromText(guid, HPRXName(u"kTagTagRelation")));
    relation->setName(
        VKTAdditions::vkt_stringByReplacingXMLEscapes(attributes.value(names.attName())));
    QString shortName = VKTAdditions::vkt_stringByReplacingXMLEscapes(value(u"attShortName"));
    QString symbolicName = VKTAdditions::vkt_stringByReplacingXMLEscapes(value(u"attSymbolicName"));
    if (VKTHPRXCreatorPlatformOfCreator(creatorInfo()) == VKTHPRXCreatorPlatformWindows
        && creatorInfo().majorVersion() < 8)
        std::swap(shortName, symbolicName);
    relation->setShortName(shortName.isEmpty() ? QString() : shortName);
    relation->setSymbolicName(symbolicName.isEmpty() ? QString() : symbolicName);
    const qint64 lineWidth = value(u"attLineWidth").trimmed().toLongLong();
    relation->setLineWidthValue(lineWidth == 0 ? 1 : lineWidth);
    relation->setLineStyleValue(relationLineStyle(value(u"attDashType")));
    relation->setLayoutDirectionValue(relationLayoutDirection(value(u"attLayoutDirection")));
    relation->setSymmetricValue(value(u"attSymmetric").toLower() == u"true"_s);
    relation->setTransitiveValue(value(u"attTransitive").toLower() == u"true"_s);
    populateChangelogOfEntity(relation, attributes, takenOver);
    if (const QString color = attributes.value(names.attColor()); !color.isNull())
        relation->setColor(m_colors.value(color));
    else
        relation->setColor(VKTColor::colorForPreset(0, actionContext()->projectContext().get()));
    return relation;
}

qint64 VKTHPRX2Parser::relationLineStyle(const QString &dashType) const
{
    return dashType == u"dashed"_s ? 1 : 0;
}

qint64 VKTHPRX2Parser::relationLayoutDirection(const QString &direction) const
{
    return direction == u"leftToRight"_s ? 1
        : direction == u"rightToLeft"_s  ? 2
        : direction == u"upToDown"_s     ? 3
                                         : 4;
}

void VKTHPRX2Parser::createRelationWithAttributes(const Attributes &attributes,
                                                  quint64 relationType)
{
    setTaskName(hprx2LinksLocalized(relationType == 1 ? "Importing code-code relations"
                                                      : "Importing quotation-quotation relations"));
    VKTRelation *relation = relationWithAttributes(attributes, relationType);
    if (!relation)
        return;
    const QString id = attributes.value(HPRXDefinition().attID());
    if (id.isNull())
        warn(u"Relation \"%1\" has no ID; no link can refer to it."_s.arg(relation->name()));
    else
        (relationType == 1 ? m_tagTagRelations : m_quotationQuotationRelations)
            .insert(id, relation);
    setCurrentEntity(relation->UUID(), relation);
}

void VKTHPRX2Parser::createTagTagRelationWithAttributes(const Attributes &attributes)
{
    createRelationWithAttributes(attributes, 1);
}

void VKTHPRX2Parser::createQuotationQuotationRelationWithAttributes(const Attributes &attributes)
{
    createRelationWithAttributes(attributes, 2);
}

// --- Links ---

Platform::ManagedObject *VKTHPRX2Parser::createLinkWithAttributes(
    const Attributes &attributes, const QString &entityName, Platform::ManagedObject *source,
    Platform::ManagedObject *target, VKTRelation *relation, const char *progressText)
{
    const VKTHPRXDefinition &names = HPRXDefinition();
    if (taskNameDue())
        setTaskName(hprx2LinksLocalized(progressText));
    if (!source || !target) {
        // Comments nested in the element belong to no entity: they are not given to the one
        // read before.
        warn(u"A %1 element names an unknown source \"%2\" or target \"%3\"; it is skipped."_s.arg(
            entityName, attributes.value(HPRXName(u"attSource")),
            attributes.value(HPRXName(u"attTarget"))));
        m_currentEntityUUID = QUuid();
        return nullptr;
    }
    Platform::Error error;
    Platform::ManagedObject *link
        = actionContext()->projectContext()->insertNewObject(entityName, &error);
    if (!link) {
        recordResult(VKTActionResult::failureWithError(error));
        return nullptr;
    }
    populateChangelogOfEntity(link, attributes);
    // The store keeps one link of a kind between two entities (codes and quotations linked
    // among themselves: in either direction; codes, quotations and memos never to themselves;
    // codings of a project with duplicate codings: one per coder). A link it would refuse fails the
    // save and loses the whole import, so it is left out here, warned.
    const bool eitherDirection
        = entityName == u"TagTagLink"_s || entityName == u"QuotationQuotationLink"_s;
    const bool perCoder = entityName == u"TagQuotationLink"_s && m_allowsMultipleCodings;
    const auto keyOf = [&](const void *from, const void *to) {
        return u"%1 %2 %3 %4"_s.arg(entityName)
            .arg(quintptr(from))
            .arg(quintptr(to))
            .arg(perCoder ? quintptr(link->toOne(u"creatingUser"_s)) : 0);
    };
    const QString key = keyOf(source, target);
    const bool selfLink = source == target && (eitherDirection || entityName == u"MemoMemoLink"_s);
    if (selfLink || m_linkKeys.contains(key)
        || (eitherDirection && m_linkKeys.contains(keyOf(target, source)))) {
        warn(u"A %1 element repeats a link from \"%2\" to \"%3\" the project cannot hold twice "
             u"(or links an entity to itself); it is skipped."_s.arg(
                 entityName, attributes.value(HPRXName(u"attSource")),
                 attributes.value(HPRXName(u"attTarget"))));
        actionContext()->projectContext()->deleteObject(link);
        m_currentEntityUUID = QUuid();
        return nullptr;
    }
    m_linkKeys.insert(key);
    link->setToOne(u"source"_s, source);
    link->setToOne(u"target"_s, target);
    link->setToOne(u"relation"_s, relation);
    const QUuid uuid = uniqueUUIDFromText(attributes.value(names.attGUID()), entityName);
    link->setValue(u"uuidData"_s, VKTModelObject::dataFromUUID(uuid));
    setCurrentEntity(uuid, link);
    return link;
}

void VKTHPRX2Parser::createTagTagLinkWithAttributes(const Attributes &attributes)
{
    createLinkWithAttributes(attributes, u"TagTagLink"_s,
                             m_tags.value(attributes.value(HPRXName(u"attSource"))),
                             m_tags.value(attributes.value(HPRXName(u"attTarget"))),
                             m_tagTagRelations.value(attributes.value(HPRXName(u"attRelation"))),
                             "Importing code-code links");
}

void VKTHPRX2Parser::createQuotationQuotationLinkWithAttributes(const Attributes &attributes)
{
    createLinkWithAttributes(
        attributes, u"QuotationQuotationLink"_s,
        m_quotations.value(attributes.value(HPRXName(u"attSource"))),
        m_quotations.value(attributes.value(HPRXName(u"attTarget"))),
        m_quotationQuotationRelations.value(attributes.value(HPRXName(u"attRelation"))),
        "Importing quotation-quotation links");
}

void VKTHPRX2Parser::createTagQuotationLinkWithAttributes(const Attributes &attributes)
{
    createTagQuotationLink(attributes, attributes.value(HPRXName(u"attSource")),
                           attributes.value(HPRXName(u"attTarget")));
}

void VKTHPRX2Parser::createTagQuotationLink(const Attributes &attributes, const QString &tagID,
                                            const QString &quotationID)
{
    VKTTag *tag = m_tags.value(tagID);
    VKTQuotation *quotation = m_quotations.value(quotationID);
    createLinkWithAttributes(attributes, u"TagQuotationLink"_s, tag, quotation,
                             VKTRelation::tagQuotationRelationForManagedObjectContext(
                                 actionContext()->projectContext().get()),
                             "Importing code-quotation links");
}

void VKTHPRX2Parser::createMemoTagLinkWithAttributes(const Attributes &attributes)
{
    createLinkWithAttributes(attributes, u"MemoTagLink"_s,
                             m_memos.value(attributes.value(HPRXName(u"attSource"))),
                             m_tags.value(attributes.value(HPRXName(u"attTarget"))),
                             VKTRelation::memoTagRelationForManagedObjectContext(
                                 actionContext()->projectContext().get()),
                             "Importing memo-tag links");
}

void VKTHPRX2Parser::createMemoQuotationLinkWithAttributes(const Attributes &attributes)
{
    createLinkWithAttributes(attributes, u"MemoQuotationLink"_s,
                             m_memos.value(attributes.value(HPRXName(u"attSource"))),
                             m_quotations.value(attributes.value(HPRXName(u"attTarget"))),
                             VKTRelation::memoQuotationRelationForManagedObjectContext(
                                 actionContext()->projectContext().get()),
                             "Importing memo-quotation links");
}

void VKTHPRX2Parser::createMemoMemoLinkWithAttributes(const Attributes &attributes)
{
    createLinkWithAttributes(attributes, u"MemoMemoLink"_s,
                             m_memos.value(attributes.value(HPRXName(u"attSource"))),
                             m_memos.value(attributes.value(HPRXName(u"attTarget"))),
                             VKTRelation::memoMemoRelationForManagedObjectContext(
                                 actionContext()->projectContext().get()),
                             "Importing memo-memo links");
}
