// Saved state of ephemeral trees: the round trip of every field, the legacy relation form, group
// entities found by their item type, untrusted values (kinds, ranges, nesting) and validation.

#include "EphemeralTermsFixture.h"

using namespace Qt::StringLiterals;
using namespace EphemeralTest;

namespace {

// --- Saved state -------------------------------------------------------------------------------

TEST_F(EphemeralTerms, StateRoundTripKeepsEveryField)
{
    VKTTag *tag = code(u"K"_s);
    VKTColor *color = VKTColor::defaultColorsForManagedObjectContext(context()).first();
    save();
    auto name = node(type(VKTEntityTypeTag), VKTComputationQueryOperationName);
    name->setString(u"abc"_s);
    name->setComparator(99);
    name->setComparatorOptions(1);
    auto date = node(type(VKTEntityTypeTag), VKTComputationQueryOperationCreationDate);
    date->setDate(QDateTime::fromMSecsSinceEpoch(-86'400'500, Qt::UTC));
    auto colour = node(type(VKTEntityTypeTag), VKTComputationQueryOperationHasColor);
    colour->setColor(color);
    auto smart = node(type(VKTEntityTypeTag), VKTComputationQueryOperationHasComment);
    smart->setFlag(true);
    auto root = node(type(VKTEntityTypeTag), VKTComputationQueryOperationSetUnion,
                     { identity(tag, type(VKTEntityTypeTag)), name, date, colour, smart });

    const QVariantMap state = Restore::stateDataForRestoration(*root);
    EXPECT_FALSE(state.contains(u"Entity"_s));
    EXPECT_TRUE(state.contains(u"Flag"_s));
    EXPECT_TRUE(state.contains(u"comparator"_s));
    const QVariantMap nameState = state.value(u"Terms"_s).toList().at(1).toMap();
    EXPECT_FALSE(nameState.contains(u"Terms"_s));
    EXPECT_FALSE(nameState.contains(u"Date"_s));
    EXPECT_EQ(state.value(u"Terms"_s).toList().at(0).toMap().value(u"Entity"_s).toString(),
              tag->UUID().toString(QUuid::WithoutBraces).toUpper());

    const VKTEphemeralQueryTermPointer back = Restore::restoreTermWithData(state, context());
    EXPECT_EQ(shape(*back), shape(*root));
    EXPECT_EQ(back->subTerms().at(0)->entity(), tag);
    EXPECT_EQ(back->subTerms().at(1)->string(), std::optional<QString>(u"abc"_s));
    EXPECT_EQ(back->subTerms().at(1)->comparator(), 99u);
    EXPECT_EQ(back->subTerms().at(1)->comparatorOptions(), 1u);
    // Whole seconds, before 1970 too.
    EXPECT_EQ(back->subTerms().at(2)->date(),
              std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(-86'400, Qt::UTC)));
    EXPECT_EQ(back->subTerms().at(3)->color(), color);
    EXPECT_TRUE(back->subTerms().at(4)->flag());
    EXPECT_TRUE(Restore::validate(*back));
}

TEST_F(EphemeralTerms, LegacyRelationStateFindsItsRelation)
{
    VKTRelation *relation = VKTRelation::insertInManagedObjectContext(context());
    relation->setRelationTypeValue(VKTRelationTypeTagTag);
    save();
    const QVariantMap legacy {
        { u"ResultEntityType"_s, qint64(VKTEntityTypeRelation) },
        { u"ResultLinkType"_s, qint64(VKTLinkTypeTagTag) },
        { u"Operation"_s, qint64(VKTComputationQueryOperationIdentity) },
        { u"Entity"_s, relation->UUID().toString(QUuid::WithoutBraces).toUpper() },
    };
    const VKTEphemeralQueryTermPointer term = Restore::restoreTermWithData(legacy, context());
    EXPECT_EQ(term->resultType(), VKTResultTypeWithRelationType(VKTRelationTypeTagTag));
    EXPECT_EQ(term->entity(), relation);
}

TEST_F(EphemeralTerms, GroupEntityIsFoundOnlyWithItsItemType)
{
    VKTEntityGroup *codes = group(u"G"_s, VKTEntityTypeTag);
    save();
    auto state = [&](quint64 itemType) {
        return QVariantMap { { u"ResultEntityType"_s, qint64(VKTEntityTypeGroup) },
                             { u"ResultItemEntityType"_s, qint64(itemType) },
                             { u"Operation"_s, qint64(1) },
                             { u"Entity"_s, codes->UUID().toString(QUuid::WithoutBraces) } };
    };
    EXPECT_EQ(Restore::restoreTermWithData(state(VKTEntityTypeTag), context())->entity(), codes);
    EXPECT_EQ(Restore::restoreTermWithData(state(VKTEntityTypeMemo), context())->entity(), nullptr);
}

struct UntrustedCase
{
    const char *name;
    QVariantMap state;
    bool valid;
};

class UntrustedState : public EphemeralTerms, public ::testing::WithParamInterface<UntrustedCase>
{
};

TEST_P(UntrustedState, RestoresWithoutFailingAndValidates)
{
    VKTEphemeralQueryTermPointer term;
    ASSERT_NO_THROW(term = Restore::restoreTermWithData(GetParam().state, context()));
    EXPECT_EQ(Restore::validate(*term), GetParam().valid) << term->description().toStdString();
    // Whatever was restored builds a computation term without an assertion.
    EXPECT_NO_THROW(computed(term));
}

QVariantMap quotationAll()
{
    return { { u"ResultEntityType"_s, qint64(6) }, { u"Operation"_s, qint64(40) } };
}

QVariantMap quotationState(qint64 operation, const QVariantList &terms = {},
                           const QVariantMap &more = {})
{
    QVariantMap state { { u"ResultEntityType"_s, qint64(6) }, { u"Operation"_s, operation } };
    if (!terms.isEmpty())
        state.insert(u"Terms"_s, terms);
    for (auto it = more.begin(); it != more.end(); ++it)
        state.insert(it.key(), it.value());
    return state;
}

QVariantMap nested(int depth, const QVariantMap &innermost = quotationAll())
{
    QVariantMap state = innermost;
    for (int level = 0; level < depth; ++level)
        state = quotationState(21, { state });
    return state;
}

const UntrustedCase untrustedCases[] = {
    { "Empty", {}, true },
    { "PositionWithTwoQuotations", quotationState(29, { quotationAll(), quotationAll() }), true },
    { "PositionWithOne", quotationState(29, { quotationAll() }), false },
    { "PositionWithThree", quotationState(30, { quotationAll(), quotationAll(), quotationAll() }),
      false },
    { "FollowsAtDistanceZero",
      quotationState(34, { quotationAll(), quotationAll() }, { { u"Number"_s, qint64(0) } }),
      true },
    { "FollowsAtDistanceMinusOne",
      quotationState(34, { quotationAll(), quotationAll() }, { { u"Number"_s, qint64(-1) } }),
      false },
    { "NumberOfAnotherKindCountsAsAbsent",
      quotationState(34, { quotationAll(), quotationAll() }, { { u"Number"_s, u"3"_s } }), false },
    { "FractionalNumberCountsAsAbsent",
      quotationState(34, { quotationAll(), quotationAll() }, { { u"Number"_s, 2.5 } }), false },
    { "HasQueryTermIsNeverValid", quotationState(16), false },
    { "SetOperationWithOneSubTerm", quotationState(23, { quotationAll() }), false },
    { "NameWithLessThan",
      { { u"ResultEntityType"_s, qint64(8) },
        { u"Operation"_s, qint64(3) },
        { u"comparator"_s, qint64(0) } },
      false },
    { "NameWithContains",
      { { u"ResultEntityType"_s, qint64(8) },
        { u"Operation"_s, qint64(3) },
        { u"comparator"_s, qint64(99) } },
      true },
    { "EntityTypeAbove15",
      { { u"ResultEntityType"_s, qint64(16) }, { u"Operation"_s, qint64(40) } },
      false },
    { "LinkType4",
      { { u"ResultEntityType"_s, qint64(9) },
        { u"ResultLinkType"_s, qint64(4) },
        { u"Operation"_s, qint64(40) } },
      false },
    { "LegacyRelationWithLinkType9",
      { { u"ResultEntityType"_s, qint64(10) },
        { u"ResultLinkType"_s, qint64(9) },
        { u"Operation"_s, qint64(40) } },
      false },
    { "NegativeOperationCountsAsAbsent", { { u"Operation"_s, qint64(-40) } }, true },
    { "HugeUnsignedOperation", { { u"Operation"_s, QVariant::fromValue(~quint64(0)) } }, false },
    { "TermsOfAnotherKind", quotationState(21, {}, { { u"Terms"_s, u"x"_s } }), false },
    { "TermsEntryOfAnotherKind", quotationState(23, { quotationAll(), qint64(5) }), false },
    { "MalformedEntityText",
      { { u"ResultEntityType"_s, qint64(8) },
        { u"Operation"_s, qint64(1) },
        { u"Entity"_s, u"{not-a-uuid}"_s } },
      true },
    { "DateOfAnotherKind",
      { { u"ResultEntityType"_s, qint64(8) },
        { u"Operation"_s, qint64(7) },
        { u"Date"_s, u"yesterday"_s } },
      false },
    { "DateOutOfRange",
      { { u"ResultEntityType"_s, qint64(8) }, { u"Operation"_s, qint64(7) }, { u"Date"_s, 1e300 } },
      false },
    { "GroupWithoutItemType",
      { { u"ResultEntityType"_s, qint64(11) }, { u"Operation"_s, qint64(40) } },
      false },
    { "NestingWithinTheBound", nested(Restore::maximumDepth), true },
    { "NestingBeyondTheBound", nested(Restore::maximumDepth + 5), false },
    // Cut off at the bound, the innermost node would lose the sub-term that makes it invalid.
    { "NestingBeyondTheBoundEndingInAValidLeaf",
      nested(Restore::maximumDepth, quotationState(40, { quotationAll() })), false },
};

INSTANTIATE_TEST_SUITE_P(Cases, UntrustedState, ::testing::ValuesIn(untrustedCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EphemeralTerms, DeletedEntityLeavesAValidIdentityWithoutEntity)
{
    VKTTag *tag = code(u"K"_s);
    save();
    const QVariantMap state
        = Restore::stateDataForRestoration(*identity(tag, type(VKTEntityTypeTag)));
    context()->deleteObject(tag);
    save();
    const VKTEphemeralQueryTermPointer term = Restore::restoreTermWithData(state, context());
    EXPECT_EQ(term->entity(), nullptr);
    EXPECT_TRUE(Restore::validate(*term));
}

} // namespace
