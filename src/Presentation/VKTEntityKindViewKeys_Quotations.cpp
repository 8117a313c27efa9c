/*
 * Fills the presentation key table for quotations, projects, users, relations and links. A
 * registration joins an entity type and a key string to a getter, which calls a view function and
 * wraps its result in a QVariant, and to the key paths that the view's dependency function answers
 * for that key. Quotations, projects, users and relations go through entityKindViewRegister(),
 * which casts the entity to one fixed class. Links use a template of their own, because two
 * classes share one entity type. The dependency functions run once, during registration, while the
 * getters run later, when a key is read.
 */
#include "Presentation/VKTEntityKindViewKeys.h"

#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Presentation/VKTEntityKindViewKeys_p.h"
#include "Presentation/VKTProject+VKTView.h"
#include "Presentation/VKTQuotation+VKTContent.h"
#include "Presentation/VKTQuotation+VKTView.h"
#include "Presentation/VKTQuotationQuotationLink+VKTView.h"
#include "Presentation/VKTRelation+VKTView.h"
#include "Presentation/VKTTagTagLink+VKTView.h"
#include "Presentation/VKTUser+VKTView.h"

using namespace Qt::StringLiterals;

namespace {

// Stands in as the dependency function for keys registered without dependencies.
// entityKindViewRegister() calls the pointer it is given without testing it, so a null pointer
// could not take this place.
QStringList quotationKindViewNoKeys(const QString &)
{
    return {};
}

// Every link has the entity type of links: the getter answers for code-code and
// quotation-quotation links and gives no value for the other kinds.
template<class TagTagGetter, class QuotationQuotationGetter>
void quotationKindViewRegisterLinkKey(const QString &key, TagTagGetter tagTag,
                                      QuotationQuotationGetter quotationQuotation)
{
    // The table gets one registration per type and key, so the dependencies of both link classes
    // are joined into one list. Joining string lists removes no duplicates: a path that both views
    // name stands in it twice. A link may therefore list a path that matters only to the other
    // class.
    VKTPresentationKeys::registerKey(
        VKTEntityTypeLink, key,
        [tagTag, quotationQuotation](const VKTEntity &entity) -> QVariant {
            // The cast must be checked at run time: the entity type says only that this is a link,
            // not which class it has. A static cast, as the other kinds use, would treat one link
            // class as the other.
            if (const auto *link = dynamic_cast<const VKTTagTagLink *>(&entity))
                return QVariant::fromValue(tagTag(*link));
            if (const auto *link = dynamic_cast<const VKTQuotationQuotationLink *>(&entity))
                return QVariant::fromValue(quotationQuotation(*link));
            // An invalid QVariant, which a reader can tell from a valid but empty text.
            return {};
        },
        VKTTagTagLinkView::keyPathsForValuesAffectingKey(key)
            + VKTQuotationQuotationLinkView::keyPathsForValuesAffectingKey(key));
}

// Registers the quotation keys with two different dependency functions, one for naming, icon, code
// and type keys and one for the content keys. The key string is also the argument of the
// dependency function, so it must be spelt here exactly as that function expects.
void quotationKindViewRegisterQuotationKeys()
{
    using namespace VKTQuotationView;
    // Kept as a plain function pointer, since entityKindViewRegister() takes its dependencies as
    // one. The getters are lambdas whose unqualified calls resolve to VKTQuotationView through the
    // using directive above.
    const auto keys = &VKTQuotationView::keyPathsForValuesAffectingKey;
    const VKTEntityType type = VKTEntityTypeQuotation;
    entityKindViewRegister<VKTQuotation>(
        type, u"numberAndName"_s, [](VKTQuotation &q) { return numberAndName(q); }, keys);
    entityKindViewRegister<VKTQuotation>(
        type, u"documentAndQuotationNumber"_s,
        [](VKTQuotation &q) { return documentAndQuotationNumber(q); }, keys);
    entityKindViewRegister<VKTQuotation>(
        type, u"documentAndQuotationNumberAndName"_s,
        [](VKTQuotation &q) { return documentAndQuotationNumberAndName(q); }, keys);
    // The order as bytes, which the store's sorts compare as VKTQuotationSortableObject does.
    entityKindViewRegister<VKTQuotation>(
        type, u"sortableObject"_s, [](VKTQuotation &q) { return sortableObject(q).sortKey(); },
        keys);
    entityKindViewRegister<VKTQuotation>(
        type, u"iconImage"_s, [](VKTQuotation &q) { return iconImage(q); }, keys);
    entityKindViewRegister<VKTQuotation>(
        type, u"attributedName"_s, [](VKTQuotation &q) { return attributedName(q); }, keys);
    entityKindViewRegister<VKTQuotation>(
        type, u"tagsAsString"_s, [](VKTQuotation &q) { return tagsAsString(q); }, keys);
    entityKindViewRegister<VKTQuotation>(
        type, u"validTagsAsString"_s, [](VKTQuotation &q) { return validTagsAsString(q); }, keys);
    entityKindViewRegister<VKTQuotation>(
        type, u"contentType"_s, [](VKTQuotation &q) { return contentType(q); }, keys);
    entityKindViewRegister<VKTQuotation>(
        type, u"rendererType"_s, [](VKTQuotation &q) { return rendererType(q); }, keys);
    entityKindViewRegister<VKTQuotation>(
        type, u"localizedRendererType"_s, [](VKTQuotation &q) { return localizedRendererType(q); },
        keys);

    // The content at the quotation's locator (players and map regions are asked for directly).
    const auto contentKeys = &VKTQuotationView::keyPathsForValuesAffectingContentKey;
    // From here on the keys take their dependencies from contentKeys. A new key that reads the
    // content has to be given the same function, or its list would come from the function for the
    // naming keys.
    entityKindViewRegister<VKTQuotation>(
        type, u"hasTextContent"_s, [](VKTQuotation &q) { return hasTextContent(q); }, contentKeys);
    entityKindViewRegister<VKTQuotation>(
        type, u"textContent"_s, [](VKTQuotation &q) { return textContent(q); }, contentKeys);
    entityKindViewRegister<VKTQuotation>(
        type, u"hasImageContent"_s, [](VKTQuotation &q) { return hasImageContent(q); },
        contentKeys);
    entityKindViewRegister<VKTQuotation>(
        type, u"imageContent"_s, [](VKTQuotation &q) { return imageContent(q); }, contentKeys);
    entityKindViewRegister<VKTQuotation>(
        type, u"hasVideoContent"_s, [](VKTQuotation &q) { return hasVideoContent(q); },
        contentKeys);
    entityKindViewRegister<VKTQuotation>(
        type, u"hasAudioContent"_s, [](VKTQuotation &q) { return hasAudioContent(q); },
        contentKeys);
    entityKindViewRegister<VKTQuotation>(
        type, u"hasGeoContent"_s, [](VKTQuotation &q) { return hasGeoContent(q); }, contentKeys);
}

// Registers the project keys with empty dependency lists, so the table holds no key path that ties
// a project's name, icon or counts to a change elsewhere.
void quotationKindViewRegisterProjectKeys()
{
    using namespace VKTProjectView;
    const VKTEntityType type = VKTEntityTypeProject;
    const auto none = &quotationKindViewNoKeys;
    entityKindViewRegister<VKTProject>(
        type, u"displayName"_s, [](VKTProject &p) { return displayName(p); }, none);
    entityKindViewRegister<VKTProject>(
        type, u"iconImage"_s, [](VKTProject &p) { return iconImage(p); }, none);
    // The counts share one signature, so a table of key and function replaces a lambda for each.
    // The declared pointer type fixes which function each name stands for. The functions take a
    // const project, to which the non-const reference from entityKindViewKind() binds.
    const std::pair<QString, quint64 (*)(const VKTProject &)> counts[] = {
        { u"numberOfDocuments"_s, &numberOfDocuments },
        { u"numberOfDocumentGroups"_s, &numberOfDocumentGroups },
        { u"numberOfQuotations"_s, &numberOfQuotations },
        { u"numberOfTags"_s, &numberOfTags },
        { u"numberOfTagGroups"_s, &numberOfTagGroups },
        { u"numberOfMemos"_s, &numberOfMemos },
        { u"numberOfMemoGroups"_s, &numberOfMemoGroups },
        { u"numberOfNetworks"_s, &numberOfNetworks },
        { u"numberOfNetworkGroups"_s, &numberOfNetworkGroups },
        { u"numberOfQuotationQuotationLinks"_s, &numberOfQuotationQuotationLinks },
        { u"numberOfTagTagLinks"_s, &numberOfTagTagLinks },
    };
    // The registered getter holds its own copy of the function pointer, so it does not refer to
    // this local array after the function returns. A key such as "numberOfMemos" reads as a
    // quint64 inside the QVariant.
    for (const auto &[key, count] : counts)
        entityKindViewRegister<VKTProject>(type, key, count, none);
}

} // namespace

