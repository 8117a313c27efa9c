// Conversion between stored definitions and ephemeral trees: reuse of nodes by position,
// conditional writes (the same tree again announces and rebuilds nothing), refusal of trees
// without a stored form before anything is written, and the round trip of every stored form.

#include "EphemeralTermsFixture.h"

using namespace Qt::StringLiterals;
using namespace EphemeralTest;

namespace {

// --- Stored definitions ------------------------------------------------------------------------

class StoredConversion : public EphemeralTerms
{
public:
    // Sub-terms are attached in list order, and the tests rely on that order: they read subTerms()
    // by index, and updates match nodes by position.
    VKTQueryTerm *stored(quint64 operation, const QList<VKTQueryTerm *> &subTerms = {})
    {
        VKTQueryTerm *term = VKTQueryTerm::insertInManagedObjectContext(context());
        term->setOperationValue(operation);
        for (VKTQueryTerm *subTerm : subTerms)
            term->addSubTermsObject(subTerm);
        return term;
    }
    // A smart code owning \a root, so that the tree has quotations as its result type.
    VKTTag *owner(VKTQueryTerm *root)
    {
        VKTTag *tag = code(u"Smart"_s);
        tag->setQueryTerm(root);
        return tag;
    }
    // Counts from the call to observeChanges() and is not reset, so a test expects 0 only for what
    // it does after that call.
    int changeNotifications = 0;
    Platform::NotificationCenter::ObserverToken token {};
    // Call this once per test, after the setup has been saved. Notifications from building the
    // fixture data then stay out of the count. A second call would overwrite the token and leave
    // the first registration without a way to remove it.
    void observeChanges()
    {
        token = Platform::NotificationCenter::defaultCenter().addObserver(
            Platform::NSManagedObjectContextObjectsDidChangeNotification, context(),
            [this](const Platform::Notification &) { ++changeNotifications; });
    }
    void TearDown() override
    {
        // The observer captures this, so it has to be gone before the fixture is destroyed. This
        // also runs for tests that did not observe anything, with the token still in its initial
        // value.
        Platform::NotificationCenter::defaultCenter().removeObserver(token);
    }
};

// The edited tree lists C, A against the stored A, B, C. Matching goes by position and not by
// code: the first node changes from A to C, the second from B to A, and the third is deleted
// although it already represented C.
TEST_F(StoredConversion, UnionOfThreeUpdatedWithUnionOfTwoReusesTwoNodesAndDeletesTheThird)
{
    VKTTag *a = code(u"A"_s);
    VKTTag *b = code(u"B"_s);
    VKTTag *c = code(u"C"_s);
    VKTQueryTerm *first = VKTQueryTerm::identityTermForTag(a, context());
    VKTQueryTerm *second = VKTQueryTerm::identityTermForTag(b, context());
    VKTQueryTerm *third = VKTQueryTerm::identityTermForTag(c, context());
    VKTQueryTerm *root = stored(VKTQueryOperationUnion, { first, second, third });
    owner(root);
    save();

    auto edited
        = node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationSetUnion,
               { node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationHasLinkToTag,
                      { identity(c, type(VKTEntityTypeTag)) }),
                 node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationHasLinkToTag,
                      { identity(a, type(VKTEntityTypeTag)) }) });
    Platform::Error error;
    ASSERT_TRUE(VKTQueryTermEphemeral::updateWithEphemeralQueryTerm(root, *edited, &error));
    const QList<VKTQueryTerm *> subTerms = root->subTerms();
    ASSERT_EQ(subTerms.size(), 2);
    EXPECT_EQ(subTerms.at(0), first);
    EXPECT_EQ(subTerms.at(1), second);
    EXPECT_EQ(first->representedTag(), c);
    EXPECT_EQ(second->representedTag(), a);
    // Checked while the deletion is still pending, before the save that follows.
    EXPECT_TRUE(third->isDeleted());
    // Clears the pending changes of the first update, so that hasChanges() below speaks only for
    // the second one.
    save();

    // The same tree again: nothing is written, nothing is announced, nothing is rebuilt.
    const VKTComputationQueryTermPointer built
        = VKTQueryTermComputation::computationQueryTerm(root);
    observeChanges();
    ASSERT_TRUE(VKTQueryTermEphemeral::updateWithEphemeralQueryTerm(root, *edited, &error));
    // Change notifications are delivered when pending changes are processed. Without this call a
    // count of 0 could merely mean that nothing had been delivered yet.
    context()->processPendingChanges();
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(changeNotifications, 0);
    // Compares addresses: the stored computation term must be the very object built before the
    // update, not an equal one built again.
    EXPECT_EQ(VKTQueryTermComputation::storedComputationQueryTerm(root).get(), built.get());

    // With four: a new fourth node is appended and filled.
    auto four = node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationSetUnion,
                     { edited->subTerms().at(0), edited->subTerms().at(1),
                       node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationEmpty),
                       node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationHasLinkToTag,
                            { identity(b, type(VKTEntityTypeTag)) }) });
    // The root has two sub-terms at this point, so positions 0 and 1 are matched with the
    // unchanged operands and positions 2 and 3 both need new nodes.
    ASSERT_TRUE(VKTQueryTermEphemeral::updateWithEphemeralQueryTerm(root, *four, &error));
    ASSERT_EQ(root->subTerms().size(), 4);
    EXPECT_EQ(root->subTerms().at(2)->operationValue(), quint64(VKTQueryOperationEmpty));
    EXPECT_EQ(root->subTerms().at(3)->representedTag(), b);
}

