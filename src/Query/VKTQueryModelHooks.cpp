/*
 * Lets model objects answer string keys such as "linkedWithTags" or "usedTagsCount" from
 * computation query terms. Static lists give each class its families of derived keys, and
 * derivedKeysOf() expands a family into four keys. derivedKey() picks the table for an object's
 * class, and from its answer derivedValueForKey() computes the value while
 * keyPathsAffectingDerivedKey() names the paths it depends on. install() registers these functions
 * with the model layer, together with two hooks for stored query terms.
 */
#include "Query/VKTQueryModelHooks.h"

#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTQueryHooks.h"
#include "Platform/Foundation/ObjectValue.h"
#include "Query/VKTDocument+VKTQueries.h"
#include "Query/VKTEntity+VKTQueries.h"
#include "Query/VKTEntityGroup+VKTQueries.h"
#include "Query/VKTMemo+VKTQueries.h"
#include "Query/VKTNetwork+VKTQueries.h"
#include "Query/VKTQueryTerm+VKTComputation.h"
#include "Query/VKTQuotation+VKTQueries.h"
#include "Query/VKTTag+VKTQueries.h"

#include <QHash>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One derived relationship read by key: its base name and the getter of its term. The keys are
// the base name (the result), the base name with "Count" (the result count), "valid" with the
// capitalised base name (the valid result) and the base name with "ComputationQueryTerm".
struct DerivedFamily
{
    QString baseName;
    // Takes the base class so that getters of different classes fit in one list; termOf() adapts
    // those that want a subclass.
    VKTComputationQueryTermPointer (*term)(VKTEntity *entity);
    // A group's members follow its item type as well (the term is rebuilt for a new one).
    bool followsItemEntityType = false;
};

// The getter is a template argument, so each class and getter pair becomes a plain function whose
// address fits DerivedFamily::term. An entity of another class, or null, gives a null term and the
// getter is not called.
template<class T, VKTComputationQueryTermPointer (*Getter)(T *)>
VKTComputationQueryTermPointer termOf(VKTEntity *entity)
{
    T *object = dynamic_cast<T *>(entity);
    return object ? Getter(object) : nullptr;
}

enum class DerivedForm { Result, Count, ValidResult, Term };

// What a key string stands for: the family whose term to ask for, and which reading of that term
// is wanted.
struct DerivedKey
{
    // Points into one of the static family lists and is not owned. The address also serves as the
    // key for the terms kept on an object, so it has to stay the same between reads.
    const DerivedFamily *family = nullptr;
    DerivedForm form = DerivedForm::Result;
};

using DerivedKeys = QHash<QString, DerivedKey>;

// The table stores addresses of the list's elements, so the list must outlive it and must not
// change afterwards. The static lists below meet this; a temporary list would leave the pointers
// dangling.
DerivedKeys derivedKeysOf(const QList<DerivedFamily> &families)
{
    DerivedKeys keys;
    for (const DerivedFamily &family : families) {
        const QString &base = family.baseName;
        // Only the first letter is raised and the rest is kept, so "linkedWithTags" is found under
        // "validLinkedWithTags".
        const QString capitalised = base.left(1).toUpper() + base.mid(1);
        keys.insert(base, { &family, DerivedForm::Result });
        keys.insert(base + u"Count"_s, { &family, DerivedForm::Count });
        keys.insert(u"valid"_s + capitalised, { &family, DerivedForm::ValidResult });
        keys.insert(base + u"ComputationQueryTerm"_s, { &family, DerivedForm::Term });
    }
    return keys;
}

// The families of each class; every entity also has its all-groups family.
const QList<DerivedFamily> &entityFamilies()
{
    // This getter already takes a VKTEntity, so it needs no termOf() adapter.
    static const QList<DerivedFamily> families {
        { u"allGroups"_s, &VKTEntityQueries::allGroupsComputationQueryTerm },
    };
    return families;
}

const QList<DerivedFamily> &tagFamilies()
{
    using namespace VKTTagQueries;
    // The unqualified getter names resolve through the using directive above. Getters of other
    // classes share some of these names, which is why each directive stays inside its own
    // function.
    static const QList<DerivedFamily> families {
        { u"linkedWithTags"_s, &termOf<VKTTag, linkedWithTagsComputationQueryTerm> },
        { u"linkedWithQuotations"_s, &termOf<VKTTag, linkedWithQuotationsComputationQueryTerm> },
        { u"linkedWithMemos"_s, &termOf<VKTTag, linkedWithMemosComputationQueryTerm> },
        { u"memberOfGroups"_s, &termOf<VKTTag, memberOfGroupsComputationQueryTerm> },
        { u"linkedInDocuments"_s, &termOf<VKTTag, linkedInDocumentsComputationQueryTerm> },
        { u"linkedInDocumentGroups"_s,
          &termOf<VKTTag, linkedInDocumentGroupsComputationQueryTerm> },
        { u"cooccurringTags"_s, &termOf<VKTTag, cooccurringTagsComputationQueryTerm> },
    };
    return families;
}

