// The context menus of entities: the items for each kind of selection and view, the margin's
// "Delete Code" acting on the code under the click, the colour and relation submenus' states and
// the names of smart codes made from two codes. A real store; actions are recorded, not run.

#include "../ModelKit/ModelStores.h"

#include "Actions/VKTCompoundAction.h"
#include "EditingActions/VKTDeleteTagsAction.h"
#include "EditingActions/VKTRemoveTagsFromGroupAction.h"
#include "EditingActions/VKTSnapshotSmartTagsAction.h"
#include "Library/VKTLinkedContentActions.h"
#include "ModelKit/Model/VKTColor.h"
#include "ModelKit/Model/VKTContent.h"
#include "ModelKit/Model/VKTContentHandle.h"
#include "ModelKit/Model/VKTDirectedLink.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityAssociation.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLink.h"
#include "ModelKit/Model/VKTMedium.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTModelTypes.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/AppKit/UserInterfaceValidation.h"
#include "ProjectControllerUI/VKTContextMenuTargets.h"
#include "ProjectControllerUI/VKTExportSheets.h"
#include "ProjectControllerUI/VKTProjectWindowKinds.h"
#include "ProjectControllerUI/VKTWindowedProjectController.h"

#include "TestSupport/TavrelTest.h"

using namespace Qt::StringLiterals;

namespace {

// Lets the tests see what a triggered menu item leads to without changing the model: the overrides
// write down actions, name requests and relink types, and each test reads those lists afterwards.
// As no action runs, the same entities can be given to another menu after a trigger.
class MenuProject : public VKTWindowedProjectController
{
public:
    MenuProject()
        : VKTWindowedProjectController(nullptr, 0)
    { }
    // Plays the selection of the project. Tests fill it with a code other than the one the menu
    // was built for, so an item that looked here for its subjects would act on the wrong code.
    QList<VKTTag *> activeTags() const override { return active; }

    QList<VKTTag *> active;
    // Actions in the order they were triggered. The list keeps them alive, so the raw pointers the
    // tests cast from its entries stay valid while the entry is there.
    QList<VKTActionPtr> performed;
    QList<VKTResultType> namesAsked;
    QStringList relinkTypes;

protected:
    // The null return means the calling controller code gets no result object from any action in
    // these tests.
    VKTActionResultPtr performMenuAction(const VKTActionPtr &action, QObject *) override
    {
        performed.append(action);
        return nullptr;
    }
    // Calls back before it returns, so the action that follows the choice of a file is already in
    // the list when trigger() comes back.
    void chooseRelinkedFile(const QString &type, std::function<void(const QUrl &)> chosen) override
    {
        relinkTypes.append(type);
        chosen(QUrl::fromLocalFile(u"/moved/video.mp4"_s));
    }
    // The callback is left unnamed and is never called: whatever waits for the name does not run,
    // and only the request itself can be checked.
    void askForSmartEntityName(const VKTResultType &type,
                               std::function<void(const std::optional<QString> &)>) override
    {
        namesAsked.append(type);
    }
};

// A code manager, filtered by \a filter when given.
class Manager : public QObject, public VKTEntityBrowsing
{
public:
    VKTResultType resultType() const override { return type; }
    VKTEntityFilterPointer localFilter() const override { return filter; }
    // Defaults to codes. A test that needs a manager of something else overwrites this before it
    // builds the menu, as the link manager does.
    VKTResultType type { VKTEntityTypeTag, 0, 0, 0 };
    VKTEntityFilterPointer filter;
};

// Writes a separator as "-", so that comparing two lists checks the order of the rows and the
// borders of the sections at once, including a separator at the end or two in a row.
QStringList titles(const QList<Platform::MenuItem *> &items)
{
    QStringList list;
    for (Platform::MenuItem *item : items)
        list.append(item->isSeparator() ? u"-"_s : item->title());
    return list;
}

// Shared ground for the menu tests. It owns the stores, the recording project and the items of
// each menu built through menu(), so a test may hold item pointers until it ends without deleting
// them.
class ContextMenus : public ::testing::Test
{
protected:
    // The split-code window, as the module that brings it registers it.
    ContextMenus() { VKTProjectWindowKinds::registerKind(splitTagKind, {}); }
    // This body runs before the members are destroyed, so the items go while the project and the
    // stores still exist. A test may already have unregistered the kind itself, so unregistering
    // it twice has to be harmless.
    ~ContextMenus() override
    {
        VKTProjectWindowKinds::unregisterKind(splitTagKind);
        // as_const keeps the loop from detaching the implicitly shared list, which would copy it
        // just to read it.
        for (const QList<Platform::MenuItem *> &items : std::as_const(m_menus))
            qDeleteAll(items);
    }
    static constexpr const char *splitTagKind = "VKTSplitTagWindowController";
    // Inserts an entity of the given type into the project store and names it. Nothing is saved
    // here; a test that depends on saved entities calls save() itself.
    template<class T> T *named(const QString &name)
    {
        auto *made = T::insertInManagedObjectContext(stores.project());
        made->setName(name);
        return made;
    }
    // Makes a link whose class follows from its type. The order of the ends matters: the code and
    // memo link below has the memo as source and the code as target.
    VKTLink *link(VKTLinkType type, VKTEntity *source, VKTEntity *target)
    {
        // insertNewObject picks the class by entity name at run time, hence the cast. It gives
        // null for anything that is not a link, and the lines after it use the result unchecked,
        // so pass only link types whose entity is a VKTLink.
        auto *made = dynamic_cast<VKTLink *>(
            stores.project()->insertNewObject(VKTEntityNameFromLinkType(type)));
        made->setToOne(u"source"_s, source);
        made->setToOne(u"target"_s, target);
        return made;
    }
    // A document whose medium's content is linked (its file stays where it was).
    VKTDocument *linkedDocument(const QString &name)
    {
        auto *content = VKTContent::insertInManagedObjectContext(stores.library());
        content->setLinkData(QByteArray("bookmark"));
        // The type that the relink request must carry later: the test for "Change source location"
        // compares against this very string.
        content->setType(u"public.mpeg-4"_s);
        auto *handle = VKTContentHandle::insertInManagedObjectContext(stores.library());
        handle->setMainContent(content);
        auto *medium = VKTMedium::insertInManagedObjectContext(stores.project());
        // Content and handle live in the library store, medium and document in the project store.
        // The medium therefore refers to the handle by its UUID and not by a relationship.
        medium->setContentHandleUUIDData(handle->uuidData());
        auto *document = named<VKTDocument>(name);
        document->setMedium(medium);
        return document;
    }
    // Builds a menu and files its items in m_menus before handing them out. Callers can loop over
    // the returned list directly, and an item picked from it outlives the loop and later calls of
    // menu().
    QList<Platform::MenuItem *> menu(const QList<Platform::Object *> &entities, qint64 context,
                                     QObject *target = nullptr)
    {
        m_menus.append(project->contextMenuItemsForEntities(entities, context, target));
        return m_menus.last();
    }

