// Entity name rules: the cleaning as one table of inputs next to each boundary the rule draws
// (each unit of white space on its own, the invisible and control units dropped and the ones
// kept, the 1,000-unit cut and a surrogate pair across it); the two class tables; validation and
// free names against real stores: empty names, clashes ignoring case but not diacritics, the
// entity's own name, the proposals among the library's project records, and the refusals a
// damaged store gets (a group of no known kind, a project context without its project).

#include "EntityActions/VKTEntityNameRule.h"
#include "../ModelKit/ModelStores.h"

#include "Actions/VKTActionContext.h"
#include "Common/NSKeyedArchiver+VKTError.h"
#include "EntityActions/VKTChangeProjectNameAction.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/Foundation/DiagnosticsSink.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"

#include "TestSupport/TavrelTest.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

struct CleaningCase
{
    const char *name;
    QString input;
    QString expected; // null: the rule answers none
};

class NameCleaning : public ::testing::TestWithParam<CleaningCase>
{
};

TEST_P(NameCleaning, Cleans)
{
    const QString cleaned
        = VKTEntityNameRule::vkt_cleanedStringAccordingToEntityNameRule(GetParam().input);
    EXPECT_EQ(cleaned, GetParam().expected);
    EXPECT_EQ(cleaned.isNull(), GetParam().expected.isNull());
}

QString letters(qsizetype count)
{
    return QString(count, u'x');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameCleaning,
    ::testing::Values(
        CleaningCase { "CrLfAndTabEachOneSpace", u"  one\r\ntwo\t "_s, u"one two"_s },
        CleaningCase { "RunsNotCollapsed", u"a\t\tb"_s, u"a  b"_s },
        CleaningCase { "LineSeparatorIsSpace", u"a\u2028b"_s, u"a b"_s },
        CleaningCase { "ZeroWidthSpaceDropped", u"a\u200Bb"_s, u"ab"_s },
        CleaningCase { "SoftHyphenDropped", u"a\u00ADb"_s, u"ab"_s },
        CleaningCase { "ZeroWidthJoinerKept", u"a\u200Db"_s, u"a\u200Db"_s },
        CleaningCase { "BellDropped", u"a\u0007b"_s, u"ab"_s },
        CleaningCase { "UnitSeparatorKept", u"a\u001Fb"_s, u"a\u001Fb"_s },
        CleaningCase { "OnlyBlanksAndInvisibles", u" \t\r\n\u200B\u00AD "_s, QString() },
        CleaningCase { "Empty", u""_s, QString() },
        CleaningCase { "ThousandAndOneLetters", letters(1001), letters(1000) },
        CleaningCase { "SurrogatePairAcrossTheCut", letters(999) + u"\U0001F600"_s, letters(999) },
        CleaningCase { "BlankBeforeTheCutTrimmed", letters(999) + u" yz"_s, letters(999) },
        CleaningCase { "OutsideBasicPlaneKept", u"a\U0001F600"_s, u"a\U0001F600"_s }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NameRuleTables, UniqueAndEmptyByType)
{
    // Types 0 to 16; relations (10) split by the short-name flag.
    const char unique[] = "00000101101110000";
    const char empty[] = "00000010000000110";
    for (VKTEntityType type = 0; type <= 16; ++type) {
        SCOPED_TRACE(type);
        if (type == VKTEntityTypeRelation) {
            EXPECT_TRUE(VKTEntityNameRule::requiresUniqueNameForEntityType(type, false));
            EXPECT_FALSE(VKTEntityNameRule::requiresUniqueNameForEntityType(type, true));
            EXPECT_FALSE(VKTEntityNameRule::allowsNilForEntityType(type, false));
            EXPECT_TRUE(VKTEntityNameRule::allowsNilForEntityType(type, true));
            continue;
        }
        EXPECT_EQ(VKTEntityNameRule::requiresUniqueNameForEntityType(type, false),
                  unique[type] == '1');
        EXPECT_EQ(VKTEntityNameRule::allowsNilForEntityType(type, false), empty[type] == '1');
    }
}

// A library store and a project store in a temporary folder.
class NameRuleStores : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        library = open(VKTLocalLibraryModel::currentManagedObjectModel(), u"Library.sqlite"_s);
        project = open(VKTProjectModel::currentManagedObjectModel(), u"Project.sqlite"_s);
        ASSERT_TRUE(library && project);
        VKTModel::setLibraryManagedObjectContext(project.get(), library);
    }

    std::shared_ptr<VKTManagedObjectContext> open(const Platform::ObjectModel &model,
                                                  const QString &file)
    {
        return ModelKitTest::openStore(model, folder.filePath(file), coordinators);
    }

    VKTMemo *memoNamed(const QString &name)
    {
        VKTMemo *memo = VKTMemo::insertInManagedObjectContext(project.get());
        memo->setName(name);
        saveProject();
        return memo;
    }

    // Clashes are looked up in the context's name map, which is built from the stored names and
    // dropped by every save.
    void saveProject()
    {
        Platform::Error error;
        ASSERT_TRUE(project->save(&error)) << error.localizedDescription().toStdString();
    }

    VKTEntityNameRule memoRule() const
    {
        return VKTEntityNameRule::ruleWithResultType(VKTResultTypeWithEntityType(VKTEntityTypeMemo),
                                                     project.get());
    }

    QTemporaryDir folder;
    std::vector<std::shared_ptr<Platform::PersistentStoreCoordinator>> coordinators;
    std::shared_ptr<VKTManagedObjectContext> library;
    std::shared_ptr<VKTManagedObjectContext> project;
};

