// The create-codes sheet: rows typed with the keyboard become the names it hands (blank rows and
// repeats left out, rows that lost the focus cleaned, the focused one as typed), a smart code's
// name keeps it open, Tab, Shift-Tab, Return and Escape move, confirm, empty or cancel, the
// remove buttons remove or empty a row, the prefix fills empty rows, and the list of existing
// codes offers and picks names. A missing context or parent fails its parameter assertion.

#include "../ModelKit/ModelStores.h"
#include "SheetBeeps.h"

#include "ProjectControllerUI/VKTCreateTagsWindowController.h"

#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/AnimationContext.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/Assertions.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using ProjectControllerUITest::SheetBeeps;

// Alerts answered at once with their first button; their messages kept.
class RecordedAlerts : public Platform::AlertPresenter
{
public:
    RecordedAlerts() { Platform::Alert::setPresenter(this); }
    ~RecordedAlerts() override { Platform::Alert::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        messages.append(alert.messageText());
        informative.append(alert.informativeText());
        return Platform::ModalResponseFirstButton;
    }
    void beginSheet(Platform::Alert &alert, Platform::Window *window,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        windows.append(window);
        done(runModal(alert));
    }
    QStringList messages;
    QStringList informative;
    QList<Platform::Window *> windows;
};

using Answer = std::optional<std::optional<QStringList>>;

class CreateTagsSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::AnimationContext::setDurationScale(0);
        parent.resize(600, 400);
        parent.makeKeyAndOrderFront();
        for (const QString &name : { u"Anger"_s, u"ingest"_s, u"coding"_s, u"Ingest"_s, u"Calm"_s })
            VKTTag::insertInManagedObjectContext(stores.project())->setName(name);
        // A smart code: never offered, and its name is refused.
        auto *smart = VKTTag::insertInManagedObjectContext(stores.project());
        smart->setName(u"Smart ing"_s);
        smart->setQueryTerm(VKTQueryTerm::identityTermForTag(
            VKTTag::insertInManagedObjectContext(stores.project()), stores.project()));
        Platform::Error error;
        ASSERT_TRUE(stores.project()->save(&error)) << error.localizedDescription().toStdString();
    }

    // Shows a new sheet in \a mode, runs \a whileShown once it is up, and answers what the
    // handler got (the outer optional: whether it ran).
    Answer run(qint64 mode, const std::function<void()> &whileShown,
               const QString &prefix = QString())
    {
        controller = std::make_unique<VKTCreateTagsWindowController>();
        controller->setPrefix(prefix);
        return runShown(*controller, mode, whileShown);
    }
    Answer runShown(VKTCreateTagsWindowController &sheet, qint64 mode,
                    const std::function<void()> &whileShown)
    {
        Answer answer;
        sheet.showSheetWithContext(
            context, &parent, mode,
            [&](const std::optional<QStringList> &names) { answer = names; });
        EXPECT_EQ(sheet.managedObjectContext(), context);
        EXPECT_TRUE(TavrelTest::processEventsUntil(
            [&] { return parent.attachedSheet() && sheet.window()->isActiveWindow(); }));
        whileShown();
        TavrelTest::processEventsUntil([&] { return answer.has_value(); });
        EXPECT_FALSE(sheet.managedObjectContext()) << "forgotten once the sheet has ended";
        EXPECT_FALSE(sheet.tagNames().has_value());
        return answer;
    }

    QWidget *focused() const { return QApplication::focusWidget(); }
    VKTFocusNotifyingTextField *row(qsizetype index) const
    {
        const auto fields = controller->textFields();
        return index < fields.size() ? fields.at(index) : nullptr;
    }
    // Keys to the focused row.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = focused();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }
    // Each character as a key press with its text (QTest knows the ASCII keys alone).
    void type(const QString &text)
    {
        QWidget *target = focused();
        ASSERT_NE(target, nullptr);
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, character == u' ' ? Qt::Key_Space : Qt::Key_unknown,
                            Qt::NoModifier, QString(character));
            QApplication::sendEvent(target, &press);
        }
    }
    // Each text into the next row, Tab between rows.
    void typeRows(const QStringList &texts)
    {
        for (qsizetype index = 0; index < texts.size(); ++index) {
            if (index > 0)
                key(Qt::Key_Tab);
            type(texts.at(index));
        }
    }
    QStringList suggestionTitles() const
    {
        QStringList titles;
        VKTSuggestionsWindowController *list = controller->suggestionsController();
        if (!list || !list->isVisible())
            return titles;
        for (const VKTSuggestion &suggestion : list->suggestions())
            if (const auto *item = std::get_if<std::shared_ptr<VKTSuggestionItem>>(&suggestion))
                titles.append((*item)->title);
        return titles;
    }

    ModelKitTest::ModelStores stores;
    // The stores own the context.
    std::shared_ptr<VKTManagedObjectContext> context { stores.project(),
                                                       [](VKTManagedObjectContext *) {} };
    Platform::Window parent;
    std::unique_ptr<VKTCreateTagsWindowController> controller;
};

} // namespace

