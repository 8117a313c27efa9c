// Drops through the pipeline on a temporary project: the drag operation of each destination and
// dropped kind, labels dropped back on their own quotation, codes moved or copied between
// quotations in the margin, the choice menus of codes on a code and quotations on a quotation
// (items, labels, the chosen relation, a dismissed menu), and a drop on a passage that is no
// quotation yet.

#include "EditingActions/VKTCreateQuotationAndDropAction.h"
#include "EditingActions/VKTDropAction.h"
#include "EditingActions/VKTDropMenu.h"
#include "EditingActions/VKTLinkQuotationsToQuotationsAction.h"
#include "EditingActions/VKTLinkTagsToTagsAction.h"
#include "EditingActionsUI/VKTDropMenuPresenter.h"

#include "StoredProjectFixture.h"

#include "ActionsUI/NSResponder+VKTActions.h"
#include "Common/NSString+VKTAdditions.h"
#include "ModelKit/Model/VKTDocument.h"
#include "ModelKit/Model/VKTEntityGroup.h"
#include "ModelKit/Model/VKTLayer.h"
#include "ModelKit/Model/VKTMemo.h"
#include "ModelKit/Model/VKTMemoQuotationLink.h"
#include "ModelKit/Model/VKTMemoTagLink.h"
#include "ModelKit/Model/VKTNetwork.h"
#include "ModelKit/Model/VKTNode.h"
#include "ModelKit/Model/VKTProject.h"
#include "ModelKit/Model/VKTQueryTerm.h"
#include "ModelKit/Model/VKTQuotation.h"
#include "ModelKit/Model/VKTQuotationQuotationLink.h"
#include "ModelKit/Model/VKTRelation.h"
#include "ModelKit/Model/VKTTag.h"
#include "ModelKit/Model/VKTTagQuotationLink.h"
#include "ModelKit/Model/VKTTagTagLink.h"
#include "ModelKit/Model/VKTUser.h"
#include "Platform/AppKit/Menu.h"
#include "Platform/AppKit/MenuItem.h"
#include "Platform/ObjectStore/ManagedObjectContext.h"
#include "Platform/ObjectStore/ObjectStoreConvenience.h"
#include "Positions/VKTTextLocator.h"
#include "Project/VKTUndoManager.h"

#include "TestSupport/TavrelTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace PipelineTest;
namespace Store = Platform::ObjectStoreConvenience;

namespace {

// Performs drops of codes, memos, quotations, groups and users on a small stored project and
// checks what they link, move, merge or refuse. A test describes the drag as a pasteboard of
// object URIs, wraps it in an action with its destination, and performs it through the controller.
// Where a drop needs a choice, the action asks the installed menu handler; a scripted one records
// the menu and answers with an index, or with nothing to dismiss it. Effects are read back from
// the store, from the undo manager and from the result. Setup and cleanup run as stored steps,
// which leave nothing to undo.
class Drops : public ::testing::Test, public StoredProjectFixture
{
protected:
    Drops()
        : StoredProjectFixture(false)
    { }

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on without a
        // controller.
        ASSERT_TRUE(controller);
        stored([&](Platform::ManagedObjectContext *c) {
            // The choice menus offer these relations, and several tests pick the last item and
            // expect it to be one. They have to be stored before the first drop.
            VKTRelation::createDefaultRelationsForManagedObjectContext(c, nullptr);
            me = VKTUser::insertInManagedObjectContext(c);
            me->setName(u"Me"_s);
            me->setProject(project());
            project()->setCurrentUser(me);
            other = VKTUser::insertInManagedObjectContext(c);
            other->setName(u"Other"_s);
            other->setProject(project());
            document = VKTDocument::insertInManagedObjectContext(c);
            document->setNumberValue(1);
            document->setRendererType(VKTRendererTypeAudio);
            document->setProject(project());
            layer = VKTLayer::insertInManagedObjectContext(c);
            layer->setDocument(document);
            // The quotations get the locators (0, 5) and (10, 5). A passage at (10, 5) therefore
            // meets quotations[1], while (40, 5) meets neither.
            for (int i = 0; i < 2; ++i) {
                auto *quotation = VKTQuotation::insertInManagedObjectContext(c);
                quotation->setLayer(layer);
                quotation->setNumberValue(i + 1);
                quotation->setLocatorObject(locator(i * 10, 5).get());
                quotations.append(quotation);
            }
            // The third name has 23 characters, longer than the 18 a menu label keeps, so it shows
            // the cut. The other two fit and appear whole.
            for (const QString &name : { u"Anger"_s, u"Joy"_s, u"A rather long code name"_s }) {
                auto *code = VKTTag::insertInManagedObjectContext(c);
                code->setName(name);
                code->setProject(project());
                codes.append(code);
            }
            smart = VKTTag::insertInManagedObjectContext(c);
            smart->setName(u"Smart"_s);
            smart->setProject(project());
            // Having a query term is what makes this code a smart one, even when the term is
            // empty.
            smart->setQueryTerm(VKTQueryTerm::emptyTermInManagedObjectContext(c));
            memo = VKTMemo::insertInManagedObjectContext(c);
            memo->setName(u"Note"_s);
            memo->setProject(project());
        });
    }
    // The handler is shared by all tests and a scripted one holds a pointer to this fixture. Left
    // installed, it would be called after the fixture is destroyed.
    void TearDown() override { VKTDropMenus::setMenuHandler(nullptr); }

