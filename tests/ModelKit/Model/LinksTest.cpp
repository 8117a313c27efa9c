// Links: their consistency checks, the link map they read, their backups and directed links.
//
// The consistency cases are one table: for each link kind a duplicate, a link in the reverse
// direction and a link of an entity to itself, with the code each must give (6, 7 or none). The
// map cases are those a stale or disk-only map gets wrong: a duplicate whose first link is
// unsaved in the parent of the validating child context, a link deleted in the context, links
// that miss an end (no null keys), links that differ only by relation, and an end that was
// never inserted. Backups and directed links are checked where they keep state: an end set to
// none, links fetched from the store (backups from the stored IDs, no objects made for the
// ends), the cached directed-link list that must stay the same object until its links change,
// the two directions of one link, and ends that were freed and must be fetched again by their
// IDs.

#include "TestSupport/TavrelTest.h"

#include "../ModelStores.h"
#include "Common/VKTWeakReferenceKey.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTLayer.h"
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
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/VKTModelErrors.h"
#include "ModelKit/Validation/VKTLinkMap.h"
#include "Platform/Foundation/Error.h"

using namespace Qt::StringLiterals;

namespace {

// The codes of an error, also when the save combined several.
QList<qint64> codesOf(const Platform::Error &error)
{
    QList<qint64> codes;
    const QList<Platform::Error> errors = error.code() == Platform::ValidationMultipleErrorsError
        ? error.detailedErrors()
        : QList<Platform::Error> { error };
    for (const Platform::Error &each : errors) {
        EXPECT_EQ(each.domain(), VKTModelErrorDomain);
        codes.append(each.code());
    }
    return codes;
}

class LinkFixture
{
public:
    LinkFixture()
    {
        VKTModel::setUseExtendedValidations(context(), true);
        VKTDocument *document = VKTDocument::insertInManagedObjectContext(context());
        document->setNumberValue(1);
        VKTLayer *layer = VKTLayer::insertInManagedObjectContext(context());
        layer->setDocument(document);
        for (int i = 0; i < 2; ++i) {
            tags[i] = VKTTag::insertInManagedObjectContext(context());
            tags[i]->setName(i == 0 ? u"Alpha"_s : u"Beta"_s);
            memos[i] = VKTMemo::insertInManagedObjectContext(context());
            memos[i]->setName(i == 0 ? u"First"_s : u"Second"_s);
            quotations[i] = VKTQuotation::insertInManagedObjectContext(context());
            quotations[i]->setLayer(layer);
            quotations[i]->setNumberValue(quint64(i + 1));
        }
    }

    VKTManagedObjectContext *context() const { return stores.project(); }

    // A new link of \a type in \a in (the project context by default) from end \a from to end
    // \a to of the type's kinds (0 or 1), found again in that context.
    VKTLink *link(VKTLinkType type, int from, int to, Platform::ManagedObjectContext *in = nullptr)
    {
        in = in ? in : context();
        const auto there = [in](VKTEntity *entity) {
            return dynamic_cast<VKTEntity *>(in->objectWithID(entity->objectID()));
        };
        auto *link = dynamic_cast<VKTLink *>(in->insertNewObject(VKTEntityNameFromLinkType(type)));
        const auto ends = [&](VKTEntityType kind, int index) -> VKTEntity * {
            switch (kind) {
            case VKTEntityTypeTag:
                return there(tags[index]);
            case VKTEntityTypeMemo:
                return there(memos[index]);
            default:
                return there(quotations[index]);
            }
        };
        link->setToOne(u"source"_s, ends(VKTLinkSourceTypeFromLinkType(type), from));
        link->setToOne(u"target"_s, ends(VKTLinkTargetTypeFromLinkType(type), to));
        return link;
    }