TEST_F(CreateTagsSheet, TypedRowsBecomeTheNamesItHands)
{
    const struct
    {
        const char *label;
        QStringList rows; // typed, Tab between rows, then Add
        QStringList names;
    } cases[] = {
        { "one name", { u"Joy"_s }, { u"Joy"_s } },
        { "blank rows left out",
          { QString(), u"Fear"_s, QString(), u"Hope"_s },
          { u"Fear"_s, u"Hope"_s } },
        { "the upper of two names in different case",
          { u"Interview"_s, u"interview"_s },
          { u"Interview"_s } },
        { "repeats further down",
          { u"Same"_s, u"Other"_s, u"SAME"_s, u"other"_s },
          { u"Same"_s, u"Other"_s } },
        // Left rows are cleaned; the focused one goes as typed.
        { "whitespace", { u"  Joy  "_s, u"   "_s, u" Fear "_s }, { u"Joy"_s, u" Fear "_s } },
        // The focused row is not cleaned, but a row of blanks alone is no name.
        { "a focused row of blanks", { u"Calm"_s, u"  \u200B "_s }, { u"Calm"_s } },
        { "invisible characters", { u"\u200BCalm\u200B"_s, u"x"_s }, { u"Calm"_s, u"x"_s } },
        // The opener's action reuses an existing code of the name.
        { "a name of an existing code", { u"anger"_s, u"Anger"_s }, { u"anger"_s } },
        { "a smart code's name in another case", { u"smart ING"_s }, { u"smart ING"_s } },
        { "nothing typed", {}, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const Answer answer = run(VKTCreateTagsWindowController::ModeCreateTags, [&] {
            for (qsizetype index = 0; index < c.rows.size(); ++index) {
                if (index > 0)
                    key(Qt::Key_Tab);
                EXPECT_EQ(focused(), row(index));
                type(c.rows.at(index));
            }
            controller->addButton()->click();
        });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, std::optional<QStringList>(c.names));
    }
}

TEST_F(CreateTagsSheet, ASmartCodesNameKeepsTheSheetOpenUntilItIsChanged)
{
    RecordedAlerts alerts;
    const Answer answer = run(VKTCreateTagsWindowController::ModeAddCoding, [&] {
        typeRows({ u"Calm"_s, u"Smart ing"_s, u"Hope"_s });
        controller->done();
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
        ASSERT_EQ(alerts.messages,
                  QStringList { u"The name \"Smart ing\" is already used by a Smart Code."_s });
        EXPECT_EQ(alerts.informative.value(0),
                  u"Codes cannot be split into Smart Codes. Please choose a different name."_s);
        EXPECT_EQ(alerts.windows.value(0), controller->window()) << "on the sheet";
        EXPECT_TRUE(controller->window()->isVisible());
        EXPECT_FALSE(controller->tagNames().has_value());
        row(1)->setFocus();
        row(1)->setText(u"Smart"_s);
        controller->done();
    });
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::optional<QStringList>({ u"Calm"_s, u"Smart"_s, u"Hope"_s }));
    EXPECT_EQ(alerts.messages.size(), 1);
}

