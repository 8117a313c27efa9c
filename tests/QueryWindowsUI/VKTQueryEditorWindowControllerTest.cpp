// The query editor window of a smart code over a real project, engine and action pipeline: the
// kind keyed by the smart code (one window each, restored by "SmartTagID"), the title following
// a rename, a single condition stored without its set, typing stored once it pauses (one undo
// step), the action handed a copy of the editor's tree, a reload only when the stored query
// differs, a stored query naming an entity the editor does not offer left as it is, a refused
// store presented, the window closing with its smart code, restoring and growing.

#include "QueryWindowFixture.h"

#include "Areas/VKTAreaHost.h"
#include "Areas/VKTSplitArea.h"
#include "EditingActions/VKTCreateSmartGroupAction.h"
#include "Platform/AppKit/Window.h"
#include "Platform/Foundation/UndoManager.h"
#include "QueryEditorsUI/VKTRuleEditor.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>

using namespace QueryWindowsUITest;

namespace {

class QueryEditorWindowTest : public QueryWindowFixture
{
protected:
    void SetUp() override
    {
        QueryWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        VKTDocument *interview = document();
        first = quote(interview);
        second = quote(interview);
        coping = code(u"Coping"_s, { first, second });
        family = code(u"Family"_s, { second });
    }

    // The rows' text fields of \a editor, in row order.
    static QList<QLineEdit *> fields(VKTQueryEditorWindowController *editor)
    {
        return editor->queryEditorArea()->ruleEditor()->findChildren<QLineEdit *>();
    }

    Platform::UndoManager *undo() const { return controller->undoManager(); }

    VKTQuotation *first = nullptr;
    VKTQuotation *second = nullptr;
    VKTTag *coping = nullptr;
    VKTTag *family = nullptr;
};

TEST_F(QueryEditorWindowTest, OneWindowPerSmartCodeTitledWithItsName)
{
    VKTTag *smart = smartCode(u"Both"_s, codedWith(coping));
    VKTQueryEditorWindowController *editor = openEditor(smart);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->window()->windowTitle(), u"Edit Smart Code Both"_s);
    EXPECT_EQ(shape(editor->queryEditorArea()->queryTerm()), u"13(1:Coping)"_s);
    // The list shows what the stored query yields.
    ASSERT_NE(editor->entitiesArea(), nullptr);
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->entitiesArea()->entities().size() == 2; }));
    // The kind's title row, made for quotations although the view loaded first.
    const VKTRuleCriterionList title = editor->queryEditorArea()->criteriaForTitle();
    ASSERT_FALSE(title.isEmpty());
    EXPECT_TRUE(title.first()->title().contains(u"quotations"_s))
        << title.first()->title().toStdString();

    windowed->openQueryEditorForSmartTag(smart);
    EXPECT_EQ(windowed->queryEditorWindowControllerForSmartTag(smart), editor);

    change([&] { smart->setName(u"Coping only"_s); });
    EXPECT_EQ(editor->window()->windowTitle(), u"Edit Smart Code Coping only"_s);
    // The smart code is missing from its own editor's lists.
    const VKTRuleCriterionList offered
        = editor->queryEditorArea()->criteriaForEntitiesWithResultType(Codes);
    EXPECT_EQ(VKTQueryEditorArea::criterionForEntity(smart, offered), nullptr);
    EXPECT_NE(VKTQueryEditorArea::criterionForEntity(family, offered), nullptr);
}