    // Declared first and so destroyed last: the project is released while the stores still exist.
    ModelKitTest::ModelStores stores;
    std::shared_ptr<MenuProject> project = std::make_shared<MenuProject>();
    // One entry for each menu() call. The items in it belong to the fixture and are deleted in its
    // destructor, so a test must not delete them.
    QList<QList<Platform::MenuItem *>> m_menus;
};

} // namespace

// Compares whole lists of titles for a table of selections, contexts and targets, then triggers
// two of the rows to see which actions they record. A row that is added, renamed or moved in the
// controller shows up as a failing case here.
TEST_F(ContextMenus, ItemsFollowTheSelectionTheViewAndTheTarget)
{
    VKTTag *joy = named<VKTTag>(u"Joy"_s);
    VKTTag *fear = named<VKTTag>(u"Fear"_s);
    VKTTag *smart = named<VKTTag>(u"Joy or Fear"_s);
    // The query term is what makes this code a smart one. Its menu then offers "Edit Query" and
    // "Create Snapshot" and has no "Split Code…", unlike the menu of the plain code.
    smart->setQueryTerm(VKTQueryTerm::termWithUnionOfSubTerms(
        { VKTQueryTerm::identityTermForTag(joy, stores.project()),
          VKTQueryTerm::identityTermForTag(fear, stores.project()) },
        stores.project()));
    VKTQuotation *quotation = named<VKTQuotation>(u"Q"_s);
    VKTMemo *memo = named<VKTMemo>(u"M"_s);
    VKTDocument *document = named<VKTDocument>(u"D"_s);
    VKTDocument *linked = linkedDocument(u"Video"_s);
    VKTLink *codeMemo = link(VKTLinkTypeMemoTag, memo, joy);
    VKTLink *codeCode = link(VKTLinkTypeTagTag, joy, fear);
    // A wrapper on the stack, passed by address, so it has to outlive the menus built from it. Its
    // expected rows mix those of a code, such as "Code Tree", with those of a link, such as "Flip
    // Link", and end in "Unlink" where a code alone has "Delete".
    VKTDirectedLink toFear(codeCode, true);
    Manager manager;
    Manager linkManager;
    // Makes the manager one of links between codes. In its case the menu has no "Open Link in
    // Manager", which the directed link does get in the inspector.
    linkManager.type = { VKTEntityTypeLink, 0, VKTLinkTypeTagTag, 0 };
    const QString changeColor = u"Change Color"_s;

    struct Case
    {
        const char *name;
        QList<Platform::Object *> selection;
        qint64 context;
        QObject *target;
        // The expected titles. The name hides the free function only inside this struct; the loop
        // below calls that function and compares its result with this member.
        QStringList titles;
    };
    // Read the cases against each other. Two codes gain "Group Codes" but lose "Split Code…" and
    // "Edit Comment…"; a document with a code keeps only "Copy" and a separator; an empty
    // selection, or a directed link next to a plain entity, gives no items at all.
    const Case cases[] = {
        { "TwoCodesInAManager",
          { joy, fear },
          VKTContextMenuContextManager,
          &manager,
          { u"Open"_s, u"Open in Network"_s, u"Open in Word Frequencies"_s, u"-"_s,
            u"Group Codes"_s, u"-"_s, u"Create Smart Code"_s, u"Code Tree"_s, u"-"_s, changeColor,
            u"-"_s, u"Set Global Filter"_s, u"-"_s, u"Duplicate"_s, u"Copy"_s, u"-"_s,
            u"Delete"_s } },
        { "OneCodeInTheMargin",
          { joy },
          VKTContextMenuContextMargin,
          nullptr,
          { u"Open"_s,
            u"Open in Manager"_s,
            u"Open in Network"_s,
            u"Open in Word Frequencies"_s,
            u"-"_s,
            u"Split Code…"_s,
            u"-"_s,
            u"Create Smart Code"_s,
            u"Code Tree"_s,
            u"Delete Code"_s,
            u"Edit Comment…"_s,
            u"-"_s,
            changeColor,
            u"-"_s,
            u"Set Global Filter"_s,
            u"-"_s,
            u"Duplicate"_s,
            u"Copy"_s,
            u"-"_s,
            u"Delete"_s } },
        { "OneSmartCodeInTheNavigatorCanBeSnapshotted",
          { smart },
          VKTContextMenuContextNavigator,
          nullptr,
          { u"Open"_s,
            u"Open in Manager"_s,
            u"Open in Network"_s,
            u"Open in Word Frequencies"_s,
            u"-"_s,
            u"-"_s,
            u"Edit Query"_s,
            u"-"_s,
            u"Create Smart Code"_s,
            u"Code Tree"_s,
            u"Create Snapshot"_s,
            u"Edit Comment…"_s,
            u"-"_s,
            changeColor,
            u"-"_s,
            u"Set Global Filter"_s,
            u"-"_s,
            u"Duplicate"_s,
            u"Copy"_s,
            u"-"_s,
            u"Delete"_s } },
        { "AQuotationInTheMarginIsNotOpened",
          { quotation },
          VKTContextMenuContextMargin,
          nullptr,
          { u"Open in Manager"_s, u"Open in Network"_s, u"Open in Word Frequencies"_s, u"-"_s,
            u"Add Coding"_s, u"Add Last Used Codes"_s, u"-"_s, u"Edit Comment…"_s, u"-"_s,
            u"Copy"_s, u"-"_s, u"Delete"_s } },
        { "AMemoInTheNavigator",
          { memo },
          VKTContextMenuContextNavigator,
          nullptr,
          { u"Open"_s, u"Open in Manager"_s, u"Open Quotations"_s, u"Open in Network"_s, u"-"_s,
            u"Convert Memo to Document"_s, u"-"_s, u"Edit Comment…"_s, u"-"_s, u"Duplicate"_s,
            u"Copy"_s, u"-"_s, u"Delete"_s } },
        { "ADocumentAndACodeAreMixed",
          { document, joy },
          VKTContextMenuContextNavigator,
          nullptr,
          { u"Copy"_s, u"-"_s } },
        { "ACodeMemoLinkIsOnlyCopiedOrUnlinked",
          { codeMemo },
          VKTContextMenuContextInspector,
          nullptr,
          { u"Copy"_s, u"-"_s, u"Unlink"_s } },
        { "ACodeCodeLinkInALinkManager",
          { codeCode },
          VKTContextMenuContextManager,
          &linkManager,
          { u"Edit Comment…"_s, u"-"_s, u"Flip Link"_s, u"Change Relation"_s,
            u"Open Relation in Manager"_s, u"-"_s, u"Copy"_s, u"-"_s, u"Unlink"_s } },
        { "TheFarEndOfADirectedLink",
          { &toFear },
          VKTContextMenuContextInspector,
          nullptr,
          { u"Open"_s,
            u"Open in Manager"_s,
            u"Open in Network"_s,
            u"-"_s,
            u"Split Code…"_s,
            u"-"_s,
            u"Create Smart Code"_s,
            u"Code Tree"_s,
            u"Edit Comment…"_s,
            u"-"_s,
            changeColor,
            u"-"_s,
            u"Flip Link"_s,
            u"Open Link in Manager"_s,
            u"Change Relation"_s,
            u"Open Relation in Manager"_s,
            u"-"_s,
            u"Set Global Filter"_s,
            u"-"_s,
            u"Copy"_s,
            u"-"_s,
            u"Unlink"_s } },
        { "ALinkedDocument",
          { linked },
          VKTContextMenuContextNavigator,
          nullptr,
          { u"Open"_s, u"Open in Manager"_s, u"Open in Network"_s, u"Open in Word Frequencies"_s,
            u"-"_s, u"Edit Comment…"_s, u"-"_s, u"Change source location"_s, u"Copy into Library"_s,
            u"-"_s, u"Duplicate"_s, u"Copy"_s, u"-"_s, u"Delete"_s } },
        { "TwoDocumentsOneLinkedInAManager",
          { document, linked },
          VKTContextMenuContextManager,
          &manager,
          { u"Open"_s, u"Open in Network"_s, u"Open in Word Frequencies"_s, u"-"_s,
            u"Group Documents"_s, u"-"_s, u"Copy into Library"_s, u"-"_s, u"Duplicate"_s, u"Copy"_s,
            u"-"_s, u"Delete"_s } },
        { "Nothing", {}, VKTContextMenuContextNavigator, nullptr, {} },
        { "DirectedLinksMixedWithEntities",
          { &toFear, joy },
          VKTContextMenuContextNavigator,
          nullptr,
          {} },
    };
    for (const Case &c : cases) {
        // Adds the name of the case to a failure message. The check in the loop is an EXPECT, so
        // one wrong menu does not hide the cases after it.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titles(menu(c.selection, c.context, c.target)), c.titles);
    }

    // Copying into the library takes the linked content only.
    for (Platform::MenuItem *item : menu({ document, linked }, VKTContextMenuContextManager))
        if (item->title() == u"Copy into Library"_s)
            item->trigger();
    // The loop over the cases built menus but triggered nothing, so the single entry comes from
    // the row just chosen. ASSERT is needed because first() must not be called on an empty list.
    ASSERT_EQ(project->performed.size(), 1);
    // The cast gives null for any other class of action, so this checks which action the row made.
    EXPECT_TRUE(dynamic_cast<VKTImportLinkedContentsAction *>(project->performed.first().get()));
    // A new place for the one linked document, asked for files of its content's type.
    for (Platform::MenuItem *item : menu({ linked }, VKTContextMenuContextNavigator))
        if (item->title() == u"Change source location"_s)
            item->trigger();
    EXPECT_EQ(project->relinkTypes, QStringList { u"public.mpeg-4"_s });
    // The recorded file request answers at once, so the second action is there without waiting.
    // The first one is still in the list, hence 2.
    ASSERT_EQ(project->performed.size(), 2);
    EXPECT_TRUE(dynamic_cast<VKTUpdateLinkedContentAction *>(project->performed.last().get()));
}

