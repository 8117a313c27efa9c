// The focus-group wizard over real stores, its actions performed in the stores' contexts: the
// preselected document, every refusal to leave the first stage (with the documents the global
// filters leave and a pattern the engine gives up on), the stage flow with its buttons, the
// speakers' table (codes texts, ticks over selected rows, rows gone) and the table view that
// edits with one click.

#include "CodingToolsUI/VKTFocusGroupsWizardController.h"

#include "../Library/ContentActionFixture.h"
#include "../ProjectController/ProjectControllerFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "CodingToolsUI/VKTEditingTableView.h"
#include "EditingActions/VKTCreateTextDocumentAction.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/NSManagedObjectContext+VKTModel.h"
#include "ModelKit/VKTManagedObjectContext.h"
#include "Platform/AppKit/Alert.h"
#include "Platform/AppKit/Application.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/PopUpButton.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Project/VKTUndoManager.h"

#include "TestSupport/TavrelTest.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Answers every alert at once and records its texts.
class FocusGroupsAlerts : public Platform::AlertPresenter
{
public:
    FocusGroupsAlerts() { Platform::Alert::setPresenter(this); }
    ~FocusGroupsAlerts() override { Platform::Alert::setPresenter(nullptr); }
    Platform::ModalResponse runModal(Platform::Alert &alert) override
    {
        messages.append(alert.messageText());
        return Platform::ModalResponseFirstButton;
    }
    void beginSheet(Platform::Alert &alert, Platform::Window *,
                    std::function<void(Platform::ModalResponse)> done) override
    {
        messages.append(alert.messageText());
        informative.append(alert.informativeText());
        buttons.append(alert.buttonTitles());
        done(Platform::ModalResponseFirstButton);
    }
    QStringList messages;
    QStringList informative;
    QList<QStringList> buttons;
};

class FocusGroupsBeeps : public Platform::BeepSink
{
public:
    FocusGroupsBeeps() { Platform::Application::shared().setBeepSink(this); }
    ~FocusGroupsBeeps() override { Platform::Application::shared().setBeepSink(nullptr); }
    void beep() override { ++count; }
    int count = 0;
};

class FocusGroupsWizard : public LibraryTest::ContentActionFixture
{
public:
    void SetUp() override
    {
        LibraryTest::ContentActionFixture::SetUp();
        VKTRelation::createDefaultRelationsForManagedObjectContext(stores.project());
        stores.project()->processPendingChanges();
    }
    void TearDown() override { closeWizard(); }
    void closeWizard()
    {
        if (wizard && wizard->wizardWindow())
            wizard->wizardWindow()->orderOut();
        wizard.reset();
    }

    VKTDocument *transcript(const QStringList &paragraphs)
    {
        QString body;
        int id = 1;
        for (const QString &paragraph : paragraphs) {
            body += u"<p id=\"%1\"><span id=\"%2\">%3</span></p>"_s.arg(id).arg(id + 1).arg(
                paragraph.toHtmlEscaped());
            id += 2;
        }
        return textDocument(u"<html><body>%1</body></html>"_s.arg(body));
    }
    VKTEntityGroup *documentGroup(const QString &name, const QList<VKTDocument *> &documents)
    {
        auto *group = VKTEntityGroup::insertInManagedObjectContext(stores.project());
        group->setName(name);
        group->setItemEntityTypeValue(VKTEntityTypeDocument);
        group->setProject(project);
        group->setIncludedDocuments(documents);
        stores.project()->processPendingChanges();
        return group;
    }
    // The wizard, shown, with \a active as the project's active documents.
    void open(const QList<VKTDocument *> &active = {})
    {
        VKTFocusGroupsWizardController::Hooks hooks;
        hooks.activeDocuments = [active] { return active; };
        hooks.globalFilteredDocuments = [this] { return filtered; };
        hooks.performAction = [this](const VKTActionPtr &action) {
            ++performed;
            VKTActionContext context;
            const VKTActionResultPtr result = perform(action, context, cancelling);
            undoNames.append(context.undoActionName());
            return result;
        };
        wizard = std::make_unique<VKTFocusGroupsWizardController>(context, std::move(hooks),
                                                                  QGuiApplication::primaryScreen());
        wizard->wizardWindow()->setAnimates(false);
        wizard->showWindow(nullptr);
        TavrelTest::processEventsUntil([this] { return stage1()->isViewLoaded(); });
    }
    VKTFocusGroupsWizardStage1Controller *stage1() const { return wizard->stage1Controller(); }
    VKTFocusGroupsWizardStage2Controller *stage2() const { return wizard->stage2Controller(); }
    int stage() const { return wizard->wizardWindow()->currentStage(); }
    void next() { wizard->wizardWindow()->nextButton()->click(); }
    void customPattern(const QString &pattern)
    {
        stage1()->patternCustomButton()->click();
        stage1()->patternCustomTextField()->setText(pattern);
    }
    QStringList buttonTexts() const
    {
        VKTWizardWindow *window = wizard->wizardWindow();
        return { window->nextButton()->text(),
                 window->backButton()->isEnabled() ? u"back"_s : u"-"_s,
                 window->cancelButton()->isEnabled() ? u"cancel"_s : u"-"_s };
    }

