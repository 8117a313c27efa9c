/*
 * Builds the localized title line for a filter made of concrete entities, such as the groups or
 * codes a list is narrowed to. The filter's entity IDs are resolved to live objects in a context,
 * the input type picks a family of wordings, and the result type picks the wording within it. The
 * number of live entities and the filter mode then choose the singular, any or all form, and the
 * entities' names are sorted, joined and put into it. Nothing is cached, so each call reads the
 * objects and the presentation hooks afresh.
 */
#include "Query/VKTConcreteEntityFilter+VKTView.h"

#include "ModelKit/Model/VKTEntity.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Platform/ObjectStore/KeyValueAccess.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/SortDescriptor.h"
#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTQueryPresentationHooks.h"
#include "Query/VKTQueryTitles_p.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Reads keys through the objects' own key-value coding, so that derived keys (a quotation's
// "sortableObject") sort as the lists read them.
class ConcreteEntityFilterKeyValueAccess : public Platform::KeyValueAccess
{
public:
    QVariant valueForKey(const QVariant &object, const QString &key) const override
    {
        // An object of another kind yields an invalid QVariant instead of a call through a null
        // pointer.
        Platform::Object *target = Platform::objectCast<Platform::Object>(object);
        return target ? target->valueForKey(key) : QVariant();
    }
};

// The form of the table's row: one entity, mode 0, any other mode.
struct ConcreteEntityFilterTitleForms
{
    // These are filled by position from brace lists, so swapping two strings still compiles and
    // shows the wrong wording. Each string holds one %@, which receives the joined names.
    const char *one;
    const char *any;
    const char *all;
};

// The count comes first: with one entity "any" and "all" mean the same, so the mode is ignored. An
// empty set also takes the singular form, with an empty name list.
QString concreteEntityFilterTitle(const ConcreteEntityFilterTitleForms &forms,
                                  const VKTConcreteEntityFilter &filter,
                                  const QSet<VKTEntity *> &entities)
{
    const char *format = entities.size() <= 1
        ? forms.one
        : (filter.mode() == VKTEntityFilterModeAny ? forms.any : forms.all);
    return VKTQueryTitles::localizedFormat(
        format, { VKTConcreteEntityFilterView::namesOfEntities(entities, filter.inputType()) });
}

// The link type is compared only for links. The remaining fields of the result type play no part
// in the match.
bool concreteEntityFilterIsLinks(const VKTResultType &resultType, VKTLinkType linkType)
{
    return resultType.entityType == VKTEntityTypeLink && resultType.linkType == linkType;
}

} // namespace