    static QList<QUrl> uris(const QList<Platform::ManagedObject *> &objects)
    {
        // The order of the objects is kept and repeats are not removed; a test that wants
        // duplicates simply passes the same object twice. No object may be null.
        QList<QUrl> list;
        for (const Platform::ManagedObject *object : objects)
            list.append(object->objectID().uriRepresentation());
        return list;
    }
    static VKTDropPasteboard dragOf(const QList<Platform::ManagedObject *> &objects,
                                    VKTQuotation *from = nullptr, VKTLink *link = nullptr)
    {
        // Without a source quotation or a link the matching lists stay empty, which stands for a
        // drag that did not start at a quotation's label.
        VKTDropPasteboard pasteboard;
        pasteboard.managedObjects = uris(objects);
        if (from)
            pasteboard.dragSourceManagedObjects = uris({ from });
        if (link)
            pasteboard.dragSourceLink = uris({ link });
        return pasteboard;
    }
    // Whether a stored link of kind Link runs from \a source to \a quotation.
    template<class Link>
    bool isLinked(const Platform::ManagedObject *source, const VKTQuotation *quotation) const
    {
        // The links are looked up in the store on each call, so those an action created, and those
        // an undo brought back, are found without the test holding a pointer to them.
        for (Platform::ManagedObject *object :
             Store::findAll(*projectContext(), Link::entityName())) {
            auto *link = dynamic_cast<Link *>(object);
            // Both ends are compared by pointer, and the link's direction counts: the code or memo
            // is the source, the quotation the target.
            if (link && link->source() == source && link->target() == quotation)
                return true;
        }
        return false;
    }
    bool isCoded(VKTTag *code, VKTQuotation *quotation) const
    {
        return isLinked<VKTTagQuotationLink>(code, quotation);
    }
    static bool alive(const VKTTagQuotationLink *link)
    {
        // Covers both stages of a deletion: an object marked as deleted that is still in its
        // context, and one that has already left it.
        return link->managedObjectContext() && !link->isDeleted();
    }
    qint64 countOf(const QString &entity) const
    {
        return Store::countOf(*projectContext(), entity);
    }
    VKTActionResultPtr perform(const VKTActionPtr &action)
    {
        return VKTActions::performAction(controller, action);
    }
    // Answers \a choose with the menu shown; records it.
    void scriptMenu(std::function<std::optional<qsizetype>(const VKTDropMenu &)> choose)
    {
        VKTDropMenus::setMenuHandler([this, choose](const VKTDropMenu &menu) {
            // The menu is recorded before the choice is made, so a dismissed menu can be examined
            // as well. Menus of successive drops pile up in order.
            shown.append(menu);
            return choose(menu);
        });
    }
    static QStringList displayed(const VKTDropMenu &menu)
    {
        QStringList titles;
        // Separators keep their place as a dash, so an index in this list is also the index of the
        // item in the menu.
        for (const VKTDropMenuItem &item : menu.items)
            titles.append(item.kind == VKTDropMenuItem::Kind::Separator ? u"-"_s
                                                                        : item.displayedTitle);
        return titles;
    }
    static qsizetype itemTitled(const VKTDropMenu &menu, const QString &title)
    {
        for (qsizetype i = 0; i < menu.items.size(); ++i) {
            // Compares the fixed title, such as "Replace Code", and not the displayed one, which
            // contains the names of the codes, as in "Replace Anger with Joy".
            if (menu.items.at(i).title == title)
                return i;
        }
        // Tests also use -1 to assert that a menu does not have an item.
        return -1;
    }

    VKTUser *me = nullptr;
    VKTUser *other = nullptr;
    VKTDocument *document = nullptr;
    VKTLayer *layer = nullptr;
    VKTTag *smart = nullptr;
    VKTMemo *memo = nullptr;
    QList<VKTQuotation *> quotations;
    QList<VKTTag *> codes;
    // Collects one entry for each menu shown during the test; its size tells how often the user
    // would have been asked.
    QList<VKTDropMenu> shown;
};

TEST_F(Drops, TheDragOperationFollowsDestinationAndDroppedKinds)
{
    struct Case
    {
        const char *name;
        VKTEntity *destination;
        QList<Platform::ManagedObject *> dropped;
        // The quotation the drag started from, or null for a drag from elsewhere.
        VKTQuotation *from;
        // Margin and modifier decide together between moving and copying a code that comes from
        // another quotation.
        bool margin;
        bool modifier;
        VKTDragOperation expected;
    };
    // The same drag of codes[0] from quotations[0] to quotations[1] appears three times: in the
    // margin it moves, in the margin with the modifier it copies, and outside the margin it copies
    // even without the modifier. Mixed kinds, an empty drag, and a code dropped on itself give no
    // operation.
    const QList<Case> cases {
        { "codes on a quotation",
          quotations[0],
          { codes[0], codes[1] },
          nullptr,
          false,
          false,
          VKTDragOperationCopy },
        { "memo on a quotation",
          quotations[0],
          { memo },
          nullptr,
          false,
          false,
          VKTDragOperationLink },
        { "quotation on a quotation",
          quotations[0],
          { quotations[1] },
          nullptr,
          false,
          false,
          VKTDragOperationLink },
        { "codes and memo together",
          quotations[0],
          { codes[0], memo },
          nullptr,
          false,
          false,
          VKTDragOperationNone },
        { "codes moved in the margin",
          quotations[1],
          { codes[0] },
          quotations[0],
          true,
          false,
          VKTDragOperationMove },
        { "codes copied in the margin",
          quotations[1],
          { codes[0] },
          quotations[0],
          true,
          true,
          VKTDragOperationCopy },
        { "codes from a quotation outside the margin",
          quotations[1],
          { codes[0] },
          quotations[0],
          false,
          false,
          VKTDragOperationCopy },
        { "two labels back on their own quotation",
          quotations[0],
          { codes[0], codes[1] },
          quotations[0],
          true,
          false,
          VKTDragOperationNone },
        { "a code on itself", codes[0], { codes[0] }, nullptr, false, false, VKTDragOperationNone },
        { "codes on a code",
          codes[0],
          { codes[1], codes[2] },
          nullptr,
          false,
          false,
          VKTDragOperationLink },
        { "code on a code in the margin with the modifier",
          codes[0],
          { codes[1] },
          quotations[0],
          true,
          true,
          VKTDragOperationCopy },
        { "quotations on a code",
          codes[0],
          { quotations[0] },
          nullptr,
          false,
          false,
          VKTDragOperationGeneric },
        { "quotations on a smart code",
          smart,
          { quotations[0] },
          nullptr,
          false,
          false,
          VKTDragOperationNone },
        { "memo on a smart code", smart, { memo }, nullptr, false, false, VKTDragOperationLink },
        { "codes on a memo", memo, { codes[0] }, nullptr, false, false, VKTDragOperationLink },
        { "users on a user", me, { other }, nullptr, false, false, VKTDragOperationGeneric },
        { "codes on a document",
          document,
          { codes[0] },
          nullptr,
          false,
          false,
          VKTDragOperationNone },
        { "codes on a layer", layer, { codes[0] }, nullptr, false, false, VKTDragOperationNone },
        { "nothing dropped", quotations[0], {}, nullptr, false, false, VKTDragOperationNone },
    };
    for (const Case &c : cases) {
        // The query only answers which operation applies and shows no menu, so all rows can run on
        // one project without affecting each other.
        EXPECT_EQ(
            VKTDropAction::dragOperationWithDestinationEntity(
                c.destination, dragOf(c.dropped, c.from), c.margin, c.modifier, *projectContext()),
            c.expected)
            << c.name;
    }

    // Here the quotation does not exist yet, so the dropped kinds alone decide: codes copy, a memo
    // links, and the two together are refused, as they are on an existing quotation.
    EXPECT_EQ(VKTDropAction::dragOperationForDestinationResultTypeQuotation(dragOf({ codes[0] }),
                                                                            *projectContext()),
              VKTDragOperationCopy);
    EXPECT_EQ(VKTDropAction::dragOperationForDestinationResultTypeQuotation(dragOf({ memo }),
                                                                            *projectContext()),
              VKTDragOperationLink);
    EXPECT_EQ(VKTDropAction::dragOperationForDestinationResultTypeQuotation(
                  dragOf({ memo, codes[0] }), *projectContext()),
              VKTDragOperationNone);
}