// Tab moves down and adds a row whenever it reaches the last; Shift-Tab moves up and beeps in
// the first row; Return confirms; Escape empties a filled row and cancels in an empty one.
TEST_F(CreateTagsSheet, KeysMoveConfirmEmptyAndCancel)
{
    SheetBeeps beeps;
    Answer answer = run(VKTCreateTagsWindowController::ModeCreateTags, [&] {
        ASSERT_EQ(controller->textFields().size(), 2);
        EXPECT_EQ(focused(), row(0));
        const int height = controller->window()->height();
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), row(1));
        ASSERT_EQ(controller->textFields().size(), 3) << "the focused row is never the last";
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
            return controller->window()->height() == height + 28;
        })) << controller->window()->height();
        for (qsizetype index = 0; index < 3; ++index) {
            EXPECT_EQ(controller->textFields().at(index)->property("tag"), index);
            EXPECT_EQ(controller->clearButtons().at(index)->property("tag"), index);
        }
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), row(0));
        EXPECT_EQ(beeps.count, 0);
        key(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), row(0)) << "the first row keeps the focus";
        EXPECT_EQ(beeps.count, 1);
        type(u"Joy"_s);
        key(Qt::Key_Return);
    });
    EXPECT_EQ(answer, Answer(QStringList { u"Joy"_s }));

    answer = run(VKTCreateTagsWindowController::ModeCreateTags, [&] {
        type(u"Joy"_s);
        key(Qt::Key_Escape);
        EXPECT_TRUE(row(0)->text().isEmpty()) << "Escape in a filled row empties it";
        EXPECT_TRUE(controller->window()->isVisible());
        key(Qt::Key_Escape);
    });
    EXPECT_EQ(answer, Answer(std::optional<QStringList>())) << "then it cancels";

    answer = run(VKTCreateTagsWindowController::ModeCreateTags, [&] {
        type(u"Joy"_s);
        controller->performAction(u"cancel:"_s, nullptr);
    });
    EXPECT_EQ(answer, Answer(std::optional<QStringList>()));
}

// A row's state follows its neighbours: the last row is enabled once it or the row above has
// text, placeholders tell what to do, a remove button is enabled with its row's text.
TEST_F(CreateTagsSheet, RowsEnableAndRemoveAsTheirTextsChange)
{
    run(VKTCreateTagsWindowController::ModeCreateTags, [&] {
        EXPECT_TRUE(row(0)->isEnabled());
        EXPECT_FALSE(row(1)->isEnabled()) << "the last row waits for the one above";
        EXPECT_EQ(row(0)->placeholderText(), u"Enter Code name"_s);
        EXPECT_TRUE(row(1)->placeholderText().isEmpty());
        type(u"Joy"_s);
        EXPECT_TRUE(row(1)->isEnabled());
        EXPECT_EQ(row(1)->placeholderText(), u"\u21E5 to enter next Code"_s);
        EXPECT_TRUE(controller->clearButtons().at(0)->isEnabled());
        EXPECT_FALSE(controller->clearButtons().at(1)->isEnabled());

        // Two rows: the remove button only empties.
        controller->clearButtons().at(0)->click();
        EXPECT_EQ(controller->textFields().size(), 2);
        EXPECT_TRUE(row(0)->text().isEmpty());

        // Three rows: it removes its row, the rows below move up, the sheet shrinks.
        typeRows({ u"Joy"_s, u"Fear"_s, u"Hope"_s });
        ASSERT_EQ(controller->textFields().size(), 4);
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
        const int height = controller->window()->height();
        const int top = row(2)->y();
        controller->clearButtons().at(1)->click();
        ASSERT_EQ(controller->textFields().size(), 3);
        EXPECT_EQ(row(1)->text(), u"Hope"_s);
        EXPECT_EQ(row(1)->property("tag"), 1);
        EXPECT_EQ(row(1)->y(), top - 28);
        // The user cannot change the height: it is the only one the window allows.
        Platform::Window *sheet = controller->window();
        EXPECT_TRUE(TavrelTest::processEventsUntil([&] {
            return sheet->height() == height - 28 && sheet->minimumHeight() == height - 28
                && sheet->maximumHeight() == height - 28;
        })) << sheet->height()
            << " " << sheet->minimumHeight() << "-" << sheet->maximumHeight();
        controller->done();
    });
}

