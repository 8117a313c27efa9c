// Entity filters: which result types each input kind serves (a table of input and result
// types with the shape of the term it builds), the cache of concrete filters and what drops it,
// the filters of the input's own kinds, equality and order-independent hashes, and saved state
// (round trip, the older relation form, deleted entities, values of the wrong kind).

#include "EphemeralTermsFixture.h"

#include "Query/VKTConcreteEntityFilter.h"
#include "Query/VKTEntityFilter.h"

using namespace Qt::StringLiterals;
using namespace EphemeralTest;

namespace {

// Checks entity filters, which combine chosen entities of one input kind in a mode and hand out a
// concrete filter for each result type they can serve. Most tests go from VKTEntityFilter::make()
// to concreteEntityFilterForResultType(), then look at the query term, the pointer or the hash of
// what comes back. The small constexpr functions describe input and result types for the tables,
// and chosen() makes entities that match an input type. Tests of saved state save the context
// first, since restoring looks the entities up there again.
constexpr VKTResultType filterCodesInput { VKTEntityTypeTag, 0, 0, 0 };

// The item type goes into the second slot. A group input without one is not valid, as the table of
// refused states shows.
constexpr VKTResultType filterGroupsInput(VKTEntityType itemType)
{
    return { VKTEntityTypeGroup, itemType, 0, 0 };
}

// The relation type has the fourth slot; the third is for link types. The older saved form tested
// below keeps the relation type under the link key instead.
constexpr VKTResultType filterRelationsInput(VKTRelationType relationType)
{
    return { VKTEntityTypeRelation, 0, 0, relationType };
}

constexpr VKTResultType filterEntities(VKTEntityType entityType)
{
    return { entityType, 0, 0, 0 };
}

// Leaves the relation slot at 0. A link result type that also carries a relation type is a
// different type and is not served.
constexpr VKTResultType filterLinks(VKTLinkType linkType)
{
    return { VKTEntityTypeLink, 0, linkType, 0 };
}

// Base of the plain tests and of the three parameterized classes, so they share the way entities
// are made.
class EntityFilters : public EphemeralTerms
{
public:
    // Sets the type explicitly because restoring a filter matches relations by type as well as by
    // UUID. Within the body the local variable hides the method's name.
    VKTRelation *relation(const QString &name, VKTRelationType relationType)
    {
        auto *relation = VKTRelation::insertInManagedObjectContext(context());
        relation->setName(name);
        relation->setRelationTypeValue(relationType);
        return relation;
    }