// Drops on groups and users: the drag operation and the action each drop is dispatched to. One
// group on a group of its kind merges, several are refused; entities of the member kind become
// members; another kind, a smart group dropped or a smart group dropped on are refused; users
// dropped on a user merge into it.
TEST_F(Drops, GroupsAndUsersTakeTheirMergesAndMembers)
{
    VKTEntityGroup *feelings = nullptr;
    VKTEntityGroup *moods = nullptr;
    VKTEntityGroup *tones = nullptr;
    VKTEntityGroup *found = nullptr;
    VKTEntityGroup *sites = nullptr;
    const struct
    {
        // Points to one of the local variables above, so the table can be written before the
        // groups exist; the loop stores each new group through it.
        VKTEntityGroup **made;
        const char *name;
        quint64 itemType;
        bool smartGroup;
    } made[] = {
        { &feelings, "Feelings", VKTEntityTypeTag, false },
        { &moods, "Moods", VKTEntityTypeTag, false },
        { &tones, "Tones", VKTEntityTypeTag, false },
        { &found, "Found", VKTEntityTypeTag, true },
        { &sites, "Sites", VKTEntityTypeDocument, false },
    };
    stored([&](Platform::ManagedObjectContext *c) {
        for (const auto &m : made) {
            *m.made = VKTEntityGroup::insertInManagedObjectContext(c);
            (*m.made)->setItemEntityTypeValue(m.itemType);
            (*m.made)->setName(QString::fromUtf8(m.name));
            (*m.made)->setProject(project());
            // The query term is the only difference between a smart group and a plain one here,
            // and both drops that involve "Found" are refused because of it.
            if (m.smartGroup)
                (*m.made)->setQueryTerm(VKTQueryTerm::emptyTermInManagedObjectContext(c));
        }
        // Gives the group that is merged later a member of its own. Its arrival in the other group
        // is the proof that the merge carried members over.
        moods->mutableSetValueForKey(u"includedTags"_s).add(codes[1]);
    });

    const struct
    {
        const char *name;
        VKTEntity *destination;
        QList<Platform::ManagedObject *> dropped;
        VKTDragOperation expected;
    } operations[] = {
        { "one code group on a code group", feelings, { moods }, VKTDragOperationGeneric },
        { "two code groups on a code group", feelings, { moods, tones }, VKTDragOperationNone },
        { "a smart code group on a code group", feelings, { found }, VKTDragOperationNone },
        { "a document group on a code group", feelings, { sites }, VKTDragOperationNone },
        { "codes on a code group", feelings, { codes[0], codes[2] }, VKTDragOperationCopy },
        { "a document on a code group", feelings, { document }, VKTDragOperationNone },
        { "codes on a smart code group", found, { codes[0] }, VKTDragOperationNone },
        { "a document on a document group", sites, { document }, VKTDragOperationCopy },
    };
    for (const auto &c : operations) {
        EXPECT_EQ(VKTDropAction::dragOperationWithDestinationEntity(
                      c.destination, dragOf(c.dropped), false, false, *projectContext()),
                  c.expected)
            << c.name;
        // Only the refused rows are performed in the loop, to check that the action agrees with
        // the operation shown during the drag. Accepted drops change the groups, and those tried
        // for their effect follow one by one after the loop.
        if (c.expected != VKTDragOperationNone)
            continue;
        const VKTActionResultPtr refused
            = perform(std::make_shared<VKTDropAction>(c.destination, dragOf(c.dropped), QPointF()));
        ASSERT_TRUE(refused->isFailure()) << c.name;
        EXPECT_EQ(refused->error().localizedDescription(), u"Drag not possible."_s) << c.name;
    }
    // This must come before the first accepted drop, which adds an undo step.
    EXPECT_FALSE(controller->undoManager()->canUndo()) << "the refusals stored nothing";

    ASSERT_TRUE(perform(std::make_shared<VKTDropAction>(feelings, dragOf({ codes[0], codes[2] }),
                                                        QPointF()))
                    ->isSuccess());
    EXPECT_EQ(controller->undoManager()->undoActionName(), u"Add Code(s) to Group"_s);
    const QList<VKTTag *> members = feelings->includedTags();
    // Compared as sets, since the order of the members is not part of the expectation. Joy is
    // still missing at this point and arrives with the merge below.
    EXPECT_EQ(QSet(members.begin(), members.end()), (QSet<VKTTag *> { codes[0], codes[2] }));

    const VKTActionResultPtr merged
        = perform(std::make_shared<VKTDropAction>(feelings, dragOf({ moods }), QPointF()));
    ASSERT_TRUE(merged->isSuccess()) << merged->description().toStdString();
    EXPECT_EQ(controller->undoManager()->undoActionName(), u"Merge Groups"_s);
    EXPECT_TRUE(feelings->includedTags().contains(codes[1]));
    // Five groups were created and the dropped one is gone, which leaves four.
    EXPECT_EQ(countOf(VKTEntityGroup::entityName()), 4) << "the dropped group is merged away";

    // Counted just before the merge, so the check rests on the difference and not on how many
    // users the project holds.
    const qint64 users = countOf(VKTUser::entityName());
    const VKTActionResultPtr mergedUsers
        = perform(std::make_shared<VKTDropAction>(me, dragOf({ other }), QPointF()));
    ASSERT_TRUE(mergedUsers->isSuccess()) << mergedUsers->description().toStdString();
    EXPECT_EQ(controller->undoManager()->undoActionName(), u"Merge Users"_s);
    EXPECT_EQ(countOf(VKTUser::entityName()), users - 1);
    // The merged user may be marked as deleted or already be out of the context; either counts as
    // gone.
    EXPECT_TRUE(other->isDeleted() || !other->managedObjectContext());
    // The user dropped on survives the merge, so the project's current user stays the same object.
    EXPECT_EQ(project()->currentUser(), me);
}

TEST_F(Drops, ReferencesOfNoObjectOrOfAnotherKindAreLeftOut)
{
    VKTDropPasteboard pasteboard = dragOf({ codes[0] });
    // Four references go in: one with the right scheme but no real store, the code, a web address,
    // and the code again. Only the code comes out, and only once.
    pasteboard.managedObjects.prepend(QUrl(u"x-coredata://not-a-store/VKTTag/p1"_s));
    pasteboard.managedObjects.append(QUrl(u"https://example.com/"_s));
    pasteboard.managedObjects.append(codes[0]->objectID().uriRepresentation());
    // A valid object of the wrong kind: as the source of a drag only a quotation counts, so the
    // lookup answers null instead of the code.
    pasteboard.dragSourceManagedObjects = uris({ codes[1] }); // no quotation

    EXPECT_EQ(VKTDropAction::entitiesFromPasteboard(pasteboard, *projectContext()),
              QList<VKTEntity *> { codes[0] });
    EXPECT_EQ(VKTDropAction::dragSourceQuotationFromPasteboard(pasteboard, *projectContext()),
              nullptr);
}