// Without the split-code window in the build, a code's menu has no "Split Code…" and no empty
// section in its place.
TEST_F(ContextMenus, SplitCodeIsOfferedOnlyWithItsWindow)
{
    VKTTag *joy = named<VKTTag>(u"Joy"_s);
    QStringList offered = titles(menu({ joy }, VKTContextMenuContextMargin));
    // indexOf gives -1 for a missing row, so the next check has to come before the position is
    // used.
    const qsizetype split = offered.indexOf(u"Split Code…"_s);
    ASSERT_GE(split, 0);
    // value() returns an empty string past the end, so a list that stops at "Split Code…" fails
    // this check and does not read out of range.
    ASSERT_EQ(offered.value(split + 1), u"-"_s);
    // Takes out the row and the separator after it. From "-", "Split Code…", "-", "Create Smart
    // Code" this leaves "-", "Create Smart Code", which is what the menu must look like without
    // the window.
    offered.remove(split, 2);
    // Has to happen before the second menu is built, as the row is left out at building time and
    // not merely disabled.
    VKTProjectWindowKinds::unregisterKind(splitTagKind);
    EXPECT_EQ(titles(menu({ joy }, VKTContextMenuContextMargin)), offered);
}

// Rows that open a manager or the code tree stay in their place but are disabled while the
// window they would open is not part of the build, and enable once its kind is registered.
TEST_F(ContextMenus, RowsOpeningWindowsOfKindsNotInTheBuildAreDisabled)
{
    VKTTag *joy = named<VKTTag>(u"Joy"_s);
    VKTTag *fear = named<VKTTag>(u"Fear"_s);
    auto *group = named<VKTEntityGroup>(u"Feelings"_s);
    // Tells the group that its members are codes; the same setup serves the test about leaving
    // groups.
    group->setItemEntityTypeValue(VKTEntityTypeTag);
    VKTLink *codeCode = link(VKTLinkTypeTagTag, joy, fear);
    const struct
    {
        QList<Platform::Object *> selection;
        qint64 context;
        QString title;
        // The window kind the row depends on. Several rows share one: three of them need the
        // entity browser and two the word frequencies window.
        QByteArray kind;
    } cases[] = {
        { { joy },
          VKTContextMenuContextNavigator,
          u"Open in Manager"_s,
          "VKTEntityBrowserWindowController" },
        { { joy },
          VKTContextMenuContextMargin,
          u"Code Tree"_s,
          "VKTEntityExplorerWindowController" },
        { { group },
          VKTContextMenuContextManager,
          u"Open in Manager"_s,
          "VKTEntityGroupBrowserWindowController" },
        { { joy },
          VKTContextMenuContextNavigator,
          u"Open in Word Frequencies"_s,
          "VKTWordFrequenciesWindowController" },
        { { group },
          VKTContextMenuContextManager,
          u"Open in Word Frequencies"_s,
          "VKTWordFrequenciesWindowController" },
        { { codeCode },
          VKTContextMenuContextNavigator,
          u"Open Link in Manager"_s,
          "VKTEntityBrowserWindowController" },
        { { codeCode },
          VKTContextMenuContextNavigator,
          u"Open Relation in Manager"_s,
          "VKTEntityBrowserWindowController" },
    };
    // Finds the first row with the given title, or null. The cast on the last return gives both
    // returns the same type, without which the lambda's return type could not be deduced.
    const auto row = [](const QList<Platform::MenuItem *> &items, const QString &title) {
        for (Platform::MenuItem *item : items)
            if (!item->isSeparator() && item->title() == title)
                return item;
        return static_cast<Platform::MenuItem *>(nullptr);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " / " + c.kind.toStdString());
        Platform::MenuItem *item = row(menu(c.selection, c.context), c.title);
        // A missing row ends the whole test here, before the kind is registered, so nothing is
        // left behind in the registry.
        ASSERT_TRUE(item);
        EXPECT_FALSE(Platform::UserInterfaceValidation::validateAction(item));
        VKTProjectWindowKinds::registerKind(c.kind, {});
        // The same item is validated again without rebuilding the menu, so its state must be
        // worked out from the registry at each validation and not stored when the item is made.
        EXPECT_TRUE(Platform::UserInterfaceValidation::validateAction(item));
        // Undone at once because later cases use the same kind and must start with their row
        // disabled.
        VKTProjectWindowKinds::unregisterKind(c.kind);
    }
    // The margin's "Delete Code" works without the code tree.
    Platform::MenuItem *remove = row(menu({ joy }, VKTContextMenuContextMargin), u"Delete Code"_s);
    ASSERT_TRUE(remove);
    // Each kind from the table is unregistered again by now, so the window behind "Code Tree" is
    // absent while this row must still be enabled.
    EXPECT_TRUE(Platform::UserInterfaceValidation::validateAction(remove));
}

