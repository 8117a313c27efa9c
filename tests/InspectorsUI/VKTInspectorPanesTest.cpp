// The comment and ownership panes and the entity pane base over a real store: what the comment
// editor is given, what the ownership fields show for one and several objects, how the comment
// command picks its entity by where it was sent from, and when the directed-link owner pane
// lays itself out again.

#include "InspectorFixture.h"

#include "InspectorsUI/VKTCommentEditing.h"
#include "InspectorsUI/VKTCommentInspector.h"
#include "InspectorsUI/VKTLinkedEntityInspector.h"
#include "InspectorsUI/VKTOwnershipInspector.h"
#include "InspectorsUI/VKTPlainCommentEditorArea.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/MainMenu.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceItem.h"
#include "ProjectControllerUI/VKTPopoverController.h"

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace InspectorsTest;

namespace {

// Adds nothing to the fixture; it only gives the pane tests a suite name of their own.
class InspectorPanes : public InspectorFixture
{
};

// A pane with rows: what is selected in them and what a context menu acts on.
class RowsPane : public VKTLinkedEntityInspector
{
public:
    using VKTLinkedEntityInspector::VKTLinkedEntityInspector;
    // A category of its own, needed because the base inspector raises when asked for one.
    QString inspectorCategory() const override { return u"VKTInspectorCategoryTest"_s; }
    // The selected and the clicked rows are separate lists that a test can fill differently, so
    // that the entity that arrives tells which of the two the command asked for.
    QList<VKTEntity *> selectedEntities() const override { return selected; }
    QList<VKTEntity *> selectedEntitiesForContextMenu() const override { return clicked; }
    QList<VKTEntity *> selected;
    QList<VKTEntity *> clicked;

protected:
    // An empty view is enough, as the tests look at the rows and commands and not at the layout.
    void loadView() override { setView(new Platform::View); }
};

// A menu item as the validation sees it.
class ItemOf : public Platform::UserInterfaceItem
{
public:
    ItemOf(QObject *sender, const QString &action)
        : m_sender(sender)
        , m_action(action)
    { }
    QString action() const override { return m_action; }
    QObject *senderObject() override { return m_sender; }

private:
    // Not owned. It can be a menu item or a plain object, and has to outlive the item.
    QObject *m_sender;
    QString m_action;
};

} // namespace

TEST_F(InspectorPanes, TheCommentEditorGetsTheOneInspectedEntity)
{
    VKTDocument *first = document(u"A"_s);
    VKTDocument *second = document(u"B"_s);
    inspect(listOf({ first }));
    auto *comment = pane<VKTCommentInspector>();
    auto *editor = dynamic_cast<VKTCommentEditing *>(comment->commentEditorArea());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->entity(), first);

    // With two entities there is no single comment to edit, so the editor is given none, while the
    // pane itself stays in the column.
    inspect(listOf({ first, second }));
    EXPECT_EQ(editor->entity(), nullptr);
    EXPECT_TRUE(shownPanes().contains(u"VKTCommentInspector"_s));

    // Hidden, it still follows.
    inspect({});
    // Sets the objects on the pane directly, without the area, which has just hidden it.
    comment->setInspectedObjects(listOf({ second }));
    EXPECT_EQ(editor->entity(), second);
}

// An editor that tells which project controller it was given.
class ControllerRecordingEditor : public VKTPlainCommentEditorArea
{
public:
    // Only records the pointer and does not pass it on to the base class.
    void setProjectController(VKTProjectController *projectController) override
    {
        given = projectController;
    }
    // Null until the setter is called, so finding the project's controller here shows that the
    // pane handed it over.
    VKTProjectController *given = nullptr;
};

