// The project's global filters: setting an equal list announces nothing, a new one marks the
// restorable state invalid and is announced once; deleting entities of the main context takes
// them out of the filters (a filter left empty goes, the others keep their place).

#include "ProjectControllerFixture.h"
#include "TestSupport/TavrelTest.h"

#include "Interface/VKTRestorable.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Query/VKTEntityFilter.h"

using namespace Qt::StringLiterals;
using namespace ProjectControllerTest;

namespace {

constexpr VKTResultType codes { VKTEntityTypeTag, 0, 0, 0 };

class Notices
{
public:
    Notices(const QString &name, const VKTProjectController *controller)
        : m_token(Platform::NotificationCenter::defaultCenter().addObserver(
            name, controller, [this](const Platform::Notification &notification) {
                ++count;
                last = notification.userInfo.value(VKTGlobalFiltersKey)
                           .value<QList<VKTEntityFilterPointer>>();
            }))
    { }
    ~Notices() { Platform::NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count = 0;
    QList<VKTEntityFilterPointer> last;

private:
    Platform::NotificationCenter::ObserverToken m_token;
};

class GlobalFilters : public ::testing::Test, public ProjectControllerFixture
{
protected:
    GlobalFilters()
    {
        makeSavedProject(0);
        controller = open();
        context = controller->managedObjectContext();
        for (const QString &name : { u"A"_s, u"B"_s, u"C"_s }) {
            VKTTag *tag = VKTTag::insertInManagedObjectContext(context.get());
            tag->setName(name);
            tags.append(tag);
        }
        context->processPendingChanges();
    }
    ~GlobalFilters() override
    {
        if (controller)
            controller->close(true);
    }
    void deleteTags(const QList<VKTTag *> &deleted)
    {
        for (VKTTag *tag : deleted)
            context->deleteObject(tag);
        context->processPendingChanges();
    }

    std::shared_ptr<VKTProjectController> controller;
    std::shared_ptr<VKTManagedObjectContext> context;
    QList<VKTTag *> tags;
};

TEST_F(GlobalFilters, AnEqualListIsNotAnnounced)
{
    controller->setGlobalFilters(
        { VKTEntityFilter::make({ tags[0] }, codes, VKTEntityFilterModeAny) });
    Notices changes(VKTGlobalFiltersDidChangeNotification, controller.get());
    Notices invalid(VKTRestorableStateInvalidNotification, controller.get());
    controller->setGlobalFilters(
        { VKTEntityFilter::make({ tags[0] }, codes, VKTEntityFilterModeAny) });
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(invalid.count, 0);

    controller->setGlobalFilters({});
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(invalid.count, 1);
    EXPECT_TRUE(changes.last.isEmpty());
}

TEST_F(GlobalFilters, DeletedEntitiesLeaveTheFilters)
{
    const VKTEntityFilterPointer onlyA = VKTEntityFilter::make({ tags[0] }, codes, 0);
    const VKTEntityFilterPointer bAndC
        = VKTEntityFilter::make({ tags[1], tags[2] }, codes, VKTEntityFilterModeAll);
    controller->setGlobalFilters({ onlyA, bAndC });
    Notices changes(VKTGlobalFiltersDidChangeNotification, controller.get());

    // The only entity of the first filter: exactly the other one stays, announced once.
    deleteTags({ tags[0] });
    EXPECT_EQ(changes.count, 1);
    ASSERT_EQ(controller->globalFilters().size(), 1);
    EXPECT_EQ(controller->globalFilters().first(), bAndC);
    EXPECT_EQ(changes.last, controller->globalFilters());

    // One of two: a new filter in its place with the rest, the same input and mode.
    deleteTags({ tags[1] });
    EXPECT_EQ(changes.count, 2);
    ASSERT_EQ(controller->globalFilters().size(), 1);
    const VKTEntityFilterPointer rest = controller->globalFilters().first();
    EXPECT_EQ(rest->entities(), QSet<VKTEntity *>({ tags[2] }));
    EXPECT_EQ(rest->mode(), VKTEntityFilterModeAll);
    EXPECT_EQ(rest->inputType(), codes);

    // A change that deletes nothing the filters hold announces nothing.
    VKTTag *other = VKTTag::insertInManagedObjectContext(context.get());
    context->processPendingChanges();
    deleteTags({ other });
    EXPECT_EQ(changes.count, 2);
}

// A filter changed in place marks the saved state out of date while it is a global filter,
// not after it left the list; setting an equal value is no change.
TEST_F(GlobalFilters, AChangedFilterMarksTheStateOutOfDateWhileItIsGlobal)
{
    const VKTEntityFilterPointer filter
        = VKTEntityFilter::make({ tags[0] }, codes, VKTEntityFilterModeAny);
    controller->setGlobalFilters({ filter });
    Notices invalid(VKTRestorableStateInvalidNotification, controller.get());
    filter->setEntities({ tags[0], tags[1] });
    filter->setMode(VKTEntityFilterModeAll);
    filter->setMode(VKTEntityFilterModeAll);
    EXPECT_EQ(invalid.count, 2);
    controller->setGlobalFilters({});
    invalid.count = 0;
    filter->setEntities({ tags[2] });
    EXPECT_EQ(invalid.count, 0);
}

// Only the filters that serve the result type narrow it; the answer passes them all.
TEST_F(GlobalFilters, FilteredEntitiesPassEveryFilterThatServesTheResultType)
{
    const auto groupOf = [&](const QList<VKTTag *> &members) {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(context.get());
        group->setItemEntityTypeValue(VKTEntityTypeTag);
        group->setIncludedTags(members);
        return group;
    };
    const VKTResultType codeGroups = VKTResultTypeWithItemEntityType(VKTEntityTypeTag);
    VKTEntityGroup *first = groupOf({ tags[0], tags[1] });
    VKTEntityGroup *second = groupOf({ tags[1], tags[2] });
    context->processPendingChanges();
    // The query pass reads the data folder through the library context (the application's
    // start-up names it there).
    VKTModel::setDataURL(VKTModel::libraryManagedObjectContext(context.get()).get(), dataURL());
    const VKTResultType codeType = VKTResultTypeWithEntityType(VKTEntityTypeTag);

    EXPECT_FALSE(controller->globalFilteredEntitiesWithResultType(codeType).has_value());
    // A filter of codes narrows quotations, not codes.
    controller->setGlobalFilters(
        { VKTEntityFilter::make({ tags[0] }, codes, VKTEntityFilterModeAny) });
    EXPECT_FALSE(controller->globalFilteredEntitiesWithResultType(codeType).has_value());

    controller->setGlobalFilters(
        { VKTEntityFilter::make({ first }, codeGroups, VKTEntityFilterModeAny),
          VKTEntityFilter::make({ tags[0] }, codes, VKTEntityFilterModeAny),
          VKTEntityFilter::make({ second }, codeGroups, VKTEntityFilterModeAny) });
    const auto passing = controller->globalFilteredEntitiesWithResultType(codeType);
    ASSERT_TRUE(passing.has_value());
    EXPECT_EQ(*passing, QSet<VKTEntity *>({ tags[1] }));
}

} // namespace
