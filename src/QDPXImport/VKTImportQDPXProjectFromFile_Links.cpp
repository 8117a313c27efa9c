// Relations and links: each Link between two imported objects as the link of their kinds, code-code
// and quotation-quotation links under a relation found or made from the link's name, direction
// and colour.

#include "QDPXImport/VKTImportQDPXProjectFromFile.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSString+VKTLocalization.h"
#include "DataImport/VKTColor+VKTQDPXAdditions.h"
#include "EditingActions/VKTCreateRelationAction.h"
#include "EditingActions/VKTLinkMemosToMemosAction.h"
#include "EditingActions/VKTLinkMemosToQuotationsAction.h"
#include "EditingActions/VKTLinkQuotationsToQuotationsAction.h"
#include "EditingActions/VKTLinkTagsToMemosAction.h"
#include "EditingActions/VKTLinkTagsToQuotationsAction.h"
#include "EditingActions/VKTLinkTagsToTagsAction.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;

namespace {

QString linksLocalized(const char *english)
{
    return VKTLocalization::VKTLocalizedString(english, QString::fromUtf8(english));
}

VKTEntityType linksEntityType(Platform::ManagedObject *object)
{
    auto *entity = dynamic_cast<VKTEntity *>(object);
    return entity ? entity->entityType() : VKTEntityTypeUnknown;
}

} // namespace

void VKTImportQDPXProjectFromFile::populateStandardRelations()
{
    m_relationTable.clear();
    Platform::ManagedObjectContext *context = m_childActionContext.projectContext().get();
    const auto enter = [&](const QSet<VKTRelation *> &relations, quint64 linkType) {
        QList<VKTRelation *> sorted(relations.cbegin(), relations.cend());
        // A fixed order, so that the same file always finds the same relation.
        std::sort(sorted.begin(), sorted.end(), [](VKTRelation *a, VKTRelation *b) {
            return a->UUID().toString() < b->UUID().toString();
        });
        for (VKTRelation *relation : std::as_const(sorted)) {
            RelationEntry entry;
            entry.relation = relation;
            entry.formalType = relation->formalType();
            entry.linkType = linkType;
            entry.color = relation->color();
            if (!relation->name().isEmpty())
                entry.name = relation->name();
            m_relationTable.append(entry);
        }
    };
    enter(VKTRelation::defaultTagTagRelationsForManagedObjectContext(context), VKTLinkTypeTagTag);
    enter(VKTRelation::defaultQuotationQuotationRelationsForManagedObjectContext(context),
          VKTLinkTypeQuotationQuotation);
}