// Nodes of a network drop as the entities they show: with the code itself beside its node the
// code counts once, and the quotation is coded.
TEST_F(Drops, NetworkNodesDropAsTheEntitiesTheyShow)
{
    VKTNode *node = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        auto *network = VKTNetwork::insertInManagedObjectContext(c);
        network->setName(u"Map"_s);
        network->setProject(project());
        // The entity name of a node depends on the kind of object it shows, so it is asked for
        // with the code and the node is inserted by that name.
        node = dynamic_cast<VKTNode *>(
            c->insertNewObject(VKTNode::nodeEntityNameForEntity(codes[1])));
        node->setToOne(u"representedEntity"_s, codes[1]);
        node->setToOne(u"network"_s, network);
    });
    ASSERT_TRUE(node);
    // The node resolves to codes[1], which is also dropped directly, so two references end up as
    // one entity.
    const VKTDropPasteboard pasteboard = dragOf({ node, codes[1] });

    EXPECT_EQ(VKTDropAction::entitiesFromPasteboard(pasteboard, *projectContext()),
              QList<VKTEntity *> { codes[1] });
    // The node counts as the code it shows, so the operation is that of codes and not a refusal
    // for mixed kinds.
    EXPECT_EQ(VKTDropAction::dragOperationForDestinationResultTypeQuotation(pasteboard,
                                                                            *projectContext()),
              VKTDragOperationCopy);
    ASSERT_TRUE(perform(std::make_shared<VKTDropAction>(quotations[0], pasteboard, QPointF()))
                    ->isSuccess());
    EXPECT_TRUE(isCoded(codes[1], quotations[0]));
}

TEST_F(Drops, CodesDroppedOnAQuotationCodeIt)
{
    ASSERT_TRUE(perform(std::make_shared<VKTDropAction>(quotations[0],
                                                        dragOf({ codes[0], codes[1] }), QPointF()))
                    ->isSuccess());
    EXPECT_TRUE(isCoded(codes[0], quotations[0]));
    EXPECT_TRUE(isCoded(codes[1], quotations[0]));
    EXPECT_EQ(controller->undoManager()->undoActionName(), u"Assign Code(s) to Quotation"_s);
}

TEST_F(Drops, CodesMovedInTheMarginLeaveTheirQuotationUnlessCopied)
{
    for (const bool modifier : { false, true }) {
        SCOPED_TRACE(modifier);
        // Each round starts with one coding on the first quotation, which the drag also carries as
        // its link.
        VKTTagQuotationLink *from = coding(codes[0], quotations[0], me);
        // Null stands for the destination's own link, which exists only when the drop lands on a
        // code's label. The two flags are margin and modifier, and the last argument is the
        // quotation in whose margin the drop lands.
        const auto drop = std::make_shared<VKTDropAction>(quotations[1], nullptr,
                                                          dragOf({ codes[0] }, quotations[0], from),
                                                          QPointF(), true, modifier, quotations[1]);
        ASSERT_TRUE(perform(drop)->isSuccess());
        EXPECT_TRUE(isCoded(codes[0], quotations[1]));
        // Without the modifier the coding has left its quotation; with it, the code is now on
        // both.
        EXPECT_EQ(isCoded(codes[0], quotations[0]), modifier);
        EXPECT_EQ(controller->undoManager()->undoActionName(),
                  modifier ? u"Assign Code(s) to Quotation"_s : u"Move Code(s) to new Quotation"_s);
        // A single undo has to take back the new coding and, after a move, also restore the old
        // one. Two separate steps would leave the code on neither quotation or on both.
        controller->undoManager()->undo();
        EXPECT_TRUE(isCoded(codes[0], quotations[0]));
        EXPECT_FALSE(isCoded(codes[0], quotations[1]));
        // Clears the restored coding. Otherwise the second round would begin with two links of the
        // same code on the same quotation.
        stored([&](Platform::ManagedObjectContext *c) {
            for (Platform::ManagedObject *link :
                 Store::findAll(*c, VKTTagQuotationLink::entityName()))
                c->deleteObject(link);
        });
    }
}

// A memo moved in the margin leaves its quotation in the same step; with the modifier it is
// linked to both.
TEST_F(Drops, MemosMovedInTheMarginLeaveTheirQuotationUnlessCopied)
{
    // The local name hides the member template, so the template is reached through the object
    // pointer.
    const auto isLinked = [&](VKTQuotation *quotation) {
        return this->isLinked<VKTMemoQuotationLink>(memo, quotation);
    };
    for (const bool modifier : { false, true }) {
        SCOPED_TRACE(modifier);
        stored([&](Platform::ManagedObjectContext *c) {
            auto *link = VKTMemoQuotationLink::insertInManagedObjectContext(c);
            link->setSource(memo);
            link->setTarget(quotations[0]);
            link->setRelation(VKTRelation::memoQuotationRelationForManagedObjectContext(c));
        });
        // The drag carries no link here, unlike the one for codes. The memo and its source
        // quotation are enough for the move to find the link it has to remove.
        const auto drop = std::make_shared<VKTDropAction>(quotations[1], nullptr,
                                                          dragOf({ memo }, quotations[0]),
                                                          QPointF(), true, modifier, quotations[1]);
        ASSERT_TRUE(perform(drop)->isSuccess());
        EXPECT_TRUE(isLinked(quotations[1]));
        EXPECT_EQ(isLinked(quotations[0]), modifier);
        if (!modifier)
            EXPECT_EQ(controller->undoManager()->undoActionName(),
                      u"Move Memo(s) to new Quotation"_s);
        controller->undoManager()->undo();
        // The undo brings the old link back and removes the new one together, just as for codes.
        EXPECT_TRUE(isLinked(quotations[0]));
        EXPECT_FALSE(isLinked(quotations[1]));
        stored([&](Platform::ManagedObjectContext *c) {
            for (Platform::ManagedObject *link :
                 Store::findAll(*c, VKTMemoQuotationLink::entityName()))
                c->deleteObject(link);
        });
    }
}