namespace VKTEntityKindViewKeys {

// The same key strings come back for several kinds: "displayName" is registered for projects,
// users, relations and links. The entity type passed with the key keeps these registrations apart.
void registerQuotationUserRelationAndLinkKeys()
{
    quotationKindViewRegisterQuotationKeys();
    quotationKindViewRegisterProjectKeys();

    const auto userKeys = &VKTUserView::keyPathsForValuesAffectingKey;
    entityKindViewRegister<VKTUser>(
        VKTEntityTypeUser, u"displayName"_s, [](VKTUser &u) { return VKTUserView::displayName(u); },
        userKeys);
    entityKindViewRegister<VKTUser>(
        VKTEntityTypeUser, u"iconImage"_s, [](VKTUser &u) { return VKTUserView::iconImage(u); },
        userKeys);

    const auto relationKeys = &VKTRelationView::keyPathsForValuesAffectingKey;
    entityKindViewRegister<VKTRelation>(
        VKTEntityTypeRelation, u"displayName"_s,
        [](VKTRelation &r) { return VKTRelationView::displayName(r); }, relationKeys);
    entityKindViewRegister<VKTRelation>(
        VKTEntityTypeRelation, u"iconImage"_s,
        [](VKTRelation &r) { return VKTRelationView::iconImage(r); }, relationKeys);
    entityKindViewRegister<VKTRelation>(
        VKTEntityTypeRelation, u"formalTypeName"_s,
        [](VKTRelation &r) { return VKTRelationView::formalTypeName(r); }, relationKeys);
    entityKindViewRegister<VKTRelation>(
        VKTEntityTypeRelation, u"colorByUUID"_s,
        [](VKTRelation &r) { return VKTRelationView::colorByUUID(r); }, relationKeys);

    // Reading "displayName" of a quotation-quotation link, for example, fails the first cast in
    // the registered getter, passes the second and so calls the second function given here. The
    // argument order must stay code-code first, then quotation-quotation.
    quotationKindViewRegisterLinkKey(
        u"displayName"_s, [](const VKTTagTagLink &l) { return VKTTagTagLinkView::displayName(l); },
        [](const VKTQuotationQuotationLink &l) {
            return VKTQuotationQuotationLinkView::displayName(l);
        });
    quotationKindViewRegisterLinkKey(
        u"iconImage"_s, [](const VKTTagTagLink &l) { return VKTTagTagLinkView::iconImage(l); },
        [](const VKTQuotationQuotationLink &l) {
            return VKTQuotationQuotationLinkView::iconImage(l);
        });
}

} // namespace VKTEntityKindViewKeys