TEST_F(QueryEditorWindowTest, ASmartGroupsQueryIsEditedInItsOwnWindow)
{
    const VKTResultType documents = VKTResultTypeWithEntityType(VKTEntityTypeDocument);
    VKTDocument *diary = document();
    VKTEntityGroup *interviews = nullptr;
    change([&] {
        interviews = VKTEntityGroup::insertInManagedObjectContext(context.get());
        interviews->setName(u"Interviews"_s);
        interviews->setItemEntityTypeValue(VKTEntityTypeDocument);
        interviews->includedDocumentsSet().add(diary);
    });
    auto create = std::make_shared<VKTCreateSmartGroupAction>(
        controller->project(), u"Smart"_s, VKTEntityTypeDocument, node(documents, 39));
    ASSERT_TRUE(perform(create)->hasCompleted());
    VKTEntityGroup *smart = create->entityGroup();
    ASSERT_NE(smart, nullptr);
    windowed->openQueryEditorForSmartGroup(smart);
    auto *editor = qobject_cast<VKTQueryEditorWindowController *>(
        windowed->queryEditorWindowControllerForEntityGroup(smart));
    ASSERT_NE(editor, nullptr);
    settle();
    EXPECT_EQ(editor->window()->windowTitle(), u"Edit Smart Group Smart"_s);
    EXPECT_EQ(editor->queryEditorArea()->resultType(), documents);
    ASSERT_NE(editor->entitiesArea(), nullptr);
    EXPECT_EQ(editor->entitiesArea()->resultType(), documents);

    // Documents of the group "Interviews": stored as the group's change, the list follows.
    VKTEphemeralQueryTermPointer identity
        = node(VKTResultTypeWithItemEntityType(VKTEntityTypeDocument), 1);
    identity->setEntity(interviews);
    VKTQueryEditorArea *area = editor->queryEditorArea();
    area->setQueryTerm(node(documents, 22, { node(documents, 9, { identity }) }));
    editor->queryEditorAreaDidChangeQueryTerm(area);
    ASSERT_TRUE(editor->lastSaveResult() && editor->lastSaveResult()->hasCompleted());
    EXPECT_EQ(shape(VKTQueryTermEphemeral::newEphemeralQueryTerm(smart->queryTerm())),
              u"9(1:Interviews)"_s);
    EXPECT_EQ(controller->undoManager()->undoActionName(), u"Change Smart Group"_s);
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return editor->entitiesArea()->entities() == QList<VKTEntity *> { diary }; }));
    // Its own entry is not offered, and a rename retitles the window.
    EXPECT_EQ(VKTQueryEditorArea::criterionForEntity(
                  smart,
                  area->criteriaForEntitiesWithResultType(
                      VKTResultTypeWithItemEntityType(VKTEntityTypeDocument))),
              nullptr);
    change([&] { smart->setName(u"Diaries"_s); });
    EXPECT_EQ(editor->window()->windowTitle(), u"Edit Smart Group Diaries"_s);
}

TEST_F(QueryEditorWindowTest, EditsAreStoredOnceAndASingleConditionWithoutItsSet)
{
    VKTTag *smart = smartCode(u"Both"_s, codedWith(coping));
    VKTQueryEditorWindowController *editor = openEditor(smart);
    ASSERT_NE(editor, nullptr);
    VKTQueryEditorArea *area = editor->queryEditorArea();

    // The editor writes a set around its rules; one rule is stored alone.
    VKTEphemeralQueryTermPointer edited = node(Quotations, 22, { codedWith(family) });
    area->setQueryTerm(edited);
    editor->queryEditorAreaDidChangeQueryTerm(area);
    EXPECT_EQ(storedShape(smart), u"13(1:Family)"_s);
    EXPECT_EQ(undo()->undoActionName(), u"Change Smart Code"_s);
    // The action read a copy: no node of the editor's tree went to the pipeline.
    auto *action = dynamic_cast<const VKTChangeTagQueryAction *>(
        editor->lastSaveResult() ? editor->lastSaveAction().get() : nullptr);
    ASSERT_NE(action, nullptr);
    ASSERT_NE(action->queryTerm(), nullptr);
    EXPECT_FALSE(edited->containsTerm(action->queryTerm().get()));

    // Two rules keep the set; an unchanged query stores nothing.
    area->setQueryTerm(node(Quotations, 22, { codedWith(family), codedWith(coping) }));
    editor->queryEditorAreaDidChangeQueryTerm(area);
    EXPECT_EQ(storedShape(smart), u"22(13(1:Family), 13(1:Coping))"_s);
    const auto stored = editor->lastSaveResult();
    editor->queryEditorAreaDidChangeQueryTerm(area);
    EXPECT_EQ(editor->lastSaveResult(), stored);
}

