// Ephemeral query terms: building their computation terms (the build table, fallbacks to the
// undefined term with and without a log line, refusals of the factory turned into fallbacks),
// caching per context and invalidation up to the root, circular sub-terms, input types.

#include "EphemeralTermsFixture.h"

using namespace Qt::StringLiterals;
using namespace EphemeralTest;

namespace {

// --- Building the computation term --------------------------------------------------------

struct BuildCase
{
    const char *name;
    std::function<VKTEphemeralQueryTermPointer(EphemeralTerms &)> build;
    quint64 operation; // of the computation term made
    bool logsFallback; // "No computation query term for"
};

class EphemeralBuildTable : public EphemeralTerms, public ::testing::WithParamInterface<BuildCase>
{
};

TEST_P(EphemeralBuildTable, BuildsOrFallsBack)
{
    const BuildCase &row = GetParam();
    VKTEphemeralQueryTermPointer term = row.build(*this);
    Platform::CapturingDiagnosticsSink sink(Platform::LogLevel::Info);
    VKTComputationQueryTermPointer built;
    ASSERT_NO_THROW(built = computed(term));
    ASSERT_TRUE(built);
    EXPECT_EQ(built->operation(), row.operation) << term->description().toStdString();
    EXPECT_EQ(hasLine(sink, u"No computation query term for"_s), row.logsFallback);
    EXPECT_TRUE(term->isComputationQueryTermValid());
}

const BuildCase buildCases[] = {
    { "UndefinedSubTermMakesTheParentUndefinedSilently",
      [](EphemeralTerms &) {
          return node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationSetUnion,
                      { node(type(VKTEntityTypeQuotation), 0),
                        node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationAll) });
      },
      VKTComputationQueryOperationUndefined, false },
    { "MembershipOverTwoSubTermsIntersectsThem", [](EphemeralTerms &t) { return codeLinks(t, 2); },
      VKTComputationQueryOperationHasLinkToTag, false },
    { "MembershipWithoutSubTermFallsBack", [](EphemeralTerms &t) { return codeLinks(t, 0); },
      VKTComputationQueryOperationUndefined, true },
    { "DateTestWithoutDateFallsBack",
      [](EphemeralTerms &) {
          return node(type(VKTEntityTypeTag), VKTComputationQueryOperationCreationDate);
      },
      VKTComputationQueryOperationUndefined, true },
    { "NumberTestWithoutNumberFallsBack",
      [](EphemeralTerms &) {
          return node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationNumber);
      },
      VKTComputationQueryOperationUndefined, true },
    { "NegativeNumberIsRefusedByTheFactoryAndFallsBack",
      [](EphemeralTerms &) {
          auto term = node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationNumber);
          term->setComparator(4);
          term->setNumber(-3);
          return term;
      },
      VKTComputationQueryOperationUndefined, true },
    { "ComparatorOutsideTheTableFallsBack",
      [](EphemeralTerms &) {
          auto term = node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationNumber);
          term->setComparator(99);
          term->setNumber(5);
          return term;
      },
      VKTComputationQueryOperationUndefined, true },
    { "IdentityOfAnotherResultTypeFallsBack",
      [](EphemeralTerms &t) { return identity(t.code(u"K"_s), type(VKTEntityTypeMemo)); },
      VKTComputationQueryOperationUndefined, true },
    { "IdentityWithoutEntityFallsBack",
      [](EphemeralTerms &) {
          return node(type(VKTEntityTypeTag), VKTComputationQueryOperationIdentity);
      },
      VKTComputationQueryOperationUndefined, true },
    { "TestWithASubTermListFallsBack",
      [](EphemeralTerms &) {
          auto term = node(type(VKTEntityTypeTag), VKTComputationQueryOperationHasComment);
          term->setSubTerms({});
          return term;
      },
      VKTComputationQueryOperationUndefined, true },
    { "ComplementOfTwoIsRefusedByTheFactoryAndFallsBack",
      [](EphemeralTerms &) {
          return node(type(VKTEntityTypeTag), VKTComputationQueryOperationSetComplement,
                      { node(type(VKTEntityTypeTag), VKTComputationQueryOperationAll),
                        node(type(VKTEntityTypeTag), VKTComputationQueryOperationEmpty) });
      },
      VKTComputationQueryOperationUndefined, true },
    { "GroupWithoutItemTypeFallsBack",
      [](EphemeralTerms &) {
          return node(type(VKTEntityTypeGroup), VKTComputationQueryOperationAll);
      },
      VKTComputationQueryOperationUndefined, true },
    { "OperationAbove40FallsBack",
      [](EphemeralTerms &) { return node(type(VKTEntityTypeTag), 41); },
      VKTComputationQueryOperationUndefined, true },
    { "ResultTypeOfNoKindFallsBack",
      [](EphemeralTerms &) {
          return node(VKTResultTypeMake(99, 0, 0, 0), VKTComputationQueryOperationAll);
      },
      VKTComputationQueryOperationUndefined, true },
    { "NameTestWithoutStringComparesWithTheEmptyString",
      [](EphemeralTerms &) {
          auto term = node(type(VKTEntityTypeTag), VKTComputationQueryOperationName);
          term->setComparator(4);
          return term;
      },
      VKTComputationQueryOperationName, false },
    { "ColourTestWithoutColourAsksForNone",
      [](EphemeralTerms &) {
          return node(type(VKTEntityTypeTag), VKTComputationQueryOperationHasColor);
      },
      VKTComputationQueryOperationHasColor, false },
};