quint64 VKTImportQDPXProjectFromFile::linkTypeForLinkElement(const Platform::XMLNode &link)
{
    const VKTQDPXDefinition &names = *m_definition;
    const VKTEntityType origin
        = linksEntityType(createdEntity(UUIDFromGUID(link.attribute(names.originGUIDAttribute()))));
    const VKTEntityType target
        = linksEntityType(createdEntity(UUIDFromGUID(link.attribute(names.targetGUIDAttribute()))));
    const auto pair = [&](VKTEntityType a, VKTEntityType b) {
        return (origin == a && target == b) || (origin == b && target == a);
    };
    if (pair(VKTEntityTypeTag, VKTEntityTypeTag))
        return VKTLinkTypeTagTag;
    if (pair(VKTEntityTypeQuotation, VKTEntityTypeQuotation))
        return VKTLinkTypeQuotationQuotation;
    if (pair(VKTEntityTypeTag, VKTEntityTypeQuotation))
        return VKTLinkTypeTagQuotation;
    if (pair(VKTEntityTypeMemo, VKTEntityTypeTag))
        return VKTLinkTypeMemoTag;
    if (pair(VKTEntityTypeMemo, VKTEntityTypeQuotation))
        return VKTLinkTypeMemoQuotation;
    if (pair(VKTEntityTypeMemo, VKTEntityTypeMemo))
        return VKTLinkTypeMemoMemo;
    return VKTLinkTypeUnknown;
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::createRelationsAndLinks()
{
    const VKTQDPXDefinition &names = *m_definition;
    // Without a project (its step did not make one) there is nothing to relate.
    if (!m_project)
        return VKTActionResult::unchanged();
    populateStandardRelations();
    const Platform::XMLNode links = m_document->root().firstChildElement(names.linksElement());
    VKTActionResultPtr result = VKTActionResult::unchanged();
    if (links.isNull())
        return result;
    for (const Platform::XMLNode &link : links.childElements(names.linkElement())) {
        if (!link.attribute(names.originGUIDAttribute())
            || !link.attribute(names.targetGUIDAttribute())) {
            addSummaryItem(VKTQDPXSummaryError, userfacingElementName(link),
                           linksLocalized("Link not imported: It does not have a source and a "
                                          "target."));
            continue;
        }
        result = combineElementResult(result, createLinkForElement(link));
    }
    return result;
}

VKTActionResultPtr VKTImportQDPXProjectFromFile::createLinkForElement(const Platform::XMLNode &link)
{
    const VKTQDPXDefinition &names = *m_definition;
    const QString name = userfacingElementName(link);
    const quint64 linkType = linkTypeForLinkElement(link);
    if (linkType == VKTLinkTypeUnknown) {
        addSummaryItem(VKTQDPXSummaryError, name,
                       linksLocalized("Link not imported: Unsupported link type."));
        return VKTActionResult::unchanged();
    }
    Platform::ManagedObject *origin
        = createdEntity(UUIDFromGUID(link.attribute(names.originGUIDAttribute())));
    Platform::ManagedObject *target
        = createdEntity(UUIDFromGUID(link.attribute(names.targetGUIDAttribute())));

    VKTRelation *relation = nullptr;
    if (linkType == VKTLinkTypeTagTag || linkType == VKTLinkTypeQuotationQuotation) {
        // The direction gives the relation's formal type. Without one the link is associative;
        // a value the format does not know leaves the link out.
        const std::optional<QString> direction = link.attribute(names.directionAttribute());
        qint64 formalType = 2;
        if (!direction) {
            addSummaryItem(VKTQDPXSummaryInformation, name,
                           linksLocalized("Link direction not given. The link was imported as "
                                          "associative."));
        } else if (const std::optional<qint64> known
                   = m_definition->VKTRelationTypeForQDPXDirection(direction->trimmed())) {
            formalType = *known;
        } else {
            addSummaryItem(VKTQDPXSummaryError, name,
                           linksLocalized("Link not imported: Unknown direction."));
            return VKTActionResult::unchanged();
        }
        Platform::Error error;
        relation = relationForLink(link, linkType, formalType, &error);
        if (!relation) {
            // A relation the name rule refuses (its name is another relation's of the kind):
            // the step goes on without this link, so the report names it.
            addSummaryItem(VKTQDPXSummaryError, name, linksLocalized("Link not imported."));
            return VKTActionResult::failureWithError(error);
        }
    }

    const auto as = [](Platform::ManagedObject *object, auto *kind) {
        return dynamic_cast<std::remove_pointer_t<decltype(kind)> *>(object);
    };
    // The end of \a type, and the other end, of a link between two kinds.
    const auto end = [&](VKTEntityType type, auto *kind) {
        return linksEntityType(origin) == type ? as(origin, kind) : as(target, kind);
    };
    const auto otherEnd = [&](VKTEntityType type, auto *kind) {
        return linksEntityType(origin) == type ? as(target, kind) : as(origin, kind);
    };
    VKTActionResultPtr result;
    QList<Platform::ManagedObject *> linksMade;
    const auto perform = [&](const auto &action) {
        result = m_childActionContext.performAction(action);
        if (result->hasCompleted())
            for (auto *made : action->links())
                linksMade.append(made);
    };
    // The kinds the ends are cast to.
    VKTTag *tag = nullptr;
    VKTQuotation *quotation = nullptr;
    VKTMemo *memo = nullptr;
    switch (linkType) {
    case VKTLinkTypeTagTag:
        perform(std::make_shared<VKTLinkTagsToTagsAction>(
            QList<VKTTag *> { as(origin, tag) }, relation, QList<VKTTag *> { as(target, tag) }));
        break;
    case VKTLinkTypeQuotationQuotation:
        perform(std::make_shared<VKTLinkQuotationsToQuotationsAction>(
            QList<VKTQuotation *> { as(origin, quotation) }, relation,
            QList<VKTQuotation *> { as(target, quotation) }));
        break;
    case VKTLinkTypeTagQuotation:
        perform(std::make_shared<VKTLinkTagsToQuotationsAction>(
            QList<VKTTag *> { end(VKTEntityTypeTag, tag) },
            QList<VKTQuotation *> { otherEnd(VKTEntityTypeTag, quotation) }));
        break;
    case VKTLinkTypeMemoTag:
        perform(std::make_shared<VKTLinkTagsToMemosAction>(
            QList<VKTMemo *> { end(VKTEntityTypeMemo, memo) },
            QList<VKTTag *> { otherEnd(VKTEntityTypeMemo, tag) }));
        break;
    case VKTLinkTypeMemoQuotation:
        perform(std::make_shared<VKTLinkMemosToQuotationsAction>(
            QList<VKTMemo *> { end(VKTEntityTypeMemo, memo) },
            QList<VKTQuotation *> { otherEnd(VKTEntityTypeMemo, quotation) }));
        break;
    default:
        perform(std::make_shared<VKTLinkMemosToMemosAction>(QList<VKTMemo *> { as(origin, memo) },
                                                            QList<VKTMemo *> { as(target, memo) }));
        break;
    }
    if (result->hasNotCompleted())
        addSummaryItem(VKTQDPXSummaryError, name, linksLocalized("Link not imported."));
    createCommentForEntity(linksMade.isEmpty() ? nullptr : linksMade.first(), link, true, true);
    return result;
}

VKTRelation *VKTImportQDPXProjectFromFile::relationForLink(const Platform::XMLNode &link,
                                                           quint64 linkType, qint64 formalType,
                                                           Platform::Error *error)
{
    const VKTQDPXDefinition &names = *m_definition;
    const QString title = userfacingElementName(link);
    RelationEntry attributes;
    attributes.formalType = formalType;
    attributes.linkType = linkType;
    attributes.name = link.attribute(names.nameAttribute());
    const std::optional<QString> colorText = link.attribute(names.colorAttribute());
    attributes.color = colorText ? VKTQDPXColor::colorFromRotterdamColorString(
                           *colorText, m_childActionContext.projectContext().get())
                                 : nullptr;
    if (!attributes.color)
        addSummaryItem(VKTQDPXSummaryInformation, title,
                       linksLocalized("Color not imported. A standard color will be used "
                                      "instead."));
    if (VKTRelation *found = relationForLinkAttributes(attributes))
        return found;
    // A relation of that name, link type and formal type in another colour: a second relation
    // of the name cannot be made, so the link takes that one.
    if (attributes.name) {
        for (const RelationEntry &entry : std::as_const(m_relationTable)) {
            if (entry.relation && !entry.relation->isDeleted() && entry.name == attributes.name
                && entry.linkType == linkType && entry.formalType == formalType) {
                if (attributes.color)
                    addSummaryItem(VKTQDPXSummaryWarning, title,
                                   linksLocalized("Color not imported. The link has the color of "
                                                  "the relation of the same name."));
                return entry.relation;
            }
        }
    }
    return createRelation(attributes, error);
}

VKTRelation *
VKTImportQDPXProjectFromFile::relationForLinkAttributes(const RelationEntry &attributes) const
{
    if (!attributes.name)
        return nullptr;
    for (const RelationEntry &entry : m_relationTable) {
        if (entry.relation && !entry.relation->isDeleted() && entry.name == attributes.name
            && entry.formalType == attributes.formalType && entry.linkType == attributes.linkType
            && entry.color == attributes.color)
            return entry.relation;
    }
    return nullptr;
}

VKTRelation *VKTImportQDPXProjectFromFile::createRelation(const RelationEntry &attributes,
                                                          Platform::Error *error)
{
    const auto create = std::make_shared<VKTCreateRelationAction>(m_project, attributes.name,
                                                                  attributes.linkType);
    const VKTActionResultPtr result = m_childActionContext.performAction(create);
    VKTRelation *relation = create->relation();
    if (!result->isSuccess() || !relation) {
        if (error)
            *error = result->error();
        return nullptr;
    }
    relation->setFormalType(attributes.formalType);
    if (attributes.color)
        relation->setColor(attributes.color);
    RelationEntry entry = attributes;
    entry.relation = relation;
    m_relationTable.append(entry);
    return relation;
}