TEST_F(Drops, AMoveRemovesOnlyTheDraggedCodesLinkOffItsQuotation)
{
    // In agreement mode the same code can sit on a quotation once for each coder, so code and
    // quotation alone no longer identify the link to move.
    stored(
        [&](Platform::ManagedObjectContext *) { project()->setInIntercoderAgreementMode(true); });
    // Three of the four links must survive the move: the other coder's on the same quotation, a
    // different code beside it, and the same code already on the destination. Each shares
    // something with the dragged link, so a match that is too loose would remove one of them.
    VKTTagQuotationLink *mine = coding(codes[0], quotations[0], me);
    VKTTagQuotationLink *theirs = coding(codes[0], quotations[0], other);
    VKTTagQuotationLink *neighbour = coding(codes[2], quotations[0], me);
    VKTTagQuotationLink *onTarget = coding(codes[0], quotations[1], other);

    // The carried link of the dragged code on its quotation is the one that leaves.
    ASSERT_TRUE(perform(std::make_shared<VKTDropAction>(quotations[1], nullptr,
                                                        dragOf({ codes[0] }, quotations[0], mine),
                                                        QPointF(), true, false, quotations[1]))
                    ->isSuccess());
    EXPECT_FALSE(alive(mine));
    EXPECT_TRUE(alive(theirs));
    EXPECT_TRUE(alive(neighbour));
    EXPECT_TRUE(alive(onTarget));
    // Restores the moved link, so that the loop starts with the same four links.
    controller->undoManager()->undo();

    // A carried link that joins another code, or another quotation, is no link of this drag:
    // it stays where it is.
    for (VKTTagQuotationLink *foreign : { neighbour, onTarget }) {
        // The first round carries a link with the right quotation but another code, the second one
        // with the right code but another quotation. Both ends have to match before a carried link
        // is taken off.
        SCOPED_TRACE(foreign == neighbour ? "another code" : "another quotation");
        ASSERT_TRUE(
            perform(std::make_shared<VKTDropAction>(quotations[1], nullptr,
                                                    dragOf({ codes[0] }, quotations[0], foreign),
                                                    QPointF(), true, false, quotations[1]))
                ->isSuccess());
        EXPECT_TRUE(alive(neighbour));
        EXPECT_TRUE(alive(onTarget));
        EXPECT_TRUE(isCoded(codes[0], quotations[1]));
        EXPECT_TRUE(isCoded(codes[2], quotations[0]));
        // Takes back the drop, so the second foreign link meets the same state as the first.
        controller->undoManager()->undo();
    }
}

TEST_F(Drops, AMoveOntoAQuotationThatHasTheCodeAlreadyOnlyLeavesTheSource)
{
    VKTTagQuotationLink *from = coding(codes[0], quotations[0], me);
    // The destination has this code by the same user already, so the move has nothing to add there
    // and only the removal remains.
    coding(codes[0], quotations[1], me);
    ASSERT_TRUE(perform(std::make_shared<VKTDropAction>(quotations[1], nullptr,
                                                        dragOf({ codes[0] }, quotations[0], from),
                                                        QPointF(), true, false, quotations[1]))
                    ->hasCompleted());
    EXPECT_FALSE(isCoded(codes[0], quotations[0]));
    EXPECT_TRUE(isCoded(codes[0], quotations[1]));
    // Two links before, one removed and none added, leaves one. A second coding on the destination
    // would make it two.
    EXPECT_EQ(countOf(VKTTagQuotationLink::entityName()), 1);
}

TEST_F(Drops, HostileOrStaleReferencesAreAClearFailureThatChangesNothing)
{
    VKTTag *gone = nullptr;
    stored([&](Platform::ManagedObjectContext *c) {
        gone = VKTTag::insertInManagedObjectContext(c);
        gone->setName(u"Gone"_s);
        gone->setProject(project());
    });
    // The URI is taken while the code is still stored; after the deletion it is well formed but
    // leads to nothing.
    const QUrl goneURI = gone->objectID().uriRepresentation();
    stored([&](Platform::ManagedObjectContext *c) { c->deleteObject(gone); });
    // Only the part that names the store is exchanged. Entity and key still fit an existing code,
    // so a lookup that ignored the store would wrongly find it.
    QUrl otherStore = codes[0]->objectID().uriRepresentation();
    otherStore.setHost(u"00000000-0000-0000-0000-000000000000"_s);

    const struct
    {
        const char *name;
        QList<QUrl> references;
    } cases[] = {
        { "a deleted code", { goneURI } },
        { "another store", { otherStore } },
        { "garbage", { QUrl(u"\x01\xff%00"_s), QUrl(), QUrl(u"x-coredata:///VKTTag/"_s) } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VKTDropPasteboard pasteboard;
        // The same references fill all three lists, so the source quotation and the carried link
        // are resolved from bad input too, not just the dropped objects.
        pasteboard.managedObjects = c.references;
        pasteboard.dragSourceManagedObjects = c.references;
        pasteboard.dragSourceLink = c.references;
        const VKTActionResultPtr result
            = perform(std::make_shared<VKTDropAction>(quotations[0], pasteboard, QPointF()));
        ASSERT_TRUE(result->isFailure());
        // All three kinds of bad reference end in the same failure as a drop of an unsuitable
        // kind, with no link stored and no undo step.
        EXPECT_EQ(result->error().code(), 128);
        EXPECT_EQ(result->error().localizedDescription(), u"Drag not possible."_s);
        EXPECT_EQ(countOf(VKTTagQuotationLink::entityName()), 0);
        EXPECT_FALSE(controller->undoManager()->canUndo());
    }
}

TEST_F(Drops, LabelsDroppedBackOnTheirQuotationAreRefusedAndKeepTheirCodings)
{
    coding(codes[0], quotations[0], me);
    coding(codes[1], quotations[0], me);
    // Source and destination are the same quotation. Handled as an ordinary move, this drop would
    // take the codings off the very quotation it should leave them on.
    const auto drop = std::make_shared<VKTDropAction>(quotations[0], nullptr,
                                                      dragOf({ codes[0], codes[1] }, quotations[0]),
                                                      QPointF(), true, false, quotations[0]);

    const VKTActionResultPtr result = perform(drop);
    ASSERT_TRUE(result->isFailure());
    EXPECT_EQ(result->error().code(), 128);
    EXPECT_EQ(result->error().localizedDescription(), u"Drag not possible."_s);
    // The refusal has to come before anything is removed, so both codings are still there.
    EXPECT_TRUE(isCoded(codes[0], quotations[0]));
    EXPECT_TRUE(isCoded(codes[1], quotations[0]));
}

TEST_F(Drops, MemosDroppedOnACodeAreLinkedEvenToASmartCode)
{
    // The same smart code refuses quotations, as the table of drag operations shows, but a memo
    // can be linked to it. No menu is involved.
    ASSERT_TRUE(
        perform(std::make_shared<VKTDropAction>(smart, dragOf({ memo }), QPointF()))->isSuccess());
    EXPECT_EQ(countOf(VKTMemoTagLink::entityName()), 1);
}

TEST_F(Drops, CodesOnACodeOfferMergeAndTheRelationsAndLinkWithTheChosenOne)
{
    // The relations come after the merge item and the header, so the last item is a relation
    // whatever their number.
    scriptMenu([](const VKTDropMenu &menu) -> std::optional<qsizetype> {
        return menu.items.size() - 1; // the last relation
    });
    const qint64 linksBefore = countOf(VKTTagTagLink::entityName());
    const auto drop = std::make_shared<VKTDropAction>(codes[0], dragOf({ codes[2] }), QPointF());

    ASSERT_TRUE(perform(drop)->isSuccess());
    ASSERT_EQ(shown.size(), 1);
    const VKTDropMenu &menu = shown.first();
    const QStringList titles = displayed(menu);
    // Guards the fixed positions read below, up to index 3, the first relation.
    ASSERT_GE(titles.size(), 4);
    // The label is cut at 18 characters.
    const QString label = VKTAdditions::vkt_stringByTruncatingToLength(codes[2]->name(), 18);
    EXPECT_EQ(titles.at(0), u"Merge code %1 into Anger"_s.arg(label));
    EXPECT_EQ(titles.at(1), u"-"_s);
    EXPECT_EQ(titles.at(2), u"Link Code to Code"_s);
    // The header is an item of its own kind that only titles the relations under it.
    EXPECT_EQ(menu.items.at(2).kind, VKTDropMenuItem::Kind::Header);
    // Replacing needs a coding on a quotation to replace, and this drop lands on a code outside
    // the margin.
    EXPECT_EQ(itemTitled(menu, u"Replace Code"_s), -1); // not in the margin
    // Relation items: the labels dim around the relation's name.
    const VKTDropMenuItem &relation = menu.items.at(3);
    // The dragged code is on the left and the destination on the right, in the direction of the
    // link: cut label, relation, "Anger".
    EXPECT_EQ(relation.displayedTitle, label + u" "_s + relation.title + u" Anger"_s);
    // The first dimmed range starts at 0 and spans the dragged code's label as cut, not its full
    // 23 characters.
    EXPECT_EQ(relation.dimRanges.first(), std::make_pair(qsizetype(0), label.size()));
    EXPECT_EQ(countOf(VKTTagTagLink::entityName()), linksBefore + 1);
}

// Drives the pop-up menu the application installs, by keys: once it shows, Down until the last
// item is current where \a toTheLast says so, then \a keys in turn. The title of the item current
// before \a keys lands in the string answered.
std::shared_ptr<QString> pressInTheDropMenu(bool toTheLast, const QList<Qt::Key> &keys)
{
    // The menu holds up the drop until it is closed, so the keys cannot be sent after the call. A
    // timer started beforehand fires while the menu is open and presses them from there.
    auto *poll = new QTimer;
    // Shared, because the string is filled in only after this function has returned.
    auto title = std::make_shared<QString>();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, toTheLast, keys, title] {
        // Until the expected menu is the active popup, the timer simply tries again at its next
        // timeout.
        auto *menu = qobject_cast<Platform::Menu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before the first key, so that no later timeout presses the keys a second time.
        // The timer is removed later because this code runs inside its own signal.
        poll->stop();
        poll->deleteLater();
        const auto press = [menu](Qt::Key key) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
            // Sent directly, so the menu has handled one key before the next is pressed, and the
            // event can live on the stack.
            QCoreApplication::sendEvent(menu, &event);
        };
        const QList<Platform::MenuItem *> items = menu->items();
        // Twice the number of items bounds the search if the last one never becomes current. For
        // an empty menu the bound is 0, so the last item is not asked for.
        for (int step = 0;
             toTheLast && step < 2 * items.size() && menu->activeAction() != items.last(); ++step)
            press(Qt::Key_Down);
        // Read before the keys, since Return or Escape closes the menu. If no item is current, the
        // string stays empty.
        if (menu->activeAction())
            *title = menu->activeAction()->text();
        for (Qt::Key key : keys)
            press(key);
    });
    poll->start(10);
    return title;
}