TEST_F(ContextMenus, DeleteCodeInTheMarginDeletesTheCodeUnderTheClick)
{
    VKTTag *clicked = named<VKTTag>(u"Clicked"_s);
    // A different code is active than the one clicked, so deleting the active codes by mistake
    // would show in the IDs compared at the end.
    project->active = { named<VKTTag>(u"Active"_s) };
    const QList<Platform::MenuItem *> items = menu({ clicked }, VKTContextMenuContextMargin);
    Platform::MenuItem *remove = nullptr;
    for (Platform::MenuItem *item : items)
        if (item->title() == u"Delete Code"_s)
            remove = item;
    ASSERT_TRUE(remove);
    // In AppKit an alternate item takes the place of the item before it while its modifier is
    // held. The margin menu lists "Delete Code" right after "Code Tree", so Option swaps these two
    // and their order matters.
    EXPECT_TRUE(remove->isAlternate());
    EXPECT_EQ(remove->keyEquivalentModifierMask(), Platform::ModifierFlag::Option);

    remove->trigger();
    ASSERT_EQ(project->performed.size(), 1);
    const auto *action = dynamic_cast<VKTDeleteTagsAction *>(project->performed.first().get());
    ASSERT_TRUE(action);
    EXPECT_EQ(action->tagIDs(), QList<Platform::ObjectID> { clicked->objectID() });
}