const QList<DerivedFamily> &quotationFamilies()
{
    using namespace VKTQuotationQueries;
    static const QList<DerivedFamily> families {
        { u"linkedWithTags"_s, &termOf<VKTQuotation, linkedWithTagsComputationQueryTerm> },
        { u"linkedWithQuotations"_s,
          &termOf<VKTQuotation, linkedWithQuotationsComputationQueryTerm> },
        { u"linkedWithMemos"_s, &termOf<VKTQuotation, linkedWithMemosComputationQueryTerm> },
        { u"linkedWithTagGroups"_s,
          &termOf<VKTQuotation, linkedWithTagGroupsComputationQueryTerm> },
    };
    return families;
}

const QList<DerivedFamily> &memoFamilies()
{
    using namespace VKTMemoQueries;
    static const QList<DerivedFamily> families {
        { u"linkedWithTags"_s, &termOf<VKTMemo, linkedWithTagsComputationQueryTerm> },
        { u"linkedWithQuotations"_s, &termOf<VKTMemo, linkedWithQuotationsComputationQueryTerm> },
        { u"linkedWithMemos"_s, &termOf<VKTMemo, linkedWithMemosComputationQueryTerm> },
        { u"memberOfGroups"_s, &termOf<VKTMemo, memberOfGroupsComputationQueryTerm> },
    };
    return families;
}

const QList<DerivedFamily> &groupFamilies()
{
    using namespace VKTEntityGroupQueries;
    // The true sets followsItemEntityType, which makes keyPathsAffectingDerivedKey() list
    // "itemEntityType" for all keys of these two families.
    static const QList<DerivedFamily> families {
        { u"allEntities"_s, &termOf<VKTEntityGroup, allEntitiesComputationQueryTerm>, true },
        { u"allQuotations"_s, &termOf<VKTEntityGroup, allQuotationsComputationQueryTerm>, true },
    };
    return families;
}

const QList<DerivedFamily> &networkFamilies()
{
    using namespace VKTNetworkQueries;
    static const QList<DerivedFamily> families {
        { u"memberOfGroups"_s, &termOf<VKTNetwork, memberOfGroupsComputationQueryTerm> },
    };
    return families;
}

const QList<DerivedFamily> &documentFamilies()
{
    using namespace VKTDocumentQueries;
    static const QList<DerivedFamily> families {
        { u"allQuotations"_s, &termOf<VKTDocument, allQuotationsComputationQueryTerm> },
        { u"memberOfGroups"_s, &termOf<VKTDocument, memberOfGroupsComputationQueryTerm> },
        { u"usedTags"_s, &termOf<VKTDocument, usedTagsComputationQueryTerm> },
        { u"usedTagGroups"_s, &termOf<VKTDocument, usedTagGroupsComputationQueryTerm> },
    };
    return families;
}

// The derived key \a key of \a object's class; a class's own families before the all-groups
// family of every entity.
std::optional<DerivedKey> derivedKey(const VKTModelObject *object, const QString &key)
{
    // Every key found past this point belongs to a VKTEntity; derivedValueForKey() relies on that
    // for its static_cast.
    if (!dynamic_cast<const VKTEntity *>(object))
        return std::nullopt;
    const auto find = [&key](const DerivedKeys &keys) -> std::optional<DerivedKey> {
        const auto it = keys.constFind(key);
        return it == keys.cend() ? std::nullopt : std::optional<DerivedKey>(*it);
    };
    std::optional<DerivedKey> found;
    if (dynamic_cast<const VKTTag *>(object)) {
        // Built on the first lookup for a tag and kept from then on; the other classes do the same
        // with their own tables.
        static const DerivedKeys keys = derivedKeysOf(tagFamilies());
        found = find(keys);
    } else if (dynamic_cast<const VKTQuotation *>(object)) {
        static const DerivedKeys keys = derivedKeysOf(quotationFamilies());
        found = find(keys);
    } else if (dynamic_cast<const VKTMemo *>(object)) {
        static const DerivedKeys keys = derivedKeysOf(memoFamilies());
        found = find(keys);
    } else if (dynamic_cast<const VKTEntityGroup *>(object)) {
        static const DerivedKeys keys = derivedKeysOf(groupFamilies());
        found = find(keys);
    } else if (dynamic_cast<const VKTNetwork *>(object)) {
        static const DerivedKeys keys = derivedKeysOf(networkFamilies());
        found = find(keys);
    } else if (dynamic_cast<const VKTDocument *>(object)) {
        static const DerivedKeys keys = derivedKeysOf(documentFamilies());
        found = find(keys);
    }
    if (found)
        return found;
    // Reached when the class has no such key or is none of those above, so "allGroupsCount" on a
    // tag is answered from here.
    static const DerivedKeys keys = derivedKeysOf(entityFamilies());
    return find(keys);
}