// The editor (a web page in the application) is made when the pane is first given objects, once,
// and saves to the pane's project controller.
TEST_F(InspectorPanes, TheCommentEditorIsMadeOnceWhenThePaneFirstShows)
{
    int made = 0;
    // The factory is static and holds for every comment pane made after this, and it counts in a
    // local variable. The guard below therefore takes it back even when an assertion leaves the
    // test early.
    VKTCommentInspector::setEditorFactory([&made]() -> VKTArea * {
        ++made;
        return new ControllerRecordingEditor;
    });
    const auto reset = qScopeGuard([] { VKTCommentInspector::setEditorFactory({}); });
    VKTDocument *first = document(u"A"_s);
    VKTDocument *second = document(u"B"_s);
    inspect({});
    auto *comment = pane<VKTCommentInspector>();
    (void)comment->view();
    // The view is loaded by now, and the pane is given an empty list. Neither may create the
    // editor; only real objects do.
    comment->setInspectedObjects({});
    EXPECT_EQ(made, 0) << "a pane with nothing to show makes no editor";
    EXPECT_EQ(comment->commentEditorArea(), nullptr);

    inspect(listOf({ first }));
    ASSERT_EQ(made, 1);
    auto *editor = dynamic_cast<ControllerRecordingEditor *>(comment->commentEditorArea());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->entity(), first);
    EXPECT_EQ(editor->given, project.get());
    EXPECT_EQ(editor->view()->parentWidget(), comment->commentsEditContainerView());

    // Goes through several objects, none and a different one. A pane that dropped its editor on
    // hiding, or made one per selection, would raise the count above one.
    inspect(listOf({ first, second }));
    inspect({});
    inspect(listOf({ second }));
    EXPECT_EQ(made, 1) << "kept while hidden and for every later selection";
    EXPECT_EQ(comment->commentEditorArea(), editor);
    EXPECT_EQ(editor->entity(), second);
}

TEST_F(InspectorPanes, ALinkSeenFromOneEndShowsTheCommentOfTheOtherEnd)
{
    VKTTag *from = code(u"From"_s);
    VKTTag *to = code(u"To"_s);
    Platform::ManagedObject *link
        = context()->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagTag));
    link->setToOne(u"source"_s, from);
    link->setToOne(u"target"_s, to);
    // The link as seen from its source; the far end is therefore the code "To".
    const std::shared_ptr<VKTDirectedLink> directed
        = dynamic_cast<VKTLink *>(link)->directedLinkForSource(from);
    VKTCommentInspector comment;
    EXPECT_EQ(comment.inspectedObjectForProposedInspectedObject(VKTSelectedObject(directed)),
              VKTSelectedObject(static_cast<Platform::Object *>(to)));
    // A plain value has no entity behind it and maps to the empty object, which stands for
    // "nothing to inspect".
    EXPECT_EQ(
        comment.inspectedObjectForProposedInspectedObject(VKTSelectedObject::fromVariant(u"x"_s)),
        VKTSelectedObject());
    (void)comment.view();
    // This pane is in no area, so the test does the mapping itself before setting the result.
    comment.setInspectedObjects(
        { comment.inspectedObjectForProposedInspectedObject(VKTSelectedObject(directed)) });
    EXPECT_EQ(dynamic_cast<VKTCommentEditing *>(comment.commentEditorArea())->entity(), to);
}

TEST_F(InspectorPanes, TheCommentPanesOwnFormatControlsOnlyBeep)
{
    // Has to be in place before the three calls, as it counts the beeps they cause.
    Beeps beeps;
    VKTCommentInspector comment;
    comment.toggleBold(nullptr);
    comment.toggleItalic(nullptr);
    comment.changeHorizontalAlignment(nullptr);
    EXPECT_EQ(beeps.count, 3);
}

TEST_F(InspectorPanes, WithoutATitleTheCommentFrameStartsAtEight)
{
    VKTCommentInspector comment;
    comment.setShowTitle(false);
    comment.view()->setFrameSize(Platform::Size(260, 10));
    comment.updateView();
    // Without the title row the frame's top line moves up to the margin of 8, as the first row of
    // the ownership pane does.
    EXPECT_EQ(comment.topBorderSeparator()->geometry().y(), 8);
    EXPECT_TRUE(comment.titleLabel()->isHidden());
}

TEST_F(InspectorPanes, EveryEntityPaneOfTheAreaHasTheProjectController)
{
    for (VKTInspector *candidate : area->inspectors()) {
        // Panes of other kinds are skipped; the check is for the ones built on the entity base.
        if (auto *entityPane = dynamic_cast<VKTLinkedEntityInspector *>(candidate)) {
            EXPECT_EQ(entityPane->projectController().get(), project.get())
                << candidate->className().toStdString();
        }
    }
}

