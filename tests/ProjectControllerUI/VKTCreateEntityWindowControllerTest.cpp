// The create-entity sheet: the name it hands is the field's text cleaned by the name rule of
// what it names, OK waits for a name the rule accepts (not blank, not another code's or group's),
// Return or a forced OK on a refused name only beeps and keeps the sheet, Cancel hands no name,
// the kind names the sheet, and kinds it cannot name fail its assertion.

#include "../ModelKit/ModelStores.h"
#include "SheetBeeps.h"

#include "ProjectControllerUI/VKTCreateEntityWindowController.h"

#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include "TestSupport/TavrelTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr VKTResultType smartCodes { VKTEntityTypeTag, 0, 0, 0 };

using ProjectControllerUITest::SheetBeeps;

class ValidatedItem : public Platform::UserInterfaceItem
{
public:
    explicit ValidatedItem(QString action)
        : m_action(std::move(action))
    { }
    QString action() const override { return m_action; }

private:
    QString m_action;
};

class CreateEntitySheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        parent.resize(600, 400);
        parent.makeKeyAndOrderFront();
        VKTTag::insertInManagedObjectContext(stores.project())->setName(u"Joy"_s);
        Platform::Error error;
        ASSERT_TRUE(stores.project()->save(&error)) << error.localizedDescription().toStdString();
    }

    // Shows the sheet for \a type, runs \a whileShown inside its modal loop, and answers what
    // the handler got (the outer optional: whether it ran).
    std::optional<std::optional<QString>> run(const VKTResultType &type, bool smart,
                                              std::function<void()> whileShown)
    {
        std::optional<std::optional<QString>> answer;
        QTimer::singleShot(0, &parent, [&, whileShown] {
            EXPECT_EQ(parent.attachedSheet(), controller.window());
            EXPECT_EQ(controller.managedObjectContext(), context);
            whileShown();
        });
        controller.showSheetWithContext(context, &parent, type, smart,
                                        [&](const std::optional<QString> &name) { answer = name; });
        TavrelTest::processEventsUntil([&] { return answer.has_value(); });
        EXPECT_EQ(controller.managedObjectContext(), nullptr) << "forgotten once ended";
        EXPECT_FALSE(controller.entityName().has_value());
        return answer;
    }

    bool okEnabled()
    {
        ValidatedItem ok(u"done:"_s);
        const bool validated = controller.validateUserInterfaceItem(ok);
        EXPECT_EQ(validated, controller.okButton()->isEnabled());
        return validated;
    }

    ModelKitTest::ModelStores stores;
    // The stores own the context.
    std::shared_ptr<VKTManagedObjectContext> context { stores.project(),
                                                       [](VKTManagedObjectContext *) {} };
    Platform::Window parent;
    VKTCreateEntityWindowController controller;
};

} // namespace

TEST_F(CreateEntitySheet, OkHandsTheCleanedNameAndRefusesBlankOrTakenNames)
{
    const QString overlong = QString(999, u'a') + u"e\u0301\u0301"_s + u"tail"_s;
    const struct
    {
        QString typed;
        std::optional<QString> handed; // nullopt: refused, the sheet stays
    } cases[] = {
        { u"Calm"_s, u"Calm"_s },
        { u"  Calm\tHope  "_s, u"Calm Hope"_s },
        { u"\u200BCalm\x01"_s, u"Calm"_s },
        { u"Calm\r\nHope\n"_s, u"Calm Hope"_s },
        { u"  \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD  "_s,
          u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"_s },
        { QString(10000, u'x'), QString(1000, u'x') },
        // Cut to at most 1,000 units, never inside the composed "é́".
        { overlong, QString(999, u'a') },
        { u"   "_s, std::nullopt },
        { QString(), std::nullopt },
        // Smart codes share their names with every code.
        { u"Joy"_s, std::nullopt },
        { u" joy "_s, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.left(20).toStdString());
        SheetBeeps beeps;
        bool refused = false;
        const auto answer = run(smartCodes, true, [&] {
            EXPECT_TRUE(controller.nameField()->text().isEmpty()) << "each showing starts empty";
            controller.nameField()->setText(c.typed);
            EXPECT_EQ(okEnabled(), c.handed.has_value());
            controller.done();
            if (!controller.entityName()) {
                refused = true;
                EXPECT_EQ(beeps.count, 1);
                // Return in the field: the same refusal.
                QTest::keyClick(controller.nameField(), Qt::Key_Return);
                EXPECT_EQ(beeps.count, 2);
                EXPECT_TRUE(controller.window()->isVisible());
                controller.cancel();
            }
        });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.handed);
        EXPECT_EQ(refused, !c.handed.has_value());
    }
}