TEST_F(QueryEditorWindowTest, TypingIsStoredWhenItPausesAsOneUndoStep)
{
    VKTEphemeralQueryTermPointer near
        = node(Quotations, 34, { codedWith(coping), codedWith(family) });
    near->setNumber(0);
    VKTTag *smart = smartCode(u"Near"_s, near);
    VKTQueryEditorWindowController *editor = openEditor(smart);
    ASSERT_NE(editor, nullptr);
    const QList<QLineEdit *> edits = fields(editor);
    ASSERT_EQ(edits.size(), 1) << "the distance field";
    QLineEdit *distance = edits.first();
    distance->setFocus();
    distance->selectAll();
    QTest::keyClicks(distance, u"120"_s);

    // Counted at once, stored later.
    EXPECT_TRUE(shape(editor->queryEditorArea()->queryTerm()).contains(u"34#120"_s));
    EXPECT_TRUE(editor->hasPendingSave());
    EXPECT_EQ(storedShape(smart), u"34#0(13(1:Coping), 13(1:Family))"_s);
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return !editor->hasPendingSave(); },
                                               std::chrono::seconds(3)));
    EXPECT_EQ(storedShape(smart), u"34#120(13(1:Coping), 13(1:Family))"_s);
    // The field kept its focus: the editor was not reloaded under the typing.
    EXPECT_EQ(fields(editor).value(0), distance);

    undo()->undo();
    settle();
    EXPECT_EQ(storedShape(smart), u"34#0(13(1:Coping), 13(1:Family))"_s);
    // The stored query differs from the editor's now: the editor follows it.
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return shape(editor->queryEditorArea()->queryTerm()).contains(u"34#0"_s); }));
}

TEST_F(QueryEditorWindowTest, TypingIsStoredWhenTheFieldEndsEditing)
{
    VKTEphemeralQueryTermPointer near
        = node(Quotations, 34, { codedWith(coping), codedWith(family) });
    near->setNumber(0);
    VKTTag *smart = smartCode(u"Near"_s, near);
    VKTQueryEditorWindowController *editor = openEditor(smart);
    ASSERT_NE(editor, nullptr);
    QLineEdit *distance = fields(editor).value(0);
    ASSERT_NE(distance, nullptr);
    editor->window()->activateWindow();
    distance->setFocus();
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return distance->hasFocus(); }));
    QTest::keyClicks(distance, u"12"_s);
    ASSERT_TRUE(editor->hasPendingSave());
    // Focus elsewhere (Tab, a click in the list): stored now, not half a second later.
    QWidget *elsewhere = editor->entitiesArea()->view();
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    elsewhere->setFocus();
    EXPECT_FALSE(editor->hasPendingSave());
    EXPECT_EQ(storedShape(smart), u"34#12(13(1:Coping), 13(1:Family))"_s);
}

TEST_F(QueryEditorWindowTest, PendingTypingIsStoredBeforeTheWindowCloses)
{
    // The user's close asks the window first; the project's windows closing with it do not.
    const struct
    {
        const char *name;
        std::function<void(VKTQueryEditorWindowController *)> close;
    } closes[] = {
        { "by the user", [](VKTQueryEditorWindowController *e) { e->window()->performClose(); } },
        { "with the project's windows", [](VKTQueryEditorWindowController *e) { e->close(); } },
    };
    int typed = 6;
    for (const auto &c : closes) {
        SCOPED_TRACE(c.name);
        VKTEphemeralQueryTermPointer near
            = node(Quotations, 34, { codedWith(coping), codedWith(family) });
        near->setNumber(0);
        VKTTag *smart = smartCode(u"Near %1"_s.arg(++typed), near);
        VKTQueryEditorWindowController *editor = openEditor(smart);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(fields(editor).size(), 1);
        QTest::keyClicks(fields(editor).first(), QString::number(typed));
        ASSERT_TRUE(editor->hasPendingSave());
        c.close(editor);
        EXPECT_EQ(storedShape(smart), u"34#%1(13(1:Coping), 13(1:Family))"_s.arg(typed));
    }
}