// The prefix of a code being split: in every row that takes the focus empty, never over a text;
// a row left with the prefix alone is a name, cleaned once it has lost the focus.
TEST_F(CreateTagsSheet, ThePrefixFillsEmptyRowsAndCountsAsAName)
{
    const Answer answer = run(
        VKTCreateTagsWindowController::ModeAddCoding,
        [&] {
            EXPECT_EQ(row(0)->text(), u"Joy: "_s) << "the first row shows it at once";
            type(u"calm"_s);
            key(Qt::Key_Tab);
            EXPECT_EQ(row(1)->text(), u"Joy: "_s);
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(row(0)->text(), u"Joy: calm"_s) << "a row with text keeps it";
            EXPECT_EQ(row(1)->text(), u"Joy:"_s) << "cleaned once it lost the focus";
            key(Qt::Key_Tab);
            EXPECT_EQ(row(1)->text(), u"Joy:"_s);
            key(Qt::Key_Tab);
            type(u"fear"_s);
            key(Qt::Key_Return);
        },
        u"Joy: "_s);
    EXPECT_EQ(answer, Answer(QStringList { u"Joy: calm"_s, u"Joy:"_s, u"Joy: fear"_s }));
}

TEST_F(CreateTagsSheet, TheListOffersExistingCodesAndTheHighlightPicksOne)
{
    const Answer answer = run(VKTCreateTagsWindowController::ModeCreateTags, [&] {
        type(u"ing"_s);
        // Beginning with the text (with case) first; smart codes never.
        EXPECT_EQ(suggestionTitles(), (QStringList { u"ingest"_s, u"coding"_s, u"Ingest"_s }));
        key(Qt::Key_Down);
        EXPECT_EQ(row(0)->text(), u"ingest"_s);
        key(Qt::Key_Down);
        EXPECT_EQ(row(0)->text(), u"coding"_s);
        // Return with the list open: the list closes and the next row takes the focus.
        key(Qt::Key_Return);
        EXPECT_TRUE(suggestionTitles().isEmpty());
        EXPECT_EQ(focused(), row(1));
        EXPECT_TRUE(controller->window()->isVisible());

        type(u"zzz"_s);
        EXPECT_TRUE(suggestionTitles().isEmpty()) << "nothing matches: no list";
        key(Qt::Key_Backspace);
        key(Qt::Key_Backspace);
        key(Qt::Key_Backspace);
        type(u"CAL"_s);
        EXPECT_EQ(suggestionTitles(), QStringList { u"Calm"_s }) << "ignoring case";
        key(Qt::Key_F5);
        EXPECT_TRUE(suggestionTitles().isEmpty()) << "complete closes the open list";
        key(Qt::Key_F5);
        EXPECT_EQ(suggestionTitles(), QStringList { u"Calm"_s }) << "and opens a closed one";
        key(Qt::Key_Escape);
        EXPECT_TRUE(suggestionTitles().isEmpty());
        EXPECT_EQ(row(1)->text(), u"CAL"_s) << "Escape with the list open only closes it";
        key(Qt::Key_Return);
    });
    EXPECT_EQ(answer, Answer(QStringList { u"coding"_s, u"CAL"_s }));
}

