// Relations: the default relations from the bundle lists and the four built-ins with their fixed
// UUIDs, made once and owned by the super user; the per-context cache never handing out a
// deleted relation; the formal type; the relation type kept after deletion.

#include "TestSupport/TavrelTest.h"

#include "../KeyPathRecorder.h"
#include "../ModelStores.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTResultTypeOfEntity.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/Archiving/PropertyList.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dates.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"

using namespace Qt::StringLiterals;

namespace {

// A failed count becomes -1, which no expectation here equals, so a store error cannot pass for an
// empty store.
qint64 relationCount(Platform::ManagedObjectContext *context)
{
    return context->count(Platform::FetchRequest(VKTRelation::entityName())).value_or(-1);
}

// Reading the shipped list lets the expectations follow its contents instead of repeating them.
// Anything that does not convert to a map comes back empty, so a caller has to assert that the
// list has entries before comparing against it.
QVariantMap bundleList(const QString &name)
{
    return Platform::PropertyList::readFromFile(
               Platform::Bundle::mainBundle().pathForResource(name, u"plist"_s))
        .toMap();
}

// Each test gets its own stores, holding a project and the default colors but no relations. The
// colors are needed because relations are compared with color presets. The relations are left to
// the tests, since some of them check what happens while the defaults are absent.
class Relations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VKTProject::insertInManagedObjectContext(context());
        VKTColor::createDefaultColorsForManagedObjectContext(context());
    }
    // Asked of the stores on each call, because reopening them gives a fresh context. Objects
    // obtained before a reopen belong to the old one.
    VKTManagedObjectContext *context() const { return stores.project(); }

    ModelKitTest::ModelStores stores;
};

// The creating function answers whether it made anything. It is called again in three states: with
// the relations still unsaved, after the save, and in a fresh context, where only the store can
// show that they exist.
TEST_F(Relations, DefaultsAreMadeOnceFromBothListsAndTheBuiltIns)
{
    const QVariantMap tagTag = bundleList(VKTRelation::tagTagRelationsListName);
    const QVariantMap quotationQuotation
        = bundleList(VKTRelation::quotationQuotationRelationsListName);
    ASSERT_FALSE(tagTag.isEmpty());
    ASSERT_FALSE(quotationQuotation.isEmpty());

    EXPECT_TRUE(VKTRelation::createDefaultRelationsForManagedObjectContext(context()));
    // Each list entry gives one relation and the built-ins add four, so lists of 5 and 3 entries
    // would give 12.
    const qint64 made = tagTag.size() + quotationQuotation.size() + 4;
    EXPECT_EQ(relationCount(context()), made);
    // Nothing is saved yet, so this call has to recognise relations that exist only as pending
    // insertions.
    EXPECT_FALSE(VKTRelation::createDefaultRelationsForManagedObjectContext(context()));
    ASSERT_TRUE(context()->save());
    EXPECT_FALSE(VKTRelation::createDefaultRelationsForManagedObjectContext(context()));
    stores.reopen();
    EXPECT_FALSE(VKTRelation::createDefaultRelationsForManagedObjectContext(stores.project()));
    EXPECT_EQ(relationCount(stores.project()), made);
    EXPECT_EQ(VKTRelation::defaultRelationsForManagedObjectContext(stores.project()).size(), made);

    const QSet<VKTRelation *> codeCode
        = VKTRelation::defaultTagTagRelationsForManagedObjectContext(stores.project());
    ASSERT_EQ(codeCode.size(), tagTag.size());
    for (VKTRelation *relation : codeCode) {
        // The list keys are uppercase UUIDs without braces, while QUuid writes lowercase with
        // braces by default. Without both conversions the lookup would give an empty map, which
        // the assertion below catches before the values are compared.
        const QVariantMap values
            = tagTag.value(relation->UUID().toString(QUuid::WithoutBraces).toUpper()).toMap();
        ASSERT_FALSE(values.isEmpty());
        EXPECT_EQ(relation->relationTypeValue(), 1u);
        EXPECT_EQ(relation->name(), values.value(u"name"_s).toString());
        EXPECT_EQ(relation->legacyID(), values.value(u"legacyID"_s).toString());
        EXPECT_EQ(relation->symmetricValue(), values.value(u"symmetric"_s).toBool());
        // An entry without a colorPreset reads as 0 here, so the expected color is then preset 0,
        // the same fallback that a relation created without a preset gets.
        EXPECT_EQ(relation->color(),
                  VKTColor::colorForPreset(values.value(u"colorPreset"_s).toLongLong(),
                                           stores.project()));
        // Relations from the lists do not count as default relations in this sense, although the
        // same call creates them. Only the built-ins are expected to answer true.
        EXPECT_FALSE(relation->isDefaultRelation());
    }
    for (VKTRelation *relation :
         VKTRelation::defaultQuotationQuotationRelationsForManagedObjectContext(stores.project()))
        EXPECT_EQ(relation->relationTypeValue(), 2u);
}