TEST_F(InspectorPanes, OwnershipFieldsShowTheCommonValuesOfTheInspectedObjects)
{
    auto *user = VKTUser::insertInManagedObjectContext(context());
    user->setName(u"Ann"_s);
    auto *other = VKTUser::insertInManagedObjectContext(context());
    other->setName(u"Ben"_s);
    VKTDocument *first = document(u"A"_s);
    VKTDocument *second = document(u"B"_s);
    // The stored time is in UTC and the field shows local time. The expected text is made with the
    // same conversion and the current locale, so it holds in every time zone and language.
    const QDateTime created(QDate(2024, 3, 1), QTime(9, 30), QTimeZone::utc());
    for (VKTDocument *doc : { first, second }) {
        doc->setCreationDate(created);
        doc->setCreatingUser(user);
    }
    // The creators agree and the last changers differ, so one selection shows both outcomes: a
    // common value as text, and differing values as an empty text with the "Multiple values"
    // placeholder.
    first->setModifyingUser(user);
    second->setModifyingUser(other);
    inspect(listOf({ first, second }));
    auto *ownership = pane<VKTOwnershipInspector>();
    EXPECT_EQ(ownership->createdTextField()->text(),
              QLocale().toString(created.toLocalTime(), QLocale::ShortFormat));
    EXPECT_EQ(ownership->creatorTextField()->text(), u"Ann"_s);
    EXPECT_EQ(ownership->changerTextField()->text(), QString());
    EXPECT_EQ(ownership->changerTextField()->placeholderText(), u"Multiple values"_s);

    // The fields follow the objects.
    second->setModifyingUser(user);
    EXPECT_EQ(ownership->changerTextField()->text(), u"Ann"_s);
    // Here the document still points to the same user and only that user's name changes, so the
    // pane has to watch the name as well as the reference.
    user->setName(u"Anna"_s);
    EXPECT_EQ(ownership->creatorTextField()->text(), u"Anna"_s);
}

TEST_F(InspectorPanes, TheCommentCommandActsOnTheRowsOfWhereItWasSentFrom)
{
    VKTDocument *selected = document(u"Selected"_s);
    VKTDocument *clicked = document(u"Clicked"_s);
    QList<VKTEntity *> asked;
    // Stands in for the popover: it notes the entity asked for and returns nothing, so no popover
    // opens. It is static and writes to a local list, which is why it is reset at the end.
    VKTLinkedEntityInspector::setCommentPopoverMaker(
        [&](VKTEntity *entity, VKTProjectController *) -> std::unique_ptr<VKTPopoverController> {
            asked.append(entity);
            return nullptr;
        });
    RowsPane rows(project.get());
    rows.selected = { selected };
    rows.clicked = { clicked };

    Platform::Menu mainMenu;
    Platform::Menu edit(u"Edit"_s);
    auto *fromMain = new Platform::MenuItem(&edit);
    edit.addItem(fromMain);
    mainMenu.addSubmenu(&edit);
    // Installs the menu tree as the application's main menu. The context menu below stays outside
    // it, and that is the difference the command goes by.
    Platform::MainMenu::setMenu(&mainMenu);
    Platform::Menu context;
    auto *fromContext = new Platform::MenuItem(&context);
    context.addItem(fromContext);
    QObject button;

    // The three senders, in this order, give the selected row, the clicked row and the selected
    // row again: only a menu outside the main menu acts on the clicked rows.
    rows.editComment(fromMain);
    rows.editComment(fromContext);
    rows.editComment(&button);
    EXPECT_EQ(asked, QList<VKTEntity *>({ selected, clicked, selected }));

    struct Validation
    {
        QObject *sender;
        QString action;
        bool enabled;
    };
    // Validation is narrower than the command: the button is refused although calling the command
    // with it worked above. Another action is refused even from the main menu.
    for (const Validation &v : { Validation { fromMain, u"editComment:"_s, true },
                                 Validation { fromContext, u"editComment:"_s, true },
                                 Validation { &button, u"editComment:"_s, false },
                                 Validation { fromMain, u"copy:"_s, false } }) {
        ItemOf item(v.sender, v.action);
        EXPECT_EQ(rows.validateUserInterfaceItem(item), v.enabled) << v.action.toStdString();
    }
    // A comment belongs to one entity, so two selected rows disable the item.
    rows.selected = { selected, clicked };
    ItemOf two(fromMain, u"editComment:"_s);
    EXPECT_FALSE(rows.validateUserInterfaceItem(two));

    // Nothing to comment on: nothing opens.
    asked.clear();
    // The clicked list still has its document, but a command from the main menu must not fall back
    // on it.
    rows.selected = {};
    rows.editComment(fromMain);
    EXPECT_TRUE(asked.isEmpty());

    // The menu is a local object, so the application must stop pointing to it before it is
    // destroyed.
    Platform::MainMenu::setMenu(nullptr);
    VKTLinkedEntityInspector::setCommentPopoverMaker({});
}