// Checks the marks by item state: 1 is on, 0 is off and -1 is mixed, meaning that only part of the
// selection uses the colour or relation.
TEST_F(ContextMenus, SubmenusMarkTheColoursAndRelationsInUse)
{
    VKTColor *red = named<VKTColor>(u"Red"_s);
    VKTColor *blue = named<VKTColor>(u"Blue"_s);
    VKTTag *a = named<VKTTag>(u"A"_s);
    VKTTag *b = named<VKTTag>(u"B"_s);
    VKTTag *c = named<VKTTag>(u"C"_s);
    a->setColor(red);
    b->setColor(red);
    // Turns each row into its title and state, such as "Red 1", and then deletes the menu. The
    // caller owns the menus these controller methods return, so each may be passed here once and
    // must not be null.
    const auto states = [](Platform::Menu *menu) {
        QStringList list;
        for (Platform::MenuItem *item : menu->items())
            list.append(u"%1 %2"_s.arg(item->title()).arg(int(item->state())));
        delete menu;
        return list;
    };
    const auto colorStates = [&](const QList<VKTEntity *> &entities) {
        QStringList list = states(project->changeColorMenuForEntities(entities, nullptr));
        // Sorted because only the marks are tested here, not the order of the rows.
        list.sort();
        return list;
    };
    EXPECT_EQ(colorStates({ a, b }), (QStringList { u"Blue 0"_s, u"No Color 0"_s, u"Red 1"_s }));
    // One code is red and the other has no colour, so "Red" and "No Color" are both mixed: having
    // no colour counts as a value of its own.
    EXPECT_EQ(colorStates({ a, c }), (QStringList { u"Blue 0"_s, u"No Color -1"_s, u"Red -1"_s }));
    EXPECT_EQ(colorStates({ c }), (QStringList { u"Blue 0"_s, u"No Color 1"_s, u"Red 0"_s }));
    c->setColor(blue);
    // With one red and one blue code both colours are mixed, and "No Color" drops to 0 because no
    // selected code lacks a colour.
    EXPECT_EQ(colorStates({ a, c }), (QStringList { u"Blue -1"_s, u"No Color 0"_s, u"Red -1"_s }));

    auto *causes = named<VKTRelation>(u"causes"_s);
    // Gives the relation the type that belongs to links between codes, the kind of link whose
    // submenu is asked for below.
    causes->setRelationTypeValue(VKTRelationTypeFromLinkType(VKTLinkTypeTagTag));
    auto *contradicts = named<VKTRelation>(u"contradicts"_s);
    contradicts->setRelationTypeValue(VKTRelationTypeFromLinkType(VKTLinkTypeTagTag));
    VKTLink *ab = link(VKTLinkTypeTagTag, a, b);
    VKTLink *bc = link(VKTLinkTypeTagTag, b, c);
    VKTLink *ca = link(VKTLinkTypeTagTag, c, a);
    ab->setToOne(u"relation"_s, causes);
    bc->setToOne(u"relation"_s, causes);
    ca->setToOne(u"relation"_s, contradicts);
    const auto relationStates = [&](const QList<VKTLink *> &links) {
        QStringList list = states(project->changeRelationsMenuForLinks(links, nullptr));
        list.sort();
        return list;
    };
    // Two of the three links use "causes" and one uses "contradicts", so neither covers the
    // selection and both are mixed.
    EXPECT_EQ(relationStates({ ab, bc, ca }),
              (QStringList { u"causes -1"_s, u"contradicts -1"_s }));
    // Without the third link "causes" covers the whole selection. "contradicts" stays in the menu
    // with state 0 although no selected link uses it, so that it can be chosen.
    EXPECT_EQ(relationStates({ ab, bc }), (QStringList { u"causes 1"_s, u"contradicts 0"_s }));
    VKTLink *quotations = link(VKTLinkTypeQuotationQuotation, named<VKTQuotation>(u"1"_s),
                               named<VKTQuotation>(u"2"_s));
    // Links of different types get no menu. The null is compared directly, as the helper above
    // would dereference it.
    EXPECT_EQ(project->changeRelationsMenuForLinks({ ab, quotations }, nullptr), nullptr);
}

