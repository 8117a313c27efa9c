// The check-or-create-user step against real stores, performed in a child context of the main
// project context and finished in the main context as a run does: a table of the project's
// users and the name of the person at the computer (kept current user, a name that matches, a
// name the user rule cleans, names that clean to nothing with the "User n" numbering counting
// the super user and skipping taken numbers, a name that differs only in case); the fields of a
// created user; the finish with and without success; a project the context cannot find.

#include "EntityActions/VKTCheckOrCreateUserAction.h"
#include "../ModelKit/ModelStores.h"

#include "Actions/VKTActionContext.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTUser.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "ModelKit/VKTObjectModels.h"
#include "Platform/Foundation/Assertions.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Platform/ObjectStore/PersistentStoreCoordinator.h"
#include "Shell/VKTConstants.h"

#include "TestSupport/TavrelTest.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

class ScriptedUserNameAction : public VKTCheckOrCreateUserAction
{
public:
    ScriptedUserNameAction(VKTProject *project, QString systemName)
        : VKTCheckOrCreateUserAction(project)
        , m_systemName(std::move(systemName))
    { }

protected:
    QString systemUserName() const override { return m_systemName; }

private:
    QString m_systemName;
};

class CurrentUserStores : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        library = open(VKTLocalLibraryModel::currentManagedObjectModel(), u"Library.sqlite"_s);
        main = open(VKTProjectModel::currentManagedObjectModel(), u"Project.sqlite"_s);
        ASSERT_TRUE(library && main);
        VKTModel::setLibraryManagedObjectContext(main.get(), library);
        superUser = VKTUser::superUserForManagedObjectContext(main.get());
        project = VKTProject::insertInManagedObjectContext(main.get());
        project->setName(u"Study"_s);
        save(main);
    }

    std::shared_ptr<VKTManagedObjectContext> open(const Platform::ObjectModel &model,
                                                  const QString &file)
    {
        return ModelKitTest::openStore(model, folder.filePath(file), coordinators);
    }

    static void save(const std::shared_ptr<VKTManagedObjectContext> &context)
    {
        Platform::Error error;
        ASSERT_TRUE(context->save(&error)) << error.debugDescription().toStdString();
    }

    VKTUser *addUser(const QString &name)
    {
        VKTUser *user = VKTUser::insertInManagedObjectContext(main.get());
        user->setName(name);
        user->setOwner(superUser);
        user->setCreatingUser(superUser);
        user->setModifyingUser(superUser);
        user->setProject(project);
        return user;
    }

    // A child of the main project context, as a run's project child context.
    std::shared_ptr<VKTManagedObjectContext> child()
    {
        auto context = VKTManagedObjectContext::make(
            Platform::ManagedObjectContext::ConcurrencyType::MainQueue);
        context->setParentContext(main);
        VKTModel::setLibraryManagedObjectContext(context.get(), library);
        return context;
    }

    // Performs \a action in a child context, saves the child into the main context when the
    // step completed, and finishes the step in the main context, as a run does.
    VKTActionResultPtr run(const std::shared_ptr<VKTCheckOrCreateUserAction> &action,
                           bool finishSuccessfully = true)
    {
        auto projectChild = child();
        VKTActionContext runContext;
        runContext.setProjectContext(projectChild);
        runContext.setLibraryContext(library);
        const VKTActionResultPtr result = runContext.performAction(action);
        performed = action->user();
        performedName = performed ? performed->name() : QString();
        if (performed) {
            EXPECT_EQ(performed->managedObjectContext(), projectChild.get());
        }
        if (result->hasCompleted()) {
            Platform::Error error;
            EXPECT_TRUE(projectChild->obtainPermanentIDs(projectChild->insertedObjects(), &error));
            EXPECT_TRUE(projectChild->save(&error)) << error.debugDescription().toStdString();
        }
        // The finish runs with the run's context pointing at the main contexts.
        runContext.setProjectContext(main);
        runContext.finishSuccessfully(finishSuccessfully && result->hasCompleted());
        return result;
    }

    QTemporaryDir folder;
    std::vector<std::shared_ptr<Platform::PersistentStoreCoordinator>> coordinators;
    std::shared_ptr<VKTManagedObjectContext> library;
    std::shared_ptr<VKTManagedObjectContext> main;
    VKTUser *superUser = nullptr;
    VKTProject *project = nullptr;
    VKTUser *performed = nullptr;
    QString performedName;
};

struct CurrentUserCase
{
    const char *name;
    QStringList users; // besides the super user
    QString current; // the project's current user before; empty: none
    QString systemName;
    VKTActionResult::Type expectedType;
    QString expectedName;
};

class CurrentUser : public CurrentUserStores, public ::testing::WithParamInterface<CurrentUserCase>
{
};