TEST_F(QueryEditorWindowTest, AnotherWindowsSaveDoesNotReloadAnEqualQuery)
{
    VKTEphemeralQueryTermPointer near
        = node(Quotations, 34, { codedWith(coping), codedWith(family) });
    near->setNumber(0);
    VKTTag *smart = smartCode(u"Near"_s, near);
    VKTTag *other = smartCode(u"Other"_s, codedWith(coping));
    VKTQueryEditorWindowController *editor = openEditor(smart);
    VKTQueryEditorWindowController *otherEditor = openEditor(other);
    ASSERT_TRUE(editor && otherEditor);
    QLineEdit *distance = fields(editor).value(0);
    ASSERT_NE(distance, nullptr);
    QTest::keyClicks(distance, u"5"_s);
    const VKTEphemeralQueryTermPointer shown = editor->queryEditorArea()->queryTerm();

    VKTQueryEditorArea *otherArea = otherEditor->queryEditorArea();
    otherArea->setQueryTerm(codedWith(family));
    otherEditor->queryEditorAreaDidChangeQueryTerm(otherArea);
    EXPECT_EQ(storedShape(other), u"13(1:Family)"_s);
    settle();
    // This window's typing was stored first, and the editor kept its tree and its field.
    EXPECT_EQ(storedShape(smart), u"34#5(13(1:Coping), 13(1:Family))"_s);
    EXPECT_EQ(editor->queryEditorArea()->queryTerm(), shown);
    EXPECT_EQ(fields(editor).value(0), distance);
}

TEST_F(QueryEditorWindowTest, AQueryNamingItsOwnCodeIsNeverRewrittenBehindTheUser)
{
    VKTTag *smart = smartCode(u"Self"_s, codedWith(coping));
    // As an imported project may hold it: the code's query names the code itself.
    const VKTActionResultPtr changed
        = perform(std::make_shared<VKTChangeTagQueryAction>(smart, codedWith(smart)));
    if (!changed || !changed->hasCompleted())
        GTEST_SKIP() << "the store refuses a query naming its own code";
    ASSERT_EQ(storedShape(smart), u"13(1:Self)"_s);
    VKTQueryEditorWindowController *editor = openEditor(smart);
    ASSERT_NE(editor, nullptr);
    change([&] { family->setName(u"Kin"_s); });
    settle();
    EXPECT_EQ(storedShape(smart), u"13(1:Self)"_s);
    // Nothing was stored: no change action ran.
    EXPECT_EQ(editor->lastSaveResult(), nullptr);

    // Another rule edited: the marked rule's term goes back as it was.
    VKTQueryEditorArea *area = editor->queryEditorArea();
    ASSERT_FALSE(area->allRules().isEmpty());
    EXPECT_TRUE(area->isRuleMissing(area->allRules().first()));
    area->addRuleAfterRule(*area->ruleEditor(), area->allRules().first());
    settle();
    EXPECT_TRUE(storedShape(smart).contains(u"13(1:Self)"_s)) << storedShape(smart).toStdString();
}

