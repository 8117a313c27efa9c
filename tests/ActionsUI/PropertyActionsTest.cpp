// The colour and project-name actions, performed through the pipeline on a temporary library:
// colours given, removed and left alone, an entity without a colour, the cleaned project name in
// the project and its record, a refused name, the same name, a project without its record.

#include "ActionsUI/VKTChangeEntityColorAction.h"
#include "EntityActions/VKTChangeProjectNameAction.h"

#include "PipelineFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTProjectProxy.h"
#include "ModelKit/Model/VKTSynchroList.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Project/VKTUndoManager.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;
using namespace PipelineTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// GoogleTest creates a new object for each test, so each one starts with its own library and a
// project named "Pipeline". The default constructor argument makes that library headless.
class PropertyActions : public ::testing::Test, public PipelineFixture
{
protected:
    // A fatal failure here keeps the test body from running, so the bodies may use the controller
    // without checking it.
    void SetUp() override { ASSERT_TRUE(controller); }

    // Fetches the project anew on each call, so a test sees the current state of the main context.
    // The result is null if nothing is found.
    VKTProject *project() const
    {
        return dynamic_cast<VKTProject *>(
            Store::findFirst(*projectContext(), VKTProject::entityName()));
    }
    // Inserts straight into the main context without an undo group of its own, unlike addTag. A
    // null colour makes a code without one.
    VKTTag *tag(const QString &name, VKTColor *color)
    {
        VKTTag *tag = VKTTag::insertInManagedObjectContext(projectContext().get());
        tag->setName(name);
        tag->setColor(color);
        return tag;
    }
    // The default colours are created first, so that the lookup by number has something to find.
    // The caller checks the result for null.
    VKTColor *preset(qint64 number)
    {
        VKTColor::createDefaultColorsForManagedObjectContext(projectContext().get());
        return VKTColor::colorForPreset(number, projectContext().get());
    }
};

// Which colours the two codes have before, which colour is given, and the outcome.
struct ColorCase
{
    // Becomes the last part of the test's name, so it must be unique within the suite and made of
    // letters, digits or underscores.
    const char *name;
    bool firstHasRed;
    bool secondHasRed;
    bool giveRed;
    VKTActionResult::Type expected;
};

// PropertyActions already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class ChangeEntityColor : public PropertyActions, public ::testing::WithParamInterface<ColorCase>
{
};

TEST_P(ChangeEntityColor, SetsTheColourWhereItDiffers)
{
    const ColorCase &row = GetParam();
    VKTColor *red = preset(1);
    ASSERT_TRUE(red);
    VKTTag *first = tag(u"First"_s, row.firstHasRed ? red : nullptr);
    VKTTag *second = tag(u"Second"_s, row.secondHasRed ? red : nullptr);
    // Settles the insertions before the modification date is read, so that the date compared later
    // is not one from the middle of the set-up.
    projectContext()->processPendingChanges();
    const QDateTime stamped = first->modificationDate();

    const auto action = std::make_shared<VKTChangeEntityColorAction>(
        QList<VKTEntity *> { first, second }, row.giveRed ? red : nullptr);
    const VKTActionResultPtr result = VKTActions::performAction(controller, action);

    EXPECT_EQ(result->type(), row.expected) << result->description().toStdString();
    VKTColor *expected = row.giveRed ? red : nullptr;
    // These are the main context's own objects, compared by pointer, so the change has to have
    // arrived there by the time performAction returns.
    EXPECT_EQ(first->color(), expected);
    EXPECT_EQ(second->color(), expected);
    if (row.expected == VKTActionResult::Success) {
        EXPECT_EQ(controller->undoManager()->undoActionName(), u"Change Code Color"_s);
        // The inequality works as an exclusive or. In GiveWhereOneHasIt the first code is already
        // red and red is given, so true != true yields false and its date must stay as it was,
        // although the action as a whole succeeds.
        const bool firstChanged = row.firstHasRed != row.giveRed;
        EXPECT_EQ(first->modificationDate() != stamped, firstChanged);
    }
}