TEST_P(CurrentUser, Chosen)
{
    const CurrentUserCase &c = GetParam();
    for (const QString &name : c.users) {
        VKTUser *user = addUser(name);
        if (name == c.current)
            project->setCurrentUser(user);
    }
    save(main);
    const qint64 usersBefore
        = Platform::ObjectStoreConvenience::countOf(*main, VKTUser::entityName());

    auto action = std::make_shared<ScriptedUserNameAction>(project, c.systemName);
    const VKTActionResultPtr result = run(action);

    EXPECT_EQ(result->type(), c.expectedType) << result->description().toStdString();
    EXPECT_EQ(performedName, c.expectedName);
    ASSERT_NE(action->user(), nullptr);
    EXPECT_EQ(action->user()->managedObjectContext(), main.get());
    EXPECT_EQ(project->currentUser(), action->user());
    EXPECT_EQ(action->user()->name(), c.expectedName);
    EXPECT_EQ(Platform::ObjectStoreConvenience::countOf(*main, VKTUser::entityName()),
              usersBefore + (c.expectedType == VKTActionResult::Success ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentUser,
    ::testing::Values(
        CurrentUserCase { "CurrentUserKept",
                          { u"Ann"_s, u"Ben"_s },
                          u"Ben"_s,
                          u"Ann"_s,
                          VKTActionResult::Unchanged,
                          u"Ben"_s },
        CurrentUserCase { "LoginNameMatches",
                          { u"Ann"_s, u"Ben"_s },
                          {},
                          u"Ann"_s,
                          VKTActionResult::Unchanged,
                          u"Ann"_s },
        CurrentUserCase { "LoginNameCleanedThenMatches",
                          { u"Ann Lee"_s },
                          {},
                          u" Ann\tLee\u200B "_s,
                          VKTActionResult::Unchanged,
                          u"Ann Lee"_s },
        CurrentUserCase {
            "LoginNameCreated", { u"Ann"_s }, {}, u"Cleo"_s, VKTActionResult::Success, u"Cleo"_s },
        CurrentUserCase {
            "CaseCounts", { u"Ann"_s }, {}, u"ann"_s, VKTActionResult::Success, u"ann"_s },
        CurrentUserCase {
            "EmptyNameOnlySuperUser", {}, {}, {}, VKTActionResult::Success, u"User 2"_s },
        // Three users with the super user, "User 4" taken: the next free number is 5.
        CurrentUserCase { "CleansToNothingSkipsTaken",
                          { u"Ann"_s, u"User 4"_s },
                          {},
                          u"\u200B \t"_s,
                          VKTActionResult::Success,
                          u"User 5"_s },
        CurrentUserCase {
            "NumberedNameExists", { u"User 2"_s }, {}, {}, VKTActionResult::Success, u"User 3"_s }),
    [](const ::testing::TestParamInfo<CurrentUserCase> &info) { return info.param.name; });

TEST_F(CurrentUserStores, CreatedUserFields)
{
    auto action = std::make_shared<ScriptedUserNameAction>(project, u"Dana"_s);
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    ASSERT_TRUE(run(action)->isSuccess());
    VKTUser *user = action->user();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->UUID(), VKTConstants::localUserUUID());
    EXPECT_EQ(user->owner(), superUser);
    EXPECT_EQ(user->creatingUser(), superUser);
    EXPECT_EQ(user->modifyingUser(), superUser);
    EXPECT_EQ(user->project(), project);
    EXPECT_GE(user->creationDate(), before);
    EXPECT_EQ(user->creationDate(), user->modificationDate());
    save(main);
}

TEST_F(CurrentUserStores, FinishWithoutSuccessLeavesNoUser)
{
    auto action = std::make_shared<ScriptedUserNameAction>(project, u"Dana"_s);
    run(action, /*finishSuccessfully*/ false);
    EXPECT_NE(performed, nullptr);
    EXPECT_EQ(action->user(), nullptr);
}

TEST_F(CurrentUserStores, ProjectMissingFromContextFails)
{
    // A project the action's store has never seen.
    auto other = open(VKTProjectModel::currentManagedObjectModel(), u"Other.sqlite"_s);
    VKTProject *stranger = VKTProject::insertInManagedObjectContext(other.get());
    save(other);
    auto action = std::make_shared<ScriptedUserNameAction>(stranger, u"Dana"_s);
    const VKTActionResultPtr result = run(action);
    EXPECT_TRUE(result->isFailure());
    EXPECT_FALSE(result->error().isNull());
    EXPECT_EQ(action->user(), nullptr);
    EXPECT_EQ(Platform::ObjectStoreConvenience::countOf(*main, VKTUser::entityName()), 1);
}

TEST(CheckOrCreateUserAction, RequiresProject)
{
    EXPECT_EQ(TavrelTest::reasonOf([] { VKTCheckOrCreateUserAction action(nullptr); }),
              u"Invalid parameter not satisfying: project"_s);
}

} // namespace