// A group's name is refused only when a group of the same kind has it: a document group may
// take a code group's or a code's name, and a smart group of codes refuses a code group's.
TEST_F(CreateEntitySheet, GroupNamesAreRefusedOnlyWithinTheirKind)
{
    const auto group = [this](const QString &name, VKTEntityType itemType) {
        auto *made = VKTEntityGroup::insertInManagedObjectContext(stores.project());
        made->setName(name);
        made->setItemEntityTypeValue(itemType);
    };
    group(u"Team"_s, VKTEntityTypeDocument);
    group(u"Crew"_s, VKTEntityTypeTag);
    Platform::Error error;
    ASSERT_TRUE(stores.project()->save(&error)) << error.localizedDescription().toStdString();
    constexpr VKTResultType documentGroups { VKTEntityTypeGroup, VKTEntityTypeDocument, 0, 0 };
    constexpr VKTResultType codeGroups { VKTEntityTypeGroup, VKTEntityTypeTag, 0, 0 };
    const struct
    {
        VKTResultType type;
        bool smart;
        QString typed;
        bool accepted;
    } cases[] = {
        { documentGroups, false, u"Team"_s, false }, { documentGroups, false, u" team "_s, false },
        { documentGroups, false, u"Crew"_s, true },  { documentGroups, false, u"Joy"_s, true },
        { codeGroups, true, u"Crew"_s, false },      { codeGroups, true, u"Team"_s, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + (c.smart ? " smart" : ""));
        SheetBeeps beeps;
        const auto answer = run(c.type, c.smart, [&] {
            controller.nameField()->setText(c.typed);
            EXPECT_EQ(okEnabled(), c.accepted);
            controller.done();
            if (!controller.entityName())
                controller.cancel();
        });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->has_value(), c.accepted);
        EXPECT_EQ(beeps.count, c.accepted ? 0 : 1);
    }
}

TEST_F(CreateEntitySheet, ReturnConfirmsAndCancelOrEscapeHandsNoName)
{
    EXPECT_EQ(run(smartCodes, true,
                  [&] {
                      controller.nameField()->setText(u"Hope"_s);
                      QTest::keyClick(controller.nameField(), Qt::Key_Return);
                  }),
              std::optional<std::optional<QString>>(u"Hope"_s));
    for (const char *action : { "cancel:", "cancelOperation:" }) {
        SCOPED_TRACE(action);
        EXPECT_EQ(run(smartCodes, true,
                      [&] {
                          controller.nameField()->setText(u"Hope"_s);
                          controller.performAction(QString::fromLatin1(action), nullptr);
                      }),
                  std::optional<std::optional<QString>>(std::in_place));
    }
}

// Keys typed into the field: Return confirms once (a refused name beeps once and stays),
// Escape cancels.
TEST_F(CreateEntitySheet, KeysInTheFieldConfirmOnceOrCancel)
{
    const struct
    {
        QString typed;
        Qt::Key key;
        std::optional<QString> handed;
        int beeps;
    } cases[] = {
        { u" Hope "_s, Qt::Key_Return, u"Hope"_s, 0 },
        { u"Hope"_s, Qt::Key_Enter, u"Hope"_s, 0 },
        { u"Joy"_s, Qt::Key_Return, std::nullopt, 1 },
        { u"Hope"_s, Qt::Key_Escape, std::nullopt, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " " + std::to_string(c.key));
        SheetBeeps beeps;
        const auto answer = run(smartCodes, true, [&] {
            QTest::keyClicks(controller.nameField(), c.typed);
            QTest::keyClick(controller.nameField(), c.key);
            TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
            EXPECT_EQ(beeps.count, c.beeps);
            if (controller.window()->isVisible() && !controller.entityName())
                controller.cancel();
        });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.handed);
        EXPECT_EQ(beeps.count, c.beeps);
    }
}

// The end of a sheet reaches its handler a moment later: a showing that begins before then keeps
// its own context and name, and each handler gets its own showing's answer.
TEST_F(CreateEntitySheet, TheEndOfOneShowingLeavesTheNextOneAlone)
{
    QList<std::optional<QString>> answers;
    const auto record = [&](const std::optional<QString> &name) { answers.append(name); };
    QTimer::singleShot(0, &parent, [&] { controller.cancel(); });
    controller.showSheetWithContext(context, &parent, smartCodes, true, record);
    QTimer::singleShot(0, &parent, [&] {
        EXPECT_EQ(controller.managedObjectContext(), context);
        controller.nameField()->setText(u"Hope"_s);
        EXPECT_TRUE(okEnabled());
        controller.done();
    });
    controller.showSheetWithContext(context, &parent, smartCodes, true, record);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (QList<std::optional<QString>> { std::nullopt, u"Hope"_s }));
    EXPECT_EQ(controller.managedObjectContext(), nullptr);
}