    std::shared_ptr<VKTManagedObjectContext> context { stores.project(),
                                                       [](VKTManagedObjectContext *) {} };
    std::unique_ptr<VKTFocusGroupsWizardController> wizard;
    std::optional<QSet<VKTEntity *>> filtered;
    int performed = 0;
    // The actions run under a cancelled monitor (Cancel pressed on the progress sheet).
    bool cancelling = false;
    QStringList undoNames;
};

} // namespace

// The first active document is chosen when it is a text document; the pop-up offers the text
// documents the global filters let through.
TEST_F(FocusGroupsWizard, TheActiveTextDocumentIsChosen)
{
    VKTDocument *talk = transcript({ u"Anna: hi"_s });
    VKTDocument *paper = transcript({ u"Ben: ho"_s });
    paper->setRendererType(VKTRendererTypePDF);
    VKTDocument *other = transcript({ u"Cleo: he"_s });
    stores.project()->processPendingChanges();

    open({ paper, talk });
    EXPECT_EQ(stage1()->document(), nullptr) << "a PDF first: no choice";
    EXPECT_EQ(stage1()->documentsButton()->titleOfSelectedItem(), u"Select Document"_s);
    EXPECT_EQ(stage1()->offeredDocuments(), (QList { talk, other }));
    EXPECT_EQ(wizard->wizardWindow()->windowTitle(), u"Focus Group Coding"_s);
    closeWizard();

    open({ talk });
    EXPECT_EQ(stage1()->document(), talk);
    EXPECT_EQ(stage1()->documentsButton()->titleOfSelectedItem(), talk->name());
    closeWizard();

    // Outside the global filters the chosen document is not offered: the pop-up reads as no
    // choice, and Continue refuses as for none (FocusGroupsWizardRefusals).
    filtered = QSet<VKTEntity *> { other };
    open({ talk });
    EXPECT_EQ(stage1()->documentsButton()->titleOfSelectedItem(), u"Select Document"_s);
    EXPECT_EQ(stage1()->offeredDocuments(), QList { other });
    // Choosing in the pop-up sets the document.
    for (Platform::MenuItem *item : stage1()->documentsButton()->itemArray())
        if (Platform::objectCast<VKTDocument>(item->representedObject()) == other)
            stage1()->documentsButton()->chooseItem(item);
    EXPECT_EQ(stage1()->document(), other);
}

namespace {

struct RefusalCase
{
    const char *name;
    // Sets the first stage up.
    std::function<void(FocusGroupsWizard &)> setUp;
    QString message;
    QString informative;
    // Whether the find-speakers action ran.
    bool searched = false;
};

} // namespace

class FocusGroupsWizardRefusals : public FocusGroupsWizard,
                                  public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(FocusGroupsWizardRefusals, AlertAndStay)
{
    const RefusalCase &row = GetParam();
    VKTDocument *talk = transcript({ u"Anna: hi"_s, u"Ben: ho"_s });
    open({ talk });
    row.setUp(*this);
    FocusGroupsAlerts alerts;
    next();
    EXPECT_EQ(alerts.messages, QStringList { row.message });
    EXPECT_EQ(alerts.informative, QStringList { row.informative });
    EXPECT_EQ(alerts.buttons, QList<QStringList> { QStringList { u"OK"_s } });
    EXPECT_EQ(stage(), 0);
    EXPECT_EQ(performed, row.searched ? 1 : 0);
    EXPECT_FALSE(wizard->coding() && !wizard->coding()->speakers.isEmpty());
}

static const QString patternHelp
    = u"Please enter a regular expression like\n\n(?<code>([\\p{L}0-9!-~]+))\\:"_s;