namespace VKTConcreteEntityFilterView {

// Returns an empty string, after a soft assertion, for a combination of input and result type that
// has no title.
QString titleWithContext(const VKTConcreteEntityFilter &filter,
                         Platform::ManagedObjectContext *context)
{
    TAVREL_PARAMETER_ASSERT(context);
    QSet<VKTEntity *> mapped;
    for (const Platform::ObjectID &id : filter.entityIDs()) {
        Platform::Error error;
        auto *entity = dynamic_cast<VKTEntity *>(context->existingObjectWithID(id, &error));
        // IDs that no longer lead to a live entity are dropped, and the title counts only what
        // remains: a filter in "all" mode with three IDs, two of them deleted, reads as "in group
        // X", not "in all of the groups X".
        if (entity && !entity->isDeleted())
            mapped.insert(entity);
    }
    // This has to precede the dispatch, since the title functions do not all reject a foreign
    // result type: titleForHasLinkToTags would word it as quotations.
    if (!VKTEntityFilter::servesResultType(filter.inputType(), filter.resultType())) {
        TAVREL_SOFT_ASSERT_MSG(false, u"Unsupported case"_s, return QString());
        return QString();
    }
    switch (filter.inputType().entityType) {
    case VKTEntityTypeTag:
        return titleForHasLinkToTags(filter, mapped);
    case VKTEntityTypeRelation:
        return titleForRelations(filter, mapped);
    case VKTEntityTypeGroup:
        return titleForMemberOfGroups(filter, mapped);
    default:
        TAVREL_SOFT_ASSERT_MSG(false, u"Unsupported case"_s, return QString());
        return QString();
    }
}

QString titleForMemberOfGroups(const VKTConcreteEntityFilter &filter,
                               const QSet<VKTEntity *> &entities)
{
    const VKTResultType resultType = filter.resultType();
    ConcreteEntityFilterTitleForms forms {};
    // Links are told apart by link type before the switch, which sees only the entity type and has
    // no case for links; any other link type ends in its default branch.
    if (concreteEntityFilterIsLinks(resultType, VKTLinkTypeTagTag)) {
        forms = { "Filter links with codes in group %@",
                  "Filter links with codes in any of the groups %@",
                  "Filter links with codes in all of the groups %@" };
    } else if (concreteEntityFilterIsLinks(resultType, VKTLinkTypeQuotationQuotation)) {
        forms = { "Filter links with quotations of documents in group %@",
                  "Filter links with quotations of documents in any of the groups %@",
                  "Filter links with quotations of documents in all of the groups %@" };
    } else {
        switch (resultType.entityType) {
        case VKTEntityTypeDocument:
            forms = { "Filter documents in group %@", "Filter documents in any of the groups %@",
                      "Filter documents in all of the groups %@" };
            break;
        case VKTEntityTypeQuotation:
            forms = { "Filter quotations of documents in group %@",
                      "Filter quotations of documents in any of the groups %@",
                      "Filter quotations of documents in all of the groups %@" };
            break;
        case VKTEntityTypeMemo:
            forms = { "Filter memos in group %@", "Filter memos in any of the groups %@",
                      "Filter memos in all of the groups %@" };
            break;
        case VKTEntityTypeTag:
            // Tags are called "codes" in the texts shown to the user.
            forms = { "Filter codes in group %@", "Filter codes in any of the groups %@",
                      "Filter codes in all of the groups %@" };
            break;
        case VKTEntityTypeNetwork:
            forms = { "Filter networks in group %@", "Filter networks in any of the groups %@",
                      "Filter networks in all of the groups %@" };
            break;
        default:
            TAVREL_SOFT_ASSERT_MSG(false, u"Unsupported case"_s, return QString());
            return QString();
        }
    }
    return concreteEntityFilterTitle(forms, filter, entities);
}

QString titleForHasLinkToTags(const VKTConcreteEntityFilter &filter,
                              const QSet<VKTEntity *> &entities)
{
    if (concreteEntityFilterIsLinks(filter.resultType(), VKTLinkTypeQuotationQuotation))
        return concreteEntityFilterTitle(
            { "Filter links with quotations, which are coded with code %@",
              "Filter links with quotations, which are coded with any of the codes %@",
              "Filter links with quotations, which are coded with all of the codes %@" },
            filter, entities);
    return concreteEntityFilterTitle(
        { "Filter quotations, which are coded with code %@",
          "Filter quotations, which are coded with any of the codes %@",
          "Filter quotations, which are coded with all of the codes %@" },
        filter, entities);
}

// The three forms are equal, so neither the count nor the mode shows in the wording, only in the
// list of names.
QString titleForRelations(const VKTConcreteEntityFilter &filter, const QSet<VKTEntity *> &entities)
{
    return concreteEntityFilterTitle({ "Filter links with relation %@",
                                       "Filter links with relation %@",
                                       "Filter links with relation %@" },
                                     filter, entities);
}

// Names are joined in sorted order, for example "A, B, C" with an untranslated separator. An empty
// set gives an empty string.
QString namesOfEntities(const QSet<VKTEntity *> &entities, const VKTResultType &inputType)
{
    QVariantList values;
    values.reserve(entities.size());
    for (VKTEntity *entity : entities) {
        if (entity)
            values.append(Platform::objectVariant(entity));
    }
    const VKTQueryPresentationHooks hooks = VKTQueryPresentation::installed();
    // A QSet has no defined order, so without this hook the names follow the set's iteration order
    // and may change places between runs.
    if (hooks.defaultSortDescriptorsForResultType) {
        const QList<Platform::SortDescriptor> order
            = hooks.defaultSortDescriptorsForResultType(inputType).value_or(
                QList<Platform::SortDescriptor>());
        // The accessor has no state, so one instance can serve every call.
        static const ConcreteEntityFilterKeyValueAccess access;
        Platform::SortDescriptor::sortObjects(values, order, access);
    }
    const QString separator = VKTQueryTitles::localized(", ");
    QString text;
    for (const QVariant &value : std::as_const(values)) {
        auto *entity = Platform::objectCast<VKTEntity>(value);
        if (!entity)
            continue;
        if (!text.isEmpty())
            text += separator;
        // Quotations are listed by their display name, so they must be singled out before the
        // general case.
        if (const auto *quotation = dynamic_cast<const VKTQuotation *>(entity))
            text += quotation->displayName();
        else
            text += entity->name();
    }
    return text;
}

} // namespace VKTConcreteEntityFilterView