TEST_F(CreateTagsSheet, TheModeNamesTheSheetAndEachShowingStartsEmpty)
{
    const struct
    {
        qint64 mode;
        QString title;
    } cases[] = {
        { VKTCreateTagsWindowController::ModeCreateTags, u"New Code(s)"_s },
        { VKTCreateTagsWindowController::ModeAddCoding, u"Add Coding to Quotation(s)"_s },
        { 7, u"New Code(s)"_s },
    };
    VKTCreateTagsWindowController sheet;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        runShown(sheet, c.mode, [&] {
            EXPECT_EQ(sheet.titleLabel()->text(), c.title);
            ASSERT_EQ(sheet.textFields().size(), 2);
            EXPECT_TRUE(sheet.textFields().at(0)->text().isEmpty());
            EXPECT_EQ(parent.attachedSheet(), sheet.window());
            EXPECT_TRUE(parent.isVisible()) << "the sheet belongs to its window";
            QTest::keyClicks(sheet.textFields().at(0), u"left over"_s);
            QTest::keyClick(sheet.textFields().at(0), Qt::Key_Tab);
            sheet.addButton()->click();
        });
        EXPECT_FALSE(sheet.window()->isVisible());
    }
}

TEST_F(CreateTagsSheet, AMissingContextOrParentFailsItsAssertion)
{
    VKTCreateTagsWindowController sheet;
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
            sheet.showSheetWithContext(c.context, c.window, 0, {});
            ADD_FAILURE() << "no assertion";
        } catch (const Platform::InternalInconsistency &failure) {
            EXPECT_EQ(failure.reason(), c.reason);
        }
    }
    EXPECT_FALSE(sheet.isWindowLoaded() && sheet.window()->isVisible());
}

// A remove button never moves the focus into another row (focusing the last row would add one):
// removing a row above the focused one keeps the focus where it is, removing the focused row
// leaves no row focused and adds none.
TEST_F(CreateTagsSheet, RemovingRowsKeepsTheFocusOutOfTheLastRow)
{
    const Answer answer = run(VKTCreateTagsWindowController::ModeCreateTags, [&] {
        typeRows({ u"Joy"_s, u"Fear"_s, u"Hope"_s });
        ASSERT_EQ(controller->textFields().size(), 4);
        ASSERT_EQ(focused(), row(2));

        controller->clearButtons().at(0)->click();
        ASSERT_EQ(controller->textFields().size(), 3);
        EXPECT_EQ(focused(), row(1));
        EXPECT_EQ(controller->currentTextField(), row(1));
        EXPECT_EQ(row(1)->text(), u"Hope"_s);

        controller->clearButtons().at(1)->click();
        TavrelTest::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
        ASSERT_EQ(controller->textFields().size(), 2) << "no row added for a focus handed on";
        EXPECT_NE(focused(), row(1));
        EXPECT_EQ(row(0)->text(), u"Fear"_s);
        controller->done();
    });
    EXPECT_EQ(answer, Answer(QStringList { u"Fear"_s }));
}

// After a cancel the opener's next sheet on the same window starts empty and hands its names.
TEST_F(CreateTagsSheet, TheSheetOpensAgainAfterACancel)
{
    Answer answer = run(VKTCreateTagsWindowController::ModeCreateTags, [&] {
        type(u"Joy"_s);
        key(Qt::Key_Tab);
        type(u"Fear"_s);
        controller->cancelButton()->click();
    });
    EXPECT_EQ(answer, Answer(std::optional<QStringList>()));
    answer = run(VKTCreateTagsWindowController::ModeCreateTags, [&] {
        ASSERT_EQ(controller->textFields().size(), 2);
        EXPECT_TRUE(controller->currentTagNames().isEmpty());
        EXPECT_EQ(focused(), row(0));
        type(u"Hope"_s);
        key(Qt::Key_Return);
    });
    EXPECT_EQ(answer, Answer(QStringList { u"Hope"_s }));
}