INSTANTIATE_TEST_SUITE_P(Cases, EphemeralBuildTable, ::testing::ValuesIn(buildCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EphemeralTerms, SetOperationWithOneSubTermIsThatSubTermsTerm)
{
    auto all = node(type(VKTEntityTypeTag), VKTComputationQueryOperationAll);
    auto union1 = node(type(VKTEntityTypeTag), VKTComputationQueryOperationSetUnion, { all });
    EXPECT_EQ(computed(union1).get(), computed(all).get());
}

TEST_F(EphemeralTerms, CachesPerContextAndRebuildsTheChangedPathOnly)
{
    VKTTag *first = code(u"A"_s);
    VKTTag *second = code(u"B"_s);
    auto leaf = identity(first, type(VKTEntityTypeTag));
    auto other = node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationAll);
    auto link
        = node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationHasLinkToTag, { leaf });
    auto root
        = node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationSetUnion, { link, other });
    const VKTComputationQueryTermPointer before = computed(root);
    const VKTComputationQueryTermPointer otherBefore = computed(other);
    EXPECT_EQ(computed(root).get(), before.get());

    leaf->setEntity(second);
    EXPECT_FALSE(link->isComputationQueryTermValid());
    EXPECT_FALSE(root->isComputationQueryTermValid());
    EXPECT_TRUE(other->isComputationQueryTermValid());
    const VKTComputationQueryTermPointer after = computed(root);
    EXPECT_NE(after.get(), before.get());
    EXPECT_EQ(after->subTerms().first()->subTerms().first()->arguments().first().objectIDValue(),
              second->objectID());
    EXPECT_EQ(computed(other).get(), otherBefore.get());

    // Back to the first entity: the equal registered term is shared again.
    leaf->setEntity(first);
    EXPECT_EQ(computed(root).get(), before.get());
}

TEST_F(EphemeralTerms, EqualValueLeavesTheTermValid)
{
    auto term = node(type(VKTEntityTypeTag), VKTComputationQueryOperationName);
    term->setString(u"x"_s);
    term->setComparator(4);
    computed(term);
    term->setString(u"x"_s);
    term->setComparator(4);
    term->setOperation(VKTComputationQueryOperationName);
    EXPECT_TRUE(term->isComputationQueryTermValid());
}

TEST_F(EphemeralTerms, AskingWithAnotherContextBuildsThere)
{
    auto term = node(type(VKTEntityTypeTag), VKTComputationQueryOperationAll);
    const VKTComputationQueryTermPointer here = computed(term);
    const VKTComputationQueryTermPointer there
        = term->computationQueryTermForManagedObjectContext(stores.library());
    EXPECT_NE(here.get(), there.get());
    EXPECT_EQ(there->context(), VKTComputationQueries::queryContext(stores.library()));
}

TEST_F(EphemeralTerms, CircularSubTermsAreRefused)
{
    auto child = node(type(VKTEntityTypeTag), VKTComputationQueryOperationAll);
    auto parent = node(type(VKTEntityTypeTag), VKTComputationQueryOperationSetUnion, { child });
    EXPECT_THROW(child->setSubTerms({ parent }), Platform::InternalInconsistency);
    EXPECT_THROW(parent->setSubTerms({ parent }), Platform::InternalInconsistency);
    EXPECT_TRUE(child->subTerms().isEmpty());
}