    // Two entities of the input kind.
    QSet<VKTEntity *> chosen(const VKTResultType &inputType)
    {
        // Codes and groups have branches of their own, and whatever else comes in is made as a
        // relation, so this helper suits only those three input kinds. Two entities are made so
        // that the mode has something to combine.
        switch (inputType.entityType) {
        case VKTEntityTypeTag:
            return { code(u"A"_s), code(u"B"_s) };
        case VKTEntityTypeGroup:
            return { group(u"A"_s, inputType.itemEntityType),
                     group(u"B"_s, inputType.itemEntityType) };
        default:
            return { relation(u"A"_s, VKTRelationType(inputType.relationType)),
                     relation(u"B"_s, VKTRelationType(inputType.relationType)) };
        }
    }
};

// --- Served result types and their terms -------------------------------------------------------

struct FilterServedCase
{
    // Used as the last part of the test name, hence unique and without spaces or punctuation.
    const char *name;
    VKTResultType inputType;
    VKTResultType resultType;
    const char *shape; // empty: not served
};

class EntityFilterServes : public EntityFilters,
                           public ::testing::WithParamInterface<FilterServedCase>
{
};

TEST_P(EntityFilterServes, ResultTypes)
{
    const FilterServedCase &c = GetParam();
    VKTEntityFilterPointer filter
        = VKTEntityFilter::make(chosen(c.inputType), c.inputType, VKTEntityFilterModeAny);
    VKTConcreteEntityFilterPointer concrete
        = filter->concreteEntityFilterForResultType(c.resultType);
    // An empty shape marks a pair that is not served. The filter is asked twice, so that a refusal
    // remembered from the first request still answers null the second time.
    if (!*c.shape) {
        EXPECT_FALSE(concrete);
        EXPECT_FALSE(filter->concreteEntityFilterForResultType(c.resultType));
        // The checks below dereference the concrete filter, which is null here.
        return;
    }
    ASSERT_TRUE(concrete);
    EXPECT_EQ(concrete->resultType(), c.resultType);
    ASSERT_TRUE(concrete->queryTerm());
    EXPECT_EQ(shape(*concrete->queryTerm()), QString::fromUtf8(c.shape));
    // The filter and its term have to agree on the result type, as the term's results are taken to
    // be of the type that was asked for.
    EXPECT_EQ(concrete->queryTerm()->resultType(), c.resultType);
    // Built once, and the computation term of the tree is no undefined term.
    EXPECT_EQ(concrete->queryTerm().get(), concrete->queryTerm().get());
    // The printed shape covers the query term only. This goes on to the computation term made from
    // it, which must have a real operation.
    EXPECT_NE(computed(concrete->queryTerm())->operation(), VKTComputationQueryOperationUndefined);
}

// Links are built from the entities served for the same input. For codes, the quotation tree
// 13{6}(23{8}(1{8}, 1{8})) appears twice in the row for quotation links, once under 36{9} and once
// under 37{9}, joined by 22{9}. The same 22 joins the branches of the chosen entities in mode All,
// as the cache test shows.
const FilterServedCase filterServedCases[] = {
    { "CodesQuotations", filterCodesInput, filterEntities(VKTEntityTypeQuotation),
      "13{6}(23{8}(1{8}, 1{8}))" },
    { "CodesQuotationLinks", filterCodesInput, filterLinks(VKTLinkTypeQuotationQuotation),
      "22{9}(36{9}(13{6}(23{8}(1{8}, 1{8}))), 37{9}(13{6}(23{8}(1{8}, 1{8}))))" },
    { "CodesCodeLinks", filterCodesInput, filterLinks(VKTLinkTypeTagTag), "" },
    { "CodesDocuments", filterCodesInput, filterEntities(VKTEntityTypeDocument), "" },
    { "CodeRelationsCodeLinks", filterRelationsInput(VKTRelationTypeTagTag),
      filterLinks(VKTLinkTypeTagTag), "38{9}(23{10}(1{10}, 1{10}))" },
    { "CodeRelationsQuotationLinks", filterRelationsInput(VKTRelationTypeTagTag),
      filterLinks(VKTLinkTypeQuotationQuotation), "" },
    { "QuotationRelationsQuotationLinks", filterRelationsInput(VKTRelationTypeQuotationQuotation),
      filterLinks(VKTLinkTypeQuotationQuotation), "38{9}(23{10}(1{10}, 1{10}))" },
    { "DocumentGroupsDocuments", filterGroupsInput(VKTEntityTypeDocument),
      filterEntities(VKTEntityTypeDocument), "9{3}(23{11}(1{11}, 1{11}))" },
    { "DocumentGroupsQuotations", filterGroupsInput(VKTEntityTypeDocument),
      filterEntities(VKTEntityTypeQuotation), "11{6}(9{3}(23{11}(1{11}, 1{11})))" },
    { "DocumentGroupsQuotationLinks", filterGroupsInput(VKTEntityTypeDocument),
      filterLinks(VKTLinkTypeQuotationQuotation),
      "22{9}(36{9}(11{6}(9{3}(23{11}(1{11}, 1{11})))), 37{9}(11{6}(9{3}(23{11}(1{11}, "
      "1{11})))))" },
    { "DocumentGroupsCodeLinks", filterGroupsInput(VKTEntityTypeDocument),
      filterLinks(VKTLinkTypeTagTag), "" },
    { "DocumentGroupsMemos", filterGroupsInput(VKTEntityTypeDocument),
      filterEntities(VKTEntityTypeMemo), "" },
    { "CodeGroupsCodes", filterGroupsInput(VKTEntityTypeTag), filterEntities(VKTEntityTypeTag),
      "9{8}(23{11}(1{11}, 1{11}))" },
    { "CodeGroupsCodeLinks", filterGroupsInput(VKTEntityTypeTag), filterLinks(VKTLinkTypeTagTag),
      "22{9}(36{9}(9{8}(23{11}(1{11}, 1{11}))), 37{9}(9{8}(23{11}(1{11}, 1{11}))))" },
    { "CodeGroupsQuotations", filterGroupsInput(VKTEntityTypeTag),
      filterEntities(VKTEntityTypeQuotation), "" },
    { "MemoGroupsMemos", filterGroupsInput(VKTEntityTypeMemo), filterEntities(VKTEntityTypeMemo),
      "9{7}(23{11}(1{11}, 1{11}))" },
    { "NetworkGroupsNetworks", filterGroupsInput(VKTEntityTypeNetwork),
      filterEntities(VKTEntityTypeNetwork), "9{12}(23{11}(1{11}, 1{11}))" },
    // Groups of code-code links (a link result type with a relation type) are not links of a
    // link type: only the plain result type of each kind is served.
    { "CodeGroupsCodeLinksOfRelation", filterGroupsInput(VKTEntityTypeTag),
      VKTResultType { VKTEntityTypeLink, 0, VKTLinkTypeTagTag, 1 }, "" },
};

// Names each case after its row, so a failure points to the row and not to an index that shifts
// when rows are inserted.
std::string entityFilterServedCaseName(const ::testing::TestParamInfo<FilterServedCase> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EntityFilterServes, ::testing::ValuesIn(filterServedCases),
                         entityFilterServedCaseName);

// --- Cache ---------------------------------------------------------------------------------------

TEST_F(EntityFilters, TheSameConcreteFilterUntilTheModeChanges)
{
    // The mode 0 passed here is VKTEntityFilterModeAny, as the check on the first concrete
    // filter's mode further down confirms.
    VKTEntityFilterPointer filter
        = VKTEntityFilter::make(chosen(filterGroupsInput(VKTEntityTypeDocument)),
                                filterGroupsInput(VKTEntityTypeDocument), 0);
    auto documents
        = filter->concreteEntityFilterForResultType(filterEntities(VKTEntityTypeDocument));
    // Two more result types are requested before the first is asked for again, so a cache with
    // room for just one concrete filter would fail.
    auto quotations
        = filter->concreteEntityFilterForResultType(filterEntities(VKTEntityTypeQuotation));
    auto quotationLinks
        = filter->concreteEntityFilterForResultType(filterLinks(VKTLinkTypeQuotationQuotation));
    ASSERT_TRUE(documents && quotations && quotationLinks);
    EXPECT_NE(documents.get(), quotations.get());
    EXPECT_NE(quotations.get(), quotationLinks.get());
    EXPECT_EQ(
        filter->concreteEntityFilterForResultType(filterEntities(VKTEntityTypeDocument)).get(),
        documents.get());
    EXPECT_EQ(documents->entityFilter().get(), filter.get());

    // A concrete filter fixes its mode when it is made, so changing the mode has to drop the
    // cached ones.
    filter->setMode(VKTEntityFilterModeAll);
    auto renewed = filter->concreteEntityFilterForResultType(filterEntities(VKTEntityTypeDocument));
    ASSERT_TRUE(renewed);
    EXPECT_NE(renewed.get(), documents.get());
    EXPECT_EQ(renewed->mode(), VKTEntityFilterModeAll);
    // The filter handed out earlier keeps its old mode; whoever still holds it does not see it
    // change.
    EXPECT_EQ(documents->mode(), VKTEntityFilterModeAny);
    // In mode All each group gets its own members term and the two are joined outside:
    // 22{3}(9{3}(1{11}), 9{3}(1{11})). In mode Any the groups are joined first, as in
    // 9{3}(23{11}(1{11}, 1{11})). Joining the groups themselves in mode All would look for a
    // common group, not for a document that is in both.
    EXPECT_EQ(shape(*renewed->queryTerm()), u"22{3}(9{3}(1{11}), 9{3}(1{11}))"_s);
}

struct FilterOwnKindsCase
{
    const char *name;
    VKTResultType inputType;
    // Compared as a list, so the order counts: for document groups the documents come before the
    // quotations.
    QList<VKTResultType> resultTypes;
};

class EntityFilterOwnKinds : public EntityFilters,
                             public ::testing::WithParamInterface<FilterOwnKindsCase>
{
};

TEST_P(EntityFilterOwnKinds, AllConcreteFilters)
{
    VKTEntityFilterPointer filter
        = VKTEntityFilter::make(chosen(GetParam().inputType), GetParam().inputType, 0);
    const auto all = filter->allConcreteEntityFilters();
    QList<VKTResultType> types;
    for (const auto &concrete : all)
        types.append(concrete->resultType());
    EXPECT_EQ(types, GetParam().resultTypes);
    // The members are the cached concrete filters.
    for (const auto &concrete : all)
        EXPECT_EQ(filter->concreteEntityFilterForResultType(concrete->resultType()).get(),
                  concrete.get());
}

// The list is narrower than what a filter can serve on request. Codes also serve quotation links,
// and code groups serve code links, but neither is listed here; links appear just for relations,
// which have nothing else to offer in the table above.
const FilterOwnKindsCase filterOwnKindsCases[] = {
    { "Codes", filterCodesInput, { filterEntities(VKTEntityTypeQuotation) } },
    { "DocumentGroups",
      filterGroupsInput(VKTEntityTypeDocument),
      { filterEntities(VKTEntityTypeDocument), filterEntities(VKTEntityTypeQuotation) } },
    { "CodeGroups", filterGroupsInput(VKTEntityTypeTag), { filterEntities(VKTEntityTypeTag) } },
    { "MemoGroups", filterGroupsInput(VKTEntityTypeMemo), { filterEntities(VKTEntityTypeMemo) } },
    { "QuotationRelations",
      filterRelationsInput(VKTRelationTypeQuotationQuotation),
      { filterLinks(VKTLinkTypeQuotationQuotation) } },
};

INSTANTIATE_TEST_SUITE_P(Cases, EntityFilterOwnKinds, ::testing::ValuesIn(filterOwnKindsCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Equality and hashes ------------------------------------------------------------------------

TEST_F(EntityFilters, EqualFiltersHashAlikeWhateverTheOrder)
{
    // Forty entities make it very unlikely that both sets happen to enumerate in the same order.
    QList<VKTEntity *> codes;
    for (int index = 0; index < 40; ++index)
        codes.append(code(u"K%1"_s.arg(index)));
    // Sets filled in opposite orders enumerate differently once they have grown apart.
    QSet<VKTEntity *> forward;
    for (VKTEntity *entity : codes)
        forward.insert(entity);
    QSet<VKTEntity *> backward;
    // The large reserve gives this set a different number of buckets, so its order differs by more
    // than the order of insertion. A hash that mixed its members in sequence would come out
    // different for the two filters.
    backward.reserve(1000);
    for (auto it = codes.crbegin(); it != codes.crend(); ++it)
        backward.insert(*it);
    auto first = VKTEntityFilter::make(forward, filterCodesInput, 0);
    auto second = VKTEntityFilter::make(backward, filterCodesInput, 0);
    EXPECT_TRUE(first->isEqual(*second));
    EXPECT_EQ(first->hash(), second->hash());
    auto concreteFirst
        = first->concreteEntityFilterForResultType(filterEntities(VKTEntityTypeQuotation));
    auto concreteSecond
        = second->concreteEntityFilterForResultType(filterEntities(VKTEntityTypeQuotation));
    // The concrete filters come from two separate caches, so they are different objects and
    // equality has to compare their contents.
    EXPECT_TRUE(concreteFirst->isEqual(*concreteSecond));
    EXPECT_EQ(concreteFirst->hash(), concreteSecond->hash());

    auto otherMode = VKTEntityFilter::make(forward, filterCodesInput, 1);
    EXPECT_FALSE(first->isEqual(*otherMode));
    // Pins that the mode enters the hash. Equality alone would not demand this, as unequal filters
    // may share a hash.
    EXPECT_NE(first->hash(), otherMode->hash());
    // Same kind and mode but one code out of forty, so a comparison that merely looked for common
    // members would fail here.
    auto fewer = VKTEntityFilter::make({ codes.first() }, filterCodesInput, 0);
    EXPECT_FALSE(first->isEqual(*fewer));
}

TEST_F(EntityFilters, NoEntityIsRefused)
{
    // Fixes the exact text of the failure. As make() refuses an empty set, a filter always has at
    // least one entity, and restoring has to deal with an empty result before it gets that far.
    EXPECT_EQ(TavrelTest::reasonOf([] { VKTEntityFilter::make({}, filterCodesInput, 0); }),
              u"Invalid parameter not satisfying: entities.count > 0"_s);
}

TEST_F(EntityFilters, Descriptions)
{
    // With a single code the expected text does not depend on the order in which a set enumerates.
    VKTTag *tag = code(u"A"_s);
    auto filter = VKTEntityFilter::make({ tag }, filterCodesInput, 1);
    const QString ids = u"{("_s + tag->objectID().debugDescription() + u")}"_s;
    // The mode is printed as a number. Passing both values to one arg() call replaces the
    // placeholders in a single step, so a percent sign inside a value could not be mistaken for a
    // placeholder.
    EXPECT_EQ(filter->description(),
              u"EntityFilter(inputType: %1, entities: %2, mode: 1)"_s.arg(
                  NSStringFromVKTResultType(filterCodesInput), ids));
    auto concrete
        = filter->concreteEntityFilterForResultType(filterEntities(VKTEntityTypeQuotation));
    // Same text as the parent filter, with the result type added at the end.
    EXPECT_EQ(concrete->description(),
              u"ConcreteEntityFilter(inputType: %1, entities: %2, mode: 1, resultType: %3)"_s.arg(
                  NSStringFromVKTResultType(filterCodesInput), ids,
                  NSStringFromVKTResultType(filterEntities(VKTEntityTypeQuotation))));
}

// --- Saved state
// -----------------------------------------------------------------------------------

TEST_F(EntityFilters, StateRoundTripsAndFindsOnlyTheInputKind)
{
    VKTRelation *wanted = relation(u"R"_s, VKTRelationTypeQuotationQuotation);
    VKTRelation *other = relation(u"S"_s, VKTRelationTypeTagTag);
    // The same UUID on a relation of another type must not be found.
    other->setUuidData(wanted->uuidData());
    save();
    auto filter = VKTEntityFilter::make({ wanted },
                                        filterRelationsInput(VKTRelationTypeQuotationQuotation), 1);
    const QVariantMap state = filter->stateDataForRestoration();
    // The state keeps the input type slot by slot: 10 from the entity type and 2 from the relation
    // type of the filter made above.
    EXPECT_EQ(state.value(u"InputEntityType"_s), QVariant::fromValue(qint64(10)));
    EXPECT_EQ(state.value(u"InputRelationType"_s), QVariant::fromValue(qint64(2)));
    EXPECT_EQ(state.value(u"Mode"_s), QVariant::fromValue(qint64(1)));
    auto restored = VKTEntityFilter::restoreTermWithData(state, context());
    ASSERT_TRUE(restored);
    // Equality is the real check here: had the relation of the other type been found through the
    // shared UUID, the entity sets would differ.
    EXPECT_TRUE(restored->isEqual(*filter));

    // The older form kept the relation type under the link type.
    QVariantMap older = state;
    // The key has to be removed, not just joined by the older one, so that the relation type can
    // come from the link key alone. The result must equal the filter restored from the newer form.
    older.remove(u"InputRelationType"_s);
    older.insert(u"InputLinkType"_s, qint64(2));
    auto restoredOlder = VKTEntityFilter::restoreTermWithData(older, context());
    ASSERT_TRUE(restoredOlder);
    EXPECT_TRUE(restoredOlder->isEqual(*filter));
}

TEST_F(EntityFilters, StateOfDeletedEntitiesRestoresNothing)
{
    VKTTag *first = code(u"A"_s);
    VKTTag *second = code(u"B"_s);
    save();
    // Taken while both codes exist, and used unchanged for both restores below.
    const QVariantMap state
        = VKTEntityFilter::make({ first, second }, filterCodesInput, 0)->stateDataForRestoration();
    context()->deleteObject(first);
    save();
    auto restored = VKTEntityFilter::restoreTermWithData(state, context());
    ASSERT_TRUE(restored);
    // A deleted entity is dropped and the filter goes on with those that remain.
    EXPECT_EQ(restored->entities(), QSet<VKTEntity *>({ second }));
    context()->deleteObject(second);
    save();
    // With no entity left the restore answers null; it does not run into the exception that make()
    // raises for an empty set.
    EXPECT_FALSE(VKTEntityFilter::restoreTermWithData(state, context()));
}

// A valid state with a few values replaced, so that a refusal can be traced to the replaced
// values.
struct FilterHostileStateCase
{
    const char *name;
    QVariantMap changes; // inserted over a valid state of one code
};

class EntityFilterHostileState : public EntityFilters,
                                 public ::testing::WithParamInterface<FilterHostileStateCase>
{
};

TEST_P(EntityFilterHostileState, RestoresNothing)
{
    VKTTag *tag = code(u"A"_s);
    save();
    QVariantMap state
        = VKTEntityFilter::make({ tag }, filterCodesInput, 0)->stateDataForRestoration();
    // Inserting under an existing key overwrites its value, and the remaining keys stay as the
    // valid state had them.
    for (auto it = GetParam().changes.cbegin(); it != GetParam().changes.cend(); ++it)
        state.insert(it.key(), it.value());
    EXPECT_FALSE(VKTEntityFilter::restoreTermWithData(state, context()));
}

// Wrong types are refused, not converted: the text 8 fails although the number 8 is the right
// entity type for codes. Slots are also checked against each other: codes must not carry an item
// type, and groups must have one, which is missing when only the entity type is changed to 11.
const FilterHostileStateCase filterHostileStateCases[] = {
    { "EntitiesNotAList", { { u"Entities"_s, u"not a list"_s } } },
    { "UUIDOfWrongLength", { { u"Entities"_s, QVariantList { u"1234"_s } } } },
    { "EntityTypeAsString", { { u"InputEntityType"_s, u"8"_s } } },
    { "NegativeEntityType", { { u"InputEntityType"_s, qint64(-8) } } },
    { "EntityTypeBeyondTheModel", { { u"InputEntityType"_s, qint64(99) } } },
    { "CodesWithItemType", { { u"InputItemEntityType"_s, qint64(3) } } },
    { "GroupsWithoutItemType", { { u"InputEntityType"_s, qint64(11) } } },
    { "RelationsOfNoType",
      { { u"InputEntityType"_s, qint64(10) }, { u"InputRelationType"_s, qint64(4) } } },
};

INSTANTIATE_TEST_SUITE_P(Cases, EntityFilterHostileState,
                         ::testing::ValuesIn(filterHostileStateCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