// A second caller showing the sheet while it shows gets no name at once; the showing under way
// keeps its field, its context and its own answer.
TEST_F(CreateEntitySheet, ShowingItAgainWhileItShowsLeavesTheShowingAlone)
{
    QList<std::optional<QString>> second;
    const auto answer = run(smartCodes, true, [&] {
        controller.nameField()->setText(u"Hope"_s);
        controller.showSheetWithContext(
            context, &parent, smartCodes, true,
            [&](const std::optional<QString> &name) { second.append(name); });
        ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !second.isEmpty(); }));
        EXPECT_EQ(second, (QList<std::optional<QString>> { std::nullopt }));
        EXPECT_EQ(controller.nameField()->text(), u"Hope"_s);
        EXPECT_EQ(controller.managedObjectContext(), context);
        EXPECT_TRUE(okEnabled());
        controller.done();
    });
    EXPECT_EQ(answer, std::optional<std::optional<QString>>(u"Hope"_s));
    EXPECT_EQ(second.size(), 1);
}

// Closing the sheet's window while it shows (its owner going away) ends the sheet: the modal
// loop returns and the handler gets no name.
TEST_F(CreateEntitySheet, ClosingItWhileItShowsEndsItWithoutAName)
{
    bool stuck = false;
    QTimer::singleShot(3000, &parent, [&] {
        // Only reached when closing left the modal loop running.
        stuck = true;
        if (Platform::Window *sheet = parent.attachedSheet())
            parent.endSheet(sheet, Platform::ModalResponseAbort);
    });
    const auto answer = run(smartCodes, true, [&] {
        controller.nameField()->setText(u"Hope"_s);
        controller.close();
    });
    EXPECT_FALSE(stuck) << "the modal loop outlived the closed sheet";
    EXPECT_EQ(answer, std::optional<std::optional<QString>>(std::in_place));
    EXPECT_FALSE(parent.attachedSheet());
    EXPECT_FALSE(controller.window()->isVisible());
}

TEST_F(CreateEntitySheet, TheKindNamesTheSheetAndOthersFailItsAssertion)
{
    const struct
    {
        VKTResultType type;
        bool smart;
        QString title;
    } cases[] = {
        { { VKTEntityTypeGroup, VKTEntityTypeDocument, 0, 0 }, false, u"Create Group"_s },
        { { VKTEntityTypeGroup, VKTEntityTypeTag, 0, 0 }, true, u"Create Smart Group"_s },
        { smartCodes, true, u"Create Smart Code"_s },
        { smartCodes, false, QString() },
        { { VKTEntityTypeMemo, 0, 0, 0 }, true, QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        if (c.title.isNull()) {
            try {
                controller.showSheetWithContext(context, &parent, c.type, c.smart, {});
                ADD_FAILURE() << "no assertion";
            } catch (const Platform::InternalInconsistency &failure) {
                EXPECT_TRUE(failure.reason().startsWith(u"Type "_s))
                    << failure.reason().toStdString();
                EXPECT_TRUE(failure.reason().endsWith(u" is currently not supported"_s));
            }
            continue;
        }
        run(c.type, c.smart, [&] {
            EXPECT_EQ(controller.titleLabel()->text(), c.title);
            EXPECT_EQ(controller.resultType().entityType, c.type.entityType);
            controller.cancel();
        });
    }
    EXPECT_FALSE(parent.attachedSheet());
}

TEST_F(CreateEntitySheet, AMissingContextOrParentFailsItsAssertion)
{
    const struct
    {
        std::shared_ptr<VKTManagedObjectContext> context;
        Platform::Window *window;
        QString reason;
    } cases[] = {
        { nullptr, &parent, u"Invalid parameter not satisfying: context"_s },
        { context, nullptr, u"Invalid parameter not satisfying: parentWindow"_s },
    };
    for (const auto &c : cases) {
        try {
            controller.showSheetWithContext(c.context, c.window, smartCodes, true, {});
            ADD_FAILURE() << "no assertion";
        } catch (const Platform::InternalInconsistency &failure) {
            EXPECT_EQ(failure.reason(), c.reason);
        }
    }
    EXPECT_FALSE(controller.isWindowLoaded() && controller.window()->isVisible());
}