QVariant entitySetVariant(const QSet<VKTEntity *> &entities)
{
    return VKTEntityQueries::entitySetValue(entities);
}

// Every term a key read has handed out, per object and family. An observer of a path through
// the term key watches the term it read; a family whose term is replaced (a group's, for a new
// item type) must not free that term before the observer has moved on, even when something
// else asks for the new term first. The list holds one term per description the family had.
using HandedOutTerms = std::shared_ptr<VKTComputationQueryTerms>;

void keepHandedOutTerm(VKTModelObject *object, const DerivedFamily *family,
                       const VKTComputationQueryTermPointer &term)
{
    if (!term)
        return;
    // With nothing stored yet this yields a null pointer, and a new list is made. The stored
    // variant shares ownership of the list, so a term appended later is seen there without storing
    // it again.
    HandedOutTerms terms = object->associatedValue(family).value<HandedOutTerms>();
    if (!terms) {
        terms = std::make_shared<VKTComputationQueryTerms>();
        object->setAssociatedValue(family, QVariant::fromValue(terms));
    }
    // Reading the same term repeatedly must not make the list grow.
    if (!terms->contains(term))
        terms->append(term);
}

// Answers false and leaves the value untouched when the key is not a derived one, so the caller
// can tell an unknown key from an empty result.
bool derivedValueForKey(VKTModelObject *object, const QString &key, QVariant *value)
{
    const std::optional<DerivedKey> found = derivedKey(object, key);
    if (!found)
        return false;
    // The term is fetched anew on each read instead of being remembered here, so a group whose
    // item type changed gives its current term.
    const VKTComputationQueryTermPointer term
        = found->family->term(static_cast<VKTEntity *>(object));
    switch (found->form) {
    case DerivedForm::Result:
        *value = entitySetVariant(VKTEntityQueries::resultOf(term));
        break;
    case DerivedForm::Count:
        *value = QVariant::fromValue(VKTEntityQueries::resultCountOf(term));
        break;
    case DerivedForm::ValidResult:
        *value = VKTEntityQueries::validResultValueOf(term);
        break;
    case DerivedForm::Term:
        // The variant is made from the bare pointer and takes no share in the term, so the object
        // is given one first.
        keepHandedOutTerm(object, found->family, term);
        *value = Platform::objectVariant(term.get());
        break;
    }
    return true;
}

// Names what an observer of a derived key has to watch. On a group, "allQuotationsCount" gives
// "itemEntityType" and "allQuotationsComputationQueryTerm.resultCount"; on a tag,
// "validLinkedWithTags" gives only "linkedWithTagsComputationQueryTerm.validResult".
QStringList keyPathsAffectingDerivedKey(const VKTModelObject *object, const QString &key)
{
    const std::optional<DerivedKey> found = derivedKey(object, key);
    if (!found)
        return {};
    QStringList keys;
    if (found->family->followsItemEntityType)
        keys.append(u"itemEntityType"_s);
    // Built from the base name, not from the key asked for, and must be spelled as derivedKeysOf()
    // spells it, or the path would lead to no derived key.
    const QString term = found->family->baseName + u"ComputationQueryTerm"_s;
    switch (found->form) {
    case DerivedForm::Result:
        keys.append(term + u".result"_s);
        break;
    case DerivedForm::Count:
        keys.append(term + u".resultCount"_s);
        break;
    case DerivedForm::ValidResult:
        keys.append(term + u".validResult"_s);
        break;
    // The term key does not depend on itself; at most the item type added above affects it.
    case DerivedForm::Term:
        break;
    }
    return keys;
}

} // namespace

namespace VKTEntityQueries {

// Accepts a plain base name only: "usedTags" on a document gives its term, while "usedTagsCount"
// is a known key of another form and gives null, as do an unknown name and a null entity.
VKTComputationQueryTermPointer derivedComputationQueryTerm(VKTEntity *entity,
                                                           const QString &baseName)
{
    const std::optional<DerivedKey> found = entity ? derivedKey(entity, baseName) : std::nullopt;
    if (!found || found->form != DerivedForm::Result)
        return nullptr;
    return found->family->term(entity);
}

} // namespace VKTEntityQueries

namespace VKTQueryModelHooks {

// Fills in four plain function pointers and passes them on in one call. Two lead to the
// computation of stored query terms, the other two to the derived keys above.
void install()
{
    VKTQueryHooks hooks;
    hooks.queryTermDidAwake = &VKTQueryTermComputation::queryTermDidAwake;
    hooks.queryTermStopObservations = &VKTQueryTermComputation::stopOptionalObservations;
    hooks.derivedValueForKey = &derivedValueForKey;
    hooks.keyPathsAffectingDerivedKey = &keyPathsAffectingDerivedKey;
    VKTModelQueryHooks::install(hooks);
}

} // namespace VKTQueryModelHooks