    ModelKitTest::ModelStores stores;
    VKTTag *tags[2] = {};
    VKTMemo *memos[2] = {};
    VKTQuotation *quotations[2] = {};
};

enum class Second { Duplicate, Reverse, None };

struct ConsistencyCase
{
    const char *name;
    VKTLinkType type;
    int from, to; // the first link's ends
    Second second;
    qint64 expected; // 0: the save passes
};

void PrintTo(const ConsistencyCase &c, std::ostream *os)
{
    *os << c.name;
}

class LinkConsistency : public ::testing::TestWithParam<ConsistencyCase>, public LinkFixture
{
};

TEST_P(LinkConsistency, SaveReportsTheTableCode)
{
    const ConsistencyCase &c = GetParam();
    link(c.type, c.from, c.to);
    if (c.second == Second::Duplicate)
        link(c.type, c.from, c.to);
    else if (c.second == Second::Reverse)
        link(c.type, c.to, c.from);
    Platform::Error error;
    const bool saved = context()->save(&error);
    EXPECT_EQ(saved, c.expected == 0);
    if (!saved) {
        for (qint64 code : codesOf(error))
            EXPECT_EQ(code, c.expected);
    }
}

const ConsistencyCase consistencyCases[] = {
    { "CodeCodeUnique", VKTLinkTypeTagTag, 0, 1, Second::None, 0 },
    { "CodeCodeDuplicate", VKTLinkTypeTagTag, 0, 1, Second::Duplicate, VKTModelErrorLinkNotUnique },
    { "CodeCodeReverse", VKTLinkTypeTagTag, 0, 1, Second::Reverse, VKTModelErrorLinkNotUnique },
    { "CodeCodeSelf", VKTLinkTypeTagTag, 0, 0, Second::None, VKTModelErrorLinkNotValid },
    { "QuotationQuotationReverse", VKTLinkTypeQuotationQuotation, 0, 1, Second::Reverse,
      VKTModelErrorLinkNotUnique },
    { "QuotationQuotationSelf", VKTLinkTypeQuotationQuotation, 1, 1, Second::None,
      VKTModelErrorLinkNotValid },
    { "CodeQuotationDuplicate", VKTLinkTypeTagQuotation, 0, 1, Second::Duplicate,
      VKTModelErrorLinkNotUnique },
    { "CodeQuotationSameIndexIsNoSelfLink", VKTLinkTypeTagQuotation, 0, 0, Second::None, 0 },
    { "MemoCodeDuplicate", VKTLinkTypeMemoTag, 0, 1, Second::Duplicate,
      VKTModelErrorLinkNotUnique },
    { "MemoCodeBothWaysDiffer", VKTLinkTypeMemoTag, 0, 1, Second::Reverse, 0 },
    { "MemoQuotationDuplicate", VKTLinkTypeMemoQuotation, 1, 0, Second::Duplicate,
      VKTModelErrorLinkNotUnique },
    { "MemoMemoReversePasses", VKTLinkTypeMemoMemo, 0, 1, Second::Reverse, 0 },
    { "MemoMemoDuplicate", VKTLinkTypeMemoMemo, 0, 1, Second::Duplicate,
      VKTModelErrorLinkNotUnique },
    { "MemoMemoSelf", VKTLinkTypeMemoMemo, 1, 1, Second::None, VKTModelErrorLinkNotValid },
};

INSTANTIATE_TEST_SUITE_P(Cases, LinkConsistency, ::testing::ValuesIn(consistencyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Intercoder agreement mode: two coders may each code a quotation with one code; one coder's
// second coding of the pair is still a duplicate, and so is any second coding without the mode.
struct AgreementCase
{
    const char *name;
    bool agreementMode;
    bool sameCoder;
    bool saves;
};

class CodingsPerCoder : public ::testing::TestWithParam<AgreementCase>, public LinkFixture
{
};

TEST_P(CodingsPerCoder, SaveFollowsTheMode)
{
    const AgreementCase &c = GetParam();
    auto *project = VKTProject::insertInManagedObjectContext(context());
    project->setInIntercoderAgreementMode(c.agreementMode);
    tags[0]->setProject(project);
    VKTUser *coders[2] = { VKTUser::insertInManagedObjectContext(context()),
                           VKTUser::insertInManagedObjectContext(context()) };
    for (int i = 0; i < 2; ++i) {
        coders[i]->setName(i == 0 ? u"Anna"_s : u"Ben"_s);
        coders[i]->setProject(project);
    }
    ASSERT_TRUE(context()->save());
    link(VKTLinkTypeTagQuotation, 0, 1)->setToOne(u"creatingUser"_s, coders[0]);
    link(VKTLinkTypeTagQuotation, 0, 1)->setToOne(u"creatingUser"_s, coders[c.sameCoder ? 0 : 1]);
    Platform::Error error;
    EXPECT_EQ(context()->save(&error), c.saves) << error.localizedDescription().toStdString();
    if (!c.saves)
        EXPECT_EQ(codesOf(error).value(0), VKTModelErrorLinkNotUnique);
}

const AgreementCase agreementCases[] = {
    { "TwoCodersInAgreementMode", true, false, true },
    { "OneCoderTwiceInAgreementMode", true, true, false },
    { "TwoCodersWithoutTheMode", false, false, false },
};

INSTANTIATE_TEST_SUITE_P(Cases, CodingsPerCoder, ::testing::ValuesIn(agreementCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A child inserts a link; the first link of the pair (or of its reverse) is saved, and the main
// context may have changed it unsaved. The map reads only the links of the new link's ends, so
// each way the first link can come to hold or leave one of those ends is a case.
enum class FirstLink { Stored, MovedToThePairInMain, MovedAwayInMain, DeletedInMain };

struct ChainLinkCase
{
    const char *name;
    VKTLinkType type;
    FirstLink first;
    bool reverse; // the child's link runs the other way
    bool refused;
};

class LinksThroughTheChain : public ::testing::TestWithParam<ChainLinkCase>, public LinkFixture
{
protected:
    VKTEntity *sourceOf(VKTLinkType type, int index) const
    {
        switch (VKTLinkSourceTypeFromLinkType(type)) {
        case VKTEntityTypeTag:
            return tags[index];
        case VKTEntityTypeMemo:
            return memos[index];
        default:
            return quotations[index];
        }
    }
};

TEST_P(LinksThroughTheChain, TheChildsSaveSeesTheFirstLinkAsTheMainContextHoldsIt)
{
    const ChainLinkCase &c = GetParam();
    // Moved to the pair: the first link starts from the other source (or target) and the main
    // context moves it onto the pair.
    const bool moves = c.first == FirstLink::MovedToThePairInMain;
    VKTLink *first = link(c.type, moves ? 1 : 0, 1);
    ASSERT_TRUE(context()->save());
    switch (c.first) {
    case FirstLink::MovedToThePairInMain:
        first->setToOne(u"source"_s, sourceOf(c.type, 0));
        break;
    case FirstLink::MovedAwayInMain:
        first->setToOne(u"source"_s, sourceOf(c.type, 1));
        break;
    case FirstLink::DeletedInMain:
        context()->deleteObject(first);
        break;
    case FirstLink::Stored:
        break;
    }
    context()->processPendingChanges();
    auto child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(context()->shared_from_this());
    bool saved = false;
    Platform::Error error;
    child->performAndWait([&] {
        VKTModel::setUseExtendedValidations(child.get(), true);
        if (c.reverse)
            link(c.type, 1, 0, child.get());
        else
            link(c.type, 0, 1, child.get());
        saved = child->save(&error);
    });
    EXPECT_EQ(saved, !c.refused) << error.debugDescription().toStdString();
    if (!saved)
        EXPECT_EQ(codesOf(error), QList<qint64> { VKTModelErrorLinkNotUnique });
}

const ChainLinkCase chainLinkCases[] = {
    { "Stored", VKTLinkTypeTagQuotation, FirstLink::Stored, false, true },
    { "MovedToThePairInMain", VKTLinkTypeTagQuotation, FirstLink::MovedToThePairInMain, false,
      true },
    { "MovedAwayInMain", VKTLinkTypeTagQuotation, FirstLink::MovedAwayInMain, false, false },
    { "DeletedInMain", VKTLinkTypeTagQuotation, FirstLink::DeletedInMain, false, false },
    { "StoredReverse", VKTLinkTypeQuotationQuotation, FirstLink::Stored, true, true },
    { "StoredReverseOfAMemoLink", VKTLinkTypeMemoMemo, FirstLink::Stored, true, false },
};

INSTANTIATE_TEST_SUITE_P(Cases, LinksThroughTheChain, ::testing::ValuesIn(chainLinkCases),
                         [](const auto &info) { return std::string(info.param.name); });

class Links : public ::testing::Test, public LinkFixture
{
};

TEST_F(Links, MessagesNameTheEnds)
{
    ASSERT_TRUE(context()->save()); // the ends outlive the rollback below
    link(VKTLinkTypeTagQuotation, 0, 1);
    link(VKTLinkTypeTagQuotation, 0, 1);
    Platform::Error error;
    ASSERT_FALSE(context()->save(&error));
    const Platform::Error first = error.code() == Platform::ValidationMultipleErrorsError
        ? error.detailedErrors().first()
        : error;
    EXPECT_EQ(first.localizedDescription(),
              u"Code-Quotation Link \"Alpha -> 1:2\" is not unique"_s);
    EXPECT_EQ(first.localizedRecoverySuggestion(), u"Please remove link."_s);

    context()->rollback();
    link(VKTLinkTypeQuotationQuotation, 1, 1);
    ASSERT_FALSE(context()->save(&error));
    EXPECT_EQ(error.localizedDescription(),
              u"Quotation-Quotation Link \"1:2 -> 1:2\" is not valid"_s);
}

TEST_F(Links, CompareGoesBySourceThenTargetThenRelationThenCreator)
{
    const auto relation = [this](const QString &name) {
        VKTRelation *relation = VKTRelation::insertInManagedObjectContext(context());
        relation->setName(name);
        relation->setRelationTypeValue(VKTRelationTypeTagTag);
        return relation;
    };
    const auto user = [this](const QString &name) {
        VKTUser *user = VKTUser::insertInManagedObjectContext(context());
        user->setName(name);
        return user;
    };
    VKTLink *alphaBeta = link(VKTLinkTypeTagTag, 0, 1);
    VKTLink *betaAlpha = link(VKTLinkTypeTagTag, 1, 0);
    VKTLink *alphaAlpha = link(VKTLinkTypeTagTag, 0, 0);
    EXPECT_EQ(alphaBeta->compare(*betaAlpha), -1);
    EXPECT_EQ(betaAlpha->compare(*alphaBeta), 1);
    EXPECT_EQ(alphaAlpha->compare(*alphaBeta), -1);

    VKTLink *sameEnds = link(VKTLinkTypeTagTag, 0, 1);
    EXPECT_EQ(sameEnds->compare(*alphaBeta), 0);
    alphaBeta->setToOne(u"relation"_s, relation(u"is part of"_s));
    sameEnds->setToOne(u"relation"_s, relation(u"is cause of"_s));
    EXPECT_EQ(sameEnds->compare(*alphaBeta), -1);
    sameEnds->setToOne(u"relation"_s, alphaBeta->relationObject());
    alphaBeta->setCreatingUser(user(u"User 10"_s));
    sameEnds->setCreatingUser(user(u"User 9"_s));
    EXPECT_EQ(sameEnds->compare(*alphaBeta), -1);
    EXPECT_EQ(alphaBeta->compare(*sameEnds), 1);
}

TEST_F(Links, WithoutExtendedValidationsOnlyTheRelationIsChecked)
{
    VKTModel::setUseExtendedValidations(context(), false);
    link(VKTLinkTypeTagTag, 0, 0);
    link(VKTLinkTypeTagTag, 0, 1);
    link(VKTLinkTypeTagTag, 1, 0);
    EXPECT_TRUE(context()->save());
    VKTRelation *relation = VKTRelation::insertInManagedObjectContext(context());
    relation->setRelationTypeValue(VKTRelationTypeTagTag);
    link(VKTLinkTypeTagQuotation, 0, 0)->setToOne(u"relation"_s, relation);
    Platform::Error error;
    EXPECT_FALSE(context()->save(&error));
    EXPECT_EQ(codesOf(error), QList<qint64> { VKTModelErrorInvalidRelationship });
}

TEST_F(Links, DuplicateOfAStoredLinkFails)
{
    link(VKTLinkTypeTagQuotation, 0, 0);
    ASSERT_TRUE(context()->save());
    link(VKTLinkTypeTagQuotation, 0, 0);
    Platform::Error error;
    EXPECT_FALSE(context()->save(&error));
    EXPECT_EQ(codesOf(error), QList<qint64> { VKTModelErrorLinkNotUnique });
}

// An action's child context must see the links its parent holds unsaved.
TEST_F(Links, ChildSeesTheUnsavedLinksOfItsParent)
{
    ASSERT_TRUE(context()->save());
    link(VKTLinkTypeTagQuotation, 0, 1); // unsaved in the main context
    auto child = VKTManagedObjectContext::make(
        Platform::ManagedObjectContext::ConcurrencyType::PrivateQueue);
    child->setParentContext(context()->shared_from_this());
    VKTModel::setUseExtendedValidations(child.get(), true);
    bool saved = true;
    Platform::Error error;
    child->performAndWait([&] {
        link(VKTLinkTypeTagQuotation, 0, 1, child.get());
        saved = child->save(&error);
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(codesOf(error), QList<qint64> { VKTModelErrorLinkNotUnique });

    // And one the parent deleted unsaved is no duplicate.
    context()->deleteObject(quotations[1]->linksFromTags().first());
    child->performAndWait([&] {
        child->rollback();
        link(VKTLinkTypeTagQuotation, 0, 1, child.get());
        saved = child->save(&error);
    });
    EXPECT_TRUE(saved) << error.debugDescription().toStdString();
}

TEST_F(Links, MapLeavesOutLinksWithoutAnEndAndDeletedOnes)
{
    VKTLink *half = link(VKTLinkTypeTagQuotation, 0, 0);
    half->setToOne(u"target"_s, nullptr);
    VKTLink *kept = link(VKTLinkTypeTagQuotation, 1, 1);
    VKTRelation *relation = VKTRelation::insertInManagedObjectContext(context());
    relation->setRelationTypeValue(VKTRelationTypeTagQuotation);
    VKTLink *withRelation = link(VKTLinkTypeTagQuotation, 1, 1);
    withRelation->setToOne(u"relation"_s, relation);
    VKTLink *gone = link(VKTLinkTypeTagQuotation, 0, 1);
    VKTModel::setUseExtendedValidations(context(), false);
    ASSERT_TRUE(context()->save());

    const auto map = VKTLinkMap::linkMapForLinkType(VKTLinkTypeTagQuotation, context());
    // The map reads a source's links when first asked about it.
    ASSERT_TRUE(map->linksForSource(tags[0], quotations[1]));
    context()->deleteObject(gone);
    for (const auto &targets : map->linksBySource()) {
        for (auto it = targets.cbegin(); it != targets.cend(); ++it)
            EXPECT_FALSE(it.key().isNull());
    }
    EXPECT_FALSE(map->linksForSource(tags[0], quotations[0])); // the half link joins nothing
    EXPECT_FALSE(map->linksForSource(tags[1], quotations[0]));
    const auto both = map->linksForSource(tags[1], quotations[1]);
    ASSERT_TRUE(both);
    EXPECT_EQ(QSet<VKTLink *>(both->cbegin(), both->cend()),
              (QSet<VKTLink *> { kept, withRelation }));
    // Read before the deletion: the pair is known but has no live link.
    const auto deleted = map->linksForSource(tags[0], quotations[1]);
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(deleted->isEmpty());
    // Read after it: the unsaved deletion counts.
    EXPECT_FALSE(
        VKTLinkMap(context(), VKTLinkTypeTagQuotation).linksForSource(tags[0], quotations[1]));
}

// What a run notes after the map was built: a new link is listed under its pair, a noted deletion
// leaves the other links of the pair alone, and a link whose ends changed after it was listed
// leaves the pair it was listed under.
TEST_F(Links, MapFollowsTheLinksNotedSinceItWasBuilt)
{
    VKTLink *first = link(VKTLinkTypeTagQuotation, 1, 1);
    VKTLink *second = link(VKTLinkTypeTagQuotation, 1, 1);
    VKTLink *moved = link(VKTLinkTypeTagQuotation, 0, 1);
    VKTModel::setUseExtendedValidations(context(), false);
    ASSERT_TRUE(context()->save());
    const auto map = VKTLinkMap::linkMapForLinkType(VKTLinkTypeTagQuotation, context());
    ASSERT_TRUE(map->linksForSource(tags[1], quotations[1]));
    ASSERT_TRUE(map->linksForSource(tags[0], quotations[1]));

    VKTLink *made = link(VKTLinkTypeTagQuotation, 0, 0);
    map->noteInsertedLink(*made);
    map->noteDeletedLink(*second);
    moved->setToOne(u"source"_s, tags[1]);
    map->noteDeletedLink(*moved);

    EXPECT_EQ(map->linksForSource(tags[0], quotations[0]).value_or(QList<VKTLink *> {}),
              QList<VKTLink *> { made });
    EXPECT_EQ(map->linksForSource(tags[1], quotations[1]).value_or(QList<VKTLink *> {}),
              QList<VKTLink *> { first });
    EXPECT_TRUE(
        map->linksForSource(tags[0], quotations[1]).value_or(QList<VKTLink *> {}).isEmpty());
}

// Noted before its source was ever asked about, a link is listed once when it is.
TEST_F(Links, MapListsALinkNotedBeforeItsSourceWasReadOnce)
{
    VKTLink *stored = link(VKTLinkTypeTagQuotation, 1, 0);
    VKTModel::setUseExtendedValidations(context(), false);
    ASSERT_TRUE(context()->save());
    const auto map = VKTLinkMap::linkMapForLinkType(VKTLinkTypeTagQuotation, context());
    ASSERT_TRUE(
        map->linksForSource(tags[0], quotations[0]).value_or(QList<VKTLink *> {}).isEmpty());

    VKTLink *made = link(VKTLinkTypeTagQuotation, 1, 1);
    map->noteInsertedLink(*made);
    map->noteInsertedLink(*made);

    EXPECT_EQ(map->linksForSource(tags[1], quotations[1]).value_or(QList<VKTLink *> {}),
              QList<VKTLink *> { made });
    EXPECT_EQ(map->linksForSource(tags[1], quotations[0]).value_or(QList<VKTLink *> {}),
              QList<VKTLink *> { stored });
}

// A map is asked about an end that was never inserted (no context, no ID): no link and no crash,
// also with an unsaved link that has no source in the map's fetch.
TEST_F(Links, MapReachesNoLinkFromAnObjectOutsideAnyContext)
{
    link(VKTLinkTypeTagQuotation, 0, 0);
    link(VKTLinkTypeTagQuotation, 1, 0);
    link(VKTLinkTypeTagQuotation, 1, 1)->setToOne(u"source"_s, nullptr);
    link(VKTLinkTypeTagQuotation, 0, 1)->setToOne(u"target"_s, nullptr);
    const auto map = VKTLinkMap::linkMapForLinkType(VKTLinkTypeTagQuotation, context());
    ASSERT_FALSE(map->linksBySource().isEmpty());
    VKTTag outside(*VKTTag::entityInManagedObjectContext(context()));
    ASSERT_EQ(outside.managedObjectContext(), nullptr);
    for (VKTQuotation *quotation : quotations)
        EXPECT_TRUE(
            map->linksForSource(&outside, quotation).value_or(QList<VKTLink *> {}).isEmpty());
    EXPECT_TRUE(map->linksForSource(tags[0], &outside).value_or(QList<VKTLink *> {}).isEmpty());
    const auto stored = map->linksForSource(tags[1], quotations[0]); // the map still answers
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 1);
}

// Fetched links take their ends' backups from the stored IDs: neither loading a link (from a
// fetch of values or by firing a fault) nor its awake makes the objects at its ends, and each
// backup names its own end once it is read.
TEST_F(Links, FetchedLinksBackUpTheirEndsWithoutMakingThem)
{
    VKTUser *user = VKTUser::insertInManagedObjectContext(context());
    VKTLink *coding = link(VKTLinkTypeTagQuotation, 0, 1);
    coding->setCreatingUser(user);
    VKTLink *reverse = link(VKTLinkTypeTagQuotation, 1, 0); // the other ends, no creator
    ASSERT_TRUE(context()->save());
    struct Ends
    {
        Platform::ObjectID source, target, user;
    };
    const QHash<Platform::ObjectID, Ends> expected {
        { coding->objectID(),
          { tags[0]->objectID(), quotations[1]->objectID(), user->objectID() } },
        { reverse->objectID(), { tags[1]->objectID(), quotations[0]->objectID(), {} } },
    };
    const QList<Platform::ObjectID> endIDs { tags[0]->objectID(), tags[1]->objectID(),
                                             quotations[0]->objectID(), quotations[1]->objectID(),
                                             user->objectID() };

    for (const bool asFaults : { false, true }) {
        SCOPED_TRACE(asFaults ? "fetched as faults" : "fetched with values");
        stores.reopen();
        Platform::ManagedObjectContext *fresh = stores.project();
        Platform::FetchRequest request(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
        request.returnsObjectsAsFaults = asFaults;
        const auto fetched = fresh->fetch(request);
        ASSERT_TRUE(fetched);
        ASSERT_EQ(fetched->size(), 2);
        for (Platform::ManagedObject *each : *fetched) {
            each->willAccessValueForKey(QString());
            EXPECT_FALSE(each->isFault());
        }
        for (const Platform::ObjectID &id : endIDs)
            EXPECT_EQ(fresh->objectRegisteredForID(id), nullptr)
                << id.debugDescription().toStdString();

        for (Platform::ManagedObject *each : *fetched) {
            auto *fetchedLink = dynamic_cast<VKTLink *>(each);
            ASSERT_TRUE(fetchedLink);
            const Ends ends = expected.value(fetchedLink->objectID());
            ASSERT_TRUE(fetchedLink->sourceBackup());
            ASSERT_TRUE(fetchedLink->targetBackup());
            EXPECT_EQ(fetchedLink->sourceBackup()->objectID(), ends.source);
            EXPECT_EQ(fetchedLink->targetBackup()->objectID(), ends.target);
            EXPECT_EQ(fetchedLink->sourceBackup(), fetchedLink->sourceEntity());
            EXPECT_EQ(fetchedLink->targetBackup(), fetchedLink->targetEntity());
            const VKTUser *creator = fetchedLink->creatingUserBackup();
            EXPECT_EQ(creator ? creator->objectID() : Platform::ObjectID(), ends.user);
        }
    }
}

TEST_F(Links, BackupsKeepTheLastEndsAndCreator)
{
    VKTUser *user = VKTUser::insertInManagedObjectContext(context());
    auto *coding = dynamic_cast<VKTTagQuotationLink *>(link(VKTLinkTypeTagQuotation, 0, 1));
    coding->setCreatingUser(user);
    EXPECT_EQ(coding->creatingUserBackup(), user);
    EXPECT_EQ(coding->sourceBackup(), tags[0]);
    coding->setSource(nullptr);
    coding->setTarget(quotations[0]);
    coding->setCreatingUser(nullptr);
    EXPECT_EQ(coding->sourceBackup(), tags[0]);
    EXPECT_EQ(coding->targetBackup(), quotations[0]);
    EXPECT_EQ(coding->creatingUserBackup(), user);
    context()->deleteObject(coding);
    context()->processPendingChanges();
    EXPECT_EQ(coding->targetBackup(), quotations[0]);
}

TEST_F(Links, DirectedLinksFollowTheirSideAndAreCached)
{
    VKTLink *coding = link(VKTLinkTypeTagQuotation, 0, 1);
    const auto fromCode = coding->directedLinkForSource(tags[0]);
    const auto fromQuotation = coding->directedLinkForSource(quotations[1]);
    EXPECT_TRUE(fromCode->forwardDirection());
    EXPECT_EQ(fromQuotation->source(), quotations[1]);
    EXPECT_EQ(fromQuotation->target(), tags[0]);
    EXPECT_FALSE(fromCode->isEqual(*fromQuotation));
    EXPECT_NE(fromCode->hash(), fromQuotation->hash());
    EXPECT_FALSE(coding->directedLinkForTarget(tags[0])->forwardDirection());
    EXPECT_TRUE(coding->directedLinkForTarget(quotations[1])->isEqual(*fromCode));
    EXPECT_EQ(coding->directedLinkForSource(tags[0])->hash(), fromCode->hash());
    EXPECT_EQ(coding->correspondingEntityForEntity(tags[0]), quotations[1]);

    VKTLink *other = link(VKTLinkTypeTagQuotation, 0, 0);
    VKTLink::DirectedLinks cached;
    VKTLink::DirectedLinkMap map;
    const auto first = VKTLink::directedLinksForLinks({ coding, other }, tags[0], &cached, &map);
    ASSERT_EQ(first.size(), 2);
    const auto second = VKTLink::directedLinksForLinks({ coding, other }, tags[0], &cached, &map);
    EXPECT_EQ(second.constData(), first.constData()); // the same list
    // The same links in another order (the sorted views after a rename) give a new list in that
    // order, made of the same directed links.
    const auto reordered
        = VKTLink::directedLinksForLinks({ other, coding }, tags[0], &cached, &map);
    ASSERT_EQ(reordered.size(), 2);
    EXPECT_NE(reordered.constData(), first.constData());
    EXPECT_EQ(reordered, (VKTLink::DirectedLinks { first.at(1), first.at(0) }));
    EXPECT_EQ(cached.constData(), reordered.constData());
    EXPECT_EQ(VKTLink::directedLinksForLinks({ other, coding }, tags[0], &cached, &map).constData(),
              reordered.constData());
    const auto shorter = VKTLink::directedLinksForLinks({ other }, tags[0], &cached, &map);
    ASSERT_EQ(shorter.size(), 1);
    EXPECT_EQ(shorter.first(), first.at(1)); // the directed link itself is reused
    EXPECT_EQ(cached.constData(), shorter.constData());
}

TEST_F(Links, AllLinksJoinsEveryKindOnce)
{
    VKTModel::setUseExtendedValidations(context(), false);
    const QSet<Platform::ManagedObject *> ofCode { link(VKTLinkTypeTagQuotation, 0, 0),
                                                   link(VKTLinkTypeTagTag, 1, 0),
                                                   link(VKTLinkTypeTagTag, 0, 1),
                                                   link(VKTLinkTypeMemoTag, 0, 0) };
    const QList<Platform::ManagedObject *> all = tags[0]->allLinks();
    EXPECT_EQ(QSet<Platform::ManagedObject *>(all.cbegin(), all.cend()), ofCode);
    EXPECT_EQ(all.size(), ofCode.size());
    link(VKTLinkTypeQuotationQuotation, 1, 1);
    EXPECT_EQ(quotations[1]->allLinks().size(), 1); // a self-link once
    EXPECT_TRUE(tags[0]
                    ->keyPathsForValuesAffectingValueForKey(u"allLinks"_s)
                    .contains(u"linksFromMemos"_s));
    EXPECT_TRUE(VKTRelation::insertInManagedObjectContext(context())->allLinks().isEmpty());
}

TEST_F(Links, AssociationsFindFreedObjectsAgainByID)
{
    ASSERT_TRUE(context()->save());
    const VKTEntityAssociation pair(tags[0], tags[1]);
    const Platform::ObjectID firstID = tags[0]->objectID();
    const Platform::ObjectID secondID = tags[1]->objectID();
    int reported = 0;
    context()->setErrorHandler([&](const Platform::Error &) { ++reported; });
    context()->reset(); // frees every object
    ASSERT_TRUE(pair.source());
    EXPECT_EQ(pair.source()->objectID(), firstID);
    EXPECT_EQ(pair.target()->objectID(), secondID);
    EXPECT_TRUE(pair.isEqual(VKTEntityAssociation(pair.source(), pair.target())));
    EXPECT_FALSE(pair.isEqual(VKTEntityAssociation(pair.target(), pair.source())));
    EXPECT_EQ(reported, 0);

    context()->deleteObject(pair.target());
    ASSERT_TRUE(context()->save());
    context()->reset();
    EXPECT_EQ(pair.target(), nullptr); // gone from the store: reported, not raised
    EXPECT_EQ(reported, 1);
    context()->setErrorHandler(nullptr);
}

TEST(DirectedLinkPreconditions, NeedALink)
{
    EXPECT_THROW(VKTDirectedLink(nullptr, true), Platform::InternalInconsistency);
    EXPECT_THROW(VKTEntityAssociation(nullptr, nullptr), Platform::InternalInconsistency);
}

} // namespace