TEST_F(NameRuleStores, EmptyNameFailsOrPassesByKind)
{
    QString name = u" \t"_s;
    Platform::Error error;
    EXPECT_FALSE(memoRule().validateName(name, false, &error));
    EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 515));
    EXPECT_EQ(error.localizedDescription(), u"No memo name given."_s);
    EXPECT_TRUE(name.isNull()) << "the caller's name holds the cleaned name";

    QString quotationName = u""_s;
    EXPECT_TRUE(VKTEntityNameRule::ruleWithResultType(
                    VKTResultTypeWithEntityType(VKTEntityTypeQuotation), project.get())
                    .validateName(quotationName));
    EXPECT_TRUE(quotationName.isNull());
}

TEST_F(NameRuleStores, ClashIgnoresCaseButNotDiacritics)
{
    memoNamed(u"Résumé"_s);
    QString upper = u"  RÉSUMÉ"_s;
    Platform::Error error;
    EXPECT_FALSE(memoRule().validateName(upper, false, &error));
    EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 514));
    EXPECT_EQ(error.localizedDescription(), u"Memo \"RÉSUMÉ\" has a non unique name"_s);
    EXPECT_EQ(upper, u"RÉSUMÉ"_s) << "cleaned even when validation fails";

    QString plain = u"Resume"_s;
    EXPECT_TRUE(memoRule().validateName(plain));
    QString skipped = u"résumé"_s;
    EXPECT_TRUE(memoRule().validateName(skipped, true));
}

TEST_F(NameRuleStores, OwnNameDoesNotClashWithItself)
{
    VKTMemo *memo = memoNamed(u"Field notes"_s);
    QString name = u"Field notes"_s;
    EXPECT_TRUE(VKTEntityNameRule(memo).validateName(name));
    EXPECT_FALSE(memoRule().validateName(name));
}

TEST_F(NameRuleStores, UniqueCodeNamesCountUp)
{
    const auto codeRule = [&](bool smart) {
        return VKTEntityNameRule::ruleWithResultType(VKTResultTypeWithEntityType(VKTEntityTypeTag),
                                                     project.get(), nullptr, smart);
    };
    EXPECT_EQ(codeRule(true).uniqueNameWithBaseName(QString()), u"Smart Code"_s);
    VKTTag::insertInManagedObjectContext(project.get())->setName(u"Code"_s);
    saveProject();
    EXPECT_EQ(codeRule(false).uniqueNameWithBaseName(QString()), u"Code (2)"_s);
    VKTTag::insertInManagedObjectContext(project.get())->setName(u"Code (2)"_s);
    saveProject();
    EXPECT_EQ(codeRule(false).uniqueNameWithBaseName(QString()), u"Code (3)"_s);
    EXPECT_EQ(codeRule(false).uniqueNameWithBaseName(u"Theme"_s, u" [SN %1]"_s), u"Theme [SN 1]"_s)
        << "never the bare base";
}