TEST_F(EphemeralTerms, InputTypes)
{
    EXPECT_EQ(VKTEphemeralQueryTerm::inputTypeForOperation(
                  VKTComputationQueryOperationMemberOfGroup, type(VKTEntityTypeDocument)),
              VKTResultTypeWithItemEntityType(VKTEntityTypeDocument));
    EXPECT_EQ(
        VKTEphemeralQueryTerm::inputTypeForOperation(VKTComputationQueryOperationRelation,
                                                     VKTResultTypeWithLinkType(VKTLinkTypeTagTag)),
        VKTResultTypeWithRelationType(VKTRelationTypeTagTag));
    EXPECT_EQ(VKTEphemeralQueryTerm::inputTypeForOperation(41, type(VKTEntityTypeTag)),
              VKTResultTypeUnknown);
}

} // namespace

namespace {

// --- Change observers, copies and value comparison ----------------------------------------

using Key = VKTEphemeralQueryTerm::Key;

TEST_F(EphemeralTerms, ObserversHearChangedValuesOnlyWithTheirKey)
{
    VKTTag *first = code(u"A"_s);
    auto term = node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationName);
    term->setString(u"x"_s);
    QList<Key> heard;
    const quint64 token = term->addChangeObserver([&](VKTEphemeralQueryTerm &told, Key key) {
        EXPECT_EQ(&told, term.get());
        heard.append(key);
    });
    term->setString(u"x"_s); // equal: nothing
    term->setOperation(VKTComputationQueryOperationName);
    term->setString(u"y"_s);
    term->setComparator(3);
    term->setComparatorOptions(1);
    term->setEntity(first);
    term->setSubTerms({ node(type(VKTEntityTypeTag), VKTComputationQueryOperationAll) });
    term->clearSubTerms();
    term->setResultType(type(VKTEntityTypeTag));
    EXPECT_EQ(heard,
              (QList<Key> { Key::String, Key::Comparator, Key::ComparatorOptions, Key::Entity,
                            Key::SubTerms, Key::SubTerms, Key::ResultType }));
    term->removeChangeObserver(token);
    term->setNumber(5);
    EXPECT_EQ(heard.size(), 7);
}

TEST_F(EphemeralTerms, AnObserverRemovedWhileTellingIsNotTold)
{
    auto term = node(type(VKTEntityTypeTag), VKTComputationQueryOperationAll);
    int second = 0;
    quint64 secondToken = 0;
    term->addChangeObserver(
        [&](VKTEphemeralQueryTerm &told, Key) { told.removeChangeObserver(secondToken); });
    secondToken = term->addChangeObserver([&](VKTEphemeralQueryTerm &, Key) { ++second; });
    term->setFlag(true);
    EXPECT_EQ(second, 0);
}

TEST_F(EphemeralTerms, DeepCopyHasNewNodesWithEqualValues)
{
    VKTTag *tag = code(u"A"_s);
    auto shared = identity(tag, type(VKTEntityTypeTag));
    auto left
        = node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationHasLinkToTag, { shared });
    auto right
        = node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationHasLinkToTag, { shared });
    auto root
        = node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationSetUnion, { left, right });
    root->setComparatorOptions(1);
    const VKTEphemeralQueryTermPointer copy = root->deepCopy();
    ASSERT_NE(copy.get(), root.get());
    EXPECT_EQ(shape(*copy), shape(*root));
    EXPECT_EQ(copy->comparatorOptions(), 1u);
    ASSERT_EQ(copy->subTerms().size(), 2);
    const VKTEphemeralQueryTermPointer copiedShared = copy->subTerms()[0]->subTerms()[0];
    EXPECT_NE(copiedShared.get(), shared.get());
    EXPECT_EQ(copiedShared->entity(), tag);
    // Shared below stays shared, and the copy is apart: changing it leaves the original.
    EXPECT_EQ(copy->subTerms()[1]->subTerms()[0].get(), copiedShared.get());
    EXPECT_TRUE(copy->isEqualToTerm(*root, context()));
    copiedShared->setEntity(code(u"B"_s));
    EXPECT_EQ(shared->entity(), tag);
    EXPECT_FALSE(copy->isEqualToTerm(*root, context()));
}

} // namespace