// Every level above the name test is convertible, so a conversion that wrote while descending
// would already have turned the root into an intersection before it failed. The root must still be
// a union of two afterwards.
TEST_F(StoredConversion, TreeInvalidAtItsDeepestNodeWritesNothing)
{
    VKTTag *a = code(u"A"_s);
    VKTQueryTerm *first = VKTQueryTerm::identityTermForTag(a, context());
    VKTQueryTerm *root = stored(VKTQueryOperationUnion, { first, stored(VKTQueryOperationEmpty) });
    owner(root);
    save();
    observeChanges();

    // Two levels down, a name test has no stored form.
    auto nameTest = node(type(VKTEntityTypeTag), VKTComputationQueryOperationName);
    auto edited
        = node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationSetIntersect,
               { node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationEmpty),
                 node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationSetComplement,
                      { node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationHasLinkToTag,
                             { nameTest }) }) });
    Platform::Error error;
    EXPECT_FALSE(VKTQueryTermEphemeral::updateWithEphemeralQueryTerm(root, *edited, &error));
    EXPECT_EQ(error.domain(), VKTQueryErrorDomain);
    context()->processPendingChanges();
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(changeNotifications, 0);
    EXPECT_EQ(root->operationValue(), quint64(VKTQueryOperationUnion));
    EXPECT_EQ(root->subTerms().size(), 2);
}

struct RefusedCase
{
    // Becomes the last part of the test name, so it must be unique in the table and use only
    // characters GoogleTest accepts there.
    const char *name;
    // Runs inside the test body and receives the fixture, because codes and groups can only be
    // created once its context exists.
    std::function<VKTEphemeralQueryTermPointer(EphemeralTerms &)> build;
};

class StoredConversionRefusals : public StoredConversion,
                                 public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(StoredConversionRefusals, RefusesWithoutWriting)
{
    // Built before save(), so that codes or groups the builder inserts are saved too. Otherwise
    // they would count as changes in the last check, even when the refused update wrote nothing.
    VKTEphemeralQueryTermPointer edited = GetParam().build(*this);
    VKTQueryTerm *root = stored(VKTQueryOperationEmpty);
    owner(root);
    save();
    Platform::Error error;
    EXPECT_FALSE(VKTQueryTermEphemeral::updateWithEphemeralQueryTerm(root, *edited, &error));
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    EXPECT_FALSE(context()->hasChanges());
}