TEST_F(Drops, TheInstalledMenuLinksWithTheRelationChosenByKeyAndADismissStoresNothing)
{
    // Puts the application's own menu in place of a scripted handler, so the choice travels
    // through the real pop-up and nothing is recorded in the list of shown menus.
    VKTDropMenuPresenter::install();
    const qint64 linksBefore = countOf(VKTTagTagLink::entityName());

    // Has to be set up before the drop, which does not return until the menu is closed.
    const std::shared_ptr<QString> chosen = pressInTheDropMenu(true, { Qt::Key_Return });
    ASSERT_TRUE(
        perform(std::make_shared<VKTDropAction>(codes[0], dragOf({ codes[1] }), QPointF(300, 200)))
            ->isSuccess());
    ASSERT_EQ(countOf(VKTTagTagLink::entityName()), linksBefore + 1);
    VKTTagTagLink *made = nullptr;
    for (Platform::ManagedObject *object :
         Store::findAll(*projectContext(), VKTTagTagLink::entityName())) {
        auto *link = dynamic_cast<VKTTagTagLink *>(object);
        // The dragged code is the source and the code it was dropped on the target; a link in the
        // opposite direction does not count.
        if (link && link->sourceEntity() == codes[1] && link->targetEntity() == codes[0])
            made = link;
    }
    ASSERT_NE(made, nullptr);
    auto *relation = dynamic_cast<VKTRelation *>(made->relationObject());
    ASSERT_NE(relation, nullptr);
    // Ties the stored link to what the user saw: the text of the chosen item is dragged code,
    // relation, destination. Both names are short enough to appear uncut.
    EXPECT_EQ(*chosen, u"Joy %1 Anger"_s.arg(relation->name()));

    // Escape dismisses the menu at once, without moving to an item first; the title answered is of
    // no use here.
    pressInTheDropMenu(false, { Qt::Key_Escape });
    EXPECT_TRUE(
        perform(std::make_shared<VKTDropAction>(codes[0], dragOf({ codes[1] }), QPointF(300, 200)))
            ->isCancelled());
    EXPECT_EQ(countOf(VKTTagTagLink::entityName()), linksBefore + 1);
}

TEST_F(Drops, EntitiesAlreadyRelatedStillReachTheMenuAndMerge)
{
    // Already linked by every default relation: the validation's stand-in link is there, but the
    // menu still has the merge to offer.
    for (VKTRelation *relation :
         VKTRelation::defaultTagTagRelationsForManagedObjectContext(projectContext().get()))
        ASSERT_TRUE(perform(std::make_shared<VKTLinkTagsToTagsAction>(QList { codes[1] }, relation,
                                                                      QList { codes[0] }))
                        ->hasCompleted());
    // The same preparation for the quotations, as the second drop below goes through a menu with
    // merges of its own.
    for (VKTRelation *relation :
         VKTRelation::defaultQuotationQuotationRelationsForManagedObjectContext(
             projectContext().get()))
        ASSERT_TRUE(perform(std::make_shared<VKTLinkQuotationsToQuotationsAction>(
                                QList { quotations[1] }, relation, QList { quotations[0] }))
                        ->hasCompleted());
    scriptMenu([](const VKTDropMenu &menu) {
        // One handler serves both menus. In the quotations' menu the title for codes is not found,
        // so the search continues with the one for quotations.
        qsizetype merge = itemTitled(menu, u"Merge Codes"_s);
        if (merge < 0)
            merge = itemTitled(menu, u"Merge Quotations"_s);
        return std::optional<qsizetype>(merge);
    });
    const qint64 codesBefore = countOf(VKTTag::entityName());
    const qint64 quotationsBefore = countOf(VKTQuotation::entityName());

    EXPECT_TRUE(perform(std::make_shared<VKTDropAction>(codes[0], dragOf({ codes[1] }), QPointF()))
                    ->isSuccess());
    EXPECT_TRUE(perform(std::make_shared<VKTDropAction>(quotations[0], dragOf({ quotations[1] }),
                                                        QPointF()))
                    ->isSuccess());
    // Each drop showed its menu, although every default relation between the two was already in
    // place.
    EXPECT_EQ(shown.size(), 2);
    // The dragged code is gone after the merge and the destination stays, so there is one fewer;
    // the same goes for the quotations.
    EXPECT_EQ(countOf(VKTTag::entityName()), codesBefore - 1);
    EXPECT_EQ(countOf(VKTQuotation::entityName()), quotationsBefore - 1);
}