TEST_F(ContextMenus, SmartCodesOfTwoCodesAreNamedAndOthersAskForAName)
{
    VKTTag *joy = named<VKTTag>(u"Joy"_s);
    VKTTag *fear = named<VKTTag>(u"Fear"_s);
    // The number selects what stands between the names: 23 gives "|", 22 gives "&" and 24 gives
    // nothing, which leaves the two blanks in "Joy  Fear".
    EXPECT_EQ(project->smartNameForTwoEntities({ joy, fear }, 23), u"Joy | Fear"_s);
    EXPECT_EQ(project->smartNameForTwoEntities({ joy, fear }, 22), u"Joy & Fear"_s);
    EXPECT_EQ(project->smartNameForTwoEntities({ joy, fear }, 24), u"Joy  Fear"_s);
    // A name is made up for two entities; for a single one the result is empty.
    EXPECT_TRUE(project->smartNameForTwoEntities({ joy }, 23).isEmpty());
    // Takes the name that was suggested above. It is saved before the next request, which must
    // then return a different name that still begins with "Joy | Fear".
    named<VKTTag>(u"Joy | Fear"_s);
    Platform::Error error;
    ASSERT_TRUE(stores.project()->save(&error)) << error.localizedDescription().toStdString();
    const QString again = project->smartNameForTwoEntities({ joy, fear }, 23);
    EXPECT_NE(again, u"Joy | Fear"_s);
    EXPECT_TRUE(again.startsWith(u"Joy | Fear"_s)) << again.toStdString();

    // One code here and three on the next line: neither count has a ready name, so both calls must
    // ask for one.
    project->createSmartTagFromEntities({ joy }, 23, nullptr);
    project->createSmartTagFromEntities({ joy, fear, named<VKTTag>(u"Hope"_s) }, 23, nullptr);
    ASSERT_EQ(project->namesAsked.size(), 2);
    EXPECT_EQ(project->namesAsked.first().entityType, VKTEntityTypeTag);
}