TEST_F(QueryEditorWindowTest, ARefusedStoreIsPresentedAndTheRulesStay)
{
    VKTTag *smart = smartCode(u"Both"_s, codedWith(coping));
    VKTQueryEditorWindowController *editor = openEditor(smart);
    ASSERT_NE(editor, nullptr);
    VKTQueryEditorArea *area = editor->queryEditorArea();
    // A name test has no stored form.
    VKTEphemeralQueryTermPointer named = node(Quotations, 3);
    named->setString(u"x"_s);
    named->setComparator(99);
    area->setQueryTerm(node(Quotations, 22, { codedWith(family), named }));
    editor->queryEditorAreaDidChangeQueryTerm(area);
    ASSERT_NE(editor->lastSaveResult(), nullptr);
    EXPECT_TRUE(editor->lastSaveResult()->isFailure());
    ASSERT_EQ(presentedErrors.size(), 1);
    EXPECT_EQ(presentedErrors.first().domain(), VKTQueryErrorDomain);
    EXPECT_EQ(storedShape(smart), u"13(1:Coping)"_s);
    settle();
    EXPECT_EQ(area->queryTerm()->subTerms().size(), 2);
}

TEST_F(QueryEditorWindowTest, DeletingTheSmartCodeClosesItsWindow)
{
    VKTTag *smart = smartCode(u"Both"_s, codedWith(coping));
    QPointer<VKTQueryEditorWindowController> editor = openEditor(smart);
    ASSERT_NE(editor, nullptr);
    change([&] { context->deleteObject(smart); });
    EXPECT_TRUE(TavrelTest::processEventsUntil(
        [&] { return !editor || !editor->isWindowLoaded() || !editor->window()->isVisible(); }));
}

TEST_F(QueryEditorWindowTest, RestoredBySmartTagIDWithAFrameOfZeroWidthIgnored)
{
    VKTTag *smart = smartCode(u"Both"_s, codedWith(coping));
    VKTQueryEditorWindowController *editor = openEditor(smart);
    ASSERT_NE(editor, nullptr);
    const QVariant state = windowed->stateDataForRestoration();
    const QVariantList entries = state.toMap().value(u"WindowControllers"_s).toList();
    QVariantMap entry;
    for (const QVariant &each : entries) {
        if (each.toMap().value(u"Type"_s) == u"QueryEditorWindowController"_s)
            entry = each.toMap();
    }
    EXPECT_EQ(entry.value(u"SmartTagID"_s).toString(),
              smart->UUID().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(entry.value(u"State"_s).toMap().contains(u"Frame"_s));

    const QRect before = editor->window()->geometry();
    editor->restoreStateWithData(
        { { u"Frame"_s, u"{{10, 10}, {0, 300}}"_s }, { u"Pinned"_s, true } });
    EXPECT_EQ(editor->window()->geometry().size(), before.size());
    editor->window()->performClose();
    settle();
    ASSERT_EQ(windowed->queryEditorWindowControllerForSmartTag(smart), nullptr);

    windowed->restoreStateWithData(state);
    settle();
    auto *restored = qobject_cast<VKTQueryEditorWindowController *>(
        windowed->queryEditorWindowControllerForSmartTag(smart));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->smartTag(), smart);
}

TEST_F(QueryEditorWindowTest, TheWindowGrowsWithItsRulesAndNeverShrinksOnItsOwn)
{
    VKTTag *smart = smartCode(u"Both"_s, codedWith(coping));
    VKTQueryEditorWindowController *editor = openEditor(smart);
    ASSERT_NE(editor, nullptr);
    editor->window()->resize(400, 200);
    settle();
    const int before = editor->window()->height();
    VKTEphemeralQueryTerms many;
    for (int i = 0; i < 12; ++i)
        many.append(codedWith(i % 2 ? coping : family));
    editor->queryEditorArea()->setQueryTerm(node(Quotations, 23, many));
    ASSERT_TRUE(
        TavrelTest::processEventsUntil([&] { return editor->window()->height() > before; }));
    const int grown = editor->window()->height();
    editor->queryEditorArea()->setQueryTerm(codedWith(coping));
    settle(std::chrono::milliseconds(150));
    EXPECT_EQ(editor->window()->height(), grown);
}

} // namespace