TEST_F(Drops, ASmartCodeRemovesMergeAndReplace)
{
    coding(codes[0], quotations[1], me);
    scriptMenu([](const VKTDropMenu &) { return std::nullopt; });
    // The drop lands in the margin, where a plain code could offer the replacement. That it is
    // missing here is due to the smart destination.
    const auto drop = std::make_shared<VKTDropAction>(
        smart, nullptr, dragOf({ codes[0] }, quotations[0]), QPointF(), true, false, quotations[1]);

    ASSERT_TRUE(perform(drop)->isCancelled());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(itemTitled(shown.first(), u"Merge Codes"_s), -1);
    EXPECT_EQ(itemTitled(shown.first(), u"Replace Code"_s), -1);
    // With merge and replace gone the header moves to the top, and no separator is left in front
    // of it.
    EXPECT_EQ(shown.first().items.first().title, u"Link Code to Code"_s);
}

TEST_F(Drops, ThreeCodesAreCountedAndADismissedMenuStoresNothing)
{
    scriptMenu([](const VKTDropMenu &) { return std::nullopt; });
    const qint64 linksBefore = countOf(VKTTagTagLink::entityName());
    // Three different codes, one of them smart; being dragged, unlike being the destination, does
    // not exclude it.
    const auto drop = std::make_shared<VKTDropAction>(
        codes[0], dragOf({ codes[1], codes[2], smart }), QPointF());

    ASSERT_TRUE(perform(drop)->isCancelled());
    ASSERT_EQ(shown.size(), 1);
    const VKTDropMenu &menu = shown.first();
    // From several codes the label becomes their number in place of a name.
    EXPECT_TRUE(menu.items.last().displayedTitle.startsWith(u"3 Codes "_s));
    EXPECT_EQ(countOf(VKTTagTagLink::entityName()), linksBefore);
    EXPECT_FALSE(controller->undoManager()->canUndo());
}

// A drop that is refused or whose menu is dismissed leaves the project unedited (no undo step,
// no change counted); a drop that links counts one change, and its undo counts it back.
TEST_F(Drops, OnlyADropThatChangesSomethingEditsTheProject)
{
    scriptMenu([](const VKTDropMenu &) { return std::nullopt; });
    const qint64 before = controller->changeCount();
    // Two ways of ending without an effect: a document is refused before any menu, while a code
    // shows the menu that the handler then dismisses. Neither may touch the change count.
    EXPECT_TRUE(perform(std::make_shared<VKTDropAction>(codes[0], dragOf({ document }), QPointF()))
                    ->isFailure());
    EXPECT_TRUE(perform(std::make_shared<VKTDropAction>(codes[0], dragOf({ codes[1] }), QPointF()))
                    ->isCancelled());
    EXPECT_EQ(controller->changeCount(), before);
    EXPECT_FALSE(controller->undoManager()->canUndo());

    // A memo on a code is linked without asking, so this succeeds even though the handler would
    // dismiss a menu.
    ASSERT_TRUE(perform(std::make_shared<VKTDropAction>(codes[0], dragOf({ memo }), QPointF()))
                    ->isSuccess());
    EXPECT_EQ(controller->changeCount(), before + 1);
    controller->undoManager()->undo();
    // The undo lowers the count again, so the project is back at the number it had before the
    // drop.
    EXPECT_EQ(controller->changeCount(), before);
}

TEST_F(Drops, ReplaceCodeInTheMarginSwapsTheCodesOnTheQuotation)
{
    for (const bool modifier : { false, true }) {
        SCOPED_TRACE(modifier);
        // Joy is on the first quotation and Anger on the second. Joy's label is dropped on
        // Anger's, so both links take part: one is dragged, the other is the one to be replaced.
        VKTTagQuotationLink *dragged = coding(codes[1], quotations[0], me);
        VKTTagQuotationLink *destination = coding(codes[0], quotations[1], me);
        scriptMenu([](const VKTDropMenu &menu) {
            return std::optional<qsizetype>(itemTitled(menu, u"Replace Code"_s));
        });
        const auto drop = std::make_shared<VKTDropAction>(
            codes[0], destination, dragOf({ codes[1] }, quotations[0], dragged), QPointF(), true,
            modifier, quotations[1]);

        ASSERT_TRUE(perform(drop)->isSuccess());
        // The sentence names the code that goes first and the dragged one second, the reverse of
        // the order in the merge item.
        EXPECT_EQ(shown.last().items.at(itemTitled(shown.last(), u"Replace Code"_s)).displayedTitle,
                  u"Replace Anger with Joy"_s);
        EXPECT_FALSE(isCoded(codes[0], quotations[1]));
        EXPECT_TRUE(isCoded(codes[1], quotations[1]));
        // The second quotation changes from Anger to Joy in both rounds. The first keeps Joy only
        // with the modifier, so without it the replacement is also a move.
        EXPECT_EQ(isCoded(codes[1], quotations[0]), modifier);
        EXPECT_EQ(controller->undoManager()->undoActionName(), u"Replace Code"_s);
        // Up to three changes, the removed link, the new one and the one taken from the source,
        // come back with one undo.
        controller->undoManager()->undo();
        EXPECT_TRUE(isCoded(codes[0], quotations[1]));
        EXPECT_TRUE(isCoded(codes[1], quotations[0]));
        EXPECT_FALSE(isCoded(codes[1], quotations[1]));
        // The undo restored both codings; they are deleted so that the next round can create its
        // own pair.
        stored([&](Platform::ManagedObjectContext *c) {
            for (Platform::ManagedObject *link :
                 Store::findAll(*c, VKTTagQuotationLink::entityName()))
                c->deleteObject(link);
        });
    }
}