const RefusedCase refusedCases[] = {
    { "UndefinedOperation",
      [](EphemeralTerms &) { return node(type(VKTEntityTypeQuotation), 0); } },
    { "LinkToCodeWithTwoOperands", [](EphemeralTerms &t) { return codeLinks(t, 2); } },
    { "MembershipOverANonIdentity",
      [](EphemeralTerms &) {
          // The operand has the group result type that membership takes, so what is refused is its
          // operation, which is not an identity.
          return node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationMemberOfGroup,
                      { node(VKTResultTypeMake(VKTEntityTypeGroup, VKTEntityTypeQuotation, 0, 0),
                             VKTComputationQueryOperationAll) });
      } },
    { "CodeWhereAGroupBelongs",
      [](EphemeralTerms &t) {
          // The identity declares a group type but holds a code. Looking at the declared type
          // alone would let it through; the entity itself has to be checked.
          return node(
              type(VKTEntityTypeQuotation), VKTComputationQueryOperationMemberOfGroup,
              { identity(t.code(u"K"_s),
                         VKTResultTypeMake(VKTEntityTypeGroup, VKTEntityTypeQuotation, 0, 0)) });
      } },
    { "GroupWhereACodeBelongs",
      [](EphemeralTerms &t) {
          // The reverse mismatch: the declared type is that of a code, the entity is a group.
          return node(type(VKTEntityTypeQuotation), VKTComputationQueryOperationHasLinkToTag,
                      { identity(t.group(u"G"_s, VKTEntityTypeTag), type(VKTEntityTypeTag)) });
      } },
    { "OperationAbove40", [](EphemeralTerms &) { return node(type(VKTEntityTypeQuotation), 41); } },
};

INSTANTIATE_TEST_SUITE_P(Cases, StoredConversionRefusals, ::testing::ValuesIn(refusedCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoredConversion, StoredFormsSurviveTheRoundTrip)
{
    VKTTag *a = code(u"A"_s);
    VKTTag *b = code(u"B"_s);
    VKTEntityGroup *codeGroup = group(u"G"_s, VKTEntityTypeTag);
    VKTQueryTerm *follows = stored(VKTQueryOperationFollows,
                                   { VKTQueryTerm::identityTermForTag(a, context()),
                                     VKTQueryTerm::identityTermForTag(b, context()) });
    // The distance does not appear in the shape text below, so it gets its own check after the
    // conversion.
    follows->setMaxDistanceValue(3);
    VKTQueryTerm *root
        = stored(VKTQueryOperationIntersection,
                 { VKTQueryTerm::identityTermForEntityGroup(codeGroup, context()),
                   stored(VKTQueryOperationComplement, { stored(VKTQueryOperationAllDescendants) }),
                   follows, stored(VKTQueryOperationEmpty) });
    // stored() sets no entity, so the descendants node gets its code here, reached as the first
    // child of the second sub-term.
    root->subTerms().at(1)->subTerms().first()->setRepresentedTag(a);
    owner(root);
    save();

    const VKTEphemeralQueryTermPointer converted
        = VKTQueryTermEphemeral::newEphemeralQueryTerm(root);
    // Eight stored nodes become fourteen. A stored code expands to two nested nodes, 13{6}(1{8}),
    // and the stored group to three, 13{6}(9{8}(1{11})). The operands keep the stored order, so
    // the third one is the follows term with its two codes.
    EXPECT_EQ(shape(*converted),
              u"22{6}(13{6}(9{8}(1{11})), 21{6}(13{6}(26{8}(1{8}))), 34{6}(13{6}(1{8}), "
              u"13{6}(1{8})), 39{6})"_s);
    EXPECT_EQ(converted->subTerms().at(2)->number(), std::optional<qint64>(3));
    observeChanges();
    Platform::Error error;
    // Writing the converted tree back must fold those nested nodes into the same eight stored
    // ones; any difference would show up as a change or a notification below.
    ASSERT_TRUE(VKTQueryTermEphemeral::updateWithEphemeralQueryTerm(root, *converted, &error))
        << error.localizedDescription().toStdString();
    context()->processPendingChanges();
    EXPECT_FALSE(context()->hasChanges());
    EXPECT_EQ(changeNotifications, 0);
}

// An identity without an entity is not refused like the cases above: the update succeeds, stores
// the undefined operation and clears the code the node represented.
TEST_F(StoredConversion, MissingEntityStoresTheUndefinedOperation)
{
    VKTTag *a = code(u"A"_s);
    VKTQueryTerm *root = VKTQueryTerm::identityTermForTag(a, context());
    owner(root);
    save();
    VKTEphemeralQueryTermPointer converted = VKTQueryTermEphemeral::newEphemeralQueryTerm(root);
    // The entity sits on the operand, not on the converted root, because a stored code converts to
    // a link node over an identity.
    converted->subTerms().first()->setEntity(nullptr);
    ASSERT_TRUE(VKTQueryTermEphemeral::updateWithEphemeralQueryTerm(root, *converted));
    EXPECT_EQ(root->operationValue(), quint64(VKTQueryOperationUndefined));
    EXPECT_EQ(root->representedTag(), nullptr);
}

} // namespace