// A base that holds "%1" or "%2" (user text) is numbered as it stands.
TEST_F(NameRuleStores, UniqueNamesKeepPercentSignsOfTheBase)
{
    for (const QString &base : { u"Q%1"_s, u"X%2"_s, u"100%"_s }) {
        memoNamed(base);
        EXPECT_EQ(memoRule().uniqueNameWithBaseName(base), base + u" (2)"_s);
    }
}

TEST_F(NameRuleStores, UniqueProjectNamesAmongLibraryRecords)
{
    const VKTEntityNameRule rule(VKTResultTypeWithEntityType(VKTEntityTypeProject), false, false,
                                 nullptr, library.get());
    for (const QString &expected : { u"Project"_s, u"Project (2)"_s, u"Project (3)"_s }) {
        const QString name = rule.uniqueNameWithBaseName(QString());
        EXPECT_EQ(name, expected);
        VKTProjectProxy::insertInManagedObjectContext(library.get())->setName(name);
    }
}

// A stored group whose item type no group kind has (a damaged store) is refused, not asserted:
// every name fails with 269 and no name is proposed; the kinds groups have keep their rules.
TEST_F(NameRuleStores, AGroupOfAnUnknownKindRefusesEveryNameAndProposesNone)
{
    // The group's result type is reported as a soft assertion on the way; the sink takes it.
    Platform::CapturingDiagnosticsSink sink;
    for (const quint64 itemType : { quint64(0), quint64(VKTEntityTypeQuotation), quint64(99) }) {
        VKTEntityGroup *group = VKTEntityGroup::insertInManagedObjectContext(project.get());
        group->setItemEntityTypeValue(itemType);
        group->setName(u"Damaged"_s);
        QString name = u" Renamed "_s;
        Platform::Error error;
        EXPECT_FALSE(VKTEntityNameRule(group).validateName(name, false, &error)) << itemType;
        EXPECT_TRUE(error.hasDomainAndCode(VKTErrorDomain, 269)) << itemType;
        EXPECT_EQ(error.localizedDescription(), u"Unsupported ItemEntityType. (Error code: 269)"_s);
        EXPECT_EQ(name, u"Renamed"_s);
        const VKTEntityNameRule rule(group);
        EXPECT_TRUE(rule.uniqueNameWithBaseName(u"Damaged"_s).isNull()) << itemType;
        EXPECT_TRUE(rule.uniqueNameWithBaseName(u"Damaged"_s, u" [SN %1]"_s).isNull()) << itemType;
        project->deleteObject(group);
    }
    EXPECT_EQ(VKTEntityNameRule::ruleWithResultType(
                  VKTResultTypeWithItemEntityType(VKTEntityTypeMemo), project.get())
                  .uniqueNameWithBaseName(QString()),
              u"Memo Group"_s);
}

// A project context that holds no project: renaming the project fails with the fetch's error in
// validation and in perform, where it used to stop on a hard assertion.
TEST_F(NameRuleStores, AStoreWithoutAProjectFailsTheProjectRename)
{
    VKTActionContext context;
    context.setProjectContext(project);
    context.setLibraryContext(library);
    const auto action = std::make_shared<VKTChangeProjectNameAction>(u"Study"_s);
    for (const VKTActionResultPtr &result :
         { context.validateAction(action), action->performWithContext(context) }) {
        ASSERT_TRUE(result->isFailure());
        EXPECT_TRUE(result->error().hasDomainAndCode(
            Platform::CocoaErrorDomain, Platform::ManagedObjectReferentialIntegrityError));
    }
}

TEST_F(NameRuleStores, PreconditionsAreHardAssertions)
{
    EXPECT_THROW(VKTEntityNameRule(VKTResultTypeWithEntityType(VKTEntityTypeMemo), false, false,
                                   nullptr, library.get()),
                 Platform::InternalInconsistency);
    EXPECT_THROW(memoRule().uniqueNameWithBaseName(u"M"_s, u" %1"_s),
                 Platform::InternalInconsistency);
}

} // namespace