// One code that differs is enough for Success; Unchanged is expected when both already have the
// outcome, be it red or no colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeEntityColor,
    ::testing::Values(
        ColorCase { "GiveCodesWithoutColour", false, false, true, VKTActionResult::Success },
        ColorCase { "GiveWhereOneHasIt", true, false, true, VKTActionResult::Success },
        ColorCase { "GiveWhereBothHaveIt", true, true, true, VKTActionResult::Unchanged },
        ColorCase { "RemoveFromCodesThatHaveOne", true, true, false, VKTActionResult::Success },
        ColorCase { "RemoveFromCodesThatHaveNone", false, false, false,
                    VKTActionResult::Unchanged }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PropertyActions, AnEntityWithoutColourFailsValidation)
{
    VKTColor *red = preset(1);
    VKTTag *code = tag(u"Code"_s, nullptr);
    auto *list = VKTSynchroList::insertInManagedObjectContext(projectContext().get());
    projectContext()->processPendingChanges();

    // The valid code stands ahead of the entity without a colour, so the last check would notice a
    // code that was coloured before the list was refused.
    const auto action
        = std::make_shared<VKTChangeEntityColorAction>(QList<VKTEntity *> { code, list }, red);
    const VKTActionResultPtr result = VKTActions::performAction(controller, action);

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 516));
    EXPECT_EQ(result->error().localizedDescription(), u"Entity has no color. (Error code: 516)"_s);
    EXPECT_EQ(code->color(), nullptr) << "nothing changed";
}

// The name given, the name stored, and the outcome.
struct RenameCase
{
    const char *name;
    QString given;
    QString stored;
    VKTActionResult::Type expected;
};

class ChangeProjectName : public PropertyActions, public ::testing::WithParamInterface<RenameCase>
{
};

TEST_P(ChangeProjectName, RenamesTheProjectAndItsRecord)
{
    const RenameCase &row = GetParam();
    const auto action = std::make_shared<VKTChangeProjectNameAction>(row.given);
    const VKTActionResultPtr result = VKTActions::performAction(controller, action);

    EXPECT_EQ(result->type(), row.expected) << result->description().toStdString();
    // The name is kept twice, in the project and in its library record, and the two must agree
    // after a refused or unchanged run as well.
    EXPECT_EQ(project()->name(), row.stored);
    EXPECT_EQ(proxy()->name(), row.stored);
    if (row.expected == VKTActionResult::Success) {
        EXPECT_EQ(controller->undoManager()->undoActionName(), u"Change Project Name"_s);
        // Without this check two null users would compare equal on the next line and the test
        // would pass with nobody recorded.
        ASSERT_TRUE(project()->modifyingUser());
        EXPECT_EQ(project()->modifyingUser(), project()->currentUser());
    }
}

// In CleanedForm the zero-width space vanishes and the tab becomes a space. In OnlyBlanksRefused
// nothing visible is left, so the action fails and the fixture's name "Pipeline" stays. SameName
// gives that very name and so changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeProjectName,
    ::testing::Values(
        RenameCase { "Plain", u"Interviews 2024"_s, u"Interviews 2024"_s,
                     VKTActionResult::Success },
        RenameCase { "CleanedForm", u"Field\u200Bnotes\tNorth"_s, u"Fieldnotes North"_s,
                     VKTActionResult::Success },
        RenameCase { "SameName", u"Pipeline"_s, u"Pipeline"_s, VKTActionResult::Unchanged },
        RenameCase { "OnlyBlanksRefused", u" \u200B "_s, u"Pipeline"_s, VKTActionResult::Failure }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PropertyActions, AProjectWithoutItsRecordFailsWith132)
{
    // The record is deleted in the library's main context but not saved, so the action has to
    // notice the unsaved deletion. The pointer from proxy() must not be used after this.
    libraryContext()->deleteObject(proxy());
    libraryContext()->processPendingChanges();
    const auto action = std::make_shared<VKTChangeProjectNameAction>(u"Elsewhere"_s);

    const VKTActionResultPtr result = VKTActions::performAction(controller, action);

    ASSERT_TRUE(result->isFailure());
    EXPECT_TRUE(result->error().hasDomainAndCode(u"VKTErrorDomain"_s, 132));
    EXPECT_EQ(result->error().localizedDescription(),
              u"Missing project proxy. Project data seems to be corrupted. (Error code: 132)"_s);
    EXPECT_EQ(project()->name(), u"Pipeline"_s) << "a failed run is rolled back";
}

} // namespace
