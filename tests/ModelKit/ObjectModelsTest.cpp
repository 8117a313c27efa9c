// The two object models built from the model tables. Every version must build (the builder
// checks that each inverse points back), the current model is made once and is a distinct
// object from its list entry, lookup by identifier answers the first listed model or none, and
// the library's link data appears from version 7 only. Delete rules are spot-checked where
// owned objects must go with their owner and where a reference must only be cleared.

#include "TestSupport/TavrelTest.h"

#include "ModelKit/Model/Generated/VKTModelTables.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/ObjectStore/EntityDescription.h"

using namespace Qt::StringLiterals;
using Platform::DeleteRule;

namespace {

TEST(ObjectModels, EveryVersionBuilds)
{
    // Each pass has its own error object, so a message printed for one version cannot be left over
    // from an earlier one.
    for (const QString &version : VKTModelTables::VKTProjectVersions()) {
        Platform::Error error;
        EXPECT_FALSE(VKTModelTables::buildVKTProjectModel(version, &error).isNull())
            << version.toStdString() << " " << error.localizedDescription().toStdString();
    }
    for (const QString &version : VKTModelTables::VKTLocalLibraryVersions()) {
        Platform::Error error;
        EXPECT_FALSE(VKTModelTables::buildVKTLocalLibraryModel(version, &error).isNull())
            << version.toStdString() << " " << error.localizedDescription().toStdString();
    }
    // An unlisted version must give a null model and also fill in the error; a null model alone
    // would leave the caller without a reason.
    Platform::Error error;
    EXPECT_TRUE(VKTModelTables::buildVKTProjectModel(u"99"_s, &error).isNull());
    EXPECT_FALSE(error.isNull());
}

TEST(ObjectModels, CurrentModelIsMadeOnceAndApartFromTheList)
{
    const Platform::ObjectModel current = VKTProjectModel::currentManagedObjectModel();
    // Equality here means the same model object, as the checks below show: the listed model has
    // the same hash and entity names but still compares unequal. Code that needs to know whether
    // two models have the same shape must therefore compare versionHash(), not the models.
    EXPECT_EQ(current, VKTProjectModel::currentManagedObjectModel());
    const Platform::ObjectModel listed = VKTProjectModel::managedObjectModelWithVersionIdentifier(
        *current.versionIdentifiers().begin());
    ASSERT_FALSE(listed.isNull());
    EXPECT_NE(listed, current);
    EXPECT_EQ(listed.versionHash(), current.versionHash());
    EXPECT_EQ(listed.entityNames(), current.entityNames());
    EXPECT_TRUE(VKTProjectModel::managedObjectModelWithVersionIdentifier(u"1000"_s).isNull());
    // Equal sizes mean that removing duplicates drops nothing, so no model is listed twice.
    EXPECT_EQ(VKTProjectModel::uniqueManagedObjectModels().size(),
              VKTProjectModel::allManagedObjectModels().size());
}

TEST(ObjectModels, VersionIdentifiersTheValidationsTest)
{
    // One model may carry several identifiers, so they are gathered from all models before the
    // lookup.
    QStringList identifiers;
    for (const Platform::ObjectModel &model : VKTProjectModel::allManagedObjectModels())
        identifiers += model.versionIdentifiers().values();
    EXPECT_TRUE(identifiers.contains(u"7"_s));
    EXPECT_TRUE(identifiers.contains(u"8"_s));
    // Compared as a number, because as text "9" would sort after "10". An identifier that is not a
    // number converts to 0 and fails as well.
    EXPECT_GE(VKTProjectModel::currentManagedObjectModel().versionIdentifiers().begin()->toInt(),
              10);
}

TEST(ObjectModels, LibraryLinkDataFromVersionSeven)
{
    const auto hasLinkData = [](const QString &version) {
        const Platform::ObjectModel model
            = VKTLocalLibraryModel::managedObjectModelWithVersionIdentifier(version);
        return model.entityNamed(u"Content"_s)->hasAttribute(u"linkData"_s);
    };
    // The two versions on either side of the change are tested, so moving the attribute one
    // version earlier or later fails one of the checks.
    EXPECT_FALSE(hasLinkData(u"6"_s));
    EXPECT_TRUE(hasLinkData(u"7"_s));
    // Entity and class names differ here: the library's Project entity is represented by a proxy
    // class, so code must not derive one name from the other.
    EXPECT_EQ(VKTLocalLibraryModel::currentManagedObjectModel()
                  .entityNamed(u"Project"_s)
                  ->managedObjectClassName(),
              u"VKTProjectProxy"_s);
}

// Entity and relationship are the model's own string names, which the compiler cannot check; a
// misspelt or renamed one shows up as a null lookup in the test.
struct RuleCase
{
    const char *name;
    QString entity;
    QString relationship;
    DeleteRule rule;
};

class DeleteRules : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(DeleteRules, OwnedGoWithTheOwner)
{
    const Platform::ObjectModel model = VKTProjectModel::currentManagedObjectModel();
    const Platform::EntityDescription *entity = model.entityNamed(GetParam().entity);
    // Fatal, because the pointer is dereferenced next; the same holds for the relationship below.
    ASSERT_TRUE(entity);
    const Platform::RelationshipDescription *relationship
        = entity->relationshipNamed(GetParam().relationship);
    ASSERT_TRUE(relationship);
    EXPECT_EQ(relationship->deleteRule(), GetParam().rule);
}

// A delete rule says what happens at the far end when the object that has the relationship is
// deleted. The same pair of entities can thus appear twice with different rules: deleting a Tag
// takes its comments along (CodeComments, Cascade), while deleting a Comment leaves its tag in
// place and only clears the reference (CommentParent, Nullify). Turning that second rule into
// Cascade would make removing a comment delete the code it belongs to.
INSTANTIATE_TEST_SUITE_P(
    ObjectModels, DeleteRules,
    ::testing::Values(
        RuleCase { "LayerQuotations", u"Layer"_s, u"quotations"_s, DeleteRule::Cascade },
        RuleCase { "QuotationCodings", u"Quotation"_s, u"linksFromTags"_s, DeleteRule::Cascade },
        RuleCase { "QuotationNodes", u"Quotation"_s, u"nodes"_s, DeleteRule::Cascade },
        RuleCase { "CodeComments", u"Tag"_s, u"comments"_s, DeleteRule::Cascade },
        RuleCase { "LinkComments", u"TagTagLink"_s, u"comments"_s, DeleteRule::Cascade },
        RuleCase { "NetworkNodes", u"Network"_s, u"memoNodes"_s, DeleteRule::Cascade },
        RuleCase { "SubTerms", u"QueryTerm"_s, u"subTerms"_s, DeleteRule::Cascade },
        RuleCase { "Words", u"WordList"_s, u"words"_s, DeleteRule::Cascade },
        RuleCase { "Entries", u"SynchroList"_s, u"entries"_s, DeleteRule::Cascade },
        RuleCase { "CodeCodings", u"Tag"_s, u"linksToQuotations"_s, DeleteRule::Cascade },
        RuleCase { "ColorCleared", u"Tag"_s, u"color"_s, DeleteRule::Nullify },
        RuleCase { "OwnerCleared", u"Memo"_s, u"owner"_s, DeleteRule::Nullify },
        RuleCase { "CommentParent", u"Comment"_s, u"tag"_s, DeleteRule::Nullify }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

// Both models have the migration table's versions 1 to 14 (current 14), all of the current
// shape but for the library's Content.linkData, which comes with 7.
TEST(ObjectModels, EveryModelVersionOfTheTableHasTheCurrentShape)
{
    const Platform::ObjectModel project = VKTProjectModel::currentManagedObjectModel();
    const Platform::ObjectModel library = VKTLocalLibraryModel::currentManagedObjectModel();
    // The whole set is compared, so a current model with an additional identifier fails too.
    EXPECT_EQ(project.versionIdentifiers(), QSet<QString> { u"14"_s });
    EXPECT_EQ(library.versionIdentifiers(), QSet<QString> { u"14"_s });
    EXPECT_EQ(VKTProjectModel::allManagedObjectModels().size(), 14);
    EXPECT_EQ(VKTLocalLibraryModel::allManagedObjectModels().size(), 14);
    // Version 1 stands in for all library versions without the link data; the loop checks that 2
    // to 6 share its hash.
    const QByteArray libraryBefore7
        = VKTLocalLibraryModel::managedObjectModelWithVersionIdentifier(u"1"_s).versionHash();
    // Without this difference the loop's choice between the two hashes would prove nothing, since
    // either would match every version.
    EXPECT_NE(libraryBefore7, library.versionHash());
    for (int version = 1; version <= 14; ++version) {
        // Adds the version to each failure message in this pass; the checks below do not name it
        // themselves.
        SCOPED_TRACE(version);
        const QString identifier = QString::number(version);
        const Platform::ObjectModel p
            = VKTProjectModel::managedObjectModelWithVersionIdentifier(identifier);
        const Platform::ObjectModel l
            = VKTLocalLibraryModel::managedObjectModelWithVersionIdentifier(identifier);
        // Fatal, so the test stops at the first version that is not found instead of comparing
        // hashes of a null model.
        ASSERT_FALSE(p.isNull());
        ASSERT_FALSE(l.isNull());
        EXPECT_EQ(p.versionIdentifiers(), QSet<QString> { identifier });
        // All project versions share one hash although their identifiers differ, so the hash
        // describes the shape alone and cannot tell which version a model is.
        EXPECT_EQ(p.versionHash(), project.versionHash());
        // Version 6 is compared with the hash taken from version 1, version 7 with the current
        // one. A change to the library's shape in a later version needs another step here.
        EXPECT_EQ(l.versionHash(), version >= 7 ? library.versionHash() : libraryBefore7);
    }
}