TEST_F(InspectorPanes, EntityPanesMapAssociationsToTheirEntityTargets)
{
    VKTTag *tag = code(u"C"_s);
    VKTDocument *doc = document(u"D"_s);
    RowsPane rows(project.get());
    // The association leads from the document to the code; the pane inspects the target, the code,
    // not the document it starts from.
    auto toEntity = std::make_shared<VKTEntityAssociation>(doc, tag);
    EXPECT_EQ(rows.inspectedObjectForProposedInspectedObject(VKTSelectedObject(toEntity)),
              VKTSelectedObject(static_cast<Platform::Object *>(tag)));
    Platform::ManagedObject *node
        = context()->insertNewObject(VKTEntityNameFromClassName(u"VKTDocumentNode"_s));
    // The target is now a node, which is not an entity, so nothing is left to inspect.
    auto toNode = std::make_shared<VKTEntityAssociation>(doc, node);
    EXPECT_EQ(rows.inspectedObjectForProposedInspectedObject(VKTSelectedObject(toNode)),
              VKTSelectedObject());
    EXPECT_EQ(rows.inspectedObjectForProposedInspectedObject(VKTSelectedObject(node)),
              VKTSelectedObject());
    EXPECT_EQ(
        rows.inspectedObjectForProposedInspectedObject(VKTSelectedObject::fromVariant(u"x"_s)),
        VKTSelectedObject());
    // Both the pane and the area refuse to be built without a project controller, with the same
    // text.
    const QString refusal = u"Invalid parameter not satisfying: projectController"_s;
    EXPECT_EQ(
        TavrelTest::reasonOf([] { RowsPane none(static_cast<VKTProjectController *>(nullptr)); }),
        refusal);
    EXPECT_EQ(TavrelTest::reasonOf([] { VKTAttributesInspectorArea none(nullptr); }), refusal);
}

TEST_F(InspectorPanes, TheDirectedLinkOwnerPaneLaysOutAgainOnlyForRealChanges)
{
    // Hides the fixture's member of the same name: up to the end of this test, project is the
    // stored object and not the controller.
    auto *project = VKTProject::insertInManagedObjectContext(context());
    project->setInIntercoderAgreementMode(true);
    auto *doc = document(u"D"_s);
    // The quotation reaches the project through its layer and document, while the code is linked
    // to it directly, so both ends of the coding belong to the project in agreement mode.
    doc->setProject(project);
    auto *layer = VKTLayer::insertInManagedObjectContext(context());
    layer->setDocument(doc);
    auto *quotation = VKTQuotation::insertInManagedObjectContext(context());
    quotation->setLayer(layer);
    VKTTag *tag = code(u"C"_s);
    tag->setProject(project);
    Platform::ManagedObject *coding
        = context()->insertNewObject(VKTEntityNameFromLinkType(VKTLinkTypeTagQuotation));
    coding->setToOne(u"source"_s, tag);
    coding->setToOne(u"target"_s, quotation);
    const std::shared_ptr<VKTDirectedLink> directed
        = dynamic_cast<VKTLink *>(coding)->directedLinkForSource(tag);
    inspect({ VKTSelectedObject(directed) });
    auto *owner = pane<VKTDirectedLinkOwnerInspector>();
    ASSERT_TRUE(owner->hasInspectedObjects());
    const QStringList shown = shownPanes();
    ASSERT_TRUE(shown.contains(u"VKTDirectedLinkOwnerInspector"_s));
    // indexOf gives -1 for a pane that is not shown, so this also fails when the comment pane is
    // missing.
    EXPECT_LT(shown.indexOf(u"VKTDirectedLinkOwnerInspector"_s),
              shown.indexOf(u"VKTCommentInspector"_s));
    // Lets outstanding layouts finish first; one arriving later would be taken for an effect of
    // setting the same objects again.
    settle();
    const int layouts = owner->updateViewCount();
    owner->setInspectedObjects(owner->inspectedObjects());
    settle();
    EXPECT_EQ(owner->updateViewCount(), layouts);
    // The same coding seen from its quotation is a different directed link, so this counts as a
    // real change. The layout comes later, hence the wait.
    owner->setInspectedObjects(
        { VKTSelectedObject(dynamic_cast<VKTLink *>(coding)->directedLinkForSource(quotation)) });
    ASSERT_TRUE(TavrelTest::processEventsUntil([&] { return owner->updateViewCount() > layouts; }));

    // Outside agreement mode the coding has no owner pane.
    project->setInIntercoderAgreementMode(false);
    inspect({ VKTSelectedObject(dynamic_cast<VKTLink *>(coding)->directedLinkForSource(tag)) });
    EXPECT_FALSE(shownPanes().contains(u"VKTDirectedLinkOwnerInspector"_s));
}