INSTANTIATE_TEST_SUITE_P(
    Stage1, FocusGroupsWizardRefusals,
    ::testing::Values(
        RefusalCase { "EmptyCustomPattern",
                      [](FocusGroupsWizard &f) { f.customPattern(QString()); },
                      u"The custom pattern is empty."_s, patternHelp },
        RefusalCase { "UnbalancedParenthesis",
                      [](FocusGroupsWizard &f) { f.customPattern(u"(?<code>\\w+:"_s); },
                      u"The custom pattern is incorrect."_s, patternHelp },
        // The engine gives up on a match: refused like an invalid pattern, never a frozen wizard.
        RefusalCase {
            "EndlessBacktracking",
            [](FocusGroupsWizard &f) {
                f.stage1()->setDocument(f.transcript({ QString(40, u'a') + u'!', u"Anna: hi"_s }));
                f.customPattern(u"^((a+)+)$"_s);
            },
            u"The custom pattern is incorrect."_s, patternHelp, true },
        RefusalCase { "NoDocument", [](FocusGroupsWizard &f) { f.stage1()->setDocument(nullptr); },
                      u"No document selected."_s, u"Please choose a document."_s },
        RefusalCase { "NoGroup",
                      [](FocusGroupsWizard &f) { f.stage1()->scopeDocumentGroupButton()->click(); },
                      u"No document group selected."_s, u"Please choose a document group."_s },
        RefusalCase {
            "AGroupOfPDFsAndImages",
            [](FocusGroupsWizard &f) {
                VKTDocument *paper = f.transcript({ u"Anna: hi"_s });
                paper->setRendererType(VKTRendererTypePDF);
                VKTDocument *image = f.transcript({ u"Ben: ho"_s });
                image->setRendererType(VKTRendererTypeImage);
                f.stage1()->setDocumentGroup(f.documentGroup(u"Scans"_s, { paper, image }));
                f.stage1()->scopeDocumentGroupButton()->click();
            },
            u"Document group contains no documents."_s,
            u"Did you select the right document group?"_s },
        // The global filters leave none of the group's text documents: the search, which needs
        // one, is not started.
        RefusalCase { "TheFiltersLeaveNoneOfTheGroup",
                      [](FocusGroupsWizard &f) {
                          VKTDocument *talk = f.transcript({ u"Anna: hi"_s });
                          f.stage1()->setDocumentGroup(f.documentGroup(u"Talks"_s, { talk }));
                          f.stage1()->scopeDocumentGroupButton()->click();
                          f.filtered = QSet<VKTEntity *> {};
                      },
                      u"Document group contains no documents."_s,
                      u"Did you select the right document group?"_s },
        RefusalCase { "TheFiltersHideTheChosenDocument",
                      [](FocusGroupsWizard &f) {
                          f.filtered = QSet<VKTEntity *> { f.transcript({ u"Ben: ho"_s }) };
                      },
                      u"No document selected."_s, u"Please choose a document."_s },
        RefusalCase { "NoSpeakers",
                      [](FocusGroupsWizard &f) { f.stage1()->patternOption2Button()->click(); },
                      u"No speakers found"_s,
                      u"Please check the chosen pattern and make sure the document's syntax "
                      u"matches that pattern."_s,
                      true }),
    [](const auto &info) { return std::string(info.param.name); });

