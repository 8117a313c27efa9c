// The name validation step over a project store: empty names where a kind needs one get the
// kind's base name made unique, other names are cleaned but their duplicates stay, relations'
// short and symbolic names may end empty, and nothing changes in a project with nothing to fix.

#include "Migration/VKTValidateNamesMigrationAction.h"

#include "../ModelKit/ModelStores.h"
#include "Actions/VKTActionContext.h"
#include "Common/VKTProgressMonitor.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"

#include "TestSupport/TavrelTest.h"

#include <QDateTime>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

class ValidateNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project = VKTProject::insertInManagedObjectContext(stores.project());
        project->setName(u"Project"_s);
    }
    VKTActionResultPtr run()
    {
        VKTActionContext context;
        context.setLibraryContext(std::shared_ptr<Platform::ManagedObjectContext>(
            std::shared_ptr<void>(), stores.library()));
        context.setProjectContext(std::shared_ptr<Platform::ManagedObjectContext>(
            std::shared_ptr<void>(), stores.project()));
        VKTActionResultPtr result;
        VKTProgressMonitor monitor;
        monitor.performBlock([&] {
            result = context.performAction(std::make_shared<VKTValidateNamesMigrationAction>());
        });
        return result;
    }
    VKTTag *code(const QString &name, int age)
    {
        auto *tag = VKTTag::insertInManagedObjectContext(stores.project());
        tag->setName(name);
        tag->setCreationDate(base.addSecs(age));
        return tag;
    }

    ModelKitTest::ModelStores stores;
    VKTProject *project = nullptr;
    const QDateTime base = QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
};

TEST_F(ValidateNames, EmptyNamesGetAUniqueBaseNameAndDuplicatesStay)
{
    code(u"Code"_s, 0);
    VKTTag *blank = code(u"  \t "_s, 1);
    VKTTag *first = code(u"Theme"_s, 2);
    VKTTag *second = code(u"Theme"_s, 3);
    VKTTag *spaced = code(u" Two\nLines "_s, 4);
    auto *relation = VKTRelation::insertInManagedObjectContext(stores.project());
    relation->setRelationType(QVariant::fromValue<quint64>(1));
    relation->setName(u"is part of"_s);
    relation->setShortName(u"   "_s);
    relation->setSymbolicName(u"<"_s);
    relation->setCreationDate(base);
    Platform::Error error;
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();

    const VKTActionResultPtr result = run();
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(blank->name(), u"Code (2)"_s);
    EXPECT_EQ(first->name(), u"Theme"_s);
    EXPECT_EQ(second->name(), u"Theme"_s);
    EXPECT_EQ(spaced->name(), u"Two Lines"_s);
    EXPECT_TRUE(relation->shortName().isEmpty());
    EXPECT_EQ(relation->symbolicName(), u"<"_s);
}

// Stages where no name is empty are taken as the store keeps them; their names are cleaned
// all the same.
TEST_F(ValidateNames, NamesAreCleanedWhereNoneIsEmpty)
{
    VKTTag *spaced = code(u" Two\nLines "_s, 20);
    VKTTag *plain = code(u"Theme"_s, 0);
    auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
    document->setName(u"\u200BInterview\t"_s);
    document->setProject(project);
    Platform::Error error;
    ASSERT_TRUE(stores.project()->save(&error)) << error.debugDescription().toStdString();

    const VKTActionResultPtr result = run();
    ASSERT_TRUE(result->isSuccess()) << result->error().debugDescription().toStdString();
    EXPECT_EQ(spaced->name(), u"Two Lines"_s);
    EXPECT_EQ(plain->name(), u"Theme"_s);
    EXPECT_EQ(document->name(), u"Interview"_s);
}

TEST_F(ValidateNames, NothingToFixIsUnchanged)
{
    code(u"Code"_s, 0);
    auto *document = VKTDocument::insertInManagedObjectContext(stores.project());
    document->setName(u"Interview"_s);
    document->setProject(project);
    EXPECT_TRUE(run()->isUnchanged());
}

} // namespace