TEST_F(ContextMenus, MembersLeaveTheirGroupsInOneStep)
{
    auto *group = named<VKTEntityGroup>(u"Feelings"_s);
    group->setItemEntityTypeValue(VKTEntityTypeTag);
    // Pairs the group with one member. These objects live on the stack and the items are made from
    // their addresses, so they must still exist when an item is triggered.
    VKTEntityAssociation joy(group, named<VKTTag>(u"Joy"_s));
    VKTEntityAssociation fear(group, named<VKTTag>(u"Fear"_s));
    VKTEntityAssociation hope(group, named<VKTTag>(u"Hope"_s));
    // Matches by prefix so that both the singular and the plural title are found. The return type
    // is written out because one return is a pointer and the other nullptr.
    const auto removal = [&](const QList<Platform::Object *> &selection) -> Platform::MenuItem * {
        for (Platform::MenuItem *item : menu(selection, VKTContextMenuContextInspector))
            if (item->title().startsWith(u"Remove from Group"_s))
                return item;
        return nullptr;
    };

    Platform::MenuItem *one = removal({ &joy });
    ASSERT_TRUE(one);
    EXPECT_EQ(one->title(), u"Remove from Group"_s);
    one->trigger();
    ASSERT_EQ(project->performed.size(), 1);
    EXPECT_TRUE(dynamic_cast<VKTRemoveTagsFromGroupAction *>(project->performed.last().get()));

    Platform::MenuItem *three = removal({ &joy, &fear, &hope });
    ASSERT_TRUE(three);
    // The plural follows the number of selected memberships and not of groups: all three codes are
    // in the same group.
    EXPECT_EQ(three->title(), u"Remove from Groups"_s);
    three->trigger();
    // One more entry and not three: the removals arrive as a single compound action holding one
    // action for each member.
    ASSERT_EQ(project->performed.size(), 2);
    const auto *compound = dynamic_cast<VKTCompoundAction *>(project->performed.last().get());
    ASSERT_TRUE(compound);
    EXPECT_EQ(compound->actionName(), u"Remove from group"_s);
    EXPECT_EQ(compound->actions().size(), 3);
}

// Builds a menu while one code is active, makes another code active and only then chooses
// "Delete". The recorded action must name the code the menu was built for.
TEST_F(ContextMenus, ItemsActOnTheSelectionTheyWereMadeForEvenWhenItChanged)
{
    VKTTag *joy = named<VKTTag>(u"Joy"_s);
    VKTTag *fear = named<VKTTag>(u"Fear"_s);
    Manager manager;
    project->active = { joy };
    const QList<Platform::MenuItem *> items = menu({ joy }, VKTContextMenuContextManager, &manager);
    // The manager's selection moves on before an item is chosen.
    project->active = { fear };
    for (Platform::MenuItem *item : items)
        if (item->title() == u"Delete"_s)
            item->trigger();
    ASSERT_EQ(project->performed.size(), 1);
    // "Delete" wraps its work in a compound even for one code, so the action on the code has to be
    // taken out of it. The margin's "Delete Code" records its action without a wrapper.
    const auto *remove = dynamic_cast<VKTCompoundAction *>(project->performed.first().get());
    ASSERT_TRUE(remove);
    ASSERT_EQ(remove->actions().size(), 1) << "one step to undo";
    const auto *tags = dynamic_cast<VKTDeleteTagsAction *>(remove->actions().first().get());
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->tagIDs(), QList<Platform::ObjectID> { joy->objectID() });
}

TEST_F(ContextMenus, DeletedEntitiesGetAMenuWithoutCrashing)
{
    VKTTag *joy = named<VKTTag>(u"Joy"_s);
    VKTTag *gone = named<VKTTag>(u"Gone"_s);
    VKTDocument *linked = linkedDocument(u"Video"_s);
    Platform::Error error;
    // Saved first so that the deletions below concern stored objects and not insertions that were
    // never written.
    ASSERT_TRUE(stores.project()->save(&error)) << error.localizedDescription().toStdString();
    stores.project()->deleteObject(gone);
    // The medium goes first because it is reached through the document, which is deleted on the
    // next line.
    stores.project()->deleteObject(linked->medium());
    stores.project()->deleteObject(linked);
    ASSERT_TRUE(stores.project()->save(&error)) << error.localizedDescription().toStdString();
    Manager manager;
    for (const QList<Platform::Object *> &selection :
         QList<QList<Platform::Object *>> { { gone }, { linked }, { joy, gone } }) {
        // The menu is built from objects whose deletion is already saved, alone and next to a
        // living code. Whatever rows it offers are accepted, but a submenu that is present must
        // have items.
        for (Platform::MenuItem *item : menu(selection, VKTContextMenuContextManager, &manager))
            if (item->submenu())
                EXPECT_FALSE(item->submenu()->items().isEmpty());
    }
}