// Pattern, Coding, Summary: the buttons of each stage, the proposal edited in the table and
// coded in one step, Back keeping the first stage's choices, a new search replacing the
// proposal.
TEST_F(FocusGroupsWizard, TheStagesFromPatternToSummary)
{
    VKTDocument *talk
        = transcript({ u"Welcome"_s, u"Anna: I think so."_s, u"Ben: Not me."_s, u"Anna: Yes."_s });
    open({ talk });
    EXPECT_EQ(buttonTexts(), (QStringList { u"Continue"_s, u"-"_s, u"cancel"_s }));
    EXPECT_FALSE(stage1()->patternCustomTextField()->isEnabled());
    next();
    ASSERT_EQ(stage(), 1);
    EXPECT_EQ(buttonTexts(), (QStringList { u"Code"_s, u"back"_s, u"cancel"_s }));
    ASSERT_EQ(stage2()->numberOfRows(), 2);
    const VKTFocusGroupsCodingPointer first = wizard->coding();
    EXPECT_EQ(stage2()->coding(), first);
    EXPECT_EQ(stage2()->tableView()->model()->index(0, 1).data().toString(), u"Anna"_s);
    EXPECT_EQ(stage2()->tableView()->model()->index(1, 2).data().toString(), u"Ben"_s);
    EXPECT_EQ(stage2()->tableView()->model()->headerData(2, Qt::Horizontal, Qt::UserRole),
              u"VKTFocusGroupsColumnCodes"_s);

    // Back keeps the choices; Continue searches anew and replaces the proposal.
    wizard->wizardWindow()->backButton()->click();
    ASSERT_EQ(stage(), 0);
    EXPECT_EQ(stage1()->document(), talk);
    next();
    ASSERT_EQ(stage(), 1);
    EXPECT_NE(wizard->coding(), first);
    EXPECT_EQ(stage2()->coding(), wizard->coding());

    stage2()->tableView()->model()->setData(stage2()->tableView()->model()->index(0, 2),
                                            u"Moderator ;; Group A ;"_s, Qt::EditRole);
    EXPECT_EQ(wizard->coding()->speakers[0].tagNames,
              (QStringList { u"Moderator"_s, u"Group A"_s }));
    EXPECT_EQ(stage2()->tableView()->model()->index(0, 2).data().toString(),
              u"Moderator;Group A"_s);
    next();
    ASSERT_EQ(stage(), 2);
    EXPECT_EQ(buttonTexts(), (QStringList { u"Close"_s, u"-"_s, u"-"_s }));
    // Anna's two turns get two codes each, Ben's one.
    EXPECT_EQ(wizard->stage3Controller()->text(), u"5 coding(s) were created"_s);
    EXPECT_EQ(wizard->stage3Controller()->textLabel()->text(), u"5 coding(s) were created"_s);
    EXPECT_EQ(undoNames.last(), u"Focus Group Coding"_s);
    QStringList codes;
    for (Platform::ManagedObject *object :
         Platform::ObjectStoreConvenience::findAll(*stores.project(), VKTTag::entityName()))
        codes.append(static_cast<VKTTag *>(object)->name());
    codes.sort();
    EXPECT_EQ(codes, (QStringList { u"Ben"_s, u"Group A"_s, u"Moderator"_s }));

    // Close ends the wizard.
    next();
    EXPECT_FALSE(wizard->wizardWindow() && wizard->wizardWindow()->isVisible());
}

// The check boxes: one ticked off in a selected row ticks off every selected row; in a row that
// is not selected only its own. A speaker without codes is not coded, and no active speaker at
// all is refused. Controls no longer in the table beep.
TEST_F(FocusGroupsWizard, TheSpeakersTable)
{
    VKTDocument *talk = transcript({ u"Anna: a"_s, u"Ben: b"_s, u"Cleo: c"_s, u"Dan: d"_s });
    open({ talk });
    next();
    ASSERT_EQ(stage(), 1);
    ASSERT_EQ(stage2()->numberOfRows(), 4);
    const auto ticks = [this] {
        QList<bool> list;
        for (const VKTFocusGroupsSpeaker &speaker : wizard->coding()->speakers)
            list.append(speaker.selected);
        return list;
    };
    const auto boxes = [this] {
        QList<bool> list;
        for (int row = 0; row < stage2()->numberOfRows(); ++row)
            list.append(stage2()->checkBoxOfRow(row)->isChecked());
        return list;
    };
    QItemSelectionModel *selection = stage2()->tableView()->selectionModel();
    for (const int row : { 0, 2 })
        selection->select(stage2()->tableView()->model()->index(row, 1),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    stage2()->checkBoxOfRow(2)->click();
    EXPECT_EQ(ticks(), (QList { false, true, false, true }));
    EXPECT_EQ(boxes(), ticks());
    stage2()->checkBoxOfRow(3)->click();
    EXPECT_EQ(ticks(), (QList { false, true, false, false }));
    EXPECT_EQ(boxes(), ticks());

    // Ben is ticked but loses his codes: nobody is left to code.
    stage2()->changedCodes(1, u" ; "_s);
    EXPECT_TRUE(wizard->coding()->speakers[1].tagNames.isEmpty());
    FocusGroupsAlerts alerts;
    next();
    EXPECT_EQ(alerts.messages, QStringList { u"No speakers selected"_s });
    EXPECT_EQ(alerts.informative,
              QStringList { u"Please select one or more speakers and specify codes for the "
                            u"speakers."_s });
    EXPECT_EQ(stage(), 1);
    EXPECT_EQ(performed, 1) << "only the search ran";

    FocusGroupsBeeps beeps;
    QCheckBox stray;
    stage2()->selectSpeaker(&stray);
    stage2()->changedCodes(4, u"X"_s);
    stage2()->changedCodes(-1, u"X"_s);
    EXPECT_EQ(beeps.count, 3);

    // Everything off: refused too.
    stage2()->changedCodes(1, u"Ben"_s);
    stage2()->checkBoxOfRow(1)->click();
    alerts.messages.clear();
    next();
    EXPECT_EQ(alerts.messages, QStringList { u"No speakers selected"_s });
    EXPECT_EQ(stage(), 1);
}

// Cancel pressed while the search or the coding runs leaves the wizard on its stage, without
// an alert.
TEST_F(FocusGroupsWizard, ACancelledSearchOrCodingStays)
{
    VKTDocument *talk = transcript({ u"Anna: a"_s, u"Ben: b"_s });
    open({ talk });
    FocusGroupsAlerts alerts;
    cancelling = true;
    next();
    EXPECT_EQ(stage(), 0);
    EXPECT_FALSE(wizard->coding());
    cancelling = false;
    next();
    ASSERT_EQ(stage(), 1);
    cancelling = true;
    next();
    EXPECT_EQ(stage(), 1);
    EXPECT_EQ(performed, 3);
    EXPECT_TRUE(alerts.messages.isEmpty()) << alerts.messages.join(u", "_s).toStdString();
}

// One left click on an editable cell starts editing it; a click elsewhere, or with another
// button, does not.
TEST(EditingTableView, OneLeftClickEditsAnEditableCell)
{
    QStandardItemModel model(2, 2);
    for (int row = 0; row < 2; ++row) {
        model.setItem(row, 0, new QStandardItem(u"name"_s));
        model.item(row, 0)->setEditable(false);
        model.setItem(row, 1, new QStandardItem(u"codes"_s));
    }
    VKTEditingTableView table;
    table.setModel(&model);
    table.setEditTriggers(QAbstractItemView::DoubleClicked);
    table.resize(300, 200);
    table.show();
    const auto centre = [&table](int row, int column) {
        return table.visualRect(table.model()->index(row, column)).center();
    };
    const auto editing = [&table] {
        const auto *editor = table.viewport()->findChild<QLineEdit *>();
        return editor && editor->isVisible();
    };
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, centre(0, 0));
    EXPECT_FALSE(editing()) << "not editable";
    QTest::mouseClick(table.viewport(), Qt::RightButton, {}, centre(1, 1));
    EXPECT_FALSE(editing()) << "right button";
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, centre(1, 1));
    EXPECT_TRUE(editing());
    EXPECT_EQ(table.currentIndex(), table.model()->index(1, 1));
}