// One row per built-in relation: the function that looks it up and the values it must carry. The
// name serves only as the suffix of the test name.
struct BuiltInCase
{
    const char *name;
    // The lookups are static members, so a plain function pointer holds them and no relation
    // object is needed to call one.
    VKTRelation *(*getter)(Platform::ManagedObjectContext *);
    const char *uuid;
    quint64 relationType;
    const char *fullName;
    const char *shortName;
    const char *symbolicName;
    bool symmetric;
    quint64 lineStyle;
};

// The parameter comes through WithParamInterface because Relations already derives from
// testing::Test. TestWithParam would bring in that base a second time.
class BuiltInRelation : public Relations, public ::testing::WithParamInterface<BuiltInCase>
{
};

TEST_P(BuiltInRelation, HasItsFixedValuesAndBelongsToTheSuperUser)
{
    const BuiltInCase &c = GetParam();
    VKTRelation::createDefaultRelationsForManagedObjectContext(context());
    VKTRelation *relation = c.getter(context());
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(relation->UUID(), QUuid::fromString(QLatin1StringView(c.uuid)));
    EXPECT_EQ(relation->relationTypeValue(), c.relationType);
    EXPECT_EQ(relation->name(), QLatin1StringView(c.fullName));
    EXPECT_EQ(relation->shortName(), QLatin1StringView(c.shortName));
    EXPECT_EQ(relation->symbolicName(), QLatin1StringView(c.symbolicName));
    EXPECT_EQ(relation->symmetricValue(), c.symmetric);
    EXPECT_FALSE(relation->transitiveValue());
    EXPECT_EQ(relation->lineStyleValue(), c.lineStyle);
    EXPECT_EQ(relation->lineWidthValue(), 1u);
    EXPECT_EQ(relation->layoutDirectionValue(), 0u);
    // The built-ins have no list entry to name a preset, and they are expected to have preset 0.
    EXPECT_EQ(relation->color(), VKTColor::colorForPreset(0, context()));
    VKTUser *superUser = VKTUser::superUserForManagedObjectContext(context());
    EXPECT_EQ(relation->owner(), superUser);
    EXPECT_EQ(relation->creatingUser(), superUser);
    EXPECT_EQ(relation->modifyingUser(), superUser);
    // Checked before the comparison below, which would also hold if the relation and the super
    // user both had no project.
    EXPECT_NE(superUser->project(), nullptr);
    EXPECT_EQ(relation->project(), superUser->project());
    // A fixed date instead of the current time, so a built-in has the same dates whenever it is
    // made.
    EXPECT_EQ(relation->creationDate(), Platform::Dates::distantPast());
    EXPECT_EQ(relation->modificationDate(), Platform::Dates::distantPast());
    EXPECT_TRUE(relation->isDefaultRelation());
    // Asking again must give the same object, not a second relation with the same UUID.
    EXPECT_EQ(c.getter(context()), relation);
}