TEST_F(Drops, InAgreementModeReplaceTakesOnlyTheNamedCodersLink)
{
    stored(
        [&](Platform::ManagedObjectContext *) { project()->setInIntercoderAgreementMode(true); });
    // Both codes are on their quotations twice, once for each coder. The drop names one link at
    // either end, and only these two may go.
    VKTTagQuotationLink *dragged = coding(codes[1], quotations[0], me);
    VKTTagQuotationLink *othersOnSource = coding(codes[1], quotations[0], other);
    VKTTagQuotationLink *mine = coding(codes[0], quotations[1], me);
    VKTTagQuotationLink *theirs = coding(codes[0], quotations[1], other);
    scriptMenu([](const VKTDropMenu &menu) {
        return std::optional<qsizetype>(itemTitled(menu, u"Replace Code"_s));
    });

    ASSERT_TRUE(perform(std::make_shared<VKTDropAction>(
                            codes[0], mine, dragOf({ codes[1] }, quotations[0], dragged), QPointF(),
                            true, false, quotations[1]))
                    ->isSuccess());
    const VKTDropMenuItem &replace
        = shown.last().items.at(itemTitled(shown.last(), u"Replace Code"_s));
    // With two coders on the same code the names of the codes would not say whose coding is
    // replaced, so the item names the coder as well.
    EXPECT_TRUE(replace.displayedTitle.contains(u"(Me)"_s)) << replace.displayedTitle.toStdString();
    EXPECT_FALSE(alive(mine));
    EXPECT_TRUE(alive(theirs));
    EXPECT_FALSE(alive(dragged));
    // The other coder keeps both codings: Joy on the source and Anger on the destination.
    EXPECT_TRUE(alive(othersOnSource));
    EXPECT_TRUE(isCoded(codes[1], quotations[1]));
}

TEST_F(Drops, AQuotationOnAQuotationOffersBothMergesTwoOnlyTheRelations)
{
    scriptMenu([](const VKTDropMenu &) { return std::nullopt; });
    ASSERT_TRUE(perform(std::make_shared<VKTDropAction>(quotations[0], dragOf({ quotations[1] }),
                                                        QPointF()))
                    ->isCancelled());
    // The list has two references but both lead to the same quotation, so the menu should be the
    // one for a single quotation.
    ASSERT_TRUE(perform(std::make_shared<VKTDropAction>(
                            quotations[0], dragOf({ quotations[1], quotations[1] }), QPointF()))
                    ->isCancelled());
    ASSERT_EQ(shown.size(), 2);
    // The expected labels are cut the same way the menu cuts them, so the comparison holds
    // whatever length the quotations' names have.
    const QString source
        = VKTAdditions::vkt_stringByTruncatingToLength(quotations[1]->displayName(), 18);
    const QString target
        = VKTAdditions::vkt_stringByTruncatingToLength(quotations[0]->displayName(), 18);
    const QStringList one = displayed(shown.at(0));
    ASSERT_GE(one.size(), 5);
    EXPECT_EQ(one.at(0), u"Merge quotation %1 into %2"_s.arg(source, target));
    // Merging two quotations has a second form that also widens the boundaries, which codes do not
    // offer. Both stand before the header.
    EXPECT_EQ(one.at(1), u"Merge quotation %1 into %2 and expand boundaries"_s.arg(source, target));
    EXPECT_EQ(one.at(3), u"Link Quotation to Quotation"_s);
    // The same quotation twice is one quotation.
    EXPECT_EQ(displayed(shown.at(1)), one);
}

TEST_F(Drops, ARelationChosenLinksTheQuotations)
{
    // The last item is again a relation and not a merge, so exactly one link between the
    // quotations is expected.
    scriptMenu(
        [](const VKTDropMenu &menu) -> std::optional<qsizetype> { return menu.items.size() - 1; });
    const qint64 before = countOf(VKTQuotationQuotationLink::entityName());
    ASSERT_TRUE(perform(std::make_shared<VKTDropAction>(quotations[0], dragOf({ quotations[1] }),
                                                        QPointF()))
                    ->isSuccess());
    EXPECT_EQ(countOf(VKTQuotationQuotationLink::entityName()), before + 1);
}

TEST_F(Drops, DroppingOnAPassageCreatesTheQuotationInTheSameStep)
{
    const qint64 before = countOf(VKTQuotation::entityName());
    // No quotation lies at (40, 5), so the action must create one before it can hand the codes
    // over to the drop.
    const auto drop = std::make_shared<VKTCreateQuotationAndDropAction>(
        layer, locator(40, 5), dragOf({ codes[0] }), QPointF());

    ASSERT_TRUE(perform(drop)->isSuccess());
    ASSERT_TRUE(drop->quotation());
    // The new quotation must live in the project's own context to be linked with the codes stored
    // there.
    EXPECT_EQ(drop->quotation()->managedObjectContext(), projectContext().get());
    EXPECT_TRUE(isCoded(codes[0], drop->quotation()));
    EXPECT_EQ(countOf(VKTQuotation::entityName()), before + 1);
    // One undo removes the coding and the quotation together. A separate step for the quotation
    // would leave an empty one behind.
    controller->undoManager()->undo();
    EXPECT_EQ(countOf(VKTQuotation::entityName()), before);
    EXPECT_EQ(countOf(VKTTagQuotationLink::entityName()), 0);
}

TEST_F(Drops, APassageAtAQuotationsLocatorReusesIt)
{
    const qint64 before = countOf(VKTQuotation::entityName());
    // The locator (10, 5) is that of quotations[1], so the memo goes to the existing quotation and
    // no second one appears at the same place.
    const auto drop = std::make_shared<VKTCreateQuotationAndDropAction>(
        layer, locator(10, 5), dragOf({ memo }), QPointF());

    ASSERT_TRUE(perform(drop)->isSuccess());
    EXPECT_EQ(drop->quotation(), quotations[1]);
    EXPECT_EQ(countOf(VKTQuotation::entityName()), before);
    EXPECT_EQ(countOf(VKTMemoQuotationLink::entityName()), 1);
}

TEST_F(Drops, ARefusedOrCancelledDropOnAPassageLeavesNoQuotation)
{
    scriptMenu([](const VKTDropMenu &) { return std::nullopt; });
    const qint64 before = countOf(VKTQuotation::entityName());
    const auto documents = std::make_shared<VKTCreateQuotationAndDropAction>(
        layer, locator(40, 5), dragOf({ document }), QPointF());
    const VKTActionResultPtr refused = perform(documents);
    ASSERT_TRUE(refused->isFailure());
    EXPECT_EQ(refused->error().localizedDescription(), u"Drag not possible."_s);
    // After the refusal the action has no quotation to offer, so a caller has to check for null
    // before using it.
    EXPECT_EQ(documents->quotation(), nullptr);

    // These pass the check of kinds and get as far as the menu, where the handler dismisses them.
    // The passage must not keep a quotation then, either.
    const auto twoQuotations = std::make_shared<VKTCreateQuotationAndDropAction>(
        layer, locator(40, 5), dragOf({ quotations[0], quotations[1] }), QPointF());
    EXPECT_TRUE(perform(twoQuotations)->isCancelled());
    // Just one menu for the two drops: the document was refused without asking.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(countOf(VKTQuotation::entityName()), before);
}

} // namespace