// A wizard of an open project: the search and the coding run through the action pipeline on
// behalf of the wizard, and the coding is one undo step, "Focus Group Coding", that Redo brings
// back whole.
TEST(FocusGroupsProjectWizard, TheCodingIsOneUndoStep)
{
    ProjectControllerTest::ProjectControllerFixture fixture;
    fixture.makeSavedProject(0);
    const std::shared_ptr<VKTProjectController> project = fixture.open();
    ASSERT_TRUE(project);
    const std::shared_ptr<VKTManagedObjectContext> context = project->managedObjectContext();
    VKTModel::setDataURL(VKTModel::libraryManagedObjectContext(context.get()).get(),
                         fixture.dataURL());
    // Coding links relate codes and quotations by the project's default relations.
    VKTRelation::createDefaultRelationsForManagedObjectContext(context.get());
    context->processPendingChanges();
    const auto create = std::make_shared<VKTCreateTextDocumentAction>(
        project->project(), u"Group talk"_s, u"Anna: I agree.\nMore.\nBen: I do not.\n"_s);
    ASSERT_TRUE(VKTActions::performAction(project, create)->isSuccess());
    ASSERT_TRUE(create->document());
    const auto codes = [&context] {
        return Platform::ObjectStoreConvenience::countOf(*context, VKTTag::entityName());
    };

    VKTFocusGroupsWizardController wizard(project, QGuiApplication::primaryScreen());
    wizard.wizardWindow()->setAnimates(false);
    wizard.showWindow(nullptr);
    TavrelTest::processEventsUntil([&wizard] { return wizard.stage1Controller()->isViewLoaded(); });
    EXPECT_EQ(wizard.stage1Controller()->offeredDocuments(), QList { create->document() });
    wizard.stage1Controller()->setDocument(create->document());
    wizard.wizardWindow()->nextButton()->click();
    ASSERT_EQ(wizard.wizardWindow()->currentStage(), 1);
    ASSERT_EQ(wizard.stage2Controller()->numberOfRows(), 2);
    wizard.wizardWindow()->nextButton()->click();
    ASSERT_EQ(wizard.wizardWindow()->currentStage(), 2);
    EXPECT_EQ(wizard.stage3Controller()->text(), u"2 coding(s) were created"_s);
    EXPECT_EQ(codes(), 2);

    VKTUndoManager *undo = project->undoManager();
    ASSERT_TRUE(undo && undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), u"Focus Group Coding"_s);
    undo->undo();
    EXPECT_EQ(codes(), 0);
    undo->redo();
    EXPECT_EQ(codes(), 2);
    wizard.wizardWindow()->orderOut();
    project->close(true);
}