// The MemoTag row puts the tag first in its texts, as in "Tag-Memo" and "T-M", while MemoQuotation
// keeps the memo first. The lambda turns the row name into the test name, so names must be unique
// and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Relations, BuiltInRelation,
    ::testing::Values(
        BuiltInCase { "MemoMemo", &VKTRelation::memoMemoRelationForManagedObjectContext,
                      "D24D36E4-A0D2-45FA-B602-2580FBB830F5", 7, "Memo-Memo Relation", "Memo-Memo",
                      "M-M", true, 0 },
        BuiltInCase { "MemoTag", &VKTRelation::memoTagRelationForManagedObjectContext,
                      "0A60F35E-D11A-4C52-9590-D2449D355CC6", 5, "Tag-Memo Relation", "Tag-Memo",
                      "T-M", false, 0 },
        BuiltInCase { "TagQuotation", &VKTRelation::tagQuotationRelationForManagedObjectContext,
                      "376900F7-0C79-4CFD-83A1-792AD55EF5B6", 3, "Tag-Quotation Relation",
                      "Tag-Quot", "T-Q", true, 1 },
        BuiltInCase { "MemoQuotation", &VKTRelation::memoQuotationRelationForManagedObjectContext,
                      "ECFC9F9D-6106-45D4-BF84-6977CEA6D445", 6, "Memo-Quotation Relation",
                      "Memo-Quot", "M-Q", false, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

// The key and value are laid over an entry that is valid by itself, so the outcome depends on that
// one value.
struct ListEntryCase
{
    const char *name;
    QString key;
    QVariant value;
    bool kept;
};

// Reading a list needs no context, so these cases do without the stores of the Relations fixture.
class RelationListEntry : public ::testing::TestWithParam<ListEntryCase>
{
};

TEST_P(RelationListEntry, IsKeptOnlyWithTheShapeOfARelation)
{
    const QString uuid = u"6B1F3C52-0D8E-4E57-9A11-52C4D7E0A9B3"_s;
    QVariantMap values { { u"name"_s, u"follows"_s }, { u"relationType"_s, qint64(1) } };
    // Inserting replaces a key that is already there: the relationType row swaps the valid 1 for
    // 40000, while the lineWidth rows add a third value.
    values.insert(GetParam().key, GetParam().value);
    // Two more entries go along in each case, one whose key is no UUID and one whose value is no
    // dictionary. Both must be dropped without taking the good entry with them, so the result has
    // one entry or none.
    const auto entries = VKTRelation::relationEntriesFromList(
        QVariantMap { { uuid, values },
                      { u"not a UUID"_s, QVariantMap() },
                      { u"ECFC9F9D-6106-45D4-BF84-6977CEA6D446"_s, u"no dictionary"_s } },
        u"test"_s);
    ASSERT_EQ(entries.size(), GetParam().kept ? 1 : 0);
    if (GetParam().kept) {
        EXPECT_EQ(entries.first().first, uuid);
        // The values come back whole. In the AnUnknownKey case the extra "comment" is still among
        // them, so unknown keys are neither a reason to refuse an entry nor filtered out.
        EXPECT_EQ(entries.first().second, values);
    }
}

// A single bad value drops the entire entry. The type has to match exactly, not just be
// convertible: QVariant could turn the text "1" into a number and the number 1 into true, yet both
// rows expect a refusal.
INSTANTIATE_TEST_SUITE_P(
    Relations, RelationListEntry,
    ::testing::Values(ListEntryCase { "AllValues", u"lineWidth"_s, qint64(2), true },
                      ListEntryCase { "AnUnknownKey", u"comment"_s, u"anything"_s, true },
                      ListEntryCase { "ANumberAsText", u"lineStyle"_s, u"1"_s, false },
                      ListEntryCase { "ANegativeNumber", u"layoutDirection"_s, qint64(-1), false },
                      ListEntryCase { "ATooLargeNumber", u"relationType"_s, qint64(40000), false },
                      ListEntryCase { "AFractionalNumber", u"lineWidth"_s, 1.5, false },
                      ListEntryCase { "APresetOutOfRange", u"colorPreset"_s, qint64(13), false },
                      ListEntryCase { "AFlagAsNumber", u"symmetric"_s, qint64(1), false },
                      ListEntryCase { "ANameAsNumber", u"shortName"_s, qint64(3), false }),
    [](const auto &info) { return std::string(info.param.name); });

// The top level is checked too: a list and an invalid variant both give an empty result.
TEST(RelationLists, ThatAreNoDictionaryGiveNoEntries)
{
    EXPECT_TRUE(VKTRelation::relationEntriesFromList(QVariantList { 1, 2 }, u"test"_s).isEmpty());
    EXPECT_TRUE(VKTRelation::relationEntriesFromList(QVariant(), u"test"_s).isEmpty());
}

// With no defaults made, the lookups answer null or an empty set and do not create anything on
// demand. The count of 0 at the end confirms that.
TEST_F(Relations, MissingDefaultsAnswerNothing)
{
    // In place before the lookups run, because the messages they report are checked at the end.
    Platform::CapturingDiagnosticsSink sink;
    EXPECT_EQ(VKTRelation::memoTagRelationForManagedObjectContext(context()), nullptr);
    EXPECT_TRUE(VKTRelation::defaultTagTagRelationsForManagedObjectContext(context()).isEmpty());
    EXPECT_TRUE(VKTRelation::defaultRelationsForManagedObjectContext(context()).isEmpty());
    EXPECT_EQ(VKTRelation::relationForUUIDString(u"not a UUID"_s, context()), nullptr);
    // A malformed UUID is refused with false, and the count below shows that no half-made relation
    // is left in the context.
    EXPECT_FALSE(VKTRelation::createRelationForUUIDString(u"not a UUID"_s, context(),
                                                          [] { return QVariantMap(); }));
    EXPECT_EQ(relationCount(context()), 0);
    QStringList messages;
    // Joined into one text, so the checks depend neither on the order of the messages nor on how
    // many there are.
    for (const auto &line : sink.lines())
        messages << line.message;
    EXPECT_TRUE(messages.join(u'\n').contains(u"Missing default relation"_s))
        << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.join(u'\n').contains(u"Missing default relations"_s));
}

// The values are passed as a function, so they are worked out only when the relation has to be
// made. The second call fails the test if its function runs at all.
TEST_F(Relations, ACreatedRelationIsFoundAgainAndMissingValuesStayNil)
{
    const QString uuid = u"6B1F3C52-0D8E-4E57-9A11-52C4D7E0A9B3"_s;
    EXPECT_TRUE(VKTRelation::createRelationForUUIDString(uuid, context(), [] {
        return QVariantMap { { u"name"_s, u"follows"_s } };
    }));
    EXPECT_FALSE(VKTRelation::createRelationForUUIDString(uuid, context(), [] {
        ADD_FAILURE() << "an existing relation asks for no values";
        return QVariantMap();
    }));
    VKTRelation *relation = VKTRelation::relationForUUIDString(uuid, context());
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(relation->name(), u"follows"_s);
    // The name was the only value given. The type and the symmetric flag stay unset instead of
    // becoming 0 or false, whereas the color falls back to preset 0.
    EXPECT_FALSE(relation->relationType().isValid());
    EXPECT_FALSE(relation->symmetric().isValid());
    EXPECT_EQ(relation->color(), VKTColor::colorForPreset(0, context()));
    QUuid parsed;
    // The fetching variant also hands back the UUID it parsed from the text, through the last
    // argument.
    EXPECT_EQ(VKTRelation::fetchedRelationForUUIDString(uuid, context(), &parsed), relation);
    EXPECT_EQ(parsed, QUuid::fromString(uuid));
}

// The deletion is checked twice, while it is pending and after it is saved, because a cached entry
// could outlive either step.
TEST_F(Relations, TheCacheNeverHandsOutADeletedRelation)
{
    VKTRelation::createDefaultRelationsForManagedObjectContext(context());
    ASSERT_TRUE(context()->save());
    // Looking the relation up before deleting it gives the cache the chance to hold it, which is
    // the situation under test.
    VKTRelation *relation = VKTRelation::memoMemoRelationForManagedObjectContext(context());
    ASSERT_NE(relation, nullptr);
    context()->deleteObject(relation);
    EXPECT_EQ(
        VKTRelation::relationForUUIDString(VKTRelation::memoMemoRelationUUIDString, context()),
        nullptr);
    ASSERT_TRUE(context()->save());
    {
        // Within its own block, so it captures what this one lookup reports and is gone before the
        // relations are made again.
        Platform::CapturingDiagnosticsSink sink;
        EXPECT_EQ(VKTRelation::memoMemoRelationForManagedObjectContext(context()), nullptr);
        EXPECT_FALSE(sink.lines().isEmpty());
    }
    // A migration makes it again; the new one is found, not the old entry.
    EXPECT_TRUE(VKTRelation::createDefaultRelationsForManagedObjectContext(context()));
    VKTRelation *again = VKTRelation::memoMemoRelationForManagedObjectContext(context());
    ASSERT_NE(again, nullptr);
    // A lookup that still answered the old entry would show up here as a deleted object.
    EXPECT_FALSE(again->isDeleted());
    EXPECT_EQ(again->relationTypeValue(), 7u);
}

// The first lookup happens under the old UUID, so an entry cached under it must be checked against
// the UUID the relation has now.
TEST_F(Relations, ARelationGivenAnotherUUIDIsNotFoundUnderTheOldOne)
{
    VKTRelation::createDefaultRelationsForManagedObjectContext(context());
    VKTRelation *relation = VKTRelation::memoTagRelationForManagedObjectContext(context());
    ASSERT_NE(relation, nullptr);
    relation->setUUID(QUuid::createUuid());
    EXPECT_EQ(VKTRelation::relationForUUIDString(VKTRelation::memoTagRelationUUIDString, context()),
              nullptr);
}

// Pairs the two flags with the number they give: 0 for symmetric, 1 for neither, 2 for transitive.
struct FormalTypeCase
{
    const char *name;
    bool symmetric;
    bool transitive;
    qint64 formalType;
};

class FormalType : public Relations, public ::testing::WithParamInterface<FormalTypeCase>
{
};

TEST_P(FormalType, FollowsTheFlags)
{
    VKTRelation *relation = VKTRelation::insertInManagedObjectContext(context());
    relation->setSymmetricValue(GetParam().symmetric);
    relation->setTransitiveValue(GetParam().transitive);
    EXPECT_EQ(relation->formalType(), GetParam().formalType);
    // The way back from number to flags is skipped when both are set. That pair gives 2, but
    // setting 2 yields transitive without symmetric, so it would not return the same flags.
    if (GetParam().symmetric != GetParam().transitive || !GetParam().symmetric) {
        VKTRelation *other = VKTRelation::insertInManagedObjectContext(context());
        EXPECT_TRUE(other->setFormalType(GetParam().formalType));
        EXPECT_EQ(other->formalType(), GetParam().formalType);
        EXPECT_EQ(other->symmetricValue(), GetParam().symmetric);
        EXPECT_EQ(other->transitiveValue(), GetParam().transitive);
    }
}

// Transitive takes precedence: with both flags set the result is 2, not 0.
INSTANTIATE_TEST_SUITE_P(Relations, FormalType,
                         ::testing::Values(FormalTypeCase { "Symmetric", true, false, 0 },
                                           FormalTypeCase { "Asymmetric", false, false, 1 },
                                           FormalTypeCase { "Transitive", false, true, 2 },
                                           FormalTypeCase { "SymmetricAndTransitive", true, true,
                                                            2 }),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Relations, TheFormalTypeIsReadByKeyFromTheStoreAndAfterUndo)
{
    const QList<qint64> formalTypes { 0, 1, 2 };
    for (const qint64 formalType : formalTypes) {
        VKTRelation *relation = VKTRelation::insertInManagedObjectContext(context());
        // The name carries the expected type through the save, because the fetch asks for no sort
        // order and position therefore tells nothing.
        relation->setName(u"type %1"_s.arg(formalType));
        ASSERT_TRUE(relation->setFormalType(formalType));
    }
    ASSERT_TRUE(context()->save());
    stores.reopen();

    const auto relations = context()->fetch(Platform::FetchRequest(VKTRelation::entityName()));
    ASSERT_TRUE(relations.has_value());
    ASSERT_EQ(relations->size(), formalTypes.size());
    Platform::UndoManager undo;
    context()->setUndoManager(&undo);
    for (Platform::ManagedObject *object : *relations) {
        auto *relation = static_cast<VKTRelation *>(object);
        // Skips the five characters of "type ", so "type 2" gives 2.
        const qint64 stored = relation->name().mid(5).toLongLong();
        SCOPED_TRACE(relation->name().toStdString());
        EXPECT_EQ(relation->valueForKey(u"formalType"_s).toLongLong(), stored);
        EXPECT_EQ(relation->valueForKeyPath(u"formalType"_s).toLongLong(), stored);

        // Picks another valid type for each stored one: 0 becomes 1, 1 becomes 2 and 2 becomes 0.
        const qint64 other = (stored + 1) % 3;
        ModelKitTest::KeyPathRecorder recorder;
        relation->addObserver(&recorder, u"formalType"_s, Platform::KeyValueObservingOptionNew,
                              nullptr);
        // Settles earlier changes before the group opens, so that the undo below takes back only
        // this change of type.
        context()->processPendingChanges();
        undo.beginUndoGrouping();
        ASSERT_TRUE(relation->setFormalType(other));
        undo.endUndoGrouping();
        EXPECT_EQ(relation->valueForKey(u"formalType"_s).toLongLong(), other);
        EXPECT_FALSE(recorder.paths.isEmpty());

        // Emptied so that the check after the undo sees only notifications the undo itself caused.
        recorder.paths.clear();
        undo.undo();
        EXPECT_EQ(relation->valueForKey(u"formalType"_s).toLongLong(), stored);
        EXPECT_FALSE(recorder.paths.isEmpty());
        // The recorder ends with this pass of the loop, so it must stop observing while it still
        // exists.
        relation->removeObserver(&recorder, u"formalType"_s);
    }
    // The undo manager is local and the context outlives it, so it is detached before the test
    // returns.
    context()->setUndoManager(nullptr);
}

// The flags start as symmetric and not transitive, so a refused number that still wrote the flags
// of type 1 or 2 would be noticed.
TEST_F(Relations, AnUnknownFormalTypeChangesNothing)
{
    VKTRelation *relation = VKTRelation::insertInManagedObjectContext(context());
    relation->setSymmetricValue(true);
    relation->setTransitiveValue(false);
    for (const qint64 value : { qint64(-1), qint64(5) }) {
        EXPECT_FALSE(relation->setFormalType(value));
        EXPECT_TRUE(relation->symmetricValue());
        EXPECT_FALSE(relation->transitiveValue());
    }
    // The formal type is derived from the flags. This dependency is how an observer of formalType
    // learns that a flag has changed.
    EXPECT_TRUE(
        relation->keyPathsForValuesAffectingValueForKey(u"formalType"_s).contains(u"transitive"_s));
}

TEST_F(Relations, TheTypeIsKeptAfterDeletion)
{
    VKTRelation *relation = VKTRelation::insertInManagedObjectContext(context());
    relation->setRelationTypeValue(VKTRelationTypeMemoTag);
    // Setting the type also fills the backup at once, before any save or deletion. The result type
    // of the deleted relation is then expected to match it.
    EXPECT_EQ(relation->relationTypeBackupValue(), quint64(VKTRelationTypeMemoTag));
    context()->deleteObject(relation);
    ASSERT_TRUE(context()->save());
    EXPECT_EQ(relation->relationTypeBackupValue(), quint64(VKTRelationTypeMemoTag));
    EXPECT_EQ(VKTResultTypeFromEntity(relation),
              VKTResultTypeWithRelationType(VKTRelationTypeMemoTag));
}

} // namespace