TEST_F(ContextMenus, SmartNamesOfOddNamesStayUsable)
{
    // The name contains the operator's own character, which must come through unchanged and not be
    // taken for a separator of two names.
    VKTTag *bar = named<VKTTag>(u"Joy|Fear"_s);
    VKTTag *blank = named<VKTTag>(QString());
    VKTTag *other = named<VKTTag>(QString());
    const QString mixed = project->smartNameForTwoEntities({ bar, blank }, 23);
    // Only the beginning is fixed. What follows the operator for the blank name is left open.
    EXPECT_TRUE(mixed.startsWith(u"Joy|Fear |"_s)) << mixed.toStdString();
    // Trimmed first, since a name made of blanks alone would be no more usable than an empty one.
    EXPECT_FALSE(project->smartNameForTwoEntities({ blank, other }, 22).trimmed().isEmpty());
    EXPECT_FALSE(project->smartNameForTwoEntities({ blank, other }, 24).trimmed().isEmpty())
        << "two blank names and no operator still give a name";
}

namespace {

TEST_F(ContextMenus, CreateSnapshotOfSmartCodesRunsTheSnapshotAction)
{
    VKTTag *joy = named<VKTTag>(u"Joy"_s);
    VKTTag *smart = named<VKTTag>(u"Smart Joy"_s);
    // A term that refers to just one code is enough to make this a smart code.
    smart->setQueryTerm(VKTQueryTerm::identityTermForTag(joy, stores.project()));
    const QList<Platform::MenuItem *> plain = menu({ joy }, VKTContextMenuContextNavigator);
    EXPECT_TRUE(std::none_of(plain.cbegin(), plain.cend(), [](Platform::MenuItem *item) {
        return item->title() == u"Create Snapshot"_s;
    })) << "a plain code has no snapshot";

    Platform::MenuItem *snapshot = nullptr;
    // One plain and one smart code together: the row must appear as soon as one of the subjects is
    // smart.
    for (Platform::MenuItem *item : menu({ joy, smart }, VKTContextMenuContextManager))
        if (item->title() == u"Create Snapshot"_s)
            snapshot = item;
    ASSERT_TRUE(snapshot) << "some smart code among the subjects";
    snapshot->trigger();
    ASSERT_EQ(project->performed.size(), 1);
    EXPECT_TRUE(dynamic_cast<VKTSnapshotSmartTagsAction *>(project->performed.first().get()));
}

} // namespace

namespace {

// Shows no sheet and reports 0 to the callback at once. What matters to the test below is that
// sheets are installed at all, since that is what brings in the extra document row.
class DuplicationSheetsOnly : public VKTExportSheets
{
public:
    void showSPSSExportSheet(VKTWindowedProjectController &,
                             const std::shared_ptr<VKTSPSSExportSettings> &, Platform::Window *,
                             std::function<void(int)> done) override
    {
        done(0);
    }
};

} // namespace

// With the duplication sheet installed, documents (only they) offer "Duplicate…" right after
// "Duplicate".
TEST_F(ContextMenus, DocumentsOfferTheParametrizedDuplicationWithItsSheet)
{
    VKTDocument *document = named<VKTDocument>(u"D"_s);
    VKTTag *tag = named<VKTTag>(u"Joy"_s);
    // Returns "Duplicate" and the row after it, or an empty list if there is none. indexOf
    // compares whole titles, so "Duplicate…" is not mistaken for "Duplicate".
    const auto duplicateItems = [&](Platform::Object *entity) {
        const QStringList list = titles(menu({ entity }, VKTContextMenuContextNavigator));
        const qsizetype at = list.indexOf(u"Duplicate"_s);
        return at < 0 ? QStringList() : list.mid(at, 2);
    };
    // Expects that no sheets are installed when the test starts, so that "Copy" follows directly.
    EXPECT_EQ(duplicateItems(document), (QStringList { u"Duplicate"_s, u"Copy"_s }));
    VKTExportSheets::install(std::make_shared<DuplicationSheetsOnly>());
    EXPECT_EQ(duplicateItems(document), (QStringList { u"Duplicate"_s, u"Duplicate…"_s }));
    EXPECT_EQ(duplicateItems(tag), (QStringList { u"Duplicate"_s, u"Copy"_s }));
    // Installed sheets are shared beyond this fixture, so they are removed for the tests that
    // follow. The checks above are EXPECTs, which do not leave the test early, so a failing one
    // still reaches this line.
    VKTExportSheets::install(nullptr);
}
